// The command-line self-test that `kivora --smoke …` runs instead of the application: the
// store, importer and exporter end to end, with one line of JSON on standard output per
// report and one line on standard error per failure.
#pragma once

#include <string>
#include <vector>

namespace kivora_app::smoke {

inline constexpr int PASSED = 0;
inline constexpr int FAILED = 1;
inline constexpr int USAGE = 2;

// Runs the mode that the first argument names ("self-test", "first-person",
// "gedcom-exchange", else a tree path followed by a GEDCOM path) and returns the exit code.
// The arguments are the command line's bytes; a tree or GEDCOM path among them that is not
// UTF-8 is refused before anything is created.
int run(const std::vector<std::string>& arguments);

// On a new tree file in a working folder: adds a person through the person-creation command's
// input, checks the counts and history, reopens the file, undoes and redoes. Two reports.
int first_person();

}  // namespace kivora_app::smoke

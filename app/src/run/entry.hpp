// The process entry: the command line alone decides between the self-test and the desktop
// application, before anything else exists.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivora_app {

// The arguments after the first element that is exactly "--smoke", scanning from the program's
// name on; none when there is no such element. Arguments are compared and copied as bytes,
// so one that is not UTF-8 stops nothing here.
std::optional<std::vector<std::string>> smoke_arguments(std::span<char* const> argv);

// The program's main function: the self-test's exit code, or the application's.
int main(int argc, char** argv);

}  // namespace kivora_app

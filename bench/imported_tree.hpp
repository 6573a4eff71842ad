// The tree made by importing the generated GEDCOM file, for the benchmarks that read a large
// imported tree back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "big_tree.hpp"
#include "generated_gedcom.hpp"
#include "kvr_gedcom/reader.hpp"
#include "kvr_migrate/gedcom/write_records.hpp"
#include "kvr_store_testing/connection.hpp"
#include "peak_memory.hpp"

namespace kvr_bench {

// Imports the generated file into a new tree at `tree` in a child process, so that the import's
// memory does not count in the peak of the process that measures. False when the import failed.
inline bool import_generated_in_child(const fs::path& tree, const fs::path& media_folder) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto store = ok(kvr_store::Store::create_kvr(tree, "Bench"));
    const auto data = ok(kvr_gedcom::read_gedcom(generated_file(), false));
    ok(connection(store).execute("BEGIN IMMEDIATE"));
    ok(kvr_migrate::gedcom::write_records(store, data, media_folder));
    ok(connection(store).execute("COMMIT"));
    ok(kvr_store::Store::close_kvr(std::move(store)));
    std::_Exit(0);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && status == 0;
}

}  // namespace kvr_bench

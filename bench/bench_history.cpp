// Undoable edits on a large tree: one person-level edit with its journal entry, then its undo
// and redo; and the crash-safe publication of a 10 MB file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "big_tree.hpp"
#include "history/workflows_db.hpp"
#include "kvr_core/file.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/history/workflows.hpp"
#include "kvr_store_testing/connection.hpp"

namespace {

namespace fs = std::filesystem;
using kvr_bench::big_tree;
using kvr_bench::ok;
using kvr_bench::Scratch;
using kvr_store::GenealogyImages;
using kvr_store::Result;
using kvr_store::Store;

// Measures a person's rename with its undo and redo, and the replacement of an export file.
// `rename_person` gives `genealogy_edit` a callback that records the rows before the change,
// updates them and reads them again as the after image. The renames pile up in one tree, made
// before the timing. The file benchmark writes and flushes a temporary file before publishing it
// under its final name.
Result<void> rename_person(Store& store, std::int64_t id, const std::string& name) {
  return kvr_store::genealogy_edit(
      store, "update_person", "Edit person",
      [&](kvr_store::sqlite::Connection& db, GenealogyImages& images) -> Result<void> {
        images.affected = {id};
        // Both snapshots come before the updates, or the before image would already hold the new
        // name.
        auto person = kvr_store::workflows::snapshot(db, "person", "id=?1", {id});
        if (!person) return std::unexpected(person.error());
        auto names = kvr_store::workflows::snapshot(db, "person_name", "person_id=?1", {id});
        if (!names) return std::unexpected(names.error());
        images.before = std::move(*person);
        kvr_store::history::merge_images(images.before, std::move(*names));
        KVR_TRY(db.execute("UPDATE person SET display_name=?1 WHERE id=?2", {name, id}));
        // The name snapshot uses this same condition, so a person with several names has each one
        // both changed and recorded.
        KVR_TRY(db.execute("UPDATE person_name SET given=?1 WHERE person_id=?2", {name, id}));
        // Takes its rows from `images.before`, so it must follow the merge of the name rows as
        // well as both updates.
        auto after = kvr_store::history::current_rows(db, images.before);
        if (!after) return std::unexpected(after.error());
        images.after = std::move(*after);
        return {};
      });
}

void BM_EditUndoRedo100kPeople(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  Store store = big_tree(folder / "big.kvr", 100000);
  std::int64_t round = 0;
  for (auto _ : state) {
    // 7919 shares no factor with 100,000, so no id repeats within 100,000 rounds: round 0 edits 1,
    // round 1 edits 7920, round 13 edits 2948.
    const std::int64_t id = 1 + (round * 7919) % 100000;
    ok(rename_person(store, id, "Renamed " + std::to_string(round++)));
    benchmark::DoNotOptimize(ok(kvr_store::history::undo(connection(store))));
    benchmark::DoNotOptimize(ok(kvr_store::history::redo(connection(store))));
  }
  ok(Store::close_kvr(std::move(store)));
}
BENCHMARK(BM_EditUndoRedo100kPeople)->Unit(benchmark::kMillisecond);

void BM_SafeWrite10MB(benchmark::State& state) {
  const Scratch scratch;
  const fs::path& folder = scratch.path();
  const fs::path destination = folder / "export.ged";
  const std::string content(10 << 20, 'x');
  for (auto _ : state) {
    const fs::path temp = ok(kvr_store::safe_write::temp_sibling(destination));
    // O_EXCL makes the open fail if the temporary name is already taken, rather than overwrite
    // that file.
    auto file = kvr_core::file::File::open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (!file || !kvr_core::file::write_all(file->fd(), content))
      throw std::runtime_error("write failed");
    if (!kvr_core::file::flush_and_close(std::move(*file)))
      throw std::runtime_error("flush failed");
    if (!kvr_store::safe_write::publish_file(temp, destination))
      throw std::runtime_error("publish failed");
    state.PauseTiming();
    // Untimed, so that each round publishes to a name that does not exist yet.
    fs::remove(destination);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
}
BENCHMARK(BM_SafeWrite10MB)->Unit(benchmark::kMillisecond);

}  // namespace

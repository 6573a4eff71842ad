// The "first-person" self-test: the Add Person path from the form's checks to undo and redo on
// a tree file, with a close and reopen in between.
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/person_commands.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/model.hpp"
#include "kvr_core/try.hpp"
#include "kvr_store/db/error_diagnostic.hpp"
#include "kvr_store/db/store.hpp"
#include "kvr_store/history/history.hpp"
#include "kvr_store/people/editing.hpp"
#include "smoke/smoke.hpp"
#include "smoke/smoke_support.hpp"

namespace kivora_app::smoke {

namespace {

namespace fs = std::filesystem;
using kvr_store::Store;

// A failed step's text is the whole line it writes to standard error.
template <typename T>
using Step = Reply<T>;

// The result's value, or the line that `describe` makes of its error.
template <typename T, typename Describe>
Step<T> described(kvr_store::Result<T> result, Describe describe) {
  // `describe` is called only for a failure, so a successful step formats no text.
  if (!result) return std::unexpected(describe(result.error()));
  // A void result has no value to move out, so the choice has to be made at compile time for the
  // other branch not to be instantiated.
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// A step with its own sentence: the prefix and the store's display text.
template <typename T>
Step<T> or_fail(std::string_view prefix, kvr_store::Result<T> result) {
  // Capturing the view is enough: the lambda runs before this function returns, while the caller's
  // text is still alive.
  return described(std::move(result), [prefix](const kvr_store::StoreError& error) {
    return fmt::format("{}{}", prefix, error.message());
  });
}

// A labelled step: the label and the store's error in diagnostic form.
template <typename T>
Step<T> labelled(std::string_view label, kvr_store::Result<T> result) {
  // Adds the ": " itself, so labels are given bare, such as "redo", while the prefixes of
  // `or_fail` bring their own separator.
  return described(std::move(result), [label](const kvr_store::StoreError& error) {
    return fmt::format("{}: {}", label, kvr_store::diagnostic(error));
  });
}

// The unexpected value converts to a Step of whatever type, so functions returning `Step<Created>`
// and `Step<void>` share it.
std::unexpected<std::string> failure(std::string text) { return std::unexpected(std::move(text)); }

// What undo handed back, told apart: a failure by its variant, an empty history in words.
std::string undo_outcome(
    const kvr_store::Result<std::optional<kvr_store::history::HistoryEntry>>& undone) {
  // Called only when undo failed or returned no entry, so a result that holds a value here can
  // only hold an empty optional.
  return undone ? std::string("nothing to undo") : kvr_store::diagnostic(undone.error());
}

// For "first-person.kvr" this also removes "first-person.kvr-wal", "-shm" and "-journal", the
// companion files of SQLite. One left from an earlier database must not be met by a new tree of
// the same name. Files that don't exist are passed over, as the result of unlink is not looked at.
void remove_tree_files(const fs::path& tree) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    ::unlink((tree.string() + suffix).c_str());
  }
}

// What the store said right after the creation, kept so that it can be reported once that store is
// closed.
struct Created {
  kvr_core::model::PersonSummary summary;
  kvr_store::TreeStats stats;
  kvr_store::history::HistoryDepth depth;
};

void append_created(std::string& out, const Created& created) {
  kvr_core::json::ObjectWriter(out)
      .field("id", created.summary.id)
      .field("display_name", created.summary.display_name)
      .field("sex", kvr_core::model::sex_text(created.summary.sex))
      .field("birth", created.summary.birth)
      .field("death", created.summary.death)
      .field("facts", created.stats.facts)
      .field("notes", created.stats.notes)
      .field("relationships", created.stats.relationships);
}

// Sets the values read before the close beside those read after the reopen. It compares nothing
// itself; the checks are made by the callers' steps.
std::string first_report(std::int64_t empty_persons, const Created& created, std::size_t list_rows,
                         const kvr_core::model::PersonSummary& summary,
                         const kvr_store::PersonDetail& detail) {
  std::string report;
  {
    // The block ends the writer's life before the finished text is read for sorting.
    kvr_core::json::ObjectWriter object(report);
    append_created(object.key("created"), created);
    kvr_core::json::ObjectWriter(object.key("empty_tree")).field("persons", empty_persons);
    kvr_core::json::ObjectWriter(object.key("reopened"))
        .field("list_rows", list_rows)
        .field("birth", summary.birth)
        .field("death", summary.death)
        .field("facts", detail.facts.size())
        .field("notes", detail.notes.size())
        .field("parents", detail.parents.size())
        .field("spouses", detail.spouses.size())
        .field("children", detail.children.size());
    // Undoable first, then redoable: `create_first_person` lets only 1 and 0 through, so this is
    // [1,0].
    object.field("undo_depth", std::array{created.depth.undoable, created.depth.redoable});
  }
  return kvr_core::json::sorted_keys(report);
}

// Takes entries rather than optionals, so the caller must have made sure that undo and redo each
// returned one.
std::string second_report(const kvr_store::history::HistoryEntry& undone,
                          std::int64_t persons_after_undo,
                          const kvr_store::history::HistoryEntry& redone,
                          const kvr_core::model::PersonSummary& restored) {
  std::string report;
  {
    kvr_core::json::ObjectWriter object(report);
    kvr_core::json::ObjectWriter(object.key("undo"))
        .field("kind", undone.kind)
        .field("label", undone.label)
        .field("persons_after_undo", persons_after_undo);
    kvr_core::json::ObjectWriter(object.key("redo"))
        .field("kind", redone.kind)
        .field("restored", restored.display_name)
        .field("birth", restored.birth);
  }
  return kvr_core::json::sorted_keys(report);
}

// Creates the test person on the new tree and reads what the creation left.
Step<Created> create_first_person(Store& store) {
  // A single space rather than an empty text, so a check for emptiness alone would not pass this
  // test. No store is involved yet, so the refused person can't affect the counts below.
  const auto nameless = commands::new_person_input(" ", "", "U", std::nullopt, std::nullopt,
                                                   std::nullopt, std::nullopt, std::nullopt);
  if (nameless) return failure("smoke: nameless person was accepted");
  // The spaces around the given name are deliberate input; the resulting display name appears in
  // the report.
  const auto input =
      commands::new_person_input("  Mira ", "Vale", "F", "1 JAN 1870", "Springfield", "ABT 1932",
                                 std::nullopt, "created by the Add Person smoke test");
  if (!input) return failure("smoke: build_new_person failed: " + input.error());
  const auto id = KVR_TRY(or_fail("smoke: create_person_standalone failed: ",
                                  kvr_store::editing::create_person_standalone(store, *input)));
  Created created;
  created.stats = KVR_TRY(labelled("stats after creation", store.stats()));
  created.summary = KVR_TRY(labelled("person summary", store.person_summary(id)));
  created.depth = KVR_TRY(labelled("undo depth", kvr_store::history::depth(store)));
  const auto& stats = created.stats;
  const auto& depth = created.depth;
  // Birth and death make the 2 facts and the closing text the 1 note. All of it must form a single
  // undoable step: with one step per record, the undo later on would take back only part of the
  // person.
  if (depth.redoable != 0 || depth.undoable != 1 || stats.persons != 1 || stats.facts != 2 ||
      stats.notes != 1) {
    return failure(fmt::format("smoke: unexpected state after creation: {} undo={}/{}",
                               kvr_core::json::to_sorted_text(stats), depth.undoable,
                               depth.redoable));
  }
  return created;
}

// The order matters: count the empty tree, create, close, reopen, report, undo, redo, report. Each
// step returns at its first failure, with the text that goes to standard error.
Step<void> run_first_person(const fs::path& tree) {
  remove_tree_files(tree);
  auto store =
      KVR_TRY(or_fail("smoke: create_kvr failed: ", Store::create_kvr(tree, "First Person Smoke")));
  const auto empty = KVR_TRY(labelled("stats on empty tree", store.stats()));
  if (empty.persons != 0) {
    return failure(fmt::format("smoke: new tree is not empty: {} persons", empty.persons));
  }
  const Created created = KVR_TRY(create_first_person(store));
  // The id is the thread through the rest: the same one must be found after the reopen, be gone
  // after undo and be back after redo.
  const std::int64_t id = created.summary.id;

  // The store is moved from here and must not be used again. Everything below goes through a newly
  // opened one, so it shows what reached the file.
  KVR_TRY(or_fail("smoke: close_kvr failed: ", Store::close_kvr(std::move(store))));
  auto reopened = KVR_TRY(or_fail("smoke: reopen failed: ", Store::open_kvr(tree)));
  const auto rows = KVR_TRY(labelled("list_persons after reopen",
                                     reopened.list_persons_in("", 500, 0, false, std::nullopt)));
  // The size is tested first, which keeps `front` from being called on an empty list.
  if (rows.size() != 1 || rows.front().id != id) {
    return failure("smoke: reopened tree does not contain the created person");
  }
  const auto summary = KVR_TRY(labelled("summary after reopen", reopened.person_summary(id)));
  const auto detail = KVR_TRY(labelled("detail after reopen", reopened.get_person(id)));
  // Printed before undo is tried, so a failure further down still leaves this first report on
  // standard output.
  print_line(first_report(empty.persons, created, rows.size(), summary, detail));

  const auto undone = kvr_store::editing::undo(reopened);
  // Two levels to test: the outer result is the failure, the inner optional an empty history. Only
  // past both may `**undone` be read.
  if (!undone || !*undone) return failure("smoke: undo failed: " + undo_outcome(undone));
  // Here the lookup has to fail; a summary means that undo left the person in place.
  if (reopened.person_summary(id)) return failure("smoke: person still present after undo");
  const auto after_undo = KVR_TRY(labelled("stats after undo", reopened.stats()));
  // KVR_TRY takes off the failure level only, so the optional still has to be tested.
  const auto redone = KVR_TRY(labelled("redo", kvr_store::editing::redo(reopened)));
  if (!redone) return failure("smoke: redo had nothing to redo");
  // Asks for the old id, so a redo that recreated the person under a new one would fail here.
  const auto restored = KVR_TRY(labelled("person after redo", reopened.person_summary(id)));
  print_line(second_report(**undone, after_undo.persons, *redone, restored));
  return {};
}

}  // namespace

int first_person() {
  // Outlives the call below, whose stores are destroyed on return, so the folder is removed only
  // when none of them is left.
  const WorkFolder folder("kivora-smoke");
  auto ran = run_first_person(folder.path() / "first-person.kvr");
  return ran ? PASSED : fail_with(ran.error(), FAILED);
}

}  // namespace kivora_app::smoke

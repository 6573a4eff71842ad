/*
 * Checks how window labels map to documents: labels that share a document see one store and one
 * path, and the document is emptied when its last label is detached. Some tests drive a bare
 * Registry by label. Those about locking go through an AppState, whose path and store stand for
 * the document of the label the current thread is calling as, which InvokingLabel sets for a
 * scope. The path tests settle which window already has a file open, where two different texts may
 * still name one file.
 */
#include "trees/windows.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "commands/app_state.hpp"
#include "kvr_test/testdata.hpp"
#include "state/recent.hpp"

namespace {

using namespace kivora_app;
using windows::Registry;
using Labels = std::vector<std::string>;

// Writes through the label's document, so labels sharing it see the path too. A label not seen
// before gets a document by being asked for. The lock is a temporary and is released at the end of
// the statement.
void set_path(Registry& registry, std::string_view label, std::string path) {
  *registry.document(label).path.lock() = std::move(path);
}

TEST(Registry, NextLabelCountsOnAndSkipsUsedLabels) {
  Registry registry;
  EXPECT_EQ(registry.next_label(), "tree-1");
  EXPECT_EQ(registry.next_label(), "tree-2");  // the first was never registered

  // These labels are registered without going through next_label, so its count still starts at 1
  // and has to step over three taken labels to reach tree-4.
  Registry used;
  for (auto label : {"tree-1", "tree-2", "tree-3"}) used.document(label);
  EXPECT_EQ(used.next_label(), "tree-4");
  used.detach("tree-2");
  // Detaching tree-2 frees the label, but the count only moves forward, so the next one is tree-5
  // and not tree-2.
  EXPECT_EQ(used.next_label(), "tree-5");
}

TEST(Registry, CurrentLabelPrefersTheThreadThenTheLastRegisteredCaller) {
  Registry registry;
  EXPECT_EQ(registry.current_label(), "main");
  registry.invoked("tree-2");
  EXPECT_EQ(registry.current_label(), "tree-2");
  {
    windows::InvokingLabel calling("tree-9");  // not registered, still answered
    EXPECT_EQ(registry.current_label(), "tree-9");
  }
  // A fresh thread has no calling label of its own and falls back to the last registered caller.
  // That is kept in the registry and not per thread, as invoked ran on the test's thread.
  std::thread([&] { EXPECT_EQ(registry.current_label(), "tree-2"); }).join();
  // The last caller is forgotten once its window is detached, which leaves the default, main.
  registry.detach("tree-2");
  EXPECT_EQ(registry.current_label(), "main");
}

TEST(Registry, LabelsSortMainFirstThenByNumberThenByText) {
  Registry registry;
  for (auto label : {"tree-10", "main", "tree-2", "tree-x", "other", "7", "tree-", "tree-tree-3",
                     "tree-+4", "tree-4294967295", "tree-4294967296"}) {
    registry.document(label);
  }
  // The number is read after any repeated "tree-" and may carry a plus sign, so tree-tree-3 ranks
  // as 3, tree-+4 as 4 and a bare 7 as 7. Labels without a number follow in text order.
  // 4294967295, the largest unsigned 32-bit value, is placed among them, as is 4294967296, which
  // no longer fits 32 bits.
  EXPECT_EQ(registry.labels(),
            (Labels{"main", "tree-2", "tree-tree-3", "tree-+4", "7", "tree-10", "other", "tree-",
                    "tree-4294967295", "tree-4294967296", "tree-x"}));
}

TEST(Registry, SharingAndIsolating) {
  Registry registry;
  // An unregistered label is answered with itself alone.
  EXPECT_EQ(registry.sharing("tree-5"), Labels{"tree-5"});
  registry.document("main");
  EXPECT_EQ(registry.sharing("main"), Labels{"main"});
  // False means there was nothing to split: main is the only label on its document.
  EXPECT_FALSE(registry.isolate("main"));

  registry.share("main", "tree-10");
  registry.share("main", "tree-2");
  EXPECT_EQ(&registry.document("tree-2"), &registry.document("main"));
  // Here tree-10 stands before tree-2, while labels() would put the smaller number first.
  EXPECT_EQ(registry.sharing("tree-2"), (Labels{"main", "tree-10", "tree-2"}));
  // Only tree-10 moves to a document of its own; main and tree-2 stay together.
  EXPECT_TRUE(registry.isolate("tree-10"));
  EXPECT_NE(&registry.document("tree-10"), &registry.document("main"));
  EXPECT_EQ(registry.sharing("main"), (Labels{"main", "tree-2"}));
}

TEST(Registry, DetachClosesTheTreeOfTheLastWindowAndReusesTheSlot) {
  kvr_test::TempDir dir;
  Registry registry;
  // The second label joins the document of the first. Neither needs to be registered beforehand.
  registry.share("tree-10", "tree-2");
  // This reference is used after both labels are detached, which relies on the slot outliving its
  // windows: closing empties the document in place and does not destroy it.
  windows::Document& shared = registry.document("tree-2");
  *shared.store.lock() = *kvr_store::Store::open(dir.path() / "a.kvr");
  set_path(registry, "tree-2", (dir.path() / "a.kvr").string());
  // One label is listed for the document, although two windows show it.
  EXPECT_EQ(registry.open_document_labels(), Labels{"tree-10"});

  registry.detach("tree-10");
  // The tree stays open here because tree-2 still uses it.
  EXPECT_TRUE(shared.store.lock()->has_value());
  registry.detach("tree-2");
  EXPECT_FALSE(shared.store.lock()->has_value());
  EXPECT_FALSE(shared.path.lock()->has_value());
  EXPECT_EQ(&registry.document("tree-3"), &shared);  // handed out again, empty
}

TEST(Registry, APoisonedSlotIsNeverHandedOutAgain) {
  AppState state;
  state.registry.invoked("tree-1");
  windows::Document& poisoned = state.registry.document("tree-1");
  // The guard is destroyed while the exception unwinds, and that is what poisons the path. The
  // label's scope ends with the block too, so the next block has to set it again.
  try {
    windows::InvokingLabel calling("tree-1");
    auto held = windows::lock_document(state.path);
    *held = "half written";
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  {
    windows::InvokingLabel calling("tree-1");
    EXPECT_EQ(windows::lock_open(state.path).error(), "state poisoned");
  }
  // The text left by the failed writer is not matched, although it equals the path asked for.
  EXPECT_EQ(state.registry.window_with_path("half written", ""), std::nullopt);
  state.registry.detach("tree-1");
  // Unlike a slot closed in good order, this one is passed over when a new label needs a document.
  EXPECT_NE(&state.registry.document("tree-2"), &poisoned);
}

TEST(Registry, TryLockAnswersBusyWhileAnotherThreadHoldsTheSlot) {
  AppState state;
  auto held = windows::lock_document(state.store);
  // No label was set or invoked, so both threads resolve to main and contend for the same
  // document. The attempt is made on a second thread because this one already holds the lock.
  std::thread([&] { EXPECT_FALSE(windows::try_lock_document(state.store)); }).join();
}

TEST(Registry, WindowWithPathFindsTheSameFileNeverTheExcludedDocument) {
  kvr_test::TempDir dir;
  auto tree = dir.path() / "Family.kvr";
  // The file must exist, since a link and its target can only be recognised as one file by asking
  // the file system.
  std::ofstream(tree).put('x');
  std::filesystem::create_symlink(tree, dir.path() / "link.kvr");

  Registry registry;
  set_path(registry, "main", tree.string());
  registry.share("main", "tree-1");
  set_path(registry, "tree-3", tree.string());
  set_path(registry, "tree-2", (dir.path() / "family.kvr").string());

  // Excluding main excludes its whole document, so tree-1, which shares it, is passed over as well
  // and tree-3 is the answer.
  EXPECT_EQ(registry.window_with_path(tree.string(), "main"), "tree-3");
  EXPECT_EQ(registry.window_with_path((dir.path() / "link.kvr").string(), "main"), "tree-3");
  EXPECT_EQ(registry.window_with_path(tree.string(), ""), "main");
  // Linux names are case-sensitive: another spelling is another (here missing) file.
  EXPECT_EQ(registry.window_with_path((dir.path() / "FAMILY.kvr").string(), ""), std::nullopt);
  // No family.kvr was created, so tree-2 is found by equal text alone.
  EXPECT_EQ(registry.window_with_path((dir.path() / "family.kvr").string(), "main"), "tree-2");
}

TEST(SamePath, EqualTextsOrOneExistingFile) {
  kvr_test::TempDir dir;
  auto file = dir.path() / "a.kvr";
  std::ofstream(file).put('x');
  // A hard link gives one file two names with no link to resolve, so the comparison has to be of
  // file identity and not of resolved paths.
  std::filesystem::create_hard_link(file, dir.path() / "b.kvr");
  EXPECT_TRUE(recent::same_path("/no/such.kvr", "/no/such.kvr"));
  EXPECT_FALSE(recent::same_path("/no/such.kvr", "/no/SUCH.kvr"));
  EXPECT_TRUE(recent::same_path(file.string(), (dir.path() / "b.kvr").string()));
  EXPECT_TRUE(recent::same_path(file.string(), (dir.path() / "." / "a.kvr").string()));
  EXPECT_FALSE(recent::same_path(file.string(), (dir.path() / "A.kvr").string()));
}

}  // namespace

// Which window works on which tree.
//
// Every window has a label: "main" for the window made at start-up, "tree-<n>" for later ones.
// The `Registry` maps each label to a `Document`, the slot of one open tree (its `Store` and
// its path, each behind a lock of its own). Windows may share a `Document`. A command finds its
// window through the thread's invoking label, which the command handler sets around each
// command; `lock_document` then takes the slot it needs of that window's `Document`.
//
// Lock order: the registry lock is held only inside one registry operation and never while a
// document lock is awaited; a document's store lock is taken before its path lock.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/poison.hpp"
#include "commands/reply.hpp"
#include "kvr_store/db/store.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::windows {

inline constexpr std::string_view MAIN_LABEL = "main";
inline constexpr std::string_view STATE_POISONED = "state poisoned";
inline constexpr std::string_view NO_TREE_OPEN = "no tree is open";
inline constexpr std::string_view PRODUCT_NAME = "Kivora";

// What a window's title says of the tree it shows.
struct TreeTitle {
  std::string name;  // "Untitled Tree" when it has none, "Family tree" when it cannot be read
  bool privatized = false;
  std::string path;
  bool operator==(const TreeTitle&) const = default;
};

// The slot of one tree. Never freed while the registry lives, so references stay valid.
struct Document {
  Poisonable<std::optional<kvr_store::Store>> store;
  Poisonable<std::optional<std::string>> path;
  // The tree as the window titles last showed it, so that titles are made without its locks.
  Poisonable<std::optional<TreeTitle>> shown;
};

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  // Closes the tree of every document, skipping slots whose store lock is poisoned.
  ~Registry();

  // A "tree-<n>" label that no registered window uses. Registers nothing.
  std::string next_label();
  // The thread's invoking label, else the last invoking window while it is registered, else
  // "main".
  std::string current_label();
  // Gives the window a document when it has none and makes it the last invoking window.
  void invoked(std::string_view label);
  // The window's document, registering an empty one (from the spare slots first) if needed.
  Document& document(std::string_view label);
  // Makes `target` show the document of `source`. The caller has closed `target`'s tree.
  void share(std::string_view source, std::string_view target);
  // Gives a window that shares its document one of its own; false when it did not share.
  bool isolate(std::string_view label);
  // Unregisters the window; the last window of a document closes its tree and frees the slot
  // for reuse. A slot whose lock is poisoned is dropped instead: its contents cannot be trusted.
  void detach(std::string_view label);
  // The labels that show the same document as `label` (itself included), in text order.
  std::vector<std::string> sharing(std::string_view label);
  // Every registered label: "main" first, then by number, then by text.
  std::vector<std::string> labels();
  // The first label in text order, other than `excluded` and the windows that share its
  // document, whose tree is at `path` (recent::same_path).
  std::optional<std::string> window_with_path(std::string_view path, std::string_view excluded);
  // One label per document with an open tree, the first in text order, in text order.
  std::vector<std::string> open_document_labels();
  // Every registered label, in `labels` order, with what its document's titles last showed.
  std::vector<std::pair<std::string, std::optional<TreeTitle>>> shown();
  // Keeps `title` as the one the registered window was given last.
  void note_title(std::string_view label, std::string_view title);
  // The title each window was given last, by label.
  std::map<std::string, std::string, std::less<>> titles();

 private:
  struct Fields {
    std::map<std::string, Document*, std::less<>> windows;
    std::vector<Document*> spare;
    std::optional<std::string> last_invoked;
    std::map<std::string, std::string, std::less<>> titles;  // as last given to each window
    std::uint32_t counter = 0;
    std::deque<std::unique_ptr<Document>> owned;
  };
  Document& take_spare(Fields& fields);
  Locked<Fields> fields() { return fields_.lock(); }

  Poisonable<Fields> fields_;
};

// The sort key of `labels`, exposed for its tests: "main" first, then the number after every
// leading "tree-" (4294967295 when there is none), then the text.
bool label_before(std::string_view a, std::string_view b);

// The thread's invoking label.
std::optional<std::string> invoking_label();
// Sets the thread's invoking label and returns the value it replaced.
std::optional<std::string> set_invoking_label(std::string_view label);
void restore_invoking_label(std::optional<std::string> previous);

// Sets the invoking label for a scope and restores it on every way out.
class InvokingLabel {
 public:
  explicit InvokingLabel(std::string_view label) : previous_(set_invoking_label(label)) {}
  ~InvokingLabel() { restore_invoking_label(std::move(previous_)); }
  InvokingLabel(const InvokingLabel&) = delete;
  InvokingLabel& operator=(const InvokingLabel&) = delete;

 private:
  std::optional<std::string> previous_;
};

// What the title of a window showing `store` (none: no tree) at `path` says of it. The caller
// holds the tree's store lock.
std::optional<TreeTitle> tree_title(kvr_store::Store* store, std::string path);
// The title of a window showing `store`: "Kivora" without a tree, else the tree's name ("Untitled
// Tree" when it has none, "Family tree" when it cannot be read), " - Privatized" when privacy is
// applied on the connection, then " — Kivora". The caller holds the tree's store lock.
std::string title_for(kvr_store::Store* store);
// The titles of windows showing `trees`, in their order: as `title_for` gives them, except that
// where windows show different trees of one name, each of their titles names its file after the
// tree's name, "Smith (Smith.kvr) — Kivora", or its whole path when the file names agree too.
std::vector<std::string> titles_for(const std::vector<std::optional<TreeTitle>>& trees);

// The title `label`'s window has among all windows (`titles_for`).
std::string title_among(Registry& registry, std::string_view label);
// Gives every titled window whose title is new, and every window of `always` in any case, its
// title among all windows. True when a title changed while other windows are registered, whose
// lists of windows then need the news.
bool retitle(Registry& registry, AppHandle& app, const std::vector<std::string>& always);

// Tells every window that the set of windows or their trees changed ("windows-changed"), then
// refreshes the native menu bars.
void announce(AppHandle& app);

// The registry with one chosen slot of a `Document`: the store or the path.
template <typename T>
struct SlotAccessor {
  Registry* registry;
  Poisonable<std::optional<T>> Document::* slot;
};
using StoreAccessor = SlotAccessor<kvr_store::Store>;
using PathAccessor = SlotAccessor<std::string>;

// Remembers what the calling window's tree, `store` at the path in its path slot, shows in
// titles now. The caller holds its store lock.
void show_tree(const PathAccessor& path, kvr_store::Store* store);

// Waits for and takes the chosen slot of the calling window's document.
template <typename T>
Locked<std::optional<T>> lock_document(const SlotAccessor<T>& accessor) {
  Document& document = accessor.registry->document(accessor.registry->current_label());
  return (document.*accessor.slot).lock();
}

// As lock_document, but nothing at once when another thread holds the slot.
template <typename T>
std::optional<Locked<std::optional<T>>> try_lock_document(const SlotAccessor<T>& accessor) {
  Document& document = accessor.registry->document(accessor.registry->current_label());
  return (document.*accessor.slot).try_lock();
}

// The calling window's slot when it holds a tree, else the command's failure text:
// "state poisoned" or "no tree is open".
template <typename T>
Reply<Locked<std::optional<T>>> lock_open(const SlotAccessor<T>& accessor) {
  auto held = lock_document(accessor);
  if (held.poisoned()) return std::unexpected(std::string(STATE_POISONED));
  if (!held->has_value()) return std::unexpected(std::string(NO_TREE_OPEN));
  return held;
}

}  // namespace kivora_app::windows

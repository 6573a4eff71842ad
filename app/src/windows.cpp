/*
 * Maps window labels to documents, where several labels may show the same Document. A document
 * that loses its last label goes to a spare list for reuse, and the registry owns it throughout,
 * so pointers to it stay valid. The map, the spare list, the counter and the last invoked label
 * are reached through the guard that fields() returns, while a document's store and path have
 * locks of their own. The label of the running command is held per thread and is asked first when
 * the current window is wanted.
 */
#include "kivora_app/windows.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <tuple>
#include <utility>

#include "kivora_app/app_handle.hpp"
#include "kivora_app/menu.hpp"
#include "kivora_app/recent.hpp"

namespace kivora_app::windows {

namespace {

// One per thread, so commands running at once on different threads do not see each other's label.
// Empty means that no label is set on this thread.
thread_local std::optional<std::string> t_invoking_label;

constexpr std::string_view TREE_PREFIX = "tree-";

// The number of a label: what follows every leading "tree-", read as an unsigned 32-bit
// decimal with an optional "+"; the largest value when it is not one.
std::uint32_t label_number(std::string_view label) {
  while (label.starts_with(TREE_PREFIX)) label.remove_prefix(TREE_PREFIX.size());
  if (label.starts_with('+')) label.remove_prefix(1);
  // This value doubles as "no number", so such labels sort after the numbered ones.
  constexpr auto none = std::numeric_limits<std::uint32_t>::max();
  if (label.empty() || label.front() < '0' || label.front() > '9') return none;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), value);
  // Both tests are needed: "tree-4294967296" overflows and sets the error, while "tree-12x" reads
  // 12 without error but stops before the x.
  if (error != std::errc{} || end != label.data() + label.size()) return none;
  return value;
}

void sort_text(std::vector<std::string>& labels) { std::sort(labels.begin(), labels.end()); }

}  // namespace

// False sorts before true, so the main label comes first, then the labels by number: tree-2 before
// tree-10, which text order would reverse. The text as last key settles equal numbers such as
// tree-7 and tree-+7, and orders the labels without a number.
bool label_before(std::string_view a, std::string_view b) {
  auto key = [](std::string_view label) {
    return std::tuple(label != MAIN_LABEL, label_number(label), label);
  };
  return key(a) < key(b);
}

std::optional<std::string> invoking_label() { return t_invoking_label; }

// Hands back the label that was set before, for restore_invoking_label to put back, so nested uses
// can unwind in order.
std::optional<std::string> set_invoking_label(std::string_view label) {
  return std::exchange(t_invoking_label, std::string(label));
}

void restore_invoking_label(std::optional<std::string> previous) {
  t_invoking_label = std::move(previous);
}

// Resets the stores of documents that have a label and of spare ones. A document shown under two
// labels is met twice, and the second reset finds it already empty.
Registry::~Registry() {
  auto held = fields();
  auto close = [](Document* document) {
    auto store = document->store.lock();
    if (!store.poisoned()) store->reset();
  };
  for (auto& [label, document] : held->windows) close(document);
  for (Document* document : held->spare) close(document);
}

// Works on fields the caller has already locked, so the document is taken and entered in the map
// in one step. The owned list holds pointers, so a Document keeps its address when that list
// grows.
Document& Registry::take_spare(Fields& fields) {
  if (!fields.spare.empty()) {
    Document* document = fields.spare.back();
    fields.spare.pop_back();
    return *document;
  }
  return *fields.owned.emplace_back(std::make_unique<Document>());
}

std::string Registry::next_label() {
  auto held = fields();
  for (;;) {
    ++held->counter;
    std::string label = std::string(TREE_PREFIX) + std::to_string(held->counter);
    // The label is not entered in the map here. With the counter at 2 and tree-3 already open, the
    // loop passes over tree-3 and gives tree-4.
    if (!held->windows.contains(label)) return label;
  }
}

// A label set on this thread wins without a look at the map. The last invoked label counts only
// while its window is still registered; otherwise the main label answers, registered or not.
std::string Registry::current_label() {
  if (t_invoking_label) return *t_invoking_label;
  auto held = fields();
  if (held->last_invoked && held->windows.contains(*held->last_invoked)) {
    return *held->last_invoked;
  }
  return std::string(MAIN_LABEL);
}

// The entry is made first because current_label ignores a label that is not in the map. A detach
// between the two steps leaves such a label behind, and it is then passed over.
void Registry::invoked(std::string_view label) {
  document(label);
  fields()->last_invoked = std::string(label);
}

// An unknown label is no error: it gets a spare or new document. The reference outlives the lock,
// but after a detach the same Document may be given to another label.
Document& Registry::document(std::string_view label) {
  auto held = fields();
  if (auto found = held->windows.find(label); found != held->windows.end()) {
    return *found->second;
  }
  Document& document = take_spare(*held);
  held->windows.emplace(std::string(label), &document);
  return document;
}

// With main on A and tree-1 on B, share("main", "tree-1") puts both on A and makes B spare, unless
// a third label still shows B.
void Registry::share(std::string_view source, std::string_view target) {
  auto held = fields();
  Document* shared = nullptr;
  if (auto found = held->windows.find(source); found != held->windows.end()) {
    shared = found->second;
  } else {
    shared = &take_spare(*held);
    held->windows.emplace(std::string(source), shared);
  }
  Document* previous = nullptr;
  if (auto found = held->windows.find(target); found != held->windows.end()) {
    previous = std::exchange(found->second, shared);
  } else {
    held->windows.emplace(std::string(target), shared);
  }
  if (previous == nullptr || previous == shared) return;
  bool still_used = std::ranges::any_of(
      held->windows, [&](const auto& entry) { return entry.second == previous; });
  if (!still_used) held->spare.push_back(previous);
}

// Gives the label an unshared document in place of the common one; nothing is copied over, and the
// other labels keep theirs. An unknown label, or one that shares with nobody, changes nothing and
// returns false.
bool Registry::isolate(std::string_view label) {
  auto held = fields();
  auto found = held->windows.find(label);
  if (found == held->windows.end()) return false;
  Document* current = found->second;
  bool shared = std::ranges::any_of(held->windows, [&](const auto& entry) {
    return entry.second == current && entry.first != label;
  });
  if (!shared) return false;
  held->windows.find(label)->second = &take_spare(*held);
  return true;
}

// The label goes first, then store and path are cleared with the registry lock released, and last
// the document becomes spare. In between it is in neither the map nor the spare list, so no other
// label can receive it half cleared.
void Registry::detach(std::string_view label) {
  Document* kept = nullptr;
  {
    auto held = fields();
    if (held->last_invoked == label) held->last_invoked.reset();
    auto found = held->windows.find(label);
    if (found == held->windows.end()) return;
    Document* document = found->second;
    held->windows.erase(found);
    bool still_used = std::ranges::any_of(
        held->windows, [&](const auto& entry) { return entry.second == document; });
    if (!still_used) kept = document;
  }
  if (kept == nullptr) return;
  bool poisoned = false;
  {
    auto store = kept->store.lock();
    poisoned = store.poisoned();
    if (!poisoned) store->reset();
  }
  {
    auto path = kept->path.lock();
    poisoned = poisoned || path.poisoned();
    // Asks for the path's own state, not the combined flag, so the path is cleared even when the
    // store is poisoned.
    if (!path.poisoned()) path->reset();
  }
  // A poisoned slot stays owned (it is never freed during the run) but is never handed out.
  if (!poisoned) fields()->spare.push_back(kept);
}

std::vector<std::string> Registry::sharing(std::string_view label) {
  auto held = fields();
  auto found = held->windows.find(label);
  if (found == held->windows.end()) return {std::string(label)};
  std::vector<std::string> labels;
  for (const auto& [other, document] : held->windows) {
    if (document == found->second) labels.push_back(other);
  }
  sort_text(labels);
  return labels;
}

std::vector<std::string> Registry::labels() {
  std::vector<std::string> labels;
  {
    auto held = fields();
    for (const auto& entry : held->windows) labels.push_back(entry.first);
  }
  std::ranges::stable_sort(labels, label_before);
  return labels;
}

// Windows that share the excluded window's document are left out too, since they show the same
// tree. The pairs are copied first, so no path lock is taken while the registry is locked.
std::optional<std::string> Registry::window_with_path(std::string_view path,
                                                      std::string_view excluded) {
  std::vector<std::pair<std::string, Document*>> candidates;
  {
    auto held = fields();
    Document* excluded_document = nullptr;
    if (auto found = held->windows.find(excluded); found != held->windows.end()) {
      excluded_document = found->second;
    }
    for (const auto& [label, document] : held->windows) {
      if (label != excluded && document != excluded_document) {
        candidates.emplace_back(label, document);
      }
    }
  }
  // The map keeps labels in text order, so the first match is the answer.
  for (const auto& [label, document] : candidates) {
    std::optional<std::string> tree_path;
    {
      auto held = document->path.lock();
      if (held.poisoned()) continue;
      tree_path = *held;
    }
    if (tree_path && recent::same_path(*tree_path, path)) return label;
  }
  return std::nullopt;
}

std::vector<std::string> Registry::open_document_labels() {
  std::vector<std::pair<std::string, Document*>> pairs;
  {
    auto held = fields();
    pairs.assign(held->windows.begin(), held->windows.end());
  }
  std::vector<Document*> seen;
  std::vector<std::string> labels;
  for (const auto& [label, document] : pairs) {
    if (std::ranges::find(seen, document) != seen.end()) continue;
    // Noted before the store is examined, so a document with two labels is examined once and
    // reported under the first of them.
    seen.push_back(document);
    auto store = document->store.lock();
    if (!store.poisoned() && store->has_value()) labels.push_back(label);
  }
  return labels;
}

std::string title_for(kvr_store::Store* store) {
  if (store == nullptr) return std::string(PRODUCT_NAME);
  bool privatized = store->privacy_applied();
  std::string title = "Family tree";
  // The outer result tells whether the read worked, the inner one whether a name is stored. A
  // failed read keeps "Family tree", and a tree without a name becomes "Untitled Tree".
  if (auto name = store->get_metadata("tree_name")) title = name->value_or("Untitled Tree");
  if (privatized) title += " - Privatized";
  title += " \u2014 ";
  title += PRODUCT_NAME;
  return title;
}

void announce(AppHandle& app) {
  // The payload is a JSON null: listeners learn that something changed, not which window.
  app.emit("windows-changed", "null");
  menu::refresh_native_menu(app);
}

}  // namespace kivora_app::windows

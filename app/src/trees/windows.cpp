/*
 * Keeps track of which document each window shows and derives the window titles from that. The
 * registry maps labels to Document pointers, several labels to one document when windows share a
 * tree; `owned` holds the documents themselves and `spare` those ready for reuse. Calls made for a
 * window find its document through current_label(), which prefers the label set on the thread. For
 * titles, show_tree first records the name, privacy and path in the document, then titles_for
 * compares the records of all windows, and retitle sends the results to the native windows. A
 * title computed before show_tree has run uses the old record.
 */
#include "trees/windows.hpp"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

#include "commands/app_handle.hpp"
#include "menus/menu.hpp"
#include "state/recent.hpp"

namespace kivora_app::windows {

namespace {

// Kept per thread, so commands for different windows can run at once without changing each other's
// window. Work moved to another thread starts without a label and has to set its own.
thread_local std::optional<std::string> t_invoking_label;

constexpr std::string_view TREE_PREFIX = "tree-";

// The number of a label: what follows every leading "tree-", read as an unsigned 32-bit
// decimal with an optional "+"; the largest value when it is not one.
std::uint32_t label_number(std::string_view label) {
  while (label.starts_with(TREE_PREFIX)) label.remove_prefix(TREE_PREFIX.size());
  if (label.starts_with('+')) label.remove_prefix(1);
  constexpr auto none = std::numeric_limits<std::uint32_t>::max();
  // Turns away an empty rest, a sign left after the optional "+", and plain words.
  if (label.empty() || label.front() < '0' || label.front() > '9') return none;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), value);
  // The whole rest must be digits and fit: "tree-12a" stops at the "a" and "tree-4294967296"
  // overflows, so both count as having no number.
  if (error != std::errc{} || end != label.data() + label.size()) return none;
  return value;
}

void sort_text(std::vector<std::string>& labels) { std::sort(labels.begin(), labels.end()); }

}  // namespace

bool label_before(std::string_view a, std::string_view b) {
  auto key = [](std::string_view label) {
    // False sorts before true, which puts the main window first. Numbers put "tree-2" before
    // "tree-10", which text order would reverse; labels without a number come last, and the text
    // settles equal numbers such as "tree-7" and "tree-07".
    return std::tuple(label != MAIN_LABEL, label_number(label), label);
  };
  return key(a) < key(b);
}

std::optional<std::string> invoking_label() { return t_invoking_label; }

std::optional<std::string> set_invoking_label(std::string_view label) {
  // Returns the label it replaces, possibly none, for restore_invoking_label to put back; that
  // lets such settings nest.
  return std::exchange(t_invoking_label, std::string(label));
}

void restore_invoking_label(std::optional<std::string> previous) {
  t_invoking_label = std::move(previous);
}

// Empties the store of each document that a window shows or that is spare. A shared document is
// visited once per window, and the later resets find nothing left to do. Poisoned stores are
// passed over.
Registry::~Registry() {
  auto held = fields();
  auto close = [](Document* document) {
    auto store = document->store.lock();
    if (!store.poisoned()) store->reset();
  };
  for (auto& [label, document] : held->windows) close(document);
  for (Document* document : held->spare) close(document);
}

// Works on fields the caller already holds, so taking a document and entering it in the map are
// one step to other threads. The document lives behind a unique_ptr, so references to it stay
// valid when `owned` grows.
Document& Registry::take_spare(Fields& fields) {
  if (!fields.spare.empty()) {
    Document* document = fields.spare.back();
    fields.spare.pop_back();
    return *document;
  }
  return *fields.owned.emplace_back(std::make_unique<Document>());
}

// The counter only moves forward here, and labels already registered are skipped: with the counter
// at 3 and "tree-4" in use, the result is "tree-5". The label is not registered by this call.
std::string Registry::next_label() {
  auto held = fields();
  for (;;) {
    ++held->counter;
    std::string label = std::string(TREE_PREFIX) + std::to_string(held->counter);
    if (!held->windows.contains(label)) return label;
  }
}

std::string Registry::current_label() {
  // Used as it is, registered or not. The last invoked window, by contrast, counts only while it
  // is still registered, and the main window is the final fallback.
  if (t_invoking_label) return *t_invoking_label;
  auto held = fields();
  if (held->last_invoked && held->windows.contains(*held->last_invoked)) {
    return *held->last_invoked;
  }
  return std::string(MAIN_LABEL);
}

void Registry::invoked(std::string_view label) {
  // Registers the label first, since current_label ignores a last invoked window that is not in
  // the map.
  document(label);
  fields()->last_invoked = std::string(label);
}

// Never fails for an unknown label: it registers the label with a spare or new document. Callers
// that only want to look must know that this adds a window entry.
Document& Registry::document(std::string_view label) {
  auto held = fields();
  if (auto found = held->windows.find(label); found != held->windows.end()) {
    return *found->second;
  }
  Document& document = take_spare(*held);
  held->windows.emplace(std::string(label), &document);
  return document;
}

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
  // A target that was new or already on this document has nothing to give up.
  if (previous == nullptr || previous == shared) return;
  // The map already points the target at its new document, so a match here is another window that
  // still needs the old one.
  bool still_used = std::ranges::any_of(
      held->windows, [&](const auto& entry) { return entry.second == previous; });
  if (!still_used) held->spare.push_back(previous);
}

// Gives the window a document of its own and leaves the shared tree to the others. False means
// that nothing changed, because the label is unknown or no other window shows its document.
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

void Registry::detach(std::string_view label) {
  Document* kept = nullptr;
  {
    auto held = fields();
    if (held->last_invoked == label) held->last_invoked.reset();
    auto found = held->windows.find(label);
    if (found == held->windows.end()) return;
    Document* document = found->second;
    held->windows.erase(found);
    if (auto titled = held->titles.find(label); titled != held->titles.end())
      held->titles.erase(titled);
    bool still_used = std::ranges::any_of(
        held->windows, [&](const auto& entry) { return entry.second == document; });
    // Only the last window to leave clears the document; until then the tree stays as it is for
    // the others.
    if (!still_used) kept = document;
  }
  // From here the document is in neither `windows` nor `spare`, so no window can be given it while
  // its slots are being emptied. It becomes spare only after all three are clear.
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
    if (!path.poisoned()) path->reset();
  }
  {
    auto shown = kept->shown.lock();
    poisoned = poisoned || shown.poisoned();
    if (!shown.poisoned()) shown->reset();
  }
  // A poisoned slot stays owned (it is never freed during the run) but is never handed out.
  if (!poisoned) fields()->spare.push_back(kept);
}

std::vector<std::string> Registry::sharing(std::string_view label) {
  auto held = fields();
  auto found = held->windows.find(label);
  // An unknown label counts as a window on its own, so callers can rely on at least one entry.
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
      // Windows that share the excluded window's document are left out too, as they show the same
      // tree and not a second copy of it.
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
      // A path that cannot be read is treated as no match.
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
    // Each document is reported once, under its first label in text order, however many windows
    // share it.
    if (std::ranges::find(seen, document) != seen.end()) continue;
    seen.push_back(document);
    auto store = document->store.lock();
    if (!store.poisoned() && store->has_value()) labels.push_back(label);
  }
  return labels;
}

std::vector<std::pair<std::string, std::optional<TreeTitle>>> Registry::shown() {
  std::vector<std::pair<std::string, Document*>> pairs;
  {
    auto held = fields();
    pairs.assign(held->windows.begin(), held->windows.end());
  }
  std::ranges::stable_sort(pairs, label_before, [](const auto& pair) -> std::string_view {
    return pair.first;
  });
  std::vector<std::pair<std::string, std::optional<TreeTitle>>> rows;
  for (auto& [label, document] : pairs) {
    auto shown = document->shown.lock();
    // A poisoned record counts as no tree, so that window gets the bare product name.
    rows.emplace_back(std::move(label), shown.poisoned() ? std::nullopt : *shown);
  }
  return rows;
}

void Registry::note_title(std::string_view label, std::string_view title) {
  auto held = fields();
  // A title noted for a window already detached would stay behind, so unknown labels are ignored.
  if (held->windows.contains(label)) held->titles.insert_or_assign(std::string(label), title);
}

// Hands out a copy, so the caller can go through it while note_title changes the original.
std::map<std::string, std::string, std::less<>> Registry::titles() { return fields()->titles; }

namespace {

// The title of a window showing `tree`; `file` names its file when not empty.
std::string title_text(const std::optional<TreeTitle>& tree, std::string_view file) {
  // With a tree named "Oak", the file "a.db" and privacy on, the text is "Oak (a.db) -
  // Privatized", a dash and the product name.
  if (!tree) return std::string(PRODUCT_NAME);
  std::string title = tree->name;
  if (!file.empty()) title += " (" + std::string(file) + ")";
  if (tree->privatized) title += " - Privatized";
  title += " \u2014 ";
  title += PRODUCT_NAME;
  return title;
}

std::string file_name(std::string_view path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::optional<TreeTitle> tree_title(kvr_store::Store* store, std::string path) {
  if (store == nullptr) return std::nullopt;
  TreeTitle tree{"Family tree", store->privacy_applied(), std::move(path)};
  // "Family tree" remains only when the name cannot be read; a tree that has no name becomes
  // "Untitled Tree".
  if (auto name = store->get_metadata("tree_name")) tree.name = name->value_or("Untitled Tree");
  return tree;
}

std::string title_for(kvr_store::Store* store) { return title_text(tree_title(store, ""), ""); }

std::vector<std::string> titles_for(const std::vector<std::optional<TreeTitle>>& trees) {
  std::map<std::string_view, std::set<std::string_view>> paths_of_name;
  for (const auto& tree : trees) {
    // A set of paths, so windows sharing one tree count once and do not force a file name into the
    // title. The views point into `trees`, which outlives the map.
    if (tree) paths_of_name[tree->name].insert(tree->path);
  }
  std::vector<std::string> titles;
  titles.reserve(trees.size());
  for (const auto& tree : trees) {
    std::string file;
    if (tree && paths_of_name[tree->name].size() > 1) {
      const auto& paths = paths_of_name[tree->name];
      file = file_name(tree->path);
      auto same_file = [&](std::string_view other) { return file_name(other) == file; };
      // The count includes this tree's own path, so more than 1 means another tree of that name
      // has the same file name. "Oak" at "/a/x.db" and "/b/x.db" shows whole paths, while at
      // "/a/x.db" and "/b/y.db" the file names are enough.
      if (std::ranges::count_if(paths, same_file) > 1) file = tree->path;
    }
    titles.push_back(title_text(tree, file));
  }
  return titles;
}

void show_tree(const PathAccessor& path, kvr_store::Store* store) {
  std::string tree_path;
  // The hold on the path ends with this statement, before the title record is locked. A poisoned
  // or missing path is recorded as empty text.
  if (auto held = lock_document(path); !held.poisoned()) tree_path = held->value_or("");
  Registry& registry = *path.registry;
  auto shown = registry.document(registry.current_label()).shown.lock();
  if (!shown.poisoned()) *shown = tree_title(store, std::move(tree_path));
}

namespace {

struct Titles {
  std::vector<std::string> labels;
  std::vector<std::string> titles;
};

Titles all_titles(Registry& registry) {
  Titles all;
  std::vector<std::optional<TreeTitle>> trees;
  for (auto& [label, tree] : registry.shown()) {
    all.labels.push_back(std::move(label));
    trees.push_back(std::move(tree));
  }
  all.titles = titles_for(trees);
  return all;
}

}  // namespace

std::string title_among(Registry& registry, std::string_view label) {
  const Titles all = all_titles(registry);
  for (std::size_t i = 0; i < all.labels.size(); ++i) {
    if (all.labels[i] == label) return all.titles[i];
  }
  return std::string(PRODUCT_NAME);
}

bool retitle(Registry& registry, AppHandle& app, const std::vector<std::string>& always) {
  // All titles are worked out together, because opening or closing one tree can add or remove the
  // file name in another window's title.
  const Titles all = all_titles(registry);
  const auto titled = registry.titles();
  bool changed = false;
  bool others = false;
  for (std::size_t i = 0; i < all.labels.size(); ++i) {
    const std::string& label = all.labels[i];
    const std::string& title = all.titles[i];
    const bool forced = std::ranges::find(always, label) != always.end();
    // Set before any window is skipped, so it tells whether some registered window lies outside
    // `always`, not whether one was retitled.
    others = others || !forced;
    const auto noted = titled.find(label);
    if (!forced && noted == titled.end()) continue;  // no window yet, or one never titled
    const bool differs = noted == titled.end() || noted->second != title;
    // The windows of the tree that changed are told in any case; the others only of a new title.
    if (!differs && !forced) continue;
    // A title that could not be set is not noted, so the next call sees the difference and tries
    // again.
    if (!app.set_title(label, title)) continue;
    registry.note_title(label, title);
    changed = changed || differs;
  }
  // True only when a title differed and there are windows besides those in `always`. With an empty
  // `always`, as in window_closed, it tells whether a title changed.
  return changed && others;
}

void announce(AppHandle& app) {
  // The event carries no data, only the fact of a change.
  app.emit("windows-changed", "null");
  menu::refresh_native_menu(app);
}

}  // namespace kivora_app::windows

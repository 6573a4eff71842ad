// Undoable edits: JSON images of table rows, the edit frames that take them before and after a
// change, and the undo and redo journal (`op_history`) that replays them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kvr_store/db/error.hpp"

namespace kvr_store {

class Store;

// One table row as a JSON object, one member per column in name order. Values: NULL as null,
// integers and finite reals as numbers (other reals as null), text as a string (lossy UTF-8),
// a blob as BLOB_PREFIX followed by two lower-case hex digits per byte. A text that itself
// begins with BLOB_PREFIX or TEXT_PREFIX is written behind TEXT_PREFIX, so that replay gives
// blobs back only for values that were blobs.
using RowImage = nlohmann::json;

// The images of one side of an edit: table name to its rows in the order they were read. A
// table present with no rows was looked at and held none; an absent table was not looked at.
using RowImages = std::map<std::string, std::vector<RowImage>>;

namespace history {

inline constexpr std::string_view BLOB_PREFIX = "__blob_hex__";
inline constexpr std::string_view TEXT_PREFIX = "__text__";
// Entries whose number lies this far or further below the newest one are dropped.
inline constexpr std::int64_t JOURNAL_LIMIT = 500;

// Adds every table of `later` to `into`, replacing a list already held under the same name
// (unlike std::map::merge, which keeps the first).
void merge_images(RowImages& into, RowImages later);

// Drops each image whose integer "id" equals that of the image kept just before it.
void dedup_rows_by_id(std::vector<RowImage>& rows);

// The stored form: compact JSON, tables in name order.
std::string to_json_text(const RowImages& images);
// None when the text is not a JSON object whose members are all arrays.
std::optional<RowImages> parse_row_images(std::string_view text);

struct HistoryEntry {
  std::string kind;
  std::string label;
  std::vector<std::int64_t> affected;  // empty unless the stored text is an array of integers
  bool operator==(const HistoryEntry&) const = default;
};

struct HistoryDepth {
  std::int64_t undoable = 0;
  std::int64_t redoable = 0;
  bool operator==(const HistoryDepth&) const = default;
};

Result<HistoryDepth> depth(Store& store);

}  // namespace history

// What a person-level change reports to its frame: the people whose shown data it changed
// (the main one first) and the images it took before and after writing.
struct GenealogyImages {
  std::vector<std::int64_t> affected;
  RowImages before;
  RowImages after;
  // Set by a change whose label depends on what it found; replaces the frame's label.
  std::optional<std::string> label;
};

}  // namespace kvr_store

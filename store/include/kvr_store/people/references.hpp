// Automatic reference numbers of people and couples. The number is stored, the prefix or
// suffix applied when it is read; a record's own reference fact ("REFN" on a person, "REFNU" on
// a couple) hides it. Numbers are handed out lazily: every read first numbers the records of
// its kind that have neither a number nor their own reference fact. A privatized tree is read as
// stored.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "kvr_core/model.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::references {

enum class RefFormat : std::uint8_t { Number, Prefix, Suffix };

struct RefScheme {
  bool enabled = false;
  RefFormat format = RefFormat::Number;
  std::string affix;
  bool operator==(const RefScheme&) const = default;
};

struct ReferenceOptions {
  RefScheme individual;    // people
  RefScheme relationship;  // couples
  bool operator==(const ReferenceOptions&) const = default;
};

// The stored options; the defaults when none are stored or the stored text cannot be read.
Result<ReferenceOptions> options(Store& store);
// Stores the options and numbers or un-numbers each kind to match, all or nothing. Not an
// undoable edit.
Result<void> set_options(Store& store, const ReferenceOptions& options);

// The formatted number of one record; none when its kind is not numbered or is switched off,
// when it has its own reference fact, or when it never had a number.
Result<std::optional<std::string>> auto_reference(Store& store, std::int64_t target_id,
                                                  kvr_core::model::LinkTargetKind kind);
// Every numbered record of the kind without its own reference fact, deleted ones included.
Result<std::map<std::int64_t, std::string>> auto_references(Store& store,
                                                            kvr_core::model::LinkTargetKind kind);

// The JSON form, also the stored one: every key written, in declaration order.
void append_json(std::string& out, RefFormat format);
void append_json(std::string& out, const RefScheme& scheme);
void append_json(std::string& out, const ReferenceOptions& options);
// Every key defaults ({} is both schemes off, "number", no affix); null is refused.
kvr_core::json::Result<ReferenceOptions> read_reference_options(const kvr_core::json::Value& v);

// The stored form of the options.
std::string options_json(const ReferenceOptions& options);
// None when the text is not a readable stored form.
std::optional<ReferenceOptions> parse_options(std::string_view text);

}  // namespace kvr_store::references

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::references::ReferenceOptions> {
  Result<kvr_store::references::ReferenceOptions> operator()(const Value& v) const {
    return kvr_store::references::read_reference_options(v);
  }
};
}  // namespace kvr_core::json

// Managing the tree's fact types: the list with usage counts, adding and editing custom types,
// changing the sentence of any type, deleting unused custom types, and the silent find-or-create
// that the GEDCOM import uses for the fact names it meets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_store {
class Store;
}

namespace kvr_store::tools {

// What the user edits. The class is one of the stored class texts ("person_event" …
// "relationship_lds"); classes that begin with "person" are a person's own facts, the others a
// couple's.
struct FactTypeInput {
  std::string name;
  std::string fact_class;
  std::optional<std::string> sentence_format;
  bool operator==(const FactTypeInput&) const = default;
};

// One row of the fact-type manager.
struct FactTypeUsage {
  std::int64_t id = 0;
  std::string tag;
  std::string name;
  std::string fact_class;
  std::optional<std::string> category;
  std::optional<std::string> sentence_format;
  bool custom = false;
  std::int64_t usage = 0;  // how many facts have this tag
  bool operator==(const FactTypeUsage&) const = default;
};

// `fact_class` travels as "class"; `name` and "class" are required, `sentence_format` null when
// left out.
kvr_core::json::Result<FactTypeInput> read_fact_type_input(const kvr_core::json::Value& value);
void append_json(std::string& out, const FactTypeUsage& usage);

// Every type but NAME and SEX, by name ignoring ASCII case.
Result<std::vector<FactTypeUsage>> fact_type_usage(Store& store);

// Adds a custom type (no tag) or edits the type with the tag, as one undoable edit; the type's
// tag. A built-in type keeps its name and class; a type in use keeps its side.
Result<std::string> save_fact_type(Store& store, const std::optional<std::string>& tag,
                                   const FactTypeInput& input);

// Deletes a custom type that no fact uses, as one undoable edit.
Result<void> delete_fact_type(Store& store, std::string_view tag);

// The tag of the type of that name on the class's side (a built-in type first), else of a new
// custom type. Opens no savepoint and records no history: meant for use inside an import.
Result<std::string> ensure_fact_type(Store& store, std::string_view name,
                                     std::string_view fact_class);

// A tag no type has yet: "_" and up to twelve ASCII letters and digits of the name made capital
// (FACT when it has none), then a number 1 … 999 when needed.
Result<std::string> unique_custom_tag(Store& store, std::string_view name);

}  // namespace kvr_store::tools

namespace kvr_core::json {
template <>
struct DefaultReader<kvr_store::tools::FactTypeInput> {
  Result<kvr_store::tools::FactTypeInput> operator()(const Value& v) const {
    return kvr_store::tools::read_fact_type_input(v);
  }
};
}  // namespace kvr_core::json

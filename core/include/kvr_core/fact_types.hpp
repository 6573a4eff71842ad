// The built-in fact types that every tree begins with (events and attributes of a person or a
// couple, each with its GEDCOM tag, display name, category and sentence format), and the two
// lookups by tag that compare tags ignoring ASCII letter case.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvr_core::fact_types {

// Whose fact it is and of which kind. The five person classes come first and the three
// couple classes last; the numeric value is the class number other layers pass around.
enum class FactClass : std::uint8_t {
  PersonEvent,
  PersonAttribute,
  PersonContact,
  PersonIdentifier,
  PersonLds,
  RelationshipEvent,
  RelationshipAttribute,
  RelationshipLds,
};

// The stored text: "person_event" … "relationship_lds".
std::string_view fact_class_text(FactClass fact_class);
std::optional<FactClass> fact_class_from_text(std::string_view text);
// True for the three relationship classes, whose facts belong to a couple.
bool is_couple_class(FactClass fact_class);

// One entry of the built-in table; its texts are constants of the program.
struct BuiltinFactType {
  std::string_view tag;
  std::string_view name;
  std::string_view category;
  std::string_view sentence_format;
  FactClass fact_class;
};

// The 65 built-in fact types in their fixed order (the order a new tree numbers them in).
std::span<const BuiltinFactType> seed_fact_types();

// The name of the first entry whose tag equals `tag` ignoring ASCII case; else `tag` itself.
std::string default_name_for_tag(std::string_view tag);
// The class of the first entry whose tag equals `tag` ignoring ASCII case; else
// PersonAttribute.
FactClass default_class_for_tag(std::string_view tag);

}  // namespace kvr_core::fact_types

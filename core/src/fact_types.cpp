/*
 * Holds the built-in fact types, each a tag with its name, category, sentence template and class,
 * and answers questions about them. Lookups by tag go through find_tag, which fills a hash table
 * from the list once and then ignores the ASCII case of the tag asked for. The two default
 * functions build on it and give a fallback for a tag the list lacks, so neither reports a
 * failure. Class texts are a separate path: the position of a text in CLASS_TEXTS is the numeric
 * value of its FactClass, so the array and the enum have to change together.
 */
#include "kvr_core/fact_types.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <unordered_map>

#include "kvr_core/string_map.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::fact_types {

namespace {

// Stored in the tree's `class` column, in the order of FactClass.
constexpr std::array<std::string_view, 8> CLASS_TEXTS = {
    "person_event", "person_attribute",   "person_contact",         "person_identifier",
    "person_lds",   "relationship_event", "relationship_attribute", "relationship_lds",
};

// clang-format off
constexpr std::array<BuiltinFactType, 65> BUILTIN_FACT_TYPES = {{
    {"BIRT", "Birth", "vital", "[person] was born< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"DEAT", "Death", "vital", "[person] died< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"BURI", "Burial", "funeral", "[person] was buried< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"CREM", "Cremation", "funeral", "[person] was cremated< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"CHR", "Christening", "religious", "[person] was christened< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"CHRA", "Christening (adult)", "religious", "[person] was christened as an adult< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"BAPM", "Baptism", "religious", "[person] was baptized< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"ADOP", "Adoption", "family", "[person] was adopted< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"BARM", "Bar Mitzvah", "religious", "[person] had a bar mitzvah< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"BASM", "Bat Mitzvah", "religious", "[person] had a bat mitzvah< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"BLES", "Blessing", "religious", "[person] was blessed< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"CONF", "Confirmation", "religious", "[person] was confirmed< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"FCOM", "First Communion", "religious", "[person] received first communion< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"GRAD", "Graduation", "education", "[person] graduated< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"EDUC", "Education", "education", "[person] pursued education< [value]>< on [date]>< in [place]>.", FactClass::PersonAttribute},
    {"OCCU", "Occupation", "work", "[person] worked as [value]< on [date]>< in [place]>.", FactClass::PersonAttribute},
    {"RESI", "Residence", "place", "[person] resided< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"IMMI", "Immigration", "migration", "[person] immigrated< on [date]>< to [place]>.", FactClass::PersonEvent},
    {"EMIG", "Emigration", "migration", "[person] emigrated< on [date]>< from [place]>.", FactClass::PersonEvent},
    {"NATU", "Naturalization", "migration", "[person] was naturalized< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"CENS", "Census", "records", "[person] appeared in a census< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"_MILT", "Military Service", "military", "[person] served in the military< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"MILI", "Military Service", "military", "[person] served in the military< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"WILL", "Will", "legal", "[person] signed a will< on [date]>.", FactClass::PersonEvent},
    {"PROB", "Probate", "legal", "[person]'s estate was probated< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"RETI", "Retirement", "work", "[person] retired< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"_FUN", "Funeral", "funeral", "[person]'s funeral was held< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"ARVL", "Arrival", "migration", "[person] arrived< on [date]>< in [place]>.", FactClass::PersonEvent},
    {"DPRT", "Departure", "migration", "[person] departed< on [date]>< from [place]>.", FactClass::PersonEvent},
    {"DSCR", "Physical Description", "physical", "[person] was described as [value].", FactClass::PersonAttribute},
    {"_HEIG", "Height", "physical", "[person]'s height was [value].", FactClass::PersonAttribute},
    {"_WEIG", "Weight", "physical", "[person]'s weight was [value].", FactClass::PersonAttribute},
    {"_DCAUSE", "Cause of Death", "vital", "[person] died of [value].", FactClass::PersonAttribute},
    {"_MDCL", "Medical Condition", "health", "[person] experienced [value].", FactClass::PersonAttribute},
    {"_DNA", "DNA Markers", "genetics", "[person] had DNA markers [value].", FactClass::PersonAttribute},
    {"NATI", "Nationality", "cultural", "[person] was of [value] nationality.", FactClass::PersonAttribute},
    {"RELI", "Religion", "religious", "[person] practiced [value].", FactClass::PersonAttribute},
    {"CAST", "Caste", "cultural", "[person] belonged to the [value] caste.", FactClass::PersonAttribute},
    {"SSN", "Social Security Number", "identifier", "[person] had social security number [value].", FactClass::PersonIdentifier},
    {"AFN", "Ancestral File Number", "identifier", "[person] had ancestral file number [value].", FactClass::PersonIdentifier},
    {"FSID", "FamilySearch ID", "identifier", "[person] had FamilySearch ID [value].", FactClass::PersonIdentifier},
    {"REFN", "Person ID", "identifier", "[person] had reference number [value].", FactClass::PersonIdentifier},
    {"_EMPLOY", "Employment", "work", "[person] was employed< on [date]>< at [place]>.", FactClass::PersonAttribute},
    {"ADDR", "Address", "contact", "[person] lived at [value].", FactClass::PersonContact},
    {"EMAIL", "Email", "contact", "[person] could be reached at [value].", FactClass::PersonContact},
    {"PHON", "Phone Number", "contact", "[person] could be reached at [value].", FactClass::PersonContact},
    {"_WEB", "Web Address", "contact", "[person] was associated with the web address [value].", FactClass::PersonContact},
    {"BAPL", "Baptism (LDS)", "lds", "[person] was baptized in the LDS church< on [date]>< in [place]>.", FactClass::PersonLds},
    {"CONL", "Confirmation (LDS)", "lds", "[person] was confirmed in the LDS church< on [date]>< in [place]>.", FactClass::PersonLds},
    {"ENDL", "Endowment (LDS)", "lds", "[person] received an LDS endowment< on [date]>< in [place]>.", FactClass::PersonLds},
    {"SLGC", "Sealed to Parents (LDS)", "lds", "[person] was sealed to parents< on [date]>< in [place]>.", FactClass::PersonLds},
    {"_INIT", "Initiatory (LDS)", "lds", "[person] received the LDS initiatory ordinance< on [date]>< in [place]>.", FactClass::PersonLds},
    {"_MISN", "Mission (LDS)", "lds", "[person] served an LDS mission< on [date]>< in [place]>.", FactClass::PersonLds},
    {"MARR", "Marriage", "vital", "[couple] were married< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"ENGA", "Engagement", "family", "[couple] became engaged< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"DIV", "Divorce", "vital", "[couple] were divorced< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"DIVF", "Divorce Filed", "legal", "[couple] filed for divorce< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"ANUL", "Annulment", "legal", "[couple]'s marriage was annulled< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"MARB", "Marriage Bann", "religious", "Marriage banns were published for [couple]< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"MARC", "Marriage Contract", "legal", "[couple] signed a marriage contract< on [date]>.", FactClass::RelationshipEvent},
    {"MARL", "Marriage License", "legal", "[couple] obtained a marriage license< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"MARS", "Marriage Settlement", "legal", "[couple] arranged a marriage settlement< on [date]>.", FactClass::RelationshipEvent},
    {"_SEPR", "Separation", "family", "[couple] separated< on [date]>< in [place]>.", FactClass::RelationshipEvent},
    {"REFNU", "Relationship ID", "identifier", "[couple] had reference number [value].", FactClass::RelationshipAttribute},
    {"SLGS", "Sealed to Spouse (LDS)", "lds", "[couple] were sealed< on [date]>< in [place]>.", FactClass::RelationshipLds},
}};
// clang-format on

using TagTable = StringMap<const BuiltinFactType*>;

// The built-in types by upper-case tag; the first of each tag wins. The GEDCOM reader asks for
// every line, so this is a table rather than a walk of the list.
const BuiltinFactType* find_tag(std::string_view tag) {
  // Built on the first call and kept until the program ends; C++ lets one thread run the
  // initializer while others wait, so no lock is needed here. The values point into
  // BUILTIN_FACT_TYPES, which has static storage, so they stay valid as long as the table does.
  // Keys are folded to upper case here, which is what lets the lookup below fold just the tag it
  // is given.
  static const TagTable table = [] {
    TagTable map;
    for (const BuiltinFactType& entry : BUILTIN_FACT_TYPES)
      map.emplace(unicode::ascii_upper(entry.tag), &entry);
    return map;
  }();
  // Looks for a lower-case ASCII letter rather than demanding upper-case ones, so digits,
  // underscores and an empty tag count as upper: "_MILT" is looked up as it stands, while "Birt"
  // is folded to "BIRT" first. The usual upper-case tag is thus spared the building of a folded
  // string.
  const bool upper =
      std::none_of(tag.begin(), tag.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  // The folded string is a temporary that is gone after this statement. That does no harm, because
  // the iterator refers to the table's entry and not to the key searched for.
  auto found = upper ? table.find(tag) : table.find(unicode::ascii_upper(tag));
  // Null means the tag is not built in, an ordinary result that callers have to test before using
  // the entry. A non-null pointer may be kept, since the list it points into is never freed.
  return found == table.end() ? nullptr : found->second;
}

}  // namespace

// The enum value is used directly as the index with no bounds check, so it has to be one of the
// eight classes, 0 to 7. The view returned refers to a string literal and never dangles. Because
// trees store these texts, rewording one would leave existing rows that fact_class_from_text no
// longer matches.
std::string_view fact_class_text(FactClass fact_class) {
  return CLASS_TEXTS[static_cast<std::size_t>(fact_class)];
}

// The inverse of fact_class_text: the index of the matching text becomes the class, so
// "person_contact", at index 2, gives the FactClass with value 2. The comparison is exact, unlike
// tag lookup, and "Person_Contact" does not match.
std::optional<FactClass> fact_class_from_text(std::string_view text) {
  for (std::size_t i = 0; i < CLASS_TEXTS.size(); ++i) {
    if (CLASS_TEXTS[i] == text) return static_cast<FactClass>(i);
  }
  // Unknown or empty text gives no value instead of a default class, leaving the caller to decide
  // what such a row means.
  return std::nullopt;
}

// Depends on the enum order: the three relationship classes come last, at 5, 6 and 7, so one
// comparison covers them. A person class added after RelationshipEvent would be taken for a couple
// class; it has to go before it, in the enum and in CLASS_TEXTS alike.
bool is_couple_class(FactClass fact_class) { return fact_class >= FactClass::RelationshipEvent; }

// A view of the list itself, in its written order and without copying, valid for the life of the
// program. It bypasses the tag table, so a tag listed twice would show up twice here though
// find_tag would know just the first.
std::span<const BuiltinFactType> seed_fact_types() { return BUILTIN_FACT_TYPES; }

// An unknown tag serves as its own name, in the case it was given: "birt" gives "Birth", but
// "_abc" gives "_abc". The result is an owned string, so it does not depend on the caller's buffer
// behind `tag`.
std::string default_name_for_tag(std::string_view tag) {
  const BuiltinFactType* entry = find_tag(tag);
  return std::string(entry ? entry->name : tag);
}

// An unknown tag is classed as a person attribute, so is_couple_class is false for it; "marr"
// finds MARR and gives RelationshipEvent, for which it is true. A caller that must tell an unknown
// tag from a real person attribute cannot do so from this result.
FactClass default_class_for_tag(std::string_view tag) {
  const BuiltinFactType* entry = find_tag(tag);
  return entry ? entry->fact_class : FactClass::PersonAttribute;
}

}  // namespace kvr_core::fact_types

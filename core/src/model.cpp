/*
 * Gives the family-tree records their text and JSON forms. Each record type has one table that
 * pairs JSON keys with struct members, and the append_json functions, as well as the readers for
 * some types, only hand over to that table. Enumerations are turned into text and back by position
 * in small arrays, so the order of those arrays has to follow the order of the enumerators. Names
 * are also put together for display, and typed places are split into checked parts.
 */
#include "kvr_core/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "kvr_core/json_writer.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::model {

namespace {

// Indexed by the enumerations' declared order.
constexpr std::array<std::string_view, 4> SEX_CODES = {"U", "M", "F", "O"};
// The words JSON uses for a sex, both written by append_json and matched by read_sex. The letters
// in SEX_CODES serve sex_code alone; sex_from_code has its own switch, which must be kept in step
// with them.
constexpr std::array<std::string_view, 4> SEX_TEXTS = {"Unknown", "Male", "Female", "Other"};
constexpr std::array<std::string_view, 2> NAME_KIND_CODES = {"primary", "alternate"};
// These strings are used in JSON as well as by the code lookups, so changing one changes the
// stored form of every link to that kind of target.
constexpr std::array<std::string_view, 8> LINK_TARGET_KIND_CODES = {
    "person",   "relationship", "fact",       "master_source",
    "citation", "repository",   "media_item", "place"};

constexpr std::size_t MAX_PLACE_PARTS = 6;
constexpr std::size_t MAX_PLACE_PART_CHARS = 100;
// How much of an overlong part an error message repeats, so that the message itself stays short.
constexpr std::size_t QUOTED_PART_CHARS = 20;
// Ends every error from parse_parts, so each refusal also shows the expected form.
constexpr std::string_view PLACE_HINT =
    "Enter a place as Locality, Region, Country — e.g. Copenhagen, Denmark or Uppsala, "
    "Sweden (each part must be a real place name).";

// The position of the match becomes the enumerator, which is right only while the values run from
// 0 in table order. The comparison is exact: primary is found, Primary gives no value.
template <typename Enum, std::size_t N>
std::optional<Enum> find_code(const std::array<std::string_view, N>& codes, std::string_view code) {
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == code) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// Treats a missing text and an empty one alike, so neither leaves stray separators in a name.
bool has_text(const OptionalText& part) { return part && !part->empty(); }

// --- Member lists --------------------------------------------------------------------------

constexpr auto LINK_TARGET_FIELDS = json::record<LinkTarget>(
    "struct LinkTarget",
    json::required("kind", &LinkTarget::kind,
                   json::variants<LinkTargetKind>(LINK_TARGET_KIND_CODES)),
    json::required("id", &LinkTarget::id));

// Tables built from json::field are used only for writing here. The types that also have a reader,
// LinkTarget, PersonName, Place and Repository, use required, optional and defaulted instead.
constexpr auto PERSON_SUMMARY_FIELDS = json::record<PersonSummary>(
    "struct PersonSummary", json::field("id", &PersonSummary::id),
    json::field("display_name", &PersonSummary::display_name),
    json::field("sex", &PersonSummary::sex), json::field("birth", &PersonSummary::birth),
    json::field("death", &PersonSummary::death));

// A name not yet saved has no id key at all.
constexpr auto PERSON_NAME_FIELDS = json::record<PersonName>(
    "struct PersonName", json::defaulted("id", &PersonName::id).when_set(),
    json::defaulted("kind", &PersonName::kind, json::variants<NameKind>(NAME_KIND_CODES)),
    json::defaulted("given", &PersonName::given), json::defaulted("surname", &PersonName::surname),
    json::defaulted("prefix", &PersonName::prefix), json::defaulted("suffix", &PersonName::suffix),
    json::defaulted("nickname", &PersonName::nickname),
    json::defaulted("preferred", &PersonName::preferred));

// The key private maps to is_private because private is a reserved word in C++. Relationship and
// Note do the same.
constexpr auto FACT_FIELDS = json::record<Fact>(
    "struct Fact", json::field("id", &Fact::id), json::field("owner", &Fact::owner),
    json::field("tag", &Fact::tag), json::field("name", &Fact::name),
    json::field("date", &Fact::date), json::field("date_raw", &Fact::date_raw),
    json::field("place_id", &Fact::place_id), json::field("place", &Fact::place),
    json::field("description", &Fact::description), json::field("status", &Fact::status),
    json::field("preferred", &Fact::preferred), json::field("private", &Fact::is_private),
    json::field("citation_count", &Fact::citation_count),
    json::field("note_count", &Fact::note_count), json::field("media_count", &Fact::media_count),
    json::field("web_link_count", &Fact::web_link_count),
    json::field("task_count", &Fact::task_count));

constexpr auto RELATIONSHIP_FIELDS = json::record<Relationship>(
    "struct Relationship", json::field("id", &Relationship::id),
    json::field("person1_id", &Relationship::person1_id),
    json::field("person2_id", &Relationship::person2_id),
    json::field("rel_type", &Relationship::rel_type), json::field("status", &Relationship::status),
    json::field("nature", &Relationship::nature), json::field("order1", &Relationship::order1),
    json::field("order2", &Relationship::order2),
    json::field("private", &Relationship::is_private));

constexpr auto RELATIVE_FIELDS = json::record<Relative>(
    "struct Relative", json::field("person", &Relative::person),
    json::field("relationship_id", &Relative::relationship_id),
    json::field("nature", &Relative::nature), json::field("side", &Relative::side),
    json::field("link_side", &Relative::link_side), json::field("preferred", &Relative::preferred),
    json::field("child_order", &Relative::child_order),
    json::field("link_private", &Relative::link_private));

// The writer and read_place share this table, so renaming a key changes what is accepted as well
// as what is produced. The same goes for the other types with a reader.
constexpr auto PLACE_FIELDS = json::record<Place>(
    "struct Place", json::required("id", &Place::id), json::required("name", &Place::name),
    json::optional("display_name", &Place::display_name),
    json::optional("latitude", &Place::latitude), json::optional("longitude", &Place::longitude),
    json::defaulted("hierarchy", &Place::hierarchy),
    json::optional("country_code", &Place::country_code),
    json::defaulted("alternate_names", &Place::alternate_names));

constexpr auto MASTER_SOURCE_FIELDS = json::record<MasterSource>(
    "struct MasterSource", json::field("id", &MasterSource::id),
    json::field("title", &MasterSource::title), json::field("author", &MasterSource::author),
    json::field("publisher_name", &MasterSource::publisher_name),
    json::field("publisher_location", &MasterSource::publisher_location),
    json::field("publish_date", &MasterSource::publish_date),
    json::field("repository_id", &MasterSource::repository_id),
    json::field("call_number", &MasterSource::call_number),
    json::field("comments", &MasterSource::comments),
    json::field("source_type", &MasterSource::source_type),
    json::field("template_data", &MasterSource::template_data));

// Used in two ways: to write a whole citation object, and to add the same members to an object
// that is already open.
constexpr auto CITATION_FIELDS = json::record<Citation>(
    "struct Citation", json::field("id", &Citation::id),
    json::field("master_source_id", &Citation::master_source_id),
    json::field("master_source_title", &Citation::master_source_title),
    json::field("page_number", &Citation::page_number), json::field("comment", &Citation::comment),
    json::field("footnote", &Citation::footnote),
    json::field("abbreviated", &Citation::abbreviated),
    json::field("include_comment", &Citation::include_comment));

constexpr auto REPOSITORY_FIELDS = json::record<Repository>(
    "struct Repository", json::required("id", &Repository::id),
    json::required("name", &Repository::name), json::optional("contact", &Repository::contact),
    json::optional("address", &Repository::address), json::optional("phone", &Repository::phone),
    json::optional("email", &Repository::email));

constexpr auto NOTE_FIELDS = json::record<Note>(
    "struct Note", json::field("id", &Note::id), json::field("target", &Note::target),
    json::field("category", &Note::category), json::field("text", &Note::text),
    json::field("private", &Note::is_private), json::field("format", &Note::format));

constexpr auto TAG_FIELDS =
    json::record<Tag>("struct Tag", json::field("id", &Tag::id), json::field("name", &Tag::name),
                      json::field("color", &Tag::color), json::field("emphasize", &Tag::emphasize),
                      json::field("is_system", &Tag::is_system));

}  // namespace

// Accepts the code in either case and with white space around it. Empty text is Unknown, and a
// single character that is not listed is Other.
Sex sex_from_code(std::string_view code) {
  const std::string upper = unicode::to_upper(unicode::trim(code));
  if (upper.empty()) return Sex::Unknown;
  // The size is in bytes, so whole words end here as well as single characters outside ASCII: m
  // gives Male, but Male gives Other.
  if (upper.size() > 1) return Sex::Other;
  switch (upper.front()) {
    case '?':
    case 'U':
      return Sex::Unknown;
    case 'M':
      return Sex::Male;
    case 'F':
      return Sex::Female;
    default:
      return Sex::Other;
  }
}

// Indexed without a range check, so the value must be a declared enumerator, and a new enumerator
// needs an entry in each table for its type.
std::string_view sex_code(Sex sex) { return SEX_CODES[std::to_underlying(sex)]; }
std::string_view sex_text(Sex sex) { return SEX_TEXTS[std::to_underlying(sex)]; }

std::string_view name_kind_code(NameKind kind) { return NAME_KIND_CODES[std::to_underlying(kind)]; }

// Gives no value for an unlisted code and leaves it to the caller to choose a fallback or report
// an error.
std::optional<NameKind> name_kind_from_code(std::string_view code) {
  return find_code<NameKind>(NAME_KIND_CODES, code);
}

std::string_view link_target_kind_code(LinkTargetKind kind) {
  return LINK_TARGET_KIND_CODES[std::to_underlying(kind)];
}

std::optional<LinkTargetKind> link_target_kind_from_code(std::string_view code) {
  return find_code<LinkTargetKind>(LINK_TARGET_KIND_CODES, code);
}

// --- Names -------------------------------------------------------------------------------

std::string PersonName::gedcom_form() const {
  // Puts the surname between slashes, as GEDCOM does, so it can be told from the given name: Anna
  // /Berg/. Prefix and nickname are not part of this form.
  std::string out;
  if (has_text(given)) out += *given + " ";
  if (has_text(surname)) out += "/" + *surname + "/";
  if (has_text(suffix)) out += " " + *suffix;
  // Removes the blank left at the end when there is only a given name, or at the start when there
  // is only a suffix.
  return std::string(unicode::trim(out));
}

std::string PersonName::display() const {
  std::string out;
  // The order of this list is the order in the result. A blank goes in only between parts that
  // have text, so a missing one leaves no double space.
  for (const auto* part : {&prefix, &given, &surname, &suffix}) {
    if (!has_text(*part)) continue;
    if (!out.empty()) out += ' ';
    out += **part;
  }
  // The nickname stands in only when all four parts are missing or empty; it is never added to a
  // fuller name. Without one the result is empty.
  if (out.empty() && nickname) return nickname->str();
  return out;
}

// Builds a preferred name from plain text. A part that is blank after trimming is stored as
// missing, not as an empty string. The other members keep their defaults, so the name has no id
// chosen here.
PersonName PersonName::simple(std::string_view given, std::string_view surname) {
  auto trimmed = [](std::string_view text) -> std::optional<std::string> {
    const std::string_view t = unicode::trim(text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
  };
  PersonName name;
  name.given = trimmed(given);
  name.surname = trimmed(surname);
  name.preferred = true;
  return name;
}

// --- Places ------------------------------------------------------------------------------

Result<std::vector<std::string>> Place::parse_parts(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    // After the last comma find returns npos, and the minimum turns that into the end of the text.
    // Start then becomes size + 1 and ends the loop; npos + 1 would wrap to 0 and start over.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string part = unicode::collapse_white_space(text.substr(start, comma - start));
    // Empty parts are dropped before anything is counted, so Uppsala,,Sweden has two parts and a
    // trailing comma does no harm.
    if (!part.empty()) parts.push_back(std::move(part));
    start = comma + 1;
  }

  // Reached for empty text and for text made up of commas alone.
  if (parts.empty()) return fail(fmt::format("Enter a place. {}", PLACE_HINT));
  if (parts.size() > MAX_PLACE_PARTS) {
    return fail(
        fmt::format("A place has at most {} jurisdictional parts (locality, county, region, state, "
                    "country…). {}",
                    MAX_PLACE_PARTS, PLACE_HINT));
  }
  for (const std::string& part : parts) {
    // Counted in characters and not in bytes, so accented letters do not use up the limit faster.
    // A part of exactly 100 characters passes.
    if (unicode::char_count(part) > MAX_PLACE_PART_CHARS) {
      return fail(fmt::format("\"{}…\" is too long for one place part (max {} characters). {}",
                              unicode::take_chars(part, QUOTED_PART_CHARS), MAX_PLACE_PART_CHARS,
                              PLACE_HINT));
    }
    // Comes after the length check, so the part quoted in full here is never longer than the
    // limit. Digits alone, such as a postal code 75310, are refused.
    if (!unicode::has_alphabetic(part)) {
      return fail(
          fmt::format("\"{}\" is not a place name — it has no letters. {}", part, PLACE_HINT));
    }
  }
  // Done only once every part has passed, so the errors above quote the user's own capitals.
  for (std::string& part : parts) part = unicode::upper_first(part);
  return parts;
}

// --- JSON forms --------------------------------------------------------------------------

void append_json(std::string& out, Sex sex) { json::append_string(out, sex_text(sex)); }
// Name kinds and link target kinds are written as their codes, unlike a sex, which is written as
// its full word.
void append_json(std::string& out, NameKind kind) {
  json::append_string(out, name_kind_code(kind));
}
void append_json(std::string& out, LinkTargetKind kind) {
  json::append_string(out, link_target_kind_code(kind));
}

void append_json(std::string& out, const LinkTarget& target) {
  LINK_TARGET_FIELDS.write(out, target);
}
void append_json(std::string& out, const PersonSummary& person) {
  PERSON_SUMMARY_FIELDS.write(out, person);
}
void append_json(std::string& out, const PersonName& name) { PERSON_NAME_FIELDS.write(out, name); }
void append_json(std::string& out, const Fact& fact) { FACT_FIELDS.write(out, fact); }
void append_json(std::string& out, const Relationship& relationship) {
  RELATIONSHIP_FIELDS.write(out, relationship);
}
void append_json(std::string& out, const Relative& relative) {
  RELATIVE_FIELDS.write(out, relative);
}
void append_json(std::string& out, const Place& place) { PLACE_FIELDS.write(out, place); }
void append_json(std::string& out, const MasterSource& source) {
  MASTER_SOURCE_FIELDS.write(out, source);
}
void append_json(std::string& out, const Citation& citation) {
  CITATION_FIELDS.write(out, citation);
}
// Adds the citation's members to an object the caller has already opened, so they can stand beside
// members of the caller's own.
void append_citation_members(json::ObjectWriter& object, const Citation& citation) {
  CITATION_FIELDS.write_members(object, citation);
}
void append_json(std::string& out, const Repository& repository) {
  REPOSITORY_FIELDS.write(out, repository);
}
void append_json(std::string& out, const Note& note) { NOTE_FIELDS.write(out, note); }
void append_json(std::string& out, const Tag& tag) { TAG_FIELDS.write(out, tag); }

// --- Readers -----------------------------------------------------------------------------

json::Result<Sex> read_sex(const json::Value& value) {
  // Matches against the same words that append_json writes, so a written sex reads back as the
  // same value. One-letter codes are the business of sex_from_code.
  return json::read_variant<Sex>(value, SEX_TEXTS);
}

// Reads through the table that name_kind_code writes from, so both directions change together.
json::Result<NameKind> read_name_kind(const json::Value& value) {
  return json::read_variant<NameKind>(value, NAME_KIND_CODES);
}

json::Result<LinkTargetKind> read_link_target_kind(const json::Value& value) {
  return json::read_variant<LinkTargetKind>(value, LINK_TARGET_KIND_CODES);
}

// Calling a table as a function reads a value, just as its write member produces one; the readers
// below work the same way.
json::Result<LinkTarget> read_link_target(const json::Value& value) {
  return LINK_TARGET_FIELDS(value);
}

json::Result<PersonName> read_person_name(const json::Value& value) {
  return PERSON_NAME_FIELDS(value);
}

json::Result<Place> read_place(const json::Value& value) { return PLACE_FIELDS(value); }

json::Result<Repository> read_repository(const json::Value& value) {
  return REPOSITORY_FIELDS(value);
}

}  // namespace kvr_core::model

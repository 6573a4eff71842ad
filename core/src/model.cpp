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
constexpr std::array<std::string_view, 4> kSexCodes = {"U", "M", "F", "O"};
constexpr std::array<std::string_view, 4> kSexTexts = {"Unknown", "Male", "Female", "Other"};
constexpr std::array<std::string_view, 2> kNameKindCodes = {"primary", "alternate"};
constexpr std::array<std::string_view, 8> kLinkTargetKindCodes = {
    "person",   "relationship", "fact",       "master_source",
    "citation", "repository",   "media_item", "place"};

constexpr std::size_t kMaxPlaceParts = 6;
constexpr std::size_t kMaxPlacePartChars = 100;
constexpr std::size_t kQuotedPartChars = 20;
constexpr std::string_view kPlaceHint =
    "Enter a place as Locality, Region, Country — e.g. Copenhagen, Denmark or Uppsala, "
    "Sweden (each part must be a real place name).";

template <typename Enum, std::size_t N>
std::optional<Enum> find_code(const std::array<std::string_view, N>& codes, std::string_view code) {
  for (std::size_t i = 0; i < N; ++i) {
    if (codes[i] == code) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

bool has_text(const OptionalText& part) { return part && !part->empty(); }

}  // namespace

Sex sex_from_code(std::string_view code) {
  const std::string upper = unicode::to_upper(unicode::trim(code));
  if (upper.empty()) return Sex::Unknown;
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

std::string_view sex_code(Sex sex) { return kSexCodes[std::to_underlying(sex)]; }
std::string_view sex_text(Sex sex) { return kSexTexts[std::to_underlying(sex)]; }

std::string_view name_kind_code(NameKind kind) { return kNameKindCodes[std::to_underlying(kind)]; }

std::optional<NameKind> name_kind_from_code(std::string_view code) {
  return find_code<NameKind>(kNameKindCodes, code);
}

std::string_view link_target_kind_code(LinkTargetKind kind) {
  return kLinkTargetKindCodes[std::to_underlying(kind)];
}

std::optional<LinkTargetKind> link_target_kind_from_code(std::string_view code) {
  return find_code<LinkTargetKind>(kLinkTargetKindCodes, code);
}

// --- Names -------------------------------------------------------------------------------

std::string PersonName::gedcom_form() const {
  std::string out;
  if (has_text(given)) out += *given + " ";
  if (has_text(surname)) out += "/" + *surname + "/";
  if (has_text(suffix)) out += " " + *suffix;
  return std::string(unicode::trim(out));
}

std::string PersonName::display() const {
  std::string out;
  for (const auto* part : {&prefix, &given, &surname, &suffix}) {
    if (!has_text(*part)) continue;
    if (!out.empty()) out += ' ';
    out += **part;
  }
  if (out.empty() && nickname) return nickname->str();
  return out;
}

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
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::string part = unicode::collapse_white_space(text.substr(start, comma - start));
    if (!part.empty()) parts.push_back(std::move(part));
    start = comma + 1;
  }

  if (parts.empty()) return fail(fmt::format("Enter a place. {}", kPlaceHint));
  if (parts.size() > kMaxPlaceParts) {
    return fail(
        fmt::format("A place has at most {} jurisdictional parts (locality, county, region, state, "
                    "country…). {}",
                    kMaxPlaceParts, kPlaceHint));
  }
  for (const std::string& part : parts) {
    if (unicode::char_count(part) > kMaxPlacePartChars) {
      return fail(fmt::format("\"{}…\" is too long for one place part (max {} characters). {}",
                              unicode::take_chars(part, kQuotedPartChars), kMaxPlacePartChars,
                              kPlaceHint));
    }
    if (!unicode::has_alphabetic(part)) {
      return fail(
          fmt::format("\"{}\" is not a place name — it has no letters. {}", part, kPlaceHint));
    }
  }
  for (std::string& part : parts) part = unicode::upper_first(part);
  return parts;
}

// --- JSON forms --------------------------------------------------------------------------

void append_json(std::string& out, Sex sex) { json::append_string(out, sex_text(sex)); }
void append_json(std::string& out, NameKind kind) {
  json::append_string(out, name_kind_code(kind));
}
void append_json(std::string& out, LinkTargetKind kind) {
  json::append_string(out, link_target_kind_code(kind));
}

void append_json(std::string& out, const LinkTarget& target) {
  json::ObjectWriter(out).field("kind", target.kind).field("id", target.id);
}

void append_json(std::string& out, const PersonSummary& person) {
  json::ObjectWriter(out)
      .field("id", person.id)
      .field("display_name", person.display_name)
      .field("sex", person.sex)
      .field("birth", person.birth)
      .field("death", person.death);
}

void append_json(std::string& out, const PersonName& name) {
  json::ObjectWriter object(out);
  if (name.id) object.field("id", *name.id);  // a name not yet saved has no id key at all
  object.field("kind", name.kind)
      .field("given", name.given)
      .field("surname", name.surname)
      .field("prefix", name.prefix)
      .field("suffix", name.suffix)
      .field("nickname", name.nickname)
      .field("preferred", name.preferred);
}

void append_json(std::string& out, const Fact& fact) {
  json::ObjectWriter(out)
      .field("id", fact.id)
      .field("owner", fact.owner)
      .field("tag", fact.tag)
      .field("name", fact.name)
      .field("date", fact.date)
      .field("date_raw", fact.date_raw)
      .field("place_id", fact.place_id)
      .field("place", fact.place)
      .field("description", fact.description)
      .field("status", fact.status)
      .field("preferred", fact.preferred)
      .field("private", fact.is_private)
      .field("citation_count", fact.citation_count)
      .field("note_count", fact.note_count)
      .field("media_count", fact.media_count)
      .field("web_link_count", fact.web_link_count)
      .field("task_count", fact.task_count);
}

void append_json(std::string& out, const Relationship& relationship) {
  json::ObjectWriter(out)
      .field("id", relationship.id)
      .field("person1_id", relationship.person1_id)
      .field("person2_id", relationship.person2_id)
      .field("rel_type", relationship.rel_type)
      .field("status", relationship.status)
      .field("nature", relationship.nature)
      .field("order1", relationship.order1)
      .field("order2", relationship.order2)
      .field("private", relationship.is_private);
}

void append_json(std::string& out, const Relative& relative) {
  json::ObjectWriter(out)
      .field("person", relative.person)
      .field("relationship_id", relative.relationship_id)
      .field("nature", relative.nature)
      .field("side", relative.side)
      .field("link_side", relative.link_side)
      .field("preferred", relative.preferred)
      .field("child_order", relative.child_order)
      .field("link_private", relative.link_private);
}

void append_json(std::string& out, const Place& place) {
  json::ObjectWriter(out)
      .field("id", place.id)
      .field("name", place.name)
      .field("display_name", place.display_name)
      .field("latitude", place.latitude)
      .field("longitude", place.longitude)
      .field("hierarchy", place.hierarchy)
      .field("country_code", place.country_code)
      .field("alternate_names", place.alternate_names);
}

void append_json(std::string& out, const MasterSource& source) {
  json::ObjectWriter(out)
      .field("id", source.id)
      .field("title", source.title)
      .field("author", source.author)
      .field("publisher_name", source.publisher_name)
      .field("publisher_location", source.publisher_location)
      .field("publish_date", source.publish_date)
      .field("repository_id", source.repository_id)
      .field("call_number", source.call_number)
      .field("comments", source.comments)
      .field("source_type", source.source_type)
      .field("template_data", source.template_data);
}

void append_json(std::string& out, const Citation& citation) {
  json::ObjectWriter object(out);
  append_citation_members(object, citation);
}

void append_citation_members(json::ObjectWriter& object, const Citation& citation) {
  object.field("id", citation.id)
      .field("master_source_id", citation.master_source_id)
      .field("master_source_title", citation.master_source_title)
      .field("page_number", citation.page_number)
      .field("comment", citation.comment)
      .field("footnote", citation.footnote)
      .field("abbreviated", citation.abbreviated)
      .field("include_comment", citation.include_comment);
}

void append_json(std::string& out, const Repository& repository) {
  json::ObjectWriter(out)
      .field("id", repository.id)
      .field("name", repository.name)
      .field("contact", repository.contact)
      .field("address", repository.address)
      .field("phone", repository.phone)
      .field("email", repository.email);
}

void append_json(std::string& out, const Note& note) {
  json::ObjectWriter(out)
      .field("id", note.id)
      .field("target", note.target)
      .field("category", note.category)
      .field("text", note.text)
      .field("private", note.is_private)
      .field("format", note.format);
}

void append_json(std::string& out, const Tag& tag) {
  json::ObjectWriter(out)
      .field("id", tag.id)
      .field("name", tag.name)
      .field("color", tag.color)
      .field("emphasize", tag.emphasize)
      .field("is_system", tag.is_system);
}

// --- Readers -----------------------------------------------------------------------------

json::Result<Sex> read_sex(const json::Value& value) {
  return json::read_variant<Sex>(value, kSexTexts);
}

json::Result<NameKind> read_name_kind(const json::Value& value) {
  return json::read_variant<NameKind>(value, kNameKindCodes);
}

json::Result<LinkTargetKind> read_link_target_kind(const json::Value& value) {
  return json::read_variant<LinkTargetKind>(value, kLinkTargetKindCodes);
}

json::Result<LinkTarget> read_link_target(const json::Value& value) {
  static const auto reader =
      json::record<LinkTarget>("struct LinkTarget",
                               json::required("kind", &LinkTarget::kind,
                                              json::variants<LinkTargetKind>(kLinkTargetKindCodes)),
                               json::required("id", &LinkTarget::id));
  return reader(value);
}

json::Result<PersonName> read_person_name(const json::Value& value) {
  static const auto reader = json::record<PersonName>(
      "struct PersonName", json::defaulted("id", &PersonName::id),
      json::defaulted("kind", &PersonName::kind, json::variants<NameKind>(kNameKindCodes)),
      json::defaulted("given", &PersonName::given),
      json::defaulted("surname", &PersonName::surname),
      json::defaulted("prefix", &PersonName::prefix),
      json::defaulted("suffix", &PersonName::suffix),
      json::defaulted("nickname", &PersonName::nickname),
      json::defaulted("preferred", &PersonName::preferred));
  return reader(value);
}

json::Result<Place> read_place(const json::Value& value) {
  static const auto reader = json::record<Place>(
      "struct Place", json::required("id", &Place::id), json::required("name", &Place::name),
      json::optional("display_name", &Place::display_name),
      json::optional("latitude", &Place::latitude), json::optional("longitude", &Place::longitude),
      json::defaulted("hierarchy", &Place::hierarchy),
      json::optional("country_code", &Place::country_code),
      json::defaulted("alternate_names", &Place::alternate_names));
  return reader(value);
}

json::Result<Repository> read_repository(const json::Value& value) {
  static const auto reader = json::record<Repository>(
      "struct Repository", json::required("id", &Repository::id),
      json::required("name", &Repository::name), json::optional("contact", &Repository::contact),
      json::optional("address", &Repository::address), json::optional("phone", &Repository::phone),
      json::optional("email", &Repository::email));
  return reader(value);
}

}  // namespace kvr_core::model

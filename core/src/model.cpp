#include "kvr_core/model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "kvr_core/unicode.hpp"

namespace kvr_core::model {

namespace {

using nlohmann::ordered_json;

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

// Non-finite numbers have no JSON form; they travel as null like an absent value.
ordered_json coordinate_json(const std::optional<double>& value) {
  return value && std::isfinite(*value) ? ordered_json(*value) : ordered_json(nullptr);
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

void to_json(ordered_json& out, Sex sex) { out = sex_text(sex); }
void to_json(ordered_json& out, NameKind kind) { out = name_kind_code(kind); }
void to_json(ordered_json& out, LinkTargetKind kind) { out = link_target_kind_code(kind); }

void to_json(ordered_json& out, const LinkTarget& target) {
  out = ordered_json::object();
  out["kind"] = target.kind;
  out["id"] = target.id;
}

void to_json(ordered_json& out, const PersonSummary& person) {
  out = ordered_json::object();
  out["id"] = person.id;
  out["display_name"] = person.display_name;
  out["sex"] = person.sex;
  out["birth"] = json::or_null(person.birth);
  out["death"] = json::or_null(person.death);
}

void to_json(ordered_json& out, const PersonName& name) {
  out = ordered_json::object();
  if (name.id) out["id"] = *name.id;
  out["kind"] = name.kind;
  out["given"] = json::or_null(name.given);
  out["surname"] = json::or_null(name.surname);
  out["prefix"] = json::or_null(name.prefix);
  out["suffix"] = json::or_null(name.suffix);
  out["nickname"] = json::or_null(name.nickname);
  out["preferred"] = name.preferred;
}

void to_json(ordered_json& out, const Fact& fact) {
  out = ordered_json::object();
  out["id"] = fact.id;
  out["owner"] = fact.owner;
  out["tag"] = fact.tag;
  out["name"] = fact.name;
  out["date"] = json::or_null(fact.date);
  out["date_raw"] = json::or_null(fact.date_raw);
  out["place_id"] = json::or_null(fact.place_id);
  out["place"] = json::or_null(fact.place);
  out["description"] = json::or_null(fact.description);
  out["status"] = json::or_null(fact.status);
  out["preferred"] = fact.preferred;
  out["private"] = fact.is_private;
  out["citation_count"] = fact.citation_count;
  out["note_count"] = fact.note_count;
  out["media_count"] = fact.media_count;
  out["web_link_count"] = fact.web_link_count;
  out["task_count"] = fact.task_count;
}

void to_json(ordered_json& out, const Relationship& relationship) {
  out = ordered_json::object();
  out["id"] = relationship.id;
  out["person1_id"] = json::or_null(relationship.person1_id);
  out["person2_id"] = json::or_null(relationship.person2_id);
  out["rel_type"] = relationship.rel_type;
  out["status"] = relationship.status;
  out["nature"] = relationship.nature;
  out["order1"] = relationship.order1;
  out["order2"] = relationship.order2;
  out["private"] = relationship.is_private;
}

void to_json(ordered_json& out, const Relative& relative) {
  out = ordered_json::object();
  out["person"] = relative.person;
  out["relationship_id"] = relative.relationship_id;
  out["nature"] = json::or_null(relative.nature);
  out["side"] = json::or_null(relative.side);
  out["link_side"] = json::or_null(relative.link_side);
  out["preferred"] = relative.preferred;
  out["child_order"] = relative.child_order;
  out["link_private"] = relative.link_private;
}

void to_json(ordered_json& out, const Place& place) {
  out = ordered_json::object();
  out["id"] = place.id;
  out["name"] = place.name;
  out["display_name"] = json::or_null(place.display_name);
  out["latitude"] = coordinate_json(place.latitude);
  out["longitude"] = coordinate_json(place.longitude);
  out["hierarchy"] = place.hierarchy;
  out["country_code"] = json::or_null(place.country_code);
  out["alternate_names"] = place.alternate_names;
}

void to_json(ordered_json& out, const MasterSource& source) {
  out = ordered_json::object();
  out["id"] = source.id;
  out["title"] = source.title;
  out["author"] = json::or_null(source.author);
  out["publisher_name"] = json::or_null(source.publisher_name);
  out["publisher_location"] = json::or_null(source.publisher_location);
  out["publish_date"] = json::or_null(source.publish_date);
  out["repository_id"] = json::or_null(source.repository_id);
  out["call_number"] = json::or_null(source.call_number);
  out["comments"] = json::or_null(source.comments);
  out["source_type"] = source.source_type;
  out["template_data"] = json::or_null(source.template_data);
}

void to_json(ordered_json& out, const Citation& citation) {
  out = ordered_json::object();
  out["id"] = citation.id;
  out["master_source_id"] = citation.master_source_id;
  out["master_source_title"] = json::or_null(citation.master_source_title);
  out["page_number"] = json::or_null(citation.page_number);
  out["comment"] = json::or_null(citation.comment);
  out["footnote"] = json::or_null(citation.footnote);
  out["abbreviated"] = json::or_null(citation.abbreviated);
  out["include_comment"] = citation.include_comment;
}

void to_json(ordered_json& out, const Repository& repository) {
  out = ordered_json::object();
  out["id"] = repository.id;
  out["name"] = repository.name;
  out["contact"] = json::or_null(repository.contact);
  out["address"] = json::or_null(repository.address);
  out["phone"] = json::or_null(repository.phone);
  out["email"] = json::or_null(repository.email);
}

void to_json(ordered_json& out, const Note& note) {
  out = ordered_json::object();
  out["id"] = note.id;
  out["target"] = note.target;
  out["category"] = note.category;
  out["text"] = note.text;
  out["private"] = note.is_private;
  out["format"] = note.format;
}

void to_json(ordered_json& out, const Tag& tag) {
  out = ordered_json::object();
  out["id"] = tag.id;
  out["name"] = tag.name;
  out["color"] = json::or_null(tag.color);
  out["emphasize"] = tag.emphasize;
  out["is_system"] = tag.is_system;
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

}  // namespace kvr_core::model

// The built-in source templates that every tree offers, one for each common kind of record.
#include "kvr_core/source_templates.hpp"

namespace kvr_core::source_templates {

namespace {

// Keeps the built-in source templates as constant tables and turns them into SourceTemplate
// objects on request. One array of field rows describes the inputs of each kind of record, and a
// row of TEMPLATES joins such an array to an id, a name, a category and two citation formats. A
// format refers to a field by writing its key in braces, so a key renamed in a field table must be
// renamed in both formats of that template too. The rows only view string literals and static
// arrays, and seed_templates copies them into objects that the caller owns.
struct FieldRow {
  // The name that formats use in braces, as in {birth_date}. It is distinct within its own table,
  // but tables share keys such as "person" and "url".
  std::string_view key;
  // Stands next to another string_view, so a row with key and label swapped would still compile.
  std::string_view label;
  FieldType type;
  // Not an argument of TemplateField::make, so seed_templates sets it in a separate step.
  bool required;
};

// Rows are filled by position and the first five members have the same type, so reordering them
// here without changing TEMPLATES would compile and put texts in the wrong places.
struct TemplateRow {
  std::string_view id;
  std::string_view name;
  // A grouping that several templates may share: three rows use "vital-records" and two use
  // "compiled".
  std::string_view category;
  // The long form of the citation. Its placeholders are all keys of this row's own fields, but not
  // every field appears in it: the ISBN of a book is in neither format.
  std::string_view bibliography_format;
  std::string_view short_format;
  // A pointer and a length over one of the arrays above, not a copy, so that array must have
  // static storage and be declared before TEMPLATES. The length comes from the array itself: a
  // field added to a table needs no count changed.
  std::span<const FieldRow> fields;
};

// clang-format off
constexpr FieldRow BIRTH_CERTIFICATE_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"birth_date", "Birth Date", FieldType::Date, false},
    {"birth_place", "Birth Place", FieldType::Place, true},
    {"registration_district", "Registration District", FieldType::Text, false},
    {"registration_number", "Registration Number", FieldType::Number, false},
    {"parents", "Parents Named", FieldType::Text, false},
    {"repository", "Repository / Archive", FieldType::Text, false},
    {"page", "Page / Entry", FieldType::Page, false},
    {"url", "URL", FieldType::Url, false},
};

// Only the person is required here, while a birth certificate also requires its place.
constexpr FieldRow DEATH_CERTIFICATE_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"death_date", "Death Date", FieldType::Date, false},
    {"death_place", "Death Place", FieldType::Place, false},
    {"age", "Age at Death", FieldType::Text, false},
    {"cause", "Cause of Death", FieldType::Text, false},
    {"registration_district", "Registration District", FieldType::Text, false},
    {"registration_number", "Registration Number", FieldType::Number, false},
    {"repository", "Repository / Archive", FieldType::Text, false},
    {"page", "Page / Entry", FieldType::Page, false},
    {"url", "URL", FieldType::Url, false},
};

// The two spouses need separate keys, person1 and person2, because the format names both; there is
// no plain "person" key in this template.
constexpr FieldRow MARRIAGE_CERTIFICATE_FIELDS[] = {
    {"person1", "Person 1", FieldType::Text, true},
    {"person2", "Person 2", FieldType::Text, true},
    {"marriage_date", "Marriage Date", FieldType::Date, false},
    {"marriage_place", "Marriage Place", FieldType::Place, true},
    {"officiant", "Officiant", FieldType::Text, false},
    {"registration_number", "Registration Number", FieldType::Number, false},
    {"repository", "Repository / Archive", FieldType::Text, false},
    {"url", "URL", FieldType::Url, false},
};

// The year is the one required field and has the Date type, not Number. The household is optional,
// so an entry can describe a census page without naming a family.
constexpr FieldRow CENSUS_RECORD_FIELDS[] = {
    {"household", "Household / Family", FieldType::Text, false},
    {"census_year", "Census Year", FieldType::Date, true},
    {"census_place", "Census Place", FieldType::Place, false},
    {"enumeration_district", "Enumeration District", FieldType::Text, false},
    {"page", "Page / Sheet", FieldType::Page, false},
    {"dwelling", "Dwelling Number", FieldType::Number, false},
    {"family_number", "Family Number", FieldType::Number, false},
    {"occupation", "Occupation Listed", FieldType::Text, false},
    {"repository", "Repository", FieldType::Text, false},
    {"url", "URL", FieldType::Url, false},
};

// Key and label differ for notice_date, shown as "Publication Date"; the formats go by the key.
constexpr FieldRow NEWSPAPER_NOTICE_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"notice_type", "Notice Type", FieldType::Text, false},
    {"notice_date", "Publication Date", FieldType::Date, false},
    {"newspaper_name", "Newspaper Name", FieldType::Text, true},
    {"newspaper_place", "Newspaper Place", FieldType::Place, false},
    {"page", "Page / Column", FieldType::Page, false},
    {"url", "URL (if online)", FieldType::Url, false},
};

constexpr FieldRow BOOK_FIELDS[] = {
    {"author", "Author", FieldType::Text, true},
    {"title", "Title", FieldType::Text, true},
    {"editor", "Editor", FieldType::Text, false},
    {"publisher", "Publisher", FieldType::Text, false},
    {"publisher_place", "Place of Publication", FieldType::Place, false},
    {"published_date", "Year of Publication", FieldType::Date, false},
    {"volume", "Volume", FieldType::Volume, false},
    {"page", "Page(s) Cited", FieldType::Page, false},
    {"isbn", "ISBN", FieldType::Text, false},
    {"repository", "Repository", FieldType::Text, false},
};

// The issue number is collected but neither format uses it; the long one gives volume, date and
// pages.
constexpr FieldRow JOURNAL_ARTICLE_FIELDS[] = {
    {"author", "Author", FieldType::Text, true},
    {"title", "Article Title", FieldType::Text, true},
    {"journal", "Journal Name", FieldType::Text, true},
    {"journal_volume", "Volume", FieldType::Volume, false},
    {"journal_issue", "Issue", FieldType::Number, false},
    {"journal_date", "Publication Date", FieldType::Date, false},
    {"page", "Page(s)", FieldType::Page, false},
    {"url", "URL / DOI", FieldType::Url, false},
};

// The "…" in a label is not ASCII, so the file has to stay in UTF-8.
constexpr FieldRow CHURCH_RECORD_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"event_type", "Event Type (baptism, marriage, burial…)", FieldType::Text, false},
    {"event_date", "Event Date", FieldType::Date, false},
    {"church_name", "Church Name", FieldType::Text, true},
    {"church_place", "Church Location", FieldType::Place, false},
    {"denomination", "Denomination", FieldType::Text, false},
    {"record_book", "Record Book / Register", FieldType::Text, false},
    {"page", "Page / Entry", FieldType::Page, false},
    {"repository", "Repository / Archive", FieldType::Text, false},
    {"url", "URL", FieldType::Url, false},
};

// The short format is made only of record_type and conflict, both optional, so an entry with just
// the required person has no value for either placeholder.
constexpr FieldRow MILITARY_RECORD_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"conflict", "Conflict / War", FieldType::Text, false},
    {"service_branch", "Service Branch", FieldType::Text, false},
    {"rank", "Rank", FieldType::Text, false},
    {"unit", "Unit / Regiment", FieldType::Text, false},
    {"enlistment_date", "Enlistment Date", FieldType::Date, false},
    {"discharge_date", "Discharge Date", FieldType::Date, false},
    {"record_type", "Record Type", FieldType::Text, false},
    {"repository", "Repository / Archive", FieldType::Text, false},
    {"url", "URL", FieldType::Url, false},
};

// Fields stand in the order they are listed to the template, which need not be the order of the
// citation: arrival comes first here, but the format writes departure before arrival.
constexpr FieldRow IMMIGRATION_RECORD_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"arrival_date", "Arrival Date", FieldType::Date, false},
    {"arrival_port", "Port of Arrival", FieldType::Place, false},
    {"departure_port", "Port of Departure", FieldType::Place, false},
    {"ship_name", "Ship Name", FieldType::Text, false},
    {"origin_country", "Country of Origin", FieldType::Text, false},
    {"manifest_line", "Manifest Line Number", FieldType::Number, false},
    {"repository", "Repository", FieldType::Text, false},
    {"url", "URL", FieldType::Url, false},
};

constexpr FieldRow WILL_PROBATE_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"record_type", "Record Type (will, probate, administration…)", FieldType::Text, false},
    {"record_date", "Record Date", FieldType::Date, false},
    {"court", "Court", FieldType::Text, false},
    {"court_place", "Court Location", FieldType::Place, false},
    {"file_number", "File Number", FieldType::Number, false},
    {"executor", "Executor / Administrator", FieldType::Text, false},
    {"beneficiaries", "Beneficiaries", FieldType::Text, false},
    {"repository", "Repository / Archive", FieldType::Text, false},
    {"url", "URL", FieldType::Url, false},
};

// The kit number is Text, unlike the registration and file numbers. The format adds "DNA test"
// after {test_type}, so the type is best given as "autosomal" alone.
constexpr FieldRow DNA_TEST_FIELDS[] = {
    {"person", "Person Tested", FieldType::Text, true},
    {"test_company", "Testing Company", FieldType::Text, false},
    {"test_type", "Test Type (autosomal, Y-DNA, mtDNA…)", FieldType::Text, false},
    {"test_date", "Test Date", FieldType::Date, false},
    {"kit_number", "Kit Number", FieldType::Text, false},
    {"matches", "Key Matches", FieldType::Text, false},
    {"url", "URL", FieldType::Url, false},
};

// The key "repository" is kept although the label reads "Recording Source", and the long format
// relies on that key.
constexpr FieldRow GRAVE_MARKER_FIELDS[] = {
    {"person", "Person", FieldType::Text, true},
    {"inscription", "Inscription", FieldType::Text, false},
    {"cemetery_name", "Cemetery Name", FieldType::Text, false},
    {"cemetery_place", "Cemetery Location", FieldType::Place, true},
    {"section", "Section / Plot", FieldType::Text, false},
    {"row", "Row", FieldType::Number, false},
    {"stone_photo_url", "Photo URL", FieldType::Url, false},
    {"repository", "Recording Source", FieldType::Text, false},
};

// The only template that requires its URL, which both of its formats cite; the person is optional
// here.
constexpr FieldRow ONLINE_DATABASE_FIELDS[] = {
    {"database_name", "Database / Site Name", FieldType::Text, true},
    {"database_publisher", "Publisher", FieldType::Text, false},
    {"record_title", "Record Title", FieldType::Text, false},
    {"person", "Person", FieldType::Text, false},
    {"access_date", "Access Date", FieldType::Date, false},
    {"url", "URL", FieldType::Url, true},
    {"citation_note", "Citation Note", FieldType::Text, false},
};

// The order of these rows is the order of the templates that seed_templates returns. Each id is
// distinct.
constexpr TemplateRow TEMPLATES[] = {
    {"birth-certificate", "Birth Certificate", "vital-records",
     "{person}, birth certificate, {birth_date}, {birth_place}; {registration_district}, entry {registration_number}. Parents: {parents}. {repository}.",
     "Birth cert., {birth_date}, {birth_place}", BIRTH_CERTIFICATE_FIELDS},
    {"death-certificate", "Death Certificate", "vital-records",
     "{person}, death certificate, {death_date}, {death_place}; {registration_district}, entry {registration_number}. {repository}.",
     "Death cert., {death_date}, {death_place}", DEATH_CERTIFICATE_FIELDS},
    {"marriage-certificate", "Marriage Certificate", "vital-records",
     "{person1} and {person2}, marriage certificate, {marriage_date}, {marriage_place}. {repository}.",
     "Marriage cert., {marriage_date}, {marriage_place}", MARRIAGE_CERTIFICATE_FIELDS},
    {"census-record", "Census Record", "census",
     "{census_year} census, {census_place}, {household}; page {page}, dwelling {dwelling}, family {family_number}. {repository}.",
     "{census_year} census, {census_place}", CENSUS_RECORD_FIELDS},
    {"newspaper-notice", "Newspaper Notice / Obituary", "newspapers",
     "{person}, {notice_type}, {newspaper_name} ({newspaper_place}), {notice_date}, p. {page}.",
     "{newspaper_name}, {notice_date}", NEWSPAPER_NOTICE_FIELDS},
    {"book", "Book / Monograph", "compiled",
     "{author}. \"{title}.\" {editor} {publisher}, {publisher_place}, {published_date}, vol. {volume}, p. {page}.",
     "{author}, \"{title}\"", BOOK_FIELDS},
    {"journal-article", "Journal Article", "compiled",
     "{author}. \"{title}.\" {journal} {journal_volume} ({journal_date}): {page}.",
     "{author}, \"{title},\" {journal}", JOURNAL_ARTICLE_FIELDS},
    {"church-record", "Church Record", "church",
     "{person}, {event_type}, {church_name} ({church_place}), {event_date}; {record_book}, p. {page}. {repository}.",
     "{church_name}, {event_date}", CHURCH_RECORD_FIELDS},
    {"military-record", "Military Record", "military",
     "{person}, {record_type}, {service_branch}, {conflict}; {rank}, {unit}, {enlistment_date}–{discharge_date}. {repository}.",
     "{record_type}, {conflict}", MILITARY_RECORD_FIELDS},
    {"immigration-record", "Passenger List / Immigration Record", "immigration",
     "{person}, passenger list, {ship_name}, {departure_port} to {arrival_port}, {arrival_date}, line {manifest_line}. {repository}.",
     "Passenger list, {ship_name}, {arrival_date}", IMMIGRATION_RECORD_FIELDS},
    {"will-probate", "Will / Probate Record", "legal",
     "{person}, {record_type}, {record_date}, {court} ({court_place}), file {file_number}. {repository}.",
     "{record_type}, {record_date}, {court}", WILL_PROBATE_FIELDS},
    {"dna-test", "DNA Test Result", "genetic",
     "{person}, {test_type} DNA test, {test_company}, {test_date}, kit {kit_number}.",
     "DNA test, {test_company}", DNA_TEST_FIELDS},
    {"grave-marker", "Gravestone / Cemetery Record", "cemetery",
     "{person}, gravestone inscription, {cemetery_name}, {cemetery_place}, {section}. {repository}.",
     "Gravestone, {cemetery_name}", GRAVE_MARKER_FIELDS},
    {"online-database", "Online Database / Website", "digital",
     "{database_publisher}, \"{record_title},\" {database_name} (accessed {access_date}), {url}.",
     "{database_name}, {url}", ONLINE_DATABASE_FIELDS},
};
// clang-format on

}  // namespace

// Builds a new, independent list on each call, so a caller may change the result without affecting
// the tables or a later call.
std::vector<SourceTemplate> seed_templates() {
  std::vector<SourceTemplate> out;
  // Sized from the table, 14 rows at present, so the vector never has to move templates it has
  // already built.
  out.reserve(std::size(TEMPLATES));
  for (const TemplateRow& row : TEMPLATES) {
    // The reference points into `out` and is used only until the next emplace_back.
    SourceTemplate& made = out.emplace_back();
    made.id = row.id;
    made.name = row.name;
    made.category = row.category;
    made.bibliography_format = row.bibliography_format;
    // A string_view becomes a std::string only by an explicit conversion, so the copy is spelled
    // out here and for the key and label below.
    made.short_format = std::string(row.short_format);
    // Keeps the table's order, so the first birth certificate field is "person" and the ninth is
    // "url".
    for (const FieldRow& field : row.fields) {
      made.fields.push_back(
          TemplateField::make(std::string(field.key), std::string(field.label), field.type));
      // Must directly follow the push_back, since back() is the field just added. For a birth
      // certificate the first three fields get true, false and true.
      made.fields.back().required = field.required;
    }
  }
  return out;
}

}  // namespace kvr_core::source_templates

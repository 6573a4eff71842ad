/*
 * Turns individuals, families, repositories, sources, notes and media objects into GEDCOM lines,
 * for 7.0 when the Writer's `gedcom7` is set and for the older form otherwise. A record writer
 * puts down its level 0 line and then the fields it knows in a fixed order; all but the note
 * writer end with write_extras for the extension and kept lines. A line takes its parent from its
 * position in the output, so one at level 2 or 3 has to be written right after the line it belongs
 * to, before another line at the parent's level.
 */
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

#include "file_uri.hpp"
#include "kvr_core/unicode.hpp"
#include "name_line.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom {

namespace {

using kvr_core::model::Sex;

constexpr std::string_view OCTET_STREAM = "application/octet-stream";

// Lower-cased file extension or stored format to media type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> MEDIA_TYPES = {{
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"png", "image/png"},
    {"bmp", "image/bmp"},
    {"gif", "image/gif"},
    {"pdf", "application/pdf"},
    {"txt", "text/plain"},
}};

// Expects a bare extension without its dot, in either case: "JPG" gives "image/jpeg", while "tiff"
// or an empty name gives "application/octet-stream". The result refers to the constant table, not
// to `lower`, so it stays valid after the return.
std::string_view media_type(std::string_view name) {
  const std::string lower = kvr_core::unicode::to_lower(name);
  for (const auto& [extension, type] : MEDIA_TYPES) {
    if (extension == lower) return type;
  }
  return OCTET_STREAM;
}

std::string_view after_last(std::string_view text, char sign) {
  const std::size_t at = text.rfind(sign);
  return at == std::string_view::npos ? text : text.substr(at + 1);
}

// GEDCOM 7.0 names a sex other than male and female "X".
std::string_view sex_letter(Sex sex, bool gedcom7) {
  switch (sex) {
    case Sex::Male:
      return "M";
    case Sex::Female:
      return "F";
    case Sex::Other:
      return gedcom7 ? "X" : "O";
    case Sex::Unknown:
      break;
  }
  return {};
}

// The NAME line as the file had it, kept at the name's place among the names (by its row once
// the names have rows), while it still says what the pieces say.
std::optional<std::string_view> kept_name_line(const kvr_core::model::PersonName& name,
                                               std::size_t position,
                                               const std::vector<NestedUnknown>& kept,
                                               const Identities& identities) {
  const auto ids = identities.find("NAME");
  for (const NestedUnknown& entry : kept) {
    if (entry.tag != "NAME" || !entry.value) continue;
    // Without a "NAME" entry in `identities` the place is the index among the names, so occurrence
    // 1 belongs to the second name. With one, only equal ids match, which still finds the name
    // after a reordering, and an entry without identity matches nothing.
    const bool here = ids == identities.end() ? entry.occurrence == position
                                              : entry.identity && name.id == entry.identity;
    if (here) {
      if (detail::name_line_fits(*entry.value, name)) return *entry.value;
      // The first entry for this name decides. When its line no longer agrees with the pieces,
      // write_names builds the NAME value from the pieces instead.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void write_names(Writer& w, std::span<const kvr_core::model::PersonName> names,
                 const std::vector<NestedUnknown>& kept, const Identities& identities) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto& name = names[i];
    const auto line = kept_name_line(name, i, kept, identities);
    write_value(w, 1, "NAME", line ? std::string(*line) : name.gedcom_form());
    writer_steps::write_optional_value(w, 2, "GIVN", name.given);
    writer_steps::write_optional_value(w, 2, "SURN", name.surname);
    writer_steps::write_optional_value(w, 2, "NSFX", name.suffix);
    writer_steps::write_optional_value(w, 2, "SPFX", name.prefix);
    writer_steps::write_optional_value(w, 2, "NICK", name.nickname);
  }
}

// The record's identities, with the name rows in place when every name has one.
Identities person_identities(const IndiRecord& person) {
  Identities identities = person.extras->identities;
  if (person.names.empty()) return identities;
  std::vector<std::int64_t> ids;
  for (const auto& name : person.names) {
    // One name without a row leaves the map as it was, because kept_name_line takes the presence
    // of "NAME" as the rule for all names: with a partial list, a name without an id could no
    // longer be matched by position. Names with rows 7 and 9 give "NAME" = {7, 9}.
    if (!name.id) return identities;
    ids.push_back(*name.id);
  }
  identities["NAME"] = std::move(ids);
  return identities;
}

// GEDCOM 7.0's pedigrees are an enumeration; any other is OTHER with its words in a PHRASE.
void write_pedigree(Writer& w, std::string_view pedi) {
  if (!w.gedcom7) return write_code(w, 2, "PEDI", pedi);
  // Trimmed and upper-cased for the comparison only: " birth " matches "BIRTH". "step" matches
  // nothing and gives "2 PEDI OTHER" with "3 PHRASE step" below it, the phrase taking the
  // untouched text.
  const std::string upper = kvr_core::unicode::to_upper(kvr_core::unicode::trim(pedi));
  for (std::string_view value : {"BIRTH", "ADOPTED", "FOSTER", "SEALING", "OTHER"}) {
    if (upper == value) return write_line(w, 2, "PEDI", value);
  }
  write_line(w, 2, "PEDI", "OTHER");
  write_value(w, 3, "PHRASE", pedi);
}

// A flag list may be shorter than its notes; the bounds test comes first because indexing a vector
// past its end is undefined.
bool flag_at(const std::vector<bool>& flags, std::size_t i) { return i < flags.size() && flags[i]; }

// "@<xref>@ <TAG>"; a record without identifier gets none rather than an empty "@@".
std::string record_tag(std::string_view xref, std::string_view tag) {
  if (xref.empty()) return std::string(tag);
  std::string line = writer_steps::pointer(xref);
  line += ' ';
  line += tag;
  return line;
}

void write_record_line(Writer& w, std::string_view xref, std::string_view tag) {
  write_line(w, 0, record_tag(xref, tag));
}

}  // namespace

// Picks a candidate, then shapes it for the version: 7.0 gets a full media type, the older form
// only the part behind the slash. "photo.JPG" without a stored format becomes "image/jpeg",
// written as "jpeg" before 7.0. A stored "jpg" stays "jpg" before 7.0 and becomes "image/jpeg" in
// 7.0. A stored value with a slash is not looked up in the table.
std::string media_form(const GMediaFile& file, bool gedcom7) {
  std::string candidate;
  if (!file.format) {
    candidate = media_type(after_last(file.file, '.'));
  } else if (file.format->empty()) {
    // A format that is present but empty differs from a missing one: the file name is not
    // consulted, and the older form keeps the empty value.
    return gedcom7 ? std::string(OCTET_STREAM) : std::string();
  } else {
    candidate = *file.format;
  }
  const bool has_slash = candidate.find('/') != std::string::npos;
  if (!gedcom7) return has_slash ? std::string(after_last(candidate, '/')) : candidate;
  return has_slash ? candidate : std::string(media_type(candidate));
}

namespace writer_steps {

// Adds the at signs without looking at `xref`; an empty one would give "@@", which is why
// write_pointer and record_tag test for that first.
std::string pointer(std::string_view xref) {
  std::string text;
  text.reserve(xref.size() + 2);
  text += '@';
  text += xref;
  text += '@';
  return text;
}

void write_pointer(Writer& w, std::uint64_t level, std::string_view tag, std::string_view xref) {
  if (xref.empty()) {
    write_line(w, level, tag);
  } else {
    write_line(w, level, tag, pointer(xref));
  }
}

void write_media_pointers(Writer& w, std::uint64_t level, const std::vector<GMedia>& media) {
  for (const GMedia& object : media) {
    if (!object.xref) continue;
    write_pointer(w, level, "OBJE", *object.xref);
    // The pointer's own lines (a primary-photo mark, a crop); a media object described in
    // place has given its lines to the record it became.
    if (object.files.empty() && object.extras.has_value()) {
      write_extras(w, level + 1, object.extras, false, object.extras->identities);
    }
  }
}

void write_notes(Writer& w, std::uint64_t level, const std::vector<Text>& notes,
                 const std::vector<bool>& flags) {
  for (std::size_t i = 0; i < notes.size(); ++i) {
    write_text(w, level, "NOTE", notes[i]);
    if (flag_at(flags, i)) write_private_mark(w, level + 1);
  }
}

void write_individual(Writer& w, const IndiRecord& person) {
  write_record_line(w, person.xref, "INDI");
  // Worked out once and given to both write_names and write_extras, so that both place kept name
  // lines by the same rule.
  const Identities identities = person_identities(person);
  write_names(w, person.names, person.extras->nested_unknown, identities);
  if (const std::string_view sex = sex_letter(person.sex, w.gedcom7); !sex.empty()) {
    write_line(w, 1, "SEX", sex);
  }
  write_media_pointers(w, 1, person.media);
  write_citation(w, 1, person.citations);
  for (const GFact& fact : person.facts) write_fact(w, fact);
  write_notes(w, 1, person.notes, person.notes_private);
  for (std::size_t i = 0; i < person.note_refs.size(); ++i) {
    write_pointer(w, 1, w.gedcom7 ? "SNOTE" : "NOTE", person.note_refs[i]);
    if (flag_at(person.note_refs_private, i)) write_private_mark(w, 2);
  }
  for (std::size_t i = 0; i < person.fams.size(); ++i) {
    write_pointer(w, 1, "FAMS", person.fams[i]);
    // `spouse_order` runs parallel to `fams` but may be shorter or have gaps. The test is whether
    // a number is there, not what it is, so an order of 0 is written too.
    if (i < person.spouse_order.size() && person.spouse_order[i]) {
      write_line(w, 2, "_KVR_SPOUSE_ORDER", std::to_string(*person.spouse_order[i]));
    }
  }
  for (const FamcLink& link : person.famc) {
    write_pointer(w, 1, "FAMC", link.family);
    if (link.pedi) write_pedigree(w, *link.pedi);
  }
  write_extras(w, 1, person.extras, false, identities);
}

void write_family(Writer& w, const FamRecord& family) {
  write_record_line(w, family.xref, "FAM");
  if (family.husband) write_pointer(w, 1, "HUSB", *family.husband);
  if (family.wife) write_pointer(w, 1, "WIFE", *family.wife);
  for (const Text& child : family.children) write_pointer(w, 1, "CHIL", child);
  write_media_pointers(w, 1, family.media);
  write_citation(w, 1, family.citations);
  for (const GFact& fact : family.facts) {
    if (fact.tag == "REFNU") {
      // `family` is const, so the tag is exchanged on a copy; the rest of the fact goes out as it
      // is held.
      GFact copy = fact;
      copy.tag = "REFN";
      write_fact(w, copy);
    } else {
      write_fact(w, fact);
    }
  }
  write_notes(w, 1, family.notes, family.notes_private);
  write_extras(w, 1, family.extras, false, family.extras->identities);
}

void write_repository(Writer& w, const RepoRecord& repository) {
  write_record_line(w, repository.xref, "REPO");
  writer_steps::write_optional_value(w, 1, "NAME", repository.name);
  writer_steps::write_optional_value(w, 1, "ADDR", repository.address);
  writer_steps::write_optional_value(w, 1, "PHON", repository.phone);
  writer_steps::write_optional_value(w, 1, "EMAIL", repository.email);
  if (repository.extras->record_note) {
    write_text(w, 1, "NOTE", *repository.extras->record_note);
    if (repository.extras->note_private) write_private_mark(w, 2);
  }
  // The only record writer here that asks for the standard "WWW" tag; the others pass false and
  // get "_WWW" for web links.
  write_extras(w, 1, repository.extras, true, repository.extras->identities);
}

void write_source(Writer& w, const SourRecord& source) {
  write_record_line(w, source.xref, "SOUR");
  writer_steps::write_optional_text(w, 1, "TITL", source.title);
  writer_steps::write_optional_text(w, 1, "AUTH", source.author);
  writer_steps::write_optional_text(w, 1, "PUBL", source.publication);
  writer_steps::write_optional_text(w, 1, "TEXT", source.text);
  // CALN is a line below REPO, so the call number is written only together with a repository
  // pointer.
  if (source.repository) {
    write_pointer(w, 1, "REPO", *source.repository);
    writer_steps::write_optional_value(w, 2, "CALN", source.call_number);
  }
  write_media_pointers(w, 1, source.media);
  for (const Text& note : source.notes) {
    write_text(w, 1, "NOTE", note);
    if (source.extras->note_private) write_private_mark(w, 2);
  }
  write_extras(w, 1, source.extras, false, source.extras->identities);
}

// The text is the value of the level 0 line itself, so its further lines follow as CONT at level
// 1. The tag handed to write_text carries the identifier in front, as in "0 @N1@ NOTE first line".
void write_note_record(Writer& w, std::string_view xref, std::string_view text) {
  write_text(w, 0, record_tag(xref, w.gedcom7 ? "SNOTE" : "NOTE"), text);
}

void write_media_record(Writer& w, const GMedia& media) {
  if (!media.xref) return;
  write_record_line(w, *media.xref, "OBJE");
  for (const GMediaFile& file : media.files) {
    if (w.gedcom7) {
      write_value(w, 1, "FILE", detail::file_uri(file.file.view()));
    } else {
      write_value(w, 1, "FILE", file.file);
    }
    write_code(w, 2, "FORM", media_form(file, w.gedcom7));
    if (file.medium) write_code(w, 3, w.gedcom7 ? "MEDI" : "TYPE", *file.medium);
    writer_steps::write_optional_text(w, 2, "TITL", file.title);
  }
  // The first NOTE that is not private reads back as the description, here and in other
  // programs, which ignore an extension line.
  writer_steps::write_optional_text(w, 1, "NOTE", media.description);
  if (media.extras->record_note) {
    write_text(w, 1, "_KVR_RECORD_NOTE", *media.extras->record_note);
    if (media.extras->note_private) write_private_mark(w, 2);
  }
  // The older layout's FORM beside the FILE lines is kept as read, but every FILE line has
  // its FORM below it now: a second one beside them would contradict it.
  const auto is_form = [](const Node& line) { return line.tag == "FORM"; };
  // The copy is made only when there is a FORM line to drop, as `media` is const. A media object
  // without files keeps its line, since the loop above wrote no FORM for it.
  if (!media.files.empty() && std::ranges::any_of(media.extras->unknown, is_form)) {
    ExchangeExtras extras = media.extras;
    std::erase_if(extras.unknown, is_form);
    return write_extras(w, 1, extras, false, extras.identities);
  }
  write_extras(w, 1, media.extras, false, media.extras->identities);
}

}  // namespace writer_steps

}  // namespace kvr_gedcom

// The record writers and small helpers shared by the writer's source files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kvr_gedcom/writer.hpp"

namespace kvr_gedcom::writer_steps {

// write_text or write_value of a field that is present.
inline void write_optional_text(Writer& w, std::uint64_t level, std::string_view tag,
                                const OptionalText& value) {
  if (value) write_text(w, level, tag, *value);
}
inline void write_optional_value(Writer& w, std::uint64_t level, std::string_view tag,
                                 const OptionalText& value) {
  if (value) write_value(w, level, tag, *value);
}

// "@<xref>@".
std::string pointer(std::string_view xref);

// "<level> <tag> @<xref>@"; an empty xref gives the line without value, never "@@".
void write_pointer(Writer& w, std::uint64_t level, std::string_view tag, std::string_view xref);

// "<level> OBJE @<xref>@" for each media object that has an identifier.
void write_media_pointers(Writer& w, std::uint64_t level, const std::vector<GMedia>& media);

// Each note as its own "NOTE" text, the privacy mark below those whose flag is set (a missing
// flag counts as not private).
void write_notes(Writer& w, std::uint64_t level, const std::vector<Text>& notes,
                 const std::vector<bool>& flags);

void write_individual(Writer& w, const IndiRecord& person);
void write_family(Writer& w, const FamRecord& family);
void write_repository(Writer& w, const RepoRecord& repository);
void write_source(Writer& w, const SourRecord& source);
void write_note_record(Writer& w, std::string_view xref, std::string_view text);
void write_media_record(Writer& w, const GMedia& media);

// Reads the first text back and writes it anew: inline notes that repeat a note record point
// to it, and lines pointing to no record are gone. A text that does not parse stays as it is.
void final_pass(Writer& w);

}  // namespace kvr_gedcom::writer_steps

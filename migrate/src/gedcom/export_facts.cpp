// Facts and citations as GEDCOM: a stored fact becomes a fact line with its notes, media and
// citations (a custom type as EVEN or FACT with its name as TYPE), and a citation a SOUR line
// with its page, data text, quality, note and extras.
#include <algorithm>
#include <array>
#include <limits>

#include "gedcom/export_steps.hpp"
#include "kvr_core/fact_types.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_rules.hpp"

namespace kvr_migrate::gedcom {

namespace {

// The fact and identifier tags of GEDCOM 5.5.1 and 7.0, and the tree's own form of a family
// REFN; any other built-in tag but an extension tag is the tree's own name for an event that
// a file says with EVEN or FACT and a TYPE.
bool is_gedcom_fact_tag(std::string_view tag) {
  static constexpr std::array<std::string_view, 66> TAGS = {
      "ADOP", "BAPM", "BARM",  "BASM", "BIRT", "BLES", "BURI", "CENS",  "CHR",  "CHRA", "CONF",
      "CREM", "DEAT", "EMIG",  "FCOM", "GRAD", "IMMI", "NATU", "ORDN",  "PROB", "RETI", "WILL",
      "EVEN", "CAST", "DSCR",  "EDUC", "IDNO", "NATI", "NCHI", "NMR",   "OCCU", "PROP", "RELI",
      "RESI", "SSN",  "TITL",  "FACT", "BAPL", "CONL", "ENDL", "INIL",  "SLGC", "SLGS", "ANUL",
      "DIV",  "DIVF", "ENGA",  "MARB", "MARC", "MARL", "MARR", "MARS",  "NO",   "AFN",  "RFN",
      "RIN",  "REFN", "REFNU", "UID",  "FSID", "EXID", "ADDR", "EMAIL", "PHON", "FAX",  "WWW"};
  return std::ranges::find(TAGS, tag) != TAGS.end();
}

}  // namespace

std::vector<const kvr_core::model::Note*> kept_notes(const ExportContext& context,
                                                     LinkTargetKind kind, std::int64_t id) {
  std::vector<const kvr_core::model::Note*> notes;
  for (const auto& note : entries_of(context.tables.notes, kind, id)) {
    if (!(context.options.exclude_private && note.is_private)) notes.push_back(&note);
  }
  return notes;
}

kvr_core::OptionalText record_note_text(const ExportContext& context, LinkTargetKind kind,
                                        std::int64_t id) {
  const auto note = context.tables.record_notes.find(TargetKey{kind, id});
  if (note == context.tables.record_notes.end()) return std::nullopt;
  std::string text = kvr_core::notes::note_plain_text(note->second.text, note->second.format);
  if (kvr_core::unicode::is_blank(text)) return std::nullopt;
  return text;
}

Result<kvr_gedcom::GFact> export_fact(ExportContext& context, const FactRow& fact,
                                      std::string_view owner) {
  kvr_gedcom::GFact exported;
  const auto& custom = context.tables.custom_fact_types;
  if (const auto type = custom.find(fact.tag.str()); type != custom.end()) {
    exported.tag = type->second.fact_class.ends_with("_event") ? "EVEN" : "FACT";
    exported.fact_type = type->second.name;
  } else if (!fact.tag.starts_with('_') && !is_gedcom_fact_tag(fact.tag)) {
    const auto fact_class = kvr_core::fact_types::default_class_for_tag(fact.tag);
    const bool event = kvr_core::fact_types::fact_class_text(fact_class).ends_with("_event");
    exported.tag = event ? "EVEN" : "FACT";
    exported.fact_type = kvr_core::fact_types::default_name_for_tag(fact.tag);
  } else {
    exported.tag = fact.tag;
  }

  // Every note the export keeps, each with its own privacy.
  std::vector<std::int64_t> note_ids;
  for (const auto* note : kept_notes(context, LinkTargetKind::Fact, fact.id)) {
    exported.notes.push_back(kvr_core::notes::note_plain_text(note->text, note->format));
    exported.notes_private.push_back(note->is_private);
    note_ids.push_back(note->id);
  }
  auto extras = KVR_TRY(export_extras(context, LinkTargetKind::Fact, fact.id));
  // The first note's privacy, as files that carried one note per fact have it.
  extras.note_private = !exported.notes_private.empty() && exported.notes_private.front();
  bind_nested_identities(extras, "NOTE", note_ids, owner, context.warnings);
  exported.extras = std::move(extras);

  // The date as entered: the writer gives it its GEDCOM form.
  exported.date = fact.date_text;
  exported.place = fact.place;
  exported.value = fact.description;
  KVR_READ(exported.media, media_of(context, LinkTargetKind::Fact, fact.id));
  KVR_READ(exported.citations, citation_certainty(context, LinkTargetKind::Fact, fact.id));
  return exported;
}

Result<std::vector<kvr_gedcom::SourceRef>> citation_certainty(ExportContext& context,
                                                              LinkTargetKind kind,
                                                              std::int64_t id) {
  std::vector<kvr_gedcom::SourceRef> citations;
  for (const LinkedCitation& linked : entries_of(context.tables.citations, kind, id)) {
    std::optional<std::uint32_t> quality;
    if (linked.certainty > 0) {
      quality = static_cast<std::uint32_t>(
          std::min<std::int64_t>(linked.certainty, std::numeric_limits<std::uint32_t>::max()));
    }
    citations.push_back(KVR_TRY(export_citation(context, linked.citation, quality)));
  }
  return citations;
}

Result<kvr_gedcom::SourceRef> export_citation(ExportContext& context,
                                              const kvr_core::model::Citation& citation,
                                              std::optional<std::uint32_t> quality) {
  kvr_gedcom::SourceRef exported;
  auto extras = KVR_TRY(export_extras(context, LinkTargetKind::Citation, citation.id));
  if (take_zero_quality(extras) && !quality) quality = 0;
  exported.extras = std::move(extras);
  exported.source = pointer('S', citation.master_source_id);
  exported.note = record_note_text(context, LinkTargetKind::Citation, citation.id);
  if (citation.comment && !kvr_core::unicode::is_blank(*citation.comment)) {
    exported.data_text = *citation.comment;
  }
  KVR_READ(exported.media, media_of(context, LinkTargetKind::Citation, citation.id));
  exported.page = citation.page_number;
  exported.quality = quality;
  return exported;
}

}  // namespace kvr_migrate::gedcom

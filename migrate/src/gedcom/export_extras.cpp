// The extras of an exported record: what the import kept for it, with every part that the
// tree holds itself taken from the tree, so that edits made since the import win; and the tie
// between kept nested lines and the names and notes that are exported.
#include <algorithm>
#include <unordered_set>

#include "gedcom/export_steps.hpp"
#include "kvr_core/notes.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_store/sources/source_templates.hpp"

namespace kvr_migrate::gedcom {

namespace {

using kvr_gedcom::ExchangeExtras;

Result<std::optional<kvr_core::source_templates::SourceTemplate>> template_of(
    ExportContext& context, const std::string& template_id) {
  auto found = context.templates.find(template_id);
  if (found == context.templates.end()) {
    auto read = KVR_TRY(context.store.get_source_template_db(template_id));
    found = context.templates.emplace(template_id, std::move(read)).first;
  }
  return found->second;
}

void citation_side(const ExportContext& context, std::int64_t id, ExchangeExtras& extras) {
  const auto extra = context.tables.citation_extras.find(id);
  const auto stored = extra == context.tables.citation_extras.end()
                          ? kvr_store::workflows::CitationExtra{}
                          : extra->second;
  if (stored.guidance) {
    extras.citation_guidance = *stored.guidance;
  } else {
    extras.citation_guidance = std::nullopt;
  }
  extras.web_address = stored.web_address;
  extras.reference_note = stored.reference_note;
  extras.include_web = stored.include_web;

  const auto fields = context.tables.citation_fields.find(id);
  if (fields == context.tables.citation_fields.end()) return;  // gone: nothing more to take
  extras.include_comment = fields->second.include_comment;
  extras.full_reference = fields->second.footnote;
  extras.short_reference = fields->second.abbreviated;
  extras.template_values =
      kvr_store::source_templates::parse_values(fields->second.template_values);
}

Result<void> source_side(ExportContext& context, std::int64_t id, ExchangeExtras& extras) {
  KVR_READ(extras.template_values, kvr_store::source_templates::stored_values(context.store, id));
  if (const auto publication =
          KVR_TRY(kvr_store::export_rows::source_publication(context.store, id))) {
    // Only a value with something in it, as it stands.
    if (publication->location && !kvr_core::unicode::is_blank(*publication->location)) {
      extras.template_values.insert_or_assign("publisher_location", *publication->location);
    }
    if (publication->date && !kvr_core::unicode::is_blank(*publication->date)) {
      extras.template_values.insert_or_assign("published_date", *publication->date);
    }
  }
  const auto linked = KVR_TRY(kvr_store::source_templates::source_template(context.store, id));
  extras.template_ = std::nullopt;
  if (linked) {
    if (auto found = KVR_TRY(template_of(context, *linked))) extras.template_ = std::move(*found);
  }
  extras.native_template_data = std::nullopt;
  return {};
}

}  // namespace

Result<ExchangeExtras> export_extras(ExportContext& context, LinkTargetKind kind, std::int64_t id) {
  const ExportTables& tables = context.tables;
  const ExchangeExtras* kept = kept_value(tables, kind, id);
  ExchangeExtras extras = kept ? *kept : ExchangeExtras{};

  extras.web_links = entries_of(tables.web_links, kind, id);
  extras.record_note = std::nullopt;
  extras.note_private = false;
  // People, couples and facts keep their notes as note rows.
  if (kind == LinkTargetKind::Person || kind == LinkTargetKind::Relationship ||
      kind == LinkTargetKind::Fact) {
    return extras;
  }

  if (const auto note = tables.record_notes.find(TargetKey{kind, id});
      note != tables.record_notes.end()) {
    extras.record_note = kvr_core::notes::note_plain_text(note->second.text, note->second.format);
    extras.note_private = note->second.is_private;
  }
  if (kind == LinkTargetKind::Citation) citation_side(context, id, extras);
  if (kind == LinkTargetKind::MasterSource) KVR_TRY(source_side(context, id, extras));
  return extras;
}

void bind_nested_identities(ExchangeExtras& extras, std::string_view tag,
                            std::span<const std::int64_t> identities, std::string_view owner,
                            KeptLineWarnings& warnings) {
  // Only a record that kept nested lines has lines to place: the writer reads the identities
  // for nothing else, and most records then stay without extras of their own.
  if (extras.nested_unknown.empty()) return;
  const std::unordered_set<std::int64_t> exported(identities.begin(), identities.end());
  std::erase_if(extras.nested_unknown, [&](const kvr_gedcom::NestedUnknown& entry) {
    if (entry.tag != tag) return false;
    if (entry.identity && *entry.identity >= 0) return !exported.contains(*entry.identity);
    warnings.push_back({std::string(owner), std::string(tag)});
    return true;
  });
  extras.identities.insert_or_assign(
      std::string(tag), std::vector<std::int64_t>(identities.begin(), identities.end()));
}

}  // namespace kvr_migrate::gedcom

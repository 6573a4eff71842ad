/*
 * Writes the repositories, sources and citations of a parsed file to the store, together with
 * their notes, kept extras and media. import_repositories and import_sources fill the
 * cross-reference maps in the shared state, so repositories must be imported before sources, and
 * sources before the citations that look them up. A reference that finds no match is added to the
 * summary's errors and the import goes on, while a failing store call ends it and is returned to
 * the caller. Each record or citation does its store work inside one in_unit call.
 */
#include "kvr_migrate/gedcom/import_sources.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>

#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_media.hpp"
#include "kvr_migrate/gedcom/import_rules.hpp"
#include "kvr_migrate/gedcom/kept_extras.hpp"
#include "kvr_store/db/import_rows.hpp"
#include "kvr_store/db/uuid.hpp"
#include "kvr_store/sources/citation_extras.hpp"
#include "kvr_store/sources/source_templates.hpp"

namespace kvr_migrate::gedcom {

namespace {

using kvr_core::OptionalText;
using kvr_core::model::LinkTarget;
using kvr_core::model::LinkTargetKind;
using kvr_core::source_templates::SourceTemplate;
using kvr_gedcom::ExchangeExtras;

// Unlike non_blank, this keeps a text that is present but blank; only an absent one becomes null.
std::optional<std::string> to_optional(const OptionalText& text) {
  if (!text) return std::nullopt;
  return text->str();
}

// The text unless it is blank: a title of only continuation lines reads as a line break,
// which the store refuses as a title.
std::optional<std::string> non_blank(const OptionalText& text) {
  if (!text || kvr_core::unicode::is_blank(text->view())) return std::nullopt;
  return text->str();
}

// A template value that is not blank, as it stands.
std::optional<std::string> template_value(const ExchangeExtras& extras, const std::string& key) {
  auto found = extras.template_values.find(key);
  if (found == extras.template_values.end() || kvr_core::unicode::is_blank(found->second)) {
    return std::nullopt;
  }
  return found->second;
}

// A present "publisher_location" decides the place even when blank.
std::optional<std::string> publisher_location(const ExchangeExtras& extras) {
  if (extras.template_values.contains("publisher_location")) {
    return template_value(extras, "publisher_location");
  }
  // Reached only when the location key is missing: an empty "publisher_location" beside a
  // "publisher_place" of "Oslo" still gives no place.
  return template_value(extras, "publisher_place");
}

// The carried template under its own id, or under a new one when the tree holds another
// template of that id.
Result<void> import_template(kvr_store::Store& store, std::int64_t source_id,
                             const ExchangeExtras& extras) {
  // A copy, because the id may change below; the source must then be linked through the copy's id,
  // not the one in the extras.
  SourceTemplate carried = *extras.template_;
  auto existing = KVR_TRY(store.get_source_template_db(carried.id));
  // An equal template already in the tree keeps the shared id. Only different content under the
  // same id leads to a new "imported-" id, so the two templates stay apart.
  if (existing && *existing != carried) {
    carried.id = "imported-" + KVR_TRY(kvr_store::new_uuid_v4());
  }
  KVR_TRY(store.create_source_template(carried));
  KVR_TRY(kvr_store::source_templates::set_source_template(store, source_id, carried.id));
  return kvr_store::source_templates::save_source_values(store, source_id, extras.template_values);
}

// The source row is made first because the note, extras, template, template data and media written
// afterwards all refer to its id.
Result<void> import_source(kvr_store::Store& store, ImportState& state,
                           const kvr_gedcom::SourRecord& record) {
  const ExchangeExtras& extras = *record.extras;
  kvr_store::MasterSourceInput input;
  if (record.repository) {
    auto repository = state.repositories.find(record.repository->view());
    if (repository != state.repositories.end()) {
      input.repository_id = repository->second;
    } else {
      // The source is still imported, just without a repository.
      state.summary.errors.push_back(fmt::format("source {} references unknown repository @{}@",
                                                 record.xref, *record.repository));
    }
  }
  // A record without a cross-reference gets no trailing blank, which a file written from the
  // tree would lose on its next import.
  input.title = non_blank(record.title)
                    .value_or(record.xref.empty() ? std::string("Source")
                                                  : fmt::format("Source {}", record.xref));
  input.author = to_optional(record.author);
  input.publisher_name = to_optional(record.publication);
  // The place and date come from the template values, as opposed to the author, publisher name and
  // call number, which the record holds directly.
  input.publisher_location = publisher_location(extras);
  input.publish_date = template_value(extras, "published_date");
  input.call_number = to_optional(record.call_number);
  input.comments = to_optional(record.text);
  const std::int64_t id = KVR_TRY(store.create_master_source(input));
  // Citations find their source through this map. If two records share a cross-reference, the
  // later one takes over the entry, though both rows remain.
  if (!record.xref.empty()) {
    state.sources[record.xref.str()] = id;
  }
  ++state.summary.sources;

  // All notes become one note row: "A" and "B" are stored as "A", an empty line, "B", and count as
  // one in the summary. When every note is blank, no row is made.
  const std::vector<std::string> notes = non_blank_texts(record.notes);
  if (!notes.empty()) {
    KVR_TRY(import_record_note(store, LinkTargetKind::MasterSource, id,
                               fmt::format("{}", fmt::join(notes, "\n\n"))));
    ++state.summary.notes;
  }
  KVR_TRY(import_extras(store, state, LinkTargetKind::MasterSource, id, extras));
  if (extras.template_) KVR_TRY(import_template(store, id, extras));
  if (extras.native_template_data) {
    KVR_TRY(
        kvr_store::import_rows::set_source_template_data(store, id, extras.native_template_data));
  }
  return import_media(store, state, record.media, LinkTarget{LinkTargetKind::MasterSource, id});
}

// The master source a citation cites: its record's, or a new one for a source written in
// place; none when the citation names neither.
Result<std::optional<std::int64_t>> cited_source(kvr_store::Store& store, ImportState& state,
                                                 const kvr_gedcom::SourceRef& citation) {
  // A citation that points to a record is judged by that pointer alone: if it dangles, the
  // citation's own text is not used as a substitute, and the empty result makes import_citations
  // skip the citation.
  if (citation.source) {
    auto source = state.sources.find(citation.source->view());
    if (source != state.sources.end()) return source->second;
    state.summary.errors.push_back(fmt::format("dangling source reference @{}@", *citation.source));
    return std::nullopt;
  }
  // Passing this test also guarantees that citation.text is present, which the dereference below
  // needs.
  auto title = non_blank(citation.text);
  if (!title) return std::nullopt;
  // Each such citation gets a source of its own, neither counted nor mapped.
  kvr_store::MasterSourceInput input;
  input.title = citation.text->str();
  return KVR_TRY(store.create_master_source(input));
}

std::string template_values_json(const ExchangeExtras& extras) {
  return kvr_core::json::dump(nlohmann::json(extras.template_values));
}

}  // namespace

// Keeps the order and the exact text of what remains; blankness is only tested, nothing is
// trimmed.
std::vector<std::string> non_blank_texts(const std::vector<kvr_core::Text>& texts) {
  std::vector<std::string> out;
  for (const kvr_core::Text& text : texts) {
    if (!kvr_core::unicode::is_blank(text.view())) out.push_back(text.str());
  }
  return out;
}

Result<void> import_repositories(kvr_store::Store& store, ImportState& state) {
  for (const kvr_gedcom::RepoRecord& record : state.data.repositories) {
    // Only an absent name is replaced, for example by "Repository R1"; a name that is present is
    // passed on as it stands, even if blank.
    const std::string name =
        record.name ? record.name->str() : fmt::format("Repository {}", record.xref);
    const std::int64_t id = KVR_TRY(
        kvr_store::import_rows::in_unit(store, "import_repository", [&]() -> Result<std::int64_t> {
          const std::int64_t row = KVR_TRY(kvr_store::import_rows::add_repository(
              store, name, record.address, record.phone, record.email));
          KVR_TRY(import_extras(store, state, LinkTargetKind::Repository, row, *record.extras));
          return row;
        }));
    // Mapped only once the row and its extras have both been written, so a failed repository never
    // gets an entry.
    if (!record.xref.empty()) {
      state.repositories[record.xref.str()] = id;
    }
  }
  return {};
}

Result<void> import_sources(kvr_store::Store& store, ImportState& state) {
  for (const kvr_gedcom::SourRecord& record : state.data.sources) {
    KVR_TRY(kvr_store::import_rows::in_unit(store, "import_source",
                                            [&] { return import_source(store, state, record); }));
  }
  return {};
}

namespace {

// A citation new to the tree has no row to remove unless the tree had such rows before.
Result<void> write_new_citation_extra(kvr_store::Store& store, ImportState& state, std::int64_t id,
                                      const kvr_store::workflows::CitationExtra& extra) {
  using kvr_store::workflows::CitationExtra;
  // Asked once per import state and remembered. The question is put before this function's first
  // write, so rows the import adds itself do not change the answer.
  if (!state.earlier_citation_extras) {
    KVR_READ(state.earlier_citation_extras,
             kvr_store::import_rows::any_setting_under(store, "citation-extra:"));
  }
  // With no earlier rows, an extra that normalizes to the default has nothing to store or clear,
  // so the write is skipped. With earlier rows it must go through, even when empty.
  if (!*state.earlier_citation_extras &&
      kvr_store::workflows::normal_citation_extra(extra) == CitationExtra{})
    return {};
  return kvr_store::workflows::write_citation_extra(store, id, extra);
}

}  // namespace

// The cited source is settled first, since the citation row needs its id; everything after that
// hangs on the id of the new citation. The owner may be absent, in which case the citation is
// created without a target.
Result<void> import_citations(kvr_store::Store& store, ImportState& state,
                              const kvr_gedcom::SourceRef& citation,
                              const std::optional<LinkTarget>& owner) {
  return kvr_store::import_rows::in_unit(store, "import_citation", [&]() -> Result<void> {
    auto source = KVR_TRY(cited_source(store, state, citation));
    // Counts as success: nothing is written for a citation without a source, and the caller
    // carries on with the next one.
    if (!source) return {};
    const ExchangeExtras& extras = *citation.extras;
    kvr_store::CitationInput input;
    input.master_source_id = *source;
    input.page_number = to_optional(citation.page);
    input.comment = to_optional(citation.data_text);
    // An explicit choice in the extras wins; otherwise the comment is included exactly when the
    // citation has data text.
    input.include_comment = extras.include_comment.value_or(citation.data_text.has_value());
    input.target = owner;
    // Without a quality, the certainty keeps the default of CitationInput.
    if (citation.quality) input.certainty = *citation.quality;
    const kvr_store::CitationTexts texts{to_optional(extras.full_reference),
                                         to_optional(extras.short_reference),
                                         template_values_json(extras)};
    const std::int64_t id = KVR_TRY(store.create_citation(input, texts));

    if (auto note = non_blank(citation.note)) {
      KVR_TRY(import_record_note(store, LinkTargetKind::Citation, id, *note));
      ++state.summary.notes;
    }
    // An absent quality does not equal 0 here, so only a written zero takes this branch. It is
    // kept as an extra QUAY line besides the certainty, in the exact form take_zero_quality
    // recognizes. The line goes into a copy, leaving the parsed citation unchanged.
    if (citation.quality == 0u) {
      ExchangeExtras kept = extras;
      kept.unknown.push_back(zero_quality_line());
      KVR_TRY(import_extras(store, state, LinkTargetKind::Citation, id, kept));
    } else {
      KVR_TRY(import_extras(store, state, LinkTargetKind::Citation, id, extras));
    }
    // Fields the citation does not carry stay at their defaults or null, which lets
    // write_new_citation_extra recognize an extra with nothing in it.
    kvr_store::workflows::CitationExtra extra;
    if (extras.citation_guidance) extra.guidance = *extras.citation_guidance;
    extra.web_address = to_optional(extras.web_address);
    extra.include_web = extras.include_web;
    extra.reference_note = to_optional(extras.reference_note);
    KVR_TRY(write_new_citation_extra(store, state, id, extra));
    return import_media(store, state, citation.media, LinkTarget{LinkTargetKind::Citation, id});
  });
}

}  // namespace kvr_migrate::gedcom

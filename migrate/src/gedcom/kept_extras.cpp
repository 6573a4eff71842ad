#include "kvr_migrate/gedcom/kept_extras.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "kvr_core/json.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_migrate/gedcom/import_rules.hpp"
#include "kvr_store/db/import_rows.hpp"
#include "kvr_store/db/uuid.hpp"

namespace kvr_migrate::gedcom {

namespace {

namespace json = kvr_core::json;
using kvr_core::model::LinkTargetKind;
using kvr_gedcom::ExchangeExtras;
using kvr_gedcom::KeyOrder;
using kvr_gedcom::NestedUnknown;
using kvr_gedcom::Node;

// Whether the rewrite could change a value: it only looks at "value" texts that begin and end
// with an at sign.
bool may_point(const std::optional<std::string>& value) {
  return value && !value->empty() && value->front() == '@' && value->back() == '@';
}

bool has_pointers(const std::vector<Node>& nodes) {
  return std::ranges::any_of(
      nodes, [](const Node& node) { return may_point(node.value) || has_pointers(node.children); });
}

bool has_pointers(const std::vector<NestedUnknown>& entries) {
  return std::ranges::any_of(entries, [](const NestedUnknown& entry) {
    return may_point(entry.value) || has_pointers(entry.children) || has_pointers(entry.nested);
  });
}

bool has_pointers(const ExchangeExtras& extras) {
  auto value = extras.template_values.find("value");  // a field named "value" is an object's too
  return (value != extras.template_values.end() && may_point(value->second)) ||
         has_pointers(extras.unknown) || has_pointers(extras.nested_unknown);
}

// The text of a record that keeps nothing, as an import sorts it. Such a record gets no row:
// every reader takes a missing row as this record, and an import writes one for most records.
const std::string& keeps_nothing() {
  static const std::string text = [] {
    std::string out;
    ExchangeExtras{}.to_json(out, KeyOrder::Sorted);
    return out;
  }();
  return text;
}

// Stores the row's final text; the text of a record that keeps nothing removes the row.
Result<void> put_extras_row(kvr_store::Store& store, const std::string& name,
                            const std::string& text) {
  if (text == keeps_nothing()) return kvr_store::import_rows::remove_setting(store, name);
  return store.set_setting(name, text);
}

// The value with its pointers rewritten, printed with sorted keys.
std::string rewritten(nlohmann::json value, const PointerMap& pointers) {
  rewrite_pointers(value, pointers);
  return json::dump(value);
}

Result<void> rewrite_extras_row(kvr_store::Store& store, const std::string& name,
                                const PointerMap& pointers) {
  auto text = KVR_TRY(kvr_store::import_rows::setting_value(store, name));
  if (!text || !*text) return {};  // gone with its record, or NULL: nothing to rewrite
  auto parsed = kvr_gedcom::parse_kept_json(**text);
  if (!parsed) return kvr_store::fail_message(parsed.error().message());
  return put_extras_row(store, name,
                        rewritten(nlohmann::json(json::to_ordered_json(*parsed)), pointers));
}

// After the record's links that are already there, when it may have some.
Result<void> write_web_links(kvr_store::Store& store, std::string_view code, std::int64_t id,
                             const std::vector<kvr_gedcom::GWebLink>& links, bool after_existing) {
  if (links.empty()) return {};
  std::int64_t order = 0;
  if (after_existing) {
    KVR_READ(order, kvr_store::import_rows::web_link_count(store, code, id));
  }
  for (const kvr_gedcom::GWebLink& link : links) {
    KVR_TRY(kvr_store::import_rows::add_web_link(store, code, id, link.title, link.url, order++));
  }
  return {};
}

// A new tree, or one without private record notes, has no note to make public again.
Result<void> mark_note_private(kvr_store::Store& store, ImportState& state, std::string_view code,
                               std::int64_t id, bool is_private) {
  if (!state.private_notes) {
    KVR_READ(state.private_notes, kvr_store::import_rows::any_private_record_note(store));
  }
  if (!is_private && !*state.private_notes) return {};
  if (is_private) state.private_notes = true;
  return kvr_store::import_rows::set_record_note_private(store, code, id, is_private);
}

}  // namespace

std::string extras_setting_name(LinkTargetKind kind, std::int64_t id) {
  return fmt::format("gedcom-extra:{}:{}", kvr_core::model::link_target_kind_code(kind), id);
}

Result<ImportState> start_import(const kvr_gedcom::GedcomData& data,
                                 std::filesystem::path base_folder) {
  ImportState state(data, std::move(base_folder));
  state.unknown_records = data.unknown_records;
  for (std::size_t i = 0; i < data.notes.size(); ++i) {
    const auto& [xref, text] = data.notes[i];
    if (xref.empty()) continue;
    Node& record = state.unknown_records.emplace_back();
    record.xref = "@" + xref + "@";
    record.tag = "NOTE";
    record.value = text;
    if (i < data.note_lines.size()) record.children = data.note_lines[i];
  }
  for (Node& record : state.unknown_records) {
    if (!record.xref) continue;
    auto uuid = KVR_TRY(kvr_store::new_uuid_v4());
    std::erase(uuid, '-');
    // In capitals, which GEDCOM 7.0 asks of every identifier.
    std::string fresh = "@LX" + kvr_core::unicode::ascii_upper(uuid) + "@";
    state.pointers[*record.xref] = fresh;
    record.xref = std::move(fresh);
  }
  state.header_setting = "gedcom-header:" + KVR_TRY(kvr_store::new_uuid_v4());
  state.records_setting = "gedcom-records:" + KVR_TRY(kvr_store::new_uuid_v4());
  return state;
}

void take_kept_notes(kvr_gedcom::GedcomData& data) {
  const auto is_note = [](const Node& record) {
    return (record.tag == "NOTE" || record.tag == "SNOTE") && record.xref;
  };
  for (Node& record : data.unknown_records) {
    if (!is_note(record)) continue;
    const std::string& pointer = *record.xref;
    std::string xref = pointer.size() > 2 ? pointer.substr(1, pointer.size() - 2) : pointer;
    data.notes.emplace_back(std::move(xref), record.text_value().value_or(""));
    std::erase_if(record.children,
                  [](const Node& line) { return line.tag == "CONT" || line.tag == "CONC"; });
    // One list of lines per note once any note has lines.
    if (record.children.empty() && data.note_lines.empty()) continue;
    data.note_lines.resize(data.notes.size() - 1);
    data.note_lines.push_back(std::move(record.children));
  }
  std::erase_if(data.unknown_records, is_note);
}

Result<void> import_extras(kvr_store::Store& store, ImportState& state, LinkTargetKind kind,
                           std::int64_t id, const ExchangeExtras& extras) {
  // Before this import's first row.
  if (!state.earlier_extras) {
    KVR_READ(state.earlier_extras,
             kvr_store::import_rows::any_setting_under(store, "gedcom-extra:"));
  }
  const std::string_view code = kvr_core::model::link_target_kind_code(kind);
  const bool keeps_record_note = kind != LinkTargetKind::Fact && kind != LinkTargetKind::Person &&
                                 kind != LinkTargetKind::Relationship;
  // Most records keep nothing: they get no row, and no text is made to find that out.
  static const ExchangeExtras nothing_kept;
  if (extras == nothing_kept) {
    if (*state.earlier_extras) {
      KVR_TRY(kvr_store::import_rows::remove_setting(store, extras_setting_name(kind, id)));
    }
    if (!keeps_record_note) return {};
    return mark_note_private(store, state, code, id, false);
  }
  std::string name = extras_setting_name(kind, id);
  // A row the rewrite would leave as it is gets its final, sorted text at once.
  const bool rewrite = has_pointers(extras);
  std::string text;
  text.reserve(128);
  extras.to_json(text, rewrite ? KeyOrder::Declared : KeyOrder::Sorted);
  const bool no_row = !rewrite && text == keeps_nothing();
  // The row's links and record note.
  auto write_rest = [&]() -> Result<void> {
    KVR_TRY(write_web_links(store, code, id, extras.web_links, false));
    if (!keeps_record_note) return {};
    if (extras.record_note)
      KVR_TRY(import_record_note(store, kind, id, extras.record_note->view()));
    return mark_note_private(store, state, code, id, extras.note_private);
  };
  // Most rows are one statement, which needs no savepoint to be all or nothing; inside an
  // import's whole transaction nothing rolls back to a savepoint, so every row may wait in the
  // batch.
  const bool one_statement = !keeps_record_note && extras.web_links.empty();
  if (rewrite) state.extras_to_rewrite.push_back(name);
  if (no_row) {
    if (*state.earlier_extras) KVR_TRY(kvr_store::import_rows::remove_setting(store, name));
    return write_rest();
  }
  if (one_statement || kvr_store::import_rows::units_elided(store)) {
    KVR_TRY(state.kept_extras.add(store, std::move(name), std::move(text)));
    if (one_statement) return {};
    return write_rest();
  }
  return kvr_store::import_rows::in_unit(store, "import_extras", [&]() -> Result<void> {
    KVR_TRY(store.set_setting(name, text));
    return write_rest();
  });
}

Result<void> append_extras(kvr_store::Store& store, ImportState& state, LinkTargetKind kind,
                           std::int64_t id, const ExchangeExtras& extras) {
  const std::string name = extras_setting_name(kind, id);
  KVR_TRY(state.kept_extras.flush(store));
  auto stored = KVR_TRY(store.get_setting(name));
  if (!stored) return import_extras(store, state, kind, id, extras);
  auto kept = ExchangeExtras::from_json(*stored);
  if (!kept) return kvr_store::fail_message(kept.error().message());
  std::ranges::copy(extras.unknown, std::back_inserter(kept->unknown));
  std::ranges::copy(extras.nested_unknown, std::back_inserter(kept->nested_unknown));
  const bool rewrite = has_pointers(*kept);
  std::string text;
  kept->to_json(text, rewrite ? KeyOrder::Declared : KeyOrder::Sorted);
  KVR_TRY(kvr_store::import_rows::in_unit(store, "append_extras", [&]() -> Result<void> {
    KVR_TRY(put_extras_row(store, name, text));
    return write_web_links(store, kvr_core::model::link_target_kind_code(kind), id,
                           extras.web_links, true);
  }));
  if (rewrite) state.extras_to_rewrite.push_back(name);
  return {};
}

Result<void> import_record_note(kvr_store::Store& store, LinkTargetKind kind, std::int64_t id,
                                std::string_view text) {
  return kvr_store::import_rows::put_record_note(store, kind, id, text);
}

void add_record_pointers(ImportState& state) {
  // In the order the records are written, so that a later kind wins as it would have.
  auto add = [&](const IdMap& ids, char kind) {
    for (const auto& [xref, id] : ids) {
      state.pointers.insert_or_assign(fmt::format("@{}@", xref), fmt::format("@{}{}@", kind, id));
    }
  };
  add(state.repositories, 'R');
  add(state.sources, 'S');
  add(state.persons, 'I');
  add(state.families, 'F');
}

Result<void> finish_kept_gedcom(kvr_store::Store& store, ImportState& state) {
  // A record stored twice is listed twice; rewriting its row again would chain pointers.
  std::ranges::sort(state.extras_to_rewrite);
  const auto repeats = std::ranges::unique(state.extras_to_rewrite);
  state.extras_to_rewrite.erase(repeats.begin(), repeats.end());
  KVR_TRY(state.kept_extras.flush(store));
  const bool rewrites = !state.extras_to_rewrite.empty() || !state.data.header_extensions.empty() ||
                        !state.unknown_records.empty();
  if (rewrites) add_record_pointers(state);
  return kvr_store::import_rows::in_unit(store, "finish_kept_gedcom", [&]() -> Result<void> {
    for (const std::string& name : state.extras_to_rewrite) {
      KVR_TRY(rewrite_extras_row(store, name, state.pointers));
    }
    if (!state.data.header_extensions.empty()) {
      KVR_TRY(store.set_setting(
          state.header_setting,
          rewritten(Node::list_to_value(state.data.header_extensions), state.pointers)));
    }
    if (!state.unknown_records.empty()) {
      KVR_TRY(
          store.set_setting(state.records_setting,
                            rewritten(Node::list_to_value(state.unknown_records), state.pointers)));
    }
    return {};
  });
}

}  // namespace kvr_migrate::gedcom

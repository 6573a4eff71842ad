/*
 * Serves the commands for master sources, their citation templates and the citations made from
 * them. Writes run inside edit_tree and reads inside with_tree, each with a lambda over the Store
 * whose failure becomes the reply's text. Templates are addressed by a string id, which
 * create_custom_template returns and the other template commands take. format_citation only
 * renders the values it is given and stores nothing, whereas save_templated_citation writes to the
 * tree.
 */
#include "commands/source_commands.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_store/sources/master_sources.hpp"

namespace kivora_app::commands {

namespace {

using kvr_store::Store;
namespace source_templates = kvr_store::source_templates;
namespace render = kvr_core::source_templates;

// Shared by the template list and the category list, so both draw on the same set of templates and
// fail with the same text.
Reply<std::vector<SourceTemplate>> tree_templates(Store& store) {
  return as_text(store.list_source_templates_db());
}

}  // namespace

// The third key is "short" while the member is short_text, because short is a reserved word in
// C++. The view depends on the key, so keep the two apart.
constexpr auto FORMATTED_CITATION_FIELDS = kvr_core::json::record<FormattedCitation>(
    "struct FormattedCitation",
    kvr_core::json::field("bibliography", &FormattedCitation::bibliography),
    kvr_core::json::field("full", &FormattedCitation::full),
    kvr_core::json::field("short", &FormattedCitation::short_text));

void append_json(std::string& out, const FormattedCitation& formatted) {
  FORMATTED_CITATION_FIELDS.write(out, formatted);
}

Reply<std::int64_t> create_master_source(const kvr_store::MasterSourceInput& input, AppState& state,
                                         AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    // The std::nullopt stands where an existing source's id would go, so the input is saved as a
    // new source.
    return as_text(kvr_store::workflows::save_source(store, std::nullopt, input));
  });
}

Reply<std::vector<kvr_core::model::MasterSource>> list_master_sources(AppState& state) {
  return with_tree(state, [](Store& store) { return as_text(store.list_master_sources()); });
}

Reply<std::vector<source_templates::SourceBibliography>> source_bibliography(AppState& state) {
  return with_tree(
      state, [](Store& store) { return as_text(source_templates::bibliography_entries(store)); });
}

Reply<source_templates::SourceTemplateState> get_source_template(std::int64_t source_id,
                                                                 AppState& state) {
  return with_tree(
      state, [&](Store& store) { return as_text(source_templates::state(store, source_id)); });
}

Reply<void> set_source_template(std::int64_t source_id,
                                const std::optional<std::string>& template_id, AppState& state,
                                AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(source_templates::set_source_template(store, source_id, template_id));
  });
}

// The Sorted wrapper changes only how the reply is written: the keys of each template object come
// out in ascending byte order. Returning the bare vector would write the templates through a
// different path.
Reply<Sorted<std::vector<SourceTemplate>>> list_source_templates(AppState& state) {
  return with_tree(state, [](Store& store) -> Reply<Sorted<std::vector<SourceTemplate>>> {
    return Sorted<std::vector<SourceTemplate>>{KVR_TRY(tree_templates(store))};
  });
}

Reply<std::vector<std::string>> source_template_categories(AppState& state) {
  return with_tree(state, [](Store& store) -> Reply<std::vector<std::string>> {
    std::vector<std::string> categories;
    // The template list is fetched for this call alone, so each category can be moved out instead
    // of copied.
    for (auto& found : KVR_TRY(tree_templates(store)))
      categories.push_back(std::move(found.category));
    // Sorting has to come before unique, which drops only neighbouring repeats. "Vital", "Census",
    // "Vital" sorts to "Census", "Vital", "Vital"; unique then reports the last slot as surplus,
    // and the erase leaves "Census", "Vital".
    std::ranges::sort(categories);
    auto repeats = std::ranges::unique(categories);
    categories.erase(repeats.begin(), repeats.end());
    return categories;
  });
}

Reply<std::string> create_custom_template(const nlohmann::ordered_json& value, AppState& state,
                                          AppHandle& app) {
  // The value is parsed before edit_tree is called, so a malformed template is refused without
  // starting an edit. It is dumped to text first because from_json is given JSON text here.
  auto read = SourceTemplate::from_json(kvr_core::json::dump(value));
  if (!read) return std::unexpected(fmt::format("bad template: {}", read.error().text()));
  return edit_tree(state, app, [&](Store& store) -> Reply<std::string> {
    KVR_TRY(as_text(store.create_source_template(*read)));
    // The id comes from the template as parsed, not from the store, so the caller gets back the id
    // it sent.
    return read->id;
  });
}

Reply<void> delete_source_template(const std::string& template_id, AppState& state,
                                   AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(source_templates::delete_template(store, template_id));
  });
}

Reply<std::int64_t> save_templated_citation(std::int64_t master_source_id,
                                            const std::string& template_id, const ValueMap& values,
                                            AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(store.save_templated_citation(master_source_id, template_id, values));
  });
}

Reply<std::int64_t> save_source_with_template(std::optional<std::int64_t> source_id,
                                              const kvr_store::MasterSourceInput& input,
                                              const std::optional<std::string>& template_id,
                                              const ValueMap& values, AppState& state,
                                              AppHandle& app) {
  // Source, template choice and values go to the store in one call within one edit. Doing the same
  // with create_master_source, set_source_template and save_source_template_values would take
  // three separate edits.
  return edit_tree(state, app, [&](Store& store) {
    return as_text(
        source_templates::save_source_with_template(store, source_id, input, template_id, values));
  });
}

Reply<void> save_source_template_values(std::int64_t source_id, const ValueMap& values,
                                        AppState& state, AppHandle& app) {
  return edit_tree(state, app, [&](Store& store) {
    return as_text(source_templates::save_source_values(store, source_id, values));
  });
}

// Previews a citation without saving it. It can fail in three ways, each with its own message: the
// store cannot be read, the template does not exist, or the values do not pass the template's
// validation.
Reply<FormattedCitation> format_citation(const std::string& template_id, const ValueMap& values,
                                         AppState& state) {
  return with_tree(state, [&](Store& store) -> Reply<FormattedCitation> {
    // Two layers are checked here: KVR_TRY passes on a failed read, while a read that succeeded
    // but found nothing leaves found empty and is answered on the next line.
    auto found = KVR_TRY(as_text(store.get_source_template_db(template_id)));
    if (!found) return std::unexpected(fmt::format("template '{}' not found", template_id));
    // Validation comes before any rendering, so rejected values yield only the message and no
    // partly filled citation.
    if (auto valid = found->validate(values); !valid)
      return std::unexpected(valid.error().message());
    FormattedCitation formatted;
    formatted.bibliography = render::render(found->fields, found->bibliography_format, values);
    formatted.full = found->format_full(values);
    // The short form is optional in a template; without one, short_text keeps its initial value
    // and the other two forms are still returned.
    if (found->short_format)
      formatted.short_text = render::render(found->fields, *found->short_format, values);
    return formatted;
  });
}

}  // namespace kivora_app::commands

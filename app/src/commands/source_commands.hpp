// The master sources and source templates of the calling window's tree: new and listed sources,
// their bibliography, the template of a source and its values, the tree's templates (built-in
// and custom together) and the texts a template renders for a citation.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_state.hpp"
#include "commands/reply.hpp"
#include "commands/sorted_reply.hpp"
#include "kvr_core/model.hpp"
#include "kvr_core/source_templates.hpp"
#include "kvr_store/db/records.hpp"
#include "kvr_store/sources/source_templates.hpp"

namespace kivora_app {
class AppHandle;
}

namespace kivora_app::commands {

using kvr_core::source_templates::SourceTemplate;
using kvr_core::source_templates::ValueMap;

// The three texts of a citation as a template renders them.
struct FormattedCitation {
  std::string bibliography;
  std::string full;
  std::string short_text;  // "short" in the JSON form
  bool operator==(const FormattedCitation&) const = default;
};
void append_json(std::string& out, const FormattedCitation& formatted);

Reply<std::int64_t> create_master_source(const kvr_store::MasterSourceInput& input, AppState& state,
                                         AppHandle& app);
Reply<std::vector<kvr_core::model::MasterSource>> list_master_sources(AppState& state);
Reply<std::vector<kvr_store::source_templates::SourceBibliography>> source_bibliography(
    AppState& state);
Reply<kvr_store::source_templates::SourceTemplateState> get_source_template(std::int64_t source_id,
                                                                            AppState& state);
Reply<void> set_source_template(std::int64_t source_id,
                                const std::optional<std::string>& template_id, AppState& state,
                                AppHandle& app);
// By category, then name, in byte order; read afresh at every call.
Reply<Sorted<std::vector<SourceTemplate>>> list_source_templates(AppState& state);
// The templates' categories in byte order, each once.
Reply<std::vector<std::string>> source_template_categories(AppState& state);
// "bad template: <reason>" for a value that is no template, before the tree is looked at.
Reply<std::string> create_custom_template(const nlohmann::ordered_json& value, AppState& state,
                                          AppHandle& app);
Reply<void> delete_source_template(const std::string& template_id, AppState& state, AppHandle& app);
Reply<std::int64_t> save_templated_citation(std::int64_t master_source_id,
                                            const std::string& template_id, const ValueMap& values,
                                            AppState& state, AppHandle& app);
Reply<std::int64_t> save_source_with_template(std::optional<std::int64_t> source_id,
                                              const kvr_store::MasterSourceInput& input,
                                              const std::optional<std::string>& template_id,
                                              const ValueMap& values, AppState& state,
                                              AppHandle& app);
Reply<void> save_source_template_values(std::int64_t source_id, const ValueMap& values,
                                        AppState& state, AppHandle& app);
// "full" falls back to the bibliography format when the template's is blank; "short" is empty
// without a short format.
Reply<FormattedCitation> format_citation(const std::string& template_id, const ValueMap& values,
                                         AppState& state);

}  // namespace kivora_app::commands

/*
 * Maps command names to the handlers that carry them out, with the arguments each one reads. The
 * reader specializations at the top tell the JSON layer how to turn a value into four types that
 * the argument lists mention, and they stand before the table because the table's wrappers are
 * instantiated from those lists. The table is a compile-time constant that passes through
 * `ordered` before anyone sees it. A lookup takes that table and a name, jumps to the names of the
 * same length and compares only those. It depends on the arrangement by length, so the table and
 * the lookup have to change together.
 */
#include "commands/commands.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "backup/backup.hpp"
#include "backup/backup_commands.hpp"
#include "commands/async_command.hpp"
#include "commands/citation_commands.hpp"
#include "commands/edit_tool_commands.hpp"
#include "commands/fact_commands.hpp"
#include "commands/family_commands.hpp"
#include "commands/file_dialogs.hpp"
#include "commands/history_commands.hpp"
#include "commands/media_async_commands.hpp"
#include "commands/media_commands.hpp"
#include "commands/media_repair.hpp"
#include "commands/media_workspace.hpp"
#include "commands/person_commands.hpp"
#include "commands/place_commands.hpp"
#include "commands/place_workspace.hpp"
#include "commands/research_tag_commands.hpp"
#include "commands/source_commands.hpp"
#include "commands/source_workspace.hpp"
#include "commands/spelling_commands.hpp"
#include "commands/task_commands.hpp"
#include "commands/tool_commands.hpp"
#include "commands/tools.hpp"
#include "commands/wrappers.hpp"
#include "menus/menu.hpp"
#include "reports/report_export.hpp"
#include "reports/reports.hpp"
#include "state/preference_commands.hpp"
#include "state/recent.hpp"
#include "telemetry/telemetry.hpp"
#include "trees/documents.hpp"
#include "trees/gedcom_exchange_commands.hpp"
#include "trees/migration_commands.hpp"
#include "trees/tree_browser.hpp"
#include "trees/tree_life_cycle.hpp"
#include "trees/tree_windows.hpp"
#include "trees/workspaces.hpp"
#include "updates/updates.hpp"

// The argument "values" of set_user_preferences.
template <>
struct kvr_core::json::DefaultReader<kivora_app::recent::PreferenceMap> {
  // The reader is chosen by the C++ type of the argument, not by its name in the table: another
  // command that took a PreferenceMap would be read by this same code. The specialization has to
  // be declared before anything makes the compiler instantiate DefaultReader for this type. Moved
  // below TABLE, it could come too late, which the language does not require a compiler to report.
  // It is also visible only in this source file, so another file that reads a PreferenceMap
  // through DefaultReader would need the specialization moved to a header both include.
  Result<kivora_app::recent::PreferenceMap> operator()(const Value& v) const {
    // The parsing rules stay with the preferences code, and this is only the adapter to the JSON
    // layer. What that function returns is handed back as it is, a failure included, so a change
    // to the accepted shape or to the wording of an error belongs there and not here.
    return kivora_app::recent::read_preference_values(v);
  }
};

// The argument "preferences" of set_launch_preferences.
template <>
struct kvr_core::json::DefaultReader<kivora_app::recent::LaunchPreferences> {
  // `Result` is written without a namespace because a member of the specialization is looked up in
  // kvr_core::json, where the primary template lives. The types from kivora_app need their full
  // names for the same reason: the specialization is written at global scope, ahead of the
  // application's own namespace. The object holds no state and the call is const, so one reader
  // can serve any number of values.
  Result<kivora_app::recent::LaunchPreferences> operator()(const Value& v) const {
    // Nothing is filled in or checked at this point: whether a missing or unexpected member is an
    // error is decided by the called function alone. The result goes back to the caller without an
    // extra layer of error text.
    return kivora_app::recent::read_launch_preferences_value(v);
  }
};

// The argument "menus" of set_native_menu.
template <>
struct kvr_core::json::DefaultReader<kivora_app::menu::MenuModel> {
  // This reads one menu, while the argument in the table is a std::vector of MenuModel. The list
  // around the menus is therefore not dealt with here: `v` is a single element, not the whole
  // "menus" value. A rule about the list as a whole, such as how many menus it may hold, has no
  // place in this reader, because it sees one menu at a time.
  Result<kivora_app::menu::MenuModel> operator()(const Value& v) const {
    // The menu code owns the shape of a menu, so a new member of MenuModel is read there and this
    // adapter stays as it is. A value that the function refuses comes back as the failed Result it
    // produced.
    return kivora_app::menu::read_menu_model(v);
  }
};

// The argument "props" of track_ui_event: any JSON value, handed on as it is.
template <>
struct kvr_core::json::DefaultReader<nlohmann::ordered_json> {
  // Because the choice goes by type, this reader also serves the required "template" argument of
  // create_custom_template, not only the optional "props". Tightening it for one of them, for
  // example by accepting objects only, would change the other too. A command that needs a stricter
  // shape should check it in its handler or take a type of its own. The ordered variant of the
  // JSON type keeps the members of an object in the order they were inserted, where the plain
  // nlohmann::json sorts them by key.
  Result<nlohmann::ordered_json> operator()(const Value& v) const { return read_any(v); }
};

namespace kivora_app::commands {

namespace {

// One entry per command; the order here does not matter.
constexpr auto TABLE = ordered(std::array{
    command<"backup_info", &backup::backup_info, Arg<"path", std::string>>(),
    // Backups of the calling window's tree, each on a worker of its own.
    async_command<"backup_create", &backup_create, Label::Set, Arg<"outPath", std::string>,
                  Arg<"includeMedia", bool>, State, App>(),
    async_command<"backup_restore", &backup_restore, Label::Set, Arg<"backupPath", std::string>,
                  Arg<"destTreePath", std::string>, Arg<"includeMedia", bool>, State, App>(),
    async_command<"auto_backup_now", &auto_backup_now, Label::Set, State>(),
    async_command<"auto_backup_tick", &auto_backup_tick, Label::Set, State>(),
    async_command<"backup_status", &backup_status, Label::Set, State>(),
    command<"date_check", &tools::date_check, Arg<"text", std::string>, Opt<"monthFirst", bool>,
            Opt<"doubleCutoff", std::int32_t>>(),
    command<"user_preferences", &recent::user_preferences, State>(),
    command<"set_user_preferences", &recent::set_user_preferences,
            Arg<"values", recent::PreferenceMap>, State>(),
    command<"default_tree_path", &documents::default_tree_path, Arg<"name", std::string>, State>(),
    command<"document_paths", &documents::document_paths, State>(),
    command<"reveal_path", &documents::reveal_path, Arg<"path", std::string>>(),
    // The tree's life cycle.
    command<"open_tree", &open_tree, Arg<"path", std::string>, State, App>(),
    command<"new_tree", &new_tree, Arg<"path", std::string>, Opt<"name", std::string>, State,
            App>(),
    command<"close_tree", &close_tree, State, App>(),
    command<"save_tree", &save_tree, State>(),
    command<"tree_info", &tree_info, State>(),
    command<"startup_error", &startup_error, State>(),
    command<"tree_file_info", &tree_file_info, State>(),
    async_command<"save_tree_as", &save_tree_as, Label::Set, Arg<"destPath", std::string>, State,
                  App>(),
    async_command<"open_window", &open_window, Label::Kept, Opt<"path", std::string>,
                  Opt<"sameTree", bool>, Window, State, App>(),
    async_command<"tree_browser", &tree_browser, Label::Set, State>(),
    command<"set_privatized", &set_privatized, Arg<"on", bool>, State, App>(),
    // Recent trees and launch preferences.
    command<"recent_trees", &recent_trees, State>(),
    command<"clear_recent_trees", &clear_recent_trees, State>(),
    command<"remove_recent_tree", &remove_recent_tree, Arg<"path", std::string>, State>(),
    command<"launch_preferences", &launch_preferences, State>(),
    command<"set_launch_preferences", &set_launch_preferences,
            Arg<"preferences", recent::LaunchPreferences>, State>(),
    // History.
    command<"undo", &undo, State, App>(),
    command<"redo", &redo, State, App>(),
    command<"history_depth", &history_depth, State>(),
    command<"search", &search, Arg<"query", std::string>, Opt<"limit", std::int64_t>, State>(),
    command<"change_log", &change_log, Arg<"limit", std::int64_t>, Arg<"offset", std::int64_t>,
            State>(),
    // Windows, menus, usage and updates.
    command<"report_ui_error", &telemetry::report_ui_error, Arg<"message", std::string>,
            Opt<"stack", std::string>>(),
    command<"track_ui_event", &telemetry::track_ui_event, Arg<"name", std::string>,
            Opt<"props", nlohmann::ordered_json>, App>(),
    command<"usage_prompt_needed", &telemetry::usage_prompt_needed, State>(),
    command<"answer_usage_prompt", &telemetry::answer_usage_prompt, Arg<"share", bool>, State,
            App>(),
    command<"answer_update_prompt", &updates::answer_update_prompt, Arg<"check", bool>, State,
            App>(),
    command<"update_prompt_needed", &updates::update_prompt_needed, State>(),
    command<"update_progress", &updates::update_progress>(),
    async_command<"check_for_updates", &updates::check_for_updates, Label::Kept, App>(),
    command<"set_native_menu", &menu::set_native_menu, Arg<"menus", std::vector<menu::MenuModel>>,
            Window, App>(),
    command<"focus_window", &windows::focus_window, Arg<"label", std::string>, App>(),
    command<"zoom_window", &windows::zoom_window, Window, App>(),
    command<"minimize_window", &windows::minimize_window, Window, App>(),
    command<"close_window", &windows::close_window, Window, App>(),
    command<"close_all_windows", &windows::close_all, App>(),
    command<"list_windows", &windows::list_windows, State, App>(),
    // What the user interface keeps in the tree.
    command<"ui_setting_get", &workspaces::ui_setting_get, Arg<"name", std::string>, State>(),
    command<"ui_setting_set", &workspaces::ui_setting_set, Arg<"name", std::string>,
            Opt<"value", std::string>, State>(),
    command<"home_person", &workspaces::home_person, State>(),
    command<"update_note", &workspaces::update_note, Arg<"id", std::int64_t>,
            Arg<"text", std::string>, Opt<"private", bool>, Opt<"format", std::string>,
            Opt<"category", std::string>, State, App>(),
    // Report data and report and chart files.
    command<"report_snapshot", &reports::report_snapshot, State>(),
    command<"report_snapshot_parts", &reports::report_snapshot_parts, State>(),
    command<"report_snapshot_part", &reports::report_snapshot_part, Arg<"handle", std::int64_t>,
            Arg<"index", std::int64_t>, State>(),
    command<"report_snapshot_release", &reports::report_snapshot_release,
            Arg<"handle", std::int64_t>, State>(),
    command<"report_supplement", &reports::report_supplement,
            Arg<"parts", std::vector<std::string>>, State>(),
    command<"imported_publications", &reports::imported_publications, State>(),
    command<"export_path_exists", &reports::export_path_exists, Arg<"path", std::string>>(),
    command<"report_export_pdf", &reports::report_export_pdf, Arg<"path", std::string>,
            Arg<"bytes", std::vector<std::uint8_t>>, Opt<"overwrite", bool>>(),
    command<"report_export_csv", &reports::report_export_csv, Arg<"path", std::string>,
            Arg<"csv", std::string>, Opt<"overwrite", bool>>(),
    command<"chart_export", &workspaces::chart_export, Arg<"path", std::string>,
            Arg<"svg", std::string>, Opt<"overwrite", bool>>(),
    command<"chart_export_png", &workspaces::chart_export_png, Arg<"path", std::string>,
            Arg<"bytes", std::vector<std::uint8_t>>, Opt<"overwrite", bool>>(),
    // People.
    command<"list_persons", &list_persons, Arg<"query", std::string>, Opt<"limit", std::int64_t>,
            Opt<"offset", std::int64_t>, Opt<"sort", std::string>,
            Opt<"ids", std::vector<std::int64_t>>, State>(),
    command<"create_person", &create_person, Arg<"given", std::string>, Arg<"surname", std::string>,
            Arg<"sex", std::string>, Opt<"birthDate", std::string>, Opt<"birthPlace", std::string>,
            Opt<"deathDate", std::string>, Opt<"deathPlace", std::string>, Opt<"note", std::string>,
            State, App>(),
    command<"create_person_quick", &create_person_quick, Arg<"given", std::string>,
            Arg<"surname", std::string>, Arg<"sex", std::string>, State, App>(),
    command<"delete_person", &delete_person, Arg<"id", std::int64_t>, State, App>(),
    command<"force_delete_person", &force_delete_person, Arg<"id", std::int64_t>, State, App>(),
    command<"set_person_portrait", &set_person_portrait, Arg<"personId", std::int64_t>,
            Opt<"mediaId", std::int64_t>, State, App>(),
    command<"get_person", &get_person, Arg<"id", std::int64_t>, State>(),
    command<"save_person", &save_person, Opt<"id", std::int64_t>,
            Arg<"input", kvr_store::PersonInput>, State, App>(),
    command<"person_tooltip", &edit_tools::person_tooltip, Arg<"personId", std::int64_t>, State>(),
    command<"name_index_parts", &preference_commands::name_index_parts,
            Arg<"ids", std::vector<std::int64_t>>, State>(),
    // Duplicates and merging.
    command<"find_duplicates", &find_duplicates, Opt<"limit", std::int64_t>, State>(),
    command<"find_individual_candidates", &find_individual_candidates, Arg<"property", std::string>,
            State>(),
    command<"merge_preview", &merge_preview, Arg<"keep", std::int64_t>,
            Arg<"duplicate", std::int64_t>, State>(),
    command<"merge_persons", &merge_persons, Arg<"keep", std::int64_t>,
            Arg<"duplicate", std::int64_t>, State, App>(),
    // Portraits and family views.
    command<"person_portraits", &person_portraits, Arg<"personIds", std::vector<std::int64_t>>,
            Opt<"includePrivate", bool>, State>(),
    command<"family_group", &family_group, Arg<"personId", std::int64_t>, State>(),
    command<"ancestor_tree", &ancestor_tree, Arg<"personId", std::int64_t>, Opt<"depth", Count>,
            State>(),
    command<"descendant_tree", &descendant_tree, Arg<"personId", std::int64_t>, Opt<"depth", Count>,
            State>(),
    command<"person_usage", &person_usage, Arg<"id", std::int64_t>, State>(),
    command<"existing_persons", &existing_persons, Arg<"ids", std::vector<std::int64_t>>, State>(),
    // Couples and parent links.
    command<"get_relationship", &get_relationship, Arg<"id", std::int64_t>, State>(),
    command<"attach_relative", &attach_relative,
            Arg<"request", kvr_store::relationships::AttachRelative>, State, App>(),
    command<"parent_nature_ambiguities", &parent_nature_ambiguities, Opt<"childId", std::int64_t>,
            State>(),
    command<"spouse_order", &edit_tools::spouse_order, Arg<"personId", std::int64_t>, State>(),
    command<"manage_relationships_list", &edit_tools::manage_relationships_list,
            Arg<"group", kvr_store::relationships::RelationshipGroup>, Arg<"relType", std::string>,
            Opt<"status", std::string>, State>(),
    command<"manage_relationships_apply", &edit_tools::manage_relationships_apply,
            Arg<"keys", std::vector<kvr_store::relationships::RelationshipKey>>,
            Opt<"relType", std::string>, Opt<"status", std::string>, State, App>(),
    command<"set_parents", &set_parents, Arg<"childId", std::int64_t>,
            Opt<"fatherId", std::int64_t>, Opt<"motherId", std::int64_t>,
            Opt<"nature", std::string>, State, App>(),
    command<"link_spouse", &link_spouse, Arg<"personId", std::int64_t>,
            Opt<"spouseId", std::int64_t>, Arg<"status", std::string>, State, App>(),
    command<"update_relationship", &update_relationship, Arg<"id", std::int64_t>,
            Opt<"status", std::string>, Opt<"nature", std::string>, Opt<"order1", std::int64_t>,
            Opt<"order2", std::int64_t>, State, App>(),
    command<"delete_relationship", &delete_relationship, Arg<"id", std::int64_t>, State, App>(),
    command<"add_child_to_relationship", &add_child_to_relationship,
            Arg<"relationshipId", std::int64_t>, Arg<"childId", std::int64_t>,
            Opt<"nature", std::string>, State, App>(),
    command<"remove_child_link", &remove_child_link, Arg<"childId", std::int64_t>,
            Arg<"relationshipId", std::int64_t>, State, App>(),
    command<"update_child_link", &update_child_link, Arg<"childId", std::int64_t>,
            Arg<"relationshipId", std::int64_t>, Opt<"fatherNature", std::string>,
            Opt<"motherNature", std::string>, Opt<"childOrder", std::int64_t>,
            Opt<"preferred", bool>, State, App>(),
    command<"mark_parent_nature_reviewed", &mark_parent_nature_reviewed,
            Arg<"childId", std::int64_t>, Arg<"relationshipId", std::int64_t>, State, App>(),
    command<"set_spouse_order", &edit_tools::set_spouse_order, Arg<"personId", std::int64_t>,
            Arg<"relationshipIds", std::vector<std::int64_t>>, State, App>(),
    // Citations and their clipboard.
    command<"citations_for", &citations_for, Arg<"target", kvr_core::model::LinkTarget>, State>(),
    command<"create_citation", &create_citation, citation_input_arg, State, App>(),
    command<"copy_citation_data", &copy_citation_data, Arg<"id", std::int64_t>, State>(),
    command<"paste_citation", &paste_citation, Arg<"id", std::int64_t>,
            Opt<"data", CitationClipboard>, Arg<"expectedTreeId", std::string>,
            Opt<"target", kvr_core::model::LinkTarget>, Opt<"certainty", std::int64_t>, State,
            App>(),
    // Master sources and source templates.
    command<"create_master_source", &create_master_source, master_source_input_arg, State, App>(),
    command<"list_master_sources", &list_master_sources, State>(),
    command<"source_bibliography", &source_bibliography, State>(),
    command<"get_source_template", &get_source_template, Arg<"sourceId", std::int64_t>, State>(),
    command<"set_source_template", &set_source_template, Arg<"sourceId", std::int64_t>,
            Opt<"templateId", std::string>, State, App>(),
    command<"list_source_templates", &list_source_templates, State>(),
    command<"source_template_categories", &source_template_categories, State>(),
    command<"create_custom_template", &create_custom_template,
            Arg<"template", nlohmann::ordered_json>, State, App>(),
    command<"delete_source_template", &delete_source_template, Arg<"templateId", std::string>,
            State, App>(),
    command<"save_templated_citation", &save_templated_citation,
            Arg<"masterSourceId", std::int64_t>, Arg<"templateId", std::string>,
            Arg<"fieldValues", ValueMap>, State, App>(),
    command<"save_source_with_template", &save_source_with_template, Opt<"id", std::int64_t>,
            master_source_input_arg, Opt<"templateId", std::string>, Arg<"fieldValues", ValueMap>,
            State, App>(),
    command<"save_source_template_values", &save_source_template_values,
            Arg<"sourceId", std::int64_t>, Arg<"fieldValues", ValueMap>, State, App>(),
    command<"format_citation", &format_citation, Arg<"templateId", std::string>,
            Arg<"fieldValues", ValueMap>, State>(),
    // The Sources workspace.
    command<"save_source", &workspaces::save_source, Opt<"id", std::int64_t>,
            master_source_input_arg, State, App>(),
    command<"delete_source", &workspaces::delete_source, Arg<"id", std::int64_t>, State, App>(),
    command<"replace_source", &workspaces::replace_source, Arg<"id", std::int64_t>,
            Arg<"with", std::int64_t>, State, App>(),
    command<"source_citations", &workspaces::source_citations, Arg<"sourceId", std::int64_t>,
            State>(),
    command<"list_repositories", &workspaces::list_repositories, State>(),
    command<"save_repository", &workspaces::save_repository, Opt<"id", std::int64_t>,
            Arg<"input", kvr_core::model::Repository>, State, App>(),
    command<"delete_repository", &workspaces::delete_repository, Arg<"id", std::int64_t>, State,
            App>(),
    command<"replace_repository", &workspaces::replace_repository, Arg<"id", std::int64_t>,
            Arg<"with", std::int64_t>, State, App>(),
    command<"target_citations", &workspaces::target_citations,
            Arg<"target", kvr_core::model::LinkTarget>, State>(),
    command<"unlinked_citations", &workspaces::unlinked_citations, State>(),
    command<"citation_usage", &workspaces::citation_usage, Arg<"id", std::int64_t>, State>(),
    command<"save_citation", &workspaces::save_citation, Opt<"id", std::int64_t>,
            citation_input_arg, Opt<"templateId", std::string>, Opt<"fieldValues", ValueMap>,
            Opt<"extra", workspaces::CitationExtra>, State, App>(),
    command<"save_citation_extra", &workspaces::save_citation_extra, Arg<"id", std::int64_t>,
            Arg<"extra", workspaces::CitationExtra>, State, App>(),
    command<"delete_citation", &workspaces::delete_citation, Arg<"id", std::int64_t>, State, App>(),
    command<"link_citation", &workspaces::link_citation, Arg<"id", std::int64_t>,
            Arg<"target", kvr_core::model::LinkTarget>, Arg<"certainty", std::int64_t>, State,
            App>(),
    command<"unlink_citation", &workspaces::unlink_citation, Arg<"id", std::int64_t>,
            Arg<"target", kvr_core::model::LinkTarget>, State, App>(),
    // Research tags.
    command<"list_tags", &list_tags, State>(),
    command<"tags_for", &tags_for, Arg<"target", kvr_core::model::LinkTarget>, State>(),
    command<"create_tag", &create_tag, Arg<"name", std::string>, Opt<"color", std::int64_t>, State,
            App>(),
    command<"link_tag", &link_tag, Arg<"tagId", std::int64_t>,
            Arg<"target", kvr_core::model::LinkTarget>, State, App>(),
    command<"unlink_tag", &unlink_tag, Arg<"tagId", std::int64_t>,
            Arg<"target", kvr_core::model::LinkTarget>, State, App>(),
    // Research tasks and historical events.
    command<"list_tasks", &list_tasks, Opt<"target", kvr_core::model::LinkTarget>,
            Opt<"showCompleted", bool>, Opt<"filter", kvr_store::tasks::TaskFilter>, State>(),
    command<"create_task", &create_task, Arg<"text", std::string>,
            Opt<"target", kvr_core::model::LinkTarget>, Opt<"priority", std::int64_t>,
            Opt<"dueDate", std::string>, Opt<"category", std::int64_t>, State, App>(),
    command<"update_task", &update_task, Arg<"id", std::int64_t>, Opt<"text", std::string>,
            Opt<"priority", std::int64_t>, Opt<"dueDate", std::string>, Opt<"complete", bool>,
            Opt<"category", std::int64_t>, Opt<"target", kvr_core::model::LinkTarget>,
            Opt<"clearTarget", bool>, State, App>(),
    command<"delete_task", &delete_task, Arg<"id", std::int64_t>, State, App>(),
    command<"list_historical_events", &list_historical_events, State>(),
    command<"historical_events_within", &historical_events_within, Arg<"from", std::int32_t>,
            Arg<"to", std::int32_t>, State>(),
    command<"save_historical_event", &save_historical_event, Opt<"id", std::int64_t>,
            Arg<"input", kvr_store::historical::HistoricalEventInput>, State, App>(),
    command<"delete_historical_event", &delete_historical_event, Arg<"id", std::int64_t>, State,
            App>(),
    // Facts and notes.
    command<"add_fact", &add_fact, fact_input_arg, State, App>(),
    command<"update_fact", &update_fact, Arg<"id", std::int64_t>, fact_input_arg,
            Opt<"preserveDate", bool>, State, App>(),
    command<"save_death_fact", &preference_commands::save_death_fact, Opt<"id", std::int64_t>,
            fact_input_arg, Opt<"preserveDate", bool>, State, App>(),
    command<"delete_fact", &delete_fact, Arg<"id", std::int64_t>, State, App>(),
    command<"set_preferred_fact", &set_preferred_fact, Arg<"id", std::int64_t>, State, App>(),
    command<"list_fact_types", &list_fact_types, State>(),
    command<"fact_notes", &preference_commands::fact_notes, Arg<"factId", std::int64_t>, State>(),
    command<"notes_for", &notes_for, Arg<"target", kvr_core::model::LinkTarget>, State>(),
    command<"add_note", &add_note, Arg<"target", kvr_core::model::LinkTarget>,
            Arg<"text", std::string>, Opt<"category", std::string>, Opt<"private", bool>,
            Opt<"format", std::string>, State, App>(),
    command<"delete_note", &delete_note, Arg<"id", std::int64_t>, State, App>(),
    command<"get_record_note", &get_record_note, Arg<"kind", std::string>, Arg<"id", std::int64_t>,
            State>(),
    command<"set_record_note", &set_record_note, Arg<"kind", std::string>, Arg<"id", std::int64_t>,
            Arg<"text", std::string>, Opt<"private", bool>, Opt<"format", std::string>, State,
            App>(),
    command<"fastfield_values", &preference_commands::fastfield_values, Arg<"field", std::string>,
            Arg<"prefix", std::string>, Opt<"tag", std::string>, Opt<"limit", std::int64_t>,
            State>(),
    // Genealogy calculators.
    command<"tools_soundex", &tools::tools_soundex, Arg<"name", std::string>, State>(),
    command<"tools_relationship", &tools::tools_relationship, Arg<"first", std::int64_t>,
            Arg<"second", std::int64_t>, State>(),
    command<"tools_date_from_age", &tools::tools_date_from_age, Arg<"date", std::string>,
            Arg<"years", std::uint32_t>, Opt<"months", std::uint32_t>, Opt<"days", std::uint32_t>,
            Arg<"direction", kvr_core::date_calc::AgeDirection>, Opt<"monthFirst", bool>>(),
    command<"tools_date_difference", &tools::tools_date_difference, Arg<"first", std::string>,
            Arg<"second", std::string>, Opt<"monthFirst", bool>>(),
    // Places, web links and what is attached to a record.
    command<"list_places", &list_places, State, Opt<"limit", std::int64_t>>(),
    command<"place_check", &place_check, Arg<"text", std::string>>(),
    command<"create_place", &create_place, Arg<"name", std::string>, State, App>(),
    command<"place_suggestions", &place_suggestions, Arg<"query", std::string>, State>(),
    command<"list_web_links", &list_web_links, Arg<"target", kvr_core::model::LinkTarget>, State>(),
    command<"save_web_link", &save_web_link, Opt<"id", std::int64_t>,
            Opt<"target", kvr_core::model::LinkTarget>, Arg<"title", std::string>,
            Arg<"url", std::string>, State, App>(),
    command<"delete_web_link", &delete_web_link, Arg<"id", std::int64_t>, State, App>(),
    command<"open_web_link", &open_web_link, Arg<"id", std::int64_t>, State, App>(),
    command<"attachment_counts", &attachment_counts, Arg<"target", kvr_core::model::LinkTarget>,
            State>(),
    command<"resolve_targets", &resolve_targets,
            Arg<"targets", std::vector<kvr_core::model::LinkTarget>>, State>(),
    async_command<"media_for", &media_for, Label::Set, Arg<"target", kvr_core::model::LinkTarget>,
                  Window, State>(),
    async_command<"media_add", &media_add, Label::Set, Arg<"sourcePath", std::string>,
                  Opt<"target", kvr_core::model::LinkTarget>, Opt<"caption", std::string>,
                  Opt<"portrait", bool>, Window, State, App>(),
    command<"media_remove_link", &media_remove_link, Arg<"mediaId", std::int64_t>,
            Arg<"target", kvr_core::model::LinkTarget>, State, App>(),
    // The Media workspace.
    command<"list_media", &workspaces::list_media, State>(),
    command<"media_link", &workspaces::media_link, Arg<"id", std::int64_t>,
            Arg<"target", kvr_core::model::LinkTarget>, State, App>(),
    command<"save_media", &workspaces::save_media, Arg<"id", std::int64_t>,
            Opt<"caption", std::string>, Opt<"description", std::string>,
            Opt<"dateText", std::string>, Arg<"private", bool>, State, App>(),
    command<"media_repair", &workspaces::media_repair, Arg<"id", std::int64_t>,
            Arg<"sourcePath", std::string>, State, App>(),
    command<"media_preview", &workspaces::media_preview, Arg<"id", std::int64_t>, State>(),
    command<"media_file", &place_media::media_file, Arg<"id", std::int64_t>, State>(),
    // Decoding takes milliseconds a picture, and the collection asks for several at once.
    async_command<"media_thumbnail", &place_media::media_thumbnail, Label::Set,
                  Arg<"id", std::int64_t>, Arg<"size", std::int32_t>, Opt<"keptWidth", double>,
                  Opt<"keptHeight", double>, State>(),
    command<"media_usage", &workspaces::media_usage, Arg<"id", std::int64_t>, State>(),
    command<"media_presentations", &place_media::media_presentations, State>(),
    command<"media_save_presentation", &place_media::media_save_presentation,
            Arg<"input", kvr_store::media::Presentation>, State, App>(),
    command<"media_repair_preview", &place_media::media_repair_preview, Arg<"folder", std::string>,
            State>(),
    command<"media_repair_batch", &place_media::media_repair_batch,
            Arg<"rows", std::vector<place_media::RepairProposal>>, State, App>(),
    // The Places workspace.
    command<"save_place", &workspaces::save_place, Arg<"input", kvr_core::model::Place>, State,
            App>(),
    command<"delete_place", &place_media::delete_place, Arg<"id", std::int64_t>, State, App>(),
    command<"merge_places", &workspaces::merge_places, Arg<"keep", std::int64_t>,
            Arg<"duplicate", std::int64_t>, State, App>(),
    command<"place_merges", &place_media::place_merges, State>(),
    command<"unmerge_places", &place_media::unmerge_places, Arg<"seq", std::int64_t>, State, App>(),
    command<"place_usage", &workspaces::place_usage, Arg<"id", std::int64_t>, State>(),
    command<"place_usage_scope", &place_media::place_usage_scope,
            Arg<"ids", std::vector<std::int64_t>>, State>(),
    command<"place_authority", &place_media::place_authority, Arg<"id", std::int64_t>, State>(),
    command<"place_resolution_preview", &place_media::place_resolution_preview, State>(),
    command<"place_resolution_apply", &place_media::place_resolution_apply,
            Arg<"rows", std::vector<kvr_store::places::Resolution>>, State, App>(),
    command<"local_place_search", &place_media::local_place_search, Arg<"query", std::string>>(),
    // Editing tools.
    command<"color_marks", &edit_tools::color_marks, State>(),
    command<"color_codes", &edit_tools::color_codes, State>(),
    command<"set_color_code", &edit_tools::set_color_code, Arg<"personId", std::int64_t>,
            Arg<"scheme", kvr_store::color_coding::Scheme>, Arg<"colors", std::vector<std::string>>,
            Arg<"includeDescendants", bool>, State, App>(),
    command<"clear_all_colors", &edit_tools::clear_all_colors, State, App>(),
    command<"smart_filters", &edit_tools::smart_filters, State>(),
    command<"set_smart_filters", &edit_tools::set_smart_filters,
            Arg<"filters", std::vector<kvr_store::filters::SmartFilter>>, Arg<"label", std::string>,
            State, App>(),
    command<"smart_filter_colors", &edit_tools::smart_filter_colors, State>(),
    command<"evaluate_person_filter", &edit_tools::evaluate_person_filter,
            Arg<"conditions", std::vector<kvr_store::filters::FilterCondition>>, State>(),
    command<"fact_type_usage", &edit_tools::fact_type_usage, State>(),
    command<"save_fact_type", &edit_tools::save_fact_type, Opt<"tag", std::string>,
            Arg<"input", kvr_store::tools::FactTypeInput>, State, App>(),
    command<"delete_fact_type", &edit_tools::delete_fact_type, Arg<"tag", std::string>, State,
            App>(),
    command<"find_replace_preview", &edit_tools::find_replace_preview,
            Arg<"request", kvr_store::tools::FindReplace>, State>(),
    command<"find_replace_apply", &edit_tools::find_replace_apply,
            Arg<"request", kvr_store::tools::FindReplace>,
            Opt<"only", std::vector<kvr_store::tools::ReplaceKey>>, State, App>(),
    command<"convert_names_preview", &edit_tools::convert_names_preview,
            Arg<"case", kvr_store::tools::NameCase>, State>(),
    command<"convert_names_apply", &edit_tools::convert_names_apply,
            Arg<"case", kvr_store::tools::NameCase>, State, App>(),
    command<"sort_children_preview", &edit_tools::sort_children_preview, State>(),
    command<"sort_children_apply", &edit_tools::sort_children_apply, State, App>(),
    command<"compact_file", &edit_tools::compact_file, State>(),
    command<"reference_options", &reference_options, State>(),
    command<"set_reference_options", &set_reference_options,
            Arg<"options", kvr_store::references::ReferenceOptions>, State, App>(),
    // Spell checking.
    command<"spell_check_scan", &spelling::spell_check_scan,
            Arg<"areas", std::vector<kvr_store::spelling::SpellArea>>, Opt<"language", std::string>,
            State>(),
    command<"spell_suggestions", &spelling::spell_suggestions, Arg<"text", std::string>,
            Arg<"start", Count>, Arg<"end", Count>, Opt<"language", std::string>>(),
    command<"spell_learn", &spelling::spell_learn, Arg<"word", std::string>,
            Opt<"language", std::string>>(),
    command<"spell_check_change", &spelling::spell_check_change,
            Arg<"field", kvr_store::spelling::SpellField>, Arg<"id", std::int64_t>,
            Arg<"start", Count>, Arg<"end", Count>, Arg<"word", std::string>,
            Arg<"replacement", std::string>, State, App>(),
    command<"spell_languages", &spelling::spell_languages>(),
    // Long-running commands, each on a worker of its own.
    async_command<"choose_path", &dialogs::choose_path, Label::Kept, Arg<"kind", std::string>,
                  Arg<"save", bool>, Opt<"defaultName", std::string>, App>(),
    async_command<"choose_folder", &dialogs::choose_folder, Label::Kept, App>(),
    async_command<"choose_tree_path", &dialogs::choose_tree_path, Label::Kept, Arg<"save", bool>,
                  Opt<"defaultName", std::string>, State, App>(),
    async_command<"merge_gedcom", &merge_gedcom, Label::Set, Arg<"path", std::string>, State,
                  App>(),
    async_command<"import_gedcom", &import_gedcom, Label::Set, Arg<"path", std::string>, State,
                  App>(),
    async_command<"preview_export", &preview_export, Label::Set,
                  Arg<"options", kvr_migrate::gedcom::ExportOptions>, State>(),
    async_command<"export_gedcom", &export_gedcom, Label::Set, Arg<"path", std::string>,
                  Arg<"version", std::string>, Arg<"options", kvr_migrate::gedcom::ExportOptions>,
                  State, App>(),
    async_command<"archive_info", &archive_info, Label::Kept, Arg<"path", std::string>>(),
    async_command<"migration_preview", &migration_preview, Label::Kept, Arg<"path", std::string>,
                  App>(),
    async_command<"migration_create", &migration_create, Label::Set, Arg<"path", std::string>,
                  Arg<"destPath", std::string>, Arg<"expectedSha256", std::string>, State, App>(),
    async_command<"migration_execute", &migration_execute, Label::Set, Arg<"path", std::string>,
                  State, App>(),
});

}  // namespace

// TABLE has internal linkage, so other source files reach the commands through this function. The
// table is constexpr and needs no start-up code: it is complete before any dynamic initialization
// runs, and calling this early, even from another file's static initializer, finds every entry in
// place. Nothing can be added at run time. A new command is a new entry in the list above, and the
// entry may stand under whichever heading suits it, since `ordered` settles the final arrangement.
Table table() { return TABLE; }

// Looks a command up by its exact name, in two steps: a binary search by length, then a comparison
// of the names that have that length. The table must hold its entries by rising name length; the
// order among names of equal length does not matter. The caller passes the table, so this rule
// applies to whichever table is given, not only to the one from `table()`. The result points at
// the entry itself and not at a copy, so it is good for as long as the entries are. It is null
// when no entry matches, and callers must test for that.
const Command* find(Table table, std::string_view name) {
  // Finds the first entry whose name is at least as long as `name`. For "search", of 6 characters,
  // the test holds for "undo" and "redo" with 4 and fails for "search" itself and for longer names
  // such as "open_tree" with 9, so the search stops at the start of the 6-character names. The
  // test must be true for a front part of the table and false for the rest. With entries out of
  // length order the binary search would still return some position, without any error, and
  // existing commands could be missed. An empty `name` gives the first entry, as no length is
  // below zero.
  auto first = std::ranges::partition_point(
      table, [&](const Command& entry) { return entry.name.size() < name.size(); });
  // Walks the run of names with the same length and stops at its end, so only a small part of the
  // table is compared. The test against end() must come first: for a name longer than every entry,
  // or for an empty table, `first` is already end() and must not be dereferenced. For "undos",
  // with 5 characters, the start is the 6-character "search", the lengths differ at once and the
  // body never runs. An empty name ends the same way at the first entry.
  for (auto it = first; it != table.end() && it->name.size() == name.size(); ++it) {
    // Lengths are already equal here, so this decides on the characters alone. The comparison is
    // exact and respects case: "Undo" has the length of "undo" but does not match it. For "redo"
    // the run is "undo" and "redo" in either order, and at most two comparisons settle it. If two
    // entries ever carried the same name, the one standing earlier in the table would be returned
    // and the other could not be reached by name. `&*it` turns the iterator into a plain pointer
    // to the entry, which stays usable after the iterator is gone.
    if (it->name == name) return &*it;
  }
  // Reached when the run of equal lengths held no match or was empty. An unknown name is an
  // ordinary outcome and not an error here: nothing is logged or thrown, and what to answer is
  // left to the caller.
  return nullptr;
}

}  // namespace kivora_app::commands

// The program's command table as the pages reach it: every name it must hold, one answer of
// each synchronous command through the handler on a tree, the first argument error of each, and
// the edge cases of argument reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.hpp"
#include "edit_fixture.hpp"
#include "long_commands.hpp"
#include "state/recent.hpp"
#include "tree_commands.hpp"
#include "user_folders.hpp"

namespace {

using namespace kivora_app;
using test_calls::TreeApp;

// All names a page may invoke; the ones marked "never" no view of the user interface calls.
constexpr std::string_view NAMES[] = {"open_tree",
                                      "new_tree",
                                      "save_tree",
                                      "save_tree_as",
                                      "close_tree",
                                      "tree_info",
                                      "tree_file_info",
                                      "startup_error",
                                      "set_privatized",
                                      "compact_file",
                                      "history_depth",
                                      "undo",
                                      "redo",
                                      "change_log",
                                      "recent_trees",
                                      "remove_recent_tree",
                                      "clear_recent_trees",
                                      "launch_preferences",
                                      "set_launch_preferences",
                                      "default_tree_path",
                                      "document_paths",
                                      "tree_browser",
                                      "reveal_path",
                                      "open_window",
                                      "list_windows",
                                      "focus_window",
                                      "zoom_window",
                                      "minimize_window",
                                      "close_window",
                                      "close_all_windows",
                                      "set_native_menu",
                                      "list_persons",
                                      "get_person",
                                      "search",
                                      "existing_persons",
                                      "create_person",
                                      "create_person_quick",
                                      "save_person",
                                      "delete_person",
                                      "force_delete_person",
                                      "merge_preview",
                                      "merge_persons",
                                      "find_duplicates",
                                      "find_individual_candidates",
                                      "person_usage",
                                      "person_tooltip",
                                      "person_portraits",
                                      "set_person_portrait",
                                      "home_person",
                                      "name_index_parts",
                                      "ancestor_tree",
                                      "descendant_tree",
                                      "family_group",
                                      "attach_relative",
                                      "set_parents",
                                      "link_spouse",
                                      "add_child_to_relationship",
                                      "remove_child_link",
                                      "update_child_link",
                                      "get_relationship",
                                      "update_relationship",
                                      "delete_relationship",
                                      "spouse_order",
                                      "set_spouse_order",
                                      "parent_nature_ambiguities",
                                      "mark_parent_nature_reviewed",
                                      "manage_relationships_list",
                                      "manage_relationships_apply",
                                      "add_fact",
                                      "update_fact",
                                      "delete_fact",
                                      "set_preferred_fact",
                                      "save_death_fact",
                                      "fact_notes",
                                      "list_fact_types",
                                      "save_fact_type",
                                      "delete_fact_type",
                                      "fact_type_usage",
                                      "fastfield_values",
                                      "add_note",
                                      "update_note",
                                      "delete_note",
                                      "notes_for",
                                      "get_record_note",
                                      "set_record_note",
                                      "list_tags",
                                      "create_tag",
                                      "link_tag",
                                      "unlink_tag",
                                      "tags_for",
                                      "list_tasks",
                                      "create_task",
                                      "update_task",
                                      "delete_task",
                                      "list_web_links",
                                      "save_web_link",
                                      "delete_web_link",
                                      "open_web_link",
                                      "resolve_targets",
                                      "attachment_counts",
                                      "list_master_sources",
                                      "create_master_source",
                                      "save_source",
                                      "delete_source",
                                      "replace_source",
                                      "source_citations",
                                      "source_bibliography",
                                      "list_repositories",
                                      "save_repository",
                                      "delete_repository",
                                      "replace_repository",
                                      "citations_for",
                                      "target_citations",
                                      "unlinked_citations",
                                      "create_citation",
                                      "save_citation",
                                      "delete_citation",
                                      "link_citation",
                                      "unlink_citation",
                                      "citation_usage",
                                      "copy_citation_data",
                                      "paste_citation",
                                      "save_citation_extra",
                                      "format_citation",
                                      "list_source_templates",
                                      "source_template_categories",
                                      "get_source_template",
                                      "set_source_template",
                                      "save_source_template_values",
                                      "save_source_with_template",
                                      "save_templated_citation",
                                      "create_custom_template",
                                      "delete_source_template",
                                      "list_places",
                                      "create_place",
                                      "save_place",
                                      "delete_place",
                                      "merge_places",
                                      "unmerge_places",
                                      "place_merges",
                                      "place_usage",
                                      "place_usage_scope",
                                      "place_suggestions",
                                      "place_check",
                                      "place_authority",
                                      "local_place_search",
                                      "place_resolution_preview",
                                      "place_resolution_apply",
                                      "list_media",
                                      "media_add",
                                      "media_for",
                                      "media_file",
                                      "media_thumbnail",
                                      "media_link",
                                      "media_remove_link",
                                      "save_media",
                                      "media_usage",
                                      "media_preview",
                                      "media_presentations",
                                      "media_save_presentation",
                                      "media_repair",
                                      "media_repair_batch",
                                      "media_repair_preview",
                                      "list_historical_events",
                                      "historical_events_within",
                                      "save_historical_event",
                                      "delete_historical_event",
                                      "date_check",
                                      "tools_date_difference",
                                      "tools_date_from_age",
                                      "tools_relationship",
                                      "tools_soundex",
                                      "find_replace_preview",
                                      "find_replace_apply",
                                      "convert_names_preview",
                                      "convert_names_apply",
                                      "sort_children_preview",
                                      "sort_children_apply",
                                      "reference_options",
                                      "set_reference_options",
                                      "smart_filters",
                                      "set_smart_filters",
                                      "evaluate_person_filter",
                                      "smart_filter_colors",
                                      "color_codes",
                                      "color_marks",
                                      "set_color_code",
                                      "clear_all_colors",
                                      "spell_languages",
                                      "spell_check_scan",
                                      "spell_suggestions",
                                      "spell_check_change",
                                      "spell_learn",
                                      "report_snapshot",
                                      "report_snapshot_parts",
                                      "report_snapshot_part",
                                      "report_snapshot_release",
                                      "report_supplement",
                                      "imported_publications",
                                      "report_export_csv",
                                      "report_export_pdf",
                                      "chart_export",
                                      "chart_export_png",
                                      "export_path_exists",
                                      "ui_setting_get",
                                      "ui_setting_set",
                                      "user_preferences",
                                      "set_user_preferences",
                                      "import_gedcom",
                                      "merge_gedcom",
                                      "preview_export",
                                      "export_gedcom",
                                      "migration_preview",
                                      "migration_create",
                                      "migration_execute",
                                      "archive_info",
                                      "backup_create",
                                      "backup_restore",
                                      "backup_status",
                                      "backup_info",
                                      "auto_backup_now",
                                      "auto_backup_tick",
                                      "choose_path",
                                      "choose_folder",
                                      "choose_tree_path",
                                      "check_for_updates",
                                      "answer_update_prompt",
                                      "update_prompt_needed",
                                      "update_progress",
                                      "answer_usage_prompt",
                                      "usage_prompt_needed",
                                      "track_ui_event",
                                      "report_ui_error"};

// These names are also in NAMES, so the comparison of the whole table covers them already. The
// separate list keeps a command from being dropped merely because no view calls it: a missing one
// is then named in the failure. A command that gains a caller in a view can leave this list, but
// must stay in NAMES.
constexpr std::string_view NEVER_CALLED[] = {"add_child_to_relationship",
                                             "citations_for",
                                             "create_citation",
                                             "create_master_source",
                                             "create_person_quick",
                                             "delete_relationship",
                                             "family_group",
                                             "import_gedcom",
                                             "link_spouse",
                                             "migration_execute",
                                             "person_usage",
                                             "save_source",
                                             "save_source_template_values",
                                             "save_templated_citation",
                                             "set_parents",
                                             "set_source_template",
                                             "source_template_categories"};

// Both sides are sorted before they are compared, so the order in which commands are registered
// does not matter. A command added to the program needs a new entry in NAMES and a new total here;
// one that is removed needs the reverse. A command missing from the table and a command too many
// in it both fail the same comparison.
TEST(CommandTable, HoldsExactlyTheCommandsPagesMayInvoke) {
  std::vector<std::string_view> expected(std::begin(NAMES), std::end(NAMES));
  std::ranges::sort(expected);
  // adjacent_find sees equal neighbours, so it finds repeated names only in a sorted list. A name
  // written twice in NAMES stops the test here, where the cause is plain, instead of showing up
  // below as two lists of different length.
  ASSERT_EQ(std::ranges::adjacent_find(expected), expected.end());
  std::vector<std::string_view> table;
  for (const auto& entry : commands::table()) table.push_back(entry.name);
  std::ranges::sort(table);
  EXPECT_EQ(table, expected);
  // The fixed total guards against a name that disappears from the table and from NAMES in the
  // same change, which the comparison above would accept.
  EXPECT_EQ(table.size(), 233u);
  // find() is the lookup by name, so this also shows that these names can be reached that way and
  // are not merely present in the list.
  for (auto name : NEVER_CALLED) EXPECT_TRUE(commands::find(commands::table(), name)) << name;
}

// One call and what it must answer: the exact reply, or its beginning when `reply` ends in "…".
// In a payload "$DIR" stands for the test's folder and "$TREE" for the open tree's id.
struct Case {
  // Must be a name in the command table: the handler does not answer an unknown one, and the test
  // call reports that as a failure of its own.
  std::string_view command;
  // JSON text of the arguments object. It is a std::string because fill() takes its own copy and
  // replaces the marks in it; commands without arguments are given "{}".
  std::string payload;
  // In the seeds of SetUp a lone "?" means that the call must succeed and its reply is not looked
  // at. expect_replies knows no such sign and would compare the question mark as text, so the
  // tables below use the ellipsis instead.
  std::string reply;
};

// The character takes several bytes in UTF-8, so its length has to come from size(); cutting one
// byte would leave part of it in the expected text.
constexpr std::string_view ELLIPSIS = "…";

// Tells whether a reply is the expected one. With `[{"id":26,…` the text before the ellipsis,
// `[{"id":26,`, must open the reply, and what follows is free. `[…` accepts any reply that opens
// an array. An ellipsis elsewhere than at the end has no special meaning and must be found in the
// reply as it stands.
bool matches(const std::string& reply, const std::string& expected) {
  if (expected.ends_with(ELLIPSIS)) {
    // The ellipsis itself is cut off before the comparison, since the reply does not contain it.
    return reply.starts_with(expected.substr(0, expected.size() - ELLIPSIS.size()));
  }
  // Without the ellipsis the whole text counts, so an expected "1" does not accept "12".
  return reply == expected;
}

// A window "main" with a tree holding a little of everything, made through the commands.
struct OnATree : ::testing::Test {
  // The private user folders are made once for all tests of this fixture and are in place before
  // the first test builds its tree. The tree and its folder, in contrast, are new for each test.
  static void SetUpTestSuite() { folders_ = new test_calls::PrivateUserFolders; }
  // Runs after the last test of the suite, when no TreeApp of this fixture is left that could
  // still use the folders.
  static void TearDownTestSuite() { delete folders_; }
  // Static because the two suite hooks are static and run without a fixture object. The suite owns
  // the object: it is created in SetUpTestSuite and deleted in TearDownTestSuite.
  static inline test_calls::PrivateUserFolders* folders_ = nullptr;

  // GoogleTest builds a new fixture object for each test, so ids start again at 1 and no table of
  // cases sees the edits of another. The numbers expected in the tables depend on this.
  TreeApp t;
  // Read at the end of SetUp, because the id is not known in advance. Until then it is empty, so a
  // payload with "$TREE" must not go through fill() before that point.
  std::string tree_id;

  // Prepares the tree in an order that the later tables rely on. The list of recent trees is
  // loaded from the test's own folder before new_tree runs, so the tree made here can be found in
  // it, as the recent_trees case expects. The seeds follow, then the media file, which needs a
  // path, and last the tree's id. A fatal failure in here makes GoogleTest skip the test body, so
  // no case runs on a half-filled tree.
  void SetUp() override {
    *t.state.recent.lock() = recent::RecentStore::load(t.dir.path() / "appdata");
    ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("Lee.kvr")).ok);
    // The order fixes the ids the tables use. Ann, Bo and Cy become persons 1, 2 and 3, and the
    // couple of Ann and Bo becomes relationship 1, to which Cy is added. Ann's birth date already
    // takes fact 1, so her residence is fact 2. These fifteen calls and the media_add below make
    // sixteen undo steps, which is why history_depth later answers [16,0]. A seed added, removed
    // or moved here shifts ids and step numbers in several tables.
    const Case seeds[] = {
        {"create_person", R"({"given":"Ann","surname":"Lee","sex":"F","birthDate":"1900"})", "1"},
        {"create_person", R"({"given":"Bo","surname":"Lee","sex":"M"})", "2"},
        {"create_person", R"({"given":"Cy","surname":"Lee","sex":"M"})", "3"},
        {"link_spouse", R"({"personId":1,"spouseId":2,"status":"married"})", "?"},
        {"add_child_to_relationship", R"({"relationshipId":1,"childId":3})", "null"},
        {"add_fact", R"({"input":{"owner":{"kind":"person","id":1},"tag":"RESI"}})", "?"},
        {"add_note", R"({"target":{"kind":"person","id":1},"text":"Met hr in 1920"})", "?"},
        {"create_tag", R"({"name":"Research"})", "?"},
        {"create_task", R"({"text":"Find the census"})", "?"},
        {"save_web_link",
         R"({"target":{"kind":"person","id":1},"title":"Archive","url":"https://example.org/"})",
         "?"},
        {"create_master_source", R"({"input":{"title":"Census"}})", "?"},
        {"create_citation", R"({"input":{"master_source_id":1,"page_number":"p. 2"}})", "?"},
        {"save_repository", R"({"input":{"id":0,"name":"State archive"}})", "?"},
        {"create_place", R"({"name":"Bergen, Norway"})", "?"},
        {"save_historical_event", R"({"input":{"name":"Moon landing","start_year":1969}})", "?"},
    };
    for (const auto& seed : seeds) {
      // The payload is sent without fill(), since the tree's id is still unknown; the seeds
      // therefore contain no marks.
      const Answer answer = t.run("main", seed.command, std::string(seed.payload));
      // Later seeds name the ids of earlier ones, so going on after a failed seed would only
      // produce errors that hide the first.
      ASSERT_TRUE(answer.ok) << seed.command << ": " << answer.text;
      // Replies are compared for the persons, whose ids the following seeds use, and for the child
      // link.
      if (seed.reply != "?") {
        EXPECT_EQ(answer.text, seed.reply) << seed.command;
      }
    }
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before media_add reads it. Its text is what the media_file case must get back, byte for
    // byte.
    std::ofstream(t.dir.path() / "letter.txt") << "Dear Ann";
    // Kept out of the seeds because its payload contains a path that is known only at run time.
    // The picture's place is taken by a plain text file, linked to Ann, so person_usage later
    // counts one medium for her.
    const Answer media = t.run("main", "media_add",
                               "{" + test_calls::text_arg("sourcePath", path("letter.txt")) +
                                   R"(,"target":{"kind":"person","id":1}})");
    ASSERT_TRUE(media.ok) << media.text;
    // Citation 1 comes from the seeds. Copying is used here because its reply carries the tree's
    // id beside the data; it adds no undo step, or the expected depth of sixteen would not hold.
    const Answer copied = t.run("main", "copy_citation_data", R"({"id":1})");
    ASSERT_TRUE(copied.ok) << copied.text;
    // paste_citation compares this id with the tree it is called on, so a fixed value in the table
    // could not work.
    tree_id = nlohmann::json::parse(copied.text)["tree_id"];
  }

  // Gives the full path of a name in the test's folder, for payloads that are put together in code
  // instead of being written with "$DIR".
  std::string path(std::string_view name) const { return t.path_of(name); }
  // Takes the payload by value and returns the changed copy, so the shared tables keep their marks
  // and can be used by another test with another folder. The value goes in as it is, without JSON
  // escaping, so it has to be text that can stand inside a JSON string. A payload without marks
  // comes back unchanged.
  std::string fill(std::string payload) const {
    for (auto [mark, value] :
         {std::pair<std::string_view, std::string>{"$DIR", t.dir.path()}, {"$TREE", tree_id}}) {
      // The search starts again from the beginning after each replacement, so a mark that occurs
      // several times is replaced everywhere. For the loop to end, a value must not contain its
      // own mark.
      for (auto at = payload.find(mark); at != std::string::npos; at = payload.find(mark)) {
        payload.replace(at, mark.size(), value);
      }
    }
    return payload;
  }
  // Runs the cases in order from `label`; each must answer its reply.
  void expect_replies(std::span<const Case> cases, std::string_view label = "main") {
    // The cases share one tree and later ones build on earlier ones. A failed case does not stop
    // the loop, so when several fail, the first is the one to look at: the others may merely
    // follow from it.
    for (const auto& c : cases) {
      const Answer answer = t.run(label, c.command, fill(c.payload));
      EXPECT_TRUE(answer.ok) << c.command << ": " << answer.text;
      // Only the file's bytes go as binary data; every other reply is JSON.
      EXPECT_EQ(answer.binary, c.command == "media_file") << c.command;
      // The message shows the reply together with the expectation, because a mismatch in a prefix
      // cannot be read from a plain true or false.
      EXPECT_TRUE(matches(answer.text, c.reply))
          << c.command << " answered " << answer.text << ", not " << c.reply;
    }
  }
};

}  // namespace

namespace {

// The tree, history and preference commands, through to closing the tree.
const std::vector<Case> TREE_AND_PREFERENCES = {
    {"change_log", R"({"limit":2,"offset":0})", R"([{"id":26,…)"},
    {"history_depth", "{}", "[16,0]"},
    {"redo", "{}", "null"},
    {"home_person", "{}", "1"},
    {"ui_setting_set", R"({"name":"view.last","value":"people"})", "null"},
    {"ui_setting_get", R"({"name":"view.last"})", R"("people")"},
    {"set_launch_preferences", R"({"preferences":{}})", "null"},
    {"launch_preferences", "{}", R"({"reopen_last_tree":true,"check_for_updates":fal…)"},
    {"remove_recent_tree", R"({"path":"/not/listed.kvr"})", "null"},
    {"recent_trees", "{}", R"([{"path":"…)"},
    {"clear_recent_trees", "{}", "null"},
    {"save_tree", "{}", "null"},
    {"set_privatized", R"({"on":false})", "false"},
    {"tree_info", "{}", R"({"path":"…)"},
    {"startup_error", "{}", "null"},
    {"document_paths", "{}", R"({"folder":"…)"},
    {"default_tree_path", R"({"name":"Holm"})", R"("…)"},
    {"usage_prompt_needed", "{}", "false"},
    {"answer_usage_prompt", R"({"share":false})", "null"},
    {"close_tree", "{}", "null"},
};

// The order of the table matters. history_depth is asked before any case edits the tree, so it
// shows the sixteen steps of SetUp, and redo has nothing to do and answers null. ui_setting_get
// reads what the case before it stored. recent_trees comes after the removal of a path that was
// not listed, which is no failure, and before the list is cleared. close_tree stands last, because
// the commands that need a tree would be refused after it.
TEST_F(OnATree, TreeAndPreferenceCommandsAnswer) { expect_replies(TREE_AND_PREFERENCES); }

// Trace of the ids: SetUp leaves three persons, so create_person, create_person_quick and
// save_person give 4, 5 and 6, and attach_relative makes Liv Berg person 7. Person 4 is merged
// into 2 before that. set_parents names Bo and Ann, who are a couple already, and answers their
// relationship 1 instead of making another; link_spouse for Cy alone makes relationship 2. Ann's
// usage shows two facts, birth and residence, and no citation, because the seeded one has no
// target.
const std::vector<Case> PEOPLE_AND_FAMILIES = {
    {"get_person", R"({"id":1})", R"({"id":1,…)"},
    {"list_persons", R"({"query":""})", R"([{"id":1,"display_name":"Ann Lee","sex":"Female"…)"},
    {"existing_persons", R"({"ids":[1,99]})", "[1]"},
    {"person_usage", R"({"id":1})", R"({"facts":2,"notes":1,"citations":0,"media":1,"pa…)"},
    {"person_tooltip", R"({"personId":1})", R"({"name":"Ann Lee","birth_date":"1900","birth_pla…)"},
    {"name_index_parts", R"({"ids":[1]})", R"([{"id":1,"sex":"F","given":"Ann","surname":"Lee"…)"},
    {"find_duplicates", "{}", "[]"},
    {"find_individual_candidates", R"({"property":"NAME"})",
     R"([{"id":1,"display_name":"Ann Lee","birth":"1900"…)"},
    {"get_relationship", R"({"id":1})", R"({"relationship":{"id":1,"person1_id":1,"person2_…)"},
    {"parent_nature_ambiguities", "{}", "[]"},
    {"spouse_order", R"({"personId":1})", R"([{"relationship_id":1,"spouse_id":2,"name":"Bo L…)"},
    {"person_portraits", R"({"personIds":[1]})", "[]"},
    {"family_group", R"({"personId":1})", R"({"person":{"id":1,"display_name":"Ann Lee","sex"…)"},
    {"ancestor_tree", R"({"personId":3,"depth":2})",
     R"({"person":{"id":3,"display_name":"Cy Lee","sex":…)"},
    {"descendant_tree", R"({"personId":1})",
     R"({"person":{"id":1,"display_name":"Ann Lee","sex"…)"},
    {"create_person", R"({"given":"Dag","surname":"Lee","sex":"M"})", "4"},
    {"create_person_quick", R"({"given":"Eva","surname":"Lee","sex":"F"})", "5"},
    {"save_person", R"({"input":{"names":[{"given":"Ida","surname":"Holm"}],"sex":"Female"}})",
     "6"},
    {"merge_preview", R"({"keep":2,"duplicate":4})",
     R"({"keep":{"id":2,"display_name":"Bo Lee","sex":"M…)"},
    {"merge_persons", R"({"keep":2,"duplicate":4})",
     R"({"moved_facts":0,"dropped_duplicate_facts":0,"mo…)"},
    {"add_child_to_relationship", R"({"relationshipId":1,"childId":5})", "null"},
    {"update_child_link", R"({"childId":5,"relationshipId":1})", "null"},
    {"remove_child_link", R"({"childId":5,"relationshipId":1})", "null"},
    {"set_parents", R"({"childId":6,"fatherId":2,"motherId":1})", "1"},
    {"link_spouse", R"({"personId":3,"status":"married"})", "2"},
    {"update_relationship", R"({"id":1})", "null"},
    {"attach_relative",
     R"({"request":{"person_id":3,"role":"spouse","first":{"name":"Liv Berg","sex":"F"},"nature":"birth","status":"married"}})",
     "7"},
    {"set_spouse_order", R"({"personId":1,"relationshipIds":[1]})", "0"},
    {"set_person_portrait", R"({"personId":1})", "null"},
    {"delete_relationship", R"({"id":2})", "null"},
    {"force_delete_person", R"({"id":5})", "null"},
    {"delete_person", R"({"id":6})", "null"},
};

// The reading cases come first, while the tree still holds exactly what SetUp made. The deletions
// come last: relationship 2 and persons 5 and 6 were all made by cases of the same table, so
// removing them leaves the seeded family alone. The link of child 5 is added, changed and removed
// in that order, since each of the later two needs it to exist.
TEST_F(OnATree, PeopleAndFamilyCommandsAnswer) { expect_replies(PEOPLE_AND_FAMILIES); }

// SetUp leaves facts 1 and 2, so add_fact answers 3 and the death fact 4. The death fact's reply
// also lists relationship 1, Bo's with Ann. The note, tag and task made here are each the second
// of their kind. The new fact type is sent without a tag, and "Voyage" gets the tag "_VOYAGE".
// Ann's attachment counts show no task, because the seeded task has no target.
const std::vector<Case> FACTS_NOTES_TAGS_TASKS = {
    {"list_fact_types", "{}", R"([{"tag":"ADDR","name":"Address","class":"person_…)"},
    {"fact_type_usage", "{}", R"([{"id":44,"tag":"ADDR","name":"Address","class":…)"},
    {"notes_for", R"({"target":{"kind":"person","id":1}})",
     R"([{"id":1,"target":{"kind":"person","id":1},"cate…)"},
    {"fact_notes", R"({"factId":2})", "[]"},
    {"get_record_note", R"({"kind":"master_source","id":1})", "null"},
    {"list_tags", "{}", R"([{"id":1,"name":"Research","color":null,"emphasi…)"},
    {"tags_for", R"({"target":{"kind":"person","id":1}})", "[]"},
    {"list_tasks", "{}", R"([{"id":1,"target":null,"category":0,"priority":1…)"},
    {"resolve_targets", R"({"targets":[{"kind":"person","id":1}]})",
     R"([{"target":{"kind":"person","id":1},"label":"Ann…)"},
    {"attachment_counts", R"({"target":{"kind":"person","id":1}})",
     R"({"notes":1,"tasks_open":0,"tasks_total":0,"web_l…)"},
    {"add_fact", R"({"input":{"owner":{"kind":"person","id":2},"tag":"OCCU"}})", "3"},
    {"update_fact", R"({"id":2,"input":{"owner":{"kind":"person","id":1},"tag":"RESI"}})", "null"},
    {"save_death_fact",
     R"({"input":{"owner":{"kind":"person","id":2},"tag":"DEAT","date_text":"1950"}})",
     R"({"id":4,"relationships":[1]})"},
    {"set_preferred_fact", R"({"id":2})", "null"},
    {"save_fact_type", R"({"input":{"name":"Voyage","class":"person_event"}})", R"("_VOYAGE")"},
    {"add_note", R"({"target":{"kind":"person","id":2},"text":"Sailor"})", "2"},
    {"update_note", R"({"id":1,"text":"Met her in 1920"})", "null"},
    {"set_record_note", R"({"kind":"master_source","id":1,"text":"Film 12"})", "1"},
    {"create_tag", R"({"name":"Verify"})", "2"},
    {"link_tag", R"({"tagId":1,"target":{"kind":"person","id":1}})", "null"},
    {"unlink_tag", R"({"tagId":1,"target":{"kind":"person","id":1}})", "null"},
    {"create_task", R"({"text":"Write to the archive","category":2})", "2"},
    {"update_task", R"({"id":1,"complete":true})", "null"},
    {"delete_task", R"({"id":1})", "null"},
    {"delete_note", R"({"id":1})", "null"},
    {"delete_fact", R"({"id":2})", "null"},
};

// Reads run before edits, and the seeded task, note and residence are deleted last, after the
// cases that update them. The tag is linked before it is unlinked. The note's text is corrected
// here, yet the spelling table still finds the old text, since that test starts from a tree of its
// own.
TEST_F(OnATree, FactNoteTagAndTaskCommandsAnswer) { expect_replies(FACTS_NOTES_TAGS_TASKS); }

// Source 2 is made by create_master_source and 3 by save_source; 3 is then replaced by 2 and 2 is
// deleted, and the next source still gets 4. Citations run 1 from SetUp, then 2, 3, the pasted 4
// and the templated 5. The paste sends no data, so the citation is read again by its id. With the
// format "{year} census" and the year 1910, the bibliography text becomes "1910 census".
const std::vector<Case> SOURCES_CITATIONS_TEMPLATES = {
    {"list_master_sources", "{}", R"([{"id":1,"title":"Census","author":null,"publish…)"},
    {"source_citations", R"({"sourceId":1})",
     R"([{"guidance":null,"id":1,"master_source_id":1,"m…)"},
    {"source_bibliography", "{}", R"([{"source_id":1,"template_id":null,"category":nu…)"},
    {"list_repositories", "{}", R"([{"id":1,"name":"State archive","contact":null,"…)"},
    {"citations_for", R"({"target":{"kind":"person","id":1}})", "[]"},
    {"target_citations", R"({"target":{"kind":"person","id":1}})", "[]"},
    {"unlinked_citations", "{}", R"([{"guidance":null,"id":1,"master_source_id":1,"m…)"},
    {"citation_usage", R"({"id":1})", "[]"},
    {"list_source_templates", "{}", R"([{"bibliography_format":"{person}, gravestone in…)"},
    {"source_template_categories", "{}", R"(["cemetery","census","church","compiled","digita…)"},
    {"get_source_template", R"({"sourceId":1})",
     R"({"template_id":null,"field_values":{},"conflicts…)"},
    {"create_master_source", R"({"input":{"title":"Parish register"}})", "2"},
    {"save_source", R"({"input":{"title":"Church book"}})", "3"},
    {"replace_source", R"({"id":3,"with":2})", "null"},
    {"delete_source", R"({"id":2})", "null"},
    {"save_repository", R"({"input":{"id":0,"name":"Parish office"}})", "2"},
    {"replace_repository", R"({"id":2,"with":1})", "null"},
    {"delete_repository", R"({"id":1})", "null"},
    {"create_citation", R"({"input":{"master_source_id":1,"page_number":"p. 3"}})", "2"},
    {"save_citation", R"({"input":{"master_source_id":1,"page_number":"p. 4"}})", "3"},
    {"save_citation_extra", R"({"id":1,"extra":{"web_address":"https://example.org/"}})", "null"},
    {"link_citation", R"({"id":1,"target":{"kind":"person","id":1},"certainty":0})", "null"},
    {"unlink_citation", R"({"id":1,"target":{"kind":"person","id":1}})", "null"},
    {"copy_citation_data", R"({"id":1})", R"({"data":{"abbreviated":null,"certainty":0,"comme…)"},
    {"paste_citation", R"({"id":1,"expectedTreeId":"$TREE","target":{"kind":"person","id":2}})",
     "4"},
    {"delete_citation", R"({"id":3})", "null"},
    {"create_custom_template",
     R"({"template":{"id":"my-census","name":"Household census","category":"Census","fields":[{"key":"year","label":"Year","field_type":"text"}],"bibliography_format":"{year} census"}})",
     R"("my-census")"},
    {"format_citation", R"({"templateId":"my-census","fieldValues":{"year":"1910"}})",
     R"({"bibliography":"1910 census","full":"1910 censu…)"},
    {"set_source_template", R"({"sourceId":1,"templateId":"my-census"})", "null"},
    {"save_source_template_values", R"({"sourceId":1,"fieldValues":{"year":"1910"}})", "null"},
    {"save_source_with_template",
     R"({"input":{"title":"Census 1920"},"templateId":"my-census","fieldValues":{"year":"1920"}})",
     "4"},
    {"save_templated_citation",
     R"({"masterSourceId":1,"templateId":"my-census","fieldValues":{"year":"1910"}})", "5"},
    {"create_custom_template",
     R"({"template":{"id":"my-diary","name":"Diary","category":"Family","fields":[],"bibliography_format":"Diary"}})",
     R"("my-diary")"},
    {"delete_source_template", R"({"templateId":"my-diary"})", "null"},
};

// The custom template "my-census" has to exist before the cases that format with it or attach it
// to a source. A second template, "my-diary", is made just to be deleted, since by then sources
// and a citation are tied to the first. Repository 2 is replaced by 1 before 1 is deleted, and the
// citation is linked to Ann before it is unlinked.
TEST_F(OnATree, SourceCitationRepositoryAndTemplateCommandsAnswer) {
  expect_replies(SOURCES_CITATIONS_TEMPLATES);
}

// The merge is number 19 because it is the nineteenth step on this tree: sixteen from SetUp, then
// create_place, save_place and merge_places. unmerge_places has to name that number, so an extra
// edit placed earlier in the table, or another seed, changes it in both cases. place_merges is
// asked twice, empty before the merge and with one entry after it. media_file must come before the
// repair, though both lead to the same text.
const std::vector<Case> PLACES_AND_MEDIA = {
    {"list_places", "{}", R"([{"id":1,"name":"Bergen, Norway","display_name":…)"},
    {"place_merges", "{}", "[]"},
    {"place_usage", R"({"id":1})", "[]"},
    {"place_usage_scope", R"({"ids":[1]})", "[]"},
    {"place_authority", R"({"id":1})", R"({"standardized_name":"","locality_verified":fals…)"},
    {"place_resolution_preview", "{}", R"([{"id":1,"original":"Bergen, Norway","standardiz…)"},
    {"place_suggestions", R"({"query":"Ber"})",
     R"([{"name":"Bergen, Norway","source":"tree","id":1…)"},
    {"place_check", R"({"text":"Bergen, Norway"})",
     R"({"normalized":"Bergen, Norway","country_code":"N…)"},
    {"local_place_search", R"({"query":"Bergen"})",
     R"([{"label":"Bergen, Vestland, Norway","latitude":…)"},
    {"list_media", "{}", R"([{"id":1,"file_name":"media/…)"},
    {"media_preview", R"({"id":1})", R"({"edits":{"rotation":0,"left":0.0,"top":0.0,"rig…)"},
    {"media_file", R"({"id":1})", "Dear Ann"},
    {"media_presentations", "{}", R"([{"id":1,"categories":[],"edits":{"rotation":0,"…)"},
    {"media_usage", R"({"id":1})", R"([{"kind":"person","id":1,"person_id":1,"person_n…)"},
    {"create_place", R"({"name":"Oslo, Norway"})", "2"},
    {"save_place", R"({"input":{"id":2,"name":"Oslo, Norway"}})", "null"},
    {"merge_places", R"({"keep":1,"duplicate":2})", "null"},
    {"place_merges", "{}", R"([{"seq":19,"label":"Bergen, Norway / Oslo, Norwa…)"},
    {"unmerge_places", R"({"seq":19})", "null"},
    {"place_resolution_apply", R"({"rows":[]})", "0"},
    {"delete_place", R"({"id":2})", "null"},
    {"save_media", R"({"id":1,"caption":"Letter","private":false})", "null"},
    {"media_link", R"({"id":1,"target":{"kind":"person","id":2}})", "null"},
    {"media_remove_link", R"({"mediaId":1,"target":{"kind":"person","id":2}})", "null"},
    {"media_repair", R"({"id":1,"sourcePath":"$DIR/letter.txt"})", "null"},
    {"media_repair_batch", R"({"rows":[]})", "0"},
};

// Place 2 goes through its whole life here: made, saved, merged into 1, split off again and
// deleted. The last step relies on the split, which brings the place back. Bo is linked to the
// medium before that link is removed. The two batch cases send no rows and answer 0, which shows
// that an empty batch is no failure.
TEST_F(OnATree, PlaceAndMediaCommandsAnswer) { expect_replies(PLACES_AND_MEDIA); }

// An age of 50 after a birth in 1950 covers 1 Jan 2000, for a birth on the first day, to 30 Dec
// 2001, the last day before someone born on 31 Dec 1950 turns 51. "Lee" has the soundex code L000:
// the first letter stays, the vowels give no digit, and zeros fill the rest. In "Met hr in 1920"
// the word "hr" starts at 4 and ends before 6, so the end is not included.
const std::vector<Case> TOOLS_REPORTS_SPELLING = {
    {"tools_relationship", R"({"first":1,"second":3})",
     R"({"first":{"id":1,"display_name":"Ann Lee","sex":…)"},
    {"tools_date_from_age", R"({"date":"1950","years":50,"direction":"event"})",
     R"({"range":"BET 1 Jan 2000 AND 30 Dec 2001","estim…)"},
    {"tools_date_difference", R"({"first":"1900","second":"1950"})",
     R"({"exact":false,"approximate":false,"reversed":fa…)"},
    {"tools_soundex", R"({"name":"Lee"})", R"({"code":"L000","matches":[{"id":1,"display_name"…)"},
    {"date_check", R"({"text":"1 Jan 1900"})",
     R"({"normalized":"1 Jan 1900","error":null,"notes":…)"},
    {"export_path_exists", R"({"path":"$DIR/none.pdf"})", "false"},
    {"report_export_pdf", R"({"path":"$DIR/r.pdf","bytes":[37,80,68,70,45,10,37,37,69,79,70,10]})",
     "null"},
    {"report_export_csv", R"({"path":"$DIR/r.csv","csv":"a,b\n"})", "null"},
    {"chart_export", R"({"path":"$DIR/c.svg","svg":"<svg/>"})", "null"},
    {"chart_export_png", R"({"path":"$DIR/c.png","bytes":[137,80,78,71,13,10,26,10]})", "null"},
    {"imported_publications", "{}", "[]"},
    {"report_supplement", R"({"parts":[]})", "{}"},
    {"report_snapshot", "{}", R"({"people":[{"id":1,…)"},
    {"report_snapshot_parts", "{}", R"({"handle":1,"parts":1})"},
    {"report_snapshot_part", R"({"handle":1,"index":0})", R"({"people":[{"id":1,…)"},
    {"report_snapshot_release", R"({"handle":1})", "null"},
    {"reference_options", "{}", R"({"individual":{"enabled":false,"format":"number"…)"},
    {"compact_file", "{}", R"({"bytes_before":…)"},
    {"sort_children_preview", "{}", "[]"},
    {"color_marks", "{}", "[]"},
    {"color_codes", "{}", "[]"},
    {"smart_filter_colors", "{}", "[]"},
    {"evaluate_person_filter", R"({"conditions":[]})", R"({"ids":[],"descriptions":[]})"},
    {"find_replace_preview", R"({"request":{"find":"Lee","fields":["surname"]}})",
     R"([{"field":"surname","field_label":"Surname","id"…)"},
    {"spell_languages", "{}", R"({"available":true,"languages":[…)"},
    {"spell_suggestions", R"({"text":"helo","start":0,"end":4})", "[…"},
    {"fastfield_values", R"({"field":"surname","prefix":"L"})", R"(["Lee"])"},
    {"set_reference_options", R"({"options":{}})", "null"},
    {"sort_children_apply", "{}", "0"},
    {"convert_names_apply", R"({"case":"upper"})", "3"},
    {"set_color_code",
     R"({"personId":1,"scheme":"person","colors":["red"],"includeDescendants":false})",
     R"([{"personId":1,"scheme":"person","colors":["red"…)"},
    {"clear_all_colors", "{}", "null"},
    {"set_smart_filters", R"({"filters":[],"label":"Clear filters"})", "[]"},
    {"find_replace_apply", R"({"request":{"find":"LEE","fields":["surname"]}})", "3"},
    {"spell_check_change",
     R"({"field":"note","id":1,"start":4,"end":6,"word":"hr","replacement":"her"})",
     R"("Met her in 1920")"},
};

// Several cases depend on the change of case in the middle. The preview and the type-ahead values
// see "Lee"; convert_names_apply then changes the three names to capitals, and the later
// replacement has to look for "LEE" and finds three. The report snapshot is requested in parts
// before part 0 is read, and its handle is released last. The colour lists are empty until
// set_color_code runs, and a person filter without conditions gives nobody, not everybody.
TEST_F(OnATree, ToolReportEditToolAndSpellingCommandsAnswer) {
  expect_replies(TOOLS_REPORTS_SPELLING);
}

// The new event gets id 27, so twenty-six ids were taken before, one of them by the moon landing
// of SetUp; the others belong to events the tree starts with, such as the French Revolution with
// id 1. save_web_link with an existing id changes that link and answers the same id. Negative
// years are accepted as the start of a range.
const std::vector<Case> WEB_LINKS_AND_EVENTS = {
    {"list_web_links", R"({"target":{"kind":"person","id":1}})",
     R"([{"id":1,"target":{"kind":"person","id":1},"titl…)"},
    {"list_historical_events", "{}", R"([{"id":1,"name":"French Revolution","start_year"…)"},
    {"historical_events_within", R"({"from":-500,"to":2000})",
     R"([{"id":1,"name":"French Revolution","start_year"…)"},
    {"open_web_link", R"({"id":1})", "null"},
    {"save_web_link", R"({"id":1,"title":"State archive","url":"https://example.org/a"})", "1"},
    {"delete_web_link", R"({"id":1})", "null"},
    {"save_historical_event", R"({"input":{"name":"Apollo 12","start_year":1969}})", "27"},
    {"delete_historical_event", R"({"id":1})", "null"},
};

// The web link is opened before it is changed and deleted last. The deletion of event 1 shows that
// an event the tree came with can be removed like one the user added.
TEST_F(OnATree, WebLinkAndHistoricalEventCommandsAnswer) { expect_replies(WEB_LINKS_AND_EVENTS); }

// undo answers the label of the newest step. That is still the one of media_save_presentation,
// although other cases run between the two: applying no relationship keys, learning a word and the
// preview leave no step behind. An editing case inserted before undo would change the expected
// label. The depth of the edit history is thus checked here without being asked for.
const std::vector<Case> TREE_SEARCH_AND_REVIEW = {
    {"search", R"({"query":"Lee"})", R"({"people":[{"id":…)"},
    {"mark_parent_nature_reviewed", R"({"childId":3,"relationshipId":1})", "null"},
    {"media_repair_preview", R"({"folder":"$DIR"})", "[]"},
    {"media_save_presentation",
     R"({"input":{"id":1,"categories":["letters"],"edits":{"rotation":90,"left":0.0,"top":0.0,"right":0.0,"bottom":0.0}}})",
     "null"},
    {"manage_relationships_list", R"({"group":"couple","relType":"spouse"})",
     R"([{"key":{"kind":"couple","relationship_id":1},"p…)"},
    {"manage_relationships_apply", R"({"keys":[]})", "0"},
    {"spell_learn", R"({"word":"Kivora","language":"xx_XX"})", "null"},
    {"spell_check_scan", R"({"areas":["notes"]})", "[]"},
    {"convert_names_preview", R"({"case":"lower"})",
     R"([{"name_id":1,"person_id":1,"person":"Ann Lee","…)"},
    {"smart_filters", "{}", "[]"},
    {"undo", "{}", R"("Edit media categories and image")"},
    {"open_tree", R"({"path":"$DIR/Lee.kvr"})", R"({"path":"…)"},
    {"new_tree", R"({"path":"$DIR/Holm.kvr","name":"Holm family"})", R"({"path":"…)"},
};

// open_tree and new_tree stand last because they change which tree the window shows. Opening names
// the file that is open already, and new_tree then makes a second file in the same folder. Cases
// that use the seeded records must come before them.
TEST_F(OnATree, TreeSearchRelationshipSpellingMediaAndFilterCommandsAnswer) {
  expect_replies(TREE_SEARCH_AND_REVIEW);
}

// Commands that need no tree, or make one: they answer as they do with a tree.
constexpr std::string_view WITHOUT_A_TREE[] = {
    "set_launch_preferences", "launch_preferences", "remove_recent_tree", "recent_trees",
    "clear_recent_trees", "startup_error", "default_tree_path", "usage_prompt_needed",
    "answer_usage_prompt", "place_check", "local_place_search", "tools_date_from_age",
    "tools_date_difference", "date_check", "export_path_exists", "report_export_pdf",
    "report_export_csv", "chart_export", "chart_export_png", "spell_languages", "spell_suggestions",
    "spell_learn", "open_tree", "new_tree",
    // The soundex code is answered with no matches, and closing no tree is no failure.
    "tools_soundex", "close_tree"};

// Runs the valid payloads of all eight tables again from a window that has no tree. Because their
// arguments can be read, each call gets as far as looking for the tree and must be refused with
// the same words. A command that works without a tree has to be listed above, or it fails here; a
// new case in any of the tables is covered without further work.
TEST_F(OnATree, AWindowWithoutATreeIsToldSoOnceItsArgumentsAreRead) {
  // The list holds pointers, since an initializer list of the vectors themselves would copy them
  // all.
  for (const auto* cases :
       {&TREE_AND_PREFERENCES, &PEOPLE_AND_FAMILIES, &FACTS_NOTES_TAGS_TASKS,
        &SOURCES_CITATIONS_TEMPLATES, &PLACES_AND_MEDIA, &TOOLS_REPORTS_SPELLING,
        &WEB_LINKS_AND_EVENTS, &TREE_SEARCH_AND_REVIEW}) {
    for (const auto& c : *cases) {
      // open_tree and new_tree are among those left out. If they ran, this window would get a tree
      // and the cases after them would no longer be refused.
      if (std::ranges::find(WITHOUT_A_TREE, c.command) != std::end(WITHOUT_A_TREE)) continue;
      // Marks are filled in here as well, so that a payload is the same as in the successful run
      // and the missing tree is the one difference.
      EXPECT_EQ(t.run("tree-9", c.command, fill(c.payload)), (Answer{false, "no tree is open"}))
          << c.command;
    }
  }
}

// Gives the full rejection for an argument that cannot be read. With "limit", "change_log" and a
// reason it is "invalid args `limit` for command `change_log`: " followed by the reason. Tables
// can therefore hold the reason alone, and a change to the common wording is made in one place.
std::string argument_error(std::string_view key, std::string_view command,
                           std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

// An absent key is reported in the same frame, with a reason that repeats both names: "invalid
// args `limit` for command `change_log`: command change_log missing required key limit". This
// differs from a key that is present but null, which gets an "invalid type: unit value" reason.
std::string missing(std::string_view key, std::string_view command) {
  return argument_error(key, command,
                        fmt::format("command {} missing required key {}", command, key));
}

// The first argument of each command sent wrong, alone, from a window without a tree: the
// argument is named before the tree is looked for.
struct ArgumentCase {
  // The name takes part in the expected text too, not just in the call.
  std::string_view command;
  // The wrong argument has to be the first key, written directly after the opening brace and
  // quote, because the test cuts its name out at that position.
  std::string_view payload;
  // The part after the common opening words; argument_error puts the argument and the command in
  // front of it.
  std::string_view reason;
};

// Values are chosen to have the wrong type for the argument: text where a number is read, a number
// where text or an object is read, and an object where a list is read. Two entries differ.
// 2147483648 is one more than the largest i32, so its type is right and the reason says "invalid
// value". The template of create_custom_template may be any value, so leaving it out is the way to
// make its reading fail.
const ArgumentCase FIRST_ARGUMENT_ERRORS[] = {
    // Command wrappers and the tree, history and preference commands
    {"change_log", R"({"limit":"x"})", "invalid type: string \"x\", expected i64"},
    {"backup_info", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"ui_setting_set", R"({"name":5})", "invalid type: integer `5`, expected a string"},
    {"ui_setting_get", R"({"name":5})", "invalid type: integer `5`, expected a string"},
    {"set_launch_preferences", R"({"preferences":5})",
     "invalid type: integer `5`, expected struct LaunchPreferences"},
    {"remove_recent_tree", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"set_privatized", R"({"on":"x"})", "invalid type: string \"x\", expected a boolean"},
    {"default_tree_path", R"({"name":5})", "invalid type: integer `5`, expected a string"},
    {"answer_usage_prompt", R"({"share":"x"})", "invalid type: string \"x\", expected a boolean"},
    // People and family commands
    {"get_person", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"list_persons", R"({"query":5})", "invalid type: integer `5`, expected a string"},
    {"existing_persons", R"({"ids":{}})", "invalid type: map, expected a sequence"},
    {"create_person", R"({"given":5})", "invalid type: integer `5`, expected a string"},
    {"create_person_quick", R"({"given":5})", "invalid type: integer `5`, expected a string"},
    {"save_person", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_person", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"force_delete_person", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"person_usage", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"person_tooltip", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"name_index_parts", R"({"ids":{}})", "invalid type: map, expected a sequence"},
    {"find_duplicates", R"({"limit":"x"})", "invalid type: string \"x\", expected i64"},
    {"find_individual_candidates", R"({"property":5})",
     "invalid type: integer `5`, expected a string"},
    {"merge_preview", R"({"keep":"x"})", "invalid type: string \"x\", expected i64"},
    {"merge_persons", R"({"keep":"x"})", "invalid type: string \"x\", expected i64"},
    {"get_relationship", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"link_spouse", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"update_relationship", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_relationship", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"set_parents", R"({"childId":"x"})", "invalid type: string \"x\", expected i64"},
    {"add_child_to_relationship", R"({"relationshipId":"x"})",
     "invalid type: string \"x\", expected i64"},
    {"update_child_link", R"({"childId":"x"})", "invalid type: string \"x\", expected i64"},
    {"remove_child_link", R"({"childId":"x"})", "invalid type: string \"x\", expected i64"},
    {"attach_relative", R"({"request":5})",
     "invalid type: integer `5`, expected struct AttachRelative"},
    {"parent_nature_ambiguities", R"({"childId":"x"})", "invalid type: string \"x\", expected i64"},
    {"spouse_order", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"set_spouse_order", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"person_portraits", R"({"personIds":{}})", "invalid type: map, expected a sequence"},
    {"set_person_portrait", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"family_group", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"ancestor_tree", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"descendant_tree", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    // Fact, note, tag and task commands
    {"add_fact", R"({"input":5})", "invalid type: integer `5`, expected struct FactInput"},
    {"update_fact", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"save_death_fact", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"set_preferred_fact", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_fact", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"save_fact_type", R"({"tag":5})", "invalid type: integer `5`, expected a string"},
    {"delete_fact_type", R"({"tag":5})", "invalid type: integer `5`, expected a string"},
    {"notes_for", R"({"target":5})", "invalid type: integer `5`, expected struct LinkTarget"},
    {"fact_notes", R"({"factId":"x"})", "invalid type: string \"x\", expected i64"},
    {"add_note", R"({"target":5})", "invalid type: integer `5`, expected struct LinkTarget"},
    {"update_note", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_note", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"get_record_note", R"({"kind":5})", "invalid type: integer `5`, expected a string"},
    {"set_record_note", R"({"kind":5})", "invalid type: integer `5`, expected a string"},
    {"tags_for", R"({"target":5})", "invalid type: integer `5`, expected struct LinkTarget"},
    {"create_tag", R"({"name":5})", "invalid type: integer `5`, expected a string"},
    {"link_tag", R"({"tagId":"x"})", "invalid type: string \"x\", expected i64"},
    {"unlink_tag", R"({"tagId":"x"})", "invalid type: string \"x\", expected i64"},
    {"list_tasks", R"({"target":5})", "invalid type: integer `5`, expected struct LinkTarget"},
    {"create_task", R"({"text":5})", "invalid type: integer `5`, expected a string"},
    {"update_task", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_task", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"resolve_targets", R"({"targets":{}})", "invalid type: map, expected a sequence"},
    {"attachment_counts", R"({"target":5})",
     "invalid type: integer `5`, expected struct LinkTarget"},
    // Source, citation, repository and template commands
    {"create_master_source", R"({"input":5})",
     "invalid type: integer `5`, expected struct MasterSourceInput"},
    {"save_source", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_source", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"replace_source", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"source_citations", R"({"sourceId":"x"})", "invalid type: string \"x\", expected i64"},
    {"save_repository", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_repository", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"replace_repository", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"citations_for", R"({"target":5})", "invalid type: integer `5`, expected struct LinkTarget"},
    {"target_citations", R"({"target":5})",
     "invalid type: integer `5`, expected struct LinkTarget"},
    {"citation_usage", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"create_citation", R"({"input":5})",
     "invalid type: integer `5`, expected struct CitationInput"},
    {"save_citation", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"save_citation_extra", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_citation", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"link_citation", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"unlink_citation", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"copy_citation_data", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"paste_citation", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"get_source_template", R"({"sourceId":"x"})", "invalid type: string \"x\", expected i64"},
    {"set_source_template", R"({"sourceId":"x"})", "invalid type: string \"x\", expected i64"},
    {"save_source_template_values", R"({"sourceId":"x"})",
     "invalid type: string \"x\", expected i64"},
    {"save_source_with_template", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"create_custom_template", R"({})",
     "command create_custom_template missing required key template"},
    {"delete_source_template", R"({"templateId":5})",
     "invalid type: integer `5`, expected a string"},
    {"format_citation", R"({"templateId":5})", "invalid type: integer `5`, expected a string"},
    {"save_templated_citation", R"({"masterSourceId":"x"})",
     "invalid type: string \"x\", expected i64"},
    // Place and media commands
    {"list_places", R"({"limit":"x"})", "invalid type: string \"x\", expected i64"},
    {"create_place", R"({"name":5})", "invalid type: integer `5`, expected a string"},
    {"save_place", R"({"input":5})", "invalid type: integer `5`, expected struct Place"},
    {"delete_place", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"merge_places", R"({"keep":"x"})", "invalid type: string \"x\", expected i64"},
    {"unmerge_places", R"({"seq":"x"})", "invalid type: string \"x\", expected i64"},
    {"place_usage", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"place_usage_scope", R"({"ids":{}})", "invalid type: map, expected a sequence"},
    {"place_authority", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"place_resolution_apply", R"({"rows":{}})", "invalid type: map, expected a sequence"},
    {"place_suggestions", R"({"query":5})", "invalid type: integer `5`, expected a string"},
    {"place_check", R"({"text":5})", "invalid type: integer `5`, expected a string"},
    {"local_place_search", R"({"query":5})", "invalid type: integer `5`, expected a string"},
    {"media_preview", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"media_file", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"media_usage", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"save_media", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"media_link", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"media_remove_link", R"({"mediaId":"x"})", "invalid type: string \"x\", expected i64"},
    {"media_repair", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"media_repair_batch", R"({"rows":{}})", "invalid type: map, expected a sequence"},
    // Tool, report, edit-tool, spelling and type-ahead commands
    {"tools_relationship", R"({"first":"x"})", "invalid type: string \"x\", expected i64"},
    {"tools_date_from_age", R"({"date":5})", "invalid type: integer `5`, expected a string"},
    {"tools_date_difference", R"({"first":5})", "invalid type: integer `5`, expected a string"},
    {"tools_soundex", R"({"name":5})", "invalid type: integer `5`, expected a string"},
    {"date_check", R"({"text":5})", "invalid type: integer `5`, expected a string"},
    {"export_path_exists", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"report_export_pdf", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"report_export_csv", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"chart_export", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"chart_export_png", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"report_supplement", R"({"parts":{}})", "invalid type: map, expected a sequence"},
    {"report_snapshot_part", R"({"handle":"x"})", "invalid type: string \"x\", expected i64"},
    {"report_snapshot_release", R"({"handle":"x"})", "invalid type: string \"x\", expected i64"},
    {"set_reference_options", R"({"options":5})",
     "invalid type: integer `5`, expected struct ReferenceOptions"},
    {"convert_names_apply", R"({"case":5})",
     "invalid type: integer `5`, expected variant identifier"},
    {"set_color_code", R"({"personId":"x"})", "invalid type: string \"x\", expected i64"},
    {"set_smart_filters", R"({"filters":{}})", "invalid type: map, expected a sequence"},
    {"evaluate_person_filter", R"({"conditions":{}})", "invalid type: map, expected a sequence"},
    {"find_replace_preview", R"({"request":5})",
     "invalid type: integer `5`, expected struct FindReplace"},
    {"find_replace_apply", R"({"request":5})",
     "invalid type: integer `5`, expected struct FindReplace"},
    {"spell_suggestions", R"({"text":5})", "invalid type: integer `5`, expected a string"},
    {"spell_check_change", R"({"field":5})",
     "invalid type: integer `5`, expected variant identifier"},
    {"fastfield_values", R"({"field":5})", "invalid type: integer `5`, expected a string"},
    // Web link and historical event commands
    {"list_web_links", R"({"target":5})", "invalid type: integer `5`, expected struct LinkTarget"},
    {"save_web_link", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_web_link", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"open_web_link", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"historical_events_within", R"({"from":2147483648})",
     "invalid value: integer `2147483648`, expected i32"},
    {"save_historical_event", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    {"delete_historical_event", R"({"id":"x"})", "invalid type: string \"x\", expected i64"},
    // Tree, search, relationship, spelling, media and filter command wrappers
    {"open_tree", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"new_tree", R"({"path":5})", "invalid type: integer `5`, expected a string"},
    {"search", R"({"query":5})", "invalid type: integer `5`, expected a string"},
    {"mark_parent_nature_reviewed", R"({"childId":"x"})",
     "invalid type: string \"x\", expected i64"},
    {"media_repair_preview", R"({"folder":5})", "invalid type: integer `5`, expected a string"},
    {"media_save_presentation", R"({"input":5})",
     "invalid type: integer `5`, expected struct Presentation"},
    {"manage_relationships_list", R"({"group":5})",
     "invalid type: integer `5`, expected variant identifier"},
    {"manage_relationships_apply", R"({"keys":{}})", "invalid type: map, expected a sequence"},
    {"spell_learn", R"({"word":5})", "invalid type: integer `5`, expected a string"},
    {"spell_check_scan", R"({"areas":{}})", "invalid type: map, expected a sequence"},
    {"convert_names_preview", R"({"case":5})",
     "invalid type: integer `5`, expected variant identifier"},
};

// Fixes two orders at once. An unreadable argument is reported before the missing tree, since the
// window has none. And the first argument is reported before later ones that are absent:
// save_person is sent a wrong `id` without its `input`, and the rejection names `id`. A command
// that reads its arguments in another order fails here.
TEST_F(OnATree, TheFirstArgumentIsReportedBeforeAnythingElse) {
  for (const auto& c : FIRST_ARGUMENT_ERRORS) {
    // The key is taken from the payload instead of being written a second time. In `{"limit":"x"}`
    // it starts at position 2 and the next quote is at 7, so five characters are taken. The empty
    // object has no key to cut out, and its one case is create_custom_template, hence the fixed
    // name.
    const auto key = c.payload == "{}" ? std::string_view("template")
                                       : c.payload.substr(2, c.payload.find('"', 2) - 2);
    // The window label is one that has never opened a tree. With a tree the calls would still
    // fail, but they would not show which check comes first.
    const Answer answer = t.run("tree-9", c.command, std::string(c.payload));
    // The whole answer is compared, so a success with the same text, or an added word in the
    // message, fails as well.
    EXPECT_EQ(answer, (Answer{false, argument_error(key, c.command, c.reason)}));
  }
}

// How arguments are read: what counts as none, which type each command reads under a shared
// key, and what a wrapper leaves to its body. `reply` ends in "…" where only its start counts.
struct EdgeCase {
  // May appear in several cases; they run in the order written and on the same tree.
  std::string_view command;
  // May contain the same marks as the payloads above and is filled in before the call.
  std::string payload;
  // Stated apart from the reply, because the text alone does not tell an answer from a rejection.
  bool ok;
  // For a rejection this is the whole message, mostly built with argument_error() or missing(), so
  // the exact wording is part of what is checked.
  std::string reply;
};

// Goes beyond the first argument and the plain type errors. Limits are tried one step outside the
// range: 9223372036854775808 is one above the largest i64, 2147483648 one above the largest i32,
// and 256 one above a byte. The largest unsigned 64-bit number, 18446744073709551615, is still
// accepted as a depth. Whole numbers written with a fraction, such as 20.0, are refused where an
// i64 is read.
TEST_F(OnATree, ArgumentsAreReadAsEachCommandDeclaresThem) {
  // Rejected cases must leave nothing behind, and some later replies show it: the citation with a
  // number among its field values is refused, so the next one that is saved gets id 2, directly
  // after the seeded one. The setting is stored and then cleared with null before it is read,
  // which makes the null of ui_setting_get meaningful. Optional arguments accept both null and
  // absence, as `limit` of find_duplicates and `depth` of ancestor_tree do, while required ones
  // refuse the two with different messages.
  const EdgeCase cases[] = {
      {"change_log", "{}", false, missing("limit", "change_log")},
      {"change_log", R"({"limit":20.0,"offset":0})", false,
       argument_error("limit", "change_log", "invalid type: floating point `20.0`, expected i64")},
      {"change_log", R"({"limit":20,"offset":0})", true, R"([{"id":…)"},
      // A missing or null value deletes the setting; a number is no text.
      {"ui_setting_set", R"({"name":"view.last","value":"people"})", true, "null"},
      {"ui_setting_set", R"({"name":"view.last","value":null})", true, "null"},
      {"ui_setting_get", R"({"name":"view.last"})", true, "null"},
      {"ui_setting_set", R"({"name":"view.last"})", true, "null"},
      {"ui_setting_set", R"({"name":"view.last","value":5})", false,
       argument_error("value", "ui_setting_set", "invalid type: integer `5`, expected a string")},
      {"set_privatized", R"({"on":"true"})", false,
       argument_error("on", "set_privatized",
                      R"(invalid type: string "true", expected a boolean)")},
      // Extra keys are ignored; keys are matched exactly.
      {"get_person", R"({"id":1,"label":"main","Id":7})", true, R"({"id":1,…)"},
      {"person_tooltip", R"({"personid":1})", false, missing("personId", "person_tooltip")},
      {"get_person", R"({"id":"1"})", false,
       argument_error("id", "get_person", R"(invalid type: string "1", expected i64)")},
      {"get_person", R"({"id":9223372036854775808})", false,
       argument_error("id", "get_person",
                      "invalid value: integer `9223372036854775808`, expected i64")},
      {"list_persons", R"({"query":"","limit":1})", true, R"([{"id":1,…)"},
      {"list_persons", R"({"limit":1})", false, missing("query", "list_persons")},
      {"existing_persons", R"({"ids":[]})", true, "[]"},
      {"existing_persons", R"({"ids":null})", false,
       argument_error("ids", "existing_persons", "invalid type: unit value, expected a sequence")},
      {"find_duplicates", R"({"limit":null})", true, "[]"},
      // A depth is a count: no sign, no fraction; none gives the body's default.
      {"ancestor_tree", R"({"personId":3,"depth":-1})", false,
       argument_error("depth", "ancestor_tree", "invalid value: integer `-1`, expected usize")},
      {"ancestor_tree", R"({"personId":3,"depth":2.5})", false,
       argument_error("depth", "ancestor_tree",
                      "invalid type: floating point `2.5`, expected usize")},
      {"descendant_tree", R"({"personId":1,"depth":-1})", false,
       argument_error("depth", "descendant_tree", "invalid value: integer `-1`, expected usize")},
      {"ancestor_tree", R"({"personId":3,"depth":null})", true, R"({"person":{"id":3,…)"},
      {"descendant_tree", R"({"personId":1,"depth":18446744073709551615})", true,
       R"({"person":{"id":1,…)"},
      {"link_spouse", R"({"personId":3})", false, missing("status", "link_spouse")},
      // "category" is a number for tasks and text for notes.
      {"create_task", R"({"text":"Call","category":"2"})", false,
       argument_error("category", "create_task", R"(invalid type: string "2", expected i64)")},
      {"add_note", R"({"target":{"kind":"person","id":1},"text":"x","category":2})", false,
       argument_error("category", "add_note", "invalid type: integer `2`, expected a string")},
      {"update_fact",
       R"({"id":2,"input":{"owner":{"kind":"person","id":1},"tag":"RESI"},"preserveDate":"yes"})",
       false,
       argument_error("preserveDate", "update_fact",
                      R"(invalid type: string "yes", expected a boolean)")},
      {"save_death_fact",
       R"({"id":null,"input":{"owner":{"kind":"person","id":3},"tag":"DEAT","date_text":"1990"}})",
       true, R"({"id":…)"},
      {"delete_fact", R"({"id":null})", false,
       argument_error("id", "delete_fact", "invalid type: unit value, expected i64")},
      {"delete_fact_type", R"({"tag":null})", false,
       argument_error("tag", "delete_fact_type", "invalid type: unit value, expected a string")},
      {"save_fact_type", R"({"tag":null,"input":{"name":"Voyage","class":"person_event"}})", true,
       R"("_VOYAGE")"},
      {"link_tag", R"({"tagId":4.0,"target":{"kind":"person","id":1}})", false,
       argument_error("tagId", "link_tag", "invalid type: floating point `4.0`, expected i64")},
      {"attachment_counts", R"({"target":null})", false,
       argument_error("target", "attachment_counts",
                      "invalid type: unit value, expected struct LinkTarget")},
      {"list_tasks", R"({"target":null})", true, R"([{"id":1,…)"},
      {"resolve_targets", R"({"targets":{"kind":"person","id":1}})", false,
       argument_error("targets", "resolve_targets", "invalid type: map, expected a sequence")},
      {"create_tag", R"({"name":"  "})", false, "Tag name is required"},
      // "fieldValues" holds text; it is optional only when saving a citation.
      {"save_citation", R"({"input":{"master_source_id":1},"fieldValues":{"page":12}})", false,
       argument_error("fieldValues", "save_citation",
                      "invalid type: integer `12`, expected a string")},
      {"save_citation", R"({"id":null,"input":{"master_source_id":1},"fieldValues":{"page":"12"}})",
       true, "2"},
      {"format_citation", R"({"templateId":"x","fieldValues":null})", false,
       argument_error("fieldValues", "format_citation",
                      "invalid type: unit value, expected a map")},
      {"link_citation", R"({"id":1,"target":{"kind":"person","id":1}})", false,
       missing("certainty", "link_citation")},
      {"paste_citation", R"({"id":1,"data":null,"target":null})", false,
       missing("expectedTreeId", "paste_citation")},
      {"replace_source", R"({"id":1,"with":"5"})", false,
       argument_error("with", "replace_source", R"(invalid type: string "5", expected i64)")},
      // The template is any value; the body refuses what is no template.
      {"create_custom_template", R"({"template":null})", false, "bad template: …"},
      {"create_custom_template", "{}", false, missing("template", "create_custom_template")},
      {"list_places", R"({"limit":10000})", true, R"([{"id":1,…)"},
      {"save_media", R"({"id":1,"caption":null})", false, missing("private", "save_media")},
      {"media_remove_link", R"({"mediaId":1,"target":null})", false,
       argument_error("target", "media_remove_link",
                      "invalid type: unit value, expected struct LinkTarget")},
      {"merge_places", R"({"keep":2.0,"duplicate":1})", false,
       argument_error("keep", "merge_places", "invalid type: floating point `2.0`, expected i64")},
      // The date check answers every outcome; it never rejects an entry.
      {"date_check", R"({"text":""})", true, R"({"normalized":null,"error":null,"notes":[]})"},
      {"date_check", R"({"text":"32 Foo 1900"})", true, R"({"normalized":null,"error":"…)"},
      {"date_check", R"({"text":"1 Jan 1900","monthFirst":null})", true,
       R"({"normalized":"1 Jan 1900","error":null,"notes":[]})"},
      {"report_export_pdf", R"({"path":"$DIR/r.pdf","bytes":[1,256]})", false,
       argument_error("bytes", "report_export_pdf", "invalid value: integer `256`, expected u8")},
      {"tools_date_from_age", R"({"date":"1900","years":1,"direction":"death"})", false,
       argument_error("direction", "tools_date_from_age",
                      "unknown variant `death`, expected `birth` or `event`")},
      {"spell_languages", "{}", true, R"({"available":true,…)"},
      {"historical_events_within", R"({"from":2147483648,"to":2000})", false,
       argument_error("from", "historical_events_within",
                      "invalid value: integer `2147483648`, expected i32")},
      {"historical_events_within", R"({"from":-500,"to":-400})", true, "[]"},
      {"delete_historical_event", R"({"id":"7"})", false,
       argument_error("id", "delete_historical_event",
                      R"(invalid type: string "7", expected i64)")},
      {"save_web_link", R"({"id":null,"target":null,"title":"A","url":"https://example.org/"})",
       false, "Choose the record this web link belongs to"},
      {"save_web_link", R"({"target":{"kind":"person","id":1},"url":"https://example.org/"})",
       false, missing("title", "save_web_link")},
      {"mark_parent_nature_reviewed", R"({"childId":3})", false,
       missing("relationshipId", "mark_parent_nature_reviewed")},
      {"search", R"({"query":"Lee","limit":8.5})", false,
       argument_error("limit", "search", "invalid type: floating point `8.5`, expected i64")},
      {"manage_relationships_list", R"({"group":"couples","relType":"spouse"})", false,
       argument_error("group", "manage_relationships_list", "unknown variant `couples`…")},
  };
  // Success and text are checked one after the other without stopping, so a case that succeeds
  // where it should be refused shows its reply too.
  for (const auto& c : cases) {
    // Called from the window that has the tree: here a rejection comes from the arguments or from
    // the command's own checks, not from a missing tree.
    const Answer answer = t.run("main", c.command, fill(c.payload));
    EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.payload << ": " << answer.text;
    // Matching by prefix serves the rejections too: "bad template: …" fixes the opening words and
    // leaves the parser's own explanation open.
    EXPECT_TRUE(matches(answer.text, c.reply))
        << c.command << " " << c.payload << " answered " << answer.text << ", not " << c.reply;
  }
}

// A new tree with three edits: three steps to undo, none to redo, and then nothing left.
TEST(History, DepthRedoAndUndoOfNothingAnswerWithoutFailing) {
  // A bare TreeApp instead of the filled fixture, so that the history starts empty and the numbers
  // can be counted by hand.
  TreeApp t;
  ASSERT_TRUE(t.run("main", "new_tree", t.path_arg("a.kvr")).ok);
  // Three separate calls make three steps, since each command that creates a person can be undone
  // by itself.
  for (const char* given : {"Ann", "Bo", "Cy"}) {
    // Doubled braces are how fmt writes a literal brace; the single pair in the middle takes the
    // given name.
    ASSERT_TRUE(t.run("main", "create_person_quick",
                      fmt::format(R"({{"given":"{}","surname":"Lee","sex":"U"}})", given))
                    .ok);
  }
  // The pair is the number of steps to undo followed by the number to redo.
  EXPECT_EQ(t.run("main", "history_depth"), (Answer{true, "[3,0]"}));
  // Nothing has been undone yet, so redo has no step to take and answers null instead of a label.
  EXPECT_EQ(t.run("main", "redo"), (Answer{true, "null"}));
  // Each undo moves one step to the other side: [3,0] becomes [2,1], then [1,2], then [0,3]. A
  // failure stops the test, because the checks below need all three.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.run("main", "undo").ok);
  // With the history used up, undo answers null as a success, so a page can call it without asking
  // for the depth first.
  EXPECT_EQ(t.run("main", "undo"), (Answer{true, "null"}));
  // The extra undo changed nothing: all three steps are still there to redo.
  EXPECT_EQ(t.run("main", "history_depth"), (Answer{true, "[0,3]"}));
}

// Covers the default of 100, which also applies to an explicit null, and the ceiling of 500 that a
// larger request is cut to without an error. Both numbers can be seen just because more people
// match than either allows.
TEST(Search, TheLimitIsAHundredUnlessGivenAndNeverAboveFiveHundred) {
  test_calls::EditTree t;
  // 520 people share the surname that is searched for, twenty more than the ceiling. With 500 or
  // fewer, a missing ceiling would go unnoticed.
  for (int i = 0; i < 520; ++i) t.person(fmt::format("Ann{}", i), "Lee");
  // Returns how many people a search lists. The payload is passed on as given, so the absent limit
  // and the null limit are really different requests.
  auto found = [&](std::string_view payload) {
    const Answer answer = t.run("main", "search", std::string(payload));
    EXPECT_TRUE(answer.ok) << answer.text;
    // A failed search is read as an empty list, so the test reports a count of 0 beside the
    // failure instead of ending in a parse exception on the error text.
    return nlohmann::json::parse(answer.ok ? answer.text : R"({"people":[]})")["people"].size();
  };
  EXPECT_EQ(found(R"({"query":"Lee"})"), 100u);
  EXPECT_EQ(found(R"({"query":"Lee","limit":null})"), 100u);
  // The request asks for far more than there are people, so the count can stop at 500 only because
  // of the ceiling.
  EXPECT_EQ(found(R"({"query":"Lee","limit":5000})"), 500u);
}

// The edits whose wrappers announce the change: one "tree-changed", sent before the answer,
// to every window sharing the tree; none when the edit fails.
TEST(Changed, ComesOnceBeforeTheAnswerAndOnlyOnSuccess) {
  // The order of events is what matters here, so the test watches the application handle at the
  // moment of the answer, not just afterwards.
  test_calls::EditTree t;
  // A second window opens the same file, which makes it share the tree. Without it the list of
  // windows in the event would have one entry and could not show that all sharing windows are
  // named.
  ASSERT_TRUE(t.run("tree-2", "open_tree", t.path_arg("a.kvr")).ok);
  const auto ann = t.person("Ann", "Lee");
  // Gives clear_all_colors a colour to remove. This call announces a change too, which is why the
  // events are cleared inside the loop before each command.
  ASSERT_TRUE(t.run("main", "set_color_code",
                    fmt::format(R"({{"personId":{},"scheme":"person","colors":["red"],)"
                                R"("includeDescendants":false}})",
                                ann))
                  .ok);
  // Adding a command to this list may also need a payload below; one that is not mentioned there
  // is called without arguments.
  for (std::string_view command : {"clear_all_colors", "sort_children_apply",
                                   "set_reference_options", "convert_names_apply"}) {
    // Forgets the events of the preparation and of the previous command, so that the count below
    // belongs to one command alone.
    t.app.clear();
    // A copy of the events sent up to the answer. It is declared inside the loop and so starts
    // empty for each command.
    std::vector<HeadlessApp::Event> seen_at_answer;
    std::optional<Answer> answer;
    // The call is built by hand because the usual helper returns the answer after the fact, when
    // it can no longer be told whether the event or the answer came first.
    Invoke in;
    in.command = std::string(command);
    // Two of the four commands have an argument they cannot do without; the others get an empty
    // object.
    in.payload =
        *kvr_core::json::parse_arguments(command == "set_reference_options" ? R"({"options":{}})"
                                         : command == "convert_names_apply" ? R"({"case":"title"})"
                                                                            : "{}");
    in.label = "main";
    // Needed here: a command that announces a change is refused when it has no application handle.
    in.app = &t.app;
    // The responder captures local variables by reference, so it must run while this round of the
    // loop is still active. That holds for commands that answer before the handler returns; a
    // long-running one that answers from its worker must not be added to this list.
    in.responder = Responder([&](Answer a) {
      // Taken before the answer is stored, so it holds exactly what a page could have received by
      // the time the answer reaches it.
      seen_at_answer = t.app.events();
      answer = std::move(a);
    });
    ASSERT_TRUE(run::invoke_handler(&t.state, in, commands::table()));
    // The optional is still empty if the command did not answer within the call, which this
    // separates from an answer that reports a failure.
    ASSERT_TRUE(answer && answer->ok) << command;
    // One event in total: a change announced by both the wrapper and the body would count as two.
    ASSERT_EQ(t.tree_changes(), 1u) << command;
    // Equal sizes mean that nothing was sent after the answer. Had the announcement come late, the
    // copy would hold none and the full list one. It also ensures that back() below has an element
    // to return.
    ASSERT_EQ(seen_at_answer.size(), t.app.events().size()) << command;
    EXPECT_EQ(seen_at_answer.back().name, "tree-changed");
    // The windows are listed with the calling one included, so the page that made the edit
    // refreshes by the same event as the others.
    EXPECT_EQ(seen_at_answer.back().payload, R"({"windows":["main","tree-2"]})") << command;
  }
  // The successful rounds above have left an event behind, which would be counted in the last
  // check.
  t.app.clear();
  // A window without a tree is the simplest way to make these edits fail after their arguments
  // have been read.
  EXPECT_EQ(t.run("tree-9", "sort_children_apply"), (Answer{false, "no tree is open"}));
  EXPECT_EQ(t.run("tree-9", "clear_all_colors"), (Answer{false, "no tree is open"}));
  // A refused edit must stay silent, or the windows would reload a tree that did not change.
  EXPECT_EQ(t.tree_changes(), 0u);
}

// The page gets null as a plain acknowledgement, and no tree has to be open for the call.
TEST(Updates, TheCheckFromThePageAnswersNull) {
  TreeApp t;
  EXPECT_EQ(t.run("main", "check_for_updates"), (Answer{true, "null"}));
}

}  // namespace

/*
 * Tests saving, deleting and replacing master sources and repositories, including what hangs on
 * them: notes, media links, tasks, web links, kept GEDCOM data and citation texts generated from
 * templates. A test usually builds the rows, takes a text copy of the tables, runs one workflow
 * and checks its effects, then undoes it and expects the same copy again. Refused or failing edits
 * are held to a stricter comparison that includes the journal. Setup steps that should not trigger
 * a workflow's side effects are written with SQL.
 */
#include <gtest/gtest.h>

#include "citation_fixture.hpp"
#include "kvr_store/sources/record_notes.hpp"
#include "kvr_store_testing/connection.hpp"
#include "sources/citations_db.hpp"
#include "sources/master_sources_db.hpp"

namespace kvr_store {
namespace {

using kvr_core::model::Repository;
using kvr_core::source_templates::ValueMap;
using test::error_text;
using test::ok;
using test::titled;

// Everything a source or repository edit can reach.
constexpr std::initializer_list<const char*> SOURCE_TABLES = {"master_source",
                                                              "repository",
                                                              "citation",
                                                              "citation_link",
                                                              "media_item",
                                                              "media_link",
                                                              "task",
                                                              "web_link",
                                                              "record_note",
                                                              "setting",
                                                              "source_template_link",
                                                              "source_template_legacy",
                                                              "source_template_conflict"};

Repository named(const std::string& name) {
  Repository input;
  input.name = name;
  return input;
}

class MasterSources : public test::CitationTest {
 protected:
  // The journal is left out on purpose: undo restores the records but leaves its own traces in the
  // journal, so this is the text to compare after an undo.
  std::string rows() { return test::table_state(connection(store), SOURCE_TABLES); }
  // For edits that must write nothing, the journal has to be unchanged as well.
  std::string rows_and_journal() {
    return rows() + test::table_state(connection(store), test::JOURNAL_TABLES);
  }
  // The highest seq belongs to the newest entry, so this must be read before a later edit adds
  // another.
  std::string last_label() {
    return text_of("SELECT label FROM op_history ORDER BY seq DESC LIMIT 1");
  }
  std::string title_of(std::int64_t id) {
    return text_of("SELECT title FROM master_source WHERE id=" + std::to_string(id));
  }
  // A citation of the source whose texts its template generated.
  std::int64_t generated_citation(std::int64_t source_id, const std::string& page) {
    // The page goes in twice, once as the citation's own column and once as the value the template
    // fills in.
    CitationInput input;
    input.master_source_id = source_id;
    input.page_number = page;
    return ok(workflows::save_citation_impl(store, std::nullopt, input, std::nullopt,
                                            ValueMap{{"page", page}}, std::nullopt, false));
  }
  // Inserted with SQL and without template values, so it does not count as generated and there is
  // no text to regenerate.
  std::int64_t plain_citation(std::int64_t source_id) {
    return exec_id("INSERT INTO citation(master_source_id, page_number) VALUES(" +
                   std::to_string(source_id) + ",'p')");
  }
  std::int64_t media_link(std::int64_t item, const std::string& kind, std::int64_t id) {
    return exec_id("INSERT INTO media_link(media_item_id, target_kind, target_id) VALUES(" +
                   std::to_string(item) + ",'" + kind + "'," + std::to_string(id) + ")");
  }
  // The text is stored through the workflow, so notes set up here also add to the journal; take
  // the comparison copy afterwards.
  void note(const std::string& kind, std::int64_t id, const std::string& text) {
    ok(workflows::set_record_note_with(store, kind, id, text, std::nullopt, std::nullopt));
  }
  // A record note, a media link, a task, a web link and kept GEDCOM data.
  void hang_everything_on(const std::string& kind, std::int64_t id, const std::string& tag) {
    note(kind, id, tag + " note");
    // Only sources get a media link; for repositories this step is skipped, and tests must not
    // expect one.
    if (kind == "master_source") media_link(media(tag + ".jpg"), kind, id);
    attach("task", kind, id, ",text", ",'" + tag + " task'");
    attach("web_link", kind, id, ",url", ",'https://" + tag + ".example'");
    // The data is kept as a setting, which the tests read back under "gedcom-extra:", the kind and
    // the id.
    set_extra(kind, id, tag + " extra");
  }
};

using Failure = std::function<Result<std::int64_t>(Store&)>;

TEST_F(MasterSources, RefusedEditsWriteNothing) {
  const auto other = ok(store.create_master_source(titled("Other")));
  // Two citations make the source undeletable and fix the number in the expected message.
  plain_citation(source);
  plain_citation(source);
  const auto repo = ok(workflows::save_repository(store, std::nullopt, named("Archive")));
  // The repository has to be in use by a source for its deletion to be refused.
  ok(connection(store).execute("UPDATE master_source SET repository_id=?1 WHERE id=?2",
                               {repo, other}));
  // Id 999 stands for a record that does not exist. The cases share one store, so a case that
  // wrote something would also disturb those after it.
  const struct {
    Failure call;
    std::string message;
  } cases[] = {
      {[](Store& s) { return workflows::save_source(s, std::nullopt, titled(" \t ")); },
       "Source title is required"},
      {[](Store& s) { return workflows::save_source(s, 999, titled("Gone")); },
       "Source no longer exists"},
      {[&](Store& s) { return workflows::delete_source(s, source); },
       "Source has 2 citations. Remove those citations first."},
      {[&](Store& s) { return workflows::replace_source(s, source, source); },
       "Choose a different source"},
      {[&](Store& s) { return workflows::replace_source(s, 999, source); },
       "Source no longer exists"},
      {[&](Store& s) { return workflows::replace_source(s, source, 999); },
       "Replacement source no longer exists"},
      {[](Store& s) { return workflows::save_repository(s, std::nullopt, Repository{}); },
       "Repository name is required"},
      {[&](Store& s) { return workflows::save_repository(s, 999, named("Gone")); },
       "Repository no longer exists"},
      {[&](Store& s) { return workflows::delete_repository(s, repo); },
       "Repository is used by a source; detach it there first"},
      {[&](Store& s) { return workflows::replace_repository(s, repo, repo); },
       "Choose a different repository"},
      {[&](Store& s) { return workflows::replace_repository(s, 999, repo); },
       "Repository no longer exists"},
      {[&](Store& s) { return workflows::replace_repository(s, repo, 999); },
       "Replacement repository no longer exists"},
  };
  // Taken once for all cases, so the store must still equal this first copy after the last
  // refusal.
  const auto before = rows_and_journal();
  for (const auto& c : cases) {
    EXPECT_EQ(error_text(c.call(store)), c.message);
    EXPECT_EQ(rows_and_journal(), before) << c.message;
  }
}

TEST_F(MasterSources, SavingASourceStoresTheTrimmedTitleAndRegeneratesItsCitations) {
  // A new source gets the trimmed title, as an edited one does.
  const auto created = ok(workflows::save_source(store, std::nullopt, titled("  Parish book ")));
  EXPECT_EQ(title_of(created), "Parish book");
  // The change log must carry the trimmed title too, not the text as it was typed.
  EXPECT_EQ(text_of("SELECT detail FROM change_log WHERE entity='master_source' AND entity_id=" +
                    std::to_string(created)),
            "Parish book");
  EXPECT_EQ(last_label(), "Save source");

  use_template(source, R"({"year":"1900"})");
  // The text is built from the source's title, the template's year and the citation's page, in
  // that order: "Census", "1900" and "3".
  const auto citation = generated_citation(source, "3");
  EXPECT_EQ(citation_column(citation, "footnote"), "Census, 1900, p. 3");
  const auto before = rows();
  MasterSourceInput input = titled(" Census 1900 ");
  input.author = "Clerk";
  // Only the source is saved here, yet the citation's footnote must follow. " Census 1900 " is
  // trimmed first, so the new text starts "Census 1900, 1900": the title and then the unchanged
  // year value.
  EXPECT_EQ(ok(workflows::save_source(store, source, input)), source);
  EXPECT_EQ(title_of(source), "Census 1900");
  EXPECT_EQ(citation_column(citation, "footnote"), "Census 1900, 1900, p. 3");
  // A single undo must bring back both the source's fields and the regenerated citation text.
  undo();
  EXPECT_EQ(rows(), before);
}

TEST_F(MasterSources, DeletingASourceTakesWhatHangsOnItAndUndoBringsItBack) {
  use_template(source);
  hang_everything_on("master_source", source, "s");
  // The source has no citations, which the deletion requires; everything else attached to it is in
  // this copy.
  const auto before = rows();
  EXPECT_EQ(ok(workflows::delete_source(store, source)), source);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM master_source WHERE id=" + std::to_string(source)), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM source_template_link"), 0);
  for (const char* table : {"record_note", "media_link", "task", "web_link"})
    EXPECT_EQ(count_of(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  // The kept GEDCOM data is tied to the source by its key alone, so it has to be removed
  // explicitly or it would outlive the record.
  EXPECT_EQ(ok(store.get_setting("gedcom-extra:master_source:" + std::to_string(source))),
            std::nullopt);
  // Deleting the source removes the link but not the media item, which may be used elsewhere.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_item"), 1);
  EXPECT_EQ(last_label(), "Delete source");
  undo();
  EXPECT_EQ(rows(), before);
  // A source that is already gone deletes nothing and journals nothing.
  redo();
  const auto journal = entries();
  // Deleting an absent source still returns the id, so a caller cannot tell from the result
  // whether a row was removed.
  EXPECT_EQ(ok(workflows::delete_source(store, source)), source);
  EXPECT_EQ(entries(), journal);
}

TEST_F(MasterSources, ReplacingASourceMovesEverythingAndUndoRestoresEveryRow) {
  const auto kept = ok(store.create_master_source(titled("Census copy")));
  // Both sources use the same template with different years, so the footnotes show whose values a
  // text was built from.
  use_template(source, R"({"year":"1900"})");
  use_template(kept, R"({"year":"1910"})");
  // Three citations cover the cases: a generated one that moves, a plain one that moves, and a
  // generated one that already belongs to the replacement.
  const auto moved = generated_citation(source, "1");
  const auto own = plain_citation(source);
  const auto stays = generated_citation(kept, "2");
  // The plain citation is linked to a person to check that the link survives the move to another
  // source.
  ok(workflows::link_citation(store, own, add_person("Ann", "Lee"),
                              kvr_core::model::LinkTargetKind::Person, 2));
  hang_everything_on("master_source", source, "old");
  note("master_source", kept, "kept note");
  // One media item is linked to both sources; moving the old link as it stands would give the
  // replacement the same item twice.
  const auto shared = media("shared.jpg");
  const auto old_shared = media_link(shared, "master_source", source);
  const auto kept_shared = media_link(shared, "master_source", kept);
  // The replacement's texts are regenerated from its values; the moved ones stay as they were.
  ok(connection(store).execute("UPDATE master_source SET title='Census 1910' WHERE id=?1", {kept}));

  const auto before = rows();
  EXPECT_EQ(ok(workflows::replace_source(store, source, kept)), kept);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM master_source WHERE id=" + std::to_string(source)), 0);
  // The three are the two moved citations and the one the replacement already had.
  EXPECT_EQ(
      count_of("SELECT COUNT(*) FROM citation WHERE master_source_id=" + std::to_string(kept)), 3);
  // The moved citation loses its generated mark, so later edits of the replacement will not
  // overwrite the text it was saved with.
  EXPECT_EQ(citation_column(moved, "template_generated"), "NULL");
  EXPECT_EQ(citation_column(moved, "footnote"), "Census, 1900, p. 1");
  // The new title and the replacement's own year 1910 appear, which shows that the text was
  // rebuilt during the replacement.
  EXPECT_EQ(citation_column(stays, "footnote"), "Census 1910, 1910, p. 2");
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM citation_link WHERE citation_id=" + std::to_string(own)),
            1);
  // The media item linked to both keeps the replacement's link; the other link moves.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_link WHERE id=" + std::to_string(old_shared)), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_link WHERE id=" + std::to_string(kept_shared)), 1);
  // The two links are the moved one for old.jpg and the replacement's own one for shared.jpg.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM media_link WHERE target_id=" + std::to_string(kept)), 2);
  for (const char* table : {"task", "web_link"})
    EXPECT_EQ(count_of(std::string("SELECT COUNT(*) FROM ") + table +
                       " WHERE target_kind='master_source' AND target_id=" + std::to_string(kept)),
              1)
        << table;
  // Notes are joined and not overwritten: the replacement's comes first, then a blank line and the
  // old source's.
  EXPECT_EQ(ok(workflows::get_record_note(store, "master_source", kept))->text,
            "kept note\n\nold note");
  EXPECT_EQ(ok(store.get_setting("gedcom-extra:master_source:" + std::to_string(source))),
            std::nullopt);
  EXPECT_EQ(last_label(), "Replace source");
  // This copy is needed because redo must reproduce the replaced state exactly, row ids included
  // where the tables hold them.
  const auto after = rows();
  undo();
  EXPECT_EQ(rows(), before);
  redo();
  EXPECT_EQ(rows(), after);
}

TEST_F(MasterSources, RepositoriesSaveInTheirOwnColumnsAndRegenerateTheirSources) {
  // Each field has a different value, so a swapped column would show when the record is read back.
  // The id starts as 0 and is filled in after saving, so that the whole record can be compared.
  Repository input{0, "Archive", "Clerk", "1 High St", "555", "a@example.org"};
  const auto repo = ok(workflows::save_repository(store, std::nullopt, input));
  input.id = repo;
  EXPECT_EQ(ok(store.list_repositories()), std::vector<Repository>{input});
  EXPECT_EQ(last_label(), "Save repository");

  // Saving the same values again changes no row.
  const auto journal = entries();
  // An unchanged save still returns the id but must not leave an empty undo step.
  EXPECT_EQ(ok(workflows::save_repository(store, repo, input)), repo);
  EXPECT_EQ(entries(), journal);

  // The template now names {repository}, so the citation's text depends on a record two steps
  // away: citation to source to repository.
  ok(connection(store).execute(
      "UPDATE source_template SET full_format='{title}, {repository}, p. {page}' WHERE id=?1",
      {template_row}));
  // The source is given its repository before the citation is generated; otherwise the first
  // footnote would lack the archive's name.
  ok(connection(store).execute("UPDATE master_source SET repository_id=?1 WHERE id=?2",
                               {repo, source}));
  use_template(source, R"({"year":"1900"})");
  const auto citation = generated_citation(source, "4");
  EXPECT_EQ(citation_column(citation, "footnote"), "Census, Archive, p. 4");
  const auto before = rows();
  input.name = "County archive";
  // Only the repository is saved, and the change must pass through its source to the citation's
  // footnote.
  ok(workflows::save_repository(store, repo, input));
  EXPECT_EQ(citation_column(citation, "footnote"), "Census, County archive, p. 4");
  undo();
  EXPECT_EQ(rows(), before);
}

TEST_F(MasterSources, DeletingAndReplacingRepositories) {
  const auto old_repo = ok(workflows::save_repository(store, std::nullopt, named("Old")));
  const auto new_repo = ok(workflows::save_repository(store, std::nullopt, named("New")));
  hang_everything_on("repository", old_repo, "old");
  note("repository", new_repo, "new note");
  // The old repository must be in use, so that the replacement has a source to repoint.
  ok(connection(store).execute("UPDATE master_source SET repository_id=?1 WHERE id=?2",
                               {old_repo, source}));

  auto before = rows();
  // Replacing is allowed while the repository is in use, unlike deleting, because its sources are
  // moved to the new one.
  EXPECT_EQ(ok(workflows::replace_repository(store, old_repo, new_repo)), new_repo);
  EXPECT_EQ(ok(connection(store).query_int64("SELECT repository_id FROM master_source WHERE id=?1",
                                             {source})),
            new_repo);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM repository WHERE id=" + std::to_string(old_repo)), 0);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM task WHERE target_id=" + std::to_string(new_repo)), 1);
  // The notes are joined as for sources, with the replacement's text first.
  EXPECT_EQ(ok(workflows::get_record_note(store, "repository", new_repo))->text,
            "new note\n\nold note");
  EXPECT_EQ(ok(store.get_setting("gedcom-extra:repository:" + std::to_string(old_repo))),
            std::nullopt);
  undo();
  EXPECT_EQ(rows(), before);

  // The undo put the source back on the old repository, so it must be detached before the deletion
  // can succeed. The copy is then taken again, because this change is not part of the deletion.
  ok(connection(store).execute("UPDATE master_source SET repository_id=NULL"));
  before = rows();
  EXPECT_EQ(ok(workflows::delete_repository(store, old_repo)), old_repo);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM repository"), 1);
  // The remaining note belongs to the new repository; the old one's went with its record.
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM record_note WHERE target_kind='repository'"), 1);
  EXPECT_EQ(count_of("SELECT COUNT(*) FROM web_link"), 0);
  EXPECT_EQ(last_label(), "Delete repository");
  undo();
  EXPECT_EQ(rows(), before);
}

TEST_F(MasterSources, AFailurePartWayLeavesNothing) {
  const auto kept = ok(store.create_master_source(titled("Kept")));
  // Attached rows give the replacement more to do than the one delete that is going to fail.
  hang_everything_on("master_source", source, "old");
  // The replacement has to delete the old source, and that statement now fails. The copy is taken
  // after this setup, so the only difference that could show up is one left by the replacement.
  refuse_writes("master_source", "DELETE");
  const auto before = rows_and_journal();
  EXPECT_EQ(error_text(workflows::replace_source(store, source, kept)), "database: refused");
  // Moved attachments and journal entries alike must be rolled back with the failed delete.
  EXPECT_EQ(rows_and_journal(), before);
}

}  // namespace
}  // namespace kvr_store

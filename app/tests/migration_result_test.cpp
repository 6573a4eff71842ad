#include "trees/migration_result.hpp"

#include <gtest/gtest.h>

#include "commands/reply_json.hpp"

namespace {

using kivora_app::commands::reply_json;
using kivora_app::workspaces::MigrationResult;

TEST(MigrationResult, TheTreeTheReportAndTheFixedValidation) {
  MigrationResult result;
  result.tree.path = "/t/a.kvr";
  result.tree.name = "Lee";
  result.tree.tree_id = "id-1";
  result.tree.stats.persons = 2;
  result.report.source_path = "/t/a.ged";
  result.report.source_format.value = kvr_migrate::GedcomFile{"5.5", std::string(64, 'a'), 10};
  result.report.source_sha256 = std::string(64, 'a');
  result.report.message = "Imported 2 people";
  const std::string hash(64, 'a');
  EXPECT_EQ(reply_json(result),
            R"({"tree":{"path":"/t/a.kvr","stats":{"persons":2,"relationships":0,"marriages":0,)"
            R"("facts":0,"master_sources":0,"citations":0,"notes":0,"media":0,"places":0,)"
            R"("tasks":0},"name":"Lee","tree_id":"id-1","privatized":false},)"
            R"("report":{"source_path":"/t/a.ged","source_format":{"kind":"gedcom",)"
            R"("version":"5.5","sha256":")" +
                hash + R"(","size":10},"source_sha256":")" + hash +
                R"(","import":null,"message":"Imported 2 people"},)"
                R"("validation":"SQLite integrity, foreign keys, imported person/family counts, )"
                R"(and unchanged source SHA-256 verified."})");
}

}  // namespace

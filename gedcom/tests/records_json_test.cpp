#include <gtest/gtest.h>

#include "kvr_core/json.hpp"
#include "kvr_gedcom/records.hpp"

namespace kvr_gedcom {
namespace {

namespace json = kvr_core::json;

template <typename T, typename R>
T round_trip(const T& value, R reader) {
  auto parsed = json::parse(json::dump(nlohmann::ordered_json(value)), kJsonMaxOpen);
  EXPECT_TRUE(parsed) << parsed.error().message();
  auto read = reader(*parsed);
  EXPECT_TRUE(read) << read.error().message();
  return read ? *read : T{};
}

TEST(RecordsJson, ExtrasKeysInOrderWithoutTheInMemoryFields) {
  ExchangeExtras extras;
  EXPECT_EQ(json::dump(nlohmann::ordered_json(extras)),
            R"({"web_links":[],"record_note":null,"note_private":false,)"
            R"("citation_guidance":null,"web_address":null,"include_web":false,)"
            R"("include_comment":null,"reference_note":null,"full_reference":null,)"
            R"("short_reference":null,"template":null,"template_values":{},)"
            R"("native_template_data":null,"unknown":[],"nested_unknown":[]})");

  extras.description_private = false;
  extras.web_links = {{"Home", "http://x"}};
  extras.citation_guidance = kvr_core::source_templates::CitationGuidance{"a", "b", "c", "d"};
  extras.template_values = {{"k", "v"}};
  extras.unknown = {Node{1, "@X@", "_T", "v", {Node{2, std::nullopt, "CONT", "w", {}}}}};
  NestedUnknown entry;
  entry.tag = "NAME";
  entry.occurrence = 2;
  entry.nested = {NestedUnknown{7, "FORM", 0, std::nullopt, {}, {}}};
  extras.nested_unknown = {entry};
  const std::string text = json::dump(nlohmann::ordered_json(extras));
  EXPECT_NE(text.find(R"("note_private":false,"description_private":false,)"), std::string::npos);
  EXPECT_EQ(round_trip(extras, read_exchange_extras), extras);

  extras.note_positions = {1};
  EXPECT_EQ(json::dump(nlohmann::ordered_json(extras)), text);
}

TEST(RecordsJson, SmallRecordsReadBack) {
  GMediaFile file{"a.jpg", "image/jpeg", std::nullopt, "T"};
  EXPECT_EQ(json::dump(nlohmann::ordered_json(file)),
            R"({"file":"a.jpg","format":"image/jpeg","medium":null,"title":"T"})");
  EXPECT_EQ(round_trip(file, read_media_file), file);
  Submitter submitter{"N", "A", "P", "E"};
  EXPECT_EQ(round_trip(submitter, read_submitter), submitter);
  EXPECT_EQ(round_trip(GWebLink{"", "u"}, read_web_link), (GWebLink{"", "u"}));

  auto partial = json::parse(R"({"tag":"X","level":3})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(read_node(*partial), (Node{3, std::nullopt, "X", std::nullopt, {}}));
  auto missing = json::parse(R"({"level":3})");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(read_node(*missing));
}

}  // namespace
}  // namespace kvr_gedcom

/*
 * Checks name resolution for places in its two steps: preview proposes a standardized name,
 * coordinates and a country code, and resolve writes the proposals the caller accepts. A proposal
 * carries a version token, a hash of the row as previewed, and resolve refuses the whole batch
 * when a token or a value no longer fits. The tests preview, then apply the proposals as given or
 * altered. The first test pins the hash and the token format by themselves.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/siphash.hpp"
#include "edit_fixture.hpp"
#include "kvr_store_testing/connection.hpp"
#include "people/editing_db.hpp"
#include "places/places_db.hpp"

namespace kvr_store {
namespace {

using places::PROPOSALS_CHANGED;
using places::Resolution;
using test::error_text;
using test::ok;

class PlaceResolution : public test::EditTest {
 protected:
  std::int64_t place(const std::string& name, const std::string& columns = "",
                     const std::string& values = "") {
    return exec_id("INSERT INTO place(name" + columns + ") VALUES('" + name + "'" + values + ")");
  }
  // Runs a new preview on each call, so the token fits the row at that moment. An id without a
  // proposal throws and fails the test.
  Resolution proposal_for(std::int64_t id) {
    for (auto& row : ok(places::preview(store)))
      if (row.id == id) return row;
    throw std::runtime_error("no proposal");
  }
  std::string column(std::int64_t id, const std::string& name) {
    return text_of("SELECT COALESCE(CAST(" + name +
                   " AS TEXT),'<null>') FROM place WHERE id=" + std::to_string(id));
  }
};

TEST(SipHash, MatchesTheReferenceVectorsAndTheTokenForm) {
  // The published SipHash-2-4 vectors (key 00..0f) check the shared rounds.
  const auto reference = [](const std::string& text) {
    // The two key halves are the bytes 00 to 07 and 08 to 0f, each read least significant first.
    return siphash<2, 4>(text, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL);
  };
  std::string message;
  EXPECT_EQ(reference(message), 0x726fdb47dd0e0e31ULL);
  // The fifteen bytes 0 to 14 make one full 8-byte word and a tail of seven, so an uneven length
  // is covered too.
  for (int i = 0; i < 15; ++i) message.push_back(static_cast<char>(i));
  EXPECT_EQ(reference(message), 0xa129ca6149be45e5ULL);
  const RowImage row = {{"id", 1}, {"name", "York"}};
  const std::string token = places::version_token(row);
  // The token hashes the row as compact JSON with one 0xFF byte after it, using 1 and 3 rounds,
  // not the 2 and 4 above. Other spacing, key order or tail byte would give a different token for
  // the same row.
  EXPECT_EQ(token, fmt::format("{:016x}", siphash<1, 3>(std::string(R"({"id":1,"name":"York"})") +
                                                        static_cast<char>(0xFF))));
  // Zero padding keeps a 64-bit hash at 16 hex digits even when its value is small.
  EXPECT_EQ(token.size(), 16u);
}

TEST_F(PlaceResolution, RealTextsGetTheirCase) {
  const char* const COUNTRY = "Country recognized; no locality to verify";
  const char* const COUNTRY_ONLY =
      "Country recognized only; accepting records the country code, and the locality remains "
      "unverified";
  const char* const CANDIDATE =
      "Modern candidate only; entered historical locality and jurisdictions remain unverified";
  const char* const SEVERAL =
      "Several localities share this name; choose one with Find other candidates";
  struct Case {
    const char* text;
    bool standardized, coordinates;
    const char* country;
    bool verified;
    const char* note;
  };
  // The cases mark the outcomes off from each other: Denmark is standardized, England yields just
  // the code GB, and Copenhagen is the one verified row. Singapore and Paris get coordinates yet
  // stay unverified, while Springfield and Texas, with several matches, propose no value.
  const std::vector<Case> cases = {
      {"Copenhagen, Denmark", true, true, "DK", true,
       "Modern locality in bundled gazetteer; historical label retained"},
      {"Denmark", true, false, "DK", false, COUNTRY},
      {"Qzxwvq, Sweden", false, false, "SE", false, COUNTRY_ONLY},
      {"Springfield", false, false, "<null>", false, SEVERAL},
      {"Qzxwvq", false, false, "<null>", false, "Unresolved: no local authority match"},
      // A country alone, as GEDCOM hierarchies give it, is no town of another country.
      {",,,England", false, false, "GB", false, COUNTRY_ONLY},
      {"England", false, false, "GB", false, COUNTRY_ONLY},
      {", , , Scotland", false, false, "GB", false, COUNTRY_ONLY},
      {",,,France", true, false, "FR", false, COUNTRY},
      {"Brazil", true, false, "BR", false, COUNTRY},
      {"Singapore", true, true, "SG", false, CANDIDATE},  // a town in the country named
      {"Paris,,,France", true, true, "FR", false, CANDIDATE},
      {"Texas", false, false, "<null>", false, SEVERAL}};  // a state is no country
  for (const Case& c : cases) place(c.text);
  for (const Case& c : cases) {
    const Resolution row =
        proposal_for(count_of(std::string("SELECT id FROM place WHERE name='") + c.text + "'"));
    EXPECT_EQ(row.standardized.has_value(), c.standardized) << c.text;
    EXPECT_EQ(row.latitude.has_value() && row.longitude.has_value(), c.coordinates) << c.text;
    EXPECT_EQ(row.country_code.value_or("<null>"), c.country) << c.text;
    EXPECT_EQ(row.verified, c.verified) << c.text;
    EXPECT_EQ(row.note, c.note) << c.text;
    EXPECT_EQ(row.version.size(), 16u);
  }
  // Ids start at 1 in a new database, so id 1 is the first case.
  EXPECT_EQ(proposal_for(1).standardized, "Copenhagen, Denmark");  // the name keeps its order
}

TEST_F(PlaceResolution, ApplyWritesAcceptedProposalsAsOneEdit) {
  EXPECT_TRUE(ok(places::preview(store)).empty());
  // Accepting nothing succeeds and leaves no journal entry.
  ok(places::resolve(store, {}));
  EXPECT_EQ(entries(), 0);

  const std::int64_t city = place("Copenhagen, Denmark");
  // XX differs from the proposed DK, so the test can see whether stored geography was overwritten.
  const std::int64_t kept = place("Denmark", ", latitude, longitude, country_code", ", 1, 2, 'XX'");
  const std::string before = records();
  std::vector<Resolution> accepted = {proposal_for(city), proposal_for(kept)};
  ok(places::resolve(store, accepted));
  EXPECT_EQ(column(city, "standardized_name"), *accepted[0].standardized);
  EXPECT_EQ(column(city, "locality_verified"), "1");
  EXPECT_EQ(column(city, "country_code"), "DK");
  EXPECT_NE(column(city, "latitude"), "<null>");
  // Without replace_location stored geography stays, the standardized name is still written.
  EXPECT_EQ(column(kept, "standardized_name"), "Denmark");
  EXPECT_EQ(column(kept, "country_code"), "XX");
  EXPECT_EQ(column(kept, "latitude"), "1.0");
  EXPECT_EQ(entries(), 1);
  // One undo brings back both rows, which shows that the batch was journalled as a single edit.
  EXPECT_EQ(ok(editing::undo(store))->label, "Resolve All Place Names");
  EXPECT_EQ(records(), before);

  Resolution replacing = proposal_for(kept);
  // The local preview gives Denmark no coordinates and another spelling. The online flag lets the
  // new values through, whereas the next test sees a changed name refused without it.
  replacing.online = true;
  replacing.standardized = "Danmark";
  replacing.latitude = 56.0;
  replacing.longitude = 10.0;
  replacing.country_code = "DK";
  // This is what lets the new values replace XX and the stored latitude of 1.
  replacing.replace_location = true;
  ok(places::resolve(store, std::vector{replacing}));
  EXPECT_EQ(column(kept, "country_code"), "DK");
  EXPECT_EQ(column(kept, "latitude"), "56.0");
}

TEST_F(PlaceResolution, AnyMismatchRefusesTheWholeBatch) {
  const std::int64_t city = place("Copenhagen, Denmark");
  const std::int64_t country = place("Denmark");
  const std::int64_t unknown = place("Qzxwvq");
  const Resolution good = proposal_for(country);
  std::vector<std::vector<Resolution>> batches;
  // Puts an untouched proposal before the broken one, so the refusal has to hold back a row that
  // would pass alone.
  const auto with = [&](auto change) {
    Resolution row = proposal_for(city);
    change(row);
    batches.push_back({good, row});
  };
  with([](Resolution& r) { r.version = "0000000000000000"; });
  with([](Resolution& r) { r.id = 9999; });
  with([](Resolution& r) { r.standardized = "Elsewhere"; });
  // Copenhagen is previewed as verified, so clearing the mark counts as a mismatch too.
  with([](Resolution& r) { r.verified = false; });
  for (const char* code : {"dk", "DNK"})
    with([&](Resolution& r) {
      // An online result may differ from the preview, but its country code is still checked: dk
      // and DNK fail here, while DK passes in the test above.
      r.online = true;
      r.verified = false;
      r.country_code = code;
    });
  with([](Resolution& r) {
    r.online = true;
    r.verified = false;
    // Latitude ends at 90, so 91.0 is refused even for an online result.
    r.latitude = 91.0;
  });
  // The proposal is valid by itself; giving the same place twice is what is refused.
  batches.push_back({good, good});
  batches.push_back({proposal_for(unknown)});  // proposes nothing
  const std::string before = records_and_journal();
  for (const auto& batch : batches)
    EXPECT_EQ(error_text(places::resolve(store, batch)), PROPOSALS_CHANGED);
  EXPECT_EQ(records_and_journal(), before);

  // An edit between preview and apply changes the token even when the proposal stays the same.
  const Resolution previewed = proposal_for(city);
  ok(connection(store).execute("UPDATE place SET display_name='Cph' WHERE id=?1", {city}));
  EXPECT_EQ(error_text(places::resolve(store, std::vector{previewed})), PROPOSALS_CHANGED);
}

}  // namespace
}  // namespace kvr_store

/*
 * Pins down how addresses become origins, how origins and script hashes become the page's content
 * policy, and whether those hashes match the scripts actually embedded. The first tests feed fixed
 * input to the policy functions and compare text. The last recomputes the hashes from the
 * decompressed assets, then follows one from the served page back to the list.
 */
#include "platform/content_policy.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>

#include "run/assets.hpp"

namespace {

using namespace kivora_app;

TEST(ContentPolicy, OnlineServicesAreAllowedByTheirHttpsOrigin) {
  // Placeholders are harmless in the path, which is dropped, but not in the host: {s} leaves no
  // fixed origin to allow. A semicolon must be refused too, since it would end the directive and
  // start another inside the policy.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://tile.example.org/{z}/{x}/{y}.png", "https://tile.example.org"},
      {"https://tiles.example.org:8443/wmts?layer=s2", "https://tiles.example.org:8443"},
      {"https://example.org", "https://example.org"},
      {"http://tile.example.org/{z}/{x}/{y}.png", std::nullopt},
      {"https://{s}.tile.example.org/{z}/{x}/{y}.png", std::nullopt},
      {"https://a.org;script-src *", std::nullopt},
      {"https:///x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [address, origin] : cases) {
    EXPECT_EQ(content_policy::origin_of(address), origin) << address;
  }
  const auto built = content_policy::online_origins();
  EXPECT_FALSE(built.empty()) << "the map's tiles have built-in addresses";
  for (const auto& origin : built) EXPECT_TRUE(origin.starts_with("https://")) << origin;
}

TEST(ContentPolicy, ScriptsRunOnlyByHashAndTheRestComesFromThePrograms) {
  const std::string_view hashes[] = {"'sha256-AAAA'", "'sha256-BBBB'"};
  const std::string online[] = {"https://tile.example.org"};
  const std::string policy = content_policy::page_policy(hashes, online);
  EXPECT_EQ(policy,
            "default-src 'none'; script-src 'sha256-AAAA' 'sha256-BBBB' 'strict-dynamic' "
            "'wasm-unsafe-eval'; style-src kivora://localhost; img-src kivora://localhost data: "
            "blob: https://tile.example.org; font-src kivora://localhost data:; connect-src "
            "kivora://localhost data: blob:; worker-src kivora://localhost blob:; media-src "
            "kivora://localhost data: blob:; frame-src *; base-uri 'none'; form-action 'none', "
            "script-src kivora://localhost 'wasm-unsafe-eval'");
}

TEST(ContentPolicy, RequestsGoOnlyToTheNamedServicesAndTestsOnlyToThisMachine) {
  // The host must match as a whole: 127.0.0.1.example.org begins like a loopback address but names
  // another machine.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://127.0.0.1:8443/search", "https://127.0.0.1:8443"},
      {"https://localhost:9/x?q=1", "https://localhost:9"},
      {"http://127.0.0.1:8443/search", std::nullopt},
      {"https://127.0.0.1.example.org/search", std::nullopt},
      {"https://search.example.org/api", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [address, origin] : cases) {
    EXPECT_EQ(content_policy::loopback_origin_of(address), origin) << address;
  }
  const std::string_view hashes[] = {"'sha256-AAAA'"};
  const std::string connect[] = {"https://search.example.org", "https://127.0.0.1:8443"};
  const std::string policy = content_policy::page_policy(hashes, {}, connect);
  // Matching from the preceding semicolon through worker-src proves that connect-src holds these
  // sources, in this order, and no others.
  EXPECT_NE(policy.find("; connect-src kivora://localhost data: blob: https://search.example.org "
                        "https://127.0.0.1:8443; worker-src"),
            std::string::npos)
      << policy;
}

// The hash list names each script of the built page, and nothing else.
TEST(ContentPolicy, TheHashListHoldsEveryEmbeddedScript) {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure.
  ASSERT_GE(sodium_init(), 0);
  std::vector<std::string> expected;
  for (const auto& asset : assets::embedded()) {
    if (!asset.path.ends_with(".js") && !asset.path.ends_with(".mjs")) continue;
    // Browsers check integrity against the decoded script, so the digest must cover the
    // decompressed bytes.
    auto body = assets::decompress(asset.data);
    ASSERT_TRUE(body) << asset.path;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(body->data()), body->size());
    // The length includes the terminating null: 32 digest bytes give 44 characters plus one, which
    // lets the std::string constructor below find the end.
    char base64[sodium_base64_ENCODED_LEN(sizeof digest, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    expected.push_back("'sha256-" + std::string(base64) + "'");
  }
  // The comparison depends on order, so the embedded list must be sorted as well.
  std::ranges::sort(expected);
  // Without this, a build with no scripts would pass by comparing two empty lists.
  ASSERT_FALSE(expected.empty());
  const auto listed = assets::embedded_script_hashes();
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end()), expected);
  // The page names its script with the hash that the policy allows.
  auto page = assets::serve(assets::embedded(), "/");
  ASSERT_TRUE(page);
  const auto script = page->body.find("<script type=\"module\"");
  ASSERT_NE(script, std::string::npos) << page->body;
  const auto tag = page->body.substr(script, page->body.find('>', script) - script);
  const auto integrity = tag.find("integrity=\"sha256-");
  ASSERT_NE(integrity, std::string::npos) << tag;
  // The 11 skips integrity=" so the text starts at sha256- and stops before the closing quote. The
  // single quotes that list entries carry are added back for the search.
  const auto hash = tag.substr(integrity + 11, tag.find('"', integrity + 11) - integrity - 11);
  EXPECT_NE(std::ranges::find(listed, "'" + hash + "'"), listed.end()) << tag;
}

}  // namespace

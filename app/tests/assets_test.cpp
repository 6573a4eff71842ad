/*
 * Checks how a request path is turned into a file of the built-in web page, with its type and its
 * unpacked body. Most expectations run against a small table of brotli streams made when the
 * program starts; the last test examines the embedded table itself. The table refers to the
 * vectors above it, so those have to be defined first and live as long as it does.
 */
#include "run/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kivora_app::assets;

std::vector<unsigned char> brotli(std::string_view text) {
  // The size goes in as the room available and comes out as the bytes written, after which the
  // vector is cut to that length.
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
  std::vector<unsigned char> out(size);
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        out.data());
  out.resize(size);
  return out;
}

const std::string PAGE = "<!doctype html><title>Kivora</title>";
const std::string SCRIPT = "export const x = 1;";
const std::string FONT = std::string("wOF2") + std::string(20, '\0');
// Globals of one file are initialized from top to bottom, so the plain texts must stand above the
// streams made from them.
const std::vector<unsigned char> PAGE_DATA = brotli(PAGE);
const std::vector<unsigned char> SCRIPT_DATA = brotli(SCRIPT);
const std::vector<unsigned char> FONT_DATA = brotli(FONT);
const std::vector<unsigned char> ICON_DATA = brotli("<svg/>");
const std::vector<unsigned char> BROKEN = {0x1b, 0xff, 0xff, 0xff, 0x00};

// Ordered by path, as the generated table is.
const Asset TABLE[] = {
    {"/a b.js", SCRIPT_DATA},         {"/assets/font.woff2", FONT_DATA},
    {"/assets/main.js", SCRIPT_DATA}, {"/assets/worker.mjs", SCRIPT_DATA},
    {"/broken.js", BROKEN},           {"/docs/index.html", PAGE_DATA},
    {"/favicon.svg", ICON_DATA},      {"/help.html", PAGE_DATA},
    {"/index.html", PAGE_DATA},
};

struct ServeCase {
  std::string_view request;
  // Points at the plain text, since serve returns the body already decompressed.
  const std::string* body;
  std::string_view type;
};

// The lookups show the steps tried: a trailing slash is ignored, %20 matches the space in "/a
// b.js", "/help" finds "/help.html" and "/docs" finds "/docs/index.html". What matches nothing
// gets the index page, yet keeps the type of the path asked for, so "/missing.css" is page text
// typed as CSS.
const ServeCase SERVE_CASES[] = {
    {"", &PAGE, "text/html"},
    {"/", &PAGE, "text/html"},
    {"/index.html", &PAGE, "text/html"},
    {"/people/42", &PAGE, "text/html"},  // a route of the page
    {"/assets/main.js", &SCRIPT, "text/javascript"},
    {"/assets/main.js/", &SCRIPT, "text/javascript"},
    {"/assets/worker.mjs", &SCRIPT, "text/javascript"},
    {"/assets/font.woff2", &FONT, "application/font-woff"},
    {"/a%20b.js", &SCRIPT, "text/javascript"},
    {"/help", &PAGE, "text/html"},
    {"/docs", &PAGE, "text/html"},
    // A stream that does not decompress counts as missing: the page answers, typed by the path.
    {"/broken.js", &PAGE, "text/javascript"},
    {"/missing.css", &PAGE, "text/css"},
    {"/%ff.js", &PAGE, "text/javascript"},
};

TEST(Assets, ServesEachRequestFromTheTable) {
  for (const auto& c : SERVE_CASES) {
    auto response = serve(TABLE, c.request);
    ASSERT_TRUE(response) << c.request;
    EXPECT_EQ(response->body, *c.body) << c.request;
    EXPECT_EQ(response->content_type, c.type) << c.request;
  }
  // The first three entries do not include "/index.html", so there is no page to fall back on and
  // the result is empty.
  EXPECT_EQ(serve(std::span(TABLE).first(3), "/nothing"), std::nullopt);
}

// A known signature beats the extension, as with PNG bytes under a .css path. The .svg extension
// is the exception and wins even over a font signature, and .json has no type of its own here, so
// it gives HTML.
TEST(Assets, TypesFollowSignaturesThenTheRequestedExtension) {
  EXPECT_EQ(content_type("/favicon.svg", "<svg/>"), "image/svg+xml");
  EXPECT_EQ(content_type("/a.svg", "wOF2...."), "image/svg+xml");
  EXPECT_EQ(content_type("/font", "wOFF...."), "application/font-woff");
  EXPECT_EQ(content_type("/x.css", "\x89PNG\r\n\x1a\nrest"), "image/png");
  EXPECT_EQ(content_type("/x.json", "{}"), "text/html");
  EXPECT_EQ(content_type("/style.css", "body{}"), "text/css");
  // The length is given because the text starts with a zero byte, at which a view made from the
  // bare literal would end.
  EXPECT_EQ(content_type("/pdfjs/wasm/openjpeg.wasm", std::string_view("\0asm\1\0\0\0", 8)),
            "application/wasm");
}

TEST(Assets, EachAnswerIsDecompressedAnew) {
  auto first = serve(TABLE, "/assets/main.js");
  auto second = serve(TABLE, "/assets/main.js");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body, second->body);
  // Both answers are alive here, so different addresses prove that they do not share one buffer.
  EXPECT_NE(first->body.data(), second->body.data());
}

TEST(Assets, TheEmbeddedTableIsOrderedAndHasThePage) {
  Table table = embedded();
  ASSERT_FALSE(table.empty());
  // Strictly less, so a path listed twice fails as well as one out of order.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].path, table[i].path);
  for (const auto& asset : table) EXPECT_TRUE(decompress(asset.data)) << asset.path;
  auto page = serve(table, "/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->content_type, "text/html");
  EXPECT_NE(page->body.find("<div id=\"root\"></div>"), std::string::npos);
}

}  // namespace

// Media paths as GEDCOM 7.0's URI references and back.
#include "file_uri.hpp"

#include <gtest/gtest.h>

namespace kvr_gedcom::detail {
namespace {

// A text and what it turns into.
struct Turn {
  const char* from;
  const char* to;
};

TEST(FileUri, PathsAndTheirReferencesTurnIntoEachOther) {
  const Turn cases[] = {
      {"/home/anna/photo 1.jpg", "file:///home/anna/photo%201.jpg"},
      {"C:\\Photos\\a.jpg", "file:///C:/Photos/a.jpg"},
      {"c:\\windows\\absolute", "file:///c:/windows/absolute"},
      {"//host.example.com/server", "file://host.example.com/server"},
      {"photos/b.jpg", "photos/b.jpg"},
      {"most/paths?get#escaped[like]this", "most/paths%3Fget%23escaped%5Blike%5Dthis"},
      {"Müller (1850), 100%.jpg", "M%C3%BCller%20(1850),%20100%25.jpg"},
      // A colon before the first slash would read as a scheme's.
      {"a:b/c:d.jpg", "a%3Ab/c:d.jpg"},
      {"https://example.com/a.jpg?s=1", "https://example.com/a.jpg?s=1"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_uri(c.from), c.to) << c.from;
    EXPECT_EQ(file_path(c.to), c.from) << c.to;
  }
}

TEST(FileUri, OtherFormsReadAndWriteAsTheSamePlace) {
  // Written, Windows' separators become slashes and an escape stays one.
  const Turn writes[] = {
      {"C:/Photos/a.jpg", "file:///C:/Photos/a.jpg"},
      {"photos\\b.jpg", "photos/b.jpg"},
      {"\\\\server\\share\\c.jpg", "file://server/share/c.jpg"},
      {"a%20b.jpg", "a%20b.jpg"},
  };
  for (const auto& c : writes) EXPECT_EQ(file_uri(c.from), c.to) << c.from;
  // Read, a reference that would not be written back the same and an escape that makes no
  // text stay as they stand, so that a file read and written again keeps its text.
  const Turn reads[] = {
      {"file:/unix/absolute", "/unix/absolute"},
      {"FILE://localhost/x%20y.jpg", "/x y.jpg"},
      {"file:///C:/bad%FF.jpg", "file:///C:/bad%FF.jpg"},
      {"https%3a//not.a.url/even-though-similar", "https%3a//not.a.url/even-though-similar"},
      {"bad%FFbyte.jpg", "bad%FFbyte.jpg"},
      {"nul%00.jpg", "nul%00.jpg"},
  };
  for (const auto& c : reads) EXPECT_EQ(file_path(c.from), c.to) << c.from;
}

}  // namespace
}  // namespace kvr_gedcom::detail

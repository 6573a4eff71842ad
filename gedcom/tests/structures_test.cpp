// Facts, citations and media objects, wherever they stand.
#include <gtest/gtest.h>

#include "reader_test_util.hpp"

namespace kvr_gedcom {
namespace {

using testing::line;
using testing::record;

// The BIRT line has no value of its own, so the TEXT line below it supplies the fact's value. AGE
// and _KVR_PRIVATE have no field in a fact and are kept whole, in file order, as unknown nodes.
TEST(Facts, FieldsFromTheirLines) {
  GFact fact =
      read_fact(record("0 BIRT\n1 DATE ABT 1900\n1 PLAC Town\n1 TYPE Home\n1 TEXT said\n1 AGE 3\n"
                       "1 _KVR_PRIVATE Y\n1 SOUR @S1@\n1 OBJE @M1@\n"));
  EXPECT_EQ(fact.tag, "BIRT");
  EXPECT_EQ(fact.value, "said");
  EXPECT_EQ(fact.date, "ABT 1900");
  EXPECT_EQ(fact.place, "Town");
  EXPECT_EQ(fact.fact_type, "Home");
  EXPECT_EQ(fact.extras->unknown,
            (std::vector<Node>{line(1, "AGE", "3"), line(1, "_KVR_PRIVATE", "Y")}));
  EXPECT_EQ(fact.citations.at(0).source, "S1");
  EXPECT_EQ(fact.media.at(0).xref, "M1");
  EXPECT_TRUE(fact.notes.empty() && fact.extras->note_positions.empty());

  // Comparing the whole fact shows that a single DEAT line fills tag and value and leaves the
  // other compared fields at their defaults.
  GFact plain = read_fact(record("0 DEAT Y\n"));
  GFact expected;
  expected.tag = "DEAT";
  expected.value = "Y";
  EXPECT_EQ(plain, expected);
}

TEST(Facts, EveryNoteIsKeptWithItsPrivacy) {
  // The empty NOTE at position 1 yields no text but still counts, so the kept notes stand at
  // positions 0, 2 and 3. The first note carries N and then Y: the first mark decides, so it is
  // not private.
  GFact fact = read_fact(
      record("0 BIRT\n1 NOTE first\n2 _KVR_PRIVATE N\n2 _KVR_PRIVATE Y\n1 NOTE\n1 NOTE second\n"
             "2 _KVR_PRIVATE Y\n1 NOTE third\n"));
  EXPECT_EQ(fact.notes, (std::vector<Text>{"first", "second", "third"}));
  EXPECT_EQ(fact.notes_private, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(fact.extras->note_positions, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_FALSE(fact.extras->note_private);  // the first note is not private
  // The flag in the extras follows the first note, so one private note is enough to set it.
  EXPECT_TRUE(read_fact(record("0 BIRT\n1 NOTE x\n2 _KVR_PRIVATE Y\n")).extras->note_private);
}

TEST(Citations, PointerOrTextAndTheirLines) {
  // A pointer wins over text: the CONT line below it neither makes a text nor turns up among the
  // unknown lines. The notes are joined with an empty line between them and the empty NOTE adds
  // nothing. DATA gives up its TEXT, while its DATE has no field and is kept as a nested entry.
  SourceRef pointer = read_citation(
      record("0 SOUR @S1@\n1 CONT more\n1 PAGE 12\n1 DATA\n2 DATE 1900\n2 TEXT quoted\n1 QUAY 2\n"
             "1 NOTE a\n1 NOTE\n1 NOTE b\n1 OBJE @M1@\n1 _KVR_PRIVATE Y\n"));
  EXPECT_EQ(pointer.source, "S1");
  EXPECT_FALSE(pointer.text);
  EXPECT_EQ(pointer.page, "12");
  EXPECT_EQ(pointer.data_text, "quoted");
  EXPECT_EQ(pointer.quality, 2u);
  EXPECT_EQ(pointer.note, "a\n\nb");
  EXPECT_EQ(pointer.media.at(0).xref, "M1");
  EXPECT_EQ(pointer.extras->unknown, std::vector<Node>{line(1, "_KVR_PRIVATE", "Y")});
  ASSERT_EQ(pointer.extras->nested_unknown.size(), 1u);
  EXPECT_EQ(pointer.extras->nested_unknown[0].tag, "DATA");

  // CONT adds a line break, a doubled at sign at the start is read back as one, and a bare SOUR
  // has neither source nor text.
  const std::pair<const char*, std::optional<std::string>> texts[] = {
      {"0 SOUR Parish book\n1 CONT p. 4\n", "Parish book\np. 4"},
      {"0 SOUR @@ in text\n", "@ in text"},
      {"0 SOUR\n", std::nullopt},
  };
  for (const auto& [lines, text] : texts) {
    SourceRef described = read_citation(record(lines));
    EXPECT_FALSE(described.source) << lines;
    EXPECT_EQ(described.text, text) << lines;
  }
}

TEST(Citations, QualityFromZeroToThree) {
  // Blanks around the number and a plus sign are accepted. A number outside 0 to 3, a word or an
  // empty value leaves the quality unset instead of being moved into the range.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"3", 3u},
      {" 2 ", 2u},
      {"+1", 1u},
      {"0", 0u},
      {"-1", std::nullopt},
      {"4", std::nullopt},
      {"high", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [value, quality] : cases) {
    auto parsed = parse(std::string("0 HEAD\n0 SOUR @S1@\n1 QUAY ") + value + "\n", true);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(read_citation(parsed->records.at(0)).quality, quality) << value;
  }
}

TEST(Media, PointerAndDescribedObjects) {
  GMedia pointer = read_media(record("0 OBJE @M1@\n"));
  GMedia expected;
  // The identifier loses its at signs.
  expected.xref = "M1";
  // The reader sets this to false even where no note line exists, so a default object would not
  // compare equal without it.
  expected.extras->description_private = false;
  EXPECT_EQ(pointer, expected);

  // The xref comes from the record's own identifier or from a pointer value; an object described
  // in place has neither.
  GMedia record_media = read_media(record("0 @M2@ OBJE\n1 FILE a.jpg\n"));
  EXPECT_EQ(record_media.xref, "M2");
  EXPECT_FALSE(read_media(record("0 OBJE\n1 FILE a.jpg\n")).xref);
}

TEST(Media, FilesWithTheirFormatsMediaAndTitles) {
  // The first file has no title and takes the object's, while the second keeps its own. TYPE and
  // MEDI both give the media type, and the FILE without a value makes no entry.
  GMedia media = read_media(
      record("0 OBJE\n1 TITL Object\n1 FORM jpeg\n1 FILE a.jpg\n2 FORM jpeg\n3 TYPE photo\n"
             "1 FILE b.png\n2 FORM image/png\n3 MEDI PHOTO\n3 _X other\n2 TITL Own\n1 FILE\n"));
  EXPECT_EQ(media.files, (std::vector<GMediaFile>{{"a.jpg", "jpeg", "photo", "Object"},
                                                  {"b.png", "image/png", "PHOTO", "Own"}}));
  // The older layout's FORM directly under OBJE is not a format.
  EXPECT_EQ(media.extras->unknown, std::vector<Node>{line(1, "FORM", "jpeg")});
  ASSERT_EQ(media.extras->nested_unknown.size(), 1u);
  const NestedUnknown& file = media.extras->nested_unknown[0];
  EXPECT_EQ(file.tag, "FILE");
  // Occurrences count from 0, so 1 is the second FILE line, b.png. The unknown line sits two
  // levels down, hence the FORM entry nested in the FILE entry.
  EXPECT_EQ(file.occurrence, 1u);
  ASSERT_EQ(file.nested.size(), 1u);
  EXPECT_EQ(file.nested[0].tag, "FORM");
  EXPECT_EQ(file.nested[0].children, std::vector<Node>{line(3, "_X", "other")});
}

TEST(Media, PrivateNotesJoinTheRecordNote) {
  // Private notes go to the record note, after the text already kept there. The first note that is
  // not private becomes the description; "later" does not join it.
  GMedia media = read_media(
      record("0 OBJE\n1 _KVR_RECORD_NOTE kept\n1 NOTE hidden\n2 _KVR_PRIVATE Y\n1 NOTE shown\n"
             "1 NOTE later\n1 NOTE also hidden\n2 _KVR_PRIVATE Y\n"));
  EXPECT_EQ(media.extras->record_note, "kept\n\nhidden\n\nalso hidden");
  EXPECT_TRUE(media.extras->note_private);
  EXPECT_EQ(media.description, "shown");
  EXPECT_EQ(media.extras->description_private, false);

  EXPECT_EQ(read_media(record("0 OBJE\n1 _KVR_DESCRIPTION own\n1 NOTE shown\n")).description,
            "own");
  // An empty first note leaves the description unset: the next note does not take its place.
  EXPECT_FALSE(read_media(record("0 OBJE\n1 NOTE\n1 NOTE later\n")).description);
}

}  // namespace
}  // namespace kvr_gedcom

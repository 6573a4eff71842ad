// Note markup: the small inline markup of notes whose format is "markup" ("**bold**",
// "*italic*", "__underline__", backslash escapes), taken out for plain-text uses and blanked
// for the spell checker, plus the test for a research category. Drawing the markup is the
// user interface's business; the back end only parses it.
//
// Positions inside a line are indexes of characters (Unicode scalar values). The spell
// checker and the user interface count in bytes and UTF-16 code units instead; every
// conversion between the three goes through `text_position`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kvr_core::notes {

enum class InlineStyle : std::uint8_t { Bold, Italic, Underline };

// Characters between markers, escapes resolved. `escapes` are the line positions of the
// escaping backslashes that were left out of `text`.
struct TextRun {
  std::string text;
  std::vector<std::size_t> escapes;
  bool operator==(const TextRun&) const = default;
};

struct Inline;

// A marked span: `open` and `close` are the line positions of the first character of the
// opening and of the closing marker; `marker_len` is 1 or 2.
struct StyledSpan {
  InlineStyle style = InlineStyle::Bold;
  std::vector<Inline> children;
  std::size_t open = 0;
  std::size_t close = 0;
  std::size_t marker_len = 0;
  bool operator==(const StyledSpan&) const;
};

struct Inline {
  std::variant<TextRun, StyledSpan> node;
  bool operator==(const Inline&) const = default;
};

// Parses one line (no line feed inside). Two text runs are never adjacent. The tree nests as
// deep as the line's spans do, and freeing it recurses that deep; the two text forms below
// never build it, so they take lines of any depth.
std::vector<Inline> parse_line(std::string_view line);

// The note without its markup when `format` is exactly "markup"; otherwise a copy.
std::string note_plain_text(std::string_view text, std::string_view format);

// The note with every markup character (markers, escaping backslashes, a bullet's hyphen)
// replaced by a space when `format` is exactly "markup"; otherwise a copy. The result has the
// note's length in characters, bytes and UTF-16 code units, every other character in place.
std::string note_spell_text(std::string_view text, std::string_view format);

// Whether a note's category, trimmed of white space, is "research" in any ASCII case.
bool is_research_category(std::string_view category);

// One place in a text, counted in each of the three units.
struct TextPosition {
  std::size_t chars = 0;
  std::size_t bytes = 0;
  std::size_t utf16 = 0;
  bool operator==(const TextPosition&) const = default;
};

enum class PositionUnit : std::uint8_t { Chars, Bytes, Utf16 };

// The place `count` units of `unit` into `text`. A count that falls inside a character (a
// byte inside a multi-byte sequence, the second half of a surrogate pair) gives the start of
// that character; a count beyond the end gives the end. Ill-formed UTF-8 counts the way the
// lossy decoder reads it: each maximal ill-formed part is one character and one UTF-16 unit.
TextPosition text_position(std::string_view text, PositionUnit unit, std::size_t count);

}  // namespace kvr_core::notes

#include "kvr_core/notes.hpp"

#include <array>
#include <optional>

#include "kvr_core/unicode.hpp"

namespace kvr_core::notes {

bool StyledSpan::operator==(const StyledSpan&) const = default;

namespace {

// One character at byte `pos`: the single place where characters, bytes and UTF-16 units
// are related, used by the parser and by text_position alike.
struct Step {
  char32_t c;
  std::size_t next;   // the byte where the following character begins
  std::size_t utf16;  // the character's UTF-16 code units
};

Step step_at(std::string_view text, std::size_t pos) {
  const char32_t c = unicode::next_char(text, pos);
  return {c, pos, c >= 0x10000 ? 2u : 1u};
}

// One line split into characters, with the byte offset where each begins (and the end), so
// that results can be cut from the original bytes and keep them exactly.
struct Line {
  std::string_view bytes;
  std::vector<char32_t> chars;
  std::vector<std::size_t> starts;

  explicit Line(std::string_view text) : bytes(text) {
    for (std::size_t pos = 0; pos < text.size();) {
      const Step step = step_at(text, pos);
      starts.push_back(pos);
      chars.push_back(step.c);
      pos = step.next;
    }
    starts.push_back(text.size());
  }

  std::size_t size() const { return chars.size(); }
  std::string_view char_bytes(std::size_t i) const {
    return bytes.substr(starts[i], starts[i + 1] - starts[i]);
  }
};

bool is_escapable(char32_t c) { return c == U'*' || c == U'_' || c == U'\\'; }

bool is_escape_at(const Line& line, std::size_t i, std::size_t end) {
  return line.chars[i] == U'\\' && i + 1 < end && is_escapable(line.chars[i + 1]);
}

struct Opener {
  InlineStyle style;
  std::size_t marker_len;
};

// The markers that could open at `i`, tried in order: bold before italic for "**".
std::vector<Opener> openers_at(const Line& line, std::size_t i, std::size_t end) {
  const auto& cs = line.chars;
  const bool has_next = i + 1 < end;
  if (cs[i] == U'*') {
    if (has_next && cs[i + 1] == U'*') return {{InlineStyle::Bold, 2}, {InlineStyle::Italic, 1}};
    return {{InlineStyle::Italic, 1}};
  }
  if (cs[i] == U'_' && has_next && cs[i + 1] == U'_') return {{InlineStyle::Underline, 2}};
  return {};
}

// One range being parsed. Whether a closer scan succeeds depends only on the marker, the
// range's end and the position the scan has reached, so the positions of a scan that found
// nothing are remembered per style: a later scan that reaches one stops at once. A long line
// of openers that never close thus costs linear time, not quadratic.
struct Range {
  const Line& line;
  std::size_t start;
  std::size_t end;
  std::array<std::vector<bool>, 3> dead{};

  std::vector<bool>& dead_for(InlineStyle style) {
    auto& marks = dead[static_cast<std::size_t>(style)];
    if (marks.empty()) marks.assign(end - start, false);
    return marks;
  }
};

// The scan steps over an escape and the character it escapes.
std::size_t scan_step(const Line& line, std::size_t p, std::size_t end) {
  return is_escape_at(line, p, end) ? p + 2 : p + 1;
}

// Whether the `m` characters at `p` close the marker; gives the closer's position.
std::optional<std::size_t> closer_at(const Line& line, std::size_t p, std::size_t m,
                                     char32_t marker, std::size_t end) {
  const auto& cs = line.chars;
  if (is_escape_at(line, p, end)) return std::nullopt;
  for (std::size_t j = 0; j < m; ++j) {
    if (cs[p + j] != marker) return std::nullopt;
  }
  if (unicode::is_white_space(cs[p - 1])) return std::nullopt;
  if (m == 2) {
    // A longer run closes with its last two characters; the rest belongs inside.
    std::size_t q = p;
    while (q < end && cs[q] == marker) ++q;
    return q - 2;
  }
  if (cs[p - 1] != U'*' && (p + 1 >= end || cs[p + 1] != U'*')) return p;
  return std::nullopt;
}

// The position of the closing marker for `opener` opening at `o`, if any.
std::optional<std::size_t> find_closer(Range& range, std::size_t o, const Opener& opener) {
  const Line& line = range.line;
  const std::size_t m = opener.marker_len;
  const std::size_t end = range.end;
  if (o + m >= end || unicode::is_white_space(line.chars[o + m])) return std::nullopt;
  auto& dead = range.dead_for(opener.style);
  const std::size_t first = o + m + 1;
  std::size_t p = first;
  for (; p + m <= end && !dead[p - range.start]; p = scan_step(line, p, end)) {
    if (auto close = closer_at(line, p, m, line.chars[o], end)) return close;
  }
  for (std::size_t q = first; q < p; q = scan_step(line, q, end)) dead[q - range.start] = true;
  return std::nullopt;
}

std::vector<Inline> parse_range(const Line& line, std::size_t start, std::size_t end) {
  std::vector<Inline> out;
  TextRun pending;
  auto flush = [&] {
    if (!pending.text.empty() || !pending.escapes.empty()) {
      out.push_back(Inline{std::move(pending)});
      pending = TextRun{};
    }
  };
  Range range{line, start, end};
  for (std::size_t i = start; i < end;) {
    if (is_escape_at(line, i, end)) {
      pending.text += line.char_bytes(i + 1);
      pending.escapes.push_back(i);
      i += 2;
      continue;
    }
    std::optional<std::size_t> close;
    Opener opener{};
    for (const Opener& candidate : openers_at(line, i, end)) {
      close = find_closer(range, i, candidate);
      opener = candidate;
      if (close) break;
    }
    if (!close) {
      pending.text += line.char_bytes(i);
      ++i;
      continue;
    }
    flush();
    const std::size_t m = opener.marker_len;
    out.push_back(Inline{StyledSpan{opener.style, parse_range(line, i + m, *close), i, *close, m}});
    i = *close + m;
  }
  flush();
  return out;
}

void append_plain(const std::vector<Inline>& parsed, std::string& out) {
  for (const Inline& element : parsed) {
    if (const auto* run = std::get_if<TextRun>(&element.node)) {
      out += run->text;
    } else {
      append_plain(std::get<StyledSpan>(element.node).children, out);
    }
  }
}

// Collects the character positions that the spell form blanks.
void collect_markup(const std::vector<Inline>& parsed, std::vector<std::size_t>& out) {
  for (const Inline& element : parsed) {
    if (const auto* run = std::get_if<TextRun>(&element.node)) {
      out.insert(out.end(), run->escapes.begin(), run->escapes.end());
      continue;
    }
    const auto& span = std::get<StyledSpan>(element.node);
    for (std::size_t j = 0; j < span.marker_len; ++j) {
      out.push_back(span.open + j);
      out.push_back(span.close + j);
    }
    collect_markup(span.children, out);
  }
}

std::string plain_line(std::string_view text) {
  const Line line(text);
  std::string out;
  append_plain(parse_range(line, 0, line.size()), out);
  return out;
}

// Every blanked character is ASCII, one byte, so the line keeps all its other bytes.
std::string spell_line(std::string_view text) {
  const Line line(text);
  std::vector<std::size_t> blanks;
  if (line.size() >= 2 && line.chars[0] == U'-' && line.chars[1] == U' ') blanks.push_back(0);
  collect_markup(parse_range(line, 0, line.size()), blanks);
  std::string out(text);
  for (std::size_t i : blanks) out[line.starts[i]] = ' ';
  return out;
}

// Applies `convert` to every line, keeping line feeds and a carriage return before them.
template <typename Convert>
std::string map_lines(std::string_view text, Convert convert) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t begin = 0;;) {
    std::size_t lf = text.find('\n', begin);
    std::string_view line = text.substr(begin, lf == std::string_view::npos ? lf : lf - begin);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.remove_suffix(1);
    out += convert(line);
    if (cr) out += '\r';
    if (lf == std::string_view::npos) break;
    out += '\n';
    begin = lf + 1;
  }
  return out;
}

constexpr std::string_view kMarkupFormat = "markup";

}  // namespace

std::vector<Inline> parse_line(std::string_view line) {
  const Line parsed(line);
  return parse_range(parsed, 0, parsed.size());
}

std::string note_plain_text(std::string_view text, std::string_view format) {
  if (format != kMarkupFormat) return std::string(text);
  return map_lines(text, plain_line);
}

std::string note_spell_text(std::string_view text, std::string_view format) {
  if (format != kMarkupFormat) return std::string(text);
  return map_lines(text, spell_line);
}

bool is_research_category(std::string_view category) {
  return unicode::equals_ignore_ascii_case(unicode::trim(category), "research");
}

TextPosition text_position(std::string_view text, PositionUnit unit, std::size_t count) {
  TextPosition at;
  auto reached = [&](const TextPosition& p) {
    switch (unit) {
      case PositionUnit::Chars:
        return p.chars;
      case PositionUnit::Bytes:
        return p.bytes;
      case PositionUnit::Utf16:
        return p.utf16;
    }
    return p.chars;
  };
  while (at.bytes < text.size()) {
    const Step step = step_at(text, at.bytes);
    const TextPosition next{at.chars + 1, step.next, at.utf16 + step.utf16};
    if (reached(next) > count) break;
    at = next;
  }
  return at;
}

}  // namespace kvr_core::notes

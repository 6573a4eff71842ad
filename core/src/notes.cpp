#include "kvr_core/notes.hpp"

#include <algorithm>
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
  // For each character, the position just past the run of equal characters it begins.
  std::vector<std::size_t> run_ends;

  explicit Line(std::string_view text) : bytes(text) {
    for (std::size_t pos = 0; pos < text.size();) {
      const Step step = step_at(text, pos);
      starts.push_back(pos);
      chars.push_back(step.c);
      pos = step.next;
    }
    starts.push_back(text.size());
    run_ends.resize(chars.size());
    for (std::size_t i = chars.size(); i-- > 0;) {
      const bool continues = i + 1 < chars.size() && chars[i + 1] == chars[i];
      run_ends[i] = continues ? run_ends[i + 1] : i + 1;
    }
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

// One range being parsed: the inside of a span, or the whole line.
struct Range {
  std::size_t end;
  std::size_t next;    // the position to parse next
  std::size_t resume;  // where the enclosing range goes on once this one is done
};

// Whether a closer scan succeeds depends only on the marker, the range's end and the position
// the scan has reached, so the positions of a scan that found nothing are remembered per style
// with the end of its range: a later scan with that end that reaches one stops at once. A long
// line of openers that never close thus costs linear time, not quadratic. One mark a position
// is enough, because a range never scans again where a range inside it has scanned.
class DeadScans {
 public:
  explicit DeadScans(std::size_t length) : length_(length) {}

  bool holds(InlineStyle style, std::size_t p, std::size_t end) const {
    const auto& marks = ends_[static_cast<std::size_t>(style)];
    return !marks.empty() && marks[p] == end;
  }
  void mark(InlineStyle style, std::size_t p, std::size_t end) {
    auto& marks = ends_[static_cast<std::size_t>(style)];
    if (marks.empty()) marks.assign(length_, UNMARKED);
    marks[p] = end;
  }

 private:
  static constexpr std::size_t UNMARKED = 0;  // no range that scans ends at 0
  std::size_t length_;
  std::array<std::vector<std::size_t>, 3> ends_;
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
    return std::min(line.run_ends[p], end) - 2;
  }
  if (cs[p - 1] != U'*' && (p + 1 >= end || cs[p + 1] != U'*')) return p;
  return std::nullopt;
}

// The position of the closing marker for `opener` opening at `o`, if any.
std::optional<std::size_t> find_closer(const Line& line, DeadScans& dead, std::size_t o,
                                       std::size_t end, const Opener& opener) {
  const std::size_t m = opener.marker_len;
  if (o + m >= end || unicode::is_white_space(line.chars[o + m])) return std::nullopt;
  const std::size_t first = o + m + 1;
  std::size_t p = first;
  for (; p + m <= end && !dead.holds(opener.style, p, end); p = scan_step(line, p, end)) {
    if (auto close = closer_at(line, p, m, line.chars[o], end)) return close;
  }
  for (std::size_t q = first; q < p; q = scan_step(line, q, end)) dead.mark(opener.style, q, end);
  return std::nullopt;
}

// Parses the line and tells `sink` what it finds in reading order: `text(i)` for a character
// of a text run, `escape(i)` for an escaping backslash (the escaped character follows it),
// `open(style, open, close, marker_len)` before a span's inside and `close()` after it. Spans
// can nest as deep as the line is long, so the ranges being parsed are kept on a list of our
// own rather than on the call stack.
template <typename Sink>
void parse(const Line& line, Sink& sink) {
  DeadScans dead(line.size());
  std::vector<Range> ranges{Range{line.size(), 0, 0}};
  while (true) {
    Range& range = ranges.back();
    const std::size_t i = range.next;
    if (i >= range.end) {
      if (ranges.size() == 1) return;
      const std::size_t resume = range.resume;
      ranges.pop_back();
      ranges.back().next = resume;
      sink.close();
      continue;
    }
    if (is_escape_at(line, i, range.end)) {
      sink.escape(i);
      range.next = i + 2;
      continue;
    }
    std::optional<std::size_t> close;
    Opener opener{};
    for (const Opener& candidate : openers_at(line, i, range.end)) {
      close = find_closer(line, dead, i, range.end, candidate);
      opener = candidate;
      if (close) break;
    }
    if (!close) {
      sink.text(i);
      range.next = i + 1;
      continue;
    }
    const std::size_t m = opener.marker_len;
    sink.open(opener.style, i, *close, m);
    ranges.push_back(Range{*close, i + m, *close + m});
  }
}

// Builds the parsed line. Two text runs are never adjacent: a run is finished only where a
// span begins or a range ends, and kept only when it holds a character or an escape.
class TreeSink {
 public:
  explicit TreeSink(const Line& line) : line_(line) {}

  void text(std::size_t i) { levels_.back().pending.text += line_.char_bytes(i); }
  void escape(std::size_t i) {
    TextRun& pending = levels_.back().pending;
    pending.text += line_.char_bytes(i + 1);
    pending.escapes.push_back(i);
  }
  void open(InlineStyle style, std::size_t opener, std::size_t closer, std::size_t marker_len) {
    finish_run();
    levels_.push_back(Level{StyledSpan{style, {}, opener, closer, marker_len}, {}});
  }
  void close() {
    finish_run();
    StyledSpan done = std::move(levels_.back().span);
    levels_.pop_back();
    levels_.back().span.children.push_back(Inline{std::move(done)});
  }
  std::vector<Inline> take() {
    finish_run();
    return std::move(levels_.front().span.children);
  }

 private:
  struct Level {
    StyledSpan span;  // the outermost level gathers the line itself
    TextRun pending;
  };

  void finish_run() {
    Level& level = levels_.back();
    if (level.pending.text.empty() && level.pending.escapes.empty()) return;
    level.span.children.push_back(Inline{std::move(level.pending)});
    level.pending = TextRun{};
  }

  const Line& line_;
  std::vector<Level> levels_ = std::vector<Level>(1);
};

// The text runs alone: markers and escaping backslashes disappear.
struct PlainSink {
  const Line& line;
  std::string out;

  void text(std::size_t i) { out += line.char_bytes(i); }
  void escape(std::size_t i) { out += line.char_bytes(i + 1); }
  void open(InlineStyle, std::size_t, std::size_t, std::size_t) {}
  void close() {}
};

// The character positions that the spell form blanks.
struct SpellSink {
  std::vector<std::size_t> blanks;

  void text(std::size_t) {}
  void escape(std::size_t i) { blanks.push_back(i); }
  void open(InlineStyle, std::size_t opener, std::size_t closer, std::size_t marker_len) {
    for (std::size_t j = 0; j < marker_len; ++j) {
      blanks.push_back(opener + j);
      blanks.push_back(closer + j);
    }
  }
  void close() {}
};

std::string plain_line(std::string_view text) {
  const Line line(text);
  PlainSink sink{line, {}};
  parse(line, sink);
  return std::move(sink.out);
}

// Every blanked character is ASCII, one byte, so the line keeps all its other bytes.
std::string spell_line(std::string_view text) {
  const Line line(text);
  SpellSink sink;
  if (line.size() >= 2 && line.chars[0] == U'-' && line.chars[1] == U' ') sink.blanks.push_back(0);
  parse(line, sink);
  std::string out(text);
  for (std::size_t i : sink.blanks) out[line.starts[i]] = ' ';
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

constexpr std::string_view MARKUP_FORMAT = "markup";

}  // namespace

std::vector<Inline> parse_line(std::string_view line) {
  const Line parsed(line);
  TreeSink sink(parsed);
  parse(parsed, sink);
  return sink.take();
}

std::string note_plain_text(std::string_view text, std::string_view format) {
  if (format != MARKUP_FORMAT) return std::string(text);
  return map_lines(text, plain_line);
}

std::string note_spell_text(std::string_view text, std::string_view format) {
  if (format != MARKUP_FORMAT) return std::string(text);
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

#include <array>
#include <string>
#include <vector>

#include "kvr_core/unicode.hpp"
#include "writer_steps.hpp"

namespace kvr_gedcom {

namespace {

constexpr std::size_t MAX_LINE_CHARS = 200;

// Two scans for one character each: find_first_of with a set would test every character
// against the set one call at a time.
bool has_line_break(std::string_view text) {
  return text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
}

// Appends `text` with each line break ("\r\n", "\n" or a lone "\r") replaced by one blank.
void append_single_line(std::string& out, std::string_view text) {
  if (!has_line_break(text)) {
    out += text;
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += (text[i] == '\r' || text[i] == '\n') ? ' ' : text[i];
  }
}

// The value from its first "@" on when nothing but white space stands before it: a value that
// reads back as a pointer unless its "@" is doubled. Empty for any other value.
std::string_view escaped_from(std::string_view value) {
  if (value.front() == '@') return value;
  if (value.front() != ' ' && value.front() != '\t') return {};
  const std::string_view rest = kvr_core::unicode::trim_start(value);
  return rest.starts_with('@') ? rest : std::string_view();
}

void append_level(std::string& out, std::uint64_t level) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + level % 10);
    level /= 10;
  } while (level != 0);
  while (n > 0) out += digits[--n];
}

// GEDCOM 7.0 has no RIN and no AFN: they go out as the extension tags the header declares,
// which the reader takes back as them.
std::string_view version_tag(const Writer& w, std::uint64_t level, std::string_view tag) {
  if (!w.gedcom7 || level == 0 || tag.size() != 3) return tag;
  if (tag == "RIN") return "_RIN";
  if (tag == "AFN") return "_AFN";
  return tag;
}

// One line of a text value. A line that starts the text or one of its lines gets a doubled
// leading "@", so that it never reads as a pointer; a "CONC" piece continues a line in the
// middle and is text as it stands.
void text_line(Writer& w, std::uint64_t level, std::string_view tag, std::string_view value,
               bool escape = true) {
  tag = version_tag(w, level, tag);
  // A carriage return before a line feed stays with its piece; the final pass drops it.
  if (value.ends_with('\r') || level > MAX_LEVEL) w.needs_final_pass = true;
  append_level(w.out, level);
  w.out += ' ';
  append_single_line(w.out, tag);
  if (!value.empty()) {
    // The reader trims the blanks before an "@", so they are left out here and the "@" is
    // doubled all the same.
    const std::string_view from_at = escape ? escaped_from(value) : std::string_view();
    if (!from_at.empty()) {
      w.out += " @";
      w.out += from_at;
    } else {
      w.out += ' ';
      w.out += value;
    }
  }
  w.out += '\n';
}

// The last character that stays on a line of a long piece: the largest n from 200 down to 2
// such that neither character n nor n + 1 is a blank, else 200. `starts` holds the byte offset
// of the next 201 characters of the piece and of the end of the 201st.
std::size_t cut_point(std::string_view piece,
                      const std::array<std::size_t, MAX_LINE_CHARS + 2>& starts) {
  for (std::size_t n = MAX_LINE_CHARS; n >= 2; --n) {
    if (piece[starts[n - 1]] != ' ' && piece[starts[n]] != ' ') return n;
  }
  return MAX_LINE_CHARS;
}

// One line of the text: on the tag line at `level` or on a "CONT" line below it; "CONC" lines
// of a long piece stand beside the "CONT" lines, one level below the tag line. The piece is
// cut as it is walked, holding the places of at most 201 characters at a time, so that a note
// of any length costs no memory beyond its lines.
void write_piece(Writer& w, std::uint64_t level, bool first_piece, std::string_view tag,
                 std::string_view piece, bool cut) {
  const std::uint64_t own_level = first_piece ? level : level + 1;
  if (!first_piece) tag = "CONT";
  if (!cut || w.gedcom7 || piece.size() <= MAX_LINE_CHARS ||
      kvr_core::unicode::char_count(piece) <= MAX_LINE_CHARS) {
    text_line(w, own_level, tag, piece);
    return;
  }
  std::array<std::size_t, MAX_LINE_CHARS + 2> starts{};
  std::size_t from = 0;  // the byte where the rest of the piece begins
  bool on_own_line = true;
  for (;;) {
    // The offsets of the next 201 characters; fewer than 201 means the rest fits one line.
    std::size_t count = 0;
    for (std::size_t pos = from; pos < piece.size() && count <= MAX_LINE_CHARS; ++count) {
      starts[count] = pos;
      kvr_core::unicode::next_char(piece, pos);
      starts[count + 1] = pos;
    }
    if (count <= MAX_LINE_CHARS) break;
    const std::size_t n = cut_point(piece, starts);
    const std::string_view chunk = piece.substr(from, starts[n] - from);
    if (on_own_line) {
      text_line(w, own_level, tag, chunk);
    } else {
      text_line(w, level + 1, "CONC", chunk, false);
    }
    on_own_line = false;
    from = starts[n];
  }
  text_line(w, level + 1, "CONC", piece.substr(from), false);
}

// Calls `piece` for each line of `text`. Lines end at line feeds; a lone carriage return ends
// a line as well, since other readers end a line there. A carriage return before a line feed
// stays with its line.
template <typename Piece>
void for_each_piece(std::string_view text, Piece piece) {
  std::size_t start = 0;
  bool first = true;
  for (;;) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' &&
           !(text[end] == '\r' && (end + 1 == text.size() || text[end + 1] != '\n'))) {
      ++end;
    }
    piece(text.substr(start, end - start), first);
    first = false;
    if (end >= text.size()) break;
    start = end + 1;
  }
}

void write_pieces(Writer& w, std::uint64_t level, std::string_view tag, std::string_view text,
                  bool cut) {
  for_each_piece(text, [&](std::string_view piece, bool first) {
    write_piece(w, level, first, tag, piece, cut);
  });
}

}  // namespace

void write_line(Writer& w, std::uint64_t level, std::string_view tag,
                std::optional<std::string_view> value) {
  if (level > MAX_LEVEL) w.needs_final_pass = true;
  tag = version_tag(w, level, tag);
  if (value && w.records && is_pointer(*value) && tag != "CONT" && tag != "CONC" &&
      !w.records->contains(value->substr(1, value->size() - 2))) {
    w.needs_final_pass = true;
  }
  append_level(w.out, level);
  w.out += ' ';
  append_single_line(w.out, tag);
  if (value && !value->empty()) {
    w.out += ' ';
    append_single_line(w.out, *value);
  }
  w.out += '\n';
}

void write_code(Writer& w, std::uint64_t level, std::string_view tag, std::string_view code) {
  const std::string_view from_at = code.empty() ? code : escaped_from(code);
  if (from_at.empty()) return write_line(w, level, tag, code);
  write_line(w, level, tag, "@" + std::string(from_at));
}

void write_text(Writer& w, std::uint64_t level, std::string_view tag, std::string_view text) {
  if (w.note_texts && (tag == "NOTE" || tag == "SNOTE") && w.note_texts->contains(text)) {
    w.needs_final_pass = true;
  }
  write_pieces(w, level, tag, text, true);
}

void write_value(Writer& w, std::uint64_t level, std::string_view tag, std::string_view text) {
  write_pieces(w, level, tag, text, false);
}

namespace {

// GEDCOM 7.0 has no CONC lines: a kept line read from a 5.5.1 file is joined with its CONC
// lines, and so is each of its CONT lines. A CONC line continues the last text line above it
// even when other sub-lines stand between them, as the reader joins the text.
Node joined_conc(const Node& node) {
  Node joined{
      .level = node.level, .xref = node.xref, .tag = node.tag, .value = node.value, .children = {}};
  std::optional<std::size_t> last_cont;
  for (const Node& child : node.children) {
    if (child.tag != "CONC") {
      joined.children.push_back(child);
      if (child.tag == "CONT") last_cont = joined.children.size() - 1;
      continue;
    }
    if (!child.value) continue;
    std::optional<std::string>& text = last_cont ? joined.children[*last_cont].value : joined.value;
    text = text.value_or("") + *child.value;
  }
  return joined;
}

bool is_word_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a kept line is written in the form the parser gives back and holds nothing that the
// final pass changes; its pointers are looked at by write_line.
bool is_plain_kept_line(const Writer& w, const Node& node) {
  if (node.tag.empty() || !is_word_start(node.tag.front()) || node.tag.starts_with("_OSMR_") ||
      node.tag.find_first_of(" \r\n") != std::string::npos) {
    return false;
  }
  if (node.xref &&
      (node.xref->size() < 3 || !node.xref->starts_with('@') || !is_word_start((*node.xref)[1]) ||
       !node.xref->ends_with('@') || node.xref->find_first_of(" \r\n", 1) != std::string::npos ||
       node.xref->find('@', 1) != node.xref->size() - 1)) {
    return false;
  }
  if (node.value && node.value->find('\r') != std::string::npos) return false;
  if (w.note_texts && (node.tag == "NOTE" || node.tag == "SNOTE")) {
    if (auto text = node.text_value(); text && w.note_texts->contains(*text)) return false;
  }
  return true;
}

bool has_conc(const Node& node) {
  for (const Node& child : node.children) {
    if (child.tag == "CONC") return true;
  }
  return false;
}

}  // namespace

// A kept value is GEDCOM as read and written as it stands; one that holds line breaks (a
// shared note's text put in place of its pointer) goes on with CONT lines like any text.
void write_node(Writer& w, std::uint64_t level, const Node& node) {
  if (w.gedcom7 && has_conc(node)) return write_node(w, level, joined_conc(node));
  if (!w.needs_final_pass && !is_plain_kept_line(w, node)) w.needs_final_pass = true;
  std::string with_xref;
  if (node.xref) with_xref = *node.xref + ' ' + node.tag;
  const std::string& tag = node.xref ? with_xref : node.tag;
  if (node.value && has_line_break(*node.value)) {
    for_each_piece(*node.value, [&](std::string_view piece, bool first) {
      if (first) {
        if (piece.ends_with('\r')) piece.remove_suffix(1);
        write_line(w, level, tag, piece);
      } else {
        text_line(w, level + 1, "CONT", piece);
      }
    });
  } else if (w.gedcom7 && level > 0 && !node.value && (node.tag == "FAMC" || node.tag == "SOUR")) {
    // A kept family or source link without a record: 7.0 says so with its pointer to nothing.
    write_line(w, level, tag, "@VOID@");
  } else {
    write_line(w, level, tag, node.value);
  }
  for (const Node& child : node.children) write_node(w, level + 1, child);
}

void write_private_mark(Writer& w, std::uint64_t level) {
  write_line(w, level, "_KVR_PRIVATE", "Y");
}

}  // namespace kvr_gedcom

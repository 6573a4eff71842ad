/*
 * Turns JSON text into a tree of positioned values, reads typed scalars and records out of that
 * tree, and writes JSON text back. Parsing is one forward pass over the bytes that stops at the
 * first failure and stamps each parsed value with where it starts and ends. The scalar, variant
 * and record readers take such values and use the stamps to say where a wrong type, length or key
 * was found. Results and failures travel as return values, so a caller has to check each one
 * before going on.
 */
#include "kvr_core/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "kvr_core/unicode.hpp"

namespace kvr_core::json {

std::string Error::message() const {
  if (at_.line == 0) return text_;
  return fmt::format("{} at line {} column {}", text_, at_.line, at_.column);
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything that is not a hex digit, which hex4 turns into an "invalid escape"
// failure.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the well-formed UTF-8 sequence at `s[i]` (a byte >= 0x80), or 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // Checks the bound before it reads, so a sequence cut off by the end of the text counts as
  // malformed.
  auto cont = [&](std::size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
  unsigned char b = byte(i);
  // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2.
  if (b >= 0xC2 && b <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (i + 1 >= s.size()) return 0;
    unsigned char b1 = byte(i + 1);
    // The second byte is limited further here: E0 followed by less than A0 would be overlong, and
    // ED followed by more than 9F would encode a surrogate.
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 > 0x9F)) return 0;
    return cont(i + 1) && cont(i + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (i + 1 >= s.size()) return 0;
    unsigned char b1 = byte(i + 1);
    // F0 followed by less than 90 would be overlong, and F4 followed by more than 8F would lie
    // above U+10FFFF.
    if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 > 0x8F)) return 0;
    return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

}  // namespace

// Recursive descent over one text. A method is entered with i_ at its first unread byte and, on
// success, leaves i_ just after what it took. After a failure the state is not restored, so a
// Parser serves for one document() call.
class Parser {
 public:
  Parser(std::string_view text, std::size_t max_open, bool last_wins = false)
      : text_(text), max_open_(max_open), last_wins_(last_wins) {}

  Result<Value> document() {
    skip_space();
    Value value;
    if (auto error = parse_value(value)) return std::unexpected(std::move(*error));
    skip_space();
    // Exactly one value may fill the text: "1 2" fails here at column 3, the column of the second
    // number.
    if (i_ < text_.size()) return std::unexpected(peek_error("trailing characters"));
    return value;
  }

 private:
  using Status = std::optional<Error>;

  // Where the parser stands: after the bytes read so far.
  Position here() const { return {line_, static_cast<std::uint32_t>(i_ - line_start_)}; }
  // Where the parser would stand after reading the next byte; failures about that byte are
  // reported there.
  Position peek_position() const {
    // Nothing is left to read at the end of the text, so the position stays where it is. A newline
    // as the next byte gives column 0 of the following line, the same place skip_space would reach
    // by reading it.
    if (i_ >= text_.size()) return here();
    if (text_[i_] == '\n') return {line_ + 1, 0};
    return {line_, static_cast<std::uint32_t>(i_ + 1 - line_start_)};
  }
  Error error(std::string_view text) const { return Error(std::string(text), here()); }
  Error peek_error(std::string_view text) const {
    return Error(std::string(text), peek_position());
  }

  bool at_end() const { return i_ >= text_.size(); }
  char peek() const { return text_[i_]; }

  // Line counting happens here alone. That is enough because a raw newline is accepted only
  // between tokens; inside a string it is refused as a control character.
  void skip_space() {
    while (i_ < text_.size() && is_json_space(text_[i_])) {
      if (text_[i_] == '\n') {
        ++line_;
        line_start_ = i_ + 1;
      }
      ++i_;
    }
  }

  // Expects white space to be skipped already, so that start_ falls directly before the value's
  // first byte. For "true" at the start of a text, start_ is column 0 and end_ is column 4.
  Status parse_value(Value& out) {
    if (at_end()) return peek_error("EOF while parsing a value");
    out.start_ = here();
    Status status;
    switch (peek()) {
      case 'n':
        // Nothing is stored for null, so `out` has to be a fresh Value; the callers in this class
        // each pass a newly made one.
        status = parse_word("null");
        break;
      case 't':
        status = parse_word("true");
        out.data_ = true;
        break;
      case 'f':
        status = parse_word("false");
        out.data_ = false;
        break;
      case '"': {
        // The opening quote is taken here because parse_string, which also serves object keys,
        // begins after it.
        ++i_;
        std::string text;
        status = parse_string(text);
        out.data_ = std::move(text);
        break;
      }
      case '[':
        status = parse_array(out);
        break;
      case '{':
        status = parse_object(out);
        break;
      default:
        if (peek() == '-' || is_digit(peek())) {
          status = parse_number(out);
        } else {
          return peek_error("expected value");
        }
    }
    out.end_ = here();
    return status;
  }

  Status parse_word(std::string_view word) {
    for (char c : word) {
      if (at_end()) return error("EOF while parsing a value");
      // The byte is consumed before it is compared, so error() points at the offending one: "nulx"
      // fails at column 4.
      ++i_;
      if (text_[i_ - 1] != c) return error("expected ident");
    }
    return std::nullopt;
  }

  Status open_container() {
    // Checked before the bracket is consumed, so nesting, and with it the recursion of
    // parse_value, never goes deeper than max_open_. A limit of 0 refuses any array or object. The
    // callers lower open_ again when the container closes.
    if (open_ == max_open_) return peek_error("recursion limit exceeded");
    ++open_;
    ++i_;
    return std::nullopt;
  }

  Status parse_array(Value& out) {
    if (auto status = open_container()) return status;
    skip_space();
    // Tried only when the last value wins, as in parse_arguments. On success the closing bracket
    // is already consumed, so the level has to be given back here as well.
    if (last_wins_ && parse_packed_bytes(out)) {
      --open_;
      return std::nullopt;
    }
    std::vector<Value> items;
    // The empty array is settled before the loop, because inside it a "]" is taken only after an
    // element; directly after a comma it is an error.
    if (!at_end() && peek() == ']') {
      ++i_;
    } else {
      while (true) {
        skip_space();
        Value item;
        if (auto status = parse_value(item)) return status;
        items.push_back(std::move(item));
        skip_space();
        if (at_end()) return peek_error("EOF while parsing a list");
        if (peek() == ']') {
          ++i_;
          break;
        }
        if (peek() != ',') return peek_error("expected `,` or `]`");
        ++i_;
        skip_space();
        // Without this check "[1,]" would go round the loop and fail with "expected value" instead
        // of naming the comma.
        if (!at_end() && peek() == ']') return peek_error("trailing comma");
      }
    }
    --open_;
    out.data_ = std::move(items);
    return std::nullopt;
  }

  // After "[": the rest of an array whose elements are all plain integers 0..255, read into
  // its bytes. Anything else puts the parser back where it was, for the general reading to
  // take the array (and report its faults) from the start.
  bool parse_packed_bytes(Value& out) {
    // The line data is saved along with the index because skip_space may pass newlines before the
    // attempt is given up.
    const std::size_t start = i_;
    const std::uint32_t line = line_;
    const std::size_t line_start = line_start_;
    std::vector<std::uint8_t> bytes;
    while (!at_end() && is_digit(peek())) {
      unsigned value = 0;
      std::size_t digits = 0;
      const bool zero = peek() == '0';
      // Four digits are enough to exceed 255 or to show a leading zero, so `value` cannot overflow
      // however long the number is.
      while (!at_end() && is_digit(peek()) && digits < 4) {
        value = value * 10 + static_cast<unsigned>(peek() - '0');
        ++digits;
        ++i_;
      }
      // A fraction or exponent mark means a float, which bytes cannot hold. A number that runs
      // into the end of the text is left to the general reading, which reports the unfinished
      // list.
      const bool plain = !at_end() && peek() != '.' && peek() != 'e' && peek() != 'E';
      // "256" fails the range test and "007" the leading-zero test, while a lone "0" passes with
      // its single digit.
      if (!plain || value > 255 || (zero && digits > 1)) break;
      bytes.push_back(static_cast<std::uint8_t>(value));
      skip_space();
      if (at_end()) break;
      if (peek() == ']') {
        ++i_;
        // The null pointer means that no element values exist yet; Value::items builds them when
        // they are asked for.
        out.data_ = PackedBytes{std::move(bytes), nullptr};
        return true;
      }
      if (peek() != ',') break;
      ++i_;
      skip_space();
    }
    i_ = start;
    line_ = line;
    line_start_ = line_start;
    return false;
  }

  // A repeated key either stays (for the record readers to refuse) or, when the last value
  // wins, takes the place of the earlier member.
  void keep(std::vector<Member>& members, Member member) const {
    if (last_wins_) {
      // The search is linear in the members read so far. The whole member is replaced, key
      // position included, but its place in the order stays: {"a":1,"b":2,"a":3} becomes a=3, b=2.
      auto same = std::ranges::find(members, member.key, &Member::key);
      if (same != members.end()) {
        *same = std::move(member);
        return;
      }
    }
    members.push_back(std::move(member));
  }

  Status parse_object(Value& out) {
    if (auto status = open_container()) return status;
    std::vector<Member> members;
    skip_space();
    if (!at_end() && peek() == '}') {
      ++i_;
    } else {
      while (true) {
        skip_space();
        if (at_end()) return peek_error("EOF while parsing an object");
        if (peek() != '"') return peek_error("key must be a string");
        ++i_;
        Member member;
        if (auto status = parse_string(member.key)) return status;
        // Kept per member so that a duplicate can be reported just after its own key rather than
        // at its value.
        member.key_end = here();
        skip_space();
        if (at_end()) return peek_error("EOF while parsing an object");
        if (peek() != ':') return peek_error("expected `:`");
        ++i_;
        skip_space();
        if (auto status = parse_value(member.value)) return status;
        // Called only after the value has parsed, so a faulty repeat fails the parse even though
        // it would have replaced a good member.
        keep(members, std::move(member));
        skip_space();
        if (at_end()) return peek_error("EOF while parsing an object");
        if (peek() == '}') {
          ++i_;
          break;
        }
        if (peek() != ',') return peek_error("expected `,` or `}`");
        ++i_;
        skip_space();
        // As in parse_array, a comma before the closing bracket gets its own message, where the
        // loop would otherwise say "key must be a string".
        if (!at_end() && peek() == '}') return peek_error("trailing comma");
      }
    }
    --open_;
    out.data_ = std::move(members);
    return std::nullopt;
  }

  // After the opening quote; stops after the closing one.
  Status parse_string(std::string& out) {
    while (true) {
      // Plain ASCII is gathered as a run and appended in one go; the run ends at a quote, a
      // backslash, a control character or a byte from 0x80 up. An empty run appends nothing.
      std::size_t run = i_;
      while (i_ < text_.size()) {
        auto b = static_cast<unsigned char>(text_[i_]);
        if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
        ++i_;
      }
      out.append(text_.substr(run, i_ - run));
      if (at_end()) return error("EOF while parsing a string");
      auto b = static_cast<unsigned char>(text_[i_]);
      if (b == '"') {
        ++i_;
        return std::nullopt;
      }
      if (b == '\\') {
        ++i_;
        if (auto status = parse_escape(out)) return status;
      } else if (b < 0x20) {
        return peek_error("control character (\\u0000-\\u001F) found while parsing a string");
      } else {
        // Only well-formed sequences are copied, so the bytes taken straight from the text keep
        // `out` valid UTF-8.
        std::size_t length = utf8_length(text_, i_);
        if (length == 0) return peek_error("invalid unicode code point");
        out.append(text_.substr(i_, length));
        i_ += length;
      }
    }
  }

  Status parse_escape(std::string& out) {
    if (at_end()) return error("EOF while parsing a string");
    // The escape letter is consumed first, which makes the "invalid escape" failure below point at
    // that letter.
    char c = text_[i_++];
    switch (c) {
      case '"':
        out += '"';
        return std::nullopt;
      case '\\':
        out += '\\';
        return std::nullopt;
      case '/':
        out += '/';
        return std::nullopt;
      case 'b':
        out += '\b';
        return std::nullopt;
      case 'f':
        out += '\f';
        return std::nullopt;
      case 'n':
        out += '\n';
        return std::nullopt;
      case 'r':
        out += '\r';
        return std::nullopt;
      case 't':
        out += '\t';
        return std::nullopt;
      case 'u':
        return parse_unicode_escape(out);
      default:
        return error("invalid escape");
    }
  }

  // Four hex digits after "\u".
  Status hex4(std::uint32_t& out) {
    out = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return error("EOF while parsing a string");
      int d = hex_digit(text_[i_++]);
      if (d < 0) return error("invalid escape");
      out = out * 16 + static_cast<std::uint32_t>(d);
    }
    return std::nullopt;
  }

  Status parse_unicode_escape(std::string& out) {
    std::uint32_t unit = 0;
    if (auto status = hex4(unit)) return status;
    // A low surrogate is legal only as the second half of a pair, and that half is read further
    // down, so one met here has no partner.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return error("lone leading surrogate in hex escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (at_end()) return error("EOF while parsing a string");
      if (peek() != '\\') return peek_error("unexpected end of hex escape");
      ++i_;
      if (at_end()) return error("EOF while parsing a string");
      if (peek() != 'u') return peek_error("unexpected end of hex escape");
      ++i_;
      std::uint32_t low = 0;
      if (auto status = hex4(low)) return status;
      if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    unicode::append_utf8(out, static_cast<char32_t>(unit));
    return std::nullopt;
  }

  // At least one digit, as after a decimal point or an exponent mark.
  Status digits() {
    if (at_end()) return peek_error("EOF while parsing a value");
    if (!is_digit(peek())) return peek_error("invalid number");
    while (!at_end() && is_digit(peek())) ++i_;
    return std::nullopt;
  }

  // Checks the JSON grammar by hand, then picks the representation: non-negative integers are
  // stored unsigned, negative ones signed, and the rest as double. Integers too large for 64 bits
  // also become doubles.
  Status parse_number(Value& out) {
    std::size_t begin = i_;
    bool negative = peek() == '-';
    if (negative) {
      ++i_;
      if (at_end() || !is_digit(peek())) return peek_error("invalid number");
    }
    std::size_t int_begin = i_;
    if (peek() == '0') {
      ++i_;
      // A leading zero must stand alone, so "01" is refused here while "0", "0.5" and "0e1" go on.
      if (!at_end() && is_digit(peek())) return peek_error("invalid number");
    } else {
      while (!at_end() && is_digit(peek())) ++i_;
    }
    std::size_t int_end = i_;
    bool is_float = false;
    if (!at_end() && peek() == '.') {
      ++i_;
      is_float = true;
      if (auto status = digits()) return status;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++i_;
      is_float = true;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
      if (auto status = digits()) return status;
    }
    std::string_view lexeme = text_.substr(begin, i_ - begin);
    if (!is_float) {
      std::uint64_t magnitude = 0;
      auto digits = std::from_chars(text_.data() + int_begin, text_.data() + int_end, magnitude);
      // from_chars reports a range error when the digits exceed 64 bits, as 18446744073709551616
      // does; such a number falls through to parse_float.
      if (digits.ec == std::errc{}) {
        if (!negative) {
          out.data_ = magnitude;
          return std::nullopt;
        }
        // The magnitude of the smallest int64, 9223372036854775808, is one more than the largest
        // positive value can hold, hence the unsigned arithmetic.
        constexpr auto MIN_MAGNITUDE =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
        // "-0" is left out so that it becomes the double -0.0 and keeps its sign; an unsigned 0
        // would lose it.
        if (magnitude != 0 && magnitude <= MIN_MAGNITUDE) {
          // Unsigned negation wraps and the cast reads the result as signed: 5 becomes 2^64 - 5,
          // which is -5. The smallest int64 goes through without signed overflow.
          out.data_ = static_cast<std::int64_t>(0 - magnitude);
          return std::nullopt;
        }
      }
    }
    return parse_float(lexeme, out);
  }

  Status parse_float(std::string_view lexeme, Value& out) {
    double value = 0;
    auto read = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
    // from_chars gives this one code for both too large and too small and leaves `value`
    // untouched, so overflows() has to tell the two apart. Too small is accepted as a zero with
    // the number's sign; too large is a failure.
    if (read.ec == std::errc::result_out_of_range) {
      if (overflows(lexeme)) return error("number out of range");
      value = lexeme.front() == '-' ? -0.0 : 0.0;
    }
    out.data_ = value;
    return std::nullopt;
  }

  // Whether an out-of-range number is too large rather than too small: its decimal exponent,
  // counted from the first significant digit, is positive.
  static bool overflows(std::string_view lexeme) {
    std::size_t mark = lexeme.find_first_of("eE");
    std::string_view mantissa = lexeme.substr(0, mark);
    long long exponent = 0;
    if (mark != std::string_view::npos) {
      std::string_view digits = lexeme.substr(mark + 1);
      // front() is valid because parse_number has required at least one digit after the exponent
      // mark.
      bool minus = digits.front() == '-';
      if (digits.front() == '-' || digits.front() == '+') digits.remove_prefix(1);
      for (char c : digits) {
        // Further digits are dropped once the exponent reaches a billion. It therefore stays below
        // ten billion, which cannot overflow, and its sign still decides the outcome.
        if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
      }
      if (minus) exponent = -exponent;
    }
    std::size_t dot = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, dot);
    // Skips the minus sign and leading zeros. For "1e400" one digit remains, and 400 + 1 > 0 means
    // too large; for "1e-400" the sum is -399, so too small.
    std::size_t first = whole.find_first_not_of("-0");
    if (first != std::string_view::npos) {
      return exponent + static_cast<long long>(whole.size() - first) > 0;
    }
    std::string_view fraction = dot == std::string_view::npos ? "" : mantissa.substr(dot + 1);
    std::size_t lead = fraction.find_first_not_of('0');
    // Zeros after the point lower the exponent: "0.001e400" has two of them, and 400 - 2 > 0 means
    // too large.
    return lead != std::string_view::npos && exponent - static_cast<long long>(lead) > 0;
  }

  // A view, so the caller's text must stay alive while the parser runs.
  std::string_view text_;
  std::size_t i_ = 0;
  std::uint32_t line_ = 1;
  // Index of the current line's first byte. Columns are differences from it and so count bytes,
  // not characters.
  std::size_t line_start_ = 0;
  std::size_t max_open_;
  bool last_wins_;
  std::size_t open_ = 0;
};

// Repeated keys all stay in the object, which lets the record readers refuse them.
Result<Value> parse(std::string_view text, std::size_t max_open) {
  return Parser(text, max_open).document();
}

// Here a later repeat of a key replaces the earlier one, and arrays of small integers may be held
// as packed bytes.
Result<Value> parse_arguments(std::string_view text) {
  return Parser(text, MAX_OPEN, true).document();
}

// ---------------------------------------------------------------------------------------------
// Values

const Value* Value::find(std::string_view key) const {
  // A linear search that gives the first match, so where repeated keys were kept the earliest one
  // is found. The pointer refers into this value's own members.
  for (const Member& m : members()) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

const std::vector<Value>& Value::items() const {
  const auto* packed = std::get_if<PackedBytes>(&data_);
  // std::get throws std::bad_variant_access when the value is not an array, so callers check the
  // kind first.
  if (packed == nullptr) return std::get<std::vector<Value>>(data_);
  // The elements of a packed array are built on the first call and kept, so later calls return the
  // same vector and references into it stay usable.
  if (!packed->items) {
    auto items = std::make_shared<std::vector<Value>>(packed->bytes.size());
    for (std::size_t i = 0; i < items->size(); ++i) {
      Value& item = (*items)[i];
      item.data_ = static_cast<std::uint64_t>(packed->bytes[i]);
      // Positions of single bytes were not recorded while packing, so each element reports the
      // start of the whole array.
      item.start_ = item.end_ = start_;
    }
    packed->items = std::move(items);
  }
  return *packed->items;
}

// A fault in a container is reported where it opens, since its end may be many lines away; a
// scalar's is reported just after its last byte.
Position Value::error_position() const { return is_array() || is_object() ? start_ : end_; }

namespace {

// The shortest digits that read back as `value`, written without an exponent and always with a
// decimal point.
std::string float_text(double value) {
  char buffer[64];
  // Scientific form without a precision gives the shortest digits that round-trip, which fit well
  // within the buffer. The code below needs an "e" in the result and so a finite value; the parser
  // stores no other kind.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  int exponent = 0;
  // from_chars does not accept a plus sign, so one is stepped over; a minus sign is left for it to
  // read.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // value = 0.digits * 10^(exponent + 1)
  int point = exponent + 1;
  // 1.5e-07 has digits "15" and point -6, so six zeros go in between: 0.00000015.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // 1e+21 has one digit and point 22, so 21 zeros follow it before the ".0".
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    // 1.2345e+02 has point 3, which splits "12345" into 123.45.
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (b < 0x20 || b == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", b);
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string Value::describe() const {
  switch (kind()) {
    case Kind::Null:
      return "unit value";
    case Kind::Boolean:
      return boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned:
      return fmt::format("integer `{}`", unsigned_integer());
    case Kind::Negative:
      return fmt::format("integer `{}`", negative_integer());
    case Kind::Float:
      return fmt::format("floating point `{}`", float_text(floating()));
    case Kind::String:
      return "string " + debug_quoted(string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Failure texts

Error invalid_type(const Value& found, std::string_view expected) {
  return Error(fmt::format("invalid type: {}, expected {}", found.describe(), expected),
               found.error_position());
}

Error invalid_value(const Value& found, std::string_view expected) {
  return Error(fmt::format("invalid value: {}, expected {}", found.describe(), expected),
               found.error_position());
}

Error invalid_length(std::size_t length, std::string_view expected, Position at) {
  return Error(fmt::format("invalid length {}, expected {}", length, expected), at);
}

Error missing_field(std::string_view key, Position at) {
  return Error(fmt::format("missing field `{}`", key), at);
}

Error duplicate_field(std::string_view key, Position at) {
  return Error(fmt::format("duplicate field `{}`", key), at);
}

Error unknown_variant(std::string_view text, std::span<const std::string_view> names, Position at) {
  // The wording follows the number of names: "there are no variants", "`a`", "`a` or `b`", and
  // from three on "one of `a`, `b`, `c`".
  if (names.empty())
    return Error(fmt::format("unknown variant `{}`, there are no variants", text), at);
  std::string expected;
  if (names.size() == 1) {
    expected = fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    expected = fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    expected = "one of ";
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k > 0) expected += ", ";
      expected += fmt::format("`{}`", names[k]);
    }
  }
  return Error(fmt::format("unknown variant `{}`, expected {}", text, expected), at);
}

// ---------------------------------------------------------------------------------------------
// Scalar readers

namespace {

// A number that does not fit T is an invalid value, whereas any other kind is an invalid type.
// Floats belong to the latter, so 1.0 is refused even for an integer field.
template <typename T>
Result<T> read_integer(const Value& v, std::string_view expected) {
  if (v.kind() == Kind::Unsigned) {
    std::uint64_t n = v.unsigned_integer();
    // The largest value of T is never negative, so widening it to 64 unsigned bits keeps the
    // comparison exact.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value(v, expected));
    }
    return static_cast<T>(n);
  }
  if (v.kind() == Kind::Negative) {
    std::int64_t n = v.negative_integer();
    // An unsigned T skips this test and refuses every negative number, which is right because the
    // parser stores zero and above as unsigned.
    if constexpr (std::is_signed_v<T>) {
      if (n >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) return static_cast<T>(n);
    }
    return std::unexpected(invalid_value(v, expected));
  }
  return std::unexpected(invalid_type(v, expected));
}

}  // namespace

Result<bool> read_bool(const Value& v) {
  if (v.kind() != Kind::Boolean) return std::unexpected(invalid_type(v, "a boolean"));
  return v.boolean();
}

Result<std::string> read_string(const Value& v) {
  if (v.kind() != Kind::String) return std::unexpected(invalid_type(v, "a string"));
  return v.string();
}

Result<Text> DefaultReader<Text>::operator()(const Value& v) const {
  auto text = KVR_TRY(read_string(v));
  return Text(text);
}

Result<std::int64_t> read_i64(const Value& v) { return read_integer<std::int64_t>(v, "i64"); }
Result<std::uint64_t> read_u64(const Value& v) { return read_integer<std::uint64_t>(v, "u64"); }
// The result is 64 bits wide like read_u64's; the two differ only in the type named in a failure.
Result<std::uint64_t> read_usize(const Value& v) { return read_integer<std::uint64_t>(v, "usize"); }
Result<std::int32_t> read_i32(const Value& v) { return read_integer<std::int32_t>(v, "i32"); }
Result<std::uint32_t> read_u32(const Value& v) { return read_integer<std::uint32_t>(v, "u32"); }
Result<std::uint8_t> read_u8(const Value& v) { return read_integer<std::uint8_t>(v, "u8"); }

Result<std::vector<std::uint8_t>> read_bytes(const Value& v) {
  // Packed arrays are returned without building a Value per byte; other arrays are read element by
  // element with read_u8 and its range check.
  if (const auto* packed = v.packed_bytes()) return *packed;
  return list_of(&read_u8)(v);
}

// Integers are accepted too, and beyond 2^53 the conversion may round them to a neighbouring
// double.
Result<double> read_f64(const Value& v) {
  switch (v.kind()) {
    case Kind::Unsigned:
      return static_cast<double>(v.unsigned_integer());
    case Kind::Negative:
      return static_cast<double>(v.negative_integer());
    case Kind::Float:
      return v.floating();
    default:
      return std::unexpected(invalid_type(v, "f64"));
  }
}

Result<std::map<std::string, std::string>> read_text_map(const Value& v) {
  if (!v.is_object()) return std::unexpected(invalid_type(v, "a map"));
  std::map<std::string, std::string> out;
  for (const Member& m : v.members()) {
    auto text = KVR_TRY(read_string(m.value));
    // With a repeated key the later text wins, unlike in read_members, which refuses repeats.
    out.insert_or_assign(m.key, std::move(text));
  }
  return out;
}

Result<nlohmann::ordered_json> read_any(const Value& v) { return to_ordered_json(v); }

Result<std::size_t> variant_index(const Value& v, std::span<const std::string_view> names,
                                  bool accept_index) {
  if (accept_index && v.kind() == Kind::Unsigned) {
    // An index has to be below names.size(), so with three names 0 to 2 pass and 3 is an invalid
    // value.
    if (v.unsigned_integer() < names.size()) return static_cast<std::size_t>(v.unsigned_integer());
    return std::unexpected(
        invalid_value(v, fmt::format("variant index 0 <= i < {}", names.size())));
  }
  if (v.kind() != Kind::String) return std::unexpected(invalid_type(v, "variant identifier"));
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (names[k] == v.string()) return k;
  }
  return std::unexpected(unknown_variant(v.string(), names, v.end()));
}

// Accepts two shapes. In an array the first element names the variant and the others are handed
// back as its contents; in an object the tag is one member among the others, and the caller reads
// the remaining ones from the object itself.
Result<Tagged> read_tag(const Value& v, std::string_view tag,
                        std::span<const std::string_view> names, std::string_view expected,
                        bool accept_index) {
  if (v.is_array()) {
    std::span<const Value> items = v.items();
    if (items.empty()) return std::unexpected(missing_field(tag, v.end()));
    auto index = KVR_TRY(variant_index(items.front(), names, accept_index));
    // The span points into the elements held by `v`, so `v` must outlive the Tagged result.
    return Tagged{index, items.subspan(1)};
  }
  if (!v.is_object()) return std::unexpected(invalid_type(v, expected));
  std::optional<std::size_t> found;
  for (const Member& m : v.members()) {
    if (m.key != tag) continue;
    // The loop runs on after a match to catch a second tag, reported just after the repeated key.
    if (found) return std::unexpected(duplicate_field(tag, m.key_end));
    auto index = KVR_TRY(variant_index(m.value, names, accept_index));
    found = index;
  }
  if (!found) return std::unexpected(missing_field(tag, v.end()));
  return Tagged{*found, {}};
}

// ---------------------------------------------------------------------------------------------
// Records

namespace detail {

// Members are handled in document order, so the first fault in the text is the one returned. Keys
// that match no field are ignored. After a failure `out` may already be partly filled.
std::optional<Error> read_members(const RecordSpec& spec, const Value& object, void* out) {
  std::uint64_t seen = 0;
  for (const Member& m : object.members()) {
    for (std::size_t k = 0; k < spec.fields.size(); ++k) {
      if (spec.fields[k].key != m.key) continue;
      // One bit of `seen` stands for each field, so a spec may have at most 64 fields; a larger k
      // would make the shift undefined.
      std::uint64_t bit = std::uint64_t{1} << k;
      if (seen & bit) return duplicate_field(m.key, m.key_end);
      seen |= bit;
      if (auto error = spec.read(spec.reader, k, m.value, out)) return error;
      break;
    }
  }
  // Absence can be judged only after all members are read. It is reported at the object's end, for
  // the first missing required field in spec order.
  for (std::size_t k = 0; k < spec.fields.size(); ++k) {
    if (spec.fields[k].presence == Presence::Required && !(seen & (std::uint64_t{1} << k))) {
      return missing_field(spec.fields[k].key, object.end());
    }
  }
  return std::nullopt;
}

namespace {
std::string count_text(std::size_t n, std::string_view one, std::string_view many) {
  return n == 1 ? fmt::format("1 {}", one) : fmt::format("{} {}", n, many);
}
}  // namespace

// Reads a record written as an array, matching elements to fields by position, so the order of
// spec.fields is part of the accepted format.
std::optional<Error> read_elements(const RecordSpec& spec, std::span<const Value> items,
                                   Position end, void* out) {
  const std::size_t count = spec.fields.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (k < items.size()) {
      if (auto error = spec.read(spec.reader, k, items[k], out)) return error;
    } else if (spec.fields[k].presence != Presence::Defaulted) {
      return invalid_length(
          k, fmt::format("{} with {}", spec.expected, count_text(count, "element", "elements")),
          end);
    }
  }
  if (items.size() > count) {
    if (spec.leftovers == Leftovers::TrailingCharacters) {
      Position first = items[count].start();
      // start() lies before the element's first byte, so one is added to point at that byte, as
      // peek_position does in the parser.
      return Error("trailing characters", {first.line, first.column + 1});
    }
    return invalid_length(items.size(),
                          count_text(count, "element in sequence", "elements in sequence"), end);
  }
  return std::nullopt;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Conversion and writing

nlohmann::ordered_json to_ordered_json(const Value& v) {
  // Recurses through arrays and objects, so the depth of the value decides the stack used.
  switch (v.kind()) {
    case Kind::Null:
      return nullptr;
    case Kind::Boolean:
      return v.boolean();
    case Kind::Unsigned:
      return v.unsigned_integer();
    case Kind::Negative:
      return v.negative_integer();
    case Kind::Float:
      return v.floating();
    case Kind::String:
      return v.string();
    case Kind::Array: {
      auto out = nlohmann::ordered_json::array();
      for (const Value& item : v.items()) out.push_back(to_ordered_json(item));
      return out;
    }
    case Kind::Object: {
      auto out = nlohmann::ordered_json::object();
      // A repeated key overwrites the value but keeps the place of its first appearance, as
      // ordered_json holds each key once.
      for (const Member& m : v.members()) out[m.key] = to_ordered_json(m.value);
      return out;
    }
  }
  return nullptr;
}

namespace {

template <typename Json>
std::string compact_dump(const Json& j) {
  // An indent of -1 gives one line without extra spaces. The replace handler puts U+FFFD for
  // malformed UTF-8, where the library's default would throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string dump(const nlohmann::ordered_json& j) { return compact_dump(j); }
std::string dump(const nlohmann::json& j) { return compact_dump(j); }

// Appends `text` as a quoted JSON string to whatever `out` already holds.
void append_string(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of printable ASCII, most of any text, are copied whole.
    std::size_t plain = i;
    while (plain < text.size()) {
      const auto c = static_cast<unsigned char>(text[plain]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++plain;
    }
    if (plain > i) {
      out.append(text.data() + i, plain - i);
      i = plain;
      continue;
    }
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      std::size_t length = utf8_length(text, i);
      if (length == 0) {
        // Malformed input goes through next_char, which has to move `i` forward, as nothing else
        // in this branch does.
        unicode::append_utf8(out, unicode::next_char(text, i));
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    ++i;
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += HEX[b >> 4];
          out += HEX[b & 0xF];
        } else {
          out += static_cast<char>(b);
        }
    }
  }
  out += '"';
}

}  // namespace kvr_core::json

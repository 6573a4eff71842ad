/*
 * Appends numbers, byte arrays and optional texts to a JSON string, and rewrites finished JSON
 * text with sorted keys or with indentation. The append functions only add to the end of the
 * caller's string, so a document can be built piece by piece.
 */
#include "kvr_core/json_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kvr_core::json {

namespace {
template <typename T>
void append_chars(std::string& out, T value) {
  std::array<char, 32> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  (void)error;  // 32 characters hold every 64-bit integer and every shortest double
  out.append(buffer.data(), end);
}
}  // namespace

void append_integer(std::string& out, std::int64_t value) { append_chars(out, value); }
void append_integer(std::string& out, std::uint64_t value) { append_chars(out, value); }

// JSON has no NaN or infinity, so both are written as null.
void append_value(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  append_chars(out, value);
}

// Keeps a whole number recognisable as a decimal: 5 is written as 5.0, while 2.5 and 1e+30 stay as
// they are. The n in the search set catches null, which must not get a .0.
void append_decimal(std::string& out, double value) {
  const std::size_t start = out.size();
  append_value(out, value);
  const std::string_view written = std::string_view(out).substr(start);
  if (written.find_first_of(".en") == std::string_view::npos) out += ".0";
}

void append_bytes(std::string& out, std::span<const std::uint8_t> bytes) {
  // Each byte's digits and a comma, looked up: a 16 MiB file is some 60 MB of text.
  static const auto digits = [] {
    std::array<std::array<char, 4>, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b) {
      auto [end, error] = std::to_chars(table[b].data(), table[b].data() + 3, b);
      (void)error;
      *end = ',';
    }
    return table;
  }();
  const std::size_t start = out.size();
  // Room for the worst case, four characters a byte plus the brackets; the real length is set at
  // the end. Bytes 7 and 255 reserve 10 characters and use 7: [7,255].
  out.resize(start + 1 + bytes.size() * 4 + 1);
  char* at = out.data() + start;
  *at++ = '[';
  for (std::uint8_t b : bytes) {
    const auto& entry = digits[b];
    const std::size_t length = b >= 100 ? 4 : b >= 10 ? 3 : 2;
    std::copy_n(entry.data(), length, at);
    at += length;
  }
  if (!bytes.empty()) --at;  // the last comma
  *at++ = ']';
  out.resize(static_cast<std::size_t>(at - out.data()));
}

std::string sorted_keys(std::string_view json_text) {
  auto value = parse(json_text);
  // Text that does not parse comes back unchanged.
  if (!value) return std::string(json_text);
  // nlohmann::json keeps object keys in a sorted map, so converting from the ordered form does the
  // sorting.
  return dump(nlohmann::json(to_ordered_json(*value)));
}

// Expects compact JSON with matching brackets: white space outside strings would be copied on top
// of the added breaks.
std::string pretty(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size() * 2);
  std::size_t depth = 0;
  auto new_line = [&] {
    out += '\n';
    out.append(2 * depth, ' ');
  };
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    const char c = json_text[i];
    switch (c) {
      case '"': {
        // A string, copied whole with its escapes.
        std::size_t end = i + 1;
        // An escape is skipped as a pair, so an escaped quote does not end the string.
        while (end < json_text.size() && json_text[end] != '"')
          end += json_text[end] == '\\' ? 2 : 1;
        out.append(json_text.substr(i, end + 1 - i));
        i = end;
        break;
      }
      case '{':
      case '[':
        out += c;
        if (i + 1 < json_text.size() && (json_text[i + 1] == '}' || json_text[i + 1] == ']')) {
          out += json_text[++i];
        } else {
          ++depth;
          new_line();
        }
        break;
      case '}':
      case ']':
        --depth;
        new_line();
        out += c;
        break;
      case ',':
        out += c;
        new_line();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void append_value(std::string& out, const OptionalText& text) {
  if (text) {
    append_string(out, text->view());
  } else {
    out += "null";
  }
}

}  // namespace kvr_core::json

// Name folding of the gazetteer: every comparison of place names goes through these keys.
#include <unicode/uchar.h>

#include <initializer_list>

#include "gazetteer_text.hpp"
#include "kvr_core/gazetteer.hpp"
#include "kvr_core/unicode.hpp"

namespace kvr_core::gazetteer {

namespace {

// Lower-casing as the folding defines it: ASCII and the Latin-1 capitals by offset, the other
// Latin-1 characters unchanged, everything above by its full Unicode lower-case mapping.
// Writes one or two characters and returns how many.
int lower_case(char32_t c, char32_t out[2]) {
  if (c < 0x80) {
    out[0] = (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
  } else if (c <= 0xFF) {
    out[0] = (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
  } else if (c == 0x130) {
    // The one unconditional lower-case mapping of more than one character.
    out[0] = U'i';
    out[1] = 0x307;
    return 2;
  } else {
    out[0] = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  }
  return 1;
}

bool in(char32_t c, std::initializer_list<char32_t> set) {
  for (char32_t s : set) {
    if (s == c) return true;
  }
  return false;
}

// The Latin letters with diacritics that fold to plain letters; empty for any other character.
std::string_view folded(char32_t c) {
  if (c < 0xDF) return {};
  if ((c >= 0xE0 && c <= 0xE5) || in(c, {0x101, 0x103, 0x105})) return "a";
  if (c == 0xE6) return "ae";
  if (in(c, {0xE7, 0x107, 0x109, 0x10B, 0x10D})) return "c";
  if (in(c, {0xF0, 0x10F, 0x111})) return "d";
  if ((c >= 0xE8 && c <= 0xEB) || in(c, {0x113, 0x115, 0x117, 0x119, 0x11B})) return "e";
  if (in(c, {0x11D, 0x11F, 0x121, 0x123})) return "g";
  if (in(c, {0x125, 0x127})) return "h";
  if ((c >= 0xEC && c <= 0xEF) || in(c, {0x129, 0x12B, 0x12D, 0x12F, 0x131})) return "i";
  if (c == 0x135) return "j";
  if (c == 0x137) return "k";
  if (in(c, {0x13A, 0x13C, 0x13E, 0x140, 0x142})) return "l";
  if (in(c, {0xF1, 0x144, 0x146, 0x148})) return "n";
  if ((c >= 0xF2 && c <= 0xF6) || in(c, {0xF8, 0x14D, 0x14F, 0x151})) return "o";
  if (c == 0x153) return "oe";
  if (in(c, {0x155, 0x157, 0x159})) return "r";
  if (in(c, {0x15B, 0x15D, 0x15F, 0x161, 0x219})) return "s";
  if (c == 0xDF) return "ss";
  if (in(c, {0x163, 0x165, 0x167, 0x21B})) return "t";
  if (c == 0xFE) return "th";
  if ((c >= 0xF9 && c <= 0xFC) || in(c, {0x169, 0x16B, 0x16D, 0x16F, 0x171, 0x173})) return "u";
  if (c == 0x175) return "w";
  if (in(c, {0xFD, 0xFF, 0x177})) return "y";
  if (in(c, {0x17A, 0x17C, 0x17E})) return "z";
  return {};
}

// The tokens of `text` joined by `separator`: the single pass behind every key.
std::string fold_joined(std::string_view text, std::string_view separator) {
  std::string out;
  bool in_token = false;
  auto continue_token = [&] {
    if (!in_token && !out.empty()) out += separator;
    in_token = true;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    if (const unsigned char b = static_cast<unsigned char>(text[pos]); b < 0x80) {
      // Most names are ASCII: letters and digits continue a token, all else ends it.
      ++pos;
      if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
        continue_token();
        out.push_back(static_cast<char>(b));
      } else if (b >= 'A' && b <= 'Z') {
        continue_token();
        out.push_back(static_cast<char>(b + 0x20));
      } else {
        in_token = false;
      }
      continue;
    }
    char32_t lowered[2];
    const int count = lower_case(unicode::next_char(text, pos), lowered);
    for (int i = 0; i < count; ++i) {
      const char32_t c = lowered[i];
      if (c < 0x80) {
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) {
          continue_token();
          out.push_back(static_cast<char>(c));
        } else {
          in_token = false;
        }
      } else if (std::string_view f = folded(c); !f.empty()) {
        continue_token();
        out += f;
      } else if (unicode::is_alphanumeric(c)) {
        continue_token();
        unicode::append_utf8(out, c);
      } else {
        in_token = false;
      }
    }
  }
  return out;
}

// Tokens hold no spaces, so a key splits back into them.
std::vector<std::string> split_key(const std::string& key) {
  std::vector<std::string> tokens;
  if (key.empty()) return tokens;
  for (std::string_view token : text::split(key, ' ')) tokens.emplace_back(token);
  return tokens;
}

}  // namespace

std::vector<std::string> name_tokens(std::string_view text) { return split_key(name_key(text)); }

std::string compact_key(std::string_view text) { return fold_joined(text, ""); }

std::string name_key(std::string_view text) { return fold_joined(text, " "); }

std::vector<std::string> division_tokens(std::string_view text) {
  return split_key(division_key(text));
}

std::string division_key(std::string_view text) {
  std::string key = name_key(text);
  for (std::string_view suffix : {" co", " county", " parish"}) {
    if (key.ends_with(suffix)) {
      key.resize(key.size() - suffix.size());
      break;
    }
  }
  return key;
}

}  // namespace kvr_core::gazetteer

/*
 * Turns the raw bytes of an entry name into well-formed UTF-8 in one pass, copying complete
 * sequences unchanged and using the lead byte's allowed ranges to find where a broken one stops.
 */
#include "utf8.hpp"

#include <cstdint>

namespace kvr_zip {

namespace {

struct Lead {
  int continuations;                  // -1: not a lead byte
  std::uint8_t second_lo, second_hi;  // the allowed range of the first continuation byte
};

// The well-formed sequences of Unicode's table 3-7, by their first byte.
Lead lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  // Stray continuation bytes, 0xC0, 0xC1 and everything from 0xF5 up can't start a sequence.
  return {-1, 0, 0};
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    Lead lead = lead_of(b);
    std::size_t end = i + 1;
    int seen = 0;
    while (seen < lead.continuations && end < bytes.size()) {
      auto c = static_cast<std::uint8_t>(bytes[end]);
      std::uint8_t lo = seen == 0 ? lead.second_lo : 0x80;
      std::uint8_t hi = seen == 0 ? lead.second_hi : 0xBF;
      if (c < lo || c > hi) break;
      ++end;
      ++seen;
    }
    // In E2 82 41 the scan stops at 41: E2 82 becomes one replacement character, and 41 is decoded
    // as `A` in the next round.
    if (lead.continuations > 0 && seen == lead.continuations) {
      out.append(bytes.substr(i, end - i));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i = end;
  }
  return out;
}

}  // namespace kvr_zip

// The small character and match filters of the person search and the tree tools.
#include <algorithm>
#include <set>
#include <utility>

#include "kvr_core/unicode.hpp"
#include "kvr_store/tools/tools.hpp"
#include "people/queries_db.hpp"

namespace kvr_store {

std::string queries::search_chars(std::string_view text) {
  std::string kept;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = kvr_core::unicode::next_char(text, pos);
    if (c == U'\'' || kvr_core::unicode::is_alphanumeric(c))
      kept.append(text.substr(start, pos - start));
  }
  return kept;
}

std::string tools::tag_chars(std::string_view text, std::size_t count) {
  std::string kept;
  for (char c : text) {
    if (kept.size() == count) break;
    if (c >= 'a' && c <= 'z') {
      kept += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      kept += c;
    }
  }
  return kept;
}

std::vector<tools::ReplaceMatch> tools::select_matches(
    std::vector<ReplaceMatch> matches, const std::optional<std::vector<ReplaceKey>>& chosen) {
  if (!chosen) return matches;
  // A set, so that choosing thousands of matches among thousands stays one pass.
  std::set<std::pair<ReplaceField, std::int64_t>> keys;
  for (const ReplaceKey& key : *chosen) keys.emplace(key.field, key.id);
  std::erase_if(matches,
                [&](const ReplaceMatch& match) { return !keys.contains({match.field, match.id}); });
  return matches;
}

}  // namespace kvr_store

// Our own extension tags, each written once: the lists that the reader and the writer check a
// tag against are put together from these.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kvr_gedcom::kvr_tags {

// The lines of a citation's extras, which the extras read themselves and which are never facts.
inline constexpr std::array<std::string_view, 10> CITATION = {
    "_KVR_FIELDS",          "_KVR_TEMPLATE",          "_KVR_INCLUDE_WEB",    "_KVR_CITATION_WWW",
    "_KVR_INCLUDE_TEXT",    "_KVR_REFERENCE_NOTE",    "_KVR_FULL_REFERENCE", "_KVR_SHORT_REFERENCE",
    "_KVR_NATIVE_TEMPLATE", "_KVR_CITATION_GUIDANCE",
};

// The others, on media, notes, families and links.
inline constexpr std::array<std::string_view, 6> OTHER = {
    "_KVR_TITLE",    "_KVR_PRIVATE",     "_KVR_DESCRIPTION",
    "_KVR_CITATION", "_KVR_RECORD_NOTE", "_KVR_SPOUSE_ORDER",
};

// Both lists, or a list of a caller's own followed by one of these, as one array.
template <std::size_t N, std::size_t M>
constexpr std::array<std::string_view, N + M> join(const std::array<std::string_view, N>& first,
                                                   const std::array<std::string_view, M>& second) {
  std::array<std::string_view, N + M> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) out[N + i] = second[i];
  return out;
}

// Every tag of ours: each GEDCOM 7.0 file we write declares them.
inline constexpr auto ALL = join(CITATION, OTHER);

}  // namespace kvr_gedcom::kvr_tags

// The records every layer passes around: people, names, facts, couples, relatives, places,
// sources, citations, repositories, notes, tags and link targets.
#pragma once

#include <cstdint>

namespace kvr_core::model {

enum class Sex : std::uint8_t { Unknown, Male, Female, Other };

}  // namespace kvr_core::model

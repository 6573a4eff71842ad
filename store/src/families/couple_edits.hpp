// What the couple edits share with the edits that attach relatives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvr_store {
class Store;

// "<person> and <spouse> already have couple #<id>. <advice>", with the labels of spouse
// lists ("[No Spouse Entered]" for an empty place).
std::string couple_exists_message(Store& store, std::int64_t person_id,
                                  std::optional<std::int64_t> spouse, std::int64_t couple_id,
                                  std::string_view advice);

}  // namespace kvr_store

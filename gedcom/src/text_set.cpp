#include "text_set.hpp"

#include <algorithm>

namespace kvr_gedcom {

TextSet::TextSet(std::size_t expected) {
  std::size_t slots = 16;
  while (3 * slots < 4 * expected) slots *= 2;
  slots_.resize(slots);
}

// FNV-1a, then a multiply that spreads its bits: identifiers differ in their last characters.
std::uint64_t TextSet::hash_of(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  hash *= 0x9E3779B97F4A7C15ull;
  return hash == 0 ? 1 : hash;
}

std::size_t TextSet::slot_of(std::uint64_t hash, std::string_view text) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash >> 7 & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.hash == 0 || slot.holds(hash, text)) return i;
  }
}

std::uint32_t TextSet::insert(std::string_view text, std::uint64_t hash) {
  // Filled to three quarters at most: the identifiers of a large tree fill tens of megabytes
  // of slots, and linear probing stays short at that load.
  if (4 * (size_ + 1) > 3 * slots_.size()) grow();
  Slot& slot = slots_[slot_of(hash, text)];
  if (slot.hash != 0) return slot.number;
  slot.hash = hash;
  slot.size = static_cast<std::uint32_t>(text.size());
  slot.number = static_cast<std::uint32_t>(size_);
  if (text.size() <= INLINE) {
    std::copy(text.begin(), text.end(), slot.bytes);
  } else {
    slot.data = text.data();
  }
  ++size_;
  return slot.number;
}

bool TextSet::contains(std::string_view text, std::uint64_t hash) const {
  return slots_[slot_of(hash, text)].hash != 0;
}

void TextSet::prefetch_hash(std::uint64_t hash) const {
  __builtin_prefetch(&slots_[hash >> 7 & (slots_.size() - 1)]);
}

void TextSet::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size() * 2, Slot{});
  for (const Slot& slot : old) {
    if (slot.hash != 0) slots_[slot_of(slot.hash, slot.text())] = slot;
  }
}

}  // namespace kvr_gedcom

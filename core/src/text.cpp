/*
 * Implements compact strings, their optional form and a pool that shares equal texts. Text keeps
 * short contents inside the word bits_ and longer ones in a heap block whose address that word
 * holds. OptionalText wraps a Text and adds an absent state. TextPool finds an equal text in an
 * open-addressing hash table, or adds it, and returns a copy of the stored Text.
 */
#include "kvr_core/text.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

#include "kvr_core/string_map.hpp"

namespace kvr_core {

Text::Text(std::string_view text) {
  if (text.size() <= INLINE) {
    // The low bit marks inline storage, which a block's aligned address never has set; the size
    // sits above it, so 5 characters give 11. The characters start at the second byte, which
    // relies on the low byte coming first in memory.
    bits_ = (std::uintptr_t{text.size()} << 1) | 1;
    // An empty view may have no data at all, which memcpy must not be given.
    if (!text.empty()) std::memcpy(reinterpret_cast<char*>(&bits_) + 1, text.data(), text.size());
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a text is longer than 4 GiB");
  }
  // Header and characters share one allocation, the characters starting at block->bytes.
  void* memory = std::malloc(sizeof(Block) + text.size());
  if (memory == nullptr) throw std::bad_alloc();
  auto* block = new (memory) Block{{1}, static_cast<std::uint32_t>(text.size())};
  std::memcpy(block->bytes, text.data(), text.size());
  bits_ = reinterpret_cast<std::uintptr_t>(block);
}

// Valid just for a text held in a block, not an inline one. The block came from malloc and
// placement new, so it is destroyed and freed by hand.
void Text::free_block() noexcept {
  Block* shared = block();
  shared->~Block();
  std::free(shared);
}

std::ostream& operator<<(std::ostream& out, const Text& text) { return out << text.view(); }

OptionalText::OptionalText(const std::optional<std::string>& text) : OptionalText() {
  if (text) text_ = Text(*text);
}

OptionalText::OptionalText(const std::optional<std::string_view>& text) : OptionalText() {
  if (text) text_ = Text(*text);
}

const Text& OptionalText::value() const& {
  if (!has_value()) throw std::bad_optional_access();
  return text_;
}

std::string OptionalText::value_or(std::string_view fallback) const {
  return has_value() ? text_.str() : std::string(fallback);
}

std::optional<std::string> OptionalText::str() const {
  if (!has_value()) return std::nullopt;
  return text_.str();
}

// A short text lies inside this object, so the view must not outlive it.
std::optional<std::string_view> OptionalText::view() const& {
  if (!has_value()) return std::nullopt;
  return text_.view();
}

std::ostream& operator<<(std::ostream& out, const OptionalText& text) {
  if (!text) return out << "(absent)";
  return out << '"' << text->view() << '"';
}

Text TextPool::make(std::string_view text) {
  if (text.size() <= Text::INLINE || text.size() > LONGEST) return Text(text);
  // At most three quarters full: the probes stay short, and the table small beside its texts.
  if (4 * (used_ + 1) > 3 * slots_.size()) grow();
  // The top bit marks a used slot; the low bits, which pick the first slot, stay as hashed.
  const std::size_t hash = StringHash{}(text) | (std::size_t{1} << 63);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    // A free slot ends the search: the text is not in the pool. The load limit guarantees that one
    // exists.
    if (slot.hash == 0) {
      slot = {hash, Text(text)};
      ++used_;
      return slot.text;
    }
    if (slot.hash == hash && slot.text == text) return slot.text;
  }
}

void TextPool::grow() {
  std::vector<Slot> old =
      std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
  // Sizes start at 64 and double, so size - 1 works as a bit mask. Stored texts are distinct, so
  // moving them needs their saved hashes but no comparisons.
  const std::size_t mask = slots_.size() - 1;
  for (Slot& slot : old) {
    if (slot.hash == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    slots_[i] = std::move(slot);
  }
}

}  // namespace kvr_core

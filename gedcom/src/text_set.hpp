// A set of texts looked up once for every pointer of a file: one flat table of hashes and
// views, which a tree of a million records answers far faster than a set of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kvr_gedcom {

// Each text gets a number, 0, 1, 2 … in the order the texts were first inserted, so that a
// caller can keep what belongs to a text in plain vectors. The texts must outlive the set.
class TextSet {
 public:
  // A text of up to this many bytes (every usual identifier) is held in the set itself, so
  // that a lookup reads one place of memory; only longer ones must outlive it.
  static constexpr std::size_t INLINE = 16;

  explicit TextSet(std::size_t expected = 0);
  // The text's number, given now when it is new.
  std::uint32_t insert(std::string_view text) { return insert(text, hash_of(text)); }
  // The same with the text's `hash_of`, worked out while the text was at hand.
  std::uint32_t insert(std::string_view text, std::uint64_t hash);
  bool contains(std::string_view text) const { return contains(text, hash_of(text)); }
  bool contains(std::string_view text, std::uint64_t hash) const;
  // Starts fetching the memory a later `insert` or `contains` of `text` reads: in a large set
  // each lookup waits for memory, and work done meanwhile hides the wait.
  void prefetch(std::string_view text) const { prefetch_hash(hash_of(text)); }
  // The same for the text of `hash`.
  void prefetch_hash(std::uint64_t hash) const;
  std::size_t size() const { return size_; }

  static std::uint64_t hash_of(std::string_view text);

 private:
  // 32 bytes and aligned to them, so that two fill a cache line and no slot spans two.
  struct alignas(32) Slot {
    std::uint64_t hash = 0;  // 0 marks an empty slot; no text hashes to it
    std::uint32_t size = 0;
    std::uint32_t number = 0;
    union {
      const char* data;  // a text longer than INLINE
      char bytes[INLINE] = {};
    };

    std::string_view text() const { return {size <= INLINE ? bytes : data, size}; }
    bool holds(std::uint64_t h, std::string_view text_in) const {
      return hash == h && size == text_in.size() && text() == text_in;
    }
  };
  static_assert(sizeof(Slot) == 32);
  // Where `text` is, or the empty slot where it would go.
  std::size_t slot_of(std::uint64_t hash, std::string_view text) const;
  void grow();

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace kvr_gedcom

// Texts held in one machine word. A family tree of a million people holds tens of millions of
// short texts (names, dates, places, cross-references), most of them repeated many times.
// `Text` keeps up to seven bytes in place and a longer text in a block that every copy shares,
// so a copy allocates nothing; a `TextPool` gives all equal texts it makes one block.
// `OptionalText` is a Text that may be absent, in the same eight bytes.
// Both are plain values: a text never changes in place, and a block lives while a copy does.
// `data()` is not NUL-terminated: pass `str()` to a C function that needs the terminator.
// Copies of one Text may be used and dropped on any threads (the block's count is atomic); a
// `TextPool` is used by one thread at a time.
#pragma once

#include <fmt/core.h>

#include <atomic>
#include <bit>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvr_core {

class OptionalText;
class Text;

// Any other form of a text (a literal, a std::string, a std::string_view). Comparisons and joins
// take these through a template, so that each has one best match rather than two conversions.
template <typename U>
concept StringLike = std::convertible_to<const U&, std::string_view> && !std::same_as<U, Text>;

class Text {
 public:
  Text() noexcept = default;                                       // the empty text
  Text(std::string_view text);                                     // NOLINT: stands in for a string
  Text(const std::string& text) : Text(std::string_view(text)) {}  // NOLINT
  Text(const char* text) : Text(std::string_view(text)) {}         // NOLINT
  Text(const Text& other) noexcept : bits_(other.bits_) { retain(); }
  Text(Text&& other) noexcept : bits_(std::exchange(other.bits_, EMPTY)) {}
  Text& operator=(const Text& other) noexcept {
    other.retain();
    release();
    bits_ = other.bits_;
    return *this;
  }
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      release();
      bits_ = std::exchange(other.bits_, EMPTY);
    }
    return *this;
  }
  ~Text() { release(); }

  // A short text lies inside the Text itself, so a view of a temporary would dangle: views are
  // made only of texts that outlive the expression.
  std::string_view view() const& noexcept { return {data(), size()}; }
  std::string_view view() const&& = delete;
  operator std::string_view() const& noexcept { return view(); }  // NOLINT: reads as one
  operator std::string_view() const&& = delete;
  std::string str() const { return std::string(data(), size()); }

  // The bytes, not NUL-terminated.
  const char* data() const& noexcept {
    return is_shared() ? block()->bytes : reinterpret_cast<const char*>(&bits_) + 1;
  }
  const char* data() const&& = delete;
  std::size_t size() const noexcept { return is_shared() ? block()->size : (bits_ & 0xff) >> 1; }
  bool empty() const noexcept { return size() == 0; }
  const char* begin() const& noexcept { return data(); }
  const char* end() const& noexcept { return data() + size(); }
  bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
  bool starts_with(char c) const noexcept { return view().starts_with(c); }

  // Equal texts compare equal however they are held.
  friend bool operator==(const Text& a, const Text& b) noexcept {
    return a.bits_ == b.bits_ || a.view() == b.view();
  }
  friend std::strong_ordering operator<=>(const Text& a, const Text& b) noexcept {
    return a.view() <=> b.view();
  }
  template <StringLike U>
  friend bool operator==(const Text& a, const U& b) noexcept {
    return a.view() == std::string_view(b);
  }
  template <StringLike U>
  friend std::strong_ordering operator<=>(const Text& a, const U& b) noexcept {
    return a.view() <=> std::string_view(b);
  }
  // Joined as strings are.
  template <StringLike U>
  friend std::string operator+(const Text& a, const U& b) {
    return a.str().append(std::string_view(b));
  }
  template <StringLike U>
  friend std::string operator+(const U& a, const Text& b) {
    return std::string(std::string_view(a)).append(b.view());
  }
  friend std::string operator+(const Text& a, const Text& b) { return a.str().append(b.view()); }

 private:
  friend class OptionalText;
  friend class TextPool;

  // bits_ holds either a pointer to a Block (even, never null for a Text) or, with the lowest
  // bit set, the length shifted left by one in the lowest byte and the bytes in the other seven.
  static_assert(std::endian::native == std::endian::little, "texts are laid out little-endian");
  struct Block {
    std::atomic<std::uint32_t> copies;
    std::uint32_t size;
    char bytes[];
  };
  static constexpr std::uintptr_t EMPTY = 1;
  static constexpr std::size_t INLINE = sizeof(std::uintptr_t) - 1;
  static_assert(sizeof(std::uintptr_t) == 8, "texts are laid out in eight bytes");

  bool is_shared() const noexcept { return bits_ != 0 && (bits_ & 1) == 0; }
  Block* block() const noexcept { return reinterpret_cast<Block*>(bits_); }
  // Copies and drops are in every record move and comparison; only those of a shared block
  // leave the header.
  void retain() const noexcept {
    if (is_shared()) block()->copies.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (is_shared() && block()->copies.fetch_sub(1, std::memory_order_acq_rel) == 1) free_block();
  }
  void free_block() noexcept;

  std::uintptr_t bits_ = EMPTY;  // 0 only inside an absent OptionalText
};

std::ostream& operator<<(std::ostream& out, const Text& text);

// A Text or nothing, as std::optional<std::string> reads. Absent and empty differ.
class OptionalText {
 public:
  OptionalText() noexcept { text_.bits_ = 0; }
  OptionalText(std::nullopt_t) noexcept : OptionalText() {}     // NOLINT
  OptionalText(Text text) noexcept : text_(std::move(text)) {}  // NOLINT
  OptionalText(std::string_view text) : text_(text) {}          // NOLINT
  OptionalText(const std::string& text) : text_(text) {}        // NOLINT
  OptionalText(const char* text) : text_(text) {}               // NOLINT
  OptionalText(const std::optional<std::string>& text);         // NOLINT
  OptionalText(const std::optional<std::string_view>& text);    // NOLINT
  OptionalText(const OptionalText&) noexcept = default;
  OptionalText& operator=(const OptionalText&) noexcept = default;
  // A moved-from OptionalText keeps its presence, as a std::optional does: Text's own move
  // would leave an absent one present and empty.
  OptionalText(OptionalText&& other) noexcept : text_(std::move(other.text_)) {
    if (!has_value()) other.text_.bits_ = 0;
  }
  OptionalText& operator=(OptionalText&& other) noexcept {
    text_ = std::move(other.text_);
    if (!has_value()) other.text_.bits_ = 0;
    return *this;
  }

  bool has_value() const noexcept { return text_.bits_ != 0; }
  explicit operator bool() const noexcept { return has_value(); }
  // Only when present, as with std::optional. Like Text's views, none is given of a temporary,
  // whose Text would be gone before the reference is read.
  const Text& operator*() const& noexcept { return text_; }
  const Text& operator*() const&& = delete;
  const Text* operator->() const& noexcept { return &text_; }
  const Text* operator->() const&& = delete;
  // Throws std::bad_optional_access when absent.
  const Text& value() const&;
  const Text& value() const&& = delete;
  std::string value_or(std::string_view fallback) const;
  void reset() noexcept { *this = OptionalText(); }

  std::optional<std::string> str() const;
  std::optional<std::string_view> view() const&;
  std::optional<std::string_view> view() const&& = delete;

  friend bool operator==(const OptionalText& a, const OptionalText& b) noexcept {
    if (!a || !b) return a.has_value() == b.has_value();
    return *a == b->view();
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) noexcept { return !a; }
  // Against a std::optional of any text: absent equals absent. Both orders and != are spelt
  // out: std::optional's own `optional<T> == U` and `!=` would otherwise win the reversed
  // forms under GCC and call two absent texts different.
  template <typename U>
  friend bool operator==(const OptionalText& a, const std::optional<U>& b) noexcept {
    return b ? a == *b : !a;
  }
  template <typename U>
  friend bool operator==(const std::optional<U>& b, const OptionalText& a) noexcept {
    return a == b;
  }
  template <typename U>
  friend bool operator!=(const OptionalText& a, const std::optional<U>& b) noexcept {
    return !(a == b);
  }
  template <typename U>
  friend bool operator!=(const std::optional<U>& b, const OptionalText& a) noexcept {
    return !(a == b);
  }
  template <StringLike U>
  friend bool operator==(const OptionalText& a, const U& b) noexcept {
    return a && *a == std::string_view(b);
  }

 private:
  Text text_;
};

std::ostream& operator<<(std::ostream& out, const OptionalText& text);

// Hands out texts so that equal ones share one block. Texts longer than `LONGEST` (notes,
// mostly) are seldom repeated and are made on their own rather than kept in the pool's table.
// A pool is not locked: one thread at a time uses it (a reader has its own), while the texts
// it made may go to any thread.
class TextPool {
 public:
  static constexpr std::size_t LONGEST = 128;

  Text make(std::string_view text);

 private:
  // An open-addressing table: a lookup touches one slot and, on a match, the text's block,
  // where a node-based set would follow a chain of pointers for every text a reader makes.
  struct Slot {
    std::size_t hash = 0;  // never 0 for a used slot
    Text text;
  };
  void grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace kvr_core

template <>
struct fmt::formatter<kvr_core::Text> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const kvr_core::Text& text, Context& context) const {
    return fmt::formatter<std::string_view>::format(text.view(), context);
  }
};

// The pages of a text that a reading owns, handed back to the system as the reading leaves
// them behind, so that a large file's text and its records are not held in full at the same
// time. Their bytes read as zeros from then on: only text that nothing reads again is let go.
#pragma once

#include <atomic>
#include <string_view>

namespace kvr_gedcom::detail {

class TextRelease {
 public:
  explicit TextRelease(std::string_view text) : text_(text), released_(text.data()) {}

  // Nothing is let go before this: another reader of the text may still use it.
  void allow() { allowed_.store(true, std::memory_order_release); }
  // The text before `end` is read no more. Its whole pages go once allowed; until then they
  // wait for a later call. Called from one thread at a time.
  void read_up_to(const char* end);
  // Nothing of the text is read again.
  void all();

 private:
  std::string_view text_;
  const char* released_;
  std::atomic<bool> allowed_ = false;
};

}  // namespace kvr_gedcom::detail

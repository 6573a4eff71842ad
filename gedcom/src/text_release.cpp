#include "text_release.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kvr_gedcom::detail {

void TextRelease::read_up_to(const char* end) {
  if (!allowed_.load(std::memory_order_acquire)) return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Only pages wholly inside the text: the bytes around it (an allocation's own header, say)
  // are not the reading's to drop.
  const std::uintptr_t first =
      (reinterpret_cast<std::uintptr_t>(released_) + page - 1) & ~(page - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
  if (first >= last) return;
  // Advice only: pages that stay are merely held longer.
  (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  released_ = reinterpret_cast<const char*>(last);
}

void TextRelease::all() {
  allow();
  read_up_to(text_.data() + text_.size());
}

}  // namespace kvr_gedcom::detail

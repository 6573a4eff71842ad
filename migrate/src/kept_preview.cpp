/*
 * Keeps at most one parsed preview in memory for a limited time, so that an import soon after a
 * preview can reuse its records. A stamp of the file's identity, size and times is stored with it
 * and compared again when it is taken. The mutex guards the slot, which callers fill and empty
 * while a background thread clears it at its deadline.
 */
#include "kvr_migrate/kept_preview.hpp"

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "source_import.hpp"

namespace kvr_migrate {

namespace {

using Clock = std::chrono::steady_clock;

// Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns give 2000000005.
std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

struct KeptPreview::State {
  struct Slot {
    std::filesystem::path path;
    FileStamp stamp;
    Clock::time_point until;
    detail::ReadPreview read;
  };

  State(std::uint64_t max_bytes, Clock::duration keep)
      : max_file_bytes(max_bytes), keep_for(keep) {}

  const std::uint64_t max_file_bytes;
  const Clock::duration keep_for;
  std::mutex mutex;
  // The _any variant is needed for waits that a stop token can interrupt.
  std::condition_variable_any wake;
  std::optional<Slot> slot;
  // Lets go of the records when their time is up; started with the first records kept, and
  // stopped (before the members above go) with the object.
  std::jthread expiry;

  // What is held, taken out under the lock so that it is freed outside it.
  std::optional<Slot> take_slot() {
    std::lock_guard lock(mutex);
    return std::exchange(slot, std::nullopt);
  }

  // Body of the expiry thread. It sleeps while the slot is empty, then until the slot's deadline,
  // and goes back to the start whenever the slot changes under it.
  void expire(const std::stop_token& stop) {
    std::unique_lock lock(mutex);
    while (!stop.stop_requested()) {
      if (!slot) {
        wake.wait(lock, stop, [&] { return slot.has_value(); });
        continue;
      }
      const Clock::time_point until = slot->until;
      // True means the slot was emptied or refilled with another deadline, so the wait starts
      // over; false means the deadline passed or a stop was requested.
      if (wake.wait_until(lock, stop, until, [&] { return !slot || slot->until != until; })) {
        continue;
      }
      if (stop.stop_requested()) break;
      std::optional<Slot> done = std::exchange(slot, std::nullopt);
      // Freeing many records can take a while, so it happens unlocked; the loop's waits need the
      // lock held again.
      lock.unlock();
      done.reset();
      lock.lock();
    }
  }
};

KeptPreview::KeptPreview(std::uint64_t max_file_bytes, Clock::duration keep_for)
    : state_(std::make_unique<State>(max_file_bytes, keep_for)) {}

KeptPreview::~KeptPreview() = default;

// Tells whether a slot is filled, not whether its file is still unchanged; take() checks that.
bool KeptPreview::holds() const {
  std::lock_guard lock(state_->mutex);
  return state_->slot.has_value();
}

std::optional<KeptPreview::FileStamp> KeptPreview::stamp(const std::filesystem::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{
      .device = static_cast<std::uint64_t>(info.st_dev),
      .inode = static_cast<std::uint64_t>(info.st_ino),
      .size = static_cast<std::uint64_t>(info.st_size),
      .modified_ns = nanoseconds(info.st_mtim),
      .changed_ns = nanoseconds(info.st_ctim),
  };
}

void KeptPreview::keep(const std::filesystem::path& path, const FileStamp& stamp_before,
                       detail::ReadPreview&& read) {
  // The stamp before, the size the preview saw and a stamp taken now must all agree, or the
  // records may belong to other contents.
  if (!read.data || stamp_before.size > state_->max_file_bytes ||
      read.preview.file_size != stamp_before.size || stamp(path) != stamp_before) {
    return;
  }
  std::lock_guard lock(state_->mutex);
  state_->slot.emplace(path, stamp_before, Clock::now() + state_->keep_for, std::move(read));
  // Checked under the lock, so two callers cannot both start the thread.
  if (!state_->expiry.joinable()) {
    state_->expiry =
        std::jthread([state = state_.get()](std::stop_token stop) { state->expire(stop); });
  }
  state_->wake.notify_all();
}

void KeptPreview::release() { state_->take_slot(); }

// Empties the slot whatever the outcome: asking for another path, or for a file changed since,
// also drops the records. The deadline is tested here too, as the expiry thread may not have woken
// yet.
std::optional<detail::ReadPreview> KeptPreview::take(const std::filesystem::path& path) {
  std::optional<State::Slot> slot = state_->take_slot();
  if (!slot || slot->path != path || Clock::now() >= slot->until || stamp(path) != slot->stamp) {
    return std::nullopt;
  }
  return std::move(slot->read);
}

}  // namespace kvr_migrate

// How long migration work tells its caller how far it has come.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace kvr_migrate {

// (phase, done, total), called on the caller's thread at most once per hundredth of a phase
// and at its end. It cannot stop the work.
using Progress =
    std::function<void(std::string_view phase, std::uint64_t done, std::uint64_t total)>;

// Reports one phase through a Progress, thinned to one call per hundredth.
class PhaseProgress {
 public:
  PhaseProgress(const Progress* progress, std::string_view phase, std::uint64_t total)
      : progress_(progress && *progress ? progress : nullptr), phase_(phase), total_(total) {}

  void step() {
    ++done_;
    if (progress_ == nullptr) return;
    if (done_ == total_ || (done_ - reported_) * 100 >= total_) {
      reported_ = done_;
      (*progress_)(phase_, done_, total_);
    }
  }

 private:
  const Progress* progress_;
  std::string_view phase_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::uint64_t reported_ = 0;
};

}  // namespace kvr_migrate

/*
 * Holds one process-wide set of switches: a hook called with each step reached, and two flags that
 * callers ask before linking or renaming.
 */
#include "kvr_store/db/fault_injection.hpp"

#include <utility>

namespace kvr_store::fault_injection {

namespace {

struct Switches {
  std::function<void(Step)> hook;
  bool refuse_links = false;
  bool refuse_renames = false;
};

Switches& switches() {
  static Switches state;
  return state;
}

}  // namespace

void set_hook(std::function<void(Step)> hook) { switches().hook = std::move(hook); }

void reach(Step step) {
  // Without a hook this does nothing; calling an empty std::function would throw.
  if (switches().hook) switches().hook(step);
}

void refuse(bool links, bool renames) {
  switches().refuse_links = links;
  switches().refuse_renames = renames;
}

bool links_refused() { return switches().refuse_links; }
bool renames_refused() { return switches().refuse_renames; }

}  // namespace kvr_store::fault_injection

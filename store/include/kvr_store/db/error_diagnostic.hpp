// The developer's view of a StoreError, for logs and the self-test's lines, where the display
// text would hide which kind of failure it was.
#pragma once

#include <string>

#include "kvr_store/db/error.hpp"

namespace kvr_store {

// The variant and its content, `Sql(19, "…")` or `Message("…")`, texts quoted as JSON strings.
std::string diagnostic(const StoreError& error);

}  // namespace kvr_store

// The built-in fact types and source templates that every tree carries.
#include "migrations.hpp"

namespace kvr_store::migrations {

Result<void> seed_builtins(sqlite::Connection&) { return {}; }

}  // namespace kvr_store::migrations

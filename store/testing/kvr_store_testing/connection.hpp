// For tests and benchmarks only: the open tree's connection, `connection(store)`, to set up
// or inspect rows that the store's operations do not reach, with the journal's steps and the
// edit frames that work on it. The program never includes this.
#pragma once

#include "db/savepoint.hpp"
#include "db/sqlite.hpp"
#include "db/store_state.hpp"
#include "history/history_db.hpp"
#include "people/editing_db.hpp"

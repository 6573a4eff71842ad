// The savepoint helper is public, for the importer's steps; the store's sources keep this name.
#pragma once

#include "kvr_store/db/savepoint.hpp"

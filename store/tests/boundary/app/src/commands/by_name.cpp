#include "db/sqlite.hpp"

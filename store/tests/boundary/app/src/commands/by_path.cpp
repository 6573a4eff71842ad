#include "../../store/src/db/sqlite.hpp"

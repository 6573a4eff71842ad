#include "kvr_store/db/gone.hpp"

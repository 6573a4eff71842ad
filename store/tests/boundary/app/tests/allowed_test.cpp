#include "kvr_store/db/clean.hpp"
#include "kvr_store_testing/connection.hpp"

#include "kvr_store_testing/connection.hpp"

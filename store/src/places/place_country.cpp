/*
 * Trailing parts are tried first, and the search stops at the first the gazetteer resolves;
 * nullopt means none did.
 */
#include "places/place_country.hpp"

#include "kvr_core/gazetteer.hpp"

namespace kvr_store {

std::optional<std::string> country_code_of_parts(const std::vector<std::string>& parts) {
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    if (auto country = kvr_core::gazetteer::resolve_country(*part))
      return std::string(country->code);
  return std::nullopt;
}

}  // namespace kvr_store

#include "place_country.hpp"

#if __has_include("kvr_core/gazetteer.hpp")
#include "kvr_core/gazetteer.hpp"
#define KVR_HAS_GAZETTEER 1
#endif

namespace kvr_store {

std::optional<std::string> country_code_of_parts(const std::vector<std::string>& parts) {
#ifdef KVR_HAS_GAZETTEER
  for (auto part = parts.rbegin(); part != parts.rend(); ++part)
    if (auto country = kvr_core::gazetteer::resolve_country(*part))
      return std::string(country->code);
#else
  // Until the gazetteer is part of the build, new places get no country code.
  (void)parts;
#endif
  return std::nullopt;
}

}  // namespace kvr_store

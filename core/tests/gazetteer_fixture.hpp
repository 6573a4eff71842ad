// A small gazetteer in the two table formats, with the awkward lines the loaders must skip.
#pragma once

#include <string_view>

#include "kvr_core/gazetteer.hpp"

namespace gazetteer_fixture {

inline constexpr std::string_view NATURAL_EARTH =
    "# Natural Earth fixture\n"
    "\n"
    "Paris, Ile-de-France, France\t48.86\t2.34\tFR\tLutetia|Paris\n"
    "Springfield, Illinois, United States\t39.8\t-89.64\tUS\n"
    "Aarhus, Denmark\t56.1567\t10.2108\tDK\t\textra field ignored\r\n"
    "Not a number\tnorth\t1\tFR\n"
    "Padded number\t 1\t2\tFR\n"
    "Three fields\t1\t2\n"
    "Infinite\tinf\t2\tFR\n";

// Areas: 0 Sangamon, 1 Cook, 2 Kent County (MI), 3 Kent (DE), 4 Bavaria, 5 AE alone,
// 6 a country outside the table, 7 Lamar (TX), 8 a county whose one place is unusable, 9 Los
// Angeles, 10 Coast (KE); area 11 comes after the places.
inline constexpr std::string_view GEO_NAMES =
    "# GeoNames fixture\n"
    "=US\tIllinois\tSangamon\tIll.|Illinois State\n"
    "=US\tIllinois\tCook\n"
    "=US\tMichigan\tKent County\n"
    "=US\tDelaware\tKent\n"
    "=DE\tBavaria\t\tBayern|Bayern\n"
    "=AE\n"
    "=XX\tNowhere Land\n"
    "=US\tTexas\tLamar\n"
    "=US\tIllinois\tEmpty\n"
    "=US\tCalifornia\tLos Angeles\n"
    "=KE\tCoast\n"
    "Springfield\t39.80\t-89.64\t0\n"
    "Chicago\t41.85\t-87.65\t+1\tChicagoland|CHICAGO\n"
    "Grand Rapids\t42.96\t-85.66\t2\n"
    "Dover\t39.16\t-75.52\t3\n"
    "Munich\t48.13712\t11.57538\t4\tMünchen\n"
    "Dubai\t25.2\t55.27\t5\n"
    "Ghost Town\t1\t1\t6\n"
    "Negative\t1\t1\t-1\n"
    "Letters\t1\t1\t12a\n"
    "Too far\t1\t1\t11\n"
    "Short\t1\t1\n"
    "Lost\tnorth\t1\t8\n"
    "Paris\t33.6609\t-95.5555\t7\n"
    "Los Angeles\t34.05\t-118.24\t9\n"
    "Alpha\t0\t10\t10\n"
    "Beta\t0\t20\t10\n"
    "=US\tOhio\n";

inline const kvr_core::gazetteer::LocalityIndex& index() {
  static const kvr_core::gazetteer::LocalityIndex built =
      kvr_core::gazetteer::build_locality_index(NATURAL_EARTH, GEO_NAMES);
  return built;
}

}  // namespace gazetteer_fixture

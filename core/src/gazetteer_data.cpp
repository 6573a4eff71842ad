// The two derived locality tables, compiled in from the build folder (see core/CMakeLists.txt).
#include "kvr_core/gazetteer.hpp"

#ifndef KVR_GAZETTEER_DIR
#error "KVR_GAZETTEER_DIR names the folder of the derived locality tables"
#endif

// Places the bytes of a file in read-only data between the labels symbol_begin and symbol_end. The
// zero byte comes after the end label, so it terminates the text without counting in its length.
// The closing .previous returns the assembler to the section it was in.
#define KVR_INCBIN(symbol, file)              \
  __asm__(                                    \
      ".section .rodata\n"                    \
      ".balign 16\n"                          \
      ".globl " #symbol "_begin\n" #symbol    \
      "_begin:\n"                             \
      ".incbin \"" KVR_GAZETTEER_DIR "/" file \
      "\"\n"                                  \
      ".globl " #symbol "_end\n" #symbol      \
      "_end:\n"                               \
      ".byte 0\n"                             \
      ".previous\n")

KVR_INCBIN(kvr_gazetteer_natural_earth, "natural_earth_localities.txt");
KVR_INCBIN(kvr_gazetteer_geonames, "geonames_localities.txt");

extern "C" {
// C linkage keeps these names equal to the assembler labels. They are arrays, not pointers,
// because the label itself is the address of the first byte.
extern const char kvr_gazetteer_natural_earth_begin[];
extern const char kvr_gazetteer_natural_earth_end[];
extern const char kvr_gazetteer_geonames_begin[];
extern const char kvr_gazetteer_geonames_end[];
}

namespace kvr_core::gazetteer {

// The length is the distance between the labels, so the text is neither copied nor scanned.
const std::string_view NATURAL_EARTH_LOCALITIES(
    kvr_gazetteer_natural_earth_begin,
    static_cast<std::size_t>(kvr_gazetteer_natural_earth_end - kvr_gazetteer_natural_earth_begin));
const std::string_view GEONAMES_LOCALITIES(kvr_gazetteer_geonames_begin,
                                           static_cast<std::size_t>(kvr_gazetteer_geonames_end -
                                                                    kvr_gazetteer_geonames_begin));

}  // namespace kvr_core::gazetteer

/*
 * Turns a ZipError into the text users see, by visiting its variant with one overload per kind,
 * and builds the two input/output forms.
 */
#include "kvr_zip/error.hpp"

#include <fmt/format.h>

namespace kvr_zip {

namespace {

// std::visit needs a matching overload for each alternative, so a new kind without one does not
// compile.
struct Display {
  std::string operator()(const ZipError::NotZip&) const {
    return "not a ZIP archive (missing end-of-central-directory)";
  }
  std::string operator()(const ZipError::Corrupt& e) const {
    return fmt::format("corrupt archive: {}", e.message);
  }
  std::string operator()(const ZipError::UnsupportedMethod& e) const {
    return fmt::format("unsupported compression method {} for entry {}", e.method, e.name);
  }
  std::string operator()(const ZipError::CrcMismatch& e) const {
    // The width of 10 includes the 0x, so a checksum of 0x1f prints as 0x0000001f.
    return fmt::format("CRC mismatch for entry {}: expected {:#010x}, got {:#010x}", e.name,
                       e.expected, e.got);
  }
  std::string operator()(const ZipError::SizeMismatch& e) const {
    return fmt::format("size mismatch for entry {}", e.name);
  }
  std::string operator()(const ZipError::UnsafeName& e) const {
    return fmt::format("unsafe entry name: {}", e.name);
  }
  std::string operator()(const ZipError::TooLarge& e) const {
    return fmt::format("too large for a ZIP archive: {}", e.message);
  }
  std::string operator()(const ZipError::Io& e) const { return fmt::format("io: {}", e.text); }
};

}  // namespace

// The code's text is stored at once, so message() prints both input/output forms from the text
// alone.
ZipError ZipError::io(std::error_code code) { return {Io{code, code.message()}}; }

ZipError ZipError::unexpected_eof() { return {Io{{}, "unexpected end of file"}}; }

std::string ZipError::message() const { return std::visit(Display{}, detail); }

}  // namespace kvr_zip

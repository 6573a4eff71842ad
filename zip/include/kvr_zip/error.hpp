// The one failure type of the ZIP reader and writer. Its message() is shown to users unchanged
// and embedded in the messages of its callers.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>
#include <variant>

namespace kvr_zip {

struct ZipError {
  struct NotZip {};
  struct Corrupt {
    std::string message;
  };
  struct UnsupportedMethod {
    std::string name;
    std::uint16_t method = 0;
  };
  struct CrcMismatch {
    std::string name;
    std::uint32_t expected = 0;
    std::uint32_t got = 0;
  };
  struct SizeMismatch {
    std::string name;
  };
  struct UnsafeName {
    std::string name;
  };
  struct TooLarge {
    std::string message;
  };
  // An input/output failure: `code` is empty for an early end of file, which has no errno.
  struct Io {
    std::error_code code;
    std::string text;
  };

  std::variant<NotZip, Corrupt, UnsupportedMethod, CrcMismatch, SizeMismatch, UnsafeName, TooLarge,
               Io>
      detail;

  static ZipError io(std::error_code code);
  static ZipError unexpected_eof();

  template <typename Kind>
  bool is() const {
    return std::holds_alternative<Kind>(detail);
  }
  template <typename Kind>
  const Kind* get() const {
    return std::get_if<Kind>(&detail);
  }

  std::string message() const;
};

template <typename T>
using Result = std::expected<T, ZipError>;

}  // namespace kvr_zip

/*
 * Builds migration errors and turns them into text. The kind chooses the prefix of the message,
 * while the detail is the text without it, taken from the store's error when there is one and
 * otherwise from the string held.
 */
#include "kvr_migrate/import_error.hpp"

#include <fmt/format.h>

#include "kvr_core/file.hpp"

namespace kvr_migrate {

MigrateError MigrateError::io(std::error_code code) {
  MigrateError error(Kind::Io, kvr_core::file::describe(code));
  error.code_ = code;
  return error;
}

MigrateError MigrateError::unreadable(std::string_view path, std::string_view reason,
                                      std::error_code code) {
  // The plain kind gets no prefix in message(), as this text already says what failed.
  MigrateError error(Kind::Plain, fmt::format("cannot read {}: {}", path, reason));
  error.code_ = code;
  return error;
}

MigrateError MigrateError::from(const kvr_gedcom::GedcomError& error) {
  const char* prefix =
      error.kind == kvr_gedcom::GedcomError::Kind::Charset ? "io/charset error: " : "parse error: ";
  return gedcom(prefix + error.message());
}

std::string MigrateError::detail() const {
  if (const auto* store = store_error()) return store->message();
  // Without a store error the detail must hold a string, or std::get throws.
  return std::get<std::string>(detail_);
}

std::string MigrateError::message() const {
  switch (kind_) {
    case Kind::Plain:
      return detail();
    case Kind::Io:
      return "io: " + detail();
    case Kind::UnsupportedFormat:
      return "unsupported format: " + detail();
    case Kind::Gedcom:
      return "gedcom: " + detail();
    case Kind::Store:
      return "store: " + detail();
  }
  return detail();
}

}  // namespace kvr_migrate

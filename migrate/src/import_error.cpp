#include "kvr_migrate/import_error.hpp"

#include <fmt/format.h>

#include "kvr_core/file.hpp"

namespace kvr_migrate {

MigrateError MigrateError::io(std::error_code code) {
  MigrateError error(Kind::Io, kvr_core::file::describe(code));
  error.code_ = code;
  return error;
}

MigrateError MigrateError::from(const kvr_gedcom::GedcomError& error) {
  const char* prefix =
      error.kind == kvr_gedcom::GedcomError::Kind::Charset ? "io/charset error: " : "parse error: ";
  return gedcom(prefix + error.message());
}

std::string MigrateError::message() const {
  switch (kind_) {
    case Kind::Io:
      return "io: " + detail_;
    case Kind::UnsupportedFormat:
      return "unsupported format: " + detail_;
    case Kind::Gedcom:
      return "gedcom: " + detail_;
    case Kind::Store:
      return "store: " + detail_;
  }
  return detail_;
}

}  // namespace kvr_migrate

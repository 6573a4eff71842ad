// The one failure of bringing a foreign file into a tree: recognising it, reading its records,
// describing it, importing it into the open tree or migrating it into a new one. message() is
// the sentence the user reads: a fixed prefix by kind ("io: ", "unsupported format: ",
// "gedcom: ", "store: ") and the finished detail after it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>

#include "kvr_gedcom/error.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_migrate {

class MigrateError {
 public:
  enum class Kind : std::uint8_t { Io, UnsupportedFormat, Gedcom, Store };

  // A store failure is a Store error with the store's sentence, so store steps pass through
  // KVR_TRY unchanged.
  MigrateError(const kvr_store::StoreError& error) : MigrateError(Kind::Store, error.message()) {}
  MigrateError(const kvr_store::SqliteError& error) : MigrateError(kvr_store::StoreError(error)) {}

  static MigrateError io(std::error_code code);
  static MigrateError unsupported_format(std::string text) {
    return {Kind::UnsupportedFormat, std::move(text)};
  }
  static MigrateError gedcom(std::string text) { return {Kind::Gedcom, std::move(text)}; }
  static MigrateError store(std::string text) { return {Kind::Store, std::move(text)}; }
  // A codec failure: "io/charset error: " or "parse error: " before the codec's sentence.
  static MigrateError from(const kvr_gedcom::GedcomError& error);

  Kind kind() const { return kind_; }
  // The text after the prefix; for Io the system's sentence.
  const std::string& detail() const { return detail_; }
  // The system's error of an Io failure; empty for the other kinds.
  std::error_code code() const { return code_; }

  std::string message() const;
  bool operator==(const MigrateError&) const = default;

 private:
  MigrateError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::string detail_;
  std::error_code code_;
};

inline std::string to_string(const MigrateError& error) { return error.message(); }

template <typename T>
using Result = std::expected<T, MigrateError>;

}  // namespace kvr_migrate

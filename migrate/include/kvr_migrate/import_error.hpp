// The one failure of bringing a foreign file into a tree or a tree out as GEDCOM: recognising
// it, reading its records, describing it, importing it into the open tree, migrating it into
// a new one or exporting. A failure is a kind and the detail it reports: a sentence of its own,
// or the store's failure kept whole, so that a caller can still tell what the store found
// (busy, read-only, a fault in the data).
//
// message() is the sentence the user reads. The import into and the export from an open tree
// fail Plain, with the sentence alone as the store's own failures read; a migration reports
// its kind's fixed prefix ("io: ", "unsupported format: ", "gedcom: ", "store: ") before it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "kvr_gedcom/error.hpp"
#include "kvr_store/db/error.hpp"

namespace kvr_migrate {

class MigrateError {
 public:
  enum class Kind : std::uint8_t { Plain, Io, UnsupportedFormat, Gedcom, Store };

  // A store failure, held whole and Plain, so that store steps pass through KVR_TRY.
  MigrateError(kvr_store::StoreError error) : kind_(Kind::Plain), detail_(std::move(error)) {}
  MigrateError(const kvr_store::SqliteError& error) : MigrateError(kvr_store::StoreError(error)) {}

  // The system's sentence for `code`.
  static MigrateError io(std::error_code code);
  static MigrateError plain(std::string text) { return {Kind::Plain, std::move(text)}; }
  // Plain "cannot read <path>: <reason>", for a file that could not be read whole.
  static MigrateError unreadable(std::string_view path, std::string_view reason,
                                 std::error_code code = {});
  static MigrateError unsupported_format(std::string text) {
    return {Kind::UnsupportedFormat, std::move(text)};
  }
  static MigrateError gedcom(std::string text) { return {Kind::Gedcom, std::move(text)}; }
  static MigrateError store(std::string text) { return {Kind::Store, std::move(text)}; }
  // A codec failure: "io/charset error: " or "parse error: " before the codec's sentence.
  static MigrateError from(const kvr_gedcom::GedcomError& error);

  // The same failure reported as `kind`: its detail, store failure and system error kept.
  MigrateError reported_as(Kind kind) && {
    kind_ = kind;
    return std::move(*this);
  }

  Kind kind() const { return kind_; }
  // The text after the prefix: the store's sentence for a store failure, the system's for Io.
  std::string detail() const;
  // The store's failure this one reports, if any.
  const kvr_store::StoreError* store_error() const {
    return std::get_if<kvr_store::StoreError>(&detail_);
  }
  // The system's error of an Io failure that has one; empty for the other kinds.
  std::error_code code() const { return code_; }

  std::string message() const;
  bool operator==(const MigrateError&) const = default;

 private:
  MigrateError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  Kind kind_;
  std::variant<std::string, kvr_store::StoreError> detail_;
  std::error_code code_;
};

inline std::string to_string(const MigrateError& error) { return error.message(); }

template <typename T>
using Result = std::expected<T, MigrateError>;

}  // namespace kvr_migrate

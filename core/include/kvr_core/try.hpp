// The one way every library passes a failure on: each library's `Result<T>` is a
// std::expected, and a step that may fail is written
//
//   auto row = KVR_TRY(read_row(id));   // the value, or return the error to the caller
//   KVR_TRY(write_row(row));            // a Result<void>, or any Result whose value is unused
//   KVR_READ(record.name, read_name()); // store the value into an existing object
//
// The error is moved into the enclosing function's own Result, converting where that error
// type accepts it (a kvr_store::StoreError is made from a SqliteError). The macros use a
// statement expression, which GCC and clang both support; it is what lets a failed step
// return from the enclosing function while a successful one hands its value on.
//
// The convention:
// - Each library has one error type whose message() is the sentence the user reads, and one
//   alias `<ns>::Result<T>` = std::expected<T, <its error>>: kvr_core::Result (Message),
//   kvr_core::json::Result (the reader's Error), kvr_zip::Result (ZipError),
//   kvr_gedcom::Result (GedcomError), kvr_store::Result (StoreError) and kvr_migrate::Result
//   (MigrateError).
// - A library's public functions return its own Result; a lower library's error is converted
//   where it crosses, by a constructor of the higher error type (so KVR_TRY passes it on) or a
//   named `from(...)`. Where a caller above still decides on what the lower library found (a
//   busy or read-only tree, a fault in the data), the higher error holds the lower one whole
//   rather than its text: a kvr_migrate::MigrateError holds the kvr_store::StoreError it
//   reports (`store_error()`), and reports it as the store's own sentence until a migration
//   puts its kind before it.
// - A system call's failure stays a std::error_code until a library turns it into its error.
// - The program turns every failure into text at the command that called the library, and
//   answers `kivora_app::Reply<T>` = std::expected<T, std::string> (app/src/commands/reply.hpp).
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

namespace kvr_core::detail {

// The value a successful Result hands on (nothing for Result<void>).
template <typename T, typename E>
T take_value(std::expected<T, E>& result) {
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace kvr_core::detail

#define KVR_TRY_CONCAT_INNER_(a, b) a##b
#define KVR_TRY_CONCAT_(a, b) KVR_TRY_CONCAT_INNER_(a, b)
#define KVR_TRY_WITH_(expr, name)                               \
  ({                                                            \
    auto name = (expr);                                         \
    if (!name) return std::unexpected(std::move(name.error())); \
    ::kvr_core::detail::take_value(name);                       \
  })

// The value of a successful Result; a failed one returns its error from the enclosing function.
#define KVR_TRY(expr) KVR_TRY_WITH_(expr, KVR_TRY_CONCAT_(kvr_try_result_, __COUNTER__))

// Stores the value of a successful read in `target`, else returns its error.
#define KVR_READ(target, expr) ((target) = KVR_TRY(expr))

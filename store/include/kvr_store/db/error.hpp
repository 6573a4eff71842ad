// The one error type of every store operation. Its message() is the sentence the user reads;
// callers show it unchanged.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "kvr_core/try.hpp"

namespace kvr_store {

// A failure reported by the SQLite layer: SQLite's result code (0 when the layer itself found
// the fault, such as a missing row) and its message.
struct SqliteError {
  int code = 0;
  std::string text;
  bool operator==(const SqliteError&) const = default;
};

// The refusal that a privatized tree's triggers raise; it reaches the user without a prefix.
inline constexpr std::string_view PRIVATIZED_REFUSAL =
    "This tree is privatized. Turn off File \u2192 Privatize File to make changes.";

class SafeWriteError;

// Made implicitly from either variant, so that a failure of the SQLite layer is returned as is.
class StoreError {
 public:
  using Sqlite = SqliteError;
  struct Message {
    std::string text;
    bool operator==(const Message&) const = default;
  };

  StoreError(SqliteError error) : value_(std::move(error)) {}
  StoreError(Message message) : value_(std::move(message)) {}

  static StoreError message_text(std::string text) { return Message{std::move(text)}; }
  // The operating system's description of `error` followed by " (os error <number>)".
  static StoreError from_io(const std::error_code& error);
  // The message of a failed publication (safe_write.hpp).
  static StoreError from(const SafeWriteError& error);

  bool is_sqlite() const { return std::holds_alternative<SqliteError>(value_); }
  const SqliteError* sqlite() const { return std::get_if<SqliteError>(&value_); }

  std::string message() const;
  // Whether the failure says the data itself is wrong rather than that it could not be read:
  // a refusal of the store's own, a finding of the SQLite layer (a value of the wrong type,
  // out of range, a missing row), or SQLite reporting a generic error, corruption, an oversized
  // value, a broken constraint, a type mismatch or a file that is no database.
  bool is_data_fault() const;
  bool operator==(const StoreError&) const = default;

 private:
  std::variant<SqliteError, Message> value_;
};

template <typename T>
using Result = std::expected<T, StoreError>;

inline std::unexpected<StoreError> fail_message(std::string text) {
  return std::unexpected(StoreError::message_text(std::move(text)));
}

}  // namespace kvr_store

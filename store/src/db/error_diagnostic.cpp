/*
 * Writes an SQLite failure as Sql(code, "text") and any other error as Message("text"), the text
 * quoted and escaped as a JSON string.
 */
#include "kvr_store/db/error_diagnostic.hpp"

#include <fmt/format.h>

#include "kvr_core/json.hpp"

namespace kvr_store {

std::string diagnostic(const StoreError& error) {
  std::string out;
  if (const auto* failure = error.sqlite()) {
    out = fmt::format("Sql({}, ", failure->code);
    kvr_core::json::append_string(out, failure->text);
  } else {
    out = "Message(";
    kvr_core::json::append_string(out, error.message());
  }
  return out + ')';
}

}  // namespace kvr_store

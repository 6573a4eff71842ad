/*
 * Turns each index entry into bytes, hashes them under a key and adds the hashes up, so that the
 * order of the rows does not matter. For each row `step` appends every value after the collations
 * to one buffer, and `final_sum` hands the total to SQLite. Values that the index compares as
 * equal must give the same bytes.
 */
#include "db/entry_sum.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "db/siphash.hpp"

namespace kvr_store {

namespace {

enum Tag : char { NULL_VALUE = 0, WHOLE = 1, REAL = 2, TEXT = 3, BYTES = 4 };

void append_raw(std::string& out, const void* data, std::size_t size) {
  out.append(static_cast<const char*>(data), size);
}

void append_whole(std::string& out, std::int64_t value) {
  out += WHOLE;
  append_raw(out, &value, sizeof value);
}

// A real equal to a whole number compares equal to that integer, and 0.0 to -0.0.
void append_real(std::string& out, double value) {
  constexpr double TWO_TO_63 = 9223372036854775808.0;
  // The range test comes before the cast, which is undefined outside 64 bits: 3.0 is written as
  // the integer 3, -0.0 as 0, while 2^63 stays a real.
  if (std::trunc(value) == value && value >= -TWO_TO_63 && value < TWO_TO_63) {
    append_whole(out, static_cast<std::int64_t>(value));
    return;
  }
  out += REAL;
  append_raw(out, &value, sizeof value);
}

// Text as the collation compares it: NOCASE folds the ASCII letters alone, RTRIM drops
// trailing spaces.
void append_text(std::string& out, std::string_view text, char collation) {
  if (collation == 'r') {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  // The size, taken after trimming, marks where the text ends. Without it the one text "a\x03b"
  // would give the same bytes as "a" followed by "b", since 3 is the tag of a text.
  out += TEXT;
  const std::uint64_t size = text.size();
  append_raw(out, &size, sizeof size);
  const std::size_t start = out.size();
  out += text;
  if (collation == 'n') {
    // Folding begins at this text: earlier bytes may belong to a number, and the integer 65 holds
    // the byte of 'A'.
    for (std::size_t i = start; i < out.size(); ++i)
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  }
}

void append_value(std::string& out, sqlite3_value* value, char collation) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      append_whole(out, sqlite3_value_int64(value));
      break;
    case SQLITE_FLOAT:
      append_real(out, sqlite3_value_double(value));
      break;
    case SQLITE_TEXT: {
      // Fetched before its length, because this call may convert the text to UTF-8 and so change
      // the byte count.
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      append_text(out, std::string_view(text, sqlite3_value_bytes(value)), collation);
      break;
    }
    case SQLITE_BLOB: {
      const std::uint64_t size = sqlite3_value_bytes(value);
      out += BYTES;
      append_raw(out, &size, sizeof size);
      if (size != 0) append_raw(out, sqlite3_value_blob(value), size);
      break;
    }
    default:
      out += NULL_VALUE;
  }
}

void step(sqlite3_context* context, int count, sqlite3_value** values) {
  // SQLite zeroes this memory at a group's first row and returns the same block for the later
  // ones.
  auto* sum =
      static_cast<std::uint64_t*>(sqlite3_aggregate_context(context, sizeof(std::uint64_t)));
  if (sum == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const std::string_view collations = text ? text : "";
  // Kept from one entry to the next, so that an entry costs no allocation.
  thread_local std::string entry;
  entry.clear();
  for (int i = 1; i < count; ++i) {
    // Value 1 takes letter 0; a value past the last letter, such as the rowid, is compared as 'b'.
    const std::size_t column = static_cast<std::size_t>(i - 1);
    append_value(entry, values[i], column < collations.size() ? collations[column] : 'b');
  }
  const auto* key = static_cast<const EntrySumKey*>(sqlite3_user_data(context));
  *sum += siphash<1, 3>(entry, key->k0, key->k1);
}

void final_sum(sqlite3_context* context) {
  // Asking for 0 bytes allocates nothing, so a group without rows gives null here and the sum 0.
  const auto* sum = static_cast<const std::uint64_t*>(sqlite3_aggregate_context(context, 0));
  sqlite3_result_int64(context, sum ? static_cast<std::int64_t>(*sum) : 0);
}

}  // namespace

EntrySumKey random_entry_sum_key() {
  std::random_device source;
  const auto word = [&] {
    // Each draw gives 32 bits, so two fill a word.
    return (static_cast<std::uint64_t>(source()) << 32) | static_cast<std::uint64_t>(source());
  };
  return {word(), word()};
}

Result<void> add_entry_sum(sqlite::Connection& db, const EntrySumKey& key) {
  const int rc =
      sqlite3_create_function_v2(db.handle(), "entry_sum", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                 const_cast<EntrySumKey*>(&key), nullptr, step, final_sum, nullptr);
  if (rc != SQLITE_OK) return fail_message(sqlite3_errstr(rc));
  return {};
}

}  // namespace kvr_store

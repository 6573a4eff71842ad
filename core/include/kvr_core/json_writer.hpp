// The streaming JSON writer every record's JSON form is written with: values appended straight
// to the reply text, no tree in between.
//
// A record writes itself through `append_json(std::string&, const Record&)`, declared beside
// the record and found by argument-dependent lookup. Its body is the record's member list
// (json.hpp), or, for a form no list describes, an `ObjectWriter`:
//
//   void append_json(std::string& out, const LinkTarget& target) {
//     LINK_TARGET_FIELDS.write(out, target);
//   }
//
// `append_value` writes any value: yes/no, integers, doubles (shortest form that reads back the
// same; not finite: null), texts, records with an `append_json`, optionals (null when absent)
// and vectors, spans and fixed arrays (arrays, [] when empty). `pretty` lays a written text
// out for people to read.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kvr_core/json.hpp"
#include "kvr_core/text.hpp"

namespace kvr_core::json {

template <typename T>
concept HasAppendJson = requires(std::string& out, const T& value) { append_json(out, value); };

// The containers, declared first so that each can hold any of the others.
template <typename T>
void append_value(std::string& out, const std::optional<T>& value);
template <typename T>
void append_value(std::string& out, std::span<const T> list);
template <typename T>
void append_value(std::string& out, const std::vector<T>& list);
template <typename T, std::size_t N>
void append_value(std::string& out, const std::array<T, N>& list);

inline void append_value(std::string& out, bool value) { out += value ? "true" : "false"; }
inline void append_value(std::string& out, std::nullptr_t) { out += "null"; }
void append_integer(std::string& out, std::int64_t value);
void append_integer(std::string& out, std::uint64_t value);
template <std::integral T>
  requires(!std::same_as<T, bool>)
void append_value(std::string& out, T value) {
  if constexpr (std::is_signed_v<T>) {
    append_integer(out, static_cast<std::int64_t>(value));
  } else {
    append_integer(out, static_cast<std::uint64_t>(value));
  }
}
void append_value(std::string& out, double value);
// A number that always shows it is one: the shortest form, with ".0" after an integral value
// (0.0, 0.25); not finite: null. For stored texts whose readers tell integers from fractions.
void append_decimal(std::string& out, double value);
inline void append_value(std::string& out, std::string_view text) { append_string(out, text); }
inline void append_value(std::string& out, const std::string& text) { append_string(out, text); }
inline void append_value(std::string& out, const char* text) { append_string(out, text); }
inline void append_value(std::string& out, const Text& text) { append_string(out, text.view()); }
void append_value(std::string& out, const OptionalText& text);
template <HasAppendJson T>
void append_value(std::string& out, const T& value) {
  append_json(out, value);
}
// A value kept as a tree (stored preferences, say), written compact.
template <std::same_as<nlohmann::ordered_json> T>
void append_value(std::string& out, const T& value) {
  out += dump(value);
}
template <typename T>
void append_value(std::string& out, const std::optional<T>& value) {
  if (value) {
    append_value(out, *value);
  } else {
    out += "null";
  }
}
// Bytes (file contents) as an array of integers from 0 to 255, one per byte in order.
void append_bytes(std::string& out, std::span<const std::uint8_t> bytes);

namespace detail {
// An array of the elements, each written by `each(out, element)`.
template <typename T, typename Each>
void append_list(std::string& out, std::span<const T> list, const Each& each) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    each(out, list[i]);
  }
  out += ']';
}
// An object of the map's members in its order, each value written by `each(out, value)`.
template <typename T, typename Each>
void append_map(std::string& out, const std::map<std::string, T>& map, const Each& each) {
  out += '{';
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ',';
    first = false;
    append_string(out, key);
    out += ':';
    each(out, value);
  }
  out += '}';
}
inline constexpr auto APPEND_VALUE = [](std::string& out, const auto& value) {
  append_value(out, value);
};
}  // namespace detail

// A map keyed by text: an object whose keys come in the map's order, which for std::map is
// ascending byte order.
template <typename T>
void append_value(std::string& out, const std::map<std::string, T>& map) {
  detail::append_map(out, map, detail::APPEND_VALUE);
}
template <typename T>
void append_value(std::string& out, std::span<const T> list) {
  detail::append_list(out, list, detail::APPEND_VALUE);
}
template <typename T>
void append_value(std::string& out, const std::vector<T>& list) {
  append_value(out, std::span<const T>(list));
}
template <typename T, std::size_t N>
void append_value(std::string& out, const std::array<T, N>& list) {
  append_value(out, std::span<const T>(list));
}

// One object, its members in the order they are given; the closing brace is written when the
// writer goes out of scope. Keys are the record's own fixed names and are written unescaped.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  template <typename T>
  ObjectWriter& field(std::string_view key, const T& value) {
    append_value(this->key(key), value);
    return *this;
  }
  // Writes the key and hands back the text, for a value written by hand.
  std::string& key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// --- The sorted form ---------------------------------------------------------------------------

// A record that writes itself in either order: `append_json(out, record, order)`.
template <typename T>
concept HasOrderedJson =
    requires(std::string& out, const T& value) { append_json(out, value, KeyOrder::Sorted); };

namespace detail {
template <typename T>
inline constexpr bool IS_OPTIONAL = false;
template <typename T>
inline constexpr bool IS_OPTIONAL<std::optional<T>> = true;
template <typename T>
inline constexpr bool IS_VECTOR = false;
template <typename T>
inline constexpr bool IS_VECTOR<std::vector<T>> = true;
template <typename T>
inline constexpr bool IS_TEXT_MAP = false;
template <typename T>
inline constexpr bool IS_TEXT_MAP<std::map<std::string, T>> = true;
}  // namespace detail

// A value in its sorted form: records that write themselves in either order are asked for it,
// the elements of optionals, vectors and maps keyed by text are written in theirs, and every
// other value is written as `append_value` writes it.
template <typename T>
void append_sorted_value(std::string& out, const T& value) {
  auto each = [](std::string& text, const auto& element) { append_sorted_value(text, element); };
  if constexpr (HasOrderedJson<T>) {
    append_json(out, value, KeyOrder::Sorted);
  } else if constexpr (detail::IS_OPTIONAL<T>) {
    if (value) {
      each(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (detail::IS_VECTOR<T>) {
    detail::append_list(out, std::span<const typename T::value_type>(value), each);
  } else if constexpr (detail::IS_TEXT_MAP<T>) {
    detail::append_map(out, value, each);
  } else {
    static_assert(!HasAppendJson<T>, "a record written sorted needs append_json(out, r, order)");
    append_value(out, value);
  }
}

// --- Records from their member lists (json.hpp) ----------------------------------------------

template <typename V>
void AsValue::operator()(std::string& out, const V& value) const {
  append_value(out, value);
}

// A number that always shows it is one (`append_decimal`).
inline constexpr auto as_decimal = [](std::string& out, double value) {
  append_decimal(out, value);
};
// Bytes as an array of integers (`append_bytes`).
inline constexpr auto as_bytes = [](std::string& out, std::span<const std::uint8_t> bytes) {
  append_bytes(out, bytes);
};

namespace detail {
// Whether a member holds something: a value, true, or at least one element; a member of any
// other type always does.
template <typename V>
bool is_set(const V& value) {
  if constexpr (requires { value.has_value(); }) {
    return value.has_value();
  } else if constexpr (requires { value.empty(); }) {
    return !value.empty();
  } else if constexpr (std::same_as<V, bool>) {
    return value;
  } else {
    return true;
  }
}
}  // namespace detail

template <typename T, typename M, typename R, typename W>
template <KeyOrder O>
void Field<T, M, R, W>::write(ObjectWriter& object, const T& value) const {
  const M& member_value = value.*member;
  if (emit == Emit::WhenSet && !detail::is_set(member_value)) return;
  std::string& out = object.key(key);
  if constexpr (O == KeyOrder::Sorted && requires { writer.sorted(out, member_value); }) {
    writer.sorted(out, member_value);
  } else if constexpr (!std::is_same_v<W, AsValue>) {
    writer(out, member_value);
  } else if constexpr (requires { reader.name(member_value); }) {
    append_string(out, reader.name(member_value));  // an enumeration read by its names
  } else if constexpr (requires { reader.name(*member_value); }) {
    if (member_value) {
      append_string(out, reader.name(*member_value));
    } else {
      out += "null";
    }
  } else if constexpr (O == KeyOrder::Sorted) {
    append_sorted_value(out, member_value);
  } else {
    writer(out, member_value);
  }
}

template <typename T, typename... F>
void Record<T, F...>::write_members(ObjectWriter& object, const T& value) const {
  std::apply([&](const auto&... field) { (field.write(object, value), ...); }, fields_);
}

template <typename T, typename... F>
void Record<T, F...>::write(std::string& out, const T& value) const {
  ObjectWriter object(out);
  write_members(object, value);
}

template <typename T, typename... F>
template <std::size_t... I>
void Record<T, F...>::write_sorted_members(ObjectWriter& object, const T& value,
                                           std::index_sequence<I...>) const {
  using Writer = void (*)(const Record&, ObjectWriter&, const T&);
  static constexpr std::array<Writer, sizeof...(I)> WRITERS = {&Record::write_sorted_field<I>...};
  for (const std::size_t index : sorted_) WRITERS[index](*this, object, value);
}

template <typename T, typename... F>
void Record<T, F...>::write_sorted(std::string& out, const T& value) const {
  ObjectWriter object(out);
  write_sorted_members(object, value, std::index_sequence_for<F...>{});
}

// --- Whole texts -----------------------------------------------------------------------------

// The JSON text of one value.
template <typename T>
std::string to_text(const T& value) {
  std::string out;
  append_value(out, value);
  return out;
}

// The same JSON text laid out for people to read, as the program's state files are: two blanks
// of indentation per level, one member or element per line, ": " after a key, "[]" and "{}"
// for empty containers, no final line break. `json_text` must be this writer's compact output.
std::string pretty(std::string_view json_text);

// The JSON text of one value, laid out as `pretty` does.
template <typename T>
std::string to_pretty_text(const T& value) {
  return pretty(to_text(value));
}

// The same JSON text with the keys of every object in ascending byte order, as a reply that is
// assembled as a generic JSON value writes them. `json_text` must be valid JSON (the output of
// this writer); text that does not parse comes back unchanged.
std::string sorted_keys(std::string_view json_text);

// The JSON text of one value with sorted object keys.
template <typename T>
std::string to_sorted_text(const T& value) {
  return sorted_keys(to_text(value));
}

}  // namespace kvr_core::json

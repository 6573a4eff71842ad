// The JSON reader every layer uses, and the compact writer helpers.
//
// `parse` turns text into a `Value` that keeps what a plain JSON library throws away: object
// members in text order with their repeats, the exact class of every number, and where each
// value and key ends in the text. Typed readers then build records from a `Value` and fail with
// the user-facing texts ("missing field `id`", "invalid type: string \"x\", expected a boolean",
// "duplicate field `tag`", ...) followed by " at line L column C".
//
// A record's JSON form is declared once, as a list of its members, and both its reader and its
// writer come from that list:
//
//   constexpr auto CRITERION_FIELDS = json::record<Criterion>(
//       "struct Criterion",
//       json::required("subject", &Criterion::subject),
//       json::defaulted("field", &Criterion::field),         // std::optional: null is absent
//       json::required("condition", &Criterion::condition),
//       json::defaulted("matchAll", &Criterion::match_all));  // default: Criterion{}'s value
//
//   Result<Criterion> read_criterion(const Value& v) { return CRITERION_FIELDS(v); }
//   void append_json(std::string& out, const Criterion& c) { CRITERION_FIELDS.write(out, c); }
//
// `write` (json_writer.hpp) writes every member in list order, keyed as listed; `write_sorted`
// writes them in ascending byte order of key, and the records inside them likewise. A record that
// is only written lists its members with `json::field`. A member may be written another way
// (`.written_as(json::as_decimal)`) or left out when it holds nothing (`.when_set()`).
//
// Every reader is a callable `Result<T>(const Value&)`; records, `list_of`, `variants` and the
// scalar readers below compose freely.
//
// The wire convention. The arguments of a command are named in camelCase ("personId",
// "relationshipIds"), as the page's script names its variables. The members of records, in
// replies, in arguments and in stored texts alike, are snake_case ("display_name",
// "include_comment"); the variants of an enumeration are written as their listed names. Kept
// apart from that rule because the page builds them or a tree stores them with these keys:
// the smart-filter conditions and criteria ("personId", "preferredParents",
// "preferredSpouses", "descendantGenerations", "matchAll"), the colour codes ("personId",
// "includeDescendants"), the export options ("privatizeLiving", "excludePrivate",
// "includeNotes", "includeSources", "includeMedia", "currentYear"), the report supplement's
// "factTypes" (the name of the part the page asks for) and the date forms' variants
// ("Exact", "Before", "After", "Between", "FromTo", "Phrase").
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kvr_core/text.hpp"
#include "kvr_core/try.hpp"

namespace kvr_core::json {

// A place in the text: the line counted from 1 and, as the column, the number of bytes of that
// line read so far. Line 0 means "no position".
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool operator==(const Position&) const = default;
};

class Error {
 public:
  explicit Error(std::string text, Position at = {}) : text_(std::move(text)), at_(at) {}

  // The text without the position.
  const std::string& text() const { return text_; }
  Position position() const { return at_; }
  // The same failure reported at another place (or at none, with Position{}).
  Error at(Position where) const { return Error(text_, where); }
  // The text with " at line L column C" when a position is known.
  std::string message() const;

  bool operator==(const Error&) const = default;

 private:
  std::string text_;
  Position at_;
};

template <typename T>
using Result = std::expected<T, Error>;

// Non-negative integers that fit 64 bits are Unsigned, negative ones that fit are Negative;
// every other number (fraction, exponent, too many digits, and "-0") is Float.
enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Negative, Float, String, Array, Object };

struct Member;
class Value;

// An array of integers 0..255 as the arguments parser keeps it (a file image from a page can
// be hundreds of millions of elements): the bytes, and element values made from them only when
// a reader walks the array as values.
struct PackedBytes {
  std::vector<std::uint8_t> bytes;
  mutable std::shared_ptr<const std::vector<Value>> items;  // filled on first use
};

class Value {
 public:
  Value() = default;  // null

  Kind kind() const {
    return data_.index() == PACKED ? Kind::Array : static_cast<Kind>(data_.index());
  }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_object() const { return kind() == Kind::Object; }
  bool is_array() const { return kind() == Kind::Array; }

  // Each accessor requires the matching kind.
  bool boolean() const { return std::get<bool>(data_); }
  std::uint64_t unsigned_integer() const { return std::get<std::uint64_t>(data_); }
  std::int64_t negative_integer() const { return std::get<std::int64_t>(data_); }
  double floating() const { return std::get<double>(data_); }
  const std::string& string() const { return std::get<std::string>(data_); }
  // Also for a packed array: its elements are then made once, at the array's position.
  const std::vector<Value>& items() const;
  // The bytes of an array the arguments parser packed, else null.
  const std::vector<std::uint8_t>* packed_bytes() const {
    const auto* packed = std::get_if<PackedBytes>(&data_);
    return packed == nullptr ? nullptr : &packed->bytes;
  }
  const std::vector<Member>& members() const { return std::get<std::vector<Member>>(data_); }

  // The first member with this exact key, or null when there is none (objects only).
  const Value* find(std::string_view key) const;

  // Where the value starts (the bytes read before its first character) and ends (just after
  // its last character).
  Position start() const { return start_; }
  Position end() const { return end_; }
  // Where a failure about this value is reported: after a scalar, before an array or object.
  Position error_position() const;

  // The value as failure texts name it: "boolean `true`", "integer `5`", "floating point `1.0`",
  // "string \"x\"", "unit value", "sequence", "map".
  std::string describe() const;

 private:
  friend class Parser;
  using Data = std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string,
                            std::vector<Value>, std::vector<Member>, PackedBytes>;
  static constexpr std::size_t PACKED = 8;
  Data data_;
  Position start_;
  Position end_;
};

struct Member {
  std::string key;
  Position key_end;  // just after the key's closing quote
  Value value;
};

// How many arrays and objects may be open at once, the outermost counted; opening one more
// fails with "recursion limit exceeded". It bounds the recursion of every reader too.
inline constexpr std::size_t MAX_OPEN = 127;

// Reads one JSON text: one value, white space around it. Malformed text fails with the
// parser's own wording ("expected value", "EOF while parsing an object", "trailing characters",
// "recursion limit exceeded", ...) and its position.
Result<Value> parse(std::string_view text, std::size_t max_open = MAX_OPEN);
// Reads the arguments of a command call as a page's script hands them over: a key repeated
// within one object counts once, with its last value, so the record readers never see it twice.
// An array of integers 0..255 is kept packed (`PackedBytes`).
// Stored texts are read with `parse`, where a repeated field is refused.
Result<Value> parse_arguments(std::string_view text);

// Failure texts, for readers written by hand. Each is placed where the text's readers place it.
Error invalid_type(const Value& found, std::string_view expected);
Error invalid_value(const Value& found, std::string_view expected);
Error invalid_length(std::size_t length, std::string_view expected, Position at);
Error missing_field(std::string_view key, Position at);
Error duplicate_field(std::string_view key, Position at);
Error unknown_variant(std::string_view text, std::span<const std::string_view> names, Position at);

// Scalar readers. The expected texts are those of the names: "a boolean", "a string", "i64",
// "u64", "usize", "i32", "u32", "u8", "f64" (any number).
Result<bool> read_bool(const Value& v);
Result<std::string> read_string(const Value& v);
Result<std::int64_t> read_i64(const Value& v);
Result<std::uint64_t> read_u64(const Value& v);
Result<std::uint64_t> read_usize(const Value& v);
Result<std::int32_t> read_i32(const Value& v);
Result<std::uint32_t> read_u32(const Value& v);
Result<std::uint8_t> read_u8(const Value& v);
Result<double> read_f64(const Value& v);
// An object of string values ("a map"); a repeated key keeps its last value.
Result<std::map<std::string, std::string>> read_text_map(const Value& v);
// Any value, null included, as plain data for layers that read it themselves.
Result<nlohmann::ordered_json> read_any(const Value& v);

// Enumerations read by text: the index of the name in `names`. A non-string fails with
// "invalid type: …, expected variant identifier", an unlisted text with "unknown variant `x`,
// expected one of `a`, `b`, `c`". With `accept_index`, an integer below the count is taken as
// the index too.
Result<std::size_t> variant_index(const Value& v, std::span<const std::string_view> names,
                                  bool accept_index = false);

// The variant of an internally tagged value: in an object the member `tag`, read as soon as
// it is met (a second one fails "duplicate field"); in an array the first element, `rest` then
// holding the others. No tag fails "missing field" at the closing bracket; a value that is
// neither object nor array fails "invalid type: …, expected <expected>".
struct Tagged {
  std::size_t index = 0;
  std::span<const Value> rest;
};
Result<Tagged> read_tag(const Value& v, std::string_view tag,
                        std::span<const std::string_view> names, std::string_view expected,
                        bool accept_index = false);

// The enumeration whose values are 0, 1, ... in the order of `names`.
template <typename E, std::size_t N>
Result<E> read_variant(const Value& v, const std::array<std::string_view, N>& names) {
  auto index = KVR_TRY(variant_index(v, names));
  return static_cast<E>(index);
}

// The enumeration E by the names of its values, which must outlive it (a namespace-scope
// constant): a reader, and, as a record's member, the writer of the value's name too.
template <typename E, std::size_t N>
struct Variants {
  const std::array<std::string_view, N>* names;

  Result<E> operator()(const Value& v) const { return read_variant<E>(v, *names); }
  std::string_view name(E value) const { return (*names)[static_cast<std::size_t>(value)]; }
};
template <typename E, std::size_t N>
constexpr Variants<E, N> variants(const std::array<std::string_view, N>& names) {
  return {&names};
}

namespace detail {
template <typename R>
using ReadType = typename std::invoke_result_t<const R&, const Value&>::value_type;
}  // namespace detail

// A reader of a list ("a sequence") whose elements are read by `element`; the first bad element
// fails the list.
template <typename R>
constexpr auto list_of(R element) {
  return [element](const Value& v) -> Result<std::vector<detail::ReadType<R>>> {
    if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
    std::vector<detail::ReadType<R>> out;
    out.reserve(v.items().size());
    for (const Value& item : v.items()) {
      auto one = KVR_TRY(element(item));
      out.push_back(std::move(one));
    }
    return out;
  };
}

// A reader where null gives absent and anything else is read by `inner`.
template <typename R>
constexpr auto nullable(R inner) {
  return [inner](const Value& v) -> Result<std::optional<detail::ReadType<R>>> {
    if (v.is_null()) return std::nullopt;
    auto value = KVR_TRY(inner(v));
    return value;
  };
}

// The reader used when a member names none: by the member's type.
template <typename T>
struct DefaultReader;
template <>
struct DefaultReader<bool> {
  Result<bool> operator()(const Value& v) const { return read_bool(v); }
};
template <>
struct DefaultReader<std::string> {
  Result<std::string> operator()(const Value& v) const { return read_string(v); }
};
template <>
struct DefaultReader<Text> {
  Result<Text> operator()(const Value& v) const;
};
template <>
struct DefaultReader<OptionalText> : DefaultReader<Text> {};
template <>
struct DefaultReader<std::int64_t> {
  Result<std::int64_t> operator()(const Value& v) const { return read_i64(v); }
};
template <>
struct DefaultReader<std::uint64_t> {
  Result<std::uint64_t> operator()(const Value& v) const { return read_u64(v); }
};
template <>
struct DefaultReader<std::int32_t> {
  Result<std::int32_t> operator()(const Value& v) const { return read_i32(v); }
};
template <>
struct DefaultReader<std::uint32_t> {
  Result<std::uint32_t> operator()(const Value& v) const { return read_u32(v); }
};
template <>
struct DefaultReader<std::uint8_t> {
  Result<std::uint8_t> operator()(const Value& v) const { return read_u8(v); }
};
// A byte list: a packed array straight from its bytes, any other array element by element.
Result<std::vector<std::uint8_t>> read_bytes(const Value& v);
template <>
struct DefaultReader<std::vector<std::uint8_t>> {
  Result<std::vector<std::uint8_t>> operator()(const Value& v) const { return read_bytes(v); }
};
template <>
struct DefaultReader<double> {
  Result<double> operator()(const Value& v) const { return read_f64(v); }
};
template <>
struct DefaultReader<std::map<std::string, std::string>> {
  Result<std::map<std::string, std::string>> operator()(const Value& v) const {
    return read_text_map(v);
  }
};
template <typename T>
struct DefaultReader<std::optional<T>> : DefaultReader<T> {};
template <typename T>
struct DefaultReader<std::vector<T>> {
  Result<std::vector<T>> operator()(const Value& v) const { return list_of(DefaultReader<T>{})(v); }
};

// How a record treats a member that the text leaves out.
enum class Presence : std::uint8_t {
  Required,  // missing: "missing field `k`" (object) or "invalid length" (array)
  Optional,  // missing from an object: absent; in the array form the element is required
  Defaulted  // missing: the record's default value, in both forms
};

class ObjectWriter;

// How a member is written: by default as its value (`append_value`, in json_writer.hpp).
struct AsValue {
  template <typename V>
  void operator()(std::string& out, const V& value) const;
};

// Whether a member is written when it holds nothing (absent, false or empty).
enum class Emit : std::uint8_t { Always, WhenSet };

// The order a record's members are written in: as listed, or in ascending byte order of key
// all the way down, the form a generic JSON value prints (kept texts a tree stores so).
enum class KeyOrder : std::uint8_t { Declared, Sorted };

// The reader of a member that is only ever written.
struct NoReader {};

template <typename T, typename M, typename R, typename W = AsValue>
struct Field {
  std::string_view key;
  M T::* member;
  R reader;
  Presence presence;
  W writer{};
  Emit emit = Emit::Always;

  // The same member written by `w`, a `void(std::string&, const M&)` (`as_decimal`, say); a
  // `w.sorted(out, value)` of its own writes the member's sorted form.
  template <typename W2>
  constexpr Field<T, M, R, W2> written_as(W2 w) const {
    return {key, member, reader, presence, std::move(w), emit};
  }
  // The same member left out of the written form when it holds nothing.
  constexpr Field when_set() const {
    Field copy = *this;
    copy.emit = Emit::WhenSet;
    return copy;
  }

  // Reads `v` into the member; a member that can be absent (std::optional and its like) reads
  // null as absent.
  std::optional<Error> read(const Value& v, T& out) const {
    static_assert(!std::is_same_v<R, NoReader>, "this member is only written");
    if constexpr (std::is_assignable_v<M&, std::nullopt_t> &&
                  !std::is_same_v<detail::ReadType<R>, M>) {
      if (v.is_null()) {
        out.*member = std::nullopt;
        return std::nullopt;
      }
    }
    auto value = reader(v);
    if (!value) return std::move(value.error());
    out.*member = std::move(*value);
    return std::nullopt;
  }
  // Writes the key and the value into `object`, the value in its form of `O` (json_writer.hpp).
  template <KeyOrder O = KeyOrder::Declared>
  void write(ObjectWriter& object, const T& value) const;
};

template <typename T, typename M, typename R = DefaultReader<M>>
constexpr Field<T, M, R> required(std::string_view key, M T::* member, R reader = {}) {
  return {key, member, std::move(reader), Presence::Required};
}
template <typename T, typename M, typename R = DefaultReader<M>>
constexpr Field<T, M, R> optional(std::string_view key, M T::* member, R reader = {}) {
  return {key, member, std::move(reader), Presence::Optional};
}
template <typename T, typename M, typename R = DefaultReader<M>>
constexpr Field<T, M, R> defaulted(std::string_view key, M T::* member, R reader = {}) {
  return {key, member, std::move(reader), Presence::Defaulted};
}
// A member of a record that is written and never read (a reply's).
template <typename T, typename M>
constexpr Field<T, M, NoReader> field(std::string_view key, M T::* member) {
  return {key, member, NoReader{}, Presence::Required};
}

// What an array form of a record does with elements beyond its members: fail with "trailing
// characters" at the first extra element (records read straight from the text), or with
// "invalid length N, expected K elements in sequence" (records read from a held value).
enum class Leftovers : std::uint8_t { TrailingCharacters, InvalidLength };

namespace detail {
struct FieldSpec {
  std::string_view key;
  Presence presence;
};
// Reads member `index` from `v` into the record behind `out`.
using ReadMember = std::optional<Error> (*)(const void* reader, std::size_t index, const Value& v,
                                            void* out);
struct RecordSpec {
  std::string_view expected;  // "struct X"
  std::span<const FieldSpec> fields;
  Leftovers leftovers;
  ReadMember read;
  const void* reader;
};
std::optional<Error> read_members(const RecordSpec& spec, const Value& object, void* out);
std::optional<Error> read_elements(const RecordSpec& spec, std::span<const Value> items,
                                   Position end, void* out);
}  // namespace detail

// A reader of record T: an object by key (text order, unknown keys skipped, a known key twice
// fails at its second occurrence, the first missing required member in declaration order fails
// at the closing brace) or an array of the values in declaration order. Members not given keep
// the value they have in T{}.
template <typename T, typename... F>
class Record {
 public:
  constexpr Record(std::string_view expected, Leftovers leftovers, F... fields)
      : expected_(expected),
        leftovers_(leftovers),
        fields_(std::move(fields)...),
        specs_(make_specs(std::index_sequence_for<F...>{})),
        sorted_(sorted_indices(specs_)) {}

  // The same record with another treatment of extra array elements.
  constexpr Record with(Leftovers leftovers) const {
    Record copy = *this;
    copy.leftovers_ = leftovers;
    return copy;
  }

  // An object or an array; anything else fails with "invalid type: …, expected struct X".
  Result<T> operator()(const Value& v) const {
    if (v.is_object()) return read_object(v);
    if (v.is_array()) return read_elements(v.items(), v.end());
    return std::unexpected(invalid_type(v, expected_));
  }
  Result<T> read_object(const Value& object) const {
    T out{};
    if (auto error = detail::read_members(spec(), object, &out)) return std::unexpected(*error);
    return out;
  }
  // The array form over `items`; `end` is where a short array is reported.
  Result<T> read_elements(std::span<const Value> items, Position end) const {
    T out{};
    if (auto error = detail::read_elements(spec(), items, end, &out)) {
      return std::unexpected(*error);
    }
    return out;
  }

  // The JSON form: an object of the members in declaration order (json_writer.hpp).
  void write(std::string& out, const T& value) const;
  // The sorted form: the members in byte order of key, each value in its sorted form.
  void write_sorted(std::string& out, const T& value) const;
  // The members alone, into an object that holds others too.
  void write_members(ObjectWriter& object, const T& value) const;

 private:
  static constexpr std::array<std::size_t, sizeof...(F)> sorted_indices(
      const std::array<detail::FieldSpec, sizeof...(F)>& specs) {
    std::array<std::size_t, sizeof...(F)> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::sort(order,
                      [&](std::size_t a, std::size_t b) { return specs[a].key < specs[b].key; });
    return order;
  }
  template <std::size_t I>
  static void write_sorted_field(const Record& self, ObjectWriter& object, const T& value) {
    std::get<I>(self.fields_).template write<KeyOrder::Sorted>(object, value);
  }
  template <std::size_t... I>
  void write_sorted_members(ObjectWriter& object, const T& value, std::index_sequence<I...>) const;

  template <std::size_t... I>
  constexpr std::array<detail::FieldSpec, sizeof...(F)> make_specs(
      std::index_sequence<I...>) const {
    return {detail::FieldSpec{std::get<I>(fields_).key, std::get<I>(fields_).presence}...};
  }
  detail::RecordSpec spec() const {
    return {expected_, specs_, leftovers_, &Record::read_member, this};
  }
  static std::optional<Error> read_member(const void* self, std::size_t index, const Value& v,
                                          void* out) {
    const auto& record = *static_cast<const Record*>(self);
    return record.dispatch(index, v, *static_cast<T*>(out), std::index_sequence_for<F...>{});
  }
  template <std::size_t... I>
  std::optional<Error> dispatch(std::size_t index, const Value& v, T& out,
                                std::index_sequence<I...>) const {
    std::optional<Error> error;
    (void)((index == I ? (error = std::get<I>(fields_).read(v, out), true) : false) || ...);
    return error;
  }

  std::string_view expected_;
  Leftovers leftovers_;
  std::tuple<F...> fields_;
  std::array<detail::FieldSpec, sizeof...(F)> specs_;
  std::array<std::size_t, sizeof...(F)> sorted_;  // the members' indices in byte order of key
};

// `expected` names the record in failures ("struct TemplateField"); array forms add
// " with N elements" to it.
template <typename T, typename... M, typename... R, typename... W>
constexpr Record<T, Field<T, M, R, W>...> record(std::string_view expected,
                                                 Field<T, M, R, W>... fields) {
  static_assert(sizeof...(M) <= 64, "a record has at most 64 members");
  return {expected, Leftovers::TrailingCharacters, std::move(fields)...};
}

// Parses `text` and reads the value with `reader`.
template <typename R>
Result<detail::ReadType<R>> read_text(std::string_view text, const R& reader) {
  auto value = KVR_TRY(parse(text));
  return reader(value);
}

// The data of a parsed value; a repeated key keeps its first place and its last value.
nlohmann::ordered_json to_ordered_json(const Value& v);

// An optional member of a JSON form (std::optional or its like): its value, or null when absent.
template <typename Optional>
  requires requires(const Optional& value) {
    value.has_value();
    *value;
  }
nlohmann::ordered_json or_null(const Optional& value) {
  return value.has_value() ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// A text between double quotes as a message shows it: quote and backslash escaped, line feed,
// carriage return, tab and NUL as \n, \r, \t and \0, other control characters as \u{hex}.
std::string debug_quoted(std::string_view text);

// Compact JSON text (no white space between tokens). Invalid UTF-8 in strings is replaced by
// U+FFFD instead of failing, so writing never fails.
std::string dump(const nlohmann::ordered_json& j);
std::string dump(const nlohmann::json& j);

// Appends `text` as a JSON string: the quotation mark and backslash escaped, \b \t \n \f \r,
// other controls as \u00xx, everything else as its UTF-8 bytes (ill-formed bytes as U+FFFD).
void append_string(std::string& out, std::string_view text);

}  // namespace kvr_core::json

namespace kvr_core {

// JSON forms of texts: a string, or null for an absent OptionalText.
template <typename BasicJson>
void to_json(BasicJson& out, const Text& text) {
  out = text.view();
}
template <typename BasicJson>
void to_json(BasicJson& out, const OptionalText& text) {
  if (text) {
    out = text->view();
  } else {
    out = nullptr;
  }
}

}  // namespace kvr_core

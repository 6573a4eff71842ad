// How a command entry declares its arguments and how its wrapper reads them.
//
//   command<"date_check", &tools::date_check,
//           Arg<"text", std::string>, Opt<"monthFirst", bool>, Opt<"doubleCutoff", std::int32_t>>()
//
// reads "text", then "monthFirst", then "doubleCutoff" from the invoke's JSON object, stops at
// the first that cannot be read with "invalid args `<key>` for command `<name>`: <reason>", and
// otherwise calls the body with the values in that order. `State` passes the application state,
// `App` the application handle, `Window` the calling window's label.
// The body returns its reply, or Reply<reply> whose error text rejects the
// call unchanged. A reply is written as JSON: null for nothing, or through `append_json`.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/app_handle.hpp"
#include "commands/commands.hpp"
#include "commands/reply.hpp"
#include "commands/reply_json.hpp"
#include "kvr_store/db/records.hpp"
#include "trees/windows.hpp"

namespace kivora_app::commands {

// A key or name given as a template argument.
template <std::size_t N>
struct Name {
  char text[N]{};
  constexpr Name(const char (&literal)[N]) { std::copy_n(literal, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Where a wrapper reads from.
struct Call {
  std::string_view command;
  AppState* state;
  AppHandle* app;
  const kvr_core::json::Value& payload;
  std::string_view window;  // the calling window's label
};

using Read = Reply<void>;

// The failure of reading argument `key`.
inline std::string argument_error(const Call& call, std::string_view key, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, call.command, reason);
}

// The member under `key`; a key repeated in the text counts once, with its last value.
inline const kvr_core::json::Value* member(const kvr_core::json::Value& payload,
                                           std::string_view key) {
  if (!payload.is_object()) return nullptr;
  const kvr_core::json::Value* found = nullptr;
  for (const auto& m : payload.members()) {
    if (m.key == key) found = &m.value;
  }
  return found;
}

template <typename T>
Reply<T> convert(const Call& call, std::string_view key, const kvr_core::json::Value& value) {
  auto read = kvr_core::json::DefaultReader<T>{}(value);
  if (!read) return std::unexpected(argument_error(call, key, read.error().text()));
  return std::move(*read);
}

// A required argument of type T under `key`.
template <Name Key, typename T>
struct Arg {
  using type = T;
  static Reply<T> read(const Call& call) {
    const auto* value = member(call.payload, Key.view());
    if (value == nullptr) {
      return std::unexpected(argument_error(
          call, Key.view(),
          fmt::format("command {} missing required key {}", call.command, Key.view())));
    }
    return convert<T>(call, Key.view(), *value);
  }
};

// An optional argument: a missing key or null gives none.
template <Name Key, typename T>
struct Opt {
  using type = std::optional<T>;
  static Reply<type> read(const Call& call) {
    const auto* value = member(call.payload, Key.view());
    if (value == nullptr || value->is_null()) return type{};
    auto converted = convert<T>(call, Key.view(), *value);
    if (!converted) return std::unexpected(std::move(converted.error()));
    return type(std::move(*converted));
  }
};

// A "count" argument: any unsigned 64-bit integer, refused with the type word "usize". The body
// takes it as std::uint64_t.
struct Count {
  std::uint64_t value = 0;
  constexpr operator std::uint64_t() const { return value; }
};

// The fact input of `add_fact`, `update_fact` and `save_death_fact`, under "input".
using fact_input_arg = Arg<"input", kvr_store::FactInput>;
// The citation input of `create_citation` and `save_citation`, under "input".
using citation_input_arg = Arg<"input", kvr_store::CitationInput>;
// The master source input of `create_master_source`, `save_source` and
// `save_source_with_template`, under "input".
using master_source_input_arg = Arg<"input", kvr_store::MasterSourceInput>;

// The application state, supplied by the shell.
struct State {
  using type = std::reference_wrapper<AppState>;
  static Reply<type> read(const Call& call) {
    if (call.state == nullptr) {
      return std::unexpected(argument_error(
          call, "state",
          fmt::format("state not managed for field `state` on command `{}`. You must call "
                      "`.manage()` before using this command",
                      call.command)));
    }
    return std::ref(*call.state);
  }
};

// The application handle, supplied by the shell.
struct App {
  using type = std::reference_wrapper<AppHandle>;
  static Reply<type> read(const Call& call) {
    if (call.app == nullptr) {
      return std::unexpected(argument_error(
          call, "app", fmt::format("no application handle for command `{}`", call.command)));
    }
    return std::ref(*call.app);
  }
};

// The calling window's label, supplied by the shell.
struct Window {
  using type = std::string_view;
  static Reply<type> read(const Call& call) { return call.window; }
};

template <typename T>
struct IsExpected : std::false_type {};
template <typename T, typename E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

// Sends a reply: binary data as it is, anything else as JSON.
template <typename T>
void resolve(Responder& responder, const T& reply) {
  if constexpr (std::is_same_v<T, BinaryReply>) {
    responder.resolve_binary(std::string(reply.bytes.begin(), reply.bytes.end()));
  } else {
    responder.resolve(reply_json(reply));
  }
}

// Sends the body's result: a reply, or the failure text of an expected.
template <typename R>
void answer(Responder& responder, R&& result) {
  if constexpr (IsExpected<std::remove_cvref_t<R>>::value) {
    if (!result) {
      responder.reject(std::string(result.error()));
    } else if constexpr (std::is_void_v<typename std::remove_cvref_t<R>::value_type>) {
      responder.resolve("null");
    } else {
      resolve(responder, *result);
    }
  } else {
    resolve(responder, result);
  }
}

// Reads the arguments in order and runs the body; the first argument that cannot be read
// rejects the call and the body does not run. With `SetsLabel` the calling window is the
// thread's invoking label while the body runs, and again what it was before the answer goes.
template <auto Body, bool SetsLabel, typename... Params>
void run_command(AppState* state, Invoke& invoke) {
  const Call call{invoke.command, state, invoke.app, invoke.payload, invoke.label};
  std::tuple<std::optional<typename Params::type>...> values;
  std::string failure;
  auto read_all = [&]<std::size_t... I>(std::index_sequence<I...>) {
    [[maybe_unused]] auto read_one = [&]<std::size_t J>() {
      using Param = std::tuple_element_t<J, std::tuple<Params...>>;
      auto value = Param::read(call);
      if (!value) {
        failure = std::move(value.error());
        return false;
      }
      std::get<J>(values).emplace(std::move(*value));
      return true;
    };
    return (read_one.template operator()<I>() && ...);
  };
  if (!read_all(std::index_sequence_for<Params...>{})) {
    invoke.responder.reject(std::move(failure));
    return;
  }
  std::optional<windows::InvokingLabel> label;
  if constexpr (SetsLabel) label.emplace(invoke.label);
  auto call_body = [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    return std::invoke(Body, std::move(*std::get<I>(values))...);
  };
  if constexpr (std::is_void_v<decltype(call_body(std::index_sequence_for<Params...>{}))>) {
    call_body(std::index_sequence_for<Params...>{});
    label.reset();
    invoke.responder.resolve("null");
  } else {
    auto result = call_body(std::index_sequence_for<Params...>{});
    label.reset();
    answer(invoke.responder, std::move(result));
  }
}

// A command that runs in the call of the handler, on the calling window's command thread.
template <auto Body, typename... Params>
void wrapper(AppState* state, Invoke& invoke) {
  run_command<Body, false, Params...>(state, invoke);
}

// One entry of a command table.
template <Name CommandName, auto Body, typename... Params>
constexpr Command command() {
  return {CommandName.view(), &wrapper<Body, Params...>};
}

// The entries in the order `find` expects.
template <std::size_t N>
constexpr std::array<Command, N> ordered(std::array<Command, N> entries) {
  std::sort(entries.begin(), entries.end(), [](const Command& a, const Command& b) {
    return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
  });
  return entries;
}

}  // namespace kivora_app::commands

template <>
struct kvr_core::json::DefaultReader<kivora_app::commands::Count> {
  Result<kivora_app::commands::Count> operator()(const Value& v) const {
    auto n = read_usize(v);
    if (!n) return std::unexpected(std::move(n.error()));
    return kivora_app::commands::Count{*n};
  }
};

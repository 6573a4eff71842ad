/*
 * Builds the start-up context from values fixed at build time. generate_context puts the
 * development address and the version through the two strict parsers and stops at the first that
 * fails, so a caller gets a complete context or an error.
 */
#include "state/config.hpp"

#include <array>
#include <charconv>

#include "commands/reply.hpp"
#include "platform/permissions.hpp"
#include "state/build_settings.hpp"
#include "updates/update_check.hpp"

namespace kivora_app::config {

namespace {

// Takes decimal digits only, and all of the text: "80a" stops short of the end, "08" has a leading
// zero and both are refused, while "0" passes. A number too large for 64 bits is refused through
// the error code.
Reply<std::uint64_t> whole_number(std::string_view text, std::string_view what) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      (text.size() > 1 && text.front() == '0')) {
    return std::unexpected("invalid " + std::string(what) + ": " + std::string(text));
  }
  return value;
}

template <std::size_t N, std::size_t M>
consteval std::array<char, N + M - 1> joined(const char (&a)[N], const char (&b)[M]) {
  // N and M both count a terminating zero. "ab" and "cd" give 3 + 3 - 1 = 5 characters, with "cd"
  // starting at index 2, where the first zero would have stood.
  std::array<char, N + M - 1> text{};
  for (std::size_t i = 0; i + 1 < N; ++i) text[i] = a[i];
  for (std::size_t i = 0; i < M; ++i) text[N - 1 + i] = b[i];
  return text;
}

// Kept in the program file though nothing reads it here: an update reads it from the new file.
[[gnu::used]] constexpr auto PROGRAM_VERSION_MARK = joined(updates::PACKAGE_VERSION_MARK, VERSION);

}  // namespace

Reply<SemanticVersion> parse_version(std::string_view text) {
  // The package version is a release: a pre-release or build part is refused.
  auto parsed = updates::parse_version(text);
  if (!parsed || !parsed->pre_release.empty() || !parsed->build.empty())
    return std::unexpected("invalid version: " + std::string(text));
  return SemanticVersion{parsed->major, parsed->minor, parsed->patch};
}

Reply<Url> parse_url(std::string_view text) {
  auto fail = [&] { return std::unexpected("invalid URL: " + std::string(text)); };
  auto separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return fail();
  Url url{std::string(text.substr(0, separator)), {}, 0};
  std::string_view rest = text.substr(separator + 3);
  if (rest.ends_with('/')) rest.remove_suffix(1);
  if (rest.find('/') != std::string_view::npos) return fail();
  auto colon = rest.find(':');
  url.host = std::string(rest.substr(0, colon));
  if (url.host.empty()) return fail();
  if (colon != std::string_view::npos) {
    auto port = whole_number(rest.substr(colon + 1), "port");
    // The range check makes the cast to 16 bits lossless. Since an explicit 0 is refused, port 0
    // in the result means that the text named none.
    if (!port || *port == 0 || *port > 65535) return fail();
    url.port = static_cast<std::uint16_t>(*port);
  }
  return url;
}

Reply<Context> generate_context(assets::Table table) {
  Context context;
  context.updater = {build_settings::UPDATE_FEED, build_settings::UPDATE_PUBLIC_KEY};
  auto dev_server = parse_url(permissions::DEV_ORIGIN);
  if (!dev_server) return std::unexpected(dev_server.error());
  context.dev_server = std::move(*dev_server);
  auto version = parse_version(context.identity.version);
  if (!version) return std::unexpected(version.error());
  context.package.version = *version;
  context.assets = table;
  return context;
}

}  // namespace kivora_app::config

// The application context: everything fixed when the program is built that the shell needs to
// start (identity, the main window, the update settings, the permissions and the web assets).
// Nothing here is read from disk or from the environment.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "commands/reply.hpp"
#include "run/assets.hpp"

namespace kivora_app::config {

// The program's version; its file names it too, for the update check of the next release.
inline constexpr char VERSION[] = "0.4.2";

struct Identity {
  std::string_view product_name = "Kivora";
  std::string_view version = VERSION;
  std::string_view identifier = "org.kivtree.app";
};

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

struct PackageInfo {
  std::string_view name = "Kivora";
  SemanticVersion version;
  std::string_view authors;
  std::string_view description = "Kivora, a genealogy desktop application";
  std::string_view package_name = "kivora";
};

// The window that the shell opens at start-up. Tree windows are made at run time.
struct WindowDefinition {
  std::string_view label = "main";
  std::string_view page = "index.html";
  std::string_view title = "Kivora";
  int width = 1600;
  int height = 1000;
  int min_width = 1024;
  int min_height = 640;
  bool resizable = true;
  bool private_browsing = false;  // the page keeps its local storage between runs
  bool zoom_keys = false;
};

struct UpdaterSettings {
  std::string_view feed;        // one HTTPS address ending in "/latest.json"
  std::string_view public_key;  // minisign public key (Base64)
};

struct Url {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  bool operator==(const Url&) const = default;
};

struct Context {
  Identity identity;
  PackageInfo package;
  WindowDefinition main_window;
  Url dev_server;  // a development build loads its page from here
  UpdaterSettings updater;
  assets::Table assets;
};

// "1.2.3" without a pre-release or build part.
Reply<SemanticVersion> parse_version(std::string_view text);
// "scheme://host[:port][/]", the form the development address takes.
Reply<Url> parse_url(std::string_view text);

// Builds the context around the asset table; fails only when a built-in value is malformed.
Reply<Context> generate_context(assets::Table table);

}  // namespace kivora_app::config

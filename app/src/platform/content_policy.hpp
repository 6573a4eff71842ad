// The content security policy the program's page is served with. The page shows what users
// bring in (PDFs through pdf.js, pictures, SVG charts), so a script that reaches it must find
// nowhere to load from and nothing to run: scripts run only by the hashes of the built-in
// scripts, every other resource comes only from the program's own scheme (plus data: and blob:
// URLs, which the map and the PDF preview make of their own bytes), the map's online tiles
// only from the origins the program was built with, and the page's requests go only to the
// place-search service the program was built with.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivora_app::content_policy {

// "https://tile.example.org" of "https://tile.example.org/{z}/{x}/{y}.png"; none for an address
// that is not https or names no host.
std::optional<std::string> origin_of(std::string_view address);

// The origins of the built-in online services (the map's street and satellite tiles).
std::vector<std::string> online_origins();

// The origin of the built-in online place-search service, when the build names one.
std::optional<std::string> place_search_origin();

// The origin of an https address on this machine (127.0.0.1 or localhost), as tests name a
// stand-in service; none for any other address.
std::optional<std::string> loopback_origin_of(std::string_view address);

// The policy, for the header "Content-Security-Policy" of every page answer; `connect` are the
// origins the page may send requests to besides its own.
std::string page_policy(std::span<const std::string_view> script_hashes,
                        std::span<const std::string> online,
                        std::span<const std::string> connect = {});

}  // namespace kivora_app::content_policy

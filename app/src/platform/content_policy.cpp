#include "platform/content_policy.hpp"

#include <algorithm>

#include "platform/permissions.hpp"
#include "state/build_settings.hpp"

namespace kivora_app::content_policy {

std::optional<std::string> origin_of(std::string_view address) {
  constexpr std::string_view SCHEME = "https://";
  if (!address.starts_with(SCHEME)) return std::nullopt;
  const auto end = address.find_first_of("/?#", SCHEME.size());
  const std::string_view origin = address.substr(0, end);
  const std::string_view host = origin.substr(SCHEME.size());
  // A tile address may name its host with a placeholder ({s}.tile…), which no policy can.
  if (host.empty() || host.find_first_of("{}@ ;,'") != std::string_view::npos) return std::nullopt;
  return std::string(origin);
}

std::vector<std::string> online_origins() {
  std::vector<std::string> origins;
  for (std::string_view address : {build_settings::STREET_TILES, build_settings::SATELLITE_TILES}) {
    auto origin = origin_of(address);
    if (origin && std::ranges::find(origins, *origin) == origins.end()) origins.push_back(*origin);
  }
  return origins;
}

std::optional<std::string> place_search_origin() { return origin_of(build_settings::PLACE_SEARCH); }

std::optional<std::string> loopback_origin_of(std::string_view address) {
  auto origin = origin_of(address);
  if (!origin) return std::nullopt;
  const std::string_view host =
      std::string_view(*origin).substr(std::string_view("https://").size());
  const std::string_view name = host.substr(0, host.find(':'));
  if (name != "127.0.0.1" && name != "localhost") return std::nullopt;
  return origin;
}

std::string page_policy(std::span<const std::string_view> script_hashes,
                        std::span<const std::string> online, std::span<const std::string> connect) {
  const std::string own(permissions::APP_ORIGIN);
  std::string scripts;
  for (std::string_view hash : script_hashes) scripts += " " + std::string(hash);
  std::string images = own + " data: blob:";
  for (const std::string& origin : online) images += " " + origin;
  std::string requests = own + " data: blob:";
  for (const std::string& origin : connect) requests += " " + origin;
  // Two policies, both enforced. The first trusts the page's script by its hash, and what that
  // script loads ('strict-dynamic': the modules it imports on demand carry no hash); as that
  // leaves out where scripts come from, the second holds every script to the program's scheme.
  // pdf.js decodes some images with WebAssembly, which compiles no script text. Frames are left
  // to the shell's navigation policy, which lets them show the program's own pages alone: a
  // refusal here would only add a console error for what never loads.
  return "default-src 'none'; script-src" + scripts + " 'strict-dynamic' 'wasm-unsafe-eval'; " +
         "style-src " + own + "; img-src " + images + "; font-src " + own + " data:; connect-src " +
         requests + "; worker-src " + own + " blob:; media-src " + own +
         " data: blob:; frame-src *; base-uri 'none'; form-action 'none', script-src " + own +
         " 'wasm-unsafe-eval'";
}

}  // namespace kivora_app::content_policy

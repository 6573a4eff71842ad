// The release feed: which release is the latest, and whether it is newer than the running
// program. Each configured endpoint is asked in turn for a JSON release; the first that gives
// one decides.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.hpp"
#include "platform/http.hpp"

namespace kivora_app::updates {

// A semantic version: numbers, then pre-release and build identifiers (without their "-"/"+").
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;
  bool operator==(const Version&) const = default;
};

Reply<Version> parse_version(std::string_view text);
std::string to_string(const Version& version);
// Semantic-version order; a pre-release comes before its release (1.0.0-beta.1 < 1.0.0).
std::strong_ordering operator<=>(const Version& a, const Version& b);

// A newer release, with the download of this platform.
struct Update {
  std::string version;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;                // Base64 of the minisign signature file
  std::optional<std::uint64_t> size{};  // the file's size in bytes, when the feed declares it
  bool operator==(const Update&) const = default;
};

// The most an update's file may have, whatever its feed declares: it is held in memory.
inline constexpr std::uint64_t MAX_DOWNLOAD = 256u << 20;

struct Updater {
  std::vector<std::string> endpoints;
  std::string public_key;  // Base64 of the minisign public key file
  http::Settings http;
  std::uint64_t max_download = MAX_DOWNLOAD;
};

// Refuses an empty endpoint list and any endpoint that is not https.
Reply<Updater> make_updater(std::vector<std::string> endpoints, std::string public_key,
                            http::Settings settings = {});

// The keys of this build's download in a release's "platforms", most specific first.
std::vector<std::string> platform_keys();

// `address` with its placeholders filled in, plain or percent-encoded.
std::string fill_placeholders(std::string_view address, std::string_view current_version);

// Asks the endpoints in order; none when there is no newer release.
Reply<std::optional<Update>> check(const Updater& updater, const Version& current);

// A "Content-Length" value: an optional "+" and decimal digits. None for anything else, for a
// value past 64 bits and for 0, so that a download of unknown size is never shown as empty.
std::optional<std::uint64_t> content_length(std::string_view value);

// Told the length of each chunk as it arrives, and the download's size when the server gave it.
using ChunkCallback = std::function<void(std::size_t, std::optional<std::uint64_t>)>;

// Fetches the update's file into memory; `on_end` is called once the whole file has arrived. The
// address must be https, like every address the program fetches. The transfer stops as soon as
// the file passes the size its feed declares (or `updater.max_download`), and a file shorter than
// the declared size fails too.
Reply<std::string> download(const Updater& updater, const Update& update,
                            const ChunkCallback& on_chunk, const std::function<void()>& on_end);

// A program file names its own version once, as this text followed by the version and a NUL or
// a line end. The running program carries its own, so that every release does.
inline constexpr char PACKAGE_VERSION_MARK[] = "kivora-package-version:";

// The version that a program file names of itself.
Reply<Version> package_version(std::string_view file);

// The signature says who made a file, not which release it is: an older signed build could be
// offered as a new one. So a verified file must name the version its feed offered, and that
// version must be newer than the running one.
Reply<void> check_package(std::string_view file, const Update& update, const Version& current);

}  // namespace kivora_app::updates

/*
 * Finds a newer release in a feed, downloads its file and confirms which version that file is.
 * `make_updater` admits the endpoints, `check` asks them in turn and lets `offer` turn the first
 * readable release into an `Update`, `download` fetches that update's file within a size limit,
 * and `check_package` compares the version written inside the file with the offered and the
 * running one. The version parsing and ordering here serve all of these steps, so a change to them
 * shifts what counts as newer everywhere.
 */
#include "updates/update_check.hpp"

#include <algorithm>
#include <charconv>
#include <map>

#include "commands/reply.hpp"
#include "kvr_core/json.hpp"
#include "kvr_core/try.hpp"

namespace kivora_app::updates {

namespace {

constexpr std::string_view TARGET = "linux";
constexpr std::string_view BUNDLE_TYPE = "bin";  // the download is the program file itself
constexpr std::string_view USER_AGENT = "User-Agent: kivora-updater/1";
// Reported when no endpoint left an error of its own, for instance when each answered with a
// status such as 404.
constexpr std::string_view NO_RELEASE = "Could not fetch a valid release JSON from the remote";
// How far past the mark a version is looked for.
constexpr std::size_t MAX_VERSION_TEXT = 256;
constexpr std::string_view INSECURE_DOWNLOAD =
    "The update download address must use a secure protocol like `https`.";

// Chosen when the program is built, and part of the platform keys. An unlisted processor stops the
// build, since its keys could not be formed.
constexpr std::string_view arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__i386__)
  return "x86";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__arm__)
  return "arm";
#else
#error "no update downloads for this processor"
#endif
}

// Reads a plain decimal number that fits 64 bits. "0" gives 0, while "", "01", "+1" and "12a" give
// none, the last because parsing must reach the end of the text.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Splits at the dots, and one bad part rejects the whole list: "rc.1" gives "rc" and "1", while ""
// and "rc..1" fail on an empty part. Leading zeros pass here; `parse_version` forbids them for the
// pre-release alone.
std::optional<std::vector<std::string>> identifiers(std::string_view text) {
  std::vector<std::string> parts;
  for (;;) {
    auto dot = text.find('.');
    auto part = text.substr(0, dot);
    bool valid = !part.empty() && std::ranges::all_of(part, [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
    if (!valid) return std::nullopt;
    parts.emplace_back(part);
    // Must come before the prefix is removed: `npos + 1` wraps to 0, so the last part would be
    // read again without end.
    if (dot == text.npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

// Numeric identifiers compare as numbers and come before alphanumeric ones; a shorter list
// that is a prefix of a longer one comes first.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    bool a_number = all_digits(a[i]);
    bool b_number = all_digits(b[i]);
    std::strong_ordering order = std::strong_ordering::equal;
    // Without leading zeros the longer number is the larger, and equal lengths compare as text:
    // "9" comes before "10". No conversion is made, so a long build number cannot overflow.
    if (a_number && b_number)
      order = a[i].size() != b[i].size() ? a[i].size() <=> b[i].size() : a[i] <=> b[i];
    else if (a_number != b_number)
      order = a_number ? std::strong_ordering::less : std::strong_ordering::greater;
    else
      order = a[i] <=> b[i];
    if (order != 0) return order;
  }
  return a.size() <=> b.size();
}

// Escapes control bytes, bytes from 0x7f up and "+", which a query string may read as a space:
// "1.2.0+5" becomes "1.2.0%2B5".
std::string percent_encode_version(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Where `char` is signed, a byte from 0x80 up would be negative and index outside `HEX`.
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7f || c == '+') {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != text.npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// "256 MiB", or the bytes of a size that is no whole number of MiB.
std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t MIB = 1u << 20;
  return bytes % MIB == 0 ? std::to_string(bytes / MIB) + " MiB" : std::to_string(bytes) + " bytes";
}

struct Download {
  std::string url;
  std::string signature;
  // None when the feed declares no size; `download` then has only the updater's own maximum to go
  // by.
  std::optional<std::uint64_t> size;
};

// What a feed answers: the release and its downloads, by platform key.
struct Release {
  Version version;
  std::optional<std::string> notes;
  std::map<std::string, Download, std::less<>> platforms;
};

// Needs `url` and `signature` as strings. The size may be absent, but one that is present and
// malformed fails the entry instead of being ignored.
Reply<Download> read_download(const nlohmann::json& entry) {
  auto text = [&](const char* key) -> const std::string* {
    auto found = entry.find(key);
    // Points into `entry`, so the text is copied only when the `Download` is built.
    return found != entry.end() && found->is_string() ? &found->get_ref<const std::string&>()
                                                      : nullptr;
  };
  const std::string* url = text("url");
  if (url == nullptr)
    return std::unexpected(std::string("the `url` field was not set on the updater response"));
  const std::string* signature = text("signature");
  if (signature == nullptr)
    return std::unexpected(
        std::string("the `signature` field was not set on the updater response"));
  Download download{*url, *signature, std::nullopt};
  if (auto size = entry.find("size"); size != entry.end()) {
    // Turns away negative numbers, fractions, strings and null as well as 0.
    if (!size->is_number_unsigned() || size->get<std::uint64_t>() == 0)
      return std::unexpected(
          std::string("the `size` field of the updater response is not a number of bytes"));
    download.size = size->get<std::uint64_t>();
  }
  return download;
}

// Accepts two shapes of feed: a "platforms" object with one download per key, or a flat object
// whose own `url` and `signature` are the single download.
Reply<Release> read_release(std::string_view body) {
  // The `false` turns exceptions off; malformed text comes back as a discarded value.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return std::unexpected(std::string("the updater response is not a JSON object"));
  auto version = json.find("version");
  if (version == json.end() || !version->is_string())
    return std::unexpected(std::string("the `version` field was not set on the updater response"));
  Release release;
  KVR_READ(release.version, parse_version(version->get_ref<const std::string&>()));
  if (auto notes = json.find("notes"); notes != json.end() && notes->is_string())
    release.notes = notes->get<std::string>();
  if (auto platforms = json.find("platforms"); platforms != json.end() && platforms->is_object()) {
    for (const auto& [key, entry] : platforms->items()) {
      if (!entry.is_object()) continue;
      // A malformed entry fails the whole release, even when it belongs to a platform this program
      // would not pick.
      auto download = KVR_TRY(read_download(entry));
      release.platforms.emplace(key, std::move(download));
    }
  } else {
    auto download = KVR_TRY(read_download(json));
    // The flat form names no platform, so its download is filed under each key that `offer` will
    // look up.
    for (const auto& key : platform_keys()) release.platforms.emplace(key, download);
  }
  return release;
}

// Answers none when the release is not newer, before looking at platforms, so a missing download
// is an error only when there is something to install.
Reply<std::optional<Update>> offer(Release release, const Version& current) {
  if (release.version <= current) return std::nullopt;
  const auto keys = platform_keys();
  // The first key found wins, so a download for the exact bundle type is preferred to a general
  // one.
  for (const auto& key : keys) {
    auto found = release.platforms.find(key);
    if (found == release.platforms.end()) continue;
    return Update{to_string(release.version), std::move(release.notes),
                  std::move(found->second.url), std::move(found->second.signature),
                  found->second.size};
  }
  std::string tried;
  for (const auto& key : keys) tried += (tried.empty() ? "" : ", ") + key;
  return std::unexpected("None of the fallback platforms `" + tried +
                         "` were found in the response `platforms` object");
}

}  // namespace

// Cuts the text from the back: build, then pre-release, then the three numbers. The build goes
// first because it may contain "-" itself: "1.2.0-rc.1+b-7" gives build "b-7", pre-release "rc"
// and "1", and the numbers 1, 2 and 0.
Reply<Version> parse_version(std::string_view text) {
  // Made before `text` is shortened, so that the message quotes the whole input.
  const std::string bad = "the version \"" + std::string(text) + "\" is not a semantic version";
  Version version;
  auto plus = text.find('+');
  if (plus != text.npos) {
    auto build = identifiers(text.substr(plus + 1));
    if (!build) return std::unexpected(bad);
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  auto dash = text.find('-');
  if (dash != text.npos) {
    auto pre = identifiers(text.substr(dash + 1));
    // An all-digit part that `number` refuses has a leading zero, as "01", or exceeds 64 bits.
    if (!pre || std::ranges::any_of(*pre, [](const std::string& part) {
          return all_digits(part) && !number(part);
        }))
      return std::unexpected(bad);
    version.pre_release = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto dot = text.find('.');
    if ((i < 2) == (dot == text.npos)) return std::unexpected(bad);
    auto value = number(text.substr(0, dot));
    if (!value) return std::unexpected(bad);
    *parts[i] = *value;
    text = dot == text.npos ? std::string_view{} : text.substr(dot + 1);
  }
  return version;
}

// Gives back the text that `parse_version` read, since it accepts no leading zeros in the three
// numbers and keeps the identifiers as text.
std::string to_string(const Version& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  auto append = [&](char lead, const std::vector<std::string>& parts) {
    // An empty list writes nothing, not even its lead character.
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? lead : '.') + parts[i];
  };
  append('-', version.pre_release);
  append('+', version.build);
  return text;
}

// Compares the three numbers, then the pre-release, then the build: 1.2.0-rc.1 comes before 1.2.0,
// and that before 1.2.0+5.
std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      order != 0)
    return order;
  // Has to be settled before the lists are compared, because there an empty list comes first and
  // 1.2.0 would rank below its own pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto order = compare_identifiers(a.pre_release, b.pre_release); order != 0) return order;
  // Semantic versioning gives the build no rank; here it breaks the tie, so 1.2.0+2 is newer than
  // 1.2.0+1 for `offer` and `check_package`.
  return compare_identifiers(a.build, b.build);
}

// Keeps the endpoints in the order given, which is the order `check` asks them in. One unsuitable
// address refuses the whole list.
Reply<Updater> make_updater(std::vector<std::string> endpoints, std::string public_key,
                            http::Settings settings) {
  if (endpoints.empty())
    return std::unexpected(std::string("Updater does not have any endpoints set."));
  for (const auto& endpoint : endpoints) {
    if (!endpoint.starts_with("https://"))
      return std::unexpected(
          std::string("The configured updater endpoint must use a secure protocol like `https`."));
  }
  return Updater{std::move(endpoints), std::move(public_key), std::move(settings)};
}

// From specific to general, as `offer` relies on: "linux-x86_64-bin", then "linux-x86_64" on that
// processor.
std::vector<std::string> platform_keys() {
  const std::string base = std::string(TARGET) + "-" + std::string(arch());
  return {base + "-" + std::string(BUNDLE_TYPE), base};
}

// Fills each name in both spellings, with plain braces and with braces percent-encoded in
// capitals. With version 1.2.0+5, "/{{target}}/{{current_version}}" becomes "/linux/1.2.0%2B5".
std::string fill_placeholders(std::string_view address, std::string_view current_version) {
  const std::string version = percent_encode_version(current_version);
  const std::pair<std::string_view, std::string_view> fills[] = {
      {"current_version", version},
      {"target", TARGET},
      {"arch", arch()},
      {"bundle_type", BUNDLE_TYPE},
  };
  std::string filled(address);
  for (const auto& [name, value] : fills) {
    replace_all(filled, "{{" + std::string(name) + "}}", value);
    replace_all(filled, "%7B%7B" + std::string(name) + "%7D%7D", value);
  }
  return filled;
}

// An endpoint that cannot be reached, answers with another status or sends an unreadable release
// passes the turn to the next; the first readable release settles the matter.
Reply<std::optional<Update>> check(const Updater& updater, const Version& current) {
  const std::vector<std::string> headers = {"Accept: application/json", std::string(USER_AGENT)};
  std::optional<std::string> failure;
  for (const auto& endpoint : updater.endpoints) {
    auto answer = http::get(fill_placeholders(endpoint, to_string(current)), headers, updater.http);
    if (!answer) {
      failure = std::move(answer.error());
      continue;
    }
    // 204 means that there is no update, which is an answer and not a failure, so later endpoints
    // are not asked.
    if (answer->status == 204) return std::nullopt;
    // Leaves `failure` as it was, so an error from an earlier endpoint is still the one reported.
    if (answer->status < 200 || answer->status > 299) continue;
    auto release = read_release(answer->body);
    if (!release) {
      failure = std::move(release.error());
      continue;
    }
    // Final even when `offer` fails: a newer release without a download for this platform does not
    // send the search on to the next endpoint.
    return offer(std::move(*release), current);
  }
  return std::unexpected(failure.value_or(std::string(NO_RELEASE)));
}

// Reads a length header, allowing one leading "+". Zero, overflow and anything but digits give
// none, which `download` treats as an unknown total.
std::optional<std::uint64_t> content_length(std::string_view value) {
  if (value.starts_with('+')) value.remove_prefix(1);
  if (!all_digits(value)) return std::nullopt;
  std::uint64_t length = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (error != std::errc{} || length == 0) return std::nullopt;
  return length;
}

// Collects the file in memory and calls `on_end` only after the transfer, the status and the size
// have all passed. `on_chunk` may therefore have reported progress for a download that fails in
// the end.
Reply<std::string> download(const Updater& updater, const Update& update,
                            const ChunkCallback& on_chunk, const std::function<void()>& on_end) {
  // The signature would catch a changed file, but an eavesdropper would still learn what is
  // installed, so the file comes over https like the feed.
  if (!update.url.starts_with("https://")) return std::unexpected(std::string(INSECURE_DOWNLOAD));
  const std::vector<std::string> headers = {"Accept: application/octet-stream",
                                            std::string(USER_AGENT)};
  // A declared size may lower the limit but not raise it: with a maximum of 100 bytes, a declared
  // 80 gives a limit of 80 and a declared 300 leaves it at 100.
  const bool declared = update.size && *update.size <= updater.max_download;
  const std::uint64_t limit = declared ? *update.size : updater.max_download;
  const std::string too_large =
      declared ? "The update is larger than the " + std::to_string(limit) +
                     " bytes its release feed declares."
               : "The update is larger than " + size_text(limit) + ", the most an update may be.";
  std::string body;
  bool refused = false;
  auto head = http::get_chunks(
      update.url, headers, updater.http, [&](const http::Head& answer, std::string_view chunk) {
        // The body of an error answer is not collected; the status is turned into a message after
        // the call.
        if (answer.status < 200 || answer.status > 299) return false;
        const auto total =
            answer.content_length ? content_length(*answer.content_length) : std::nullopt;
        // `body` never outgrows `limit`, so the subtraction cannot wrap: with a limit of 100 and
        // 90 bytes held, a chunk of 11 is refused. An announced total over the limit is refused at
        // the first chunk.
        if ((total && *total > limit) || chunk.size() > limit - body.size()) {
          refused = true;
          return false;
        }
        // Comes after the limit test, so an announced length cannot reserve more than the limit.
        if (body.empty() && total) body.reserve(*total);
        body.append(chunk);
        on_chunk(chunk.size(), total);
        return true;
      });
  if (!head) return std::unexpected(std::move(head.error()));
  if (head->status < 200 || head->status > 299) {
    std::string status = std::to_string(head->status);
    if (auto phrase = http::reason_phrase(head->status); !phrase.empty())
      status += " " + std::string(phrase);
    return std::unexpected("Download request failed with status: " + status);
  }
  // Tested before the size comparison, because a refused body is cut short and would otherwise be
  // reported as a download that ended early.
  if (refused) return std::unexpected(too_large);
  // Catches a transfer that stopped early without an error, such as 60 bytes of a declared 80.
  if (update.size && body.size() != *update.size)
    return std::unexpected("The update's download ended after " + std::to_string(body.size()) +
                           " of the " + std::to_string(*update.size) +
                           " bytes its release feed declares.");
  on_end();
  return body;
}

// Searches the file's bytes for the mark and reads the text after it, up to a NUL or a newline, as
// a version. Occurrences without a readable version are passed over, and repeats must agree.
Reply<Version> package_version(std::string_view file) {
  const std::string_view mark = PACKAGE_VERSION_MARK;
  std::optional<Version> found;
  for (auto at = file.find(mark); at != file.npos; at = file.find(mark, at + 1)) {
    // Bounds the work for each mark; a terminator that lies further away does not count.
    const std::string_view rest = file.substr(at + mark.size(), MAX_VERSION_TEXT);
    // The length of 2 is needed: without it the literal would end at its NUL and the set would be
    // empty.
    const auto end = rest.find_first_of(std::string_view("\0\n", 2));
    if (end == rest.npos) continue;
    // The mark alone, as the code that looks for it holds it, names no version.
    auto version = parse_version(rest.substr(0, end));
    if (!version) continue;
    if (found && *found != *version)
      return std::unexpected(std::string("The update names more than one version of itself."));
    found = std::move(*version);
  }
  if (!found) return std::unexpected(std::string("The update does not name its version."));
  return *found;
}

// Works on the version the file itself names: it must equal the offered one and also be newer than
// `current`. A file with no version, or with conflicting ones, fails in `package_version`.
Reply<void> check_package(std::string_view file, const Update& update, const Version& current) {
  const Version own = KVR_TRY(package_version(file));
  const auto offered = parse_version(update.version);
  // `update.version` is text and is parsed again; if it is no version, the file counts as a
  // mismatch.
  if (!offered || own != *offered)
    return std::unexpected("The update is version " + to_string(own) + ", not the " +
                           update.version + " that the release feed offers.");
  if (own <= current)
    return std::unexpected("The update's version " + to_string(own) +
                           " is not newer than the running " + to_string(current) + ".");
  return {};
}

}  // namespace kivora_app::updates

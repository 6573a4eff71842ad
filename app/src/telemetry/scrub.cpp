// What is taken out of crash reports before they leave: home folders, file names, the user,
// request and breadcrumbs of an event; and what of a page's error may be sent at all.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "kvr_core/unicode.hpp"
#include "telemetry/telemetry.hpp"

namespace kivora_app::telemetry {

namespace {

namespace unicode = kvr_core::unicode;

// The files whose names are removed: trees, backups, GEDCOM, archives, reports, and every kind
// of medium a tree can hold (pictures, documents, sound, video).
constexpr std::array<std::string_view, 31> SCRUB_EXTENSIONS = {
    "kvr", "kvrb", "osmr", "osmrb", "ged",  "gedcom", "zip", "ftm",  "ftmb", "pdf", "csv",
    "png", "jpg",  "jpeg", "tif",   "tiff", "gif",    "bmp", "webp", "heic", "jp2", "txt",
    "doc", "docx", "rtf",  "md",    "mp3",  "mp4",    "wav", "ogg",  "svg"};

// The characters that end a file name, looking back from its dot.
constexpr std::string_view NAME_DELIMITERS = "\t\n\"'(/<[\\`";

// An empty `from` would match at the same place forever. The result grows in a second string, so
// text put in by `to` is not searched again.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  std::size_t at = 0;
  for (std::size_t found; (found = text.find(from, at)) != std::string::npos;) {
    out.append(text, at, found - at);
    out += to;
    at = found + from.size();
  }
  out.append(text, at);
  text = std::move(out);
}

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether a scrub extension begins right after the dot at `dot` and ends the word.
bool scrubbed_extension_at(std::string_view lower, std::size_t dot) {
  // `lower` must be lowercase already, as the list is. A longer word does not count: in
  // ".document" a letter follows "doc", while ".docx" fails as "doc" and passes as "docx".
  std::string_view after = lower.substr(dot + 1);
  return std::ranges::any_of(SCRUB_EXTENSIONS, [&](std::string_view extension) {
    return after.starts_with(extension) &&
           (after.size() == extension.size() || !is_ascii_alnum(after[extension.size()]));
  });
}

// Where the name that ends at `dot` starts.
std::size_t name_start(std::string_view text, std::size_t dot) {
  // The last delimiter wins over any space, so a name after a slash may hold spaces: "open ~/My
  // Tree.ged" gives "My Tree". With no delimiter before the dot the last space decides: "cannot
  // open Tree.ged" gives "Tree".
  std::string_view before = text.substr(0, dot);
  auto delimiter = before.find_last_of(NAME_DELIMITERS);
  if (delimiter != std::string_view::npos) return delimiter + 1;
  auto space = before.rfind(' ');
  return space == std::string_view::npos ? 0 : space + 1;
}

void scrub_json(nlohmann::ordered_json& value, const std::optional<std::string>& home) {
  if (value.is_string()) {
    value = scrub_text(value.get_ref<const std::string&>(), home);
  } else if (value.is_structured()) {
    for (auto& inner : value) scrub_json(inner, home);
  }
}

// Every quoted run becomes "…" between its quotes; an unclosed quote ends the text.
std::string cut_quotes(std::string_view text) {
  // Only the character that opened a run closes it, so the apostrophe of "it's" inside double
  // quotes does not end the run.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    out += c;
    if (c != '"' && c != '\'' && c != '`') continue;
    out += "\u2026";
    auto close = text.find(c, i + 1);
    if (close == std::string_view::npos) break;
    out += c;
    i = close;
  }
  return out;
}

}  // namespace

std::string scrub_text(std::string_view text, const std::optional<std::string>& home) {
  std::string result(text);
  if (home) {
    replace_all(result, *home, "~");
    std::string other = *home;
    if (other.find('\\') != std::string::npos) {
      std::ranges::replace(other, '\\', '/');
    } else {
      std::ranges::replace(other, '/', '\\');
    }
    if (other != *home) replace_all(result, other, "~");
  }

  // Positions found in `lower` are used in `result`, so both need the same byte length; lowering
  // ASCII letters alone keeps it.
  const std::string lower = unicode::ascii_lower(result);
  std::vector<std::pair<std::size_t, std::size_t>> names;
  std::size_t recorded_end = 0;
  for (std::size_t dot = lower.find('.'); dot != std::string::npos;
       dot = lower.find('.', dot + 1)) {
    if (!scrubbed_extension_at(lower, dot)) continue;
    std::size_t start = name_start(result, dot);
    std::string_view name = std::string_view(result).substr(start, dot - start);
    if (name.empty() || start < recorded_end || name.find_first_not_of(' ') == name.npos) {
      continue;
    }
    names.emplace_back(start, dot);
    recorded_end = dot;
  }
  std::string out;
  std::size_t at = 0;
  for (auto [start, end] : names) {
    out.append(result, at, start - at);
    out += "<file>";
    at = end;
  }
  out.append(result, at);
  return out;
}

// Level, exception types, tags, release and environment pass unchanged. A new event field that can
// hold a path or a name has to be handled here.
CrashEvent scrub_event(CrashEvent event, const std::optional<std::string>& home) {
  event.server_name = "desktop";
  event.user.reset();
  event.request.reset();
  event.breadcrumbs.clear();
  if (event.message) event.message = scrub_text(*event.message, home);
  if (event.logentry) {
    event.logentry->message = scrub_text(event.logentry->message, home);
    event.logentry->params.clear();
  }
  for (auto& exception : event.exceptions) {
    if (exception.value) exception.value = scrub_text(*exception.value, home);
  }
  scrub_json(event.extra, home);
  return event;
}

std::optional<CrashEvent> before_send(CrashEvent event, const std::optional<std::string>& home) {
  // Consent is read as the event leaves, so one built before consent was withdrawn is dropped too.
  if (!crash_consent()) return std::nullopt;
  return scrub_event(std::move(event), home);
}

std::optional<std::string> home_text() {
  // An unset or non-UTF-8 HOME passes the question on to USERPROFILE. The length test matters to
  // scrub_text: with "/" as home it would turn each slash into "~".
  for (const char* variable : {"HOME", "USERPROFILE"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || !unicode::is_valid_utf8(value)) continue;
    // A home that is set but too short to be a folder is no home; the other is not asked.
    if (std::string_view(value).size() < 2) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

// --- Errors of a page ----------------------------------------------------------------------

std::string ui_error_message(std::string_view message) {
  constexpr std::string_view WITHHELD = "Error: (message withheld)";
  auto colon = message.find(": ");
  // The bounds are the lengths of the shortest and longest known names, "Error" with 5 and
  // "AggregateError" with 14. "Smith: not found" is within them but matches no name below, so
  // "Smith" is withheld as well.
  if (colon == std::string_view::npos || colon < 5 || colon > 14) return std::string(WITHHELD);
  std::string_view name = message.substr(0, colon);
  if (name == "TypeError" || name == "RangeError" || name == "ReferenceError") {
    std::string_view text = message.substr(colon + 2);
    text = text.substr(0, text.find('\n'));
    if (text.ends_with('\r')) text.remove_suffix(1);
    return std::string(name) + ": " + cut_quotes(unicode::take_chars(text, 500));
  }
  for (std::string_view known :
       {"Error", "URIError", "EvalError", "SyntaxError", "AggregateError"}) {
    if (name == known) return std::string(name) + ": (message withheld)";
  }
  return std::string(WITHHELD);
}

bool stack_line(std::string_view line) {
  if (line.empty() || line.size() > 500) return false;
  if (!line.starts_with("at ") && line.find('@') == std::string_view::npos) return false;
  while (line.ends_with(')')) line.remove_suffix(1);
  // "at load (app.js:12:34)" has lost its bracket by now. The last colon leaves "34" and the one
  // before it "12"; both must be digits.
  auto last = line.rfind(':');
  if (last == std::string_view::npos) return false;
  // With the last colon at 0, `last - 1` would wrap to the largest value. Searching from 0 finds
  // the same colon again, which the next test rejects.
  auto before = line.rfind(':', last == 0 ? 0 : last - 1);
  if (before == std::string_view::npos || before == last) return false;
  return unicode::is_ascii_digits(line.substr(last + 1)) &&
         unicode::is_ascii_digits(line.substr(before + 1, last - before - 1));
}

std::vector<std::string> collect_stack_lines(std::string_view stack) {
  constexpr std::size_t MAX_LINES = 60;
  std::vector<std::string> lines;
  // The limit counts lines kept, not lines read, so message lines in between do not use it up.
  while (lines.size() < MAX_LINES) {
    auto end = stack.find('\n');
    std::string_view line = unicode::trim(stack.substr(0, end));
    if (stack_line(line)) lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    stack.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::string> ui_error_stack(std::string_view stack) {
  auto lines = collect_stack_lines(stack);
  if (lines.empty()) return std::nullopt;
  std::string out;
  for (const auto& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

}  // namespace kivora_app::telemetry

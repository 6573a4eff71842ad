/*
 * Tells a GEDCOM file, an archive and a Family Tree Maker tree apart by the first bytes of a file,
 * with the extension as a fallback for Family Tree Maker trees alone. `detect_format` reads the
 * head, the hash and the size, passes head and size to `detail::recognise`, and puts the hash into
 * the result last. Failures to read become I/O errors, while a file that was read but not
 * recognised becomes an unsupported-format refusal. The extension test and the read and hash
 * wrappers also serve callers outside recognition.
 */
#include "kvr_migrate/recognition.hpp"

#include <fmt/format.h>

#include <array>
#include <system_error>

#include "kvr_core/file.hpp"
#include "kvr_core/json_writer.hpp"
#include "kvr_core/sha256.hpp"
#include "kvr_core/unicode.hpp"
#include "kvr_gedcom/charset.hpp"
#include "kvr_zip/reader.hpp"
#include "recognition_steps.hpp"

namespace kvr_migrate {

namespace unicode = kvr_core::unicode;

namespace {

// ZIP signatures as `little_endian_u32` returns them: the file bytes 50 4B 03 04 read as
// 0x04034B50. An archive without entries starts directly with its end record, hence the second
// value.
constexpr std::uint32_t ZIP_LOCAL_HEADER = 0x04034B50;
constexpr std::uint32_t ZIP_EMPTY_ARCHIVE = 0x06054B50;
// The explicit length keeps the zero byte that belongs to the signature: 15 characters and the
// zero make 16. Built from the bare literal, the view would stop before the zero.
constexpr std::string_view SQLITE_SIGNATURE{"SQLite format 3\0", 16};

constexpr std::string_view SQLITE_REFUSAL =
    "SQLite database, not a genealogy exchange file. Open Kivora .kvr documents with File "
    "\u2192 Open.";

// Requires at least four bytes, which the caller checks. It starts at the last byte, so 50 4B 03
// 04 grows as 04, 0403, 04034B, 04034B50. The cast to unsigned char stops bytes from 80 upwards
// being sign-extended into the higher bits.
std::uint32_t little_endian_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

// A UTF-16 head cut at HEAD_BYTES may end in the first half of a surrogate pair, whose second
// half lies beyond the cut; the head without that lone half decodes as the file does.
std::string decode_head(std::string_view head) {
  auto text = kvr_gedcom::decode(head);
  if (text) return std::move(*text);
  // A head shorter than the limit was not cut, so its decoding error is not the cut's doing. The
  // empty text returned here matches no GEDCOM start, and recognition goes on to its other tests.
  if (head.size() < HEAD_BYTES || head.size() < 2) return {};
  // The decoder's wording carries the byte order, so this string must stay equal to its message.
  // The high byte of the last unit is second from the end in big-endian and last in little-endian:
  // the unit D83D ends the head as D8 3D or as 3D D8.
  const bool big_endian = text.error().message() == "invalid UTF-16BE";
  const auto high = static_cast<unsigned char>(head[head.size() - (big_endian ? 2 : 1)]);
  if (high < 0xD8 || high > 0xDB) return {};
  auto shortened = kvr_gedcom::decode(head.substr(0, head.size() - 2));
  return shortened ? std::move(*shortened) : std::string{};
}

// The text after leading byte-order marks and then leading white space.
std::string_view skip_leading_space(std::string_view text) {
  std::size_t pos = 0;
  // `next_char` moves `next` past the character it reads, and `pos` follows only when that
  // character is to be skipped, so the first one kept is still in the result.
  while (pos < text.size()) {
    std::size_t next = pos;
    if (unicode::next_char(text, next) != U'\uFEFF') break;
    pos = next;
  }
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!unicode::is_white_space(unicode::next_char(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

// The value of HEAD's "1 GEDC" / "2 VERS" line, when the head holds one.
std::optional<std::string_view> declared_gedcom_version(std::string_view text) {
  // These two flags follow the nesting of the lines, so that a VERS counts only under GEDC and a
  // GEDC only under HEAD.
  bool in_head = false;
  bool in_gedc = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // CR, LF and CRLF all end a line. A CRLF gives an extra empty line between its two characters,
    // whose empty level matches no branch below.
    const std::size_t end = text.find_first_of("\r\n", pos);
    std::string_view line =
        unicode::trim(text.substr(pos, end == std::string_view::npos ? text.npos : end - pos));
    pos = end == std::string_view::npos ? text.size() : end + 1;
    const std::size_t space = line.find(' ');
    const std::string_view level = line.substr(0, space);
    std::string_view rest =
        space == std::string_view::npos ? std::string_view{} : unicode::trim(line.substr(space));
    // A pointer may stand between level and tag, as in "0 @I1@ INDI"; it is dropped so that the
    // tag comes first.
    if (rest.starts_with('@')) {
      const std::size_t after = rest.find(' ');
      rest =
          after == std::string_view::npos ? std::string_view{} : unicode::trim(rest.substr(after));
    }
    const std::size_t tag_end = rest.find(' ');
    const std::string_view tag = rest.substr(0, tag_end);
    const std::string_view value = tag_end == std::string_view::npos
                                       ? std::string_view{}
                                       : unicode::trim(rest.substr(tag_end));
    // The next record ends the header, and with it the search, without reading the rest of the
    // head.
    if (level == "0") {
      if (in_head) return std::nullopt;
      in_head = tag == "HEAD";
    } else if (in_head && level == "1") {
      // Any other level 1 line clears the flag, so the "2 VERS" under "1 SOUR" is not mistaken for
      // the GEDCOM version.
      in_gedc = tag == "GEDC";
    } else if (in_gedc && level == "2" && tag == "VERS") {
      return value;
    }
  }
  return std::nullopt;
}

// The header's GEDC version decides; without one, the first version line anywhere in the head
// that names a known version.
std::string gedcom_version(std::string_view text) {
  if (auto declared = declared_gedcom_version(text)) {
    // Versions starting with 7 fold into one, so "7.0.14" gives "7.0"; a declared value that is
    // neither 7 nor exactly "5.5.1", even an empty one, gives "5.5".
    if (declared->starts_with('7')) return "7.0";
    if (*declared == "5.5.1") return "5.5.1";
    return "5.5";
  }
  if (text.find("2 VERS 7") != std::string_view::npos) return "7.0";
  if (text.find("2 VERS 5.5.1") != std::string_view::npos) return "5.5.1";
  return "5.5";
}

Result<MigrationSource> archive_source(const std::filesystem::path& path) {
  auto archive = kvr_zip::ZipArchive::open(path);
  if (!archive) {
    return std::unexpected(
        MigrateError::unsupported_format("invalid archive: " + archive.error().message()));
  }
  ZipFile zip{.entry_count = archive->entries().size(), .sha256 = {}};
  // The flags come from the entry names alone; nothing is extracted here.
  for (const auto& entry : archive->entries()) {
    zip.has_ftm = zip.has_ftm || has_extension(entry.name, FTM_EXTENSIONS);
    zip.has_gedcom = zip.has_gedcom || has_extension(entry.name, GEDCOM_EXTENSIONS);
  }
  return MigrationSource{std::move(zip)};
}

// At most four bytes in hexadecimal, for the refusal's text: "%PDF" gives "[25, 50, 44, 46]" and
// an empty file "[]".
std::string first_bytes(std::string_view head) {
  std::string list = "[";
  for (std::size_t i = 0; i < std::min<std::size_t>(4, head.size()); ++i) {
    if (i > 0) list += ", ";
    list += fmt::format("{:02X}", static_cast<unsigned char>(head[i]));
  }
  return list + "]";
}

}  // namespace

std::string_view MigrationSource::kind() const {
  // Indexed by the variant's alternative, so the names must stay in the order of the alternatives
  // in `value`.
  static constexpr std::array<std::string_view, 4> NAMES = {"gedcom", "archive", "unknown",
                                                             "ftm_tree"};
  return NAMES[value.index()];
}

void append_json(std::string& out, const MigrationSource& source) {
  kvr_core::json::ObjectWriter object(out);
  object.field("kind", source.kind());
  if (const auto* file = source.get<GedcomFile>()) {
    object.field("version", file->version).field("sha256", file->sha256).field("size", file->size);
  } else if (const auto* zip = source.get<ZipFile>()) {
    object.field("entry_count", zip->entry_count)
        .field("has_ftm", zip->has_ftm)
        .field("has_gedcom", zip->has_gedcom)
        .field("sha256", zip->sha256);
  } else if (const auto* tree = source.get<FtmTreeFile>()) {
    object.field("sha256", tree->sha256).field("size", tree->size);
  }
}

Result<std::string> read_head(const std::filesystem::path& path, std::size_t limit) {
  auto head = kvr_core::file::read_head(path, limit);
  if (!head) return std::unexpected(MigrateError::io(head.error()));
  return std::move(*head);
}

Result<std::string> file_sha256(const std::filesystem::path& path) {
  auto digest = kvr_core::sha256_file(path);
  if (!digest) return std::unexpected(MigrateError::io(digest.error()));
  return std::move(*digest);
}

bool has_extension(const std::filesystem::path& path,
                   std::span<const std::string_view> extensions) {
  std::string_view name = path.native();
  while (name.ends_with('/')) name.remove_suffix(1);
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  if (name.empty() || name == "." || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension: ".ged" has none, while "tree.old.GED"
  // has "GED" and matches "ged".
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  if (!unicode::is_valid_utf8(extension)) return false;
  for (std::string_view wanted : extensions) {
    if (unicode::equals_ignore_ascii_case(extension, wanted)) return true;
  }
  return false;
}

namespace detail {

Result<MigrationSource> recognise(const std::filesystem::path& path, std::string_view head,
                                  std::uint64_t size) {
  if (head.size() >= 4) {
    const std::uint32_t signature = little_endian_u32(head);
    if (signature == ZIP_LOCAL_HEADER || signature == ZIP_EMPTY_ARCHIVE)
      return archive_source(path);
  }
  const std::string text = decode_head(head);
  const std::string_view start = skip_leading_space(text);
  if (start.starts_with("0 HEAD")) {
    return MigrationSource{GedcomFile{gedcom_version(text), {}, size}};
  }
  // This stands before the SQLite test, so a database with a Family Tree Maker extension is
  // accepted as a tree and not refused.
  if (has_extension(path, FTM_EXTENSIONS)) return MigrationSource{FtmTreeFile{{}, size}};
  if (head.starts_with(SQLITE_SIGNATURE)) {
    return std::unexpected(MigrateError::unsupported_format(std::string(SQLITE_REFUSAL)));
  }
  return std::unexpected(MigrateError::unsupported_format(
      "unrecognized file format (first bytes: " + first_bytes(head) + ")"));
}

void set_sha256(MigrationSource& source, const std::string& sha256) {
  std::visit(
      [&](auto& kind) {
        // Kinds without a hash field compile to nothing here, so the caller need not ask which
        // kind it holds.
        if constexpr (requires { kind.sha256; }) kind.sha256 = sha256;
      },
      source.value);
}

}  // namespace detail

Result<MigrationSource> detect_format(const std::filesystem::path& path) {
  const std::string head = KVR_TRY(read_head(path, HEAD_BYTES));
  const std::string sha256 = KVR_TRY(file_sha256(path));
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(path, error);
  if (error) return std::unexpected(MigrateError::io(error));
  MigrationSource source = KVR_TRY(detail::recognise(path, head, size));
  detail::set_sha256(source, sha256);
  return source;
}

}  // namespace kvr_migrate

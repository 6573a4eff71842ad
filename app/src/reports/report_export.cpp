/*
 * Checks a finished PDF, CSV, SVG or PNG by file extension, size and, except for CSV, its opening
 * bytes, then writes it under the path given. The four export functions differ only in these
 * checks and all end in `write_export_file`, where a missing `overwrite` counts as no. That
 * function writes and flushes a temporary file beside the target and only then gives it its final
 * name through `publish_new` or `publish_over`, so a failed write never touches the target.
 * Failures come back as text, and `CONFIRM_OVERWRITE` is the one that invites a second call with
 * `overwrite` set.
 */
#include "reports/report_export.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "commands/command_frame.hpp"
#include "commands/reply.hpp"
#include "kvr_core/file.hpp"
#include "kvr_store/db/fault_injection.hpp"
#include "kvr_store/db/safe_write.hpp"
#include "kvr_store/db/store.hpp"
#include "trees/documents.hpp"

namespace kivora_app {

namespace fs = std::filesystem;
namespace safe_write = kvr_store::safe_write;
using kvr_store::fault_injection::reach;
using kvr_store::fault_injection::Step;

namespace {

// The limits are inclusive: a CSV of exactly 33,554,432 bytes still passes, one byte more is
// refused.
constexpr std::size_t CSV_LIMIT = 32 * 1024 * 1024;
constexpr std::size_t PDF_LIMIT = 64 * 1024 * 1024;
constexpr std::size_t SVG_LIMIT = 8 * 1024 * 1024;
constexpr std::size_t PNG_LIMIT = 256 * 1024 * 1024;
constexpr std::string_view PDF_START = "%PDF-";
constexpr std::string_view PDF_END = "%%EOF\n";
constexpr std::string_view SVG_START = "<svg";
constexpr std::string_view PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

using Written = Reply<void>;

// The span borrows the text's memory, so the text must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The size test must come first, because `first` with a count beyond the span's size is undefined;
// `ends_with` guards `last` in the same way.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::ranges::equal(bytes.first(prefix.size()), bytes_of(prefix));
}

bool ends_with(std::span<const std::uint8_t> bytes, std::string_view suffix) {
  return bytes.size() >= suffix.size() &&
         std::ranges::equal(bytes.last(suffix.size()), bytes_of(suffix));
}

bool named(const std::string& path, std::string_view extension) {
  return documents::extension_of(path) == extension;
}

Written refuse(std::string_view text) { return std::unexpected(std::string(text)); }

// The system's sentence for a failure; the one failure of our own keeps its plain text.
std::string failure_text(const std::error_code& error) {
  // Comparing with the `errc` condition matches both the EEXIST that `link` reports in the system
  // category and the generic code `publish_new` makes itself.
  if (error == std::errc::file_exists) return std::string(reports::CONFIRM_OVERWRITE);
  if (error.category() != std::system_category()) return error.message();
  return workspaces::io_error_text(error);
}

// Call this straight after the failed system call, since a later call may change `errno`.
std::error_code last_os_error() { return {errno, std::system_category()}; }

// `lstat` does not follow a symbolic link, so a dangling link counts as present. Every failure of
// `lstat` counts as absent.
bool something_at(const fs::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0;
}

std::uint64_t nanoseconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, which becomes 0.
  const auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

// Without overwrite: a hard link, which never replaces; where links fail, a rename that never
// replaces; where that is missing too, one more look at the target just before a plain rename.
safe_write::IoResult publish_new(const fs::path& temp, const fs::path& target) {
  if (!kvr_store::fault_injection::links_refused()) {
    // `link` gives the finished file a second name and fails with EEXIST when the target name is
    // taken. Once it succeeds the export is complete, so the result of removing the temporary name
    // is not looked at.
    if (::link(temp.c_str(), target.c_str()) == 0) {
      reach(Step::Linked);
      ::unlink(temp.c_str());
      return {};
    }
    // Only a taken name ends the attempt here. Other errors, such as those of a file system
    // without hard links, go on to the rename.
    if (errno == EEXIST) return std::unexpected(last_os_error());
  }
  auto renamed = safe_write::rename_no_replace(temp, target);
  if (!renamed && renamed.error() != std::errc::file_exists) {
    if (something_at(target)) return std::unexpected(std::make_error_code(std::errc::file_exists));
    renamed = {};
    if (::rename(temp.c_str(), target.c_str()) != 0) renamed = std::unexpected(last_os_error());
  }
  if (renamed) reach(Step::Renamed);
  return renamed;
}

// The rename swaps the name in one step, so a reader opens either the old file or the whole new
// one. If the target is a symbolic link, the link itself is replaced and not the file it points
// to.
safe_write::IoResult publish_over(const fs::path& temp, const fs::path& target) {
  if (::rename(temp.c_str(), target.c_str()) != 0) return std::unexpected(last_os_error());
  reach(Step::Renamed);
  return {};
}

}  // namespace

Written reports::write_export_file(const fs::path& target, std::span<const std::uint8_t> bytes,
                                   bool overwrite) {
  const auto name = documents::final_name(target);
  if (!name) return refuse("Choose a file name");
  // This early look spares writing the bytes for nothing; `publish_new` still guards against a
  // file that appears meanwhile.
  if (!overwrite && something_at(target)) return refuse(reports::CONFIRM_OVERWRITE);
  // The temporary file lies in the target's own folder because links and renames do not work
  // across file systems. For "tree.pdf", process 4321 and time 17 it is ".tree.pdf.4321-17.part".
  const fs::path temp =
      safe_write::folder_of(target) /
      fmt::format(".{}.{}-{}.part", safe_write::path_text(*name), ::getpid(), nanoseconds_now());
  auto file = kvr_core::file::File::open(temp, O_WRONLY | O_CREAT | O_EXCL, 0666);
  // Nothing is unlinked here: with O_EXCL, a name that was already taken belongs to another file.
  if (!file) return std::unexpected(failure_text(file.error()));
  auto written = safe_write::write_all(file->fd(), bytes);
  if (written) written = kvr_core::file::flush(*file);
  file->close();
  if (written) {
    reach(Step::BeforePublish);
    written = overwrite ? publish_over(temp, target) : publish_new(temp, target);
  }
  // Failed writes, flushes and publishes all meet here, so the temporary file is removed in one
  // place.
  if (!written) {
    ::unlink(temp.c_str());
    return std::unexpected(failure_text(written.error()));
  }
  reach(Step::Published);
  return {};
}

Reply<bool> reports::export_path_exists(const std::string& path) {
  const std::string extension = documents::extension_of(path);
  // Another extension is an error and not `false`, so the caller cannot take it for a free path.
  if (extension != "pdf" && extension != "csv" && extension != "svg" && extension != "png")
    return std::unexpected(std::string("Not an export file"));
  return something_at(path);
}

Written reports::report_export_pdf(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                   std::optional<bool> overwrite) {
  if (!named(path, "pdf")) return refuse("Use a .pdf filename");
  // The file must end in exactly "%%EOF" and a line feed; a PDF with anything after that, or
  // without the line feed, is refused. The shortest input that passes has 11 bytes, 5 for the
  // start and 6 for the end.
  if (bytes.size() <= PDF_START.size() || !starts_with(bytes, PDF_START) ||
      !ends_with(bytes, PDF_END))
    return refuse("The report is not a complete PDF");
  if (bytes.size() > PDF_LIMIT) return refuse("Report is too large to export");
  return write_export_file(path, bytes, overwrite.value_or(false));
}

Written reports::report_export_csv(const std::string& path, const std::string& csv,
                                   std::optional<bool> overwrite) {
  if (!named(path, "csv")) return refuse("Use a .csv filename");
  if (csv.size() > CSV_LIMIT) return refuse("Report is too large to export");
  return write_export_file(path, bytes_of(csv), overwrite.value_or(false));
}

// The chart checks its content and size first, before the file name.
Written workspaces::chart_export(const std::string& path, const std::string& svg,
                                 std::optional<bool> overwrite) {
  // The text must begin with "<svg" itself, so a leading XML declaration or blank is refused, with
  // the same sentence as an oversized chart.
  if (!svg.starts_with(SVG_START) || svg.size() > SVG_LIMIT)
    return refuse("Invalid or oversized SVG chart");
  if (!named(path, "svg")) return refuse("Use an .svg filename");
  return reports::write_export_file(path, bytes_of(svg), overwrite.value_or(false));
}

Written workspaces::chart_export_png(const std::string& path,
                                     const std::vector<std::uint8_t>& bytes,
                                     std::optional<bool> overwrite) {
  if (!named(path, "png")) return refuse("Use a .png filename");
  if (!starts_with(bytes, PNG_SIGNATURE)) return refuse("The chart is not a PNG image");
  if (bytes.size() > PNG_LIMIT) return refuse("Chart image is too large to export");
  return reports::write_export_file(path, bytes, overwrite.value_or(false));
}

}  // namespace kivora_app

/*
 * Puts a program held in memory on disk in place of the running one, or saves it where the user
 * can pick it up, and later runs it. this_program has to be called before the swap, because
 * install replaces the path it found and restart runs that same path. install chooses between
 * replace_program and save_in by write permission, and both create their files through write_new.
 * Success from install means the program was replaced, so a copy saved in the downloads folder
 * still comes back as a failure, with instructions.
 */
#include "updates/update_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "commands/reply.hpp"
#include "kvr_core/file.hpp"
#include "state/state_files.hpp"
#include "trees/documents.hpp"

namespace kivora_app::updates {

namespace fs = std::filesystem;

namespace {

constexpr mode_t PROGRAM_MODE = 0755;
// How many numbered names the downloads folder is tried with before giving up.
constexpr int MAX_NAMES = 100;

std::string os_error(int error) { return std::system_category().message(error); }

std::string install_failed(std::string_view reason) {
  return "failed to install the update: " + std::string(reason);
}

// Writes `file` to a new file at `path` (never an existing one) as a program, flushed to disk.
// EEXIST when the name is taken; the half-written file is removed on any other failure.
std::expected<void, int> write_new(const fs::path& path, std::string_view file) {
  // O_EXCL tests that the name is free and creates it in one step. A failed open returns before
  // the unlink below, so a file already there is left alone.
  auto opened = kvr_core::file::File::open(path, O_WRONLY | O_CREAT | O_EXCL, PROGRAM_MODE);
  if (!opened) return std::unexpected(opened.error().value());
  // errno of a system failure; a write that took nothing as EIO.
  const auto number = [](const std::error_code& code) {
    return code.category() == std::system_category() ? code.value() : EIO;
  };
  int error = 0;
  if (auto written = kvr_core::file::write_all(opened->fd(), file); !written)
    error = number(written.error());
  // The umask may have taken the execute bits away.
  if (error == 0 && ::fchmod(opened->fd(), PROGRAM_MODE) != 0) error = errno;
  if (error == 0) {
    if (auto flushed = kvr_core::file::flush(*opened); !flushed) error = number(flushed.error());
  }
  // Closed before anyone can start it: Linux refuses to execute a file that is open for writing.
  opened->close();
  if (error != 0) {
    ::unlink(path.c_str());
    return std::unexpected(error);
  }
  return {};
}

// AT_EACCESS asks about the effective user, whose rights a later open is judged by; plain access()
// would ask about the real one.
bool system_writable(const fs::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes the new file beside the program first, so the program's own name never points at a
// half-written file. For /opt/kivora and process 4321 the first name tried is
// /opt/.kivora.update-4321-0.
Reply<void> replace_program(std::string_view file, const fs::path& program) {
  const fs::path folder = program.parent_path();
  for (int attempt = 0;; ++attempt) {
    const fs::path sibling = folder / ("." + program.filename().string() + ".update-" +
                                       std::to_string(::getpid()) + "-" + std::to_string(attempt));
    auto written = write_new(sibling, file);
    // Only a taken name leads to another try; any other error, or a taken name at attempt 100,
    // ends in the failure below.
    if (!written && written.error() == EEXIST && attempt < MAX_NAMES) continue;
    if (!written) return std::unexpected(install_failed(os_error(written.error())));
    auto replaced = state_files::replace(sibling, program);
    if (!replaced) {
      ::unlink(sibling.c_str());
      return std::unexpected(install_failed(replaced.error()));
    }
    return {};
  }
}

// Saves the file under the first free name "kivora-<version>", "kivora-<version> (2)", …
Reply<fs::path> save_in(const fs::path& folder, std::string_view file, std::string_view version) {
  // A folder that could not be created shows up as the error of write_new, so this one is not
  // needed.
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const std::string base = "kivora-" + std::string(version);
  for (int number = 1; number <= MAX_NAMES; ++number) {
    const fs::path path =
        folder / (number == 1 ? base : base + " (" + std::to_string(number) + ")");
    auto written = write_new(path, file);
    if (written) return path;
    if (written.error() != EEXIST) return std::unexpected(os_error(written.error()));
  }
  return std::unexpected(os_error(EEXIST));
}

}  // namespace

Installation this_program(std::span<char* const> arguments) {
  Installation installation;
  installation.arguments.assign(arguments.begin(), arguments.end());
  std::error_code error;
  installation.program = fs::read_symlink("/proc/self/exe", error);
  // Without /proc the path comes from the command line; if that is empty too, program stays empty
  // and install goes to the downloads folder.
  if (error && !arguments.empty()) installation.program = fs::absolute(arguments[0], error);
  installation.downloads = documents::downloads_folder();
  return installation;
}

Reply<void> install(std::string_view file, std::string_view version,
                    const Installation& installation) {
  // `version` comes from the feed, but only as a parsed semantic version, which holds no "/".
  const auto& writable = installation.writable ? installation.writable : system_writable;
  const fs::path& program = installation.program;
  // Swapping a name needs write access to the folder, while the file's own permission decides
  // whether this user may change the program.
  if (!program.empty() && writable(program) && writable(program.parent_path()))
    return replace_program(file, program);
  if (!installation.downloads) {
    return std::unexpected(install_failed("Kivora cannot replace " + program.string() +
                                          " and there is no home folder to save the update in"));
  }
  auto saved = save_in(*installation.downloads, file, version);
  if (!saved) {
    return std::unexpected(
        install_failed("Kivora cannot replace " + program.string() + ", and saving the update in " +
                       installation.downloads->string() + " failed: " + saved.error()));
  }
  return std::unexpected(install_failed(
      "Kivora cannot replace " + program.string() + ". The new version was saved as " +
      saved->string() + "; to install it, put it in place of " + program.string() +
      " (with administrator rights if needed) and start Kivora again."));
}

std::string restart(const Installation& installation) {
  // argv borrows the strings of `installation`, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (const auto& argument : installation.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(installation.program.c_str()));
  argv.push_back(nullptr);
  ::execv(installation.program.c_str(), argv.data());
  return "failed to restart Kivora: " + os_error(errno);
}

}  // namespace kivora_app::updates

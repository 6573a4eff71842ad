/*
 * Runs the file helpers against real files, pipes, sockets, folders and links made in a temporary
 * folder. The first two tests cover reading: which kinds of file are refused, and how sizes and
 * limits bound what is returned. The other two cover descriptors: entering folders beneath an open
 * root without leaving it, then writing, flushing and syncing. Failures are compared as error
 * codes or as the exact text from describe, so rewording a message breaks these tests.
 */
#include "kvr_core/file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "kvr_core/sha256.hpp"
#include "kvr_test/testdata.hpp"

namespace kvr_core::file {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller checks its size. An existing file is truncated.
void write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A socket bound at `path`; it stays in the folder after the descriptor is closed.
void make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves room for the terminating NUL that strcpy adds; a path that
  // exactly filled sun_path would be written past its end.
  ASSERT_LT(path.native().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

// Every reader refuses what is not a regular file, by its kind, and a pipe nobody writes to
// is refused at once instead of waited for.
TEST(FileTest, OnlyRegularFilesAreRead) {
  kvr_test::TempDir dir;
  const fs::path fifo = dir.path() / "pipe.ged";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path socket = dir.path() / "s.ged";
  make_socket(socket);
  fs::create_directory(dir.path() / "folder.ged");
  // The readers follow this link and judge its target, so the message is the one for the device
  // itself. /dev/zero has no end, which is why the refusal has to come before any attempt to read
  // it whole.
  fs::create_symlink("/dev/zero", dir.path() / "zero.ged");
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {"/dev/zero", "a character device, not a regular file"},
      {dir.path() / "zero.ged", "a character device, not a regular file"},
      {fifo, "a named pipe (FIFO), not a regular file"},
      {socket, "a socket, not a regular file"},
      {dir.path() / "folder.ged", "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(describe(read_whole(c.path).error()), c.message);
    EXPECT_EQ(describe(read_head(c.path, 8192).error()), c.message);
    EXPECT_EQ(describe(sha256_file(c.path).error()), c.message);
  }
  EXPECT_EQ(describe(read_whole(dir.path() / "missing.ged").error()),
            "No such file or directory (os error 2)");
}

TEST(FileTest, ReadsAreBoundedBySizeAndLimit) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "a.ged";
  write(path, "0 HEAD\n0 TRLR\n");
  EXPECT_EQ(read_whole(path).value(), "0 HEAD\n0 TRLR\n");
  // The file holds 7 + 7 = 14 bytes. A limit of 14 is still enough, while 13 makes read_whole fail
  // instead of returning a shortened text. read_head does the opposite: it cuts at its limit, and
  // a limit beyond the end gives the whole file.
  EXPECT_EQ(read_whole(path, 14).value(), "0 HEAD\n0 TRLR\n");
  EXPECT_EQ(describe(read_whole(path, 13).error()), "too large to read into memory");
  EXPECT_EQ(read_head(path, 6).value(), "0 HEAD");
  EXPECT_EQ(read_head(path, 100).value(), "0 HEAD\n0 TRLR\n");
  write(dir.path() / "empty", "");
  EXPECT_EQ(read_whole(dir.path() / "empty").value(), "");

  // What is appended after the open is not read: the size seen at the open bounds the read.
  auto opened = open_regular(path);
  ASSERT_TRUE(opened);
  std::ofstream(path, std::ios::app) << "more";
  // The buffer is larger than the 14 + 4 = 18 bytes now in the file, so the end of the file stops
  // the read. The recorded size stays 14, and a caller who wants that bound has to apply it.
  std::string buffer(100, '\0');
  EXPECT_EQ(opened->size, 14u);
  EXPECT_EQ(read_up_to(opened->file, buffer).value(), 18u);  // the raw read goes to the end
}

TEST(FileTest, FoldersAreEnteredWithoutFollowingLinks) {
  kvr_test::TempDir dir;
  fs::create_directories(dir.path() / "root" / "a");
  fs::create_directories(dir.path() / "outside");
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "root" / "linked");
  fs::create_symlink(dir.path() / "outside" / "victim", dir.path() / "root" / "a" / "link");
  auto root = File::open(dir.path() / "root", O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(root);

  // "a" exists and is entered, "b" and "c" are created, and the ".", the empty part and the
  // trailing slash add nothing.
  auto made = enter_folders(*root, "a/./b//c/");
  ASSERT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(dir.path() / "root" / "a" / "b" / "c"));
  // "linked" points to a real folder, yet it is refused as not a directory, so no "x" appears in
  // the folder behind it. A ".." part is refused outright.
  EXPECT_EQ(enter_folders(*root, "linked/x").error(), std::errc::not_a_directory);
  EXPECT_EQ(enter_folders(*root, "a/../..").error(), std::errc::invalid_argument);
  EXPECT_FALSE(fs::exists(dir.path() / "outside" / "x"));

  auto a = enter_folders(*root, "a");
  ASSERT_TRUE(a);
  // The link's target does not exist, so following it with O_CREAT would create "victim" outside
  // the root. The flags passed here do not ask for links to be refused; open_at does that itself.
  EXPECT_EQ(File::open_at(*a, "link", O_WRONLY | O_CREAT, 0666).error(),
            std::errc::too_many_symbolic_link_levels);
  EXPECT_FALSE(fs::exists(dir.path() / "outside" / "victim"));
}

TEST(FileTest, FlushesAndClosesThroughTheHandle) {
  kvr_test::TempDir dir;
  const fs::path path = dir.path() / "out.txt";
  auto file = File::open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_TRUE(file);
  ASSERT_EQ(::write(file->fd(), "written", 7), 7);
  // The handle is moved in, so the descriptor must not be used after this call, whatever the
  // result.
  EXPECT_TRUE(flush_and_close(std::move(*file)));
  EXPECT_EQ(read_whole(path).value(), "written");
  EXPECT_TRUE(sync_folder(dir.path()));
  EXPECT_EQ(sync_folder(dir.path() / "none").error(), std::errc::no_such_file_or_directory);
  // The explicit length keeps the NUL inside the string. Passed on as a C string, the path would
  // end at "a" and name a different file.
  EXPECT_EQ(File::open(std::string("a\0b", 3), O_RDONLY).error(), std::errc::invalid_argument);
}

}  // namespace
}  // namespace kvr_core::file

/*
 * Tests a stream that opens only regular files (through a symbolic link too) without blocking,
 * reports why an open failed, reads across its buffer and seeks, keeps a read error as a lasting
 * end of input, and gives a file identity that changes with the modification time to the
 * nanosecond, the size or the inode. Each test builds its own files in a TempFolder, so the tests
 * share no state.
 */
#include "foundation/regular_file_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>

#include "tests/support/failing_read.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

using testsupport::TempFolder;

namespace {

// Reads everything from the current position to the end; a refused open or a kept read error gives
// the empty string.
std::string rest(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

TEST(RegularFileStreamTest, OnlyRegularFilesOpenAndNothingBlocks) {
    TempFolder dir;
    std::string file = dir.write("f", "text");
    // A FIFO, a folder and a link to the regular file sit beside it, so each kind of path is tried
    // against the one that opens.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);
    struct Case {
        std::string path;
        tmg::OpenOutcome outcome;
    } cases[] = {
        {file, tmg::OpenOutcome::Opened},
        {dir / "link", tmg::OpenOutcome::Opened},
        {dir / "missing", tmg::OpenOutcome::NotFound},
        {dir / "folder", tmg::OpenOutcome::NotFound},
        // A FIFO nobody writes would hold a blocking open for ever.
        {dir / "fifo", tmg::OpenOutcome::NotFound},
        {"/dev/zero", tmg::OpenOutcome::NotFound},
        {"", tmg::OpenOutcome::NotFound},
        {file + std::string(1, '\0') + "x", tmg::OpenOutcome::NotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        tmg::RegularFileStream in(c.path);
        EXPECT_EQ(in.outcome(), c.outcome);
        EXPECT_EQ(in.is_open(), c.outcome == tmg::OpenOutcome::Opened);
        // A refused path reads as empty instead of failing in some other way, and no case, opened
        // or not, may leave a read error behind.
        EXPECT_EQ(rest(in), c.outcome == tmg::OpenOutcome::Opened ? "text" : "");
        EXPECT_EQ(in.readError(), 0);
    }
}

// Opened by an ordinary user: root opens the file whatever its mode says.
TEST(RegularFileStreamTest, FileThatDoesNotOpenIsUnreadable) {
    TempFolder dir;
    // A non-empty reason means no unprivileged user can reach the folder, and the test is skipped
    // with it.
    if (std::string why = testsupport::shareWithUnprivileged(dir.path()); !why.empty()) GTEST_SKIP() << why;
    std::string file = dir.write("f", "text");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    testsupport::ChildPipe seen;
    // The child, running unprivileged, sends two values back through the pipe in order and exits 0
    // only if both were written; the parent reads them in the same order.
    ASSERT_EQ(testsupport::runUnprivileged([&] {
                  tmg::RegularFileStream in(file);
                  return seen.put(static_cast<int>(in.outcome())) && seen.put(in.identity().exists) ? 0 : 1;
              }),
              0);
    EXPECT_EQ(seen.get(), static_cast<int>(tmg::OpenOutcome::Unreadable));
    // Unreadable, unlike NotFound, still knows the file's identity: the file is seen but cannot be
    // opened.
    EXPECT_EQ(seen.get(), 1) << "the file's identity is known";
}

TEST(RegularFileStreamTest, ReadsPastItsBufferAndRewinds) {
    TempFolder dir;
    std::string text;
    // Forty thousand numbered lines come to more than three times 64 KiB, as the assertion checks,
    // so reading from the start and from an offset both run well past the first read.
    for (int i = 0; i < 40000; ++i) text += std::to_string(i) + "\n";
    ASSERT_GT(text.size(), 3 * 64 * 1024u);
    tmg::RegularFileStream in(dir.write("f", text));
    char first[3];
    in.read(first, 3);
    EXPECT_EQ(std::string(first, 3), "0\n1");
    EXPECT_EQ(in.tellg(), 3);
    in.seekg(0);
    EXPECT_EQ(rest(in), text);
    in.clear();
    // A jump far from the current position: tellg and the rest must both agree with the text at
    // that offset.
    in.seekg(100000);
    EXPECT_EQ(in.tellg(), 100000);
    EXPECT_EQ(rest(in), text.substr(100000));
}

TEST(RegularFileStreamTest, ReadErrorEndsTheInputAndIsKept) {
    // The errno a read of failingReadPath fails with on this machine, or 0 when that path reads
    // normally.
    const int expected = testsupport::failingReadErrno();
    if (expected == 0) GTEST_SKIP() << testsupport::failingReadPath() << " reads here";
    tmg::RegularFileStream in(testsupport::failingReadPath());
    ASSERT_TRUE(in.is_open());
    std::string line;
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(in.readError(), expected);
    // It stays ended, even after a rewind.
    in.clear();
    in.seekg(0);
    EXPECT_EQ(rest(in), "");
}

TEST(RegularFileStreamTest, IdentityFollowsEveryChange) {
    TempFolder dir;
    std::string file = dir.write("f", "one");
    // Each call opens a fresh stream, so the identity reflects the file as it is at that moment.
    auto identity = [&] { return tmg::RegularFileStream(file).identity(); };
    auto setTime = [&](long nanoseconds) {
        // Access and modification times get the same second and a chosen nanosecond count, so two
        // calls differ only in the nanoseconds.
        struct timespec times[2] = {{1000000, nanoseconds}, {1000000, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    };
    setTime(100);
    tmg::fs::FileIdentity before = identity();
    EXPECT_TRUE(before.exists);
    EXPECT_EQ(identity(), before);
    // identityOf on the path must agree with the identity taken through an open stream.
    EXPECT_EQ(tmg::fs::identityOf(file), before);

    setTime(200);  // the same second
    EXPECT_NE(identity(), before);
    setTime(100);
    EXPECT_EQ(identity(), before);

    dir.write("f", "four");  // the size
    // The time is put back after each rewrite, so only the changed property (size here, inode
    // next) can make the identity differ.
    setTime(100);
    EXPECT_NE(identity(), before);

    dir.write("g", "one");  // the inode, same size and time
    // rename puts a new inode holding the same three bytes in place of f.
    ASSERT_EQ(::rename((dir / "g").c_str(), file.c_str()), 0);
    setTime(100);
    EXPECT_NE(identity(), before);

    ::unlink(file.c_str());
    EXPECT_FALSE(identity().exists);
    // A missing file's identity equals a default-constructed one.
    EXPECT_EQ(identity(), tmg::fs::FileIdentity());
}

}  // namespace

#pragma once

// Root opens and writes every file whatever its mode says, and CI runs as root. So a test
// of what a file that does not open does runs that one step as an ordinary user: in a
// forked child that gives up root (runUnprivileged), or in a program started so
// (ChildProcess with RunAs::Unprivileged). Run by an ordinary user, the step runs as that
// user, who meets the modes already.
//
// A test first shares the folder of its fixture, and skips with the reason when the step
// cannot run here:
//
//     if (std::string why = testsupport::shareWithUnprivileged(dir.path()); !why.empty())
//         GTEST_SKIP() << why;

#include <sys/types.h>

#include <string>

#include "tests/support/forked_child.h"

namespace testsupport {

// The ids root gives up for: the kernel's overflow ids (nobody and nogroup on Debian),
// which own no file a test did not give them.
constexpr uid_t kUnprivilegedUid = 65534;
constexpr gid_t kUnprivilegedGid = 65534;

// The exit status of a child that could not give up root.
constexpr int kNotDropped = 98;

// Gives the folder (which must exist; not what it holds) to the unprivileged ids, so that
// they may enter it, and returns empty when an unprivileged step can run here and reach
// it: always when this process is not root. Otherwise it returns why not, for
// GTEST_SKIP: the ids cannot own files or be taken (a user namespace without them, say),
// or a folder on the way to this one is closed to them (make it in the system's temporary
// folder). Forks a child to find out.
std::string shareWithUnprivileged(const std::string& folder);

// Gives the file or folder at path (a link itself, not what it points at) to the
// unprivileged ids, so that the step may write a file it may not read, say. Does nothing
// when this process is not root. Reports a test failure when the owner cannot be changed.
void giveToUnprivileged(const std::string& path);

// For a child between fork and exec or _exit: leaves the supplementary groups, then takes
// the unprivileged group and user as real, effective and saved ids; nothing when this
// process is not root. Makes only system calls, so it is safe in the child of a threaded
// process. Returns false when a step failed: the child may then still be root and must end.
bool dropToUnprivileged();

// Runs body() (which returns an int) in a forked child that has given up root, and waits
// at most timeoutMs for it. Returns body's result (an exit status, so 0 to 255),
// kNotDropped when root could not be given up, 99 when body threw, -1 when a signal ended
// the child, -2 when it ran past the limit (it is then killed). Results beyond the status
// travel through a ChildPipe, or through what the child writes on an inherited descriptor
// (CaptureStdout catches the child's standard output too).
template <class Body>
int runUnprivileged(Body body, int timeoutMs = 20000) {
    ForkedChild child([&] { return dropToUnprivileged() ? body() : kNotDropped; });
    return child.wait(timeoutMs);
}

}  // namespace testsupport

/*
 * Gives fixture paths to the kernel's overflow ids and drops forked children to them, so that file
 * modes apply even when the suite runs as root. shareWithUnprivileged changes the folder's owner,
 * then probes from a dropped child whether the folder can be entered, turning the child's status
 * into a skip reason.
 */
#include "tests/support/unprivileged.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// Built once at static initialization and shared by every message.
const std::string kIds = "uid " + std::to_string(kUnprivilegedUid) + " and gid " + std::to_string(kUnprivilegedGid);

}  // namespace

std::string shareWithUnprivileged(const std::string& folder) {
    if (::geteuid() != 0) return "";
    if (::lchown(folder.c_str(), kUnprivilegedUid, kUnprivilegedGid) != 0)
        return "cannot give " + folder + " to " + kIds + ": " + std::strerror(errno);
    const char* path = folder.c_str();
    // Status 1 tells an unreachable folder apart from kNotDropped (98) and the statuses
    // runUnprivileged reports itself.
    const int unreachable = 1;
    // The lambda captures only the pointer, which stays valid because folder outlives the wait.
    int status = runUnprivileged([path] { return ::access(path, X_OK) == 0 ? 0 : unreachable; });
    if (status == 0) return "";
    if (status == kNotDropped) return "root cannot take " + kIds + " here";
    if (status == unreachable) return folder + " is out of reach for " + kIds;
    return "the child that takes " + kIds + " ended with status " + std::to_string(status);
}

void giveToUnprivileged(const std::string& path) {
    if (::geteuid() != 0) return;
    if (::lchown(path.c_str(), kUnprivilegedUid, kUnprivilegedGid) != 0)
        ADD_FAILURE() << "cannot give " << path << " to " << kIds << ": " << std::strerror(errno);
}

bool dropToUnprivileged() {
    if (::geteuid() != 0) return true;
    // The group first: once the user is given up, the group can no longer be changed.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kUnprivilegedGid, kUnprivilegedGid, kUnprivilegedGid) == 0 &&
           ::setresuid(kUnprivilegedUid, kUnprivilegedUid, kUnprivilegedUid) == 0;
}

}  // namespace testsupport

#pragma once

// The folders that one walk of account folders has entered. Internal to directory/.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "directory/internal/directory_cache.h"
#include "foundation/fs_identity.h"

namespace cgp::directory_internal {

// A ".sub" folder may be a link, to a folder elsewhere or back to one the walk is in (".",
// a parent, another link's target). Links are followed, but a folder is entered once per
// walk, known by its device and inode, so the walk ends and counts nothing twice. Each
// folder entered has a place, 1 for the first, in the order of entry.
class FolderVisits {
public:
    // The key of the folder that path names, links followed; false when stat fails.
    static bool keyOf(const std::string& path, FolderKey& key) {
        tmg::fs::FileIdentity id = tmg::fs::identityOf(path);
        key = FolderKey(id.device, id.inode);
        return id.exists;
    }

    // The folder's place, or 0 when this walk has not entered it.
    std::size_t placeOf(const FolderKey& key) const {
        auto found = places.find(key);
        return found == places.end() ? 0 : found->second;
    }

    // Enters the folder (one not entered yet) and returns its place.
    std::size_t enter(const FolderKey& key) {
        order.push_back(key);
        places.emplace(key, order.size());
        return order.size();
    }

    // Enters the folder that path names and returns true; false, with nothing changed, when
    // this walk has entered it already. A path that cannot be stat'ed is let through
    // unrecorded: it opens as no folder, so there is nothing below it to go round.
    bool enter(const std::string& path) {
        FolderKey key;
        if (!keyOf(path, key)) return true;
        if (placeOf(key) != 0) return false;
        enter(key);
        return true;
    }

    // The folders entered, in order: the one at place p is entered()[p - 1].
    const std::vector<FolderKey>& entered() const { return order; }

private:
    std::map<FolderKey, std::size_t> places;
    std::vector<FolderKey> order;
};

}  // namespace cgp::directory_internal

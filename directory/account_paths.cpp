/*
 * Finds account folders and mailbox paths on disk. findAccountPath seeds a FolderVisits with the
 * starting folder and hands it to findAccountPathBelow, which tries each account ending in one
 * folder, then descends into "*.sub" entries up to kMaxSubFolderDepth levels, entering each folder
 * once so links cannot make it loop. findMailboxPath takes the account cache lock, looks up the
 * domain folder, locates the account, then turns the mailbox name into modified UTF-7 parts and
 * builds a path of ".folder" levels ending in ".mdir" or ".mbox".
 */
#include <vector>

#include "directory/accounts.h"
#include "directory/domains.h"
#include "directory/internal/account_folders.h"
#include "directory/internal/directory_cache.h"
#include "directory/internal/folder_visits.h"
#include "directory/internal/folder_walk.h"
#include "foundation/fs_predicates.h"
#include "foundation/log_line.h"
#include "foundation/utf7.h"

namespace cgp {

using namespace directory_internal;

namespace {

// Depth counts ".sub" levels below the starting folder. The one visits object is shared by the
// whole recursion, so a folder reached again through a link is skipped rather than searched twice.
bool findAccountPathBelow(const std::string& folder, const std::string& account, std::string& out, int depth,
                          FolderVisits& visits) {
    if (tracing()) tmg::logline() << "Searching for account " << account << "path in " << folder;
    // Returns before out is touched, so a top-level call keeps the caller's out; in a nested call
    // the parent empties out when its own search also fails.
    if (!tmg::fs::isDirectory(folder)) {
        if (tracing()) tmg::logline() << "Account path not found";
        return false;
    }
    // A name that would leave the folder, or name a hidden entry, is never found: the
    // answer is "not found", so out is emptied as at the end of a search.
    if (!isPlainEntryName(account)) {
        if (tracing()) tmg::logline() << "Account path not found";
        out.clear();
        return false;
    }
    // out doubles as scratch: each candidate is written into it, so on success it already holds
    // the path found. The first ending whose folder exists wins.
    for (const char* ending : kAccountEndings) {
        out = folder + "/" + account + ending;
        if (tmg::fs::isDirectory(out)) {
            if (tracing()) tmg::logline() << "Account " << account << " path found at " << out;
            return true;
        }
    }
    if (depth < kMaxSubFolderDepth) {
        FolderWalk walk(folder, "*.sub");
        while (walk.next()) {
            std::string sub = folder + "/" + walk.name();
            // enter runs before the recursion and refuses a folder already entered, so a link back
            // to a folder costs only that check.
            if (visits.enter(sub) && findAccountPathBelow(sub, account, out, depth + 1, visits)) return true;
        }
    }
    if (tracing()) tmg::logline() << "Account path Not found";
    out.clear();
    return false;
}

std::string mailboxNotFound() {
    if (tracing()) tmg::logline() << "Mailbox path not found";
    return std::string();
}

std::string mailboxFound(const std::string& path) {
    if (tracing()) tmg::logline() << "Mailbox path found: " << path;
    return path;
}

// Encodes the whole name first, then splits on "/" and drops empty pieces. For "a//b/": "a" is
// kept, the empty piece between the slashes is skipped, "b" is kept, and the end adds nothing; a
// name of only slashes gives no parts.
std::vector<std::string> mailboxParts(const std::string& mailbox) {
    std::string encoded = tmg::utf7Encode(mailbox, true);
    std::vector<std::string> parts;
    std::string::size_type from = 0;
    while (from <= encoded.size()) {
        std::string::size_type slash = encoded.find('/', from);
        if (slash == std::string::npos) slash = encoded.size();
        if (slash > from) parts.push_back(encoded.substr(from, slash - from));
        from = slash + 1;
    }
    return parts;
}

}  // namespace

// The starting folder is entered first so a ".sub" link back to it is not searched again.
bool findAccountPath(const std::string& folder, const std::string& account, std::string& out) {
    FolderVisits visits;
    visits.enter(folder);
    return findAccountPathBelow(folder, account, out, 0, visits);
}

std::string findMailboxPath(const AddressPair& address, const std::string& mailbox) {
    tmg::MutexLock lock(&accountCacheMutex());
    const std::string& user = address.first;
    if (tracing()) tmg::logline() << "Searching for real mailbox path of " << mailbox << EMail(address);
    const std::string* domainFolder = directoryCache().domainPaths.find(address.second);
    if (domainFolder == nullptr) {
        if (tracing()) tmg::logline() << "Domain not found: " << address.second;
        return std::string();
    }
    // A user that could leave the domain folder or name a hidden entry is refused before any path
    // is built from it.
    if (!isPlainEntryName(user)) return mailboxNotFound();
    const std::string folder = *domainFolder;
    const bool inbox = mailbox.empty() || mailbox == "INBOX";

    // A ".macnt" account is tried first. Only the inbox accepts the other endings here, in the
    // order of kAccountEndings.
    std::string account = folder + "/" + user + ".macnt";
    if (!tmg::fs::isDirectory(account)) {
        if (inbox) {
            for (const char* ending : kAccountEndings) {
                std::string path = folder + "/" + user + ending;
                if (tmg::fs::isDirectory(path)) return path;
            }
        }
        // Falls back to the search below the domain folder. Other mailboxes exist only in ".macnt"
        // accounts, so any other ending found there ends the lookup.
        if (!findAccountPath(folder, user, account) || !tmg::fs::isDirectory(account)) return mailboxNotFound();
        if (!inbox && !endsWith(account, ".macnt")) return mailboxNotFound();
    }
    // The empty name returns the account folder, and so does the inbox of an account whose path
    // holds no ".macnt"; the inbox of a ".macnt" account goes on to look for an "INBOX" mailbox
    // inside it.
    if (mailbox.empty() || (inbox && account.find(".macnt") == std::string::npos)) return account;

    std::vector<std::string> parts = mailboxParts(mailbox);
    // A mailbox name made only of slashes names the account itself.
    if (parts.empty()) return mailboxFound(account);
    std::string path = account;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // For "Work/Old" under "/d/u.macnt": "/d/u.macnt/Work.folder" must be a folder, then the
        // last part gives "/d/u.macnt/Work.folder/Old", tried below as ".mdir" then ".mbox". The
        // slash check keeps an account path that ends in "/" from getting two.
        if (path.empty() || path.back() != '/') path += '/';
        path += parts[i];
        if (i + 1 < parts.size()) {
            path += ".folder";
            if (!tmg::fs::isDirectory(path)) return mailboxNotFound();
        }
    }
    // When both exist, the ".mdir" folder is preferred to the ".mbox" file.
    if (tmg::fs::isDirectory(path + ".mdir")) return mailboxFound(path + ".mdir");
    if (tmg::fs::isFile(path + ".mbox")) return mailboxFound(path + ".mbox");
    return mailboxNotFound();
}

}  // namespace cgp

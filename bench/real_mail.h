#pragma once

// Real mail for the benchmarks: a folder of messages, one per file (bash scripts/mail-corpus.sh
// fills one), made rougher the way mail from the wild is, the same way on every run.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filter/ext_filter.h"
#include "filter/message_scan.h"
#include "foundation/read_line.h"

namespace bench {

// Real messages made rougher the way mail from the wild is, the same way on every run:
// some lines end in a carriage return, some hold a form feed, some letters change case
// (some lines wholly), some bytes are replaced by bytes of the upper half.
inline std::string roughen(const std::string& text, std::mt19937& random) {
    auto chance = [&](int perMille) { return static_cast<int>(random() % 1000) < perMille; };
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t feed = text.find('\n', at);
        bool ends = feed != std::string::npos;
        std::string line = text.substr(at, (ends ? feed : text.size()) - at);
        at = ends ? feed + 1 : text.size();
        bool shout = chance(10);
        for (char& c : line) {
            if (std::isalpha(static_cast<unsigned char>(c)) && (shout || chance(20)))
                c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
            else if (chance(4))
                c = static_cast<char>(0x80 + random() % 128);
        }
        if (!line.empty() && chance(30)) line.insert(random() % line.size(), 1, '\f');
        if (chance(100)) line += '\r';
        out += line;
        if (ends) out += '\n';
    }
    return out;
}

// The paths of the messages of folder, one per file, in name order: hidden files (such as
// the mark scripts/mail-corpus.sh leaves when done) are no messages. Empty when there is
// no such folder.
inline std::vector<std::string> messagePaths(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The messages of folder, one per file in name order, roughened; names gets their file
// names. Empty when there is no such folder.
inline std::vector<std::string> realMail(const std::string& folder, std::vector<std::string>& names) {
    const std::vector<std::string> paths = messagePaths(folder);
    std::mt19937 random(20261211);
    std::vector<std::string> messages;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        messages.push_back(roughen(text.str(), random));
        names.push_back(std::filesystem::path(path).filename().string());
    }
    return messages;
}

// A line of a message as the scan tests it: header lines, then at most maxBodyLines + 1
// body lines, each cut to the tested length.
struct TestedLine {
    std::string text;
    bool body;
};

inline std::vector<TestedLine> testedLines(const std::string& message, int maxBodyLines) {
    std::vector<TestedLine> lines;
    std::istringstream in(message);
    cgp::ExtFilter::skipEnvelope(in);
    std::string line;
    bool body = false;
    int bodyLines = 0;
    while (in.good() && bodyLines <= maxBodyLines) {
        tmg::readLine(in, line, cgp::maxTestedLine);
        if (!body && line.empty()) {
            body = true;
            continue;
        }
        lines.push_back({line, body});
        if (body) ++bodyLines;
    }
    return lines;
}

}  // namespace bench

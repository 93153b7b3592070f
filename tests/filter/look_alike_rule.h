#pragma once

// A rule shaped like spamassassin's look-alike rules (__YOUR_ONAN among them): words spelled
// with a group of look-alikes for every letter, single bytes and byte sequences of the
// upper half, some bytes in more than one alternative, and about 80 KB long in all. On the
// line lookAlikeLine() Boost's own search runs for days: every byte of the repeated letter
// can be read two ways, and for a pattern this long Boost's complexity limit is never met.

#include <cstdio>
#include <string>

namespace filter_test {

// The look-alikes of one letter: the letter in both cases, then bytes and sequences of the
// upper half, in about 700 bytes. Two alternatives of the letter a hold the byte 0xc1.
inline std::string lookAlikesOf(char letter) {
    std::string group = "(?:[";
    group += letter;
    group += static_cast<char>(letter - 'a' + 'A');
    group += letter == 'a' ? "\\xc1]|[\\xb6\\xc1]" : "]";
    group += "|[\\xc3][\\x80-\\x85]|[\\xf0][\\x9d](?:";
    for (int second = 0x80; second < 0xa0; ++second) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%02x", second);
        group += std::string(second == 0x80 ? "" : "|") + "[\\x" + byte + "][\\x8" + std::to_string(letter % 10) +
                 "\\x9a\\xb4]";
    }
    return group + "))";
}

// Each letter of word, as its look-alikes, repeated when repeat is set.
inline std::string lookAlikeWord(const std::string& word, bool repeat) {
    std::string out;
    for (char letter : word) out += lookAlikesOf(letter) + (repeat ? "+" : "");
    return out;
}

inline std::string lookAlikeRule() {
    std::string rule = "(?:^|\\s)" + lookAlikeWord("your", false) + "\\s(?:" + lookAlikeWord("masturbate", true);
    for (const char* word : {"onanism", "solitary", "handwork", "selfpleasing", "pleasure", "satisfying",
                             "yourself", "selbstbefriedigung", "entertaining", "lovelylonely"})
        rule += "|" + lookAlikeWord(word, false);
    return rule + ")";
}

// "your m", then a letter of two bytes that reads as two look-alikes of a, each of them as
// either of its two alternatives.
inline std::string lookAlikeLine() {
    std::string line = "your m";
    while (line.size() < 100) line += "\xc1\xb6";
    return line;
}

}  // namespace filter_test

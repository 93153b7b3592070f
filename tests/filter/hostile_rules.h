#pragma once

// Rules of the shapes that make Boost's matcher slow or hungry, with the lines that do it;
// the look-alike rule of look_alike_rule.h is another.

#include <string>

namespace filter_test {

// A verb, then any number of small words, then a noun: shaped like spamassassin's rules for
// lottery mail (__LOTTO_WINNINGS among them). On claimLine(46) Boost gives up by itself after
// about 50 ms (so 51 such lines would take seconds); claimProbe() is a line it matches at
// once. Search it ignoring case.
inline std::string claimRule() {
    return "\\b(?:claim|process(?:ing)?|transfert?(?:\\s\\w+)?|redeem|payment|collect|release)\\s"
           "(?:(?:[a-z]{1,5}\\s)?(?:your|of|the|this|our|my|his|its)\\s)+"
           "(?:win+ings?|money|(?:cash\\s)?prize|award|f[ou]nds?|grant|gain)\\b";
}
inline std::string claimLine(int words) {
    std::string line = "claim ";
    for (int i = 0; i < words; ++i) line += "of ";
    return line + "moneys";
}
inline std::string claimProbe() { return "Please claim your winnings now."; }

// A rule of `groups` empty groups inside a chain of 59 recursions: every step of the chain
// copies the match results of all of them. On recursionChainLine() a search of a few
// thousand groups runs far past the bound at a handful of steps, and one of tens of
// thousands needs gigabytes.
inline std::string recursionChainRule(int groups) {
    std::string rule = "(?(DEFINE)";
    for (int k = 1; k < 60; ++k) rule += "((?" + std::to_string(k + 1) + "))";
    rule += "(Q)";
    for (int i = 0; i < groups; ++i) rule += "()";
    return rule + ")x(?1)";
}
inline std::string recursionChainLine() { return "Q" + std::string(680, 'x'); }

// 8,000 groups and 4,000 recursions in a row, each leaving a copy of all the groups' results
// behind: about 1.5 GB for recursionRowLine().
inline std::string recursionRowRule() {
    std::string rule = "x";
    for (int i = 0; i < 8000; ++i) rule += "()";
    for (int i = 0; i < 4000; ++i) rule += "(?1)";
    return rule + "Q";
}
inline std::string recursionRowLine() { return std::string(10, 'x'); }

}  // namespace filter_test

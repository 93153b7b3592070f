// Dictionaries whose keys all share one hash against keys of the same length and count
// with distinct hashes, measured in the same run: the dataset text of such a dictionary
// parsed, and the keys inserted into a bare table and looked up again. The key hash
// (h = 5h + byte) gives "Af" and "Ba" one value, so the 2^n strings of n such pairs all
// share a hash. Best of 3 rounds; the ratio is one hash to distinct.
//
// Usage: colliding_keys_bench [key count, default 65536 (a power of two)]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/dataset_reader.h"
#include "formats/string_hash_table.h"
#include "timing.h"

namespace {

// Key i written as n pairs, pair j "Af" or "Ba" by bit j of i.
std::vector<std::string> oneHashKeys(std::size_t count, std::size_t pairs) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        for (std::size_t j = 0; j < pairs; ++j) key += (i >> j & 1) ? "Ba" : "Af";
        keys.push_back(key);
    }
    return keys;
}

// The same count and length, hashes spread: the pairs' letters follow the bits of i,
// shuffled by a multiplication.
std::vector<std::string> distinctKeys(std::size_t count, std::size_t pairs) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) {
        std::string key;
        unsigned long long bits = (i + 1) * 0x9E3779B97F4A7C15ull;
        for (std::size_t j = 0; j < 2 * pairs; ++j, bits = bits >> 4 | bits << 60) key += static_cast<char>('a' + bits % 16);
        keys.push_back(key);
    }
    return keys;
}

std::string dictionaryText(const std::vector<std::string>& keys) {
    std::string text = "{";
    for (const std::string& key : keys) text += key + "=x;";
    return text + "}";
}

double bestOf3(const std::function<void()>& f) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) best = std::min(best, cpuSecondsFor(f));
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 65536;
    std::size_t pairs = 0;
    while ((std::size_t(1) << pairs) < count) ++pairs;
    const std::vector<std::string> colliding = oneHashKeys(count, pairs);
    const std::vector<std::string> distinct = distinctKeys(count, pairs);
    if (cgp::hashStringKey(colliding.front()) != cgp::hashStringKey(colliding.back())) return 1;

    const std::string collidingText = dictionaryText(colliding), distinctText = dictionaryText(distinct);
    std::size_t parsed[2] = {0, 0};
    const double parseOne = bestOf3([&] { parsed[0] = cgp::parseDataSetText(collidingText)->dictionary.size(); });
    const double parseDistinct = bestOf3([&] { parsed[1] = cgp::parseDataSetText(distinctText)->dictionary.size(); });
    std::printf("parse %zu keys of %zu bytes (%.1f MB of text): one hash %.1f ms, distinct %.1f ms, ratio %.2f\n",
                count, 2 * pairs, collidingText.size() / 1e6, parseOne * 1e3, parseDistinct * 1e3,
                parseOne / parseDistinct);

    std::size_t found[2] = {0, 0};
    auto fillAndFind = [](const std::vector<std::string>& keys, std::size_t& hits) {
        cgp::StringHashTable<int> table;
        for (const std::string& key : keys) table[key] = 1;
        hits = 0;
        for (const std::string& key : keys) hits += table.contains(key) ? 1 : 0;
    };
    const double tableOne = bestOf3([&] { fillAndFind(colliding, found[0]); });
    const double tableDistinct = bestOf3([&] { fillAndFind(distinct, found[1]); });
    std::printf("table: insert and find %zu keys: one hash %.1f ms, distinct %.1f ms, ratio %.2f\n", count,
                tableOne * 1e3, tableDistinct * 1e3, tableOne / tableDistinct);
    std::printf("check: %zu/%zu keys parsed, %zu/%zu found\n", parsed[0], parsed[1], found[0], found[1]);
    return parsed[0] == count && parsed[1] == count && found[0] == count && found[1] == count ? 0 : 1;
}

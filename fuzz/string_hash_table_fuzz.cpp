// Runs the input as operations on a string hash table (insert or update, erase, look up,
// copy, swap, clear) and checks the table against a plain model of its layout: bucket
// lists with head insertion, regrown and rehashed bucket by bucket. Most keys can be made
// to share one hash, so that chains grow long and the table's index of keys is built,
// changed, copied and dropped; the order, the values and every answer must stay the
// model's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "formats/string_hash_table.h"

namespace {

using Table = cgp::StringHashTable<int>;

void check(bool condition) {
    if (!condition) std::abort();
}

struct Model {
    std::vector<std::vector<std::string>> buckets = std::vector<std::vector<std::string>>(193);
    std::map<std::string, int> values;

    std::vector<std::string>& chainOf(const std::string& key) {
        return buckets[cgp::hashStringKey(key) % buckets.size()];
    }
    void insert(const std::string& key, int value) {
        if (values.size() + 1 > buckets.size()) {
            std::vector<std::vector<std::string>> grown(cgp::nextBucketCount(values.size() + 1));
            for (const auto& chain : buckets)
                for (const std::string& k : chain) {
                    auto& target = grown[cgp::hashStringKey(k) % grown.size()];
                    target.insert(target.begin(), k);
                }
            buckets.swap(grown);
        }
        auto& chain = chainOf(key);
        chain.insert(chain.begin(), key);
        values[key] = value;
    }
    void erase(const std::string& key) {
        auto& chain = chainOf(key);
        for (auto it = chain.begin(); it != chain.end(); ++it)
            if (*it == key) {
                chain.erase(it);
                break;
            }
        values.erase(key);
    }
    void clear() {
        for (auto& chain : buckets) chain.clear();
        values.clear();
    }
};

void checkAgainst(const Table& table, const Model& model) {
    check(table.size() == model.values.size());
    check(table.bucketCount() == model.buckets.size());
    auto entry = table.begin();
    for (const auto& chain : model.buckets)
        for (const std::string& key : chain) {
            check(entry != table.end() && entry->key == key && entry->value == model.values.at(key));
            ++entry;
        }
    check(entry == table.end());
    for (const auto& [key, value] : model.values) {
        const int* found = table.find(key);
        check(found != nullptr && *found == value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Table tables[2];
    Model models[2];
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    // A key from the next bytes: 8 pairs of "Af" or "Ba" (one hash), or a zero byte and a
    // tail (one hash up to the zero), or a few plain bytes.
    auto key = [&]() {
        std::uint8_t form = next();
        std::uint8_t bits = next();
        std::string made;
        switch (form % 4) {
            case 0:
            case 1:
                for (int j = 0; j < 8; ++j) made += (bits >> j & 1) ? "Ba" : "Af";
                break;
            case 2:
                made = std::string("k\0", 2) + std::to_string(bits);
                break;
            default:
                made = std::string(1, static_cast<char>(bits)) + std::to_string(form / 4);
                break;
        }
        return made;
    };
    int step = 0;
    while (i < size) {
        std::uint8_t op = next();
        Table& table = tables[op >> 7];
        Model& model = models[op >> 7];
        ++step;
        switch (op & 7) {
            case 0:
            case 1:
            case 2: {
                std::string k = key();
                if (model.values.count(k) != 0) {
                    table.set(k, step);
                    model.values[k] = step;
                } else {
                    table[k] = step;
                    model.insert(k, step);
                }
                break;
            }
            case 3: {
                std::string k = key();
                bool present = model.values.count(k) != 0;
                check(table.erase(k) == present);
                if (present) model.erase(k);
                break;
            }
            case 4: {
                std::string k = key();
                const int* found = table.find(k);
                auto it = model.values.find(k);
                check(it == model.values.end() ? found == nullptr : found != nullptr && *found == it->second);
                break;
            }
            case 5: {  // the other table becomes a copy of this one
                Table& other = tables[1 - (op >> 7)];
                other = table;
                models[1 - (op >> 7)] = model;
                break;
            }
            case 6:
                tables[0].swap(tables[1]);
                std::swap(models[0], models[1]);
                break;
            default:
                if (op & 8) {
                    table.clear();
                    model.clear();
                } else {
                    checkAgainst(table, model);
                }
                break;
        }
    }
    checkAgainst(tables[0], models[0]);
    checkAgainst(tables[1], models[1]);
    return 0;
}

#pragma once

// Internal to StringHashTable: the index it keeps of its keys once a bucket chain grew
// long. Not for other use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace cgp {

// A hash of the whole key (zero bytes included) under a secret seed drawn once per process,
// so that nobody can choose keys that share it.
std::uint64_t seededKeyHash(std::string_view key) noexcept;

namespace detail {

// Keys of a chained table to the links that point to their entries: a bucket's head, or the
// next field of the entry before them in the chain. Entry has a `key` string. Open
// addressing with linear probing under seededKeyHash, at most half full.
//
// Only reserve() allocates; every other operation is noexcept, so the table can make room
// first and then link an entry with nothing left that could fail. The index reads keys
// through the links it holds: a link must point to its key's entry whenever the index is
// searched, so the table relinks a key before it changes what that key's link points to.
template <class Entry>
class StringKeyIndex {
public:
    // Room for keys in all; throws std::bad_alloc with the index unchanged.
    void reserve(std::size_t keys) {
        if (2 * keys <= capacity) return;
        std::size_t grown = capacity == 0 ? 64 : capacity;
        while (grown < 2 * keys) grown *= 2;
        std::unique_ptr<Slot[]> fresh(new Slot[grown]());
        std::unique_ptr<Slot[]> previous = std::move(slots);
        slots = std::move(fresh);
        std::size_t previousCapacity = capacity;
        capacity = grown;
        for (std::size_t i = 0; i < previousCapacity; ++i)
            if (previous[i].link != nullptr) place(previous[i]);
    }

    // Adds the key of the entry *link points to; the key is not in the index yet, and
    // reserve() has made room for it.
    void insert(Entry** link) noexcept {
        place(Slot{seededKeyHash((*link)->key), link});
        ++count;
    }

    // The entry of the key, or null.
    Entry* find(std::string_view key) const noexcept {
        std::size_t at = position(key);
        return at == kMissing ? nullptr : *slots[at].link;
    }

    // Removes the key; returns the link that pointed to its entry, or null when the key is
    // not in the index.
    Entry** take(std::string_view key) noexcept {
        std::size_t at = position(key);
        if (at == kMissing) return nullptr;
        Entry** link = slots[at].link;
        // Later slots of the probe run move back into the gap, so that no search stops at it.
        const std::size_t mask = capacity - 1;
        for (std::size_t next = (at + 1) & mask; slots[next].link != nullptr; next = (next + 1) & mask) {
            std::size_t home = slots[next].hash & mask;
            bool staysPut = at <= next ? (at < home && home <= next) : (at < home || home <= next);
            if (staysPut) continue;
            slots[at] = slots[next];
            at = next;
        }
        slots[at] = Slot{};
        --count;
        return link;
    }

    // The key's entry is now reached through link; the key is in the index.
    void relink(std::string_view key, Entry** link) noexcept { slots[position(key)].link = link; }

    // Forgets every key, keeping the room.
    void clear() noexcept {
        for (std::size_t i = 0; i < capacity; ++i) slots[i] = Slot{};
        count = 0;
    }

private:
    struct Slot {
        std::uint64_t hash;
        Entry** link;  // null: a free slot
    };
    static constexpr std::size_t kMissing = ~std::size_t(0);

    void place(const Slot& slot) noexcept {
        const std::size_t mask = capacity - 1;
        std::size_t at = slot.hash & mask;
        while (slots[at].link != nullptr) at = (at + 1) & mask;
        slots[at] = slot;
    }

    std::size_t position(std::string_view key) const noexcept {
        if (count == 0) return kMissing;
        const std::uint64_t hash = seededKeyHash(key);
        const std::size_t mask = capacity - 1;
        for (std::size_t at = hash & mask; slots[at].link != nullptr; at = (at + 1) & mask)
            if (slots[at].hash == hash && (*slots[at].link)->key == key) return at;
        return kMissing;
    }

    std::unique_ptr<Slot[]> slots;
    std::size_t capacity = 0;  // a power of two, or 0
    std::size_t count = 0;
};

}  // namespace detail
}  // namespace cgp

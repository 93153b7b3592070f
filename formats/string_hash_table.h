#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/string_key_index_internal.h"

namespace cgp {

// Hash of a key as the server's tables compute it: over the bytes up to the first zero
// byte, h = 5 * h + byte, each byte read as a signed 8-bit value, in unsigned 64-bit
// arithmetic.
std::uint64_t hashStringKey(std::string_view key) noexcept;

// The first bucket count of the table's prime list (53, 97, 193, 389, ...) that is not
// below the count; the list's last prime when the count is above it.
std::size_t nextBucketCount(std::size_t count) noexcept;

// A chained hash table from byte-string keys to values, with the server's own layout: it
// starts with 193 buckets, a key's bucket is hashStringKey modulo the bucket count, keys
// compare byte for byte (length included), a new key goes to the head of its bucket's
// chain, and an insertion that would make the entry count exceed the bucket count first
// grows the table to nextBucketCount(new count), rehashing every entry. Iteration runs
// bucket by bucket from the first, each chain from its head; that order is observable
// (callers build rows in it), so it must not change. A copy has the same buckets and the
// same order. Nothing is allocated before the first insertion.
//
// Anyone can make many keys of one hash, and a chain of n such keys would make each lookup
// cost n. So once a chain holds 16 entries (kLongChain), the table also indexes every key
// under a seeded hash (seededKeyHash) and finds, inserts and erases through that index: a
// lookup, an insertion or an erasure then costs about the same whatever the keys. Buckets
// and order stay as they are; clear() drops the index.
//
// Not synchronised: one writer, or any number of readers, at a time. Pointers to values
// stay valid until their entry is erased or the table is cleared or destroyed.
template <class Value>
class StringHashTable {
public:
    struct Entry {
        const std::string key;
        Value value;
        Entry* next;
    };

    template <class E>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = E;
        using difference_type = std::ptrdiff_t;
        using pointer = E*;
        using reference = E&;

        Iterator() = default;
        E& operator*() const { return *entry; }
        E* operator->() const { return entry; }
        Iterator& operator++() {
            entry = entry->next;
            if (entry == nullptr) settle(bucket + 1);
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return entry == other.entry; }
        bool operator!=(const Iterator& other) const { return entry != other.entry; }

    private:
        friend class StringHashTable;
        Iterator(Entry* const* table, std::size_t size, std::size_t from)
            : buckets(table), count(size) {
            settle(from);
        }
        void settle(std::size_t from) {
            entry = nullptr;
            for (bucket = from; bucket < count; ++bucket)
                if ((entry = buckets[bucket]) != nullptr) return;
        }
        Entry* const* buckets = nullptr;
        std::size_t count = 0;
        std::size_t bucket = 0;
        E* entry = nullptr;
    };
    using iterator = Iterator<Entry>;
    using const_iterator = Iterator<const Entry>;

    StringHashTable() = default;
    StringHashTable(const StringHashTable& other) { copyFrom(other); }
    StringHashTable& operator=(const StringHashTable& other) {
        if (this != &other) {
            StringHashTable copy(other);
            swap(copy);
        }
        return *this;
    }
    ~StringHashTable() {
        clear();
        freeSlots();
    }

    std::size_t size() const noexcept { return entryCount; }
    bool empty() const noexcept { return entryCount == 0; }
    std::size_t bucketCount() const noexcept { return logicalBuckets; }

    // The value stored under the key, or null when the key is absent.
    Value* find(std::string_view key) noexcept { return lookup(key); }
    const Value* find(std::string_view key) const noexcept { return lookup(key); }
    bool contains(std::string_view key) const noexcept { return lookup(key) != nullptr; }

    // The value under the key; a missing key is inserted with a default value first.
    Value& operator[](const std::string& key) {
        if (Value* found = lookup(key)) return *found;
        return insertNew(key)->value;
    }
    // Inserts a key that is not in the table yet, its value made from the arguments in
    // place. Inserting a key that is present breaks the table.
    template <class... Args>
    Value& emplaceNew(const std::string& key, Args&&... args) {
        return insertNew(key, std::forward<Args>(args)...)->value;
    }
    // Stores the value under the key, replacing the value of an existing key.
    void set(const std::string& key, const Value& value) {
        if (Value* found = lookup(key))
            *found = value;
        else
            insertNew(key, value);
    }
    // Removes the key's entry; false when there was none.
    bool erase(const std::string& key) {
        if (entryCount == 0) return false;
        if (compact()) {
            std::size_t at = compactFind(key, bucketOf(key, logicalBuckets));
            if (at == kMissing) return false;
            Entry* gone = slots[at];
            std::uint32_t* ids = compactIds();
            for (std::size_t i = at + 1; i < entryCount; ++i) {
                slots[i - 1] = slots[i];
                ids[i - 1] = ids[i];
            }
            --entryCount;
            delete gone;
            return true;
        }
        if (KeyIndex* index = keyIndex()) {
            Entry** link = index->take(key);
            if (link == nullptr) return false;
            Entry* gone = *link;
            if (gone->next != nullptr) index->relink(gone->next->key, link);
            *link = gone->next;
            --entryCount;
            delete gone;
            return true;
        }
        Entry** link = &slots[bucketOf(key, logicalBuckets)];
        for (; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) {
                Entry* gone = *link;
                *link = gone->next;
                --entryCount;
                delete gone;
                return true;
            }
        }
        return false;
    }
    // Removes every entry; the bucket count stays.
    void clear() noexcept {
        clearWith([](Value&) {});
    }
    // Removes every entry, handing each value to the function just before it goes.
    template <class F>
    void clearWith(F&& beforeRemoval) {
        if (entryCount == 0) return;
        if (compact()) {
            // Entries are far apart in memory: ask for the next ones while handling this one.
            for (std::size_t i = 0; i < entryCount && i < kPrefetchAhead; ++i) prefetch(slots[i]);
            for (std::size_t i = 0; i < entryCount; ++i) {
                if (i + kPrefetchAhead < entryCount) prefetch(slots[i + kPrefetchAhead]);
                try {
                    beforeRemoval(slots[i]->value);
                } catch (...) {
                    dropCompactFront(i);
                    throw;
                }
                delete slots[i];
            }
            entryCount = 0;
            return;
        }
        dropIndex();
        for (std::size_t b = 0; b < logicalBuckets; ++b) {
            Entry*& head = slots[b];
            while (head != nullptr) {
                Entry* gone = head;
                head = gone->next;
                --entryCount;
                beforeRemoval(gone->value);
                delete gone;
            }
        }
    }
    void swap(StringHashTable& other) noexcept {
        std::swap(slots, other.slots);
        std::swap(entryCount, other.entryCount);
        std::swap(logicalBuckets, other.logicalBuckets);
        std::swap(compactCapacity, other.compactCapacity);
    }

    iterator begin() noexcept { return iterator(slots, slotCount(), 0); }
    iterator end() noexcept { return iterator(); }
    const_iterator begin() const noexcept { return const_iterator(slots, slotCount(), 0); }
    const_iterator end() const noexcept { return const_iterator(); }

private:
    // A table of few entries has no bucket array: its entries sit in one array in
    // iteration order (by bucket, and within a bucket newest first), each alone in its
    // chain, with their bucket numbers beside them. Past this many entries it takes the
    // bucket array. Either way the order is the same.
    static constexpr std::size_t kCompactLimit = 64;
    // The chain length from which the table indexes its keys. With hashes that spread,
    // chains stay far shorter: there are at least as many buckets as entries.
    static constexpr std::size_t kLongChain = 16;
    using KeyIndex = detail::StringKeyIndex<Entry>;
    static constexpr std::size_t kMissing = ~std::size_t(0);
    static constexpr std::size_t kPrefetchAhead = 4;

    static void prefetch(const Entry* entry) noexcept {
#if defined(__GNUC__)
        __builtin_prefetch(entry, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(entry) + sizeof(Entry) - 1, 1);
#else
        (void)entry;
#endif
    }

    static std::size_t bucketOf(std::string_view key, std::size_t count) noexcept {
        return static_cast<std::size_t>(hashStringKey(key) % count);
    }

    // Compact until the bucket array is made (slots is null before the first insertion).
    bool compact() const noexcept { return compactCapacity != 0 || slots == nullptr; }
    // The entries' bucket numbers, in the same allocation after the compact slots.
    std::uint32_t* compactIds() const noexcept { return reinterpret_cast<std::uint32_t*>(slots + compactCapacity); }
    // What the iterator walks: the compact entries, or the buckets.
    std::size_t slotCount() const noexcept { return compact() ? entryCount : logicalBuckets; }

    // The first compact position whose bucket is not below the given one: the ids rise.
    std::size_t compactFirstAtOrAfter(std::size_t bucket) const noexcept {
        const std::uint32_t* ids = compactIds();
        std::size_t low = 0, high = entryCount;
        while (low < high) {
            std::size_t middle = (low + high) / 2;
            if (ids[middle] < bucket)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // The compact position of the key, or kMissing.
    std::size_t compactFind(std::string_view key, std::size_t bucket) const noexcept {
        const std::uint32_t* ids = compactIds();
        std::size_t i = compactFirstAtOrAfter(bucket);
        for (; i < entryCount && ids[i] == bucket; ++i)
            if (slots[i]->key == key) return i;
        return kMissing;
    }

    Value* lookup(std::string_view key) const noexcept {
        if (entryCount == 0) return nullptr;
        std::size_t bucket = bucketOf(key, logicalBuckets);
        if (compact()) {
            std::size_t at = compactFind(key, bucket);
            return at == kMissing ? nullptr : &slots[at]->value;
        }
        if (const KeyIndex* index = keyIndex()) {
            Entry* found = index->find(key);
            return found == nullptr ? nullptr : &found->value;
        }
        for (Entry* e = slots[bucket]; e != nullptr; e = e->next)
            if (e->key == key) return &e->value;
        return nullptr;
    }

    template <class... Args>
    Entry* insertNew(const std::string& key, Args&&... args) {
        if (compact() && entryCount + 1 > kCompactLimit) spread();
        if (!compact() && entryCount + 1 > logicalBuckets) rehash(nextBucketCount(entryCount + 1));
        std::size_t bucket = bucketOf(key, logicalBuckets);
        if (compact()) {
            if (entryCount == compactCapacity) growCompact();
            Entry* made = new Entry{key, Value(std::forward<Args>(args)...), nullptr};
            // The head of its bucket: before the first entry of this bucket or a later one.
            std::uint32_t* ids = compactIds();
            std::size_t at = compactFirstAtOrAfter(bucket);
            for (std::size_t i = entryCount; i > at; --i) {
                slots[i] = slots[i - 1];
                ids[i] = ids[i - 1];
            }
            slots[at] = made;
            ids[at] = static_cast<std::uint32_t>(bucket);
            ++entryCount;
            return made;
        }
        Entry*& head = slots[bucket];
        KeyIndex* index = keyIndex();
        if (index == nullptr && reaches(head, kLongChain - 1)) index = buildIndex();
        if (index != nullptr) index->reserve(entryCount + 1);
        // Nothing may fail once the value is made: it may have taken what the caller held.
        Entry* made = new Entry{key, Value(std::forward<Args>(args)...), head};
        if (index != nullptr && head != nullptr) index->relink(head->key, &made->next);
        head = made;
        if (index != nullptr) index->insert(&head);
        ++entryCount;
        return made;
    }

    // Whether the chain from head has at least count entries.
    static bool reaches(const Entry* head, std::size_t count) noexcept {
        for (std::size_t n = 0; n < count; ++n, head = head->next)
            if (head == nullptr) return false;
        return true;
    }

    // A bucket array holds the index, or null, just before its first bucket, so that the
    // tables without one (nearly all) are no larger for it.
    static Entry** allocateBuckets(std::size_t count) {
        char* raw = static_cast<char*>(::operator new(sizeof(KeyIndex*) + count * sizeof(Entry*)));
        new (raw) KeyIndex*(nullptr);
        Entry** buckets = reinterpret_cast<Entry**>(raw + sizeof(KeyIndex*));
        for (std::size_t b = 0; b < count; ++b) new (buckets + b) Entry*(nullptr);
        return buckets;
    }
    static KeyIndex*& indexOf(Entry** buckets) noexcept {
        return *reinterpret_cast<KeyIndex**>(reinterpret_cast<char*>(buckets) - sizeof(KeyIndex*));
    }
    // Frees the array and its index.
    static void freeBuckets(Entry** buckets) noexcept {
        delete indexOf(buckets);
        ::operator delete(reinterpret_cast<char*>(buckets) - sizeof(KeyIndex*));
    }

    KeyIndex* keyIndex() const noexcept { return compact() ? nullptr : indexOf(slots); }

    // Indexes every key; nothing changes when it throws.
    KeyIndex* buildIndex() {
        std::unique_ptr<KeyIndex> index(new KeyIndex);
        index->reserve(entryCount + 1);
        for (std::size_t b = 0; b < logicalBuckets; ++b)
            for (Entry** link = &slots[b]; *link != nullptr; link = &(*link)->next) index->insert(link);
        return indexOf(slots) = index.release();
    }
    void dropIndex() noexcept {
        if (compact()) return;
        delete indexOf(slots);
        indexOf(slots) = nullptr;
    }

    // Forgets the first compact entries, already freed, keeping the others in order.
    void dropCompactFront(std::size_t count) noexcept {
        std::uint32_t* ids = compactIds();
        for (std::size_t i = count; i < entryCount; ++i) {
            slots[i - count] = slots[i];
            ids[i - count] = ids[i];
        }
        entryCount -= count;
    }

    // Room for twice as many compact entries (at most kCompactLimit).
    void growCompact() {
        std::size_t capacity = compactCapacity == 0 ? 4 : std::min<std::size_t>(2 * compactCapacity, kCompactLimit);
        Entry** grown = allocateCompact(capacity);
        std::uint32_t* grownIds = reinterpret_cast<std::uint32_t*>(grown + capacity);
        std::uint32_t* ids = compactIds();
        for (std::size_t i = 0; i < entryCount; ++i) {
            grown[i] = slots[i];
            grownIds[i] = ids[i];
        }
        freeSlots();
        slots = grown;
        compactCapacity = static_cast<std::uint32_t>(capacity);
    }

    static Entry** allocateCompact(std::size_t capacity) {
        return static_cast<Entry**>(::operator new(capacity * (sizeof(Entry*) + sizeof(std::uint32_t))));
    }

    void freeSlots() noexcept {
        if (slots == nullptr) return;
        if (compactCapacity != 0)
            ::operator delete(slots);
        else
            freeBuckets(slots);
        slots = nullptr;
    }

    // Gives the compact entries their buckets. Each is appended to its bucket's chain,
    // which keeps their order.
    void spread() {
        Entry** buckets = allocateBuckets(logicalBuckets);
        std::uint32_t* ids = compactIds();
        Entry* tail = nullptr;
        std::size_t chain = 0, longest = 0;
        for (std::size_t i = 0; i < entryCount; ++i) {
            Entry* e = slots[i];
            if (i > 0 && ids[i - 1] == ids[i]) {
                tail->next = e;
                ++chain;
            } else {
                buckets[ids[i]] = e;
                chain = 1;
            }
            longest = std::max(longest, chain);
            e->next = nullptr;
            tail = e;
        }
        freeSlots();
        slots = buckets;
        compactCapacity = 0;
        if (longest >= kLongChain) buildIndex();
    }

    // Moves every entry to the head of its new bucket, taking the old buckets in order and
    // each chain from its head. Keys apart before may share a chain now: without an index,
    // the new chains are counted as they grow.
    void rehash(std::size_t count) {
        std::unique_ptr<unsigned char[]> lengths(keyIndex() == nullptr ? new unsigned char[count]() : nullptr);
        Entry** grown = allocateBuckets(count);
        bool longChain = false;
        for (std::size_t b = 0; b < logicalBuckets; ++b) {
            Entry*& head = slots[b];
            while (head != nullptr) {
                Entry* moving = head;
                head = moving->next;
                std::size_t to = bucketOf(moving->key, count);
                moving->next = grown[to];
                grown[to] = moving;
                if (lengths && lengths[to] < kLongChain && ++lengths[to] == kLongChain) longChain = true;
            }
        }
        // Every link has moved: the index, with room for these keys already, is filled again.
        KeyIndex* index = indexOf(slots);
        indexOf(slots) = nullptr;
        freeBuckets(slots);
        slots = grown;
        logicalBuckets = static_cast<std::uint32_t>(count);
        if (index != nullptr) {
            indexOf(slots) = index;
            index->clear();
            for (std::size_t b = 0; b < count; ++b)
                for (Entry** link = &slots[b]; *link != nullptr; link = &(*link)->next) index->insert(link);
        } else if (longChain) {
            buildIndex();
        }
    }

    // Keeps each chain's order: the copy of an entry goes after the copy of its predecessor.
    void copyFrom(const StringHashTable& other) {
        logicalBuckets = other.logicalBuckets;
        if (other.entryCount == 0) return;
        try {
            if (other.compact()) {
                slots = allocateCompact(other.compactCapacity);
                compactCapacity = other.compactCapacity;
                std::uint32_t* ids = compactIds();
                const std::uint32_t* otherIds = other.compactIds();
                for (std::size_t i = 0; i < other.entryCount; ++i) {
                    slots[i] = new Entry{other.slots[i]->key, other.slots[i]->value, nullptr};
                    ids[i] = otherIds[i];
                    ++entryCount;
                }
                return;
            }
            slots = allocateBuckets(logicalBuckets);
            for (std::size_t b = 0; b < logicalBuckets; ++b) {
                Entry** tail = &slots[b];
                for (const Entry* e = other.slots[b]; e != nullptr; e = e->next) {
                    *tail = new Entry{e->key, e->value, nullptr};
                    tail = &(*tail)->next;
                    ++entryCount;
                }
            }
            if (other.keyIndex() != nullptr) buildIndex();
        } catch (...) {
            clear();
            freeSlots();
            throw;
        }
    }

    // The compact entries, or the bucket array of logicalBuckets chains; null before the
    // first insertion.
    Entry** slots = nullptr;
    std::size_t entryCount = 0;
    std::uint32_t logicalBuckets = 193;
    std::uint32_t compactCapacity = 0;  // 0 once the bucket array is made
};

}  // namespace cgp

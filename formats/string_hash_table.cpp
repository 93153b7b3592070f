/*
 * Supplies the hash functions and bucket sizes behind StringHashTable. hashStringKey picks a key's
 * bucket and so fixes the table's observable order. seededKeyHash feeds the long-chain key index
 * and uses a SipHash key drawn once per process. nextBucketCount picks the bucket count when the
 * table grows.
 */
#include "formats/string_hash_table.h"

#include <chrono>
#include <cstring>
#include <random>

namespace cgp {

namespace {

struct SipKey {
    std::uint64_t k0, k1;
};

// Drawn once; should the system have no source of randomness, the clock and where this
// process was placed in memory still keep the seed from being known in advance.
SipKey drawSeed() noexcept {
    // k0 starts from the steady clock and k1 from two addresses; random_device output is then
    // XORed over both, and if it throws, the clock and address values stand alone.
    std::uint64_t k0 = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t k1 = reinterpret_cast<std::uintptr_t>(&k0) ^ reinterpret_cast<std::uintptr_t>(&drawSeed);
    try {
        std::random_device source;
        k0 ^= static_cast<std::uint64_t>(source()) << 32 | source();
        k1 ^= static_cast<std::uint64_t>(source()) << 32 | source();
    } catch (...) {
    }
    return {k0, k1};
}

std::uint64_t rotateLeft(std::uint64_t x, int bits) noexcept { return x << bits | x >> (64 - bits); }

// SipHash with one compression and three finalisation rounds.
std::uint64_t sipHash13(const SipKey& key, const unsigned char* bytes, std::size_t length) noexcept {
    std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ull, v1 = key.k1 ^ 0x646f72616e646f6dull;
    std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ull, v3 = key.k1 ^ 0x7465646279746573ull;
    auto round = [&] {
        v0 += v1;
        v1 = rotateLeft(v1, 13) ^ v0;
        v0 = rotateLeft(v0, 32);
        v2 += v3;
        v3 = rotateLeft(v3, 16) ^ v2;
        v0 += v3;
        v3 = rotateLeft(v3, 21) ^ v0;
        v2 += v1;
        v1 = rotateLeft(v1, 17) ^ v2;
        v2 = rotateLeft(v2, 32);
    };
    auto take = [&](std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    };
    // whole is the length rounded down to a multiple of 8; a 13-byte key gives one full word and 5
    // tail bytes.
    std::size_t whole = length & ~std::size_t(7);
    for (std::size_t at = 0; at < whole; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        take(word);
    }
    // The last word holds the length's low byte in its top byte and the tail bytes lowest first,
    // so keys that differ only by trailing zero bytes still hash apart.
    std::uint64_t last = static_cast<std::uint64_t>(length) << 56;
    for (std::size_t i = 0; i < (length & 7); ++i) last |= static_cast<std::uint64_t>(bytes[whole + i]) << (8 * i);
    take(last);
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

const std::size_t kBucketPrimes[] = {
    53ul,        97ul,        193ul,       389ul,       769ul,        1543ul,       3079ul,
    6151ul,      12289ul,     24593ul,     49157ul,     98317ul,      196613ul,     393241ul,
    786433ul,    1572869ul,   3145739ul,   6291469ul,   12582917ul,   25165843ul,   50331653ul,
    100663319ul, 201326611ul, 402653189ul, 805306457ul, 1610612741ul, 3221225473ul, 4294967291ul,
};

}  // namespace

std::uint64_t hashStringKey(std::string_view key) noexcept {
    std::uint64_t h = 0;
    for (char c : key) {
        // Bytes after a zero byte are ignored, so "ab" and "ab\0c" share a bucket; keys still
        // compare over their full length.
        if (c == '\0') break;
        // Sign extension makes byte 0xFF add 2^64-1, which is the same as subtracting 1 modulo
        // 2^64.
        h = 5 * h + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    }
    return h;
}

std::uint64_t seededKeyHash(std::string_view key) noexcept {
    // A function-local static, so the seed is drawn on the first call only and then reused for
    // every later key.
    static const SipKey seed = drawSeed();
    return sipHash13(seed, reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

std::size_t nextBucketCount(std::size_t count) noexcept {
    // A count of 100 skips 53 and 97 and gets 193.
    for (std::size_t prime : kBucketPrimes)
        if (prime >= count) return prime;
    return kBucketPrimes[sizeof kBucketPrimes / sizeof kBucketPrimes[0] - 1];
}

}  // namespace cgp

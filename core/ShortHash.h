#pragma once
// A hash of a few bytes, eight at a time: the export's caches and the marks' filters hash a text
// or a field for every row, where a byte-at-a-time hash would be most of their work.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pelmora {

inline uint64_t HashShortBytes(const char* p, size_t bytes) {
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
    uint64_t hash = (bytes + 1) * kMix;
    uint64_t word = 0;
    if (bytes >= 8) {
        size_t at = 0;
        for (; at + 8 < bytes; at += 8) {
            std::memcpy(&word, p + at, 8);
            hash = (hash ^ word) * kMix;
            hash ^= hash >> 29;
        }
        std::memcpy(&word, p + bytes - 8, 8);  // the last eight bytes, overlapping the word before
    } else {
        for (size_t at = 0; at < bytes; ++at)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(p[at])) << (8 * at);
    }
    // Every byte into the low bits, which pick a slot or a bit.
    hash ^= word;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

}  // namespace pelmora

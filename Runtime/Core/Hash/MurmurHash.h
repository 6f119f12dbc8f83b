#pragma once

#include <cstdint>

// The MurmurHash family, each with the published results. Every function
// takes the data, a signed 32-bit byte length and a seed; the unaligned-data
// variants read only aligned words and give the same results as their plain forms.

uint32_t MurmurHash1(const void* key, int len, uint32_t seed);
/// MurmurHash1 that reads aligned words from unaligned data.
uint32_t MurmurHash1Aligned(const void* key, int len, uint32_t seed);

uint32_t MurmurHash2(const void* key, int len, uint32_t seed);
/// The incremental-style variant (Merkle-Damgard construction).
uint32_t MurmurHash2A(const void* key, int len, uint32_t seed);
/// MurmurHash2 independent of the machine's byte order.
uint32_t MurmurHashNeutral2(const void* key, int len, uint32_t seed);
/// MurmurHash2 that reads aligned words from unaligned data.
uint32_t MurmurHashAligned2(const void* key, int len, uint32_t seed);

/// 64-bit hash for 64-bit processors.
uint64_t MurmurHash64A(const void* key, int len, uint64_t seed);
/// 64-bit hash for 32-bit processors (a different result from MurmurHash64A).
uint64_t MurmurHash64B(const void* key, int len, uint64_t seed);

/// 32-bit hash written to out (4 bytes).
void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out);
/// 128-bit hash on 32-bit arithmetic written to out (16 bytes).
void MurmurHash3_x86_128(const void* key, int len, uint32_t seed, void* out);
/// 128-bit hash on 64-bit arithmetic written to out (16 bytes).
void MurmurHash3_x64_128(const void* key, int len, uint32_t seed, void* out);

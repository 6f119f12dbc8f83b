#pragma once

#include <cstddef>
#include <cstdint>

/// SpookyHash version 2: a 128-bit non-cryptographic hash on 64-bit arithmetic.
/// Messages below 192 bytes take the short form; longer ones are mixed in
/// blocks of 96 bytes over a 12-word state. The incremental form (Init, Update,
/// Final) gives the same result as the one-shot Hash128 for the same bytes.
class SpookyHash
{
public:
    /// One-shot hash: *hash1 and *hash2 carry the two seeds in and the two halves out.
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    /// The form for messages below 192 bytes (any length works); seeds in, hash out.
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    /// Starts an incremental hash with two seeds.
    void Init(uint64_t seed1, uint64_t seed2);
    /// Adds bytes to the incremental hash.
    void Update(const void* message, size_t length);
    /// The hash of everything added so far. Destroys the buffered tail: call once.
    void Final(uint64_t* hash1, uint64_t* hash2);

    /// The final mixing of a long message: adds the last block into the state and mixes three rounds.
    static void End(const uint64_t* data, uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3,
                    uint64_t& h4, uint64_t& h5, uint64_t& h6, uint64_t& h7, uint64_t& h8, uint64_t& h9,
                    uint64_t& h10, uint64_t& h11);

    static const size_t kNumVars = 12;
    static const size_t kBlockSize = kNumVars * 8;  // 96
    static const size_t kBufSize = 2 * kBlockSize;  // 192
    static const uint64_t kConst = 0xDEADBEEFDEADBEEFull;

private:
    uint64_t m_Data[2 * kNumVars];
    uint64_t m_State[kNumVars];
    size_t m_Length;
    uint8_t m_Remainder;
};

/*
 * Checks how CPUInfo turns raw processor identification values into its static support flags,
 * first with made-up register values and then on the processor running the test. Read copies the
 * flags into a Flags value so that a whole row is compared at once. The flags are shared by the
 * process and the table test leaves its last row in them, SSE off, so the second test constructs a
 * CPUInfo before it reads them.
 */
#include <gtest/gtest.h>

#include "Runtime/Player/CPUInfo.h"

namespace
{
// Bit positions as the processor reports them: the first four in leaf 1 ECX, the state mask in the
// extended control register, AVX2 and AVX-512 in leaf 7 EBX.
const uint32_t kOSXSAVE = 1u << 27;
const uint32_t kAVX = 1u << 28;
const uint32_t kF16C = 1u << 29;
const uint32_t kFMA = 1u << 12;
const uint64_t kSSEAndAVXState = (1u << 1) | (1u << 2);
const uint32_t kAVX2 = 1u << 5;
const uint32_t kAVX512 = 1u << 16;

struct Flags
{
    // The rows below and Read fill these by position, so the order must stay the same in all
    // three.
    bool sse, sse2, sse3, ssse3, sse41, sse42, avx, avx2, avx512, f16c, fma;
    bool operator==(const Flags& o) const
    {
        return sse == o.sse && sse2 == o.sse2 && sse3 == o.sse3 && ssse3 == o.ssse3 && sse41 == o.sse41 &&
               sse42 == o.sse42 && avx == o.avx && avx2 == o.avx2 && avx512 == o.avx512 && f16c == o.f16c &&
               fma == o.fma;
    }
};

Flags Read()
{
    return {CPUInfo::m_IsSSESupported,   CPUInfo::m_IsSSE2Supported,  CPUInfo::m_IsSSE3Supported,
            CPUInfo::m_IsSupplementalSSE3Supported, CPUInfo::m_IsSSE41Supported, CPUInfo::m_IsSSE42Supported,
            CPUInfo::m_IsAVXSupported,   CPUInfo::m_IsAVX2Supported,  CPUInfo::m_IsAVX512Supported,
            CPUInfo::m_IsFP16CSupported, CPUInfo::m_IsFMASupported};
}
}

TEST(CPUInfo, FlagsFromTheIdentificationRegisters)
{
    const uint32_t all1ECX = 0xFFFFFFFFu;
    const struct
    {
        const char* what;
        // The values are the highest leaf, leaf 1 ECX and EDX, the saved register state and leaf 7
        // EBX. AVX needs OSXSAVE, its own bit and both state bits; F16C and FMA follow their own
        // bits, so they stay set in the row whose state mask is only 1u << 1.
        CPUInfo::Registers registers;
        Flags expected;
    } cases[] = {
        {"highest leaf 0: nothing", {0, all1ECX, 0xFFFFFFFFu, ~0ull, ~0u}, {}},
        {"SSE family bits", {1, (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20), (1u << 25) | (1u << 26), 0, 0},
         {true, true, true, true, true, true, false, false, false, false, false}},
        {"AVX without the register state saved", {7, kOSXSAVE | kAVX | kF16C | kFMA, 0, 1u << 1, kAVX2 | kAVX512},
         {false, false, false, false, false, false, false, false, false, true, true}},
        {"AVX bit without OSXSAVE", {7, kAVX, 0, kSSEAndAVXState, kAVX2 | kAVX512}, {}},
        {"AVX with state, highest leaf 6", {6, kOSXSAVE | kAVX, 0, kSSEAndAVXState, kAVX2 | kAVX512},
         {false, false, false, false, false, false, true, false, false, false, false}},
        {"highest leaf 7 with AVX2 and AVX-512", {7, kOSXSAVE | kAVX, 0, kSSEAndAVXState, kAVX2 | kAVX512},
         {false, false, false, false, false, false, true, true, true, false, false}},
        {"highest leaf 7 with AVX2 only", {7, kOSXSAVE | kAVX | kFMA, 0, kSSEAndAVXState, kAVX2},
         {false, false, false, false, false, false, true, true, false, false, true}},
    };
    for (const auto& c : cases)
    {
        // Reset for each row, so that the expectation below shows this Detect call set it.
        CPUInfo::m_Initialized = false;
        CPUInfo::Detect(c.registers);
        EXPECT_TRUE(CPUInfo::m_Initialized) << c.what;
        EXPECT_TRUE(Read() == c.expected) << c.what;
    }
}

TEST(CPUInfo, FilledBeforeMainOnThisProcessor)
{
    CPUInfo detected; // the same detection the static initialiser ran
    EXPECT_TRUE(CPUInfo::m_Initialized);
    // Every x86-64 processor has SSE and SSE2.
    EXPECT_TRUE(CPUInfo::m_IsSSESupported);
    EXPECT_TRUE(CPUInfo::m_IsSSE2Supported);
    // An implication: it fails only when AVX2 is reported without AVX.
    EXPECT_TRUE(!CPUInfo::m_IsAVX2Supported || CPUInfo::m_IsAVXSupported);
}

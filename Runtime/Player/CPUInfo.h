#pragma once

#include <cstdint>

/// The instruction-set extensions the processor and the operating system
/// support, found once during static initialisation and read-only afterwards.
class CPUInfo
{
public:
    /// Runs the detection on this processor and sets every flag.
    CPUInfo();

    /// What the processor-identification instruction and the extended-control
    /// register told: the highest leaf, leaf 1's ECX and EDX, XCR0 (read only
    /// when ECX bits 27 and 28 are set) and leaf 7 sub-leaf 0's EBX (read only
    /// when AVX holds and the highest leaf is at least 7).
    struct Registers
    {
        uint32_t highestLeaf;
        uint32_t leaf1ECX;
        uint32_t leaf1EDX;
        uint64_t xcr0;
        uint32_t leaf7EBX;
    };
    /// Sets every flag from the registers (the detection's decision, callable directly).
    static void Detect(const Registers& registers);

    static bool m_Initialized;
    static bool m_IsSSESupported;
    static bool m_IsSSE2Supported;
    static bool m_IsSSE3Supported;
    static bool m_IsSupplementalSSE3Supported;
    static bool m_IsSSE41Supported;
    static bool m_IsSSE42Supported;
    static bool m_IsAVXSupported;
    static bool m_IsAVX2Supported;
    static bool m_IsAVX512Supported;
    static bool m_IsFP16CSupported;
    static bool m_IsFMASupported;
};

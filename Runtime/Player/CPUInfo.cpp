/*
 * Finds the processor's instruction-set extensions before main by constructing one static object.
 * The constructor gathers raw register values, each read guarded by the one before it, and Detect
 * turns them into the static flags without touching the hardware.
 */
#include "Runtime/Player/CPUInfo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define ORVEL_HAS_CPUID 1
#else
#define ORVEL_HAS_CPUID 0
#endif

// These initial values are constants, set before any constructor runs. An initialiser in another
// source file that runs before s_CPUInfo is built therefore reads false everywhere, and
// m_Initialized tells that apart from a real result.
bool CPUInfo::m_Initialized = false;
bool CPUInfo::m_IsSSESupported = false;
bool CPUInfo::m_IsSSE2Supported = false;
bool CPUInfo::m_IsSSE3Supported = false;
bool CPUInfo::m_IsSupplementalSSE3Supported = false;
bool CPUInfo::m_IsSSE41Supported = false;
bool CPUInfo::m_IsSSE42Supported = false;
bool CPUInfo::m_IsAVXSupported = false;
bool CPUInfo::m_IsAVX2Supported = false;
bool CPUInfo::m_IsAVX512Supported = false;
bool CPUInfo::m_IsFP16CSupported = false;
bool CPUInfo::m_IsFMASupported = false;

namespace
{
bool Bit(uint64_t value, int bit)
{
    return ((value >> bit) & 1u) != 0;
}

bool SavesExtendedState(uint32_t leaf1ECX)
{
    // Bit 27 says the operating system has enabled XSAVE and XGETBV, bit 28 that the processor has
    // AVX.
    return Bit(leaf1ECX, 27) && Bit(leaf1ECX, 28);
}

#if ORVEL_HAS_CPUID
uint64_t ReadXCR0()
{
    uint32_t eax, edx;
    // Executing xgetbv without operating-system support raises an invalid-opcode fault, so
    // SavesExtendedState must hold first. ECX 0 selects XCR0.
    __asm__ __volatile__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<uint64_t>(edx) << 32) | eax;
}
#endif

// Fills the flags before main runs.
CPUInfo s_CPUInfo;
}

CPUInfo::CPUInfo()
{
    // Without the identification instruction the zeros go to Detect unchanged, and every extension
    // flag comes out false.
    Registers registers = {0, 0, 0, 0, 0};
#if ORVEL_HAS_CPUID
    uint32_t eax, ebx, ecx, edx;
    __cpuid(0, eax, ebx, ecx, edx);
    registers.highestLeaf = eax;
    if (registers.highestLeaf != 0)
    {
        __cpuid(1, eax, ebx, ecx, edx);
        registers.leaf1ECX = ecx;
        registers.leaf1EDX = edx;
    }
    if (SavesExtendedState(registers.leaf1ECX))
    {
        registers.xcr0 = ReadXCR0();
        if (registers.highestLeaf >= 7 && Bit(registers.xcr0, 1) && Bit(registers.xcr0, 2))
        {
            __cpuid_count(7, 0, eax, ebx, ecx, edx);
            registers.leaf7EBX = ebx;
        }
    }
#endif
    Detect(registers);
}

void CPUInfo::Detect(const Registers& r)
{
    const uint32_t ecx = r.highestLeaf != 0 ? r.leaf1ECX : 0;
    const uint32_t edx = r.highestLeaf != 0 ? r.leaf1EDX : 0;
    m_IsSSESupported = Bit(edx, 25);
    m_IsSSE2Supported = Bit(edx, 26);
    m_IsSSE3Supported = Bit(ecx, 0);
    m_IsSupplementalSSE3Supported = Bit(ecx, 9);
    m_IsSSE41Supported = Bit(ecx, 19);
    m_IsSSE42Supported = Bit(ecx, 20);
    // XCR0 bits 1 and 2 mean that the system saves the XMM and YMM registers. A value of 7 has
    // both and allows AVX; 3 lacks bit 2 and rules it out.
    m_IsAVXSupported = SavesExtendedState(ecx) && Bit(r.xcr0, 1) && Bit(r.xcr0, 2);
    m_IsAVX2Supported = m_IsAVXSupported && r.highestLeaf >= 7 && Bit(r.leaf7EBX, 5);
    m_IsAVX512Supported = m_IsAVXSupported && r.highestLeaf >= 7 && Bit(r.leaf7EBX, 16);
    m_IsFP16CSupported = Bit(ecx, 29);
    m_IsFMASupported = Bit(ecx, 12);
    m_Initialized = true;
}

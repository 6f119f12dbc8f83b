#pragma once

// The Metal stand-in's device behind this shell, at the batch-mode screen
// size, as a "-force-metal" batch-mode player has it: for tests that make the
// Metal device and draw through the shell's presentation surface.

#include <cstdint>

#include "Platform/Metal/MetalStandIn.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/metal/MetalShell.h"
#include "Runtime/osx/Platform/MetalShellInstall.h"

/// While alive: batch mode, the stand-in's device enabled with fresh counters
/// and no held completions, the shell's callbacks installed. Afterwards the
/// callbacks and batch mode are as they were and the device is disabled.
class MetalStandInShell
{
public:
    MetalStandInShell() : m_Saved(GetMetalShellCallbacks()), m_WasBatch(IsBatchmode())
    {
        SetIsBatchmode(true);
        MetalStandIn::SetDeviceEnabled(true);
        MetalStandIn::SetHeldCompletions(0);
        MetalStandIn::WaitForIdle();
        MetalStandIn::ResetCounters();
        InstallMetalShell();
    }
    ~MetalStandInShell()
    {
        MetalStandIn::WaitForIdle();
        MetalStandIn::SetDeviceEnabled(false);
        SetIsBatchmode(m_WasBatch);
        SetMetalShellCallbacks(m_Saved);
    }
    MetalStandInShell(const MetalStandInShell&) = delete;
    MetalStandInShell& operator=(const MetalStandInShell&) = delete;

    /// The stand-in's validation errors so far, once its queued work is done.
    static uint64_t ValidationErrors()
    {
        MetalStandIn::WaitForIdle();
        return MetalStandIn::GetCounters().validationErrors;
    }

private:
    MetalShellCallbacks m_Saved;
    bool m_WasBatch;
};

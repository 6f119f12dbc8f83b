/*
 * Holds one process-wide system pointer, stored with release and loaded with acquire, so a thread
 * that sees the pointer also sees the object's earlier set-up.
 */
#include "Runtime/Serialize/SubstanceSystem.h"

#include <atomic>

namespace
{
std::atomic<SubstanceSystem*> gSubstanceSystem{nullptr};
}

SubstanceSystem* GetSubstanceSystemPtr()
{
    return gSubstanceSystem.load(std::memory_order_acquire);
}

void SetSubstanceSystemPtr(SubstanceSystem* system)
{
    gSubstanceSystem.store(system, std::memory_order_release);
}

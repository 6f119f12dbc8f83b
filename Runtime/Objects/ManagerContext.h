#pragma once

class Object;

/// The fixed table through which the engine reaches its game managers by
/// index: 23 global slots and 4 slots for the active scene's level managers,
/// each with the class it expects.
struct ManagerContext
{
    enum
    {
#define ORVEL_MANAGER_SLOT(name, className) name,
#include "Runtime/Objects/ManagerContextSlots.inc"
#undef ORVEL_MANAGER_SLOT
        kManagerCount,
        /// Slots below this hold global game managers.
        kGlobalManagerCount = kSceneSettings
    };

    /// Null while empty.
    Object* m_Managers[kManagerCount];
    /// The class expected in each slot; -1 before InitializeClasses and for an unregistered class.
    int m_ManagerClassIDs[kManagerCount];

    ManagerContext();
    /// Sets every class ID to -1, then to the registered ID of the slot's class name.
    void InitializeClasses();
    /// The registered class name of a slot.
    static const char* GetSlotClassName(int index);
};

/// ManagerContext::InitializeClasses on the context; run after the class registry is built.
void ManagerContextInitializeClasses();
ManagerContext& GetManagerContext();

namespace ManagerContextDetail
{
/// The engine's one context (GetManagerContext); read here so that the
/// look-ups below, a few dozen a frame, are a load and a compare.
extern ManagerContext gContext;
}

/// The slot's manager; null when empty or when index is not a slot.
inline Object* GetManagerFromContext(int index)
{
    return (unsigned)index < (unsigned)ManagerContext::kManagerCount ? ManagerContextDetail::gContext.m_Managers[index]
                                                                      : nullptr;
}
inline Object* GetManagerPtrFromContext(int index) { return GetManagerFromContext(index); }
inline Object* GetGameManagerIfExists(int index) { return GetManagerFromContext(index); }
bool IsManagerContextAvailable(int index);
/// Fills or clears a slot; ignored when index is not a slot.
void SetManagerPtrInContext(int index, Object* manager);

/// Whether the world is playing; true from the start and in the player.
extern bool gIsWorldPlaying;
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

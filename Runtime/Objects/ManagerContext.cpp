/*
 * Holds the engine's one table of manager pointers, filled and cleared slot by slot through
 * SetManagerPtrInContext and read through inline look-ups. Beside each pointer sits the class ID
 * that InitializeClasses resolves from the slot's class name. The playing flag is separate global
 * state.
 */
#include "Runtime/Objects/ManagerContext.h"

#include "Runtime/Objects/BaseObject.h"

ManagerContext ManagerContextDetail::gContext;
using ManagerContextDetail::gContext;

namespace
{
// Expanded from the same list as the slot enum, so a name's position is its slot index.
const char* const kSlotClassNames[ManagerContext::kManagerCount] = {
#define ORVEL_MANAGER_SLOT(name, className) className,
#include "Runtime/Objects/ManagerContextSlots.inc"
#undef ORVEL_MANAGER_SLOT
};

bool IsSlot(int index)
{
    return index >= 0 && index < ManagerContext::kManagerCount;
}
}

bool gIsWorldPlaying = true;

ManagerContext::ManagerContext()
{
    for (int i = 0; i < kManagerCount; ++i)
    {
        m_Managers[i] = nullptr;
        m_ManagerClassIDs[i] = -1;
    }
}

void ManagerContext::InitializeClasses()
{
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = -1;
    for (int i = 0; i < kManagerCount; ++i)
        m_ManagerClassIDs[i] = Object::StringToClassID(kSlotClassNames[i]);
}

const char* ManagerContext::GetSlotClassName(int index)
{
    return IsSlot(index) ? kSlotClassNames[index] : "";
}

void ManagerContextInitializeClasses()
{
    gContext.InitializeClasses();
}

ManagerContext& GetManagerContext()
{
    return gContext;
}

bool IsManagerContextAvailable(int index)
{
    return GetManagerFromContext(index) != nullptr;
}

// Stores the pointer only: a manager that is replaced or cleared is not deleted.
void SetManagerPtrInContext(int index, Object* manager)
{
    if (IsSlot(index))
        gContext.m_Managers[index] = manager;
}

bool IsWorldPlaying()
{
    return gIsWorldPlaying;
}

void SetIsWorldPlaying(bool playing)
{
    gIsWorldPlaying = playing;
}

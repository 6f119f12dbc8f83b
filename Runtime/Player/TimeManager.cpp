/*
 * Fetches the time manager from its context slot, as a pointer that may be null or as a reference
 * for callers that know it is there.
 */
#include "Runtime/Player/TimeManager.h"

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"

TimeManager::TimeManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_FrameCount(0)
{
}

TimeManager::~TimeManager()
{
}

TimeManager& GetTimeManager()
{
    return *GetTimeManagerPtr();
}

TimeManager* GetTimeManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kTimeManager);
    // The slot yields a plain Object, so its class is checked before the static_cast.
    if (manager == nullptr || !manager->IsDerivedFrom(TimeManager::GetClassIDStatic()))
        return nullptr;
    return static_cast<TimeManager*>(manager);
}

IMPLEMENT_OBJECT_CLASS(TimeManager, TimeManager)

#include "Runtime/GI/OverlayManager.h"

OverlayManager* gOverlayManagerPtr = nullptr;

bool OverlayManager::IsAvailable()
{
    return gOverlayManagerPtr != nullptr;
}

OverlayManager& OverlayManager::Get()
{
    return *gOverlayManagerPtr;
}

void OverlayManager::ResetTextures()
{
    // No overlay texture is cached yet: the overlays are not drawn.
}

void OverlayManager::DoCycleSkipInstances(int count)
{
    m_CycleInstance += count;
}

void OverlayManager::DoCycleSkipSystems(int count)
{
    m_CycleSystem += count;
}

/*
 * Owns the single light manager and links lights into its list. The head is a sentinel that points
 * to itself when the list is empty, so linking and unlinking need no special case at either end. A
 * null next link marks a light as unlisted, and both AddLight and RemoveLight depend on it.
 */
#include "Runtime/Lighting/LightManager.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
LightManager* s_LightManager = nullptr;
}

LightManager::LightManager()
{
    m_Head.prev = &m_Head;
    m_Head.next = &m_Head;
}

LightManager::~LightManager()
{
    // Each pass unlinks the first light, which moves the head on until it points to itself. The
    // lights are not deleted.
    while (!IsEmpty())
        RemoveLight(Light::FromListNode(m_Head.next));
}

void LightManager::InitializeClass()
{
    if (s_LightManager == nullptr)
        s_LightManager = ORVEL_NEW(LightManager, kMemRenderer)();
}

void LightManager::CleanupClass()
{
    ORVEL_DELETE(s_LightManager, kMemRenderer);
    s_LightManager = nullptr;
}

void LightManager::AddLight(Light* light)
{
    // Prevents a light from being linked twice, which would break the ring; a light already listed
    // moves to the tail.
    RemoveLight(light);
    Light::ListNode& node = light->m_ListNode;
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

void LightManager::RemoveLight(Light* light)
{
    Light::ListNode& node = light->m_ListNode;
    if (node.next == nullptr)
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = nullptr;
    node.next = nullptr;
}

LightManager::Lights LightManager::GetLights(LightType type, int layer) const
{
    Lights lights;
    // The mask keeps the shift below 32: layer 33 tests bit 1.
    const uint32_t bit = 1u << (layer & 31);
    for (Light::ListNode* node = m_Head.next; node != &m_Head; node = node->next)
    {
        Light* light = Light::FromListNode(node);
        const SharedLightData& data = light->GetLightData();
        if (data.m_Type == type && (data.m_CullingMask & bit) != 0)
            lights.push_back(light);
    }
    return lights;
}

LightManager& GetLightManager()
{
    // Dereferences without a check, so it may be called only between InitializeClass and
    // CleanupClass.
    return *s_LightManager;
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager;
}

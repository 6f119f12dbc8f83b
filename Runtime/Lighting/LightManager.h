#pragma once

// The global list of the lights that are active and enabled: a circular doubly
// linked list threaded through Light::m_ListNode, so that adding and removing a
// light allocate nothing. Readers walk it from the head's next link back to the
// head, in insertion order.

#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Lighting/Light.h"

class LightManager
{
public:
    typedef std::vector<Light*, stl_allocator<Light*, kMemRenderer, 16> > Lights;

    LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;
    /// Unlinks every light still listed.
    ~LightManager();

    /// Creates the one manager (from the render settings' class start-up).
    static void InitializeClass();
    /// Destroys it.
    static void CleanupClass();

    /// Unlinks the light if linked, then appends it at the tail.
    void AddLight(Light* light);
    /// Unlinks the light if linked.
    void RemoveLight(Light* light);
    /// The listed lights of the type whose culling mask has bit (layer & 31), in list order.
    Lights GetLights(LightType type, int layer) const;

    /// Calls function(light) for every listed light in list order.
    template<class Function>
    void ForEachLight(Function function) const
    {
        for (Light::ListNode* node = m_Head.next; node != &m_Head;)
        {
            Light::ListNode* next = node->next;
            function(*Light::FromListNode(node));
            node = next;
        }
    }
    bool IsEmpty() const { return m_Head.next == &m_Head; }

private:
    mutable Light::ListNode m_Head;
};

LightManager& GetLightManager();
/// Null before the render settings' class start-up.
LightManager* GetLightManagerPtr();

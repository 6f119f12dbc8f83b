#pragma once

// The records of every halo (Halo components and lights with a halo), each
// addressed by an integer handle. Drawing them as a camera renderable belongs
// with the halo components; this is the record half that lights use.

#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class Object;

class HaloManager
{
public:
    struct Halo
    {
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f viewPosition = Vector3f(0.0f, 0.0f, 0.0f); ///< written when drawn
        ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
        float size = 1.0f;
        int handle = 0;
        unsigned int layerMask = 1;
    };

    /// Appends a record; its handle is 1 for an empty list, else the last record's plus 1.
    int AddHalo();
    /// Sets position, colour, size and layer bit of the first record with handle; none: nothing.
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, unsigned int layerMask,
                    Object* owner);
    /// Erases the first record with handle, keeping the others' order; none: nothing.
    void DeleteHalo(int handle, Object* owner);

    const std::vector<Halo>& GetHalos() const { return m_Halos; }

private:
    std::vector<Halo> m_Halos;
};

/// Creates the manager (label "Default", alignment 16) into s_Manager.
void InitializeHaloManager();
/// Releases it and clears s_Manager.
void CleanupHaloManager();
/// The manager; null outside InitializeHaloManager/CleanupHaloManager.
HaloManager* GetHaloManager();

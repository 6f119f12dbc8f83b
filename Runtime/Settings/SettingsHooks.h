#pragma once

// What the settings ask of the areas above them. Each slot belongs to one
// area, which fills it when its library starts (a static installer in the
// source that does the work, so the slot is set whenever that work is linked
// in). An empty slot takes the default its line states, which is what the
// player does while the area is absent. Tests may save the table, replace
// slots and restore it.

#include <cstdint>

class Texture2D;
template<class T>
class PPtr;
class Vector2f;

struct SettingsHooks
{
    /// Quality: the texture filtering mode (0 off, 1 per texture, 2 forced on)
    /// and the master texture limit of the current level. Installed by the
    /// textures; empty: nothing is applied.
    void (*applyTextureQuality)(int anisotropicTextures, int masterTextureLimit);
    /// Quality: the LOD manager's bias and maximum level. Installed by the LOD
    /// groups; empty: nothing is applied.
    void (*applyLODSettings)(float lodBias, uint32_t maximumLODLevel);
    /// Quality: asks the screen for its requested resolution again (the present
    /// one where none is requested), so that antialiasing and vertical sync
    /// take effect. Installed by the screen manager; empty: no request.
    void (*requestCurrentResolution)();
    /// Player settings: whether a graphics device exists. Installed by the
    /// graphics device set-up; empty: false.
    bool (*hasGraphicsDevice)();
    /// Player settings: whether the device reads and writes sRGB textures, which
    /// linear colour space needs. Installed by the graphics capabilities;
    /// empty: false (gamma space).
    bool (*hasSRGBReadWrite)();
    /// Player settings: makes the default cursor image (none: the system arrow)
    /// with its hotspot the cursor. Installed by the cursors; empty: nothing.
    void (*initializeDefaultCursors)(const PPtr<Texture2D>& texture, const Vector2f& hotspot);
    /// Build settings: loads the plug-ins listed to load before the first scene,
    /// once the global settings are loaded. Installed by the native plug-ins;
    /// empty: nothing.
    void (*initializePreloadedPlugins)();
};

/// The one table; every slot is empty until its area installs it.
extern SettingsHooks gSettingsHooks;

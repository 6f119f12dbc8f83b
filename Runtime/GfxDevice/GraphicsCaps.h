#pragma once

#include <cstdint>

/// What the graphics hardware and driver can do. The device back end fills the
/// one global record while it creates the device; everything else reads it.
/// Only the capabilities read so far are here.
struct GraphicsCaps
{
    GraphicsCaps()
    {
        for (int i = 0; i < kTextureFormatSlots; ++i)
            supportsTextureFormat[i] = i <= 21;
    }

    enum { kTextureFormatSlots = 62 };

    /// Indexed by TextureFormat: whether the device samples the format natively.
    bool supportsTextureFormat[kTextureFormatSlots];
    /// Non-power-of-two texture support: 0 none, 1 restricted (no mips), 2 full.
    int32_t npotSupport = 0;
};

/// The process-wide record, default-constructed before main.
inline GraphicsCaps gGraphicsCaps;

inline GraphicsCaps& GetGraphicsCaps()
{
    return gGraphicsCaps;
}

#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
Texture2D* s_AttenuationTexture = nullptr;
Texture2D* s_HaloTexture = nullptr;

/// A run-time Alpha8 texture of the given size whose texel (x, y) is value(x, y).
template<class Value>
Texture2D* MakeAlphaTexture(int width, int height, Value value)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->InitTexture(width, height, kTexFormatAlpha8, 0);
    ImageReference image;
    if (texture->GetWriteImageReference(&image, 0, 0))
    {
        for (int y = 0; y < height; ++y)
        {
            uint8_t* row = image.GetRowPtr(y);
            for (int x = 0; x < width; ++x)
                row[x] = (uint8_t)(std::fmin(std::fmax(value(x, y), 0.0f), 1.0f) * 255.0f + 0.5f);
        }
    }
    return texture;
}
}

namespace builtintex
{
void GenerateBuiltinTextures()
{
    // Textures live on the device: without one (a process that never starts graphics) none are made.
    if (!IsGfxDevice())
        return;
    if (s_AttenuationTexture == nullptr)
    {
        // Attenuation over the squared distance d² in [0, 1]: 1 / (1 + 25 d²), reaching 0 at the range.
        const int size = 128;
        s_AttenuationTexture = MakeAlphaTexture(size, 1, [size](int x, int) {
            const float d2 = (float)x / (float)(size - 1);
            return x == size - 1 ? 0.0f : 1.0f / (1.0f + 25.0f * d2);
        });
    }
    if (s_HaloTexture == nullptr)
    {
        // A soft disc: full at the centre, fading to 0 at the edge.
        const int size = 64;
        s_HaloTexture = MakeAlphaTexture(size, size, [size](int x, int y) {
            const float dx = ((float)x + 0.5f) / (float)size * 2.0f - 1.0f;
            const float dy = ((float)y + 0.5f) / (float)size * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            return (1.0f - r) * (1.0f - r);
        });
    }
}

Texture2D* GetAttenuationTexture()
{
    return s_AttenuationTexture;
}

Texture2D* GetHaloTexture()
{
    return s_HaloTexture;
}
}

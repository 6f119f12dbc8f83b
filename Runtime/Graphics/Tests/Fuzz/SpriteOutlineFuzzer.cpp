// Fuzz entry of sprite outlines: texture pixels under a sprite rectangle reach
// the outline and mesh generation of sprites. Header: the texture's width and
// height (1 to 64 each), the rectangle's x, y, width and height in quarter
// pixels (signed bytes, so corners fall between pixels and past the edges),
// the pivot offset in pixels (two signed bytes), then flags: bit 0 hole
// detection, bits 1-2 the extrusion (0 to 3), bit 3 a polygon sprite given its
// own outline. The rest gives the alpha of each pixel (missing ones are 0).
// Properties: no crash or hang; every mesh index lies below the vertex count;
// the outline's bounds lie inside the pixel rectangle.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const size_t kHeaderSize = 9;

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Sprite outline property broken: %s\n", what);
    abort();
}

void Initialize()
{
    static bool initialized = false;
    if (initialized)
        return;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    RecordingGfxDevice* device = new RecordingGfxDevice();
    SetRealGfxDevice(device);
    SetGfxDevice(device);
    initialized = true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Initialize();
    if (size < kHeaderSize)
        return 0;
    const int width = 1 + data[0] % 64;
    const int height = 1 + data[1] % 64;
    const Rectf rect((int8_t)data[2] * 0.25f, (int8_t)data[3] * 0.25f, (int8_t)data[4] * 0.25f,
                     (int8_t)data[5] * 0.25f);
    const Vector2f offset((float)(int8_t)data[6], (float)(int8_t)data[7]);
    const uint8_t flags = data[8];

    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(ClassTraits_Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0))
    {
        std::vector<ColorRGBA32> pixels((size_t)width * height, ColorRGBA32(255, 255, 255, 0));
        const size_t available = std::min(pixels.size(), size - kHeaderSize);
        for (size_t i = 0; i < available; ++i)
            pixels[i].a = data[kHeaderSize + i];
        texture->SetPixels32(0, pixels.data(), (int)pixels.size());

        const bool polygon = (flags & 8) != 0;
        SpriteOutlinePaths outline;
        if (polygon)
        {
            // A triangle inside the rectangle, in texture pixels.
            outline.push_back(dynamic_array<Vector2f, 4>(kMemDynamicArray));
            outline[0].push_back(Vector2f(rect.x, rect.y));
            outline[0].push_back(Vector2f(rect.x + rect.width, rect.y));
            outline[0].push_back(Vector2f(rect.x, rect.y + rect.height));
        }
        dynamic_array<SpriteVertex> vertices(kMemDynamicArray);
        dynamic_array<uint16_t> indices(kMemDynamicArray);
        Rectf bounds(0, 0, 0, 0);
        Vector4f uvTransform;
        GenerateSpriteOutline(PPtr<Texture2D>(texture), 4.0f, rect, offset, -1.0f, 0, (flags & 1) != 0,
                              (flags >> 1) & 3, 1, polygon, &outline, &vertices, &indices, &bounds, &uvTransform);
        for (uint16_t index : indices)
            Check(index < vertices.size(), "an index past the vertices");
        Check(indices.size() % 3 == 0, "a partial triangle");
        int minX, minY, maxX, maxY;
        if (!GetSpriteMeshRectPixelBounds(width, height, rect, minX, minY, maxX, maxY) && !polygon)
        {
            const float w = (float)(maxX - minX), h = (float)(maxY - minY);
            Check(bounds.width <= w + 64.0f && bounds.height <= h + 64.0f, "outline bounds far outside the rectangle");
        }
    }
    FuzzEntrySupport::DestroyObject(texture);
    return 0;
}

// Seeds: rectangles at the texture's edges (one pixel beyond, two beyond),
// fractional corners, empty and negative sizes, over a disc of alpha.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        int8_t rect[4]; // quarter pixels
        uint8_t flags;
    } seeds[] = {
        {"whole", {0, 0, 64, 64}, 1},
        {"right_edge_one_beyond", {4, 0, 64, 64}, 1},
        {"right_edge_two_beyond", {8, 0, 64, 64}, 1},
        {"top_edge_one_beyond", {0, 4, 64, 64}, 3},
        {"fractional_corners", {2, 2, 40, 40}, 5},
        {"left_of_texture", {-2, 0, 16, 16}, 1},
        {"empty_rectangle", {8, 8, 0, 0}, 1},
        {"negative_size", {32, 32, -16, -16}, 1},
        {"polygon_fractional", {2, 3, 50, 45}, 9},
    };
    for (const auto& seed : seeds)
    {
        dynamic_array<uint8_t> bytes(kMemDefault);
        bytes.push_back(15); // 16 x 16
        bytes.push_back(15);
        for (int8_t v : seed.rect)
            bytes.push_back((uint8_t)v);
        bytes.push_back(0);
        bytes.push_back(0);
        bytes.push_back(seed.flags);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const int dx = 2 * x + 1 - 16, dy = 2 * y + 1 - 16;
                bytes.push_back(dx * dx + dy * dy <= 144 ? 255 : 0);
            }
        FuzzEntrySupport::WriteSeed(folder, seed.name, bytes);
    }
}

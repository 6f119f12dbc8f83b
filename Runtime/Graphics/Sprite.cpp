#include "Runtime/Graphics/Sprite.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Geometry/SpriteMeshGenerator.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Textures/Texture2D.h"

Sprite::Sprite(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Rect(), m_Pivot(), m_PixelsToUnits(100.0f), m_Extrude(0)
{
}

Sprite::~Sprite()
{
}

SharedSpriteRenderData::SharedSpriteRenderData()
    : ThreadSharedObject(kMemSprites), vertices(kMemDynamicArray), indices(kMemDynamicArray)
{
}

uint32_t CalculateSpriteChannelMask(const ChannelAssigns& channels)
{
    const uint32_t always = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const uint32_t optional = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    return always | (channels.GetSourceMap() & optional);
}

AABB Sprite::GetBounds(const Vector2f& offset) const
{
    const Vector2f min = (Vector2f(0.0f, 0.0f) - m_Pivot) / m_PixelsToUnits + offset;
    const Vector2f max = (Vector2f(m_Rect.width, m_Rect.height) - m_Pivot) / m_PixelsToUnits + offset;
    return AABB(Vector3f((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, 0.0f),
                Vector3f((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, 0.0f));
}

void Sprite::GenerateOutline(float detail, unsigned char alphaTolerance, bool holeDetection,
                             std::vector<dynamic_array<Vector2f, 4> >& outline, int extrude)
{
    Texture2D* texture = m_Texture;
    if (texture == nullptr || !texture->HasPixelData())
    {
        ErrorStringObject("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                          "make the texture readable?",
                          GetInstanceID());
        return;
    }

    // The rectangle's pixels, rows bottom to top as the texture stores them.
    const int textureWidth = texture->GetDataWidth();
    const int textureHeight = texture->GetDataHeight();
    const int x0 = std::max(0, (int)m_Rect.x);
    const int y0 = std::max(0, (int)m_Rect.y);
    const int x1 = std::min(textureWidth, (int)m_Rect.x + (int)m_Rect.width);
    const int y1 = std::min(textureHeight, (int)m_Rect.y + (int)m_Rect.height);
    const int width = x1 - x0;
    const int height = y1 - y0;
    std::vector<ColorRGBA32> pixels;
    if (width > 0 && height > 0)
    {
        Image whole(textureWidth, textureHeight, kTexFormatRGBA32);
        if (!texture->ExtractImageImpl(&whole, ImageReference::kBlitCopy, false, 0))
        {
            ErrorStringObject("Sprite outline generation failed - could not read texture pixel data. Did you forget "
                              "to make the texture readable?",
                              GetInstanceID());
            return;
        }
        pixels.resize((size_t)width * height);
        Image part(width, height, kTexFormatRGBA32);
        part.BlitImage(whole.ClipImage(x0, y0, width, height), ImageReference::kBlitCopy);
        for (int y = 0; y < height; ++y)
            memcpy(&pixels[(size_t)y * width], part.GetRowPtr(y), (size_t)width * 4);
    }

    const float d = detail >= 0.0f ? 1.0f - std::min(detail, 1.0f) : detail;
    const unsigned int e = extrude < 0 ? m_Extrude : (unsigned int)extrude;
    const unsigned int dilation = e == 0 ? 1u : std::min(e, 32u);

    SpriteMeshGenerator generator;
    if (!pixels.empty())
        generator.MakeShape(pixels.data(), width, height, d, alphaTolerance, holeDetection, dilation, 1.0f, 1);

    outline.clear();
    const int count = (int)generator.GetPaths().size();
    for (int i = 0; i < count; ++i)
    {
        const SpriteMeshGenerator::path path = generator.GetOptimizedPath(i);
        dynamic_array<Vector2f, 4> points;
        points.reserve(path.m_path.size());
        for (const SpriteMeshGenerator::vertex& v : path.m_path)
            points.push_back((v.p - m_Pivot) / m_PixelsToUnits);
        outline.push_back(std::move(points));
    }
}

IMPLEMENT_OBJECT_CLASS(Sprite, Sprite)

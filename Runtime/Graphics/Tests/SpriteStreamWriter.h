#pragma once

// Stored sprites built byte by byte from the documented streamed layout, for
// tests and fuzz seeds: the name, rectangle, offset, border, scale, extrusion
// and polygon flag, then the render data with its mesh (positions only).

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Textures/Texture2D.h"

struct StoredSprite
{
    std::string name = "Fixture";
    float rect[4] = {0, 0, 0, 0};
    float offset[2] = {0, 0};
    float border[4] = {0, 0, 0, 0};
    float pixelsToUnits = 100.0f;
    uint32_t extrude = 0;
    bool isPolygon = false;
    /// File and path IDs of the texture and the alpha texture.
    int32_t textureFileID = 0;
    int64_t texturePathID = 0;
    int32_t alphaFileID = 0;
    int64_t alphaPathID = 0;
    /// x, y, z per vertex.
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    float textureRect[4] = {0, 0, 0, 0};
    float textureRectOffset[2] = {0, 0};
    uint32_t settingsRaw = 0;
    float uvTransform[4] = {1, 0, 1, 0};
};

/// The streamed image of a sprite, in the given byte order.
inline std::vector<uint8_t> WriteStoredSprite(const StoredSprite& sprite, bool bigEndian = false)
{
    ByteStreamBuilder b(bigEndian);
    b.String(sprite.name).Align();
    for (float v : sprite.rect)
        b.Float(v);
    for (float v : sprite.offset)
        b.Float(v);
    for (float v : sprite.border)
        b.Float(v);
    b.Float(sprite.pixelsToUnits).UInt(sprite.extrude).Byte(sprite.isPolygon ? 1 : 0).Align();
    b.Int(sprite.textureFileID).Int64(sprite.texturePathID);
    b.Int(sprite.alphaFileID).Int64(sprite.alphaPathID);
    b.Int((int32_t)(sprite.positions.size() / 3));
    for (size_t i = 0; i + 2 < sprite.positions.size(); i += 3)
        b.Float(sprite.positions[i]).Float(sprite.positions[i + 1]).Float(sprite.positions[i + 2]);
    b.Int((int32_t)sprite.indices.size());
    for (uint16_t index : sprite.indices)
        b.Value(index);
    b.Align();
    for (float v : sprite.textureRect)
        b.Float(v);
    for (float v : sprite.textureRectOffset)
        b.Float(v);
    b.UInt(sprite.settingsRaw);
    for (float v : sprite.uvTransform)
        b.Float(v);
    b.Align();
    return b.GetBytes();
}

/// A 64 x 32 quad sprite at (10, 20), pivot centred, 100 pixels per unit.
inline StoredSprite QuadStoredSprite()
{
    StoredSprite s;
    const float r[4] = {10, 20, 64, 32};
    std::copy(r, r + 4, s.rect);
    s.positions = {-0.32f, 0.16f, 0, 0.32f, 0.16f, 0, -0.32f, -0.16f, 0, 0.32f, -0.16f, 0};
    s.indices = {0, 1, 2, 2, 1, 3};
    std::copy(r, r + 4, s.textureRect);
    const float t[4] = {100, 42, 100, 36};
    std::copy(t, t + 4, s.uvTransform);
    return s;
}

/// Stand-ins of the layout of files whose sprite vertices also stored their
/// texture coordinate ("SpriteVertex" version 1): their type tree and
/// streamed bytes make stored sprites of that form.
struct OldSpriteVertex
{
    Vector3f pos;
    Vector2f uv;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};

struct OldRenderData
{
    PPtr<Texture2D> texture, alphaTexture;
    std::vector<OldSpriteVertex> vertices;
    std::vector<uint16_t> indices;
    Rectf textureRect;
    Vector2f textureRectOffset;
    uint32_t settingsRaw = 0;
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(alphaTexture, "alphaTexture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Align();
        transfer.Transfer(textureRect, "textureRect");
        transfer.Transfer(textureRectOffset, "textureRectOffset");
        transfer.Transfer(settingsRaw, "settingsRaw");
        transfer.Transfer(uvTransform, "uvTransform");
    }
};

struct OldStoredSprite
{
    std::string name = "Old";
    Rectf rect = Rectf(0, 0, 8, 8);
    Vector2f offset;
    Vector4f border;
    float pixelsToUnits = 1.0f;
    uint32_t extrude = 0;
    bool isPolygon = false;
    OldRenderData rd;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(rect, "m_Rect");
        transfer.Transfer(offset, "m_Offset");
        transfer.Transfer(border, "m_Border");
        transfer.Transfer(pixelsToUnits, "m_PixelsToUnits");
        transfer.Transfer(extrude, "m_Extrude");
        transfer.Transfer(isPolygon, "m_IsPolygon");
        transfer.Align();
        transfer.Transfer(rd, "m_RD");
        transfer.Align();
    }
};

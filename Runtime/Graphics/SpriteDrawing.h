#pragma once

// Drawing a sprite's mesh with the shader state the caller has set.

class ChannelAssigns;
class Sprite;
class SharedSpriteRenderData;
struct ColorRGBAf;

namespace DrawUtil
{
/// Draws a sprite's mesh through the dynamic vertex buffer in colour.
void DrawSpriteRaw(const ChannelAssigns& channels, Sprite& sprite, const ColorRGBAf& color);
/// Draws geometry the caller holds a reference to.
void DrawSharedSprite(const ChannelAssigns& channels, const SharedSpriteRenderData& geometry, const ColorRGBAf& color);
}

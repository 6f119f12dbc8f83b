/*
 * Turns strings into meshes and keeps the results in one shared list, so a repeated request with
 * equal inputs gets the finished mesh instead of a new layout. Get searches that list and on a
 * miss fills in a new generator, whose Generate runs NativeTextGenerator; SetMeshData then copies
 * vertices, indices, bounds and carets back into the generator. The placement and caret queries
 * work from those stored results and the font's line metrics. GarbageCollect and Flush delete
 * generators, so a pointer from Get must not be kept across either of them.
 */
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextGenerator.h"

namespace TextRenderingPrivate
{
// Anchors run row by row, left to right, so each entry is the anchor modulo 3: kMiddleRight (5)
// gives 2, right.
const int kTextAnchorToAlignment[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};

namespace
{
struct GeneratorList
{
    std::vector<TextMeshGenerator*> generators;
};
RuntimeStatic<GeneratorList> s_Generators(kMemUtility, true, "TextMeshGenerators");

Font* gDefaultFont = nullptr;
bool gDefaultFontLookedUp = false;

// Lengths are compared first so that memcmp stays inside both buffers. Two empty strings match
// without their text pointers being read.
bool SameText(const UTF16String& a, const UTF16String& b)
{
    return a.length == b.length && (a.length == 0 || std::memcmp(a.text, b.text, sizeof(uint16_t) * a.length) == 0);
}

// A generator last used in frame 10 survives a collection in frame 15 and is deleted by one in
// frame 16.
const int kFramesUntilUnused = 6;
// A multiple of four, so the cut falls between quads, and the highest vertex number, 65531, still
// fits the 16-bit indices.
const int kVertexLimit = 65532;
}

Font* GetDefaultFont()
{
    // The flag is set only by a successful lookup, so a failed one is tried again on the next
    // call. After success the pointer is returned without another check, until ResetDefaultFont
    // clears both.
    if (!gDefaultFontLookedUp)
    {
        Object* resource = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf");
        gDefaultFont = resource != nullptr && resource->IsDerivedFrom(Font::GetClassIDStatic())
                           ? static_cast<Font*>(resource) : nullptr;
        gDefaultFontLookedUp = gDefaultFont != nullptr;
    }
    return gDefaultFont;
}

void ResetDefaultFont()
{
    gDefaultFont = nullptr;
    gDefaultFontLookedUp = false;
}

TextMeshGenerator::~TextMeshGenerator()
{
    // The generator owns its mesh: whoever took m_Mesh from it loses the mesh when the generator
    // is collected or flushed.
    DestroySingleObject(m_Mesh);
}

const std::vector<TextMeshGenerator*>& TextMeshGenerator::GetGenerators()
{
    return s_Generators->generators;
}

// The inputs are normalised before the search, because the stored fields hold normalised values. A
// dynamic font asked for at size 800 is stored as 500, and the next request for 800 is cut to 500
// too and finds it.
TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, float snapScale, int fontSize,
                                          int fontStyle)
{
    if (font == nullptr)
        font = GetDefaultFont();
    if (font == nullptr)
        return nullptr;
    bool overrides = false;
    if (!font->IsDynamic())
    {
        overrides = fontSize != 0 || fontStyle != 0;
        fontSize = 0;
        fontStyle = 0;
    }
    fontSize = std::min(fontSize, 500);
    // With kDontCare there is no anchor to derive from, so kAuto stays as it is and is stored and
    // passed to the layout.
    if (anchor >= 0 && anchor <= 8 && alignment == kAuto)
        alignment = kTextAnchorToAlignment[anchor];

    const unsigned int frame = GetRenderedFrameCount();
    std::vector<TextMeshGenerator*>& list = s_Generators->generators;
    for (TextMeshGenerator* generator : list)
    {
        // kDontCare accepts an entry with whatever anchor and alignment it was made with. Floats
        // are compared exactly, so a wrap width that differs in its last bit causes a new layout.
        // The colour belongs to the key because it is baked into the vertices.
        if (generator->m_Font == font->GetInstanceID() &&
            (anchor == kDontCare || (generator->m_Anchor == anchor && generator->m_Alignment == alignment)) &&
            generator->m_WrapWidth == wrapWidth && generator->m_TabSize == tabSize &&
            generator->m_LineSpacing == lineSpacing && SameText(generator->m_UTF16Text, text) &&
            generator->m_FontSize == fontSize && generator->m_SnapScale == snapScale &&
            generator->m_FontStyle == fontStyle && generator->m_RichText == richText &&
            generator->m_PixelCorrect == pixelCorrect && generator->m_Color.r == color.r &&
            generator->m_Color.g == color.g && generator->m_Color.b == color.b && generator->m_Color.a == color.a)
        {
            generator->m_LastUsedFrame = (int)frame;
            return generator;
        }
    }

    // Warned about on a miss only, so text that is found in the cache does not log again with each
    // request.
    if (overrides)
    {
        DebugStringToFile("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__,
                          __LINE__, 512, font->GetInstanceID());
    }
    TextMeshGenerator* generator = new (kMemUtility, 16, __FILE__, __LINE__) TextMeshGenerator();
    generator->m_Font = font->GetInstanceID();
    // Stored as upper left, so GetTextOffset has a real anchor to work with.
    generator->m_Anchor = anchor == kDontCare ? 0 : anchor;
    generator->m_PixelCorrect = pixelCorrect;
    generator->m_WrapWidth = wrapWidth;
    generator->m_Alignment = alignment;
    generator->m_LineSpacing = lineSpacing;
    generator->m_TabSize = tabSize;
    generator->m_RichText = richText;
    generator->m_FontSize = fontSize;
    generator->m_SnapScale = snapScale;
    generator->m_FontStyle = fontStyle;
    generator->m_Color = color;
    generator->m_UTF16Text = text;
    // Generate reads the fields set above, so all of them must be in place first.
    generator->Generate();
    generator->m_LastUsedFrame = (int)frame;
    list.push_back(generator);
    return generator;
}

// Resolves the font by its instance ID. If that yields nothing, the generator keeps a null mesh
// and no carets, which the cursor queries allow for.
void TextMeshGenerator::Generate()
{
    PPtr<Font> reference;
    reference.SetInstanceID(m_Font);
    Font* font = reference;
    if (font == nullptr)
        return;
    // Empty quads (spaces, tags, line breaks) carry the vertex default into the mesh.
    dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
    UI::UIVertex initial;
    initial.normal = Vector3f(0.0f, 0.0f, -1.0f);
    initial.color = ColorRGBA32(255, 255, 255, 255);
    initial.tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
    // Four vertices for each character and one spare quad: 10 characters make 44 vertices.
    vertices.resize_initialized(4 * ((size_t)m_UTF16Text.length + 1), initial);

    // The wrap width limits lines while FLT_MAX leaves the height open. The tab size loses its
    // fraction here, so 4.9 lays out as 4.
    NativeTextGenerator layout(m_UTF16Text, *font, m_Color, m_FontSize, 1.0f, Vector2f(m_WrapWidth, FLT_MAX),
                               m_RichText, m_FontStyle, m_LineSpacing, m_Alignment, (int)m_TabSize, m_PixelCorrect,
                               m_SnapScale, 1.0f, true, false, false, &vertices);
    layout.Setup();
    layout.ProcessString();
    // The bounds must be stored before SetMeshData, which reads them from the target to set the
    // mesh's bounds.
    m_Bounds = layout.GetBounds();
    layout.SetMeshData(*this);
}

Mesh* NewHiddenTextMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(61);
    return mesh;
}

void NativeTextGenerator::SetMeshData(TextMeshGenerator& target) const
{
    Mesh* mesh = target.m_Mesh;
    if (mesh == nullptr)
    {
        mesh = NewHiddenTextMesh();
        mesh->MarkInternal();
        target.m_Mesh = mesh;
    }
    else
    {
        // An existing mesh is emptied and refilled, so pointers to it stay good.
        mesh->Clear(true);
    }

    // Keeps the count between 0 and the limit: 70000 vertices become 65532.
    const int count = std::min(std::max(m_VertexCount, 0), kVertexLimit);
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    mesh->ResizeVertices((size_t)count, channels);
    // The colours were written in the device's order: the mesh records it without converting.
    mesh->SwizzleVertexColorsIfNeeded(false);

    const VertexData& data = mesh->GetVertexData();
    uint8_t* positions = data.GetChannelPointer(kShaderChannelVertex);
    uint8_t* colors = data.GetChannelPointer(kShaderChannelColor);
    uint8_t* uvs = data.GetChannelPointer(kShaderChannelTexCoord0);
    // Each channel is walked with the stride of its own stream, so the copy works whether the
    // channels are interleaved or stored apart.
    const size_t positionStride = data.GetStream(data.GetStreamIndex(kShaderChannelVertex)).stride;
    const size_t colorStride = data.GetStream(data.GetStreamIndex(kShaderChannelColor)).stride;
    const size_t uvStride = data.GetStream(data.GetStreamIndex(kShaderChannelTexCoord0)).stride;
    const UI::UIVertex* source = m_Vertices->data();
    for (int i = 0; i < count; ++i)
    {
        // The normals and tangents of the source vertices are left behind, as the mesh was sized
        // without those channels.
        std::memcpy(positions + i * positionStride, &source[i].position, sizeof(Vector3f));
        std::memcpy(colors + i * colorStride, &source[i].color, sizeof(ColorRGBA32));
        std::memcpy(uvs + i * uvStride, &source[i].uv0, sizeof(Vector2f));
    }

    // Every material gets a submesh, even one without indices, so submesh numbers keep matching
    // material slots.
    mesh->SetSubMeshCount((unsigned)m_MaterialCount, false);
    for (int slot = 0; slot < m_MaterialCount && slot < kMaxMaterials; ++slot)
    {
        const dynamic_array<uint16_t>& indices = m_Indices[slot];
        if (!indices.empty())
            mesh->SetIndicesComplex(indices.data(), (unsigned)indices.size(), (unsigned)slot, kPrimitiveTriangles,
                                    Mesh::k16BitIndices);
    }

    // Turns corner and size into centre and half size: x 10 and width 40 give centre 30 and extent
    // 20. The text is flat, so depth is 0.
    const Rectf& b = target.m_Bounds;
    mesh->SetBounds(AABB(Vector3f((2 * b.x + b.width) / 2, (2 * b.y + b.height) / 2, 0.0f),
                         Vector3f(b.width / 2, b.height / 2, 0.0f)));
    mesh->SetChannelsDirty(channels, true);

    // The layout object goes away after Generate, so the carets are copied for later cursor
    // queries.
    target.m_CursorPos.assign(m_CursorPositions.begin(), m_CursorPositions.end());
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& r) const
{
    // Only the text's height enters the offset; horizontally it is the left edge, centre or right
    // edge of r. With r.y 10, r.height 100 and H 40, the upper anchors give 10, the middle ones 40
    // and the lower ones 70.
    const float H = m_Bounds.height;
    Vector2f offset;
    switch (m_Anchor)
    {
        case kUpperLeft: offset = Vector2f(r.x, r.y); break;
        case kUpperCenter: offset = Vector2f(r.x + r.width * 0.5f, r.y); break;
        case kUpperRight: offset = Vector2f(r.x + r.width, r.y); break;
        case kMiddleLeft: offset = Vector2f(r.x, (2 * r.y + r.height - H) * 0.5f); break;
        case kMiddleCenter: offset = Vector2f(r.x + r.width * 0.5f, (2 * r.y + r.height - H) * 0.5f); break;
        case kMiddleRight: offset = Vector2f(r.x + r.width, (2 * r.y + r.height - H) * 0.5f); break;
        case kLowerLeft: offset = Vector2f(r.x, r.y + r.height - H); break;
        case kLowerCenter: offset = Vector2f((2 * r.x + r.width) * 0.5f, r.y + r.height - H); break;
        case kLowerRight: offset = Vector2f(r.x + r.width, r.y + r.height - H); break;
        default: offset = Vector2f(0.0f, 0.0f); break;
    }
    // Rounds to whole pixels with halves going up: 10.5 becomes 11 and -0.5 becomes 0.
    if (m_PixelCorrect)
        offset = Vector2f(std::floor(offset.x + 0.5f), std::floor(offset.y + 0.5f));
    return offset;
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rect, int index) const
{
    index = std::max(index, 0);
    index = std::min(index, m_UTF16Text.length);
    // Index 16383 is the first to get here, since 16383 * 4 + 4 is 65536. The wide type keeps the
    // product from overflowing.
    if ((long long)index * 4 + 4 >= 65536)
        index = NativeTextGenerator::kMaxCharacters;
    // The carets were cut with the text: an index past them takes the last one.
    if (m_CursorPos.empty())
        return GetTextOffset(rect);
    // Must follow the empty check, or the upper limit would be -1.
    index = std::min(index, (int)m_CursorPos.size() - 1);
    const Vector2f offset = GetTextOffset(rect);
    return Vector2f(m_CursorPos[index].x + offset.x, m_CursorPos[index].y + offset.y);
}

// A binary search over the carets, which relies on their order: down the lines, then left to
// right. A caret accepts a point within its line's height and between the midpoints to its
// neighbours. With carets at 0, 10 and 20, x 14 lies between 5 and 15 and gives index 1.
int TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f offset = GetTextOffset(rect);
    const Vector2f p(point.x - offset.x, point.y - offset.y);
    PPtr<Font> reference;
    reference.SetInstanceID(m_Font);
    const Font* font = reference;
    float L = 0.0f;
    if (font != nullptr)
    {
        // Scales the font's line spacing to the requested size: spacing 18 at font size 16 becomes
        // 36 at size 32. A zero on either side takes the spacing unscaled, which also avoids
        // dividing by zero.
        L = m_FontSize == 0 || font->m_FontSize == 0
                ? font->m_LineSpacing
                : std::min(m_FontSize, 500) * font->m_LineSpacing / font->m_FontSize;
    }
    if (m_PixelCorrect)
        L = std::floor(L + 0.5f);

    const int n = (int)m_CursorPos.size();
    int lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) >> 1;
        const Vector2f caret = m_CursorPos[mid];
        if (caret.y <= p.y - L)
        {
            lo = mid + 1;
        }
        else if (p.y < caret.y)
        {
            hi = mid - 1;
        }
        else
        {
            const Vector2f& next = m_CursorPos[mid + 1 < n ? mid + 1 : mid];
            // At the end of a line the neighbour is placed far to the right, so a point beyond the
            // last character still selects this line's last caret. The -10000 below does the same
            // at the line's start.
            const float nextX = next.y == caret.y ? next.x : 10000.0f;
            if (p.x > (caret.x + nextX) * 0.5f)
            {
                lo = mid + 1;
                continue;
            }
            const Vector2f& previous = m_CursorPos[mid > 0 ? mid - 1 : 0];
            const float previousX = previous.y == caret.y ? previous.x : -10000.0f;
            if ((caret.x + previousX) * 0.5f <= p.x)
                return mid;
            hi = mid - 1;
        }
    }
    // When no caret accepts the point, hi is the last one before it. An empty list or a point
    // above the text leaves -1, which becomes 0.
    return std::max(hi, 0);
}

void TextMeshGenerator::GarbageCollect()
{
    std::vector<TextMeshGenerator*>& list = s_Generators->generators;
    const int frame = (int)GetRenderedFrameCount();
    // Walks backwards so that erasing an entry shifts only those already visited.
    for (size_t i = list.size(); i-- > 0;)
    {
        if (frame - list[i]->m_LastUsedFrame >= kFramesUntilUnused)
        {
            TextMeshGenerator* generator = list[i];
            list.erase(list.begin() + (ptrdiff_t)i);
            delete_internal(generator, kMemUtility);
        }
    }
}

void TextMeshGenerator::Flush()
{
    // Does not create the list just to empty it, so a flush before any text was drawn does
    // nothing.
    GeneratorList* cache = s_Generators.GetIfCreated();
    if (cache == nullptr)
        return;
    std::vector<TextMeshGenerator*>& list = cache->generators;
    while (!list.empty())
    {
        TextMeshGenerator* generator = list.back();
        // Removed before deletion, so the list does not hold a dead pointer while the destructor
        // runs.
        list.pop_back();
        delete_internal(generator, kMemUtility);
    }
}
}

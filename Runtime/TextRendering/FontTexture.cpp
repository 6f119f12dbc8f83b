// The dynamic glyph atlas: glyphs packed into square cells of one Alpha8
// texture, the texture cleared, grown and refilled when it is full.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextureFormats/Blitter.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextRenderingPrivate
{
// Counts the ApplyToMeshes calls now running from CacheFontForText, so that a rebuild nested
// inside one leaves the rebuilt callback to the outermost call.
int s_RecursionDepth = 0;

namespace
{
// Bound of stored padding and spacing (texels), far above any texture side.
const int kMaxGlyphExtra = 1 << 20;

// Doubles from 1 until it reaches the value: 52 gives 64, and 64 stays 64. Zero and negative
// values give 1, and the result stops at 2^31.
unsigned int NextPowerOfTwo(long long value)
{
    unsigned long long result = 1;
    while ((long long)result < value && result < (1ULL << 31))
        result <<= 1;
    return (unsigned int)result;
}

unsigned int MaxTextureSide()
{
    return (unsigned int)std::max(0, std::min(GetGraphicsCaps().maxTextureSize, 4096));
}

bool UsesCPUPath()
{
    return GetGraphicsCaps().updatesTexturesThroughImage;
}

TextureColorSpace UploadColorSpace(const Texture2D& texture)
{
    return GetActiveColorSpace() == kLinearColorSpace ? texture.GetStoredColorSpace() : (TextureColorSpace)0;
}

Texture2D* AsTexture2D(const PPtr<Texture>& reference)
{
    if (reference.GetInstanceID() == 0)
        return nullptr;
    Texture* texture = reference;
    if (texture == nullptr || !texture->IsDerivedFrom(Texture2D::GetClassIDStatic()))
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

/// Blits the pixels at (x, y) of the texture's store, when it keeps one.
void BlitIntoStore(Texture2D& texture, const ImageReference& pixels, int x, int y)
{
    ImageReference image;
    if (texture.GetWriteImageReference(&image, 0, 0))
        prcore::BlitImage(pixels, image, x, y);
}

/// Writes pixels (width × height, rows of pitch bytes) at (x, y) of the atlas.
/// The texture's store, when it keeps one (always on the CPU path; a readable
/// texture on the device path), gets them too: it is what any upload of the
/// texture sends, so it must hold what the device shows.
void WriteGlyphPixels(Texture2D& texture, const uint8_t* pixels, int pitch, int height, int x, int y)
{
    // The pitch doubles as the image width, so rows must be tightly packed; AddCharacterToTexture
    // repacks glyphs whose pitch exceeds their width.
    BlitIntoStore(texture, ImageReference(pitch, height, pitch, kTexFormatAlpha8, const_cast<uint8_t*>(pixels)), x, y);
    // No upload per glyph here: CacheFontForText sends the whole store once after its last glyph.
    if (UsesCPUPath())
        return;
    if (IsGfxDevice())
    {
        GetGfxDevice().UploadTextureSubData2D(texture.GetTextureID(), pixels, pitch * height, 0, x, y, pitch, height,
                                              kTexFormatAlpha8, UploadColorSpace(texture));
    }
}
}

// Positions and rectangles are relative to the current cell, so this runs whenever packing moves
// to another cell or the atlas is cleared. The cursor is aimed again because clearing invalidated
// it.
void Font::ResetPackingData()
{
    m_TexturePositions.clear();
    m_IntRects.clear();
    m_TexturePositions.insert(TexturePosition{0, 0});
    m_TexturePositionCursor = m_TexturePositions.begin();
}

// Compares with each rectangle placed in the current cell. Edges may touch: beside a glyph
// covering x from 0 to 10, a new one at x = 10 is free, since 10 > 10 fails.
bool Font::IsRectFree(const IntRect& r) const
{
    if (r.x < 0 || r.y < 0 || (long long)r.x + r.width > (long long)m_CellSize ||
        (long long)r.y + r.height > (long long)m_CellSize)
        return false;
    for (const IntRect& u : m_IntRects)
    {
        if (u.x + u.width > r.x && u.y < r.y + r.height && u.x < r.x + r.width && u.y + u.height > r.y)
            return false;
    }
    return true;
}

// Doubles the shorter side, or the height when both are equal: 256×256, 256×512, 512×512. Only the
// numbers change; ResetCachedTexture must follow to check the size limit, recreate the texture and
// drop uvs computed for the old size.
void Font::GrowTexture(int size)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // The cell side is at least four times the glyph size, rounded up: size 40 gives 160, then
    // 256, unless the width is smaller. Size 0 does not enlarge the cell.
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, NextPowerOfTwo(4LL * size)));
}

void Font::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, unsigned int character,
                                 bool flipped, int size, unsigned int style)
{
    CharacterInfo info;
    info.index = character - (unsigned int)m_AsciiStartOffset;
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    // Zero stands for the font's own size. CacheFontForText makes the same substitution before its
    // lookup; if the two differed, the glyph would be missed and added again.
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = GetRenderedFrameCount();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    AddRectToCache(info);
}

// Rasterises a glyph, finds it a free spot in the current or a later cell, writes its pixels and
// records its uv. A glyph without a bitmap still takes a spot and gets an entry. False means that
// no spot was found and nothing was recorded.
bool Font::AddCharacterToTexture(unsigned int character, int size, float scale, unsigned int style)
{
    unsigned int width = 0, height = 0, pitch = 0;
    Rectf rect;
    float advance = 0.0f;
    const uint8_t* bitmap =
        GetCharacterBitmap(width, height, pitch, rect, advance, character, size, scale, m_DefaultStyle | style);
    if (bitmap == nullptr)
    {
        // A missing bitmap with a nonzero size loses its advance, while an empty glyph such as a
        // space keeps it.
        if (width * height != 0)
            advance = 0.0f;
        width = height = pitch = 0;
    }

    // Wide glyphs are stored transposed, so that cells fill along their height.
    bool flipped = false;
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    const uint8_t* pixels = bitmap;
    if (bitmap != nullptr && width > height)
    {
        converted.resize_uninitialized((size_t)width * height);
        for (unsigned int y = 0; y < height; ++y)
        {
            // Source pixel (x, y) lands in row width - 1 - x, column height - 1 - y. For a 3×2
            // glyph, (0, 0) goes to index 5, the last, and (2, 1) to index 0.
            for (unsigned int x = 0; x < width; ++x)
                converted[(size_t)(width - 1 - x) * height + (height - 1 - y)] = bitmap[(size_t)y * pitch + x];
        }
        std::swap(width, height);
        pitch = width;
        flipped = true;
        pixels = converted.data();
    }
    else if (bitmap != nullptr && pitch > width)
    {
        converted.resize_uninitialized((size_t)width * height);
        for (unsigned int y = 0; y < height; ++y)
            std::memcpy(&converted[(size_t)y * width], bitmap + (size_t)y * pitch, width);
        pitch = width;
        pixels = converted.data();
    }

    // Stored padding and spacing can be anything: sizes are bounded so that no sum overflows.
    const int p = std::max(-kMaxGlyphExtra, std::min(m_CharacterPadding, kMaxGlyphExtra));
    const int spacing = std::max(-kMaxGlyphExtra, std::min(m_CharacterSpacing, kMaxGlyphExtra));
    rect.x -= p;
    // Lowering the height while raising y widens a quad of negative height at both ends: with p =
    // 1, y = 10 and height = -8 become 11 and -10.
    rect.y += p;
    rect.width += 2 * p;
    rect.height -= 2 * p;
    // Spacing enlarges only the reserved rectangle, as a gap between glyphs; padding also enters
    // the vertex rectangle and the uv.
    const int w = (int)width + spacing + 2 * p;
    const int h = (int)height + spacing + 2 * p;

    const unsigned int cellsX = m_CellSize != 0 ? m_TexWidth / m_CellSize : 0;
    const unsigned int cellsY = m_CellSize != 0 ? m_TexHeight / m_CellSize : 0;
    const unsigned long long cellCount = (unsigned long long)cellsX * cellsY;
    TexturePositions::iterator found = m_TexturePositions.end();
    // Searches from the cursor to the end, then the whole set if the cursor was not at its start.
    // Failing that, it moves to the next cell with empty packing data; earlier cells are not
    // revisited until the atlas is reset.
    for (;;)
    {
        const bool fromStart = m_TexturePositionCursor == m_TexturePositions.begin();
        for (auto it = m_TexturePositionCursor; it != m_TexturePositions.end(); ++it)
        {
            if (IsRectFree(IntRect{it->x, it->y, w, h}))
            {
                found = it;
                break;
            }
        }
        if (found == m_TexturePositions.end() && !fromStart)
        {
            m_TexturePositionCursor = m_TexturePositions.begin();
            for (auto it = m_TexturePositionCursor; it != m_TexturePositions.end(); ++it)
            {
                if (IsRectFree(IntRect{it->x, it->y, w, h}))
                {
                    found = it;
                    break;
                }
            }
        }
        if (found != m_TexturePositions.end())
            break;
        if ((unsigned long long)m_CellIndex + 1 >= cellCount)
            return false;
        ++m_CellIndex;
        ResetPackingData();
    }

    int x = found->x, y = found->y;
    // Candidates are corners left by placed rectangles, so sliding left and then up closes gaps
    // beside smaller neighbours. The bound of 2 ends a slide at 1 at the lowest.
    while (x >= 2 && IsRectFree(IntRect{x - 1, y, w, h}))
        --x;
    while (y >= 2 && IsRectFree(IntRect{x, y - 1, w, h}))
        --y;

    m_IntRects.push_back(IntRect{x, y, w, h});
    // Must come before the erase, which invalidates found. The cursor also has to outlive the
    // inserts below, so the container must keep iterators to other elements valid.
    m_TexturePositionCursor = std::next(found);
    m_TexturePositions.erase(found);
    m_TexturePositions.insert(TexturePosition{x + w, y});
    m_TexturePositions.insert(TexturePosition{x, y + h});

    // Turns the cell index into a column and a row, given cells that divide the width evenly:
    // index 5 with cells of 128 in a width of 512 gives 640, hence a cell corner at (128, 128).
    const unsigned long long cellStart = (unsigned long long)m_CellIndex * m_CellSize;
    const int X = (int)(cellStart % m_TexWidth) + x;
    const int Y = (int)(cellStart / m_TexWidth * m_CellSize) + y;

    // Only a glyph that lies inside the texture is written (odd padding could place it outside).
    const long long right = (long long)X + p + pitch, bottom = (long long)Y + p + height;
    if (pixels != nullptr && X + p >= 0 && Y + p >= 0 && right <= (long long)m_TexWidth &&
        bottom <= (long long)m_TexHeight)
    {
        if (Texture2D* texture = AsTexture2D(m_Texture))
            WriteGlyphPixels(*texture, pixels, (int)pitch, (int)height, X + p, Y + p);
    }

    // Leaves the spacing out and starts at the far edge with a negative height: Y = 64, height 20
    // and p = 1 in a texture 256 high give 86/256 and -22/256.
    const Rectf uv((float)X / m_TexWidth, (float)(Y + (int)height + 2 * p) / m_TexHeight,
                   (float)((int)width + 2 * p) / m_TexWidth, -(float)((int)height + 2 * p) / m_TexHeight);
    AddCharacterInfoEntry(uv, rect, advance, character, flipped, size, style);
    return true;
}

// Forgets the cached glyphs, makes the texture match m_TexWidth × m_TexHeight, fills it with zeros
// and restarts packing at cell 0, so callers have to add their glyphs again. False means that the
// size exceeds the limit, there is no Texture2D, or its initialisation failed.
bool Font::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    m_CharacterRects.clear();
    CacheRects();

    const unsigned int maxSide = MaxTextureSide();
    if (m_TexWidth > maxSide || m_TexHeight > maxSide)
    {
        const std::string message =
            Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single "
                   "texture (max size %i). Try using less text or a smaller font size.",
                   GetName(), (int)maxSide);
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1, GetInstanceID());
        // With the sides back at the limit, a later call can pass this check again.
        m_TexWidth = maxSide;
        m_TexHeight = maxSide;
        return false;
    }

    Texture2D* texture = AsTexture2D(m_Texture);
    if (texture == nullptr)
        return false;
    const bool cpuPath = UsesCPUPath();
    if (cpuPath)
        texture->SetIsReadable(true);
    else
        texture->SetIsUnreloadable(true);

    bool recreate = texture->GetDataWidth() != (int)m_TexWidth || texture->GetDataHeight() != (int)m_TexHeight ||
                    !texture->IsUploaded();
    if (IsGfxDevice())
    {
        const int renderer = GetGfxDevice().GetRenderer();
        recreate = recreate || renderer == 8 || renderer == 11 || renderer == 16 || renderer == 17;
    }
    if (recreate)
    {
        if (!texture->InitTexture((int)m_TexWidth, (int)m_TexHeight, kTexFormatAlpha8, 0, 1, -1, 0))
            return false;
        texture->UpdateImageData();
    }

    // The clearing buffer lives on the stack when it is small.
    const size_t bytes = (size_t)m_TexWidth * m_TexHeight;
    uint8_t stackBuffer[2000];
    uint8_t* zeros = stackBuffer;
    // From 2000 bytes on the buffer is allocated: 32×32 needs 1024 and stays on the stack, 64×64
    // needs 4096 and does not.
    if (bytes >= sizeof(stackBuffer))
        zeros = (uint8_t*)malloc_internal(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    std::memset(zeros, 0, bytes);
    // The store is cleared on both paths: on the device path a readable
    // texture keeps one too, and its own upload (its awakening after the
    // font's when both are in one file, a reload) would otherwise put the
    // pixels it held back over the cleared atlas.
    BlitIntoStore(*texture, ImageReference((int)m_TexWidth, (int)m_TexHeight, (int)m_TexWidth, kTexFormatAlpha8, zeros),
                  0, 0);
    if (cpuPath)
    {
        texture->UpdateImageData();
    }
    else if (IsGfxDevice())
    {
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, (int)bytes, 0, 0, 0, (int)m_TexWidth,
                                              (int)m_TexHeight, kTexFormatAlpha8, UploadColorSpace(*texture));
    }
    if (zeros != stackBuffer)
        free_alloc_internal(zeros, kMemTempAlloc);

    ResetPackingData();
    m_CellIndex = 0;
    // Font size 16 asks for cells of at least 128, capped by the width. A cell enlarged by
    // GrowTexture is not shrunk back to this minimum.
    m_CellSize = std::min(m_TexWidth, std::max(m_CellSize, NextPowerOfTwo(8LL * m_FontSize)));
    return true;
}

// Replaces the arguments with new arrays holding the text first, then the glyphs used this frame,
// so that a refill also restores what other text shows. The caller frees them with kMemTempAlloc;
// the array passed in is left alone. It must run before ResetCachedTexture discards the entries.
void Font::CollectAllUsedCharacters(uint16_t*& chars, int& length, int*& sizes, unsigned int*& styles) const
{
    const unsigned int frame = GetRenderedFrameCount();
    // Unset ASCII slots are no glyphs, whatever their frame stamp.
    auto used = [frame](const CharacterInfo& info) { return info.index != 0xFFFFFFFF && info.lastUsedFrame == frame; };
    int count = 0;
    for (const CharacterInfo& info : m_AsciiCharacterInfo)
        count += used(info) ? 1 : 0;
    for (const CharacterInfo& info : m_CharacterInfoCache)
        count += used(info) ? 1 : 0;

    const int total = length + count;
    uint16_t* newChars = (uint16_t*)malloc_internal(sizeof(uint16_t) * std::max(total, 1), 16, kMemTempAlloc, 0,
                                                    __FILE__, __LINE__);
    int* newSizes = (int*)malloc_internal(sizeof(int) * std::max(total, 1), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    unsigned int* newStyles = (unsigned int*)malloc_internal(sizeof(unsigned int) * std::max(total, 1), 16,
                                                             kMemTempAlloc, 0, __FILE__, __LINE__);
    for (int i = 0; i < length; ++i)
    {
        newChars[i] = chars[i];
        // Size -1 marks a character of the text, whose size and style come from the format walk;
        // the glyphs appended after the text carry their own.
        newSizes[i] = -1;
        newStyles[i] = 0xFFFFFFFF;
    }
    int k = length;
    auto append = [&](const CharacterInfo& info) {
        if (!used(info))
            return;
        newChars[k] = (uint16_t)(info.index + (unsigned int)m_AsciiStartOffset);
        newSizes[k] = info.size;
        newStyles[k] = info.style;
        ++k;
    };
    for (const CharacterInfo& info : m_AsciiCharacterInfo)
        append(info);
    for (const CharacterInfo& info : m_CharacterInfoCache)
        append(info);
    chars = newChars;
    sizes = newSizes;
    styles = newStyles;
    length = total;
}

// Walks the text and adds the glyphs the atlas lacks. When one does not fit, the atlas is cleared,
// grown if needed, and the walk starts over with the glyphs in use appended, until all fit or
// ResetCachedTexture fails. The changes must be sorted by start position, since the walk only
// moves forward through them.
bool Font::CacheFontForText(const uint16_t* chars, int length, int size, float scale, unsigned int style,
                            const std::vector<TextFormatChange>& changes)
{
    if (!IsDynamic())
        return true;
    if (m_Texture.GetInstanceID() == 0 || (Texture*)m_Texture == nullptr)
    {
        if (!ResetCachedTexture())
            return false;
    }

    uint16_t* ownedChars = nullptr;
    int* sizes = nullptr;
    unsigned int* styles = nullptr;
    auto freeArrays = [&]() {
        free_alloc_internal(ownedChars, kMemTempAlloc);
        free_alloc_internal(sizes, kMemTempAlloc);
        free_alloc_internal(styles, kMemTempAlloc);
        ownedChars = nullptr;
        sizes = nullptr;
        styles = nullptr;
    };

    const uint16_t* text = chars;
    int textLength = std::max(length, 0);
    int largestSize = 0;
    bool rebuilt = false;
    bool added = false;
    for (;;)
    {
        bool full = false;
        // The stack is built anew for each pass. Its bottom entry, the caller's style and size, is
        // never popped, so an unmatched closing change leaves it in force.
        std::vector<TextFormat> formats(1);
        formats[0].style = (int)style;
        formats[0].size = size;
        size_t nextChange = 0;
        int i = 0;
        while (i < textLength)
        {
            while (nextChange < changes.size() && changes[nextChange].startPosition <= i)
            {
                const TextFormatChange& change = changes[nextChange++];
                // A change at position 5 with 3 characters to skip moves i to 8. The skip can pass
                // the end of the text, hence the second length test after this loop.
                i += std::max(change.skipCharacters, 0);
                if ((change.flags & kFormatClosing) != 0)
                {
                    if (formats.size() > 1)
                        formats.pop_back();
                    continue;
                }
                formats.push_back(ApplyFormatChange(formats.back(), change));
            }
            if (i >= textLength)
                break;

            int charSize = formats.back().size;
            unsigned int charStyle = (unsigned int)formats.back().style;
            if (sizes != nullptr && sizes[i] != -1)
            {
                charSize = sizes[i];
                charStyle = styles[i];
            }
            if (charSize == m_FontSize)
                charSize = 0;
            if (charSize > 500)
                charSize = 500;
            // Kept across passes, so GrowTexture sees the largest glyph met so far. The font's own
            // size counts as 0 here, because ResetCachedTexture already sizes cells for it.
            largestSize = std::max(largestSize, charSize);

            const unsigned int c = text[i];
            if (HasCharacterDynamic(c) && !HasCharacterInTexture(c, charSize, charStyle))
            {
                if (!AddCharacterToTexture(c, charSize, scale, charStyle))
                {
                    full = true;
                    break;
                }
                added = true;
            }
            ++i;
        }
        if (!full)
            break;

        if (!rebuilt)
        {
            uint16_t* collected = const_cast<uint16_t*>(text);
            CollectAllUsedCharacters(collected, textLength, sizes, styles);
            ownedChars = collected;
            text = collected;
            // Clearing alone is enough when many entries are stale: with 100 entries, 60 collected
            // characters refill the same size, while 81 grow it first. The count must be read
            // before the reset empties it. Later failures always grow.
            if ((double)textLength > 0.8 * (double)m_CharacterRects.size())
                GrowTexture(largestSize);
        }
        else
        {
            GrowTexture(largestSize);
        }
        rebuilt = true;
        if (!ResetCachedTexture())
        {
            freeArrays();
            return false;
        }
        // The reset wiped the glyphs added so far, so only those added afterwards call for an
        // upload.
        added = false;
    }

    if (added && UsesCPUPath())
    {
        if (Texture2D* texture = AsTexture2D(m_Texture))
            texture->UpdateImageData();
    }
    if (rebuilt)
    {
        freeArrays();
        // The rebuild gave glyphs new uvs, so text laid out earlier has to be refreshed. The depth
        // is back to 0 only in the outermost call, which then reports the rebuild once the meshes
        // are done.
        ++s_RecursionDepth;
        ApplyToMeshes();
        --s_RecursionDepth;
        if (s_RecursionDepth == 0)
            InvokeFontTextureRebuiltCallback(*this);
    }
    return true;
}
}

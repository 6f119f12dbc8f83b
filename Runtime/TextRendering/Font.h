#pragma once

// The font asset (class 128): a glyph table with the texture and material that
// draw it, line metrics and optionally the bytes of a font file. A static font
// comes whole from its file; a dynamic font (m_ConvertCase -2) rasterises its
// glyphs on demand into an Alpha8 atlas (FontFreeType.cpp, FontTexture.cpp).

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Texture;
class Texture2D;

namespace TextRenderingPrivate
{
struct TextFormatChange;
class DynamicFontData;

/// Font style bits.
enum { kStyleDefault = 0, kStyleBold = 1, kStyleItalic = 2 };
/// m_ConvertCase of a dynamic font.
enum { kDynamicFont = -2 };

/// One glyph: where it lies in the texture, its quad relative to the pen and its advance.
struct CharacterInfo
{
    unsigned int index = 0xFFFFFFFF; ///< glyph number; 0xFFFFFFFF unset
    Rectf uv;                        ///< texture rectangle; rasterised glyphs have y on top, height negative
    Rectf vert;                      ///< quad relative to the pen on the baseline, height negative
    float advance = 0.0f;            ///< before tracking
    int size = 0;                    ///< 0: the font's own size
    unsigned int style = 0;
    unsigned int lastUsedFrame = 0;  ///< rendered-frame count of the last request
    bool flipped = false;            ///< stored transposed in the texture

    /// Ordered by (index, size, style).
    bool operator<(const CharacterInfo& other) const
    {
        if (index != other.index)
            return index < other.index;
        if (size != other.size)
            return size < other.size;
        return style < other.style;
    }

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct IntRect
    {
        int x, y, width, height;
    };
    struct TexturePosition
    {
        int x, y;
        /// By x + y, then x.
        bool operator<(const TexturePosition& other) const
        {
            const int sum = x + y, otherSum = other.x + other.y;
            return sum != otherSum ? sum < otherSum : x < other.x;
        }
    };
    typedef std::vector<CharacterInfo> CharacterInfos;
    typedef std::pair<uint16_t, uint16_t> KerningPair;
    typedef vector_map<KerningPair, float> KerningValues;
    typedef std::set<TexturePosition> TexturePositions;

    Font(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Font() override;

    static void InitializeClass();
    static void CleanupClass();

    /// Closes the font's faces early (before the object is freed).
    void ThreadedCleanup();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // Glyph look-ups.
    unsigned int GetGlyphNo(unsigned int c) const;
    bool HasCharacter(unsigned int c, int size = 0, unsigned int style = 0);
    bool HasCharacterDynamic(unsigned int c) const { return c > 31; }
    bool HasCharacterInTexture(unsigned int c, int size, unsigned int style);
    void GetCharacterRenderInfo(unsigned int c, int size, unsigned int style, Rectf& vert, Rectf& uv,
                                bool& flipped) const;
    void GetCharacterRenderInfo(unsigned int c, Rectf& vert, Rectf& uv, bool& flipped) const
    {
        GetCharacterRenderInfo(c, 0, 0, vert, uv, flipped);
    }
    float GetCharacterAdvance(unsigned int c, int size = 0, unsigned int style = 0) const;
    float GetTabWidth() const { return GetCharacterAdvance(' ', 0, 0); }
    float GetFontSizeFromSpacing(float spacing) const { return spacing * m_FontSize / m_LineSpacing; }
    /// How many leading characters fit within width; 0xFFFFFFFF when a character has no advance.
    unsigned int GetNumCharactersThatFitWithinWidth(const uint16_t* text, int length, float width, int size,
                                                    unsigned int style);
    /// m_Texture if it can be had, else the "_MainTex" of m_DefaultMaterial, else null.
    PPtr<Texture> GetTexture() const;
    void SetFontNames(const std::vector<OrvelStr>& names);
    const std::vector<OrvelStr>& GetFontNames() const { return m_FontNames; }
    void CacheRects();
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    /// Flushes the text mesh cache and re-applies every text mesh.
    static void ApplyToMeshes();
    static void LoadAllFonts();
    static Font* CreateDynamicFont(const std::vector<OrvelStr>& names, int size);

    // Dynamic fonts: faces and glyph bitmaps.
    void SetupDynamicFont();
    const uint8_t* GetCharacterBitmap(unsigned int& width, unsigned int& height, unsigned int& pitch, Rectf& rect,
                                      float& advance, unsigned int character, int size, float scale,
                                      unsigned int style);
    static void GetOSFontNames(std::vector<OrvelStr>& names);
    DynamicFontData& GetDynamicData() { return *m_DynamicData; }

    // The glyph atlas.
    bool CacheFontForText(const uint16_t* chars, int length, int size, float scale, unsigned int style,
                          const std::vector<TextFormatChange>& changes);
    bool AddCharacterToTexture(unsigned int character, int size, float scale, unsigned int style);
    bool ResetCachedTexture();
    void GrowTexture(int size);
    void ResetPackingData();
    bool IsRectFree(const IntRect& rect) const;
    void CollectAllUsedCharacters(uint16_t*& chars, int& length, int*& sizes, unsigned int*& styles) const;
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, unsigned int character,
                               bool flipped, int size, unsigned int style);
    void AddRectToCache(const CharacterInfo& info);

    /// size' of a request: 0 for the font's own size, at most 500; static fonts
    /// refuse overrides (logged) and fall back to 0/0.
    void NormalizeSizeAndStyle(int& size, unsigned int& style) const;
    /// The glyph table entry of (glyph number, size', style'), or null.
    const CharacterInfo* FindCharacterInfo(unsigned int glyph, int size, unsigned int style) const;

    // Fields, in declared order.
    float m_LineSpacing;
    int m_FontSize;
    PPtr<Object> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_Tracking;
    int m_CharacterSpacing;
    int m_CharacterPadding;
    int m_AsciiStartOffset;
    int m_ConvertCase;
    float m_PixelScale;
    CharacterInfos m_CharacterRects;
    CharacterInfos m_CharacterInfoCache;
    CharacterInfo m_AsciiCharacterInfo[256];
    dynamic_array<char> m_FontData;
    std::vector<OrvelStr> m_FontNames;
    std::vector<PPtr<Font> > m_FallbackFonts;
    std::vector<IntRect> m_IntRects;
    TexturePositions m_TexturePositions;
    TexturePositions::iterator m_TexturePositionCursor;
    unsigned int m_TexWidth;
    unsigned int m_TexHeight;
    unsigned int m_CellSize;
    unsigned int m_CellIndex;
    unsigned int m_DefaultStyle;
    float m_Ascent;
    int m_FontRenderingMode;
    DynamicFontData* m_DynamicData;

private:
    /// Appends the glyphs of an old grid font of countX × countY cells.
    void ConvertGridFont(int countX, int countY, const std::vector<std::pair<int, float> >& kerning);
    static void InitializeFreeType();
    static void CleanupFreeType();
    CharacterInfo* FindMutable(unsigned int glyph, int size, unsigned int style) const;
};

/// The rendered-frame count of the time manager (0 without one).
unsigned int GetRenderedFrameCount();
/// Tells scripts that the font's texture was rebuilt: the managed font's
/// "InvokeTextureRebuilt_Internal", its wrapper made if needed.
void InvokeFontTextureRebuiltCallback(Font& font);
/// The process-wide rebuild recursion counter of CacheFontForText.
extern int s_RecursionDepth;
}

namespace TextRendering
{
typedef TextRenderingPrivate::Font Font;
}

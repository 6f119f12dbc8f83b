/*
 * Loads font assets, upgrades their older stored forms and answers glyph queries by character,
 * size and style. Transfer reads the stored glyph list, which a dynamic font drops, and
 * AwakeFromLoad then fills two look-up tables from it: a direct one for glyphs below 256 at size
 * and style 0, and a sorted one for the rest. A query converts the character to a glyph number and
 * normalizes size and style before it searches, so glyphs must be stored under those same keys.
 * Old grid fonts pass a negative pixel scale from Transfer to AwakeFromLoad, where the texture
 * width turns it into the real one.
 */
#include "Runtime/TextRendering/Font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/RectTransfer.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeVectorMap.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace TextRenderingPrivate
{
// Gives 0 while there is no time manager, so glyphs can be looked up and stamped before it exists.
unsigned int GetRenderedFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? (unsigned int)time->GetRenderFrameCount() : 0;
}

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // For version 1 data the advance is the width of the glyph's vertex rectangle, replacing
        // whatever the field above read.
        if (transfer.IsOldVersion(1))
            advance = vert.width;
    }
}

Font::Font(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode),
      m_LineSpacing(0.0f),
      m_FontSize(0),
      m_Tracking(0.0f),
      m_CharacterSpacing(1),
      m_CharacterPadding(0),
      m_AsciiStartOffset(0),
      m_ConvertCase(0),
      m_PixelScale(0.1f),
      m_TexWidth(256),
      m_TexHeight(256),
      m_CellSize(1),
      m_CellIndex(0),
      m_DefaultStyle(0),
      m_Ascent(0.0f),
      m_FontRenderingMode(0),
      m_DynamicData(new (kMemFont, 16, __FILE__, __LINE__) DynamicFontData())
{
    ResetPackingData();
}

Font::~Font()
{
    delete_internal(m_DynamicData, kMemFont);
}

void Font::ThreadedCleanup()
{
    delete_internal(m_DynamicData, kMemFont);
    // The destructor deletes the same pointer, so a value left here would be freed twice. Code
    // that runs after this has to expect null, as the reading part of Transfer does.
    m_DynamicData = nullptr;
}

void Font::Reset()
{
    Super::Reset();
    m_LineSpacing = 0.1f;
    m_Tracking = 1.0f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);

    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Tracking, "m_Tracking");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    // Must be transferred ahead of the IsDynamic branch below: the value kDynamicFont in this
    // field is what makes a font dynamic.
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");

    // The member is a looser pointer than the stored field, so a typed local carries the instance
    // ID. Copying it in before and back after makes the same lines work for writing and reading.
    PPtr<Orvel::Material> material;
    material.SetInstanceID(m_DefaultMaterial.GetInstanceID());
    transfer.Transfer(material, "m_DefaultMaterial");
    m_DefaultMaterial.SetInstanceID(material.GetInstanceID());

    if (IsDynamic())
    {
        // A dynamic font's glyphs are made at run time: none is stored, a stored list is dropped.
        CharacterInfos stored;
        transfer.Transfer(stored, "m_CharacterRects");
    }
    else
    {
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    }

    transfer.Transfer(m_Texture, "m_Texture", kHiddenFieldFlag);
    transfer.Transfer(m_KerningValues, "m_KerningValues", kHiddenFieldFlag);
    if constexpr (TransferFunction::IsReading())
    {
        // Version 1 stored the spacing as an amount on top of 1, so a stored 0.1 becomes 1.1.
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
    }
    transfer.Transfer(m_PixelScale, "m_PixelScale", kHiddenFieldFlag);
    transfer.Align();

    if constexpr (TransferFunction::IsReading())
    {
        // Has to come after m_AsciiStartOffset, m_CharacterRects and m_PixelScale have been read:
        // the conversion uses the first, appends to the second and replaces the third.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int countX = 0, countY = 0;
                transfer.Transfer(countX, "m_FontCountX");
                transfer.Transfer(countY, "m_FontCountY");
                std::vector<std::pair<int, float> > kerning;
                transfer.Transfer(kerning, "m_PerCharacterKerning");
                ConvertGridFont(countX, countY, kerning);
            }
        }
    }

    if constexpr (TransferFunction::IsReading())
    {
        // Open faces read the font bytes in place: close them before the bytes change.
        if (m_DynamicData != nullptr)
            m_DynamicData->CloseAllFaces();
    }
    transfer.Transfer(m_FontData, "m_FontData", kHiddenFieldFlag);
    transfer.Align();

    // The size is an int in memory but a float in the stored data, hence the copy. The upper clamp
    // below, 2147483520, is the largest float that still fits an int.
    float fontSize = (float)m_FontSize;
    transfer.Transfer(fontSize, "m_FontSize", kHiddenFieldFlag);
    if constexpr (TransferFunction::IsReading())
    {
        // Truncated toward zero; values no int holds (and NaN) are clamped.
        if (!(fontSize == fontSize))
            m_FontSize = 0;
        else if (fontSize >= 2147483520.0f)
            m_FontSize = 2147483520;
        else if (fontSize <= -2147483648.0f)
            m_FontSize = (int)-2147483648.0f;
        else
            m_FontSize = (int)fontSize;
    }
    transfer.Transfer(m_Ascent, "m_Ascent", kHiddenFieldFlag);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kHiddenFieldFlag);
    transfer.Transfer(m_FontNames, "m_FontNames", kHiddenFieldFlag);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kHiddenFieldFlag);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
}

void Font::ConvertGridFont(int countX, int countY, const std::vector<std::pair<int, float> >& kerning)
{
    // A negative scale marks the font as unfinished, since the texture is not looked up during the
    // transfer. AwakeFromLoad divides the column count by the texture width: 16 columns on 256
    // texels give 0.0625.
    m_PixelScale = (float)-countX;
    if (countX <= 0 || countY <= 0)
        return;
    // A corrupt count could ask for billions of cells: more than 2^20 gives no glyphs.
    const long long count = (long long)countX * countY;
    if (count > 1 << 20)
        return;
    const float cellWidth = 1.0f / countX, cellHeight = 1.0f / countY;
    // The advance of cell i: that of the last kerning pair naming it, else 1.
    std::vector<float> advances((size_t)count, 1.0f);
    for (const auto& pair : kerning)
    {
        // The unsigned subtraction lets one comparison reject both ends. With a start offset of
        // 32, character 65 is cell 33, while character 31 wraps to 0xFFFFFFFF and is ignored.
        const unsigned int cell = (unsigned int)(pair.first - m_AsciiStartOffset);
        if (cell < (unsigned int)count)
            advances[cell] = pair.second;
    }
    m_CharacterRects.reserve(m_CharacterRects.size() + (size_t)count);
    for (int i = 0; i < (int)count; ++i)
    {
        const int col = (int16_t)(i % countX);
        const int row = (int16_t)(i / countX);
        CharacterInfo info;
        info.index = (unsigned int)i;
        info.uv.x = col * cellWidth;
        // Cells are numbered from the top row but v grows upwards, so row 0 of 16 starts at 1 -
        // 0.0625 = 0.9375.
        info.uv.y = 1.0f - row * cellHeight - cellHeight;
        info.uv.width = (info.uv.x + cellWidth) - info.uv.x;
        info.uv.height = (1.0f - row * cellHeight) - info.uv.y;
        // A unit quad for now; AwakeFromLoad scales it to texels together with the advance. The
        // negative height makes it extend downwards.
        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        info.advance = advances[(size_t)i];
        m_CharacterRects.push_back(info);
    }
}

unsigned int Font::GetGlyphNo(unsigned int c) const
{
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // Case conversion tests and keeps the low byte. For 'a', 97 + 224 = 321, whose low byte is
        // 65, which is 'A'; in the other direction 65 + 32 = 97.
        const uint8_t low = (uint8_t)c;
        if (m_ConvertCase == 1 && (uint8_t)(low - 'a') < 26)
            c += 224;
        else if (m_ConvertCase == 2 && (uint8_t)(low - 'A') < 26)
            c += 32;
        // Cuts the code to its low byte and sign-extends it, so with case conversion on, 0xE9
        // becomes 0xFFFFFFE9 and no longer falls into the direct table unless the offset brings it
        // back.
        c = (unsigned int)(int)(int8_t)(uint8_t)c;
    }
    // Unsigned on purpose of the look-up: a character below the start offset wraps to a huge
    // number and cannot index the table of 256 slots.
    return c - (unsigned int)m_AsciiStartOffset;
}

void Font::NormalizeSizeAndStyle(int& size, unsigned int& style) const
{
    // Glyphs at the font's own size are kept under size 0, so asking a font of size 24 for 24 and
    // for 0 finds the same entry.
    if (size == m_FontSize)
        size = 0;
    if (size > 500)
        size = 500;
    // A font with stored glyphs has them at one size and style. The override is reported and
    // dropped, and the caller goes on with the default glyph.
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        DebugStringToFile("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__,
                          __LINE__, 1, GetInstanceID());
        size = 0;
        style = 0;
    }
}

CharacterInfo* Font::FindMutable(unsigned int glyph, int size, unsigned int style) const
{
    Font& self = const_cast<Font&>(*this);
    // The direct slot is returned even if it was never filled, so a non-null result does not prove
    // that the glyph exists; HasCharacterInTexture tests the advance for that.
    if (glyph < 256 && size == 0 && style == 0)
        return &self.m_AsciiCharacterInfo[glyph];
    CharacterInfo key;
    key.index = glyph;
    key.size = size;
    key.style = style;
    // The binary search relies on the cache being sorted by CharacterInfo's operator<, which
    // AddRectToCache maintains. lower_bound may stop at a larger key, so the test after it rules
    // out anything but an equal one.
    auto found = std::lower_bound(self.m_CharacterInfoCache.begin(), self.m_CharacterInfoCache.end(), key);
    if (found == self.m_CharacterInfoCache.end() || key < *found)
        return nullptr;
    return &*found;
}

const CharacterInfo* Font::FindCharacterInfo(unsigned int glyph, int size, unsigned int style) const
{
    return FindMutable(glyph, size, style);
}

bool Font::HasCharacter(unsigned int c, int size, unsigned int style)
{
    // Size and style matter just for fonts with stored glyphs; a dynamic font is asked about the
    // character alone.
    return IsDynamic() ? HasCharacterDynamic(c) : HasCharacterInTexture(c, size, style);
}

bool Font::HasCharacterInTexture(unsigned int c, int size, unsigned int style)
{
    const unsigned int glyph = GetGlyphNo(c);
    NormalizeSizeAndStyle(size, style);
    CharacterInfo* info = FindMutable(glyph, size, style);
    if (info == nullptr)
        return false;
    // An ASCII slot counts only once it holds a glyph with an advance (NaN included).
    if (glyph < 256 && size == 0 && style == 0 && info->advance == 0.0f)
        return false;
    // A successful test also stamps the glyph with the current frame, so this is not a pure query.
    info->lastUsedFrame = GetRenderedFrameCount();
    return true;
}

void Font::GetCharacterRenderInfo(unsigned int c, int size, unsigned int style, Rectf& vert, Rectf& uv,
                                  bool& flipped) const
{
    const unsigned int glyph = GetGlyphNo(c);
    NormalizeSizeAndStyle(size, style);
    // An empty direct slot counts as found here and yields its default values. The zeroed outputs
    // at the end serve glyphs missing from the sorted cache.
    if (const CharacterInfo* info = FindCharacterInfo(glyph, size, style))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    vert = Rectf();
    uv = Rectf();
    flipped = false;
}

float Font::GetCharacterAdvance(unsigned int c, int size, unsigned int style) const
{
    const unsigned int glyph = GetGlyphNo(c);
    NormalizeSizeAndStyle(size, style);
    const CharacterInfo* info = FindCharacterInfo(glyph, size, style);
    // A missing glyph gives 0, the same as one without an advance. A tracking of 0 would likewise
    // flatten all advances to 0.
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

unsigned int Font::GetNumCharactersThatFitWithinWidth(const uint16_t* text, int length, float width, int size,
                                                      unsigned int style)
{
    // Must run before the loop, because the advances are read from cached glyphs and a dynamic
    // font may not have made them yet.
    CacheFontForText(text, length, size, 1.0f, style, std::vector<TextFormatChange>());
    if (length <= 0)
        return 0;
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        // Each 16-bit unit is measured on its own. A zero advance means the text cannot be
        // measured, and the result is then 0xFFFFFFFF instead of a count.
        const float advance = GetCharacterAdvance(text[i], size, style);
        if (advance == 0.0f)
            return 0xFFFFFFFF;
        sum += advance;
        // Text exactly as wide as the limit still fits. With advances of 10 and a width of 25 the
        // sums are 10, 20, 30, so the third character overflows and the result is 2.
        if (sum > width)
            return (unsigned int)i;
    }
    return (unsigned int)length;
}

PPtr<Texture> Font::GetTexture() const
{
    // The font's own texture wins, provided the reference still resolves to an object. Otherwise
    // the default material's main texture is used, and failing that a null pointer is returned.
    if (m_Texture.GetInstanceID() != 0 && (Texture*)m_Texture != nullptr)
        return m_Texture;
    if (m_DefaultMaterial.GetInstanceID() != 0 && (Object*)m_DefaultMaterial != nullptr)
    {
        Object* object = m_DefaultMaterial;
        // The material reference can hold another kind of object, so its class is checked before
        // the static cast.
        if (object->IsDerivedFrom(Orvel::Material::GetClassIDStatic()))
        {
            Texture* mainTex =
                static_cast<Orvel::Material*>(object)->GetTexture(Lumora::GetFastPropertyIndexByName("_MainTex"));
            if (mainTex != nullptr)
                return PPtr<Texture>(mainTex);
        }
    }
    return PPtr<Texture>();
}

void Font::SetFontNames(const std::vector<OrvelStr>& names)
{
    if (!IsDynamic())
    {
        DebugStringToFile("Font.names can only be set for dynamic fonts.", 0, __FILE__, __LINE__, 1, GetInstanceID());
        return;
    }
    // Setting equal names keeps the cached glyphs. Different names can lead to other faces, so the
    // glyphs made so far are discarded with the texture.
    if (names == m_FontNames)
        return;
    m_FontNames = names;
    ResetCachedTexture();
}

void Font::CacheRects()
{
    // Both tables are rebuilt from nothing, so glyphs that left m_CharacterRects do not linger.
    for (CharacterInfo& info : m_AsciiCharacterInfo)
        info = CharacterInfo();
    m_CharacterInfoCache.clear();
    for (size_t k = 0; k < m_CharacterRects.size(); ++k)
    {
        CharacterInfo& info = m_CharacterRects[k];
        // 0xFFFFFFFF marks a glyph without an index, which then takes its position in the list:
        // the third entry becomes glyph 2. The number is written back to the list as well.
        if (info.index == 0xFFFFFFFF)
            info.index = (unsigned int)k;
        AddRectToCache(info);
    }
}

void Font::AddRectToCache(const CharacterInfo& info)
{
    if (info.index < 256 && info.size == 0 && info.style == 0)
    {
        // Duplicates end differently in the two tables: here the last one overwrites, while in the
        // sorted cache below the first one stays.
        m_AsciiCharacterInfo[info.index] = info;
        return;
    }
    auto found = std::lower_bound(m_CharacterInfoCache.begin(), m_CharacterInfoCache.end(), info);
    // Inserting at the lower bound keeps the cache sorted, which the binary search in FindMutable
    // depends on.
    if (found == m_CharacterInfoCache.end() || info < *found)
        m_CharacterInfoCache.insert(found, info);
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Finishes a grid font. With 16 columns on a texture 256 wide the scale is 0.0625, so the unit
    // quad becomes 16 x -16 and an advance of 1 becomes 16. Without a usable texture the scale is
    // 1.
    if (m_PixelScale < 0.0f)
    {
        float scale = 1.0f;
        if (Texture* texture = GetTexture())
        {
            if (texture->GetDataWidth() > 0)
                scale = -m_PixelScale / (float)texture->GetDataWidth();
        }
        // The stored scale is now positive, so a later awake does not divide the glyphs a second
        // time.
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
            info.advance /= scale;
        }
        m_LineSpacing /= scale;
    }
    // Comes after the rescaling because the tables hold copies of the rectangles.
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            DebugStringToFile("Font does not contain font names!", 0, __FILE__, __LINE__, 1, GetInstanceID());
            // Gives a nameless dynamic font one family to look for, so that the set-up below has a
            // name to work with.
            m_FontNames.push_back("Arial");
        }
        SetupDynamicFont();
        ResetCachedTexture();
        if (mode == kDefaultAwakeFromLoad || (mode & kDidLoadFromDisk) != 0)
            InvokeFontTextureRebuiltCallback(*this);
    }
    // A change to a font already in use has to reach the text meshes made from it; a load from
    // disk skips this.
    if ((mode & kDidLoadFromDisk) == 0)
        ApplyToMeshes();
}

void Font::ApplyToMeshes()
{
    TextMeshGenerator::Flush();
    dynamic_array<Object*> meshes(kMemTempAlloc);
    // Finds the text meshes without regard to their font, so those using other fonts are rebuilt
    // too.
    Object::FindObjectsOfType(TextMesh::GetClassIDStatic(), meshes, false);
    for (Object* mesh : meshes)
        static_cast<TextMesh*>(mesh)->ApplyToMesh();
}

void Font::LoadAllFonts()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(Font::GetClassIDStatic(), fonts, false);
    // The fonts are all reset first and the meshes rebuilt once afterwards, which spares a rebuild
    // per font.
    for (Object* font : fonts)
        static_cast<Font*>(font)->ResetCachedTexture();
    ApplyToMeshes();
}

Font* Font::CreateDynamicFont(const std::vector<OrvelStr>& names, int size)
{
    // Produce gives each object its instance ID.
    Font* font =
        static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    Orvel::Material* material = static_cast<Orvel::Material*>(
        Object::Produce(Orvel::Material::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    // Smart-resetting starts from the defaults: without them the tracking
    // would stay 0 and every advance with it.
    font->Reset();
    font->SmartReset();
    texture->Reset();
    texture->SmartReset();
    if (material != nullptr)
    {
        material->Reset();
        material->SmartReset();
    }
    if (!names.empty())
    {
        font->SetName(names[0].c_str());
        texture->SetName(names[0].c_str());
        if (material != nullptr)
            material->SetName(names[0].c_str());
    }
    // Must precede SetFontNames, which refuses the names of a font that is not dynamic.
    font->m_ConvertCase = kDynamicFont;
    font->SetFontNames(names);
    font->m_Texture = texture;
    font->m_DefaultMaterial = material;
    // The same limit of 500 that NormalizeSizeAndStyle puts on requested sizes.
    font->m_FontSize = size > 500 ? 500 : size;
    font->SetupDynamicFont();
    font->ResetCachedTexture();
    if (material != nullptr)
    {
        material->SetShader(Shader::FindShader(
            GetBuiltinResourceManager().GetResourceInstanceID(ClassTraits_Shader::kClassID, "Font.shader")));
        // The material shows the font's own texture, so text drawn with it samples the glyphs
        // cached there.
        material->SetTexture(Lumora::GetFastPropertyIndexByName("_MainTex"), texture);
    }
    return font;
}

void Font::InitializeClass()
{
    // Lets data that stored this CharacterInfo field as "width" load into "advance".
    RegisterAllowNameConversion("CharacterInfo", "width", "advance");
    InitializeFreeType();
}

void Font::CleanupClass()
{
    // Counterpart of InitializeClass; FreeType must stay up for as long as fonts hold open faces.
    CleanupFreeType();
}
}

IMPLEMENT_OBJECT_CLASS(TextRenderingPrivate::Font, Font)
IMPLEMENT_OBJECT_SERIALIZE(TextRenderingPrivate::Font)

// Dynamic fonts over FreeType: the library and its memory hooks, the faces of
// each font, the catalogue of installed fonts, load flags per rendering mode
// and the rasterisation of one glyph with synthetic bold and italic.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/Fonts/FontFolders.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/Font.h"

namespace TextRenderingPrivate
{
// Turns a character request into an 8-bit glyph bitmap through FreeType. GetCharacterBitmap has
// the font's DynamicFontData pick a face, by the font's own names first and then by the shared
// fallback families; faces opened there stay in that object's m_Faces. A face comes either from
// embedded bytes registered by SetupDynamicFont or from a file listed in gOSFontMap, which is null
// until a lookup triggers the folder scan. Library handle, catalogue, name lists and conversion
// bitmap are process-wide, so InitializeFreeType has to run before faces are opened, and
// CleanupFreeType tears all of them down.
OSFontMap* gOSFontMap = nullptr;

namespace
{
FT_Library g_ftLib = nullptr;
bool g_ftLibInitialized = false;
// Shared target for glyphs that do not render as 8-bit grey. Each conversion overwrites it, and
// its buffer belongs to g_ftLib's allocator.
FT_Bitmap g_bitmap8bpp;
bool g_bitmap8bppInitialized = false;
// -1 means not read yet; AntiAliasingThreshold clamps what it stores to 0 or more, so a stored
// value cannot be mistaken for unset.
int g_AntiAliasingThreshold = -1;
std::vector<OrvelStr>* gFontDirs = nullptr;
std::vector<OrvelStr>* gFontFallbacks = nullptr;
// Blocks handed out by FTAlloc and not yet returned through FTFree. The memory records of the
// libraries are allocated directly and are not counted.
std::atomic<size_t> s_LiveBlocks(0);
// The copied memory record of each library made by Orvel_FT_Init_FreeType.
std::map<FT_Library, FT_Memory> s_LibraryMemory;

// A corrupt collection may claim any number of faces; no real one comes near this.
const int kMaxFacesPerFile = 1024;

void* FTAlloc(FT_Memory, long size)
{
    if (size <= 0)
        return nullptr;
    void* block =
        malloc_internal((size_t)size, 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block != nullptr)
        ++s_LiveBlocks;
    return block;
}

void FTFree(FT_Memory, void* block)
{
    if (block == nullptr)
        return;
    --s_LiveBlocks;
    free_alloc_internal(block, kMemFont);
}

// Resizing leaves the live count alone, since one block stays one block. A null block is a fresh
// allocation and goes through FTAlloc so that it is counted. On failure null is returned and the
// old block remains with the caller.
void* FTRealloc(FT_Memory, long, long newSize, void* block)
{
    if (block == nullptr)
        return FTAlloc(nullptr, newSize);
    void* moved = realloc_internal(block, (size_t)newSize, 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    return moved;
}

// The bits must be translated one by one: FreeType has italic as 1 and bold as 2, while kStyleBold
// is 1 and kStyleItalic is 2.
unsigned int StyleOfFace(FT_Face face)
{
    unsigned int style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        style |= kStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        style |= kStyleItalic;
    return style;
}

// Indexed by the style bits themselves, so 3 (bold and italic) gives "Bold Italic".
// ReadFontFileAndAddToCache compares face names with these to settle duplicates.
const char* CanonicalStyleName(unsigned int style)
{
    static const char* const names[] = {"Regular", "Bold", "Italic", "Bold Italic"};
    return names[style & 3];
}

bool IsFontFileExtension(const std::string& path)
{
    std::string extension = GetPathNameExtension(path);
    // Lowercases ASCII letters only, independent of locale, so "TTF" and "Ttf" both match.
    for (char& c : extension)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    }
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont";
}

// Reads the user's system preference once and keeps it until ResetAntiAliasingThreshold. Without a
// setting the value is 4.
int AntiAliasingThreshold()
{
    if (g_AntiAliasingThreshold < 0)
    {
        CFStringRef key = CFStringCreateWithCString(nullptr, "AppleAntiAliasingThreshold", kCFStringEncodingUTF8);
        CFStringRef domain = CFStringCreateWithCString(nullptr, "Apple Global Domain", kCFStringEncodingUTF8);
        Boolean exists = false;
        const CFIndex value = CFPreferencesGetAppIntegerValue(key, domain, &exists);
        CFRelease(key);
        CFRelease(domain);
        g_AntiAliasingThreshold = exists ? (int)std::max<CFIndex>(0, std::min<CFIndex>(value, 1 << 30)) : 4;
    }
    return g_AntiAliasingThreshold;
}
}

// Builds the library by hand rather than through FT_Init_FreeType so that it allocates through the
// given hooks. Returns 0 on success and a nonzero code otherwise.
int Orvel_FT_Init_FreeType(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate)
{
    // FreeType keeps the pointer to its memory record for the library's whole life. The template
    // may be a local of the caller, as in InitializeFreeType, so it is copied to the heap.
    FT_Memory memory = (FT_Memory)malloc_internal(sizeof(FT_MemoryRec_), 16, kMemFont,
                                                  kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        DebugStringToFile("FT_Init_FreeType: cannot allocate memory manager", 0, __FILE__, __LINE__, 1);
        return 7;
    }
    *memory = memoryTemplate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        free_alloc_internal(memory, kMemFont);
        return error;
    }
    // FT_New_Library yields a library without modules; until the font drivers and renderers are
    // added it can open no font.
    FT_Add_Default_Modules(*library);
    s_LibraryMemory[*library] = memory;
    return 0;
}

int Orvel_FT_Done_FreeType(FT_LibraryRec_* library)
{
    if (library == nullptr)
        return 0;
    // The library frees its own blocks through the memory record while shutting down, so the
    // record may be released only after this call.
    FT_Done_Library(library);
    auto found = s_LibraryMemory.find(library);
    if (found != s_LibraryMemory.end())
    {
        free_alloc_internal(found->second, kMemFont);
        s_LibraryMemory.erase(found);
    }
    return 0;
}

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return g_ftLib;
}

size_t GetFreeTypeLiveBlockCount()
{
    return s_LiveBlocks.load();
}

void Font::InitializeFreeType()
{
    GetFontsManager::StaticInitialize();
    FT_MemoryRec_ memory;
    memory.user = nullptr;
    memory.alloc = FTAlloc;
    memory.free = FTFree;
    memory.realloc = FTRealloc;
    if (Orvel_FT_Init_FreeType(&g_ftLib, memory) != 0)
    {
        g_ftLib = nullptr;
        DebugStringToFile("Could not initialize FreeType", 0, __FILE__, __LINE__, 1);
    }
    // Set even when creation failed. Cleanup then passes a null library, which
    // Orvel_FT_Done_FreeType accepts, and users of the library test g_ftLib itself.
    g_ftLibInitialized = true;
}

void Font::CleanupFreeType()
{
    if (g_bitmap8bppInitialized)
    {
        // Has to come before the library goes, because the bitmap's buffer is released through the
        // library's memory hooks.
        FT_Bitmap_Done(g_ftLib, &g_bitmap8bpp);
        g_bitmap8bppInitialized = false;
    }
    FreeOSFontMap();
    if (g_ftLibInitialized)
    {
        Orvel_FT_Done_FreeType(g_ftLib);
        g_ftLib = nullptr;
        g_ftLibInitialized = false;
    }
    GetFontsManager::StaticDestroy();
}

void GetFontsManager::StaticInitialize()
{
    if (gFontDirs == nullptr)
        gFontDirs = new (kMemFont, 16, __FILE__, __LINE__) std::vector<OrvelStr>();
    // The order is the search order: GetFaceForCharacter takes the first family that has the
    // character. The null tests make repeated calls harmless, which lets GetFallbacks and
    // GetFontPaths call this themselves.
    if (gFontFallbacks == nullptr)
    {
        gFontFallbacks = new (kMemFont, 16, __FILE__, __LINE__) std::vector<OrvelStr>{
            "Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "Malgun Gothic",
            "MS Gothic", "LastResort"};
    }
}

void GetFontsManager::StaticDestroy()
{
    delete_internal(gFontDirs, kMemFont);
    gFontDirs = nullptr;
    delete_internal(gFontFallbacks, kMemFont);
    gFontFallbacks = nullptr;
}

const std::vector<OrvelStr>& GetFallbacks()
{
    GetFontsManager::StaticInitialize();
    return *gFontFallbacks;
}

void ResetAntiAliasingThreshold()
{
    g_AntiAliasingThreshold = -1;
}

// Maps m_FontRenderingMode to FreeType load flags. GetCharacterBitmap later reads the render mode
// back from bits 16 and up: the mono target gives mono rendering, the other flags used here give
// normal grey.
int GetLoadTarget(int size, int mode)
{
    switch (mode)
    {
        case 0: return FT_LOAD_NO_HINTING;
        case 1: return FT_LOAD_DEFAULT;
        case 2: return FT_LOAD_TARGET_MONO;
        // With a threshold of 4, size 5 is drawn smooth and unhinted while size 4 is drawn in
        // mono. The size compared is the unscaled one passed in by GetCharacterBitmap.
        case 3: return AntiAliasingThreshold() < size ? FT_LOAD_NO_HINTING : FT_LOAD_TARGET_MONO;
        default:
            DebugStringToFile("Unknown font rendering mode.", 0, __FILE__, __LINE__, 1);
            return FT_LOAD_NO_HINTING;
    }
}

// ---------------------------------------------------------------------------
// The OS font catalogue.

void GetFontPaths(std::vector<OrvelStr>& paths)
{
    paths.clear();
    GetFontsManager::StaticInitialize();
    gFontDirs->clear();
    for (const std::string& folder : GetFontFolders())
        gFontDirs->push_back(folder.c_str());
    for (const OrvelStr& folder : *gFontDirs)
    {
        std::set<std::string> entries;
        GetFolderContentsAtPath(folder.c_str(), kEnumerateAll, entries);
        for (const std::string& entry : entries)
        {
            if (IsFontFileExtension(entry))
                paths.push_back(entry.c_str());
        }
    }
}

bool GetFontMetadata(const OrvelStr& path, OrvelStr& family, OrvelStr& styleName, unsigned int& styleFlags,
                     unsigned int& faceFlags, int faceIndex, int& faceCount)
{
    // The catalogue scan needs the library. Run without it, the scan leaves an empty but non-null
    // map, which later lookups take as complete and do not rebuild.
    if (g_ftLib == nullptr)
        return false;
    FT_Face face = nullptr;
    if (FT_New_Face(g_ftLib, path.c_str(), faceIndex, &face) != 0)
        return false;
    // Set before the family check, so that a collection whose first face has no family name still
    // has its other faces visited.
    faceCount = (int)std::min<FT_Long>(face->num_faces, kMaxFacesPerFile);
    const bool hasFamily = face->family_name != nullptr;
    if (hasFamily)
    {
        family = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = (unsigned int)face->style_flags;
        faceFlags = (unsigned int)face->face_flags;
    }
    FT_Done_Face(face);
    return hasFamily;
}

// Adds the scalable faces of one file to gOSFontMap, which must already exist. The loop starts
// with a count of 1 and GetFontMetadata raises it to the real number; if face 0 cannot be opened,
// the count stays 1 and the file is done.
void ReadFontFileAndAddToCache(const OrvelStr& path)
{
    int faceCount = 1;
    for (int index = 0; index < faceCount; ++index)
    {
        OrvelStr family, styleName;
        unsigned int styleFlags = 0, faceFlags = 0;
        if (!GetFontMetadata(path, family, styleName, styleFlags, faceFlags, index, faceCount))
            continue;
        // Bitmap-only faces are left out; glyphs here are rasterised at arbitrary sizes and
        // sheared or widened by a matrix.
        if ((faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
            continue;
        unsigned int style = 0;
        if ((styleFlags & FT_STYLE_FLAG_BOLD) != 0)
            style |= kStyleBold;
        if ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0)
            style |= kStyleItalic;
        const FontRef key(family, style);
        OSFont value;
        value.path = path;
        value.index = index;
        auto found = gOSFontMap->find(key);
        // Several faces can share a key, because weights such as Light set no style flag. The
        // first one found holds the key until a face with the canonical name turns up: "Light"
        // stored under style 0 is replaced by "Regular", but not the other way round.
        if (found == gOSFontMap->end())
            gOSFontMap->insert(std::make_pair(key, value));
        else if ((found->second.path != path || found->second.index != index) && styleName == CanonicalStyleName(style))
            found->second = value;
    }
}

void ReadOSFontFiles()
{
    if (gOSFontMap == nullptr)
        gOSFontMap = new (kMemFont, 16, __FILE__, __LINE__) OSFontMap();
    std::vector<OrvelStr> paths;
    GetFontPaths(paths);
    for (const OrvelStr& path : paths)
        ReadFontFileAndAddToCache(path);
}

void FreeOSFontMap()
{
    delete_internal(gOSFontMap, kMemFont);
    gOSFontMap = nullptr;
}

// Appends to names without clearing it. The suffixes match the ones GetFaceForCharacter strips, so
// a listed name such as "Foo Bold" can be used as a font name and resolves to family "Foo" with
// the bold bit.
void Font::GetOSFontNames(std::vector<OrvelStr>& names)
{
    if (gOSFontMap == nullptr)
        ReadOSFontFiles();
    static const char* const suffixes[] = {"", " Bold", " Italic", " Bold Italic"};
    for (const auto& entry : *gOSFontMap)
        names.push_back(entry.first.family + suffixes[entry.first.style & 3]);
}

// ---------------------------------------------------------------------------
// Faces.

void DynamicFontData::CloseAllFaces()
{
    for (auto& entry : m_Faces)
    {
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    }
    m_Faces.clear();
}

FT_FaceRec_* DynamicFontData::GetFaceForFontRefFromOSFonts(const FontRef& ref)
{
    if (gOSFontMap == nullptr)
        ReadOSFontFiles();
    auto found = gOSFontMap->find(ref);
    if (found == gOSFontMap->end() || found->second.path.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (g_ftLib == nullptr || FT_New_Face(g_ftLib, found->second.path.c_str(), found->second.index, &face) != 0)
        face = nullptr;
    // A failed open is stored as null too, so the file is not tried again on each request. A
    // family missing from the catalogue returns earlier and stores nothing.
    m_Faces[ref] = face;
    return face;
}

// Looks in this font's faces, then in those the fallback fonts already have open, then in the
// catalogue. Only a catalogue face enters this object's m_Faces; a face found in a fallback stays
// owned by it and must not be closed here. A stored null ends the search as well.
FT_FaceRec_* DynamicFontData::GetFaceForFontRef(const FontRef& ref, const FallbackFonts& fallbacks)
{
    auto own = m_Faces.find(ref);
    if (own != m_Faces.end())
        return own->second;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        if (fallback.GetInstanceID() == 0)
            continue;
        Font* font = fallback;
        // Skipping this object's own data covers a font that lists itself, which was searched
        // above.
        if (font == nullptr || font->m_DynamicData == nullptr || font->m_DynamicData == this)
            continue;
        auto theirs = font->m_DynamicData->m_Faces.find(ref);
        if (theirs != font->m_DynamicData->m_Faces.end())
            return theirs->second;
    }
    return GetFaceForFontRefFromOSFonts(ref);
}

FT_FaceRec_* DynamicFontData::GetFaceForCharacterIfAvailableInFont(const FontRef& ref, const FallbackFonts& fallbacks,
                                                                   unsigned int character)
{
    FT_Face face = GetFaceForFontRef(ref, fallbacks);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    // A styled face without the character gives way to the family's regular one. The result may
    // therefore lack the requested style, which GetCharacterBitmap makes up for with its matrix.
    if (ref.style != 0)
    {
        face = GetFaceForFontRef(FontRef(ref.family, 0), fallbacks);
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

FT_FaceRec_* DynamicFontData::GetFaceForCharacter(const std::vector<OrvelStr>& names, const FallbackFonts& fallbacks,
                                                  unsigned int style, unsigned int character,
                                                  unsigned int* effectiveStyle)
{
    // Written up front, so on failure or with a family from GetFallbacks the caller's style comes
    // back unchanged. It differs only when a match was made through a derived name.
    if (effectiveStyle != nullptr)
        *effectiveStyle = style;
    for (const OrvelStr& name : names)
    {
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(name, style), fallbacks, character))
            return face;
        // Reads style words out of the name: "Foo Bold Italic" with style 0 becomes family "Foo"
        // with style 3. The name as written is tried first, so a family really called that wins.
        OrvelStr derived = name;
        unsigned int derivedStyle = style;
        size_t at = derived.find(" Bold");
        if (at != OrvelStr::npos)
        {
            derived.erase(at, 5);
            derivedStyle |= kStyleBold;
        }
        at = derived.find(" Italic");
        if (at != OrvelStr::npos)
        {
            derived.erase(at, 7);
            derivedStyle |= kStyleItalic;
        }
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(derived, derivedStyle), fallbacks, character))
        {
            if (effectiveStyle != nullptr)
                *effectiveStyle = derivedStyle;
            return face;
        }
    }
    for (const OrvelStr& family : GetFallbacks())
    {
        if (FT_Face face = GetFaceForCharacterIfAvailableInFont(FontRef(family, style), fallbacks, character))
            return face;
    }
    return nullptr;
}

// Takes the metrics of the first name with a usable regular-style entry. On false, ascent and
// lineSpacing are untouched, which lets SetupDynamicFont retry with the fallback families.
bool DynamicFontData::GetFontMetricsForFace(const std::vector<OrvelStr>& names, int size,
                                            const FallbackFonts& fallbacks, float& ascent, float& lineSpacing)
{
    for (const OrvelStr& name : names)
    {
        FT_Face face = GetFaceForFontRef(FontRef(name, 0), fallbacks);
        // A face without units per em would give infinite metrics: it counts as none.
        if (face == nullptr || face->units_per_EM == 0)
            continue;
        FT_Set_Pixel_Sizes(face, (FT_UInt)std::max(size, 0), 0);
        const float ppem = (float)face->size->metrics.y_ppem;
        // Converts font units to pixels: an ascender of 1800 in a 2000-unit em at 20 pixels per em
        // gives 18.
        ascent = (float)face->ascender * ppem / (float)face->units_per_EM;
        lineSpacing = (float)face->height * ppem / (float)face->units_per_EM;
        return true;
    }
    return false;
}

void Font::SetupDynamicFont()
{
    DynamicFontData& data = *m_DynamicData;
    // FT_New_Memory_Face does not copy the bytes, so m_FontData must stay unchanged and allocated
    // while these faces are open. The empty test keeps a second call from opening them again.
    if (!m_FontData.empty() && data.m_Faces.empty())
    {
        FT_Face face = nullptr;
        if (g_ftLib == nullptr || FT_New_Memory_Face(g_ftLib, (const FT_Byte*)m_FontData.data(),
                                                     (FT_Long)m_FontData.size(), 0, &face) != 0)
        {
            DebugStringToFile("Failed to load font from memory", 0, __FILE__, __LINE__, 1, GetInstanceID());
        }
        else
        {
            const OrvelStr family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The embedded family goes to the front so that lookups by name reach the embedded
            // face before any other.
            if (m_FontNames.empty() || m_FontNames[0] != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const unsigned int style = StyleOfFace(face);
            data.m_Faces[FontRef(family, style)] = face;
            // An embedded bold or italic font is also registered as style 0, the key used by
            // metrics and by the regular retry. It needs a second face object because
            // CloseAllFaces closes every entry; sharing one would close it twice.
            if (style != 0)
            {
                FT_Face regular = nullptr;
                if (FT_New_Memory_Face(g_ftLib, (const FT_Byte*)m_FontData.data(), (FT_Long)m_FontData.size(), 0,
                                       &regular) != 0)
                    regular = nullptr;
                data.m_Faces[FontRef(family, 0)] = regular;
            }
        }
    }
    // A zero ascent marks metrics as not computed yet. Computing them also replaces m_LineSpacing.
    if (m_Ascent == 0.0f)
    {
        if (!data.GetFontMetricsForFace(m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing))
            data.GetFontMetricsForFace(GetFallbacks(), m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing);
    }
}

// Returns 8-bit coverage, or null when there is nothing to draw. The buffer belongs to the face's
// glyph slot or to the shared g_bitmap8bpp, so the caller must copy it before the next glyph is
// rasterised. size 0 means the font's own size.
const uint8_t* Font::GetCharacterBitmap(unsigned int& width, unsigned int& height, unsigned int& pitch, Rectf& rect,
                                        float& advance, unsigned int character, int size, float scale,
                                        unsigned int style)
{
    if (size == 0)
        size = m_FontSize;
    if (g_ftLib == nullptr || m_DynamicData == nullptr)
        return nullptr;

    // A name such as "Family Bold" asks its family for bold: the style to synthesise is the derived one.
    FT_Face face = m_DynamicData->GetFaceForCharacter(m_FontNames, m_FallbackFonts, style, character, &style);
    if (face == nullptr)
    {
        // Last resort: the built-in font resource searches with its own names and fallbacks. style
        // still holds the requested value here, since a failed search leaves it so.
        Object* resource = GetBuiltinResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf");
        Font* builtin = resource != nullptr && resource->IsDerivedFrom(Font::GetClassIDStatic())
                            ? static_cast<Font*>(resource) : nullptr;
        if (builtin == nullptr || builtin->m_DynamicData == nullptr)
            return nullptr;
        face = builtin->m_DynamicData->GetFaceForCharacter(builtin->m_FontNames, builtin->m_FallbackFonts, style,
                                                           character, &style);
        if (face == nullptr)
            return nullptr;
    }

    FT_Matrix matrix;
    // Fixed point with 0x10000 as 1.0: synthetic bold widens x by 1.25 and synthetic italic adds
    // 0.25 of y to x. Each applies only if the face lacks that style, so a real bold face is not
    // widened again.
    matrix.xx = (style & kStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0 ? 0x14000 : 0x10000;
    matrix.xy = (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0 ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // Transform and size persist on the face, which other styles and fonts may share, so they are
    // set on every call, even for the identity matrix.
    FT_Set_Transform(face, &matrix, nullptr);

    // Sizes no 26.6 value holds (or NaN scales) rasterise nothing.
    const double height64 = (double)size * (double)scale * 64.0;
    // Written as a negated range test because NaN fails every comparison and so ends up here too.
    // Size 16 at scale 2 gives 2048, which is 32 pixels at 72 dpi.
    if (!(height64 >= 0.0 && height64 < 2147483647.0))
        return nullptr;
    if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)height64, 72, 72) != 0)
        return nullptr;

    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    // Glyph 0 is the face's missing-glyph shape; it is refused rather than drawn.
    if (glyph == 0)
        return nullptr;
    const int loadFlags = GetLoadTarget(size, m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, loadFlags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // Embedded bitmaps arrive already rendered; outlines still have to be rasterised.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, (FT_Render_Mode)((unsigned int)loadFlags >> 16)) != 0)
        return nullptr;

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_bitmap8bppInitialized)
        {
            FT_Bitmap_Init(&g_bitmap8bpp);
            g_bitmap8bppInitialized = true;
        }
        if (FT_Bitmap_Convert(g_ftLib, bitmap, &g_bitmap8bpp, 4) != 0)
            return nullptr;
        // Conversion leaves raw grey levels, not coverage: mono pixels are 0 or 1 and get factor
        // 255, while 4 levels get factor 85, turning 0 to 3 into 0, 85, 170 and 255.
        if (g_bitmap8bpp.num_grays != 256 && g_bitmap8bpp.num_grays > 1)
        {
            const float factor = 255.0f / (float)(g_bitmap8bpp.num_grays - 1);
            const size_t bytes = (size_t)g_bitmap8bpp.rows * (size_t)std::abs(g_bitmap8bpp.pitch);
            for (size_t i = 0; i < bytes; ++i)
                g_bitmap8bpp.buffer[i] = (uint8_t)std::min(g_bitmap8bpp.buffer[i] * factor, 255.0f); // damaged glyphs can exceed their grey levels
        }
        bitmap = &g_bitmap8bpp;
    }

    width = bitmap->width;
    height = bitmap->rows;
    pitch = (unsigned int)std::abs(bitmap->pitch);
    const float k = 1.0f / scale;
    // Dividing by scale returns to unscaled units: a bitmap 20 pixels wide at scale 2 gives a rect
    // 10 wide. The top is measured up from the baseline, hence the negative height.
    rect = Rectf(slot->bitmap_left * k, slot->bitmap_top * k, width * k, -(height * k));
    // horiAdvance is in 1/64 pixel and is rounded to whole units: 1234 at scale 1 is 19.28, giving
    // 19. FreeType leaves these metrics untransformed, so synthetic bold does not change the
    // advance.
    advance = std::floor(slot->metrics.horiAdvance * (1.0f / 64.0f) * k + 0.5f);
    // Blank glyphs such as a space return null like a failure, but by now the size, rect and
    // advance are filled in. The earlier null returns leave those outputs untouched.
    if (width * height == 0)
        return nullptr;
    return bitmap->buffer;
}
}

#pragma once

// The FreeType faces of dynamic fonts, the catalogue of installed font files
// and the look-up order of a face for a character.

#include <map>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/PPtr.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct FT_MemoryRec_;

namespace TextRenderingPrivate
{
class Font;

/// A family name and style bits (1 bold, 2 italic); ordered by name, then style.
struct FontRef
{
    OrvelStr family;
    unsigned int style = 0;

    FontRef() {}
    FontRef(const OrvelStr& name, unsigned int styleBits) : family(name), style(styleBits) {}
    bool operator<(const FontRef& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
};

/// A face inside an installed font file.
struct OSFont
{
    OrvelStr path;
    int index = 0;
};

typedef std::vector<PPtr<Font> > FallbackFonts;

/// The faces one font has opened, by reference; a failed open is kept as null
/// and not retried. Owns its faces.
class DynamicFontData
{
public:
    typedef std::map<FontRef, FT_FaceRec_*> FaceMap;

    ~DynamicFontData() { CloseAllFaces(); }
    void CloseAllFaces();

    /// A face with the character for the names, their " Bold"/" Italic" forms and the
    /// fallback families; effectiveStyle (may be null) receives the style asked of
    /// that face, the derived one when a name's style words matched.
    FT_FaceRec_* GetFaceForCharacter(const std::vector<OrvelStr>& names, const FallbackFonts& fallbacks,
                                     unsigned int style, unsigned int character,
                                     unsigned int* effectiveStyle = nullptr);
    FT_FaceRec_* GetFaceForCharacterIfAvailableInFont(const FontRef& ref, const FallbackFonts& fallbacks,
                                                      unsigned int character);
    FT_FaceRec_* GetFaceForFontRef(const FontRef& ref, const FallbackFonts& fallbacks);
    FT_FaceRec_* GetFaceForFontRefFromOSFonts(const FontRef& ref);
    /// Ascent and line spacing of the first of names that has a face; false (outputs untouched) when none.
    bool GetFontMetricsForFace(const std::vector<OrvelStr>& names, int size, const FallbackFonts& fallbacks,
                               float& ascent, float& lineSpacing);

    FaceMap m_Faces;
};

typedef std::map<FontRef, OSFont> OSFontMap;
/// The installed faces by (family, style); null until first needed.
extern OSFontMap* gOSFontMap;

/// The font folders and the fallback families, between Font::InitializeClass and CleanupClass.
struct GetFontsManager
{
    static void StaticInitialize();
    static void StaticDestroy();
};

const std::vector<OrvelStr>& GetFallbacks();
/// Every installed font file: the entries of each font folder with an accepted extension.
void GetFontPaths(std::vector<OrvelStr>& paths);
void ReadOSFontFiles();
void ReadFontFileAndAddToCache(const OrvelStr& path);
bool GetFontMetadata(const OrvelStr& path, OrvelStr& family, OrvelStr& styleName, unsigned int& styleFlags,
                     unsigned int& faceFlags, int faceIndex, int& faceCount);
/// Frees the OS font map (rebuilt on the next need).
void FreeOSFontMap();

/// FreeType load flags of a rendering mode at a size.
int GetLoadTarget(int size, int mode);
/// Forgets the cached anti-aliasing threshold (read again on next use).
void ResetAntiAliasingThreshold();

int Orvel_FT_Init_FreeType(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate);
int Orvel_FT_Done_FreeType(FT_LibraryRec_* library);
/// The library opened by Font::InitializeClass (null when it failed or was not started).
FT_LibraryRec_* GetFreeTypeLibrary();
/// FreeType blocks allocated through the engine and not yet freed.
size_t GetFreeTypeLiveBlockCount();
}

/*
 * Checks how dynamic fonts find, open and rasterise their faces through FreeType, using real
 * DejaVu files. The fixture points the font folders at the installed package and drops the
 * catalogue of installed fonts. A test that needs other folders sets them and calls FreeOSFontMap
 * before its first lookup, since the catalogue is otherwise kept from the previous folders. Most
 * glyph checks go through Rasterise, which copies the pixels so that results of separate calls can
 * be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <unistd.h>

#include "Platform/CoreFoundation/PreferencesStore.h"

// FT_LOAD_NO_HINTING, without the FreeType headers.
#define FT_LOAD_NO_HINTING_VALUE 2
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace fonttests;

namespace
{
// Each pair is a source file in the DejaVu folder and the name its copy gets, so a test can
// control extensions and name order. The caller removes the folder. A source that cannot be read
// leaves an empty copy.
std::string MakeFontFolder(const std::vector<std::pair<std::string, std::string> >& copies)
{
    const std::string folder = testsupport::MakeTemporaryFolder("orvel-fonts");
    for (const auto& copy : copies)
    {
        const std::vector<char> bytes = ReadFontFile(copy.first);
        std::ofstream out(folder + "/" + copy.second, std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }
    return folder;
}

void RemoveFolder(const std::string& folder)
{
    EXPECT_TRUE(testsupport::RemoveTree(folder));
}

// The result of one rasterisation. The copy holds the rows packed at the glyph's width, so
// comparisons depend neither on the pitch nor on how long the font's own buffer lives.
struct Glyph
{
    const uint8_t* pixels = nullptr;
    unsigned int width = 0, height = 0, pitch = 0;
    Rectf rect;
    float advance = 0.0f;
    std::vector<uint8_t> copy;

    // An empty copy also gives true, so a caller that needs real pixels has to check for them, as
    // RenderingModes does for its size 4 glyph.
    bool OnlyZeroAnd255() const
    {
        for (uint8_t value : copy)
        {
            if (value != 0 && value != 255)
                return false;
        }
        return true;
    }
};

// Size 0 asks for the font's own size. When the font returns no bitmap, pixels stays null and the
// copy stays empty.
Glyph Rasterise(Font& font, unsigned int character, int size, float scale = 1.0f, unsigned int style = 0)
{
    Glyph glyph;
    glyph.pixels = font.GetCharacterBitmap(glyph.width, glyph.height, glyph.pitch, glyph.rect, glyph.advance, character,
                                           size, scale, style);
    if (glyph.pixels != nullptr)
    {
        for (unsigned int y = 0; y < glyph.height; ++y)
        {
            // Rows are pitch bytes apart but only width bytes are glyph, so the padding is left
            // out.
            const uint8_t* row = glyph.pixels + y * glyph.pitch;
            glyph.copy.insert(glyph.copy.end(), row, row + glyph.width);
        }
    }
    return glyph;
}

const char* const kThresholdDomain = "Apple Global Domain";
const char* const kThresholdKey = "AppleAntiAliasingThreshold";
}

TEST_F(FontTest, FreeTypeAllocatesThroughTheFontLabel)
{
    // Creates the library before the first count, so that its own blocks belong to the baseline
    // and only the face's blocks make the difference.
    ASSERT_NE(nullptr, GetFreeTypeLibrary());
    const size_t before = GetFreeTypeLiveBlockCount();
    EXPECT_GT(before, 0u); // the library itself
    Font* font = NewDynamicFont(16);
    EXPECT_GT(GetFreeTypeLiveBlockCount(), before); // the face
    font->GetDynamicData().CloseAllFaces();
    EXPECT_EQ(before, GetFreeTypeLiveBlockCount());
}

TEST_F(FontTest, FontDataGivesTheFamilyNameFirst)
{
    Font* font = NewFont();
    font->m_ConvertCase = kDynamicFont;
    font->m_FontNames = {"Other"};
    const std::vector<char> bytes = ReadFontFile("DejaVuSans.ttf");
    ASSERT_FALSE(bytes.empty());
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    font->SetupDynamicFont();
    // The family name read from the data goes in front of the names already set.
    EXPECT_EQ((std::vector<OrvelStr>{"DejaVu Sans", "Other"}), font->m_FontNames);
    EXPECT_GT(font->m_Ascent, 0.0f);
    EXPECT_GT(font->m_LineSpacing, font->m_Ascent);
    EXPECT_EQ(1u, font->GetDynamicData().m_Faces.size());

    // A styled file also serves as the family's regular face; a name already first is not repeated.
    Font* bold = NewFont();
    bold->m_ConvertCase = kDynamicFont;
    bold->m_FontNames = {"DejaVu Sans"};
    const std::vector<char> boldBytes = ReadFontFile("DejaVuSans-Bold.ttf");
    bold->m_FontData.assign(boldBytes.data(), boldBytes.data() + boldBytes.size());
    bold->SetupDynamicFont();
    EXPECT_EQ((std::vector<OrvelStr>{"DejaVu Sans"}), bold->m_FontNames);
    const DynamicFontData::FaceMap& faces = bold->GetDynamicData().m_Faces;
    // Style 1 is bold and 0 is regular: the one file is entered under both, so a request for
    // regular text finds a face too.
    ASSERT_EQ(2u, faces.size());
    EXPECT_NE(nullptr, faces.at(FontRef("DejaVu Sans", 1)));
    EXPECT_NE(nullptr, faces.at(FontRef("DejaVu Sans", 0)));
}

TEST_F(FontTest, UnreadableFontDataStillFindsInstalledFonts)
{
    LogCapture log;
    Font* font = NewFont();
    font->m_ConvertCase = kDynamicFont;
    font->m_FontNames = {"DejaVu Serif"};
    font->m_FontSize = 20;
    // These 64 bytes are no font, so opening from memory fails and the face has to come from the
    // family name, looked up in the fixture's folder.
    font->m_FontData.resize_initialized(64, 'x');
    font->SetupDynamicFont();
    EXPECT_EQ(1, log.Count("Failed to load font from memory"));
    EXPECT_GT(font->m_Ascent, 0.0f);
    EXPECT_TRUE(Rasterise(*font, 'A', 0).pixels != nullptr);
}

TEST_F(FontTest, InstalledFontCatalogue)
{
    // Four styles of one family, two condensed files that report the same family, a font with a
    // foreign extension and one with an upper-case extension. The broken file and the missing
    // folder added below must not stop the scan.
    const std::string folder = MakeFontFolder({{"DejaVuSerif.ttf", "DejaVuSerif.ttf"},
                                               {"DejaVuSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"},
                                               {"DejaVuSerif-BoldItalic.ttf", "DejaVuSerif-BoldItalic.ttf"},
                                               {"DejaVuSerif-Italic.ttf", "DejaVuSerif-Italic.ttf"},
                                               {"DejaVuSerifCondensed.ttf", "DejaVuSerifCondensed.ttf"},
                                               {"DejaVuSerifCondensed-Italic.ttf", "DejaVuSerifCondensed-Italic.ttf"},
                                               {"DejaVuSans.ttf", "notes.TXT"},
                                               {"DejaVuSans.ttf", "UPPER.TTF"}});
    { std::ofstream broken(folder + "/broken.otf"); broken << "not a font"; }
    SetFontFoldersForTesting({folder, folder + "/missing"});
    FreeOSFontMap();

    std::vector<OrvelStr> names;
    Font::GetOSFontNames(names);
    const std::set<OrvelStr> found(names.begin(), names.end());
    for (const char* name : {"DejaVu Serif", "DejaVu Serif Bold", "DejaVu Serif Italic", "DejaVu Serif Bold Italic",
                             "DejaVu Sans"})
        EXPECT_EQ(1u, found.count(name)) << name;
    // The exact count shows what was left out: the condensed files add no names of their own, and
    // neither does the broken file.
    EXPECT_EQ(5u, names.size());

    ASSERT_NE(nullptr, gOSFontMap);
    // A later non-canonical style name never replaces an earlier entry.
    EXPECT_EQ(folder + "/DejaVuSerif-Italic.ttf", gOSFontMap->at(FontRef("DejaVu Serif", 2)).path.c_str());
    EXPECT_EQ(folder + "/DejaVuSerif.ttf", gOSFontMap->at(FontRef("DejaVu Serif", 0)).path.c_str());
    // Both copies hold the same font, so this path shows that notes.TXT was skipped for its
    // extension and that the extension check ignores case.
    EXPECT_EQ(folder + "/UPPER.TTF", gOSFontMap->at(FontRef("DejaVu Sans", 0)).path.c_str());
    RemoveFolder(folder);
}

TEST_F(FontTest, LaterCanonicalStyleNameReplacesAnEarlierEntry)
{
    // The names a.ttf and b.ttf set the reading order: the condensed bold file comes first and
    // takes the bold entry, then the plain bold file has to replace it.
    const std::string folder =
        MakeFontFolder({{"DejaVuSerifCondensed-Bold.ttf", "a.ttf"}, {"DejaVuSerif-Bold.ttf", "b.ttf"}});
    SetFontFoldersForTesting({folder});
    FreeOSFontMap();
    ReadOSFontFiles();
    EXPECT_EQ(folder + "/b.ttf", gOSFontMap->at(FontRef("DejaVu Serif", 1)).path.c_str());

    // The other way round the canonical entry stays.
    RemoveFolder(folder);
    const std::string other =
        MakeFontFolder({{"DejaVuSerif-Bold.ttf", "a.ttf"}, {"DejaVuSerifCondensed-Bold.ttf", "b.ttf"}});
    SetFontFoldersForTesting({other});
    // Without this the catalogue of the first, now removed, folder would still answer.
    FreeOSFontMap();
    ReadOSFontFiles();
    EXPECT_EQ(other + "/a.ttf", gOSFontMap->at(FontRef("DejaVu Serif", 1)).path.c_str());
    RemoveFolder(other);
}

TEST_F(FontTest, SyntheticBoldAndItalicOnARegularOnlyFamily)
{
    // With only the regular file in reach, a bold or italic request has no face of its own and
    // must be made from the regular outline.
    const std::string folder = MakeFontFolder({{"DejaVuSans.ttf", "DejaVuSans.ttf"}});
    SetFontFoldersForTesting({folder});
    FreeOSFontMap();
    Font* font = NewDynamicFont(64, nullptr);
    font->m_FontNames = {"DejaVu Sans"};
    const Glyph regular = Rasterise(*font, 'H', 0);
    const Glyph bold = Rasterise(*font, 'H', 0, 1.0f, kStyleBold);
    const Glyph italic = Rasterise(*font, 'H', 0, 1.0f, kStyleItalic);
    ASSERT_TRUE(regular.pixels != nullptr && bold.pixels != nullptr && italic.pixels != nullptr);
    // Stretched by 1.25 horizontally; sheared by 0.25 (about a quarter of the height wider).
    EXPECT_NEAR(1.25 * regular.width, bold.width, 2.0);
    EXPECT_EQ(regular.height, bold.height);
    // The slant adds a quarter of the height: a glyph 40 wide and 48 high comes out about 52 wide.
    // The tolerance leaves room for rounding to whole pixels.
    EXPECT_NEAR(regular.width + 0.25 * regular.height, italic.width, 3.0);

    // " Bold" in a name that no family has falls back to the family with synthetic bold.
    Font* named = NewDynamicFont(64, nullptr);
    named->m_FontNames = {"DejaVu Sans Bold"};
    // No style is passed here, so the bold can only come from the font's name.
    const Glyph derived = Rasterise(*named, 'H', 0);
    EXPECT_EQ(bold.width, derived.width);
    EXPECT_EQ(bold.copy, derived.copy);

    // A real bold face is not stretched again.
    Font* realBold = NewDynamicFont(64, "DejaVuSans-Bold.ttf");
    const Glyph boldFace = Rasterise(*realBold, 'H', 0, 1.0f, kStyleBold);
    const Glyph boldFaceRegular = Rasterise(*realBold, 'H', 0);
    // The bold file also serves as the regular face, so both requests reach the same outline.
    // Stretching on top of it would make the first copy wider.
    EXPECT_EQ(boldFace.copy, boldFaceRegular.copy);
    RemoveFolder(folder);
}

TEST_F(FontTest, RenderingModes)
{
    const std::string domain = kThresholdDomain;
    // Clears the preference so that a value set on the machine cannot change the result. The
    // threshold is cached, so each change needs a reset before it is seen.
    SetPreferenceValue(domain, kThresholdKey, nullptr);
    ResetAntiAliasingThreshold();
    Font* font = NewDynamicFont(16);
    font->m_FontRenderingMode = 2;
    EXPECT_TRUE(Rasterise(*font, 'g', 20).OnlyZeroAnd255());
    font->m_FontRenderingMode = 0;
    EXPECT_FALSE(Rasterise(*font, 'g', 20).OnlyZeroAnd255());

    // Mode 3: one-bit glyphs up to the threshold (4 without the preference).
    font->m_FontRenderingMode = 3;
    // Sizes 4 and 5 lie on either side of the default threshold, which itself still counts as
    // one-bit.
    const Glyph four = Rasterise(*font, 'O', 4);
    const Glyph five = Rasterise(*font, 'O', 5);
    ASSERT_FALSE(four.copy.empty());
    EXPECT_TRUE(four.OnlyZeroAnd255());
    EXPECT_FALSE(five.OnlyZeroAnd255());

    const PreferenceValue eight = PreferenceValue::Integer(8);
    SetPreferenceValue(domain, kThresholdKey, &eight);
    ResetAntiAliasingThreshold();
    EXPECT_TRUE(Rasterise(*font, 'O', 5).OnlyZeroAnd255());
    // Size 9 is above the threshold of 8, so mode 3 gives the same flags as mode 0 does below.
    EXPECT_EQ(FT_LOAD_NO_HINTING_VALUE, GetLoadTarget(9, 3));
    SetPreferenceValue(domain, kThresholdKey, nullptr);
    ResetAntiAliasingThreshold();

    LogCapture log;
    EXPECT_EQ(0, GetLoadTarget(10, 1));
    // This is FreeType's monochrome load target, which matches the one-bit pixels of mode 2 above.
    EXPECT_EQ(0x20000, GetLoadTarget(10, 2));
    EXPECT_EQ(FT_LOAD_NO_HINTING_VALUE, GetLoadTarget(10, 0));
    EXPECT_EQ(FT_LOAD_NO_HINTING_VALUE, GetLoadTarget(10, 7));
    // Only mode 7 is unknown. It falls back to the flags of mode 0 and logs once.
    EXPECT_EQ(1, log.Count("Unknown font rendering mode."));
}

TEST_F(FontTest, ScaleRasterisesLargerButReportsInSizeUnits)
{
    Font* font = NewDynamicFont(16);
    const Glyph one = Rasterise(*font, 'M', 0);
    const Glyph two = Rasterise(*font, 'M', 0, 2.0f);
    const Glyph big = Rasterise(*font, 'M', 32);
    ASSERT_FALSE(one.copy.empty());
    EXPECT_EQ(big.width, two.width); // size 16 at scale 2 is 32 pixels
    EXPECT_EQ(big.height, two.height);
    // The bitmap is in real pixels, while the rectangle is divided by the scale again: a bitmap 28
    // wide at scale 2 is reported as 14. The height is negative.
    EXPECT_EQ(two.width / 2.0f, two.rect.width);
    EXPECT_EQ(-(two.height / 2.0f), two.rect.height);
    EXPECT_NEAR(one.advance, two.advance, 1.0f);
    EXPECT_NEAR(big.advance / 2.0f, two.advance, 1.0f);
    // The advance is rounded to whole units after scaling, which is why the comparisons above
    // allow a difference of 1.
    EXPECT_EQ(std::floor(two.advance), two.advance);

    // Sizes no 26.6 value holds rasterise nothing.
    EXPECT_EQ(nullptr, Rasterise(*font, 'M', 500, 1e9f).pixels);
    // A NaN compares false with every limit, so a check for sizes above a maximum would let it
    // through.
    EXPECT_EQ(nullptr, Rasterise(*font, 'M', 16, std::nanf("")).pixels);
}

TEST_F(FontTest, FaceLookupOrder)
{
    // With no installed fonts, a name alone finds nothing, and each later step adds just one more
    // source.
    SetFontFoldersForTesting({});
    FreeOSFontMap();
    // Another font's opened face serves through the fallback list.
    Font* owner = NewDynamicFont(16);
    Font* user = NewDynamicFont(16, nullptr);
    user->m_FontNames = {"DejaVu Sans"};
    EXPECT_EQ(nullptr, Rasterise(*user, 'A', 0).pixels);
    user->m_FallbackFonts.push_back(PPtr<Font>(owner));
    // A null reference in front of the owner has to be passed over without ending the search.
    user->m_FallbackFonts.insert(user->m_FallbackFonts.begin(), PPtr<Font>());
    // Drops whatever the failed lookup above left in the face map, so that the next lookup starts
    // afresh.
    user->GetDynamicData().CloseAllFaces();
    EXPECT_NE(nullptr, Rasterise(*user, 'A', 0).pixels);
    EXPECT_TRUE(user->GetDynamicData().m_Faces.empty()); // the owner's face, not a copy

    // The built-in default font is the last resort (the table as graphics start-up fills it).
    GetBuiltinResourceManager().InitializeAllResources();
    Font* lost = NewDynamicFont(16, nullptr);
    lost->m_FontNames = {"No Such Family"};
    LogCapture log;
    EXPECT_EQ(nullptr, Rasterise(*lost, 'A', 0).pixels);
    EXPECT_EQ(1, log.Count("The resource Arial.ttf could not be loaded from the resource file!"));
    // Puts the owner under the default font's name, so the request that just failed now succeeds.
    // The fixture's TearDown sets the entry back to 0.
    GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", owner->GetInstanceID());
    EXPECT_NE(nullptr, Rasterise(*lost, 'A', 0).pixels);
    EXPECT_EQ(nullptr, Rasterise(*lost, 0xE000, 0).pixels); // no face has it
}

TEST_F(FontTest, FailedOpenIsRememberedAsNull)
{
    const std::string folder = MakeFontFolder({{"DejaVuSans.ttf", "DejaVuSans.ttf"}});
    SetFontFoldersForTesting({folder});
    FreeOSFontMap();
    // The catalogue has to be read while the file exists. Removing the folder afterwards leaves an
    // entry whose path no longer opens.
    ReadOSFontFiles();
    RemoveFolder(folder);
    Font* font = NewDynamicFont(16, nullptr);
    font->m_FontNames = {"DejaVu Sans"};
    EXPECT_EQ(nullptr, Rasterise(*font, 'A', 0).pixels);
    const DynamicFontData::FaceMap& faces = font->GetDynamicData().m_Faces;
    // Asserted first, because at() throws when the key is missing. The entry exists but holds
    // null, which sets a failed open apart from a face never looked up.
    ASSERT_EQ(1u, faces.count(FontRef("DejaVu Sans", 0)));
    EXPECT_EQ(nullptr, faces.at(FontRef("DejaVu Sans", 0)));
}

TEST_F(FontTest, FaceWithoutUnitsPerEmGivesNoMetrics)
{
    std::vector<char> bytes = ReadFontFile("DejaVuSans.ttf");
    ASSERT_GT(bytes.size(), 12u);
    // Find the "head" table in the table directory and zero its units per em.
    const auto u16 = [&](size_t at) { return (unsigned)(uint8_t)bytes[at] << 8 | (uint8_t)bytes[at + 1]; };
    // Font tables are big-endian: the halves 0x0001 and 0x0002 make 0x00010002.
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    bool patched = false;
    for (unsigned table = 0; table < u16(4); ++table)
    {
        // The directory starts after a 12-byte header and each record takes 16 bytes, with the
        // table's offset 8 bytes in; record 2 is at 44.
        const size_t record = 12 + 16 * (size_t)table;
        if (std::memcmp(&bytes[record], "head", 4) == 0)
        {
            const size_t head = u32(record + 8);
            bytes[head + 18] = 0;
            bytes[head + 19] = 0;
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    // Leaves no installed font that could supply metrics in place of the patched face.
    SetFontFoldersForTesting({});
    FreeOSFontMap();
    Font* font = NewFont();
    font->m_ConvertCase = kDynamicFont;
    font->m_FontSize = 16;
    font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    LogCapture log;
    font->SetupDynamicFont();
    // Dividing by the zeroed units per em would give infinity or NaN.
    EXPECT_TRUE(std::isfinite(font->m_Ascent));
    EXPECT_TRUE(std::isfinite(font->m_LineSpacing));
    EXPECT_EQ(0.0f, font->m_Ascent); // no face counted
}

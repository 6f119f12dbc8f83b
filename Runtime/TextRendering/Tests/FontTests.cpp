/*
 * Checks how a font is stored, how it finds glyphs and which metrics it derives from them. The
 * lookup tests put entries straight into m_CharacterRects and then call CacheRects, because
 * lookups by character read the tables that call builds. The loading tests describe an older
 * layout in a type tree, write values against it and read them through FontRoot, so that the
 * conversions for old versions run on real bytes. m_ConvertCase links these parts: it selects case
 * folding and, at kDynamicFont, makes the font dynamic, which changes what is stored and whether
 * sizes may be asked for.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"

using namespace fonttests;

namespace
{
/// Reads a font through SafeBinaryRead from a hand-built stored tree.
struct FontRoot
{
    // Borrowed from the test and dereferenced unchecked in Transfer, so it must be set before a
    // read.
    Font* font;
    static const char* GetTypeString() { return "Font"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The root adds no level of its own: the font's fields are matched directly below the
        // tree's root, which is why the trees in the tests hang m_LineSpacing and the rest on
        // tree.Root().
        font->Transfer(transfer);
    }
};
}

// Writes one font, reads the bytes into a second and compares field by field. A field lost on the
// way is noticed only if its value here differs from what a new font starts with, so a newly
// stored field needs a non-default value here as well as a check.
TEST_F(FontTest, StreamedRoundTripKeepsEveryField)
{
    Font* font = NewFont();
    font->SetName("Stored");
    font->m_AsciiStartOffset = 32;
    font->m_Tracking = 1.5f;
    font->m_LineSpacing = 17.0f;
    font->m_CharacterSpacing = 3;
    font->m_CharacterPadding = 2;
    // Must not be kDynamicFont: a dynamic font stores no glyphs, and the checks on
    // m_CharacterRects would fail.
    font->m_ConvertCase = 1;
    font->m_DefaultMaterial.SetInstanceID(1234);
    CharacterInfo glyph = Entry(7, 9.5f);
    glyph.vert = Rectf(1, 2, 3, -4);
    glyph.flipped = true;
    font->m_CharacterRects.push_back(glyph);
    // push_unsorted leaves the ordering to the caller. A single pair is in order by itself;
    // further ones would have to be added in key order or sorted afterwards.
    font->m_KerningValues.push_unsorted(std::make_pair(Font::KerningPair(65, 86), -1.5f));
    font->m_PixelScale = 0.25f;
    font->m_FontData.resize_initialized(5, 'x');
    font->m_FontSize = 13;
    font->m_Ascent = 11.5f;
    font->m_DefaultStyle = 2;
    font->m_FontNames = {"Alpha", "Beta"};
    // A null reference is still an element, so the list has to come back with size 1.
    font->m_FallbackFonts.push_back(PPtr<Font>());
    font->m_FontRenderingMode = 3;

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*font, &bytes);
    Font* read = NewFont();
    ReadObjectFromVector(read, bytes);
    EXPECT_STREQ("Stored", read->GetName());
    EXPECT_EQ(32, read->m_AsciiStartOffset);
    EXPECT_EQ(1.5f, read->m_Tracking);
    EXPECT_EQ(17.0f, read->m_LineSpacing);
    EXPECT_EQ(3, read->m_CharacterSpacing);
    EXPECT_EQ(2, read->m_CharacterPadding);
    EXPECT_EQ(1, read->m_ConvertCase);
    EXPECT_EQ(1234, read->m_DefaultMaterial.GetInstanceID());
    // Ends the test when the glyph is missing, since the checks below index element 0.
    ASSERT_EQ(1u, read->m_CharacterRects.size());
    EXPECT_EQ(7u, read->m_CharacterRects[0].index);
    EXPECT_EQ(Rectf(1, 2, 3, -4), read->m_CharacterRects[0].vert);
    EXPECT_EQ(9.5f, read->m_CharacterRects[0].advance);
    EXPECT_TRUE(read->m_CharacterRects[0].flipped);
    ASSERT_EQ(1u, read->m_KerningValues.size());
    EXPECT_EQ(-1.5f, read->m_KerningValues.begin()->second);
    EXPECT_EQ(0.25f, read->m_PixelScale);
    EXPECT_EQ(5u, read->m_FontData.size());
    EXPECT_EQ(13, read->m_FontSize);
    EXPECT_EQ(11.5f, read->m_Ascent);
    EXPECT_EQ(2u, read->m_DefaultStyle);
    EXPECT_EQ((std::vector<OrvelStr>{"Alpha", "Beta"}), read->m_FontNames);
    EXPECT_EQ(1u, read->m_FallbackFonts.size());
    EXPECT_EQ(3, read->m_FontRenderingMode);
}

// The same font is written twice and only m_ConvertCase changes in between, so the difference in
// length comes from the glyph list alone. The static write is the reference and has to happen
// before the switch to kDynamicFont.
TEST_F(FontTest, DynamicFontStoresNoGlyphsAndDropsStoredOnes)
{
    Font* font = NewFont();
    font->m_CharacterRects.push_back(Entry(1, 2.0f));
    dynamic_array<uint8_t> staticBytes(kMemTempAlloc);
    WriteObjectToVector(*font, &staticBytes);

    font->m_ConvertCase = kDynamicFont;
    dynamic_array<uint8_t> dynamicBytes(kMemTempAlloc);
    WriteObjectToVector(*font, &dynamicBytes);
    EXPECT_EQ(staticBytes.size() - 44, dynamicBytes.size()); // one 44-byte glyph fewer

    Font* read = NewFont();
    ReadObjectFromVector(read, dynamicBytes);
    EXPECT_TRUE(read->IsDynamic());
    EXPECT_TRUE(read->m_CharacterRects.empty());
}

// The last argument of SetTypeTreeRoot is the stored version, which selects the conversion: at 1,
// a line spacing of 2.5 is read as 3.5. The font size is stored as a float here and converted to a
// whole number, so -7.9 becomes -7, where rounding down would give -8.
TEST_F(FontTest, OldVersionOneAddsOneToLineSpacing)
{
    TypeTree tree;
    SetTypeTreeRoot(tree, "Font", "Base", 1);
    AddTypeTreeNode(tree, tree.Root(), "float", "m_LineSpacing", 4);
    AddTypeTreeNode(tree, tree.Root(), "float", "m_FontSize", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes =
        TypeTreeValueWriter(tree).Set("m_LineSpacing", 2.5f).Set("m_FontSize", -7.9f).Write();
    Font* font = NewFont();
    FontRoot root{font};
    ReadSafe(tree, bytes, root);
    EXPECT_EQ(3.5f, font->m_LineSpacing);
    EXPECT_EQ(-7, font->m_FontSize); // truncated toward zero
}

// This stored form has no glyph list, only counts of columns and rows. Reading makes 16 × 16 = 256
// glyphs in units of one cell. The size of a cell in pixels depends on the texture, so
// AwakeFromLoad does the scaling: at a width of 256 a cell is 256 / 16 = 16 pixels, and quads,
// advances and line spacing are multiplied by 16.
TEST_F(FontTest, OldGridFontBecomesGlyphsScaledByTheTexture)
{
    TypeTree tree;
    SetTypeTreeRoot(tree, "Font", "Base", 3);
    AddTypeTreeNode(tree, tree.Root(), "float", "m_LineSpacing", 4);
    AddTypeTreeNode(tree, tree.Root(), "bool", "m_GridFont", 1);
    AddTypeTreeNode(tree, tree.Root(), "int", "m_FontCountX", 4);
    AddTypeTreeNode(tree, tree.Root(), "int", "m_FontCountY", 4);
    // The returned iterator is the element node, so the fields of a pair are added below it.
    const TypeTreeIterator pair = AddArrayNode(tree, tree.Root(), "m_PerCharacterKerning", "vector", "pair", 8);
    AddTypeTreeNode(tree, pair, "int", "first", 4);
    AddTypeTreeNode(tree, pair, "float", "second", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("m_LineSpacing", 1.0f)
                                       .Set("m_GridFont", 1)
                                       .Set("m_FontCountX", 16)
                                       .Set("m_FontCountY", 16)
                                       .SetArraySize("m_PerCharacterKerning", 1)
                                       .Set("m_PerCharacterKerning.Array[0].first", 20)
                                       .Set("m_PerCharacterKerning.Array[0].second", 0.5f)
                                       .Write();
    Font* font = NewFont();
    FontRoot root{font};
    ReadSafe(tree, bytes, root);
    ASSERT_EQ(256u, font->m_CharacterRects.size());
    // The scale stays negative until the awake, which turns -16 into 1 / 16 = 0.0625.
    EXPECT_EQ(-16.0f, font->m_PixelScale);
    // Glyph 17 lies in column 17 % 16 = 1 and row 17 / 16 = 1. Rows count from the top while v
    // counts from the bottom, so the cell's lower edge is at 1 - (1 + 1) / 16 = 0.875.
    const CharacterInfo& cell17 = font->m_CharacterRects[17]; // row 1, column 1
    EXPECT_FLOAT_EQ(1.0f / 16, cell17.uv.x);
    EXPECT_FLOAT_EQ(1.0f - 2.0f / 16, cell17.uv.y);
    EXPECT_FLOAT_EQ(1.0f / 16, cell17.uv.height);

    Texture2D* texture = NewTexture();
    // The sides differ on purpose of the check: the height would give cells of 64 / 16 = 4 pixels,
    // but the quads below are 16 each way, so the width sets the scale.
    ASSERT_TRUE(texture->InitTexture(256, 64, kTexFormatAlpha8));
    // Has to be assigned before the awake, which takes the cell size from it.
    font->m_Texture = texture;
    font->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(0.0625f, font->m_PixelScale);
    EXPECT_EQ(Rectf(0, 0, 16, -16), font->m_CharacterRects[5].vert);
    EXPECT_EQ(16.0f, font->m_CharacterRects[5].advance);
    EXPECT_EQ(8.0f, font->m_CharacterRects[20].advance); // the kerning pair's advance × 16
    // No extra line is added here as it is for version 1: 1.0 × 16 is 16, where (1.0 + 1) × 16
    // would be 32.
    EXPECT_EQ(16.0f, font->m_LineSpacing);
    EXPECT_EQ(16.0f, font->GetCharacterAdvance(5));
}

// Two widths are stored, 6 in the quad and 9 in the field that goes by the old name. They must
// stay different, because only the value tells which of them became the advance.
TEST_F(FontTest, CharacterInfoVersionOneTakesTheAdvanceFromItsWidthUnderTheOldName)
{
    TypeTree tree;
    SetTypeTreeRoot(tree, "Font", "Base", 4);
    const TypeTreeIterator info = AddArrayNode(tree, tree.Root(), "m_CharacterRects", "vector", "CharacterInfo", -1);
    AddTypeTreeNode(tree, info, "unsigned int", "index", 4);
    TypeTreeIterator vert = AddTypeTreeNode(tree, info, "Rectf", "vert", 16, 0, false, 2);
    AddTypeTreeNode(tree, vert, "float", "x", 4);
    AddTypeTreeNode(tree, vert, "float", "y", 4);
    AddTypeTreeNode(tree, vert, "float", "width", 4);
    AddTypeTreeNode(tree, vert, "float", "height", 4);
    AddTypeTreeNode(tree, info, "float", "width", 4);
    FinishTypeTree(tree);
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .SetArraySize("m_CharacterRects", 1)
                                       .Set("m_CharacterRects.Array[0].index", 3)
                                       .Set("m_CharacterRects.Array[0].vert.width", 6.0f)
                                       .Set("m_CharacterRects.Array[0].width", 9.0f)
                                       .Write();
    Font* font = NewFont();
    FontRoot root{font};
    ReadSafe(tree, bytes, root);
    ASSERT_EQ(1u, font->m_CharacterRects.size());
    EXPECT_EQ(6.0f, font->m_CharacterRects[0].advance); // version 1: the quad's width
}

// ASCII entries of size 0 and style 0 go into a table indexed by code, where a later entry
// overwrites an earlier one. The others go into a cache that keeps the first entry for a key.
// Hence 65 gives 2 and 300 gives 3, and the cache ends with two entries: 300 at 0/0 and 66 at
// 12/0.
TEST_F(FontTest, CacheRectsFillsTheAsciiTableAndTheCache)
{
    Font* font = NewFont();
    // Must differ from 12: a request for the font's own size is looked up as size 0 and would miss
    // the entry for 66.
    font->m_FontSize = 16;
    font->m_CharacterRects = {Entry(65, 1.0f), Entry(65, 2.0f), Entry(300, 3.0f), Entry(300, 4.0f),
                              Entry(66, 5.0f, 12, 0)};
    CharacterInfo unset = Entry(0xFFFFFFFF, 6.0f);
    // Appended after five entries, so its position is 5, which is an ASCII code and lands in the
    // table.
    font->m_CharacterRects.push_back(unset);
    font->m_ConvertCase = kDynamicFont; // so that sizes may be asked for
    font->CacheRects();
    EXPECT_EQ(2.0f, font->GetCharacterAdvance(65));        // the later ASCII entry
    EXPECT_EQ(3.0f, font->GetCharacterAdvance(300));       // the earlier cache entry
    EXPECT_EQ(5.0f, font->GetCharacterAdvance(66, 12, 0)); // a size makes a cache entry
    EXPECT_EQ(5u, font->m_CharacterRects[5].index);        // unset index becomes the position
    EXPECT_EQ(6.0f, font->GetCharacterAdvance(5));
    EXPECT_EQ(2u, font->m_CharacterInfoCache.size());
}

// Folding works on the low byte taken as a signed value: 0x161 keeps 0x61, which is 'a' and
// becomes 'A', while 200 becomes 200 - 256 = -56 and wraps to a huge unsigned number. Without
// folding the whole code is used and m_AsciiStartOffset is subtracted, so 'A' gives 65 - 32 = 33.
TEST_F(FontTest, GlyphNumbersFoldCaseOnTheLowByte)
{
    Font* font = NewFont();
    font->m_ConvertCase = 1;
    EXPECT_EQ(font->GetGlyphNo('A'), font->GetGlyphNo('a'));
    EXPECT_EQ(font->GetGlyphNo('A'), font->GetGlyphNo(0x161));
    EXPECT_EQ((unsigned int)-56, font->GetGlyphNo(200));
    font->m_ConvertCase = 2;
    EXPECT_EQ((unsigned int)'z', font->GetGlyphNo('Z'));
    font->m_ConvertCase = 0;
    font->m_AsciiStartOffset = 32;
    EXPECT_EQ(33u, font->GetGlyphNo('A'));
    EXPECT_EQ(200u - 32, font->GetGlyphNo(200));

    // Code 200 in a folding font looks in the cache, not the ASCII table.
    font->m_ConvertCase = 1;
    font->m_AsciiStartOffset = 0;
    // Both candidates are present with different advances: 7 shows that the folded number is the
    // key, 4 would mean the raw code was used.
    font->m_CharacterRects = {Entry(200, 4.0f), Entry((unsigned int)-56, 7.0f)};
    font->CacheRects();
    EXPECT_EQ(7.0f, font->GetCharacterAdvance(200));
}

// Requests are normalised before the lookup: 20 is the font's own size and finds the 0/0 entry,
// and 800 is cut to 500. A combination without an entry gives an advance of 0 and not the nearest
// match, as 30/2 does although 30/1 exists.
TEST_F(FontTest, SizeNormalisation)
{
    Font* font = NewFont();
    font->m_ConvertCase = kDynamicFont;
    font->m_FontSize = 20;
    font->m_CharacterRects = {Entry('a', 3.0f), Entry('a', 5.0f, 500, 0), Entry('a', 8.0f, 30, 1)};
    font->CacheRects();
    EXPECT_EQ(3.0f, font->GetCharacterAdvance('a', 20, 0)); // the font's own size is size 0
    EXPECT_EQ(5.0f, font->GetCharacterAdvance('a', 800, 0)); // at most 500
    EXPECT_EQ(8.0f, font->GetCharacterAdvance('a', 30, 1));
    EXPECT_EQ(0.0f, font->GetCharacterAdvance('a', 30, 2));

    LogCapture log;
    Font* fixed = NewFont();
    // The only entry is at 0/0, so an advance of 3 for a request of 12/1 shows that both overrides
    // were dropped.
    fixed->m_CharacterRects = {Entry('a', 3.0f)};
    fixed->CacheRects();
    EXPECT_EQ(3.0f, fixed->GetCharacterAdvance('a', 12, 1)); // continues at 0/0
    EXPECT_EQ(1, log.Count("Font size and style overrides are only supported for dynamic fonts."));
    EXPECT_TRUE(log.AllModesAre(1));
}

// Presence means an advance different from 0. That makes 'c' absent and the NaN entry present,
// because NaN compares unequal to 0. The advance handed out is the stored one times m_Tracking, 4
// × 2 = 8 for 'b'.
TEST_F(FontTest, PresenceRenderInfoAndAdvance)
{
    Font* font = NewFont();
    font->m_Tracking = 2.0f;
    CharacterInfo glyph = Entry('b', 4.0f);
    glyph.vert = Rectf(1, 2, 3, -4);
    glyph.flipped = true;
    CharacterInfo empty = Entry('c', 0.0f);
    CharacterInfo notANumber = Entry('d', std::nanf(""));
    font->m_CharacterRects = {glyph, empty, notANumber};
    font->CacheRects();

    EXPECT_TRUE(font->HasCharacterInTexture('b', 0, 0));
    EXPECT_FALSE(font->HasCharacterInTexture('c', 0, 0)); // no advance: absent
    EXPECT_TRUE(font->HasCharacterInTexture('d', 0, 0));
    EXPECT_FALSE(font->HasCharacter('e'));
    EXPECT_EQ(8.0f, font->GetCharacterAdvance('b'));
    EXPECT_EQ(0.0f, font->GetCharacterAdvance('z'));
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('b', vert, uv, flipped);
    EXPECT_EQ(Rectf(1, 2, 3, -4), vert);
    EXPECT_TRUE(flipped);
    // vert and flipped still hold the values of 'b' here, so the checks show that a miss resets
    // the outputs and does not leave them alone.
    font->GetCharacterRenderInfo(0x4E2D, vert, uv, flipped);
    EXPECT_EQ(Rectf(), vert);
    EXPECT_FALSE(flipped);

    font->m_CharacterRects = {Entry(' ', 6.0f)};
    // The lookup tables have to be rebuilt after the list is replaced. The tab width then follows
    // from the space: advance 6 × tracking 2 = 12.
    font->CacheRects();
    EXPECT_EQ(12.0f, font->GetTabWidth());
    font->m_FontSize = 10;
    font->m_LineSpacing = 4.0f;
    // Font size × wanted spacing / line spacing: 10 × 8 / 4 = 20.
    EXPECT_EQ(20.0f, font->GetFontSizeFromSpacing(8.0f));

    font->m_ConvertCase = kDynamicFont;
    EXPECT_TRUE(font->HasCharacter(32));
    EXPECT_FALSE(font->HasCharacter(31));
}

// The limit is inclusive: 2 + 3 + 4.5 is exactly 9.5, so all three fit, and at 9.4 counting stops
// after 2 + 3 = 5. A character without an advance yields 0xFFFFFFFF in place of a count, so a
// caller must test for it before using the result as a length.
TEST_F(FontTest, CharactersThatFitWithinAWidth)
{
    Font* font = NewFont();
    font->m_CharacterRects = {Entry('a', 2.0f), Entry('b', 3.0f), Entry('c', 4.5f), Entry('z', 0.0f)};
    font->CacheRects();
    const uint16_t text[] = {'a', 'b', 'c'};
    EXPECT_EQ(3u, font->GetNumCharactersThatFitWithinWidth(text, 3, 9.5f, 0, 0));
    EXPECT_EQ(2u, font->GetNumCharactersThatFitWithinWidth(text, 3, 9.4f, 0, 0));
    EXPECT_EQ(0u, font->GetNumCharactersThatFitWithinWidth(text, 0, 9.4f, 0, 0));
    const uint16_t withEmpty[] = {'a', 'z'};
    EXPECT_EQ(0xFFFFFFFFu, font->GetNumCharactersThatFitWithinWidth(withEmpty, 2, 100.0f, 0, 0));
}

TEST_F(FontTest, FontNamesAndTextures)
{
    LogCapture log;
    Font* fixed = NewFont();
    fixed->SetFontNames({"X"});
    EXPECT_TRUE(fixed->m_FontNames.empty());
    EXPECT_EQ(1, log.Count("Font.names can only be set for dynamic fonts."));

    Font* font = NewDynamicFont(16, nullptr);
    font->m_CharacterRects.clear();
    font->SetFontNames({"DejaVu Sans"});
    EXPECT_EQ((std::vector<OrvelStr>{"DejaVu Sans"}), font->m_FontNames);

    Texture2D* texture = static_cast<Texture2D*>((Texture*)font->m_Texture);
    EXPECT_EQ(texture, (Texture*)font->GetTexture());
    // GetTexture turns to the material when the font has no texture of its own; nothing supplies
    // one here, so the result is null.
    font->m_Texture = PPtr<Texture>();
    EXPECT_EQ(nullptr, (Texture*)font->GetTexture());
}

// An empty name list is completed while awaking: the message is logged and Arial ends up last in
// the list. The texture is assigned beforehand without a size, and the awake makes it 256 wide.
TEST_F(FontTest, DynamicFontWithoutNamesGetsArial)
{
    LogCapture log;
    Font* font = NewFont();
    font->m_ConvertCase = kDynamicFont;
    font->m_Texture = NewTexture();
    font->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1, log.Count("Font does not contain font names!"));
    ASSERT_FALSE(font->m_FontNames.empty());
    EXPECT_EQ("Arial", font->m_FontNames.back());
    EXPECT_EQ(256, static_cast<Texture2D*>((Texture*)font->m_Texture)->GetDataWidth());
}

TEST_F(FontTest, CreateDynamicFontMakesTextureAndMaterial)
{
    // The font shader declares the texture slot the font's texture goes into.
    ShaderTests::EnsureShaderSystem();
    ShaderTests::ProgramFactory programs;
    programs.Install();
    Shader* shader = static_cast<Shader*>(Own(Object::Produce(48, 0, kMemBaseObject, kCreateObjectDefault)));
    shader->SetScript(OrvelStr("Shader \"Hidden/FontTest\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
                               "SubShader { Pass { Program \"vp\" { SubProgram { \"v\" } } "
                               "Program \"fp\" { SubProgram { \"f\" } } } } }"));
    ASSERT_TRUE(shader->IsSupported());
    // CreateDynamicFont takes its material's shader from this built-in name, so the registration
    // has to come first.
    GetBuiltinResourceManager().RegisterResource(48, "Font.shader", shader->GetInstanceID());
    Font* font = Font::CreateDynamicFont({"DejaVu Sans"}, 900);
    Own(font);
    // One call makes a font, a texture and a material, and each is handed to Own separately.
    Own((Object*)font->m_Texture);
    Own((Object*)font->m_DefaultMaterial);
    // Withdrawn once the font exists, so that later lookups of the name do not reach this test's
    // shader.
    GetBuiltinResourceManager().RegisterResource(48, "Font.shader", 0);

    EXPECT_STREQ("DejaVu Sans", font->GetName());
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(500, font->m_FontSize);
    EXPECT_EQ(1.0f, font->m_Tracking) << "made from the defaults: advances are not scaled to 0";
    EXPECT_STREQ("DejaVu Sans", font->m_DefaultMaterial->GetName());
    EXPECT_NE(nullptr, GetFreeTypeLibrary());
    std::vector<OrvelStr> names;
    Font::GetOSFontNames(names);
    EXPECT_FALSE(names.empty());
    EXPECT_GT(font->m_Ascent, 0.0f); // metrics from the installed DejaVu Sans
    Orvel::Material* material = static_cast<Orvel::Material*>((Object*)font->m_DefaultMaterial);
    EXPECT_EQ(shader->GetInstanceID(), material->GetShaderPPtr().GetInstanceID());
    EXPECT_EQ((Object*)font->m_Texture, (Object*)material->GetTexture(Lumora::GetFastPropertyIndexByName("_MainTex")));
    // Without its own texture the font's texture is the material's.
    const PPtr<Texture> own = font->m_Texture;
    font->m_Texture = PPtr<Texture>();
    // Holds because the material's _MainTex refers to the same texture, as checked above.
    EXPECT_EQ(own, font->GetTexture());
}

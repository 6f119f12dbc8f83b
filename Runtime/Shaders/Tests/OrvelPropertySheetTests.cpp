/*
 * Exercises OrvelPropertySheet, whose three maps hold texture slots, floats and colours by
 * interned name. Small helpers intern names, build stored bytes by hand and fill a common sheet;
 * the tests then pass sheets through streamed writes and reads, byte-swapped reads and reads
 * guided by a type tree, and compare values or raw bytes. Other tests merge one sheet into
 * another, take missing defaults from a ShaderPropertySheet and apply saved values back to one.
 * The last test checks which operations move the sheet's write count. Several tests rely on the
 * exact names and entry counts that FilledSheet supplies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/OrvelPropertySheet.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// Brings the shader system up before Init on every call, so a test can run alone or in any order
// without setup of its own.
Lumora::FastPropertyName SheetNamed(const char* text)
{
    ShaderTests::EnsureShaderSystem();
    Lumora::FastPropertyName name;
    name.Init(text);
    return name;
}

// Records the stored layout by running the sheet's own Transfer through a proxy. The sheet is
// empty because the tree describes types and fields, so one tree serves for bytes written from any
// sheet.
TypeTree SheetTree()
{
    OrvelPropertySheet sheet;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &sheet, (int)sizeof(sheet));
    proxy.Transfer(sheet, "Base");
    return tree;
}

// Appends the stored form of one name (length, bytes, padding to 4).
void PushName(dynamic_array<uint8_t>& bytes, const char* name)
{
    const uint32_t length = (uint32_t)std::strlen(name);
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(length >> (8 * i)));
    for (uint32_t i = 0; i < length; ++i)
        bytes.push_back((uint8_t)name[i]);
    // Padding is counted from the start of the buffer, not of the name, so the buffer must already
    // be a multiple of 4 long when a name begins. "_OpsT" then takes 4 length bytes, 5 characters
    // and 3 zeros, 12 in all.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Shifts put the low byte first whatever the host's byte order: 4 becomes 04 00 00 00.
void PushU32(dynamic_array<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
}

// Copies the bit pattern instead of converting the number, so 1.0f goes out as 0x3F800000, stored
// as 00 00 80 3F.
void PushFloat(dynamic_array<uint8_t>& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PushU32(bytes, bits);
}

// Common content for the tests: one texture slot, two floats and one colour, with the slot's
// texture left unset. Tests below depend on these counts and on values such as 0.75 for _OpsGloss,
// so a change here reaches them.
OrvelPropertySheet FilledSheet()
{
    OrvelPropertySheet sheet;
    OrvelPropertySheet::OrvelTexEnv slot;
    slot.m_Scale = Vector2f(2, 3);
    slot.m_Offset = Vector2f(0.5f, 0.25f);
    sheet.m_TexEnvs[SheetNamed("_OpsMainTex")] = slot;
    sheet.m_Floats[SheetNamed("_OpsGloss")] = 0.75f;
    sheet.m_Floats[SheetNamed("_OpsBump")] = 1.5f;
    sheet.m_Colors[SheetNamed("_OpsColor")] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    return sheet;
}

// Equal sizes plus a match in b for every key of a mean that the key sets are equal, so no second
// pass from b to a is needed. Values are compared exactly, because a round trip must keep every
// bit. A failed ASSERT leaves this helper but not the test that called it.
void ExpectSameSheet(const OrvelPropertySheet& a, const OrvelPropertySheet& b)
{
    ASSERT_EQ(a.m_TexEnvs.size(), b.m_TexEnvs.size());
    ASSERT_EQ(a.m_Floats.size(), b.m_Floats.size());
    ASSERT_EQ(a.m_Colors.size(), b.m_Colors.size());
    for (const auto& e : a.m_TexEnvs)
    {
        const auto it = b.m_TexEnvs.find(e.first);
        ASSERT_TRUE(it != b.m_TexEnvs.end()) << e.first.GetName();
        EXPECT_EQ(e.second.m_Scale.x, it->second.m_Scale.x);
        EXPECT_EQ(e.second.m_Scale.y, it->second.m_Scale.y);
        EXPECT_EQ(e.second.m_Offset.x, it->second.m_Offset.x);
        EXPECT_EQ(e.second.m_Offset.y, it->second.m_Offset.y);
        EXPECT_EQ(e.second.m_Texture.GetInstanceID(), it->second.m_Texture.GetInstanceID());
    }
    for (const auto& e : a.m_Floats)
        EXPECT_EQ(e.second, b.m_Floats.at(e.first)) << e.first.GetName();
    for (const auto& e : a.m_Colors)
    {
        const ColorRGBAf& c = b.m_Colors.at(e.first);
        EXPECT_EQ(e.second.r, c.r);
        EXPECT_EQ(e.second.g, c.g);
        EXPECT_EQ(e.second.b, c.b);
        EXPECT_EQ(e.second.a, c.a);
    }
}
}

TEST(OrvelPropertySheet, TexEnvStartsUnscaledWithoutTexture)
{
    OrvelPropertySheet::OrvelTexEnv slot;
    EXPECT_EQ(1.0f, slot.m_Scale.x);
    EXPECT_EQ(1.0f, slot.m_Scale.y);
    EXPECT_EQ(0.0f, slot.m_Offset.x);
    EXPECT_EQ(0.0f, slot.m_Offset.y);
    EXPECT_EQ(0, slot.m_Texture.GetInstanceID());
}

TEST(OrvelPropertySheet, WrittenBytesDoNotDependOnInterningOrder)
{
    // Names interned against their text order, sheets filled in opposite orders.
    const char* names[] = { "_OpsOrderZ", "_OpsOrderM", "_OpsOrderA" };
    // No other test here uses these three names, so this loop decides their interning order: Z,
    // then M, then A.
    for (const char* name : names)
        SheetNamed(name);
    OrvelPropertySheet a;
    OrvelPropertySheet b;
    // Both sheets end with the same pairs, Z = 0, M = 1 and A = 2. At i = 0 sheet a receives Z = 0
    // while b receives A = 2.
    for (int i = 0; i < 3; ++i)
    {
        a.m_Floats[SheetNamed(names[i])] = (float)i;
        b.m_Floats[SheetNamed(names[2 - i])] = (float)(2 - i);
        a.m_Colors[SheetNamed(names[i])] = ColorRGBAf((float)i, 0, 0, 1);
        b.m_Colors[SheetNamed(names[2 - i])] = ColorRGBAf((float)(2 - i), 0, 0, 1);
    }
    // Confirms the premise: in text order _OpsOrderA would come first. Since map order is not text
    // order, the writer cannot get sorted names by simply walking the map.
    EXPECT_STREQ("_OpsOrderZ", a.m_Floats.begin()->first.GetName()) << "maps follow interning order";
    const dynamic_array<uint8_t> bytesA = WriteStreamed(a);
    const dynamic_array<uint8_t> bytesB = WriteStreamed(b);
    ASSERT_EQ(bytesA.size(), bytesB.size());
    EXPECT_EQ(0, std::memcmp(bytesA.data(), bytesB.data(), bytesA.size()));
    // A sheet rebuilt from the stored form must write the same bytes again, so loading and saving
    // without edits changes nothing.
    OrvelPropertySheet read;
    dynamic_array<uint8_t> copy = bytesA;
    ReadStreamed(copy, read);
    const dynamic_array<uint8_t> again = WriteStreamed(read);
    ASSERT_EQ(bytesA.size(), again.size());
    EXPECT_EQ(0, std::memcmp(bytesA.data(), again.data(), bytesA.size()));
}

TEST(OrvelPropertySheet, WritesNamesInByteOrderWithTheStoredLayout)
{
    OrvelPropertySheet sheet;
    // Interned longest first, lower case before upper case: the written order must not follow.
    sheet.m_Floats[SheetNamed("_opsxlong")] = 4.0f;
    sheet.m_Floats[SheetNamed("_opsx")] = 3.0f;
    sheet.m_Floats[SheetNamed("_OpsX")] = 1.0f;
    sheet.m_Floats[SheetNamed("_OpsXLonger")] = 2.0f;
    OrvelPropertySheet::OrvelTexEnv slot;
    slot.m_Scale = Vector2f(2, 3);
    slot.m_Offset = Vector2f(4, 5);
    sheet.m_TexEnvs[SheetNamed("_OpsT")] = slot;
    sheet.m_Colors[SheetNamed("_OpsC")] = ColorRGBAf(6, 7, 8, 9);

    dynamic_array<uint8_t> expected;
    // Texture section: a count, the name, a 12-byte empty texture reference, then scale x, y and
    // offset x, y. With a 12-byte name that makes 4 + 12 + 12 + 16 = 44 bytes.
    PushU32(expected, 1);
    PushName(expected, "_OpsT");
    PushU32(expected, 0);  // file ID
    PushU32(expected, 0);  // path ID, 64 bits
    PushU32(expected, 0);
    for (float v : { 2.0f, 3.0f, 4.0f, 5.0f })
        PushFloat(expected, v);
    PushU32(expected, 4);
    // Names compare byte by byte: 'O' is 0x4F and 'o' is 0x6F, so the upper-case pair leads, and a
    // name precedes longer names that begin with it. The values equal the expected ranks, so a
    // value that parted from its name would show.
    const char* order[] = { "_OpsX", "_OpsXLonger", "_opsx", "_opsxlong" };
    const float values[] = { 1, 2, 3, 4 };
    for (int i = 0; i < 4; ++i)
    {
        PushName(expected, order[i]);
        PushFloat(expected, values[i]);
    }
    PushU32(expected, 1);
    PushName(expected, "_OpsC");
    for (float v : { 6.0f, 7.0f, 8.0f, 9.0f })
        PushFloat(expected, v);

    const dynamic_array<uint8_t> written = WriteStreamed(sheet);
    // Stops on a size mismatch, which keeps the loop below inside both buffers. Comparing single
    // bytes lets a failure report the offset where the layout departs.
    ASSERT_EQ(expected.size(), written.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], written[i]) << "byte " << i;
}

TEST(OrvelPropertySheet, EmptyMapsWriteCountZeroAndReadBackEmpty)
{
    OrvelPropertySheet empty;
    dynamic_array<uint8_t> bytes = WriteStreamed(empty);
    // Three maps, each stored as a bare 4-byte count of zero.
    ASSERT_EQ(12u, bytes.size());
    for (uint8_t b : bytes)
        EXPECT_EQ(0, b);
    // Starts from a filled sheet to show that a stored count of zero empties a map; a read that
    // merged would leave the old entries behind.
    OrvelPropertySheet read = FilledSheet();
    EXPECT_EQ(12u, ReadStreamed(bytes, read));
    EXPECT_TRUE(read.m_TexEnvs.empty());
    EXPECT_TRUE(read.m_Floats.empty());
    EXPECT_TRUE(read.m_Colors.empty());
}

TEST(OrvelPropertySheet, StreamedReadKeepsTheFirstOfEqualNames)
{
    const Lumora::FastPropertyName dup = SheetNamed("_OpsDup");
    dynamic_array<uint8_t> bytes;
    // No textures, two floats under one name, no colours. That is 4 + 4 + 2 * (12 + 4) + 4 = 44
    // bytes.
    PushU32(bytes, 0);
    PushU32(bytes, 2);
    PushName(bytes, "_OpsDup");
    PushFloat(bytes, 1.0f);
    PushName(bytes, "_OpsDup");
    PushFloat(bytes, 2.0f);
    PushU32(bytes, 0);
    OrvelPropertySheet read;
    // The second entry is dropped but its bytes must still be consumed, or the colour count after
    // it would be read from the wrong place.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, read));
    ASSERT_EQ(1u, read.m_Floats.size());
    EXPECT_EQ(1.0f, read.m_Floats.at(dup));
}

TEST(OrvelPropertySheet, NativeSwappedAndTypeTreeReadsAgree)
{
    OrvelPropertySheet sheet = FilledSheet();
    dynamic_array<uint8_t> native = WriteStreamed(sheet);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(sheet);
    OrvelPropertySheet fromNative;
    OrvelPropertySheet fromSwapped;
    OrvelPropertySheet fromSafe;
    EXPECT_EQ(native.size(), ReadStreamed(native, fromNative));
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, fromSwapped));
    // One tree serves both byte orders, because it holds the layout and not the data. The swap
    // flag passed with the second read tells the reader to reverse the values.
    const TypeTree tree = SheetTree();
    ReadSafe(tree, native, fromSafe);
    OrvelPropertySheet fromSafeSwapped;
    ReadSafe(tree, swapped, fromSafeSwapped, kSwapByteOrder);
    ExpectSameSheet(sheet, fromNative);
    ExpectSameSheet(sheet, fromSwapped);
    ExpectSameSheet(sheet, fromSafe);
    ExpectSameSheet(sheet, fromSafeSwapped);
    ASSERT_EQ(native.size(), swapped.size());
    // The first four bytes are the texture count, 1, so the swapped form begins 00 00 00 01.
    EXPECT_EQ(1, swapped[3]) << "counts are big-endian in the swapped form";
    EXPECT_EQ(0, swapped[0]);
}

TEST(OrvelPropertySheet, TypeTreeNamesTheStoredNodes)
{
    const TypeTree tree = SheetTree();
    std::string text;
    tree.Root().DebugPrint(text);
    for (const char* piece : { "m_TexEnvs", "m_Floats", "m_Colors", "FastPropertyName", "OrvelTexEnv",
                               "PPtr<Texture>", "Vector2f", "ColorRGBA" })
        EXPECT_NE(std::string::npos, text.find(piece)) << piece << "\n" << text;
    // Node 0 is the root, so this pins the version recorded for the sheet as a whole.
    EXPECT_EQ(2, tree.GetNode(0).m_Version);
    EXPECT_LT(text.find("m_Texture"), text.find("m_Scale")) << "the texture is stored first";
}

TEST(OrvelPropertySheet, AddNewSerializedPropsKeepsExistingEntries)
{
    OrvelPropertySheet mine;
    // The same name holds 0.75 in the incoming sheet, so 9 surviving shows that the existing entry
    // wins, while _OpsBump and the texture slot are taken over.
    mine.m_Floats[SheetNamed("_OpsGloss")] = 9.0f;
    mine.AddNewSerializedProps(FilledSheet());
    EXPECT_EQ(9.0f, mine.m_Floats.at(SheetNamed("_OpsGloss")));
    EXPECT_EQ(1.5f, mine.m_Floats.at(SheetNamed("_OpsBump")));
    EXPECT_EQ(2.0f, mine.m_TexEnvs.at(SheetNamed("_OpsMainTex")).m_Scale.x);
    EXPECT_EQ(1u, mine.m_Colors.size());
}

TEST(OrvelPropertySheet, AddNewLumoraPropsAddsMissingDefaultsOnly)
{
    ShaderPropertySheet defaults;
    defaults.SetFloat(SheetNamed("_OpsLFloat").index, 0.5f);
    defaults.SetVector(SheetNamed("_OpsLColor").index, Vector4f(1, 0, 0, 1));
    defaults.AddTextureFromInfo(SheetNamed("_OpsLTex").index, nullptr);
    // In a ShaderPropertySheet the scale and offset live in a companion _ST vector. The merge has
    // to bring them back as the slot's m_Scale and m_Offset and not as a colour of their own.
    defaults.SetTextureScaleAndOffset(SheetNamed("_OpsLTex").index, Vector2f(2, 3), Vector2f(4, 5));

    OrvelPropertySheet saved;
    // Green here against red in the defaults, so the green channel tells which of the two
    // survived.
    saved.m_Colors[SheetNamed("_OpsLColor")] = ColorRGBAf(0, 1, 0, 1);
    EXPECT_TRUE(saved.AddNewLumoraProps(defaults));
    EXPECT_EQ(0.5f, saved.m_Floats.at(SheetNamed("_OpsLFloat")));
    EXPECT_EQ(1.0f, saved.m_Colors.at(SheetNamed("_OpsLColor")).g) << "an existing colour is never changed";
    EXPECT_EQ(1u, saved.m_Colors.size()) << "no colours for _ST, _TexelSize or _HDR";
    const OrvelPropertySheet::OrvelTexEnv& slot = saved.m_TexEnvs.at(SheetNamed("_OpsLTex"));
    EXPECT_EQ(0, slot.m_Texture.GetInstanceID());
    EXPECT_EQ(2.0f, slot.m_Scale.x);
    EXPECT_EQ(3.0f, slot.m_Scale.y);
    EXPECT_EQ(4.0f, slot.m_Offset.x);
    EXPECT_EQ(5.0f, slot.m_Offset.y);
    // The result reports whether anything was added, so a second merge of the same defaults
    // returns false.
    EXPECT_FALSE(saved.AddNewLumoraProps(defaults)) << "nothing left to add";
}

TEST(OrvelPropertySheet, AssignAppliesOnlyDeclaredNamesOfTheSameKind)
{
    ShaderPropertySheet target;
    target.SetFloat(SheetNamed("_OpsAFloat").index, 0.0f);
    // Declared as a vector only, while the saved sheet below holds a float under the same name.
    // Matching by name alone would apply the wrong kind of value.
    target.SetVector(SheetNamed("_OpsAVecOnly").index, Vector4f(7, 7, 7, 7));
    target.AddTextureFromInfo(SheetNamed("_OpsATex").index, nullptr);

    OrvelPropertySheet saved;
    saved.m_Floats[SheetNamed("_OpsAFloat")] = 0.25f;
    saved.m_Floats[SheetNamed("_OpsAVecOnly")] = 3.0f;
    saved.m_Floats[SheetNamed("_OpsAUndeclared")] = 5.0f;
    OrvelPropertySheet::OrvelTexEnv slot;
    slot.m_Scale = Vector2f(2, 2);
    slot.m_Offset = Vector2f(1, 0);
    saved.m_TexEnvs[SheetNamed("_OpsATex")] = slot;
    saved.AssignDefinedPropertiesTo(target);

    EXPECT_EQ(0.25f, *target.GetFloatAt(target.FindPropertyOffset(SheetNamed("_OpsAFloat").index, ShaderPropertySheet::kFloat)));
    EXPECT_EQ(7.0f, target.GetVectorAt(target.FindPropertyOffset(SheetNamed("_OpsAVecOnly").index, ShaderPropertySheet::kVector))->x)
        << "a float saved for a vector-only name is not applied";
    // A negative offset means that the target has no such property of that kind, so assigning must
    // not have declared new ones.
    EXPECT_LT(target.FindPropertyOffset(SheetNamed("_OpsAVecOnly").index, ShaderPropertySheet::kFloat), 0);
    EXPECT_LT(target.FindPropertyOffset(SheetNamed("_OpsAUndeclared").index, ShaderPropertySheet::kFloat), 0);
    EXPECT_EQ(3u, saved.m_Floats.size()) << "the saved values stay saved";
    // The _ST vector packs scale in x, y and offset in z, w, so the saved slot arrives as (2, 2,
    // 1, 0).
    const Vector4f st = *target.GetVectorAt(target.FindPropertyOffset(Lumora::GetFastPropertyIndexByName("_OpsATex_ST"),
                                                                      ShaderPropertySheet::kVector));
    EXPECT_EQ(2.0f, st.x);
    EXPECT_EQ(1.0f, st.z);
}

namespace
{
// A stored layout whose pairs hold only the name.
struct NameOnlyPair
{
    OrvelPropertySheetDetail::StoredName first;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(first, "first"); }
};

// Shares the m_Colors field name with the real sheet, which lets a safe read pair the two up, and
// has no texture or float map at all.
struct NameOnlyLayout
{
    std::vector<NameOnlyPair> colors;
    static const char* GetTypeString() { return "OrvelPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(colors, "m_Colors"); }
};
}

TEST(OrvelPropertySheet, SafeReadOfElementsWithoutValuesAndOfAbsentMaps)
{
    NameOnlyLayout layout;
    layout.colors.resize(2);
    layout.colors[0].first.name = SheetNamed("_OpsSafeC1");
    layout.colors[1].first.name = SheetNamed("_OpsSafeC2");
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &layout, (int)sizeof(layout));
    proxy.Transfer(layout, "Base");
    dynamic_array<uint8_t> bytes = WriteStreamed(layout);

    // The filled sheet's one colour must give way to the two stored names, while its other maps
    // show what happens to fields the tree does not mention.
    OrvelPropertySheet read = FilledSheet();
    ReadSafe(tree, bytes, read);
    ASSERT_EQ(2u, read.m_Colors.size());
    for (const char* name : { "_OpsSafeC1", "_OpsSafeC2" })
    {
        // With no stored value to read, the colour must come out as all zeros, alpha included.
        const ColorRGBAf& c = read.m_Colors.at(SheetNamed(name));
        EXPECT_EQ(0.0f, c.r);
        EXPECT_EQ(0.0f, c.g);
        EXPECT_EQ(0.0f, c.b);
        EXPECT_EQ(0.0f, c.a);
    }
    // Maps the stored form lacks keep what they held.
    EXPECT_EQ(2u, read.m_Floats.size());
    EXPECT_EQ(1u, read.m_TexEnvs.size());
}

TEST(OrvelPropertySheet, SafeReadRejectsCountsLargerThanTheData)
{
    dynamic_array<uint8_t> bytes;
    PushU32(bytes, 0);
    // Claims 2147483647 floats when only 4 bytes follow, so the reader has to check the count
    // against the remaining data before it makes room for the entries.
    PushU32(bytes, 0x7FFFFFFF);
    PushU32(bytes, 0);
    OrvelPropertySheet read = FilledSheet();
    const TypeTree tree = SheetTree();
    ReadSafe(tree, bytes, read);
    // The sheet held two floats before the read. A rejected count leaves the map empty, unlike an
    // absent map, which keeps its entries.
    EXPECT_TRUE(read.m_Floats.empty());
}

TEST(OrvelPropertySheet, EveryKindOfWriteMovesTheWriteCountAndReadsLeaveIt)
{
    const Lumora::FastPropertyName gloss = SheetNamed("_OpsGloss"), color = SheetNamed("_OpsColor"),
                                   tex = SheetNamed("_OpsMainTex"), added = SheetNamed("_OpsAdded");
    OrvelPropertySheet sheet = FilledSheet();
    // Taken before any write: it is the input of the row that reads the stored form and the
    // reference for the final byte comparison.
    dynamic_array<uint8_t> stored = WriteStreamed(sheet);
    OrvelPropertySheet other;
    other.m_Floats[added] = 4.0f;
    // The rows run in order on one sheet and depend on each other. The new float is inserted and
    // then erased, which makes its name new again for the merge row, and erasing by iterator needs
    // _OpsGloss still present. Replacing and rereading the sheet restore the original content that
    // the checks after the loop expect. Storing an unchanged value counts as a write too.
    const struct
    {
        const char* name;
        std::function<void(OrvelPropertySheet&)> write;
    } writes[] = {
        {"a float", [&](OrvelPropertySheet& s) { s.m_Floats[gloss] = 0.25f; }},
        {"the same float again", [&](OrvelPropertySheet& s) { s.m_Floats[gloss] = 0.25f; }},
        {"a colour", [&](OrvelPropertySheet& s) { s.m_Colors[color] = ColorRGBAf(1, 0, 0, 1); }},
        {"a colour through at", [&](OrvelPropertySheet& s) { s.m_Colors.at(color).g = 0.5f; }},
        {"a texture", [&](OrvelPropertySheet& s) { s.m_TexEnvs[tex].m_Texture.SetInstanceID(12); }},
        {"a texture's scale", [&](OrvelPropertySheet& s) { s.m_TexEnvs[tex].m_Scale = Vector2f(4, 4); }},
        {"a texture's offset", [&](OrvelPropertySheet& s) { s.m_TexEnvs.find(tex)->second.m_Offset = Vector2f(1, 1); }},
        {"a walk that may write", [&](OrvelPropertySheet& s) { for (auto& e : s.m_Floats) e.second += 1.0f; }},
        {"a new float", [&](OrvelPropertySheet& s) { s.m_Floats.insert(std::make_pair(added, 1.0f)); }},
        {"a float gone", [&](OrvelPropertySheet& s) { s.m_Floats.erase(added); }},
        {"a float gone by iterator", [&](OrvelPropertySheet& s) { s.m_Floats.erase(s.m_Floats.find(gloss)); }},
        {"the colours cleared", [&](OrvelPropertySheet& s) { s.m_Colors.clear(); }},
        {"a map replaced", [&](OrvelPropertySheet& s) { s.m_TexEnvs = OrvelPropertySheet().m_TexEnvs; }},
        {"new names from another sheet", [&](OrvelPropertySheet& s) { s.AddNewSerializedProps(other); }},
        {"the whole sheet replaced", [&](OrvelPropertySheet& s) { s = FilledSheet(); }},
        {"the sheet read from its stored form", [&](OrvelPropertySheet& s) { ReadStreamed(stored, s); }},
        {"a change the maps do not see", [&](OrvelPropertySheet& s) { s.MarkWritten(); }},
    };
    for (const auto& w : writes)
    {
        const uint32_t before = sheet.GetWriteCount();
        w.write(sheet);
        // Checks for a difference and not a step of one, so a single operation may move the count
        // several times.
        EXPECT_NE(before, sheet.GetWriteCount()) << w.name;
    }

    const uint32_t before = sheet.GetWriteCount();
    // The const reference picks the const forms of the map calls. Through the non-const sheet a
    // mere walk can count as a write, as the row that walks the floats shows.
    const OrvelPropertySheet& read = sheet;
    float sum = 0.0f;
    for (const auto& e : read.m_Floats)
        sum += e.second;
    sum += read.m_Floats.at(gloss) + (float)read.m_Colors.count(color) + (float)read.m_TexEnvs.size();
    EXPECT_TRUE(read.m_Floats.find(added) == read.m_Floats.end());
    EXPECT_EQ(before, sheet.GetWriteCount()) << "reads through the const sheet, " << sum;
    const OrvelPropertySheet copy = sheet;
    EXPECT_EQ(before, sheet.GetWriteCount()) << "a copy leaves its source";
    WriteStreamed(sheet);
    EXPECT_EQ(before, sheet.GetWriteCount()) << "writing the stored form";
    const dynamic_array<uint8_t> again = WriteStreamed(sheet);
    // Strings built with explicit lengths compare size and content at once, zero bytes included.
    // The count has moved many times since stored was taken, so equal bytes show that it stays out
    // of the stored form.
    EXPECT_EQ(std::string((const char*)stored.data(), stored.size()), std::string((const char*)again.data(), again.size()))
        << "the count is not stored";
}

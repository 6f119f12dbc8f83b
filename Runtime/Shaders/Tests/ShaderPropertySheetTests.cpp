/*
 * Tests the property sheet, which keeps shader values sorted by type and addresses them by index
 * and by offset. The tests write floats, vectors, matrices and textures by name and read them back
 * through the index or offset found for that name. They cover gamma conversion on write, writes
 * with a cached index hint, and the flat form that a sheet can either copy from or use in place as
 * a view. Expected values depend on the active colour space, so the tests that need a certain one
 * hold it through a scope object.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/GfxTestLogCapture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// Property names can't be registered before the shader system exists, so each lookup makes sure of
// it first. This lets a test use names without any set-up of its own.
int Name(const char* text)
{
    ShaderTests::EnsureShaderSystem();
    return Lumora::GetFastPropertyIndexByName(text);
}

// A missing property gives a test failure and a vector of -9, so the caller's comparison fails too
// and no invalid offset is read.
Vector4f VectorOf(const ShaderPropertySheet& sheet, const char* name)
{
    const int offset = sheet.FindPropertyOffset(Name(name), ShaderPropertySheet::kVector);
    EXPECT_GE(offset, 0) << name;
    return offset >= 0 ? *sheet.GetVectorAt(offset) : Vector4f(-9, -9, -9, -9);
}

// Compares exactly, without a tolerance, so it is also used to show that a value was stored
// unchanged or snapped to an exact default.
void ExpectVector(const Vector4f& expected, const Vector4f& actual)
{
    EXPECT_EQ(expected.x, actual.x);
    EXPECT_EQ(expected.y, actual.y);
    EXPECT_EQ(expected.z, actual.z);
    EXPECT_EQ(expected.w, actual.w);
}

// The old space is saved in the initialiser list, before the body sets the new one, and comes back
// when the scope ends, also after a failed ASSERT.
struct ColorSpaceScope
{
    explicit ColorSpaceScope(ColorSpace space) : saved(GetCachedActiveColorSpace()) { SetActiveColorSpaceForTests(space); }
    ~ColorSpaceScope() { SetActiveColorSpaceForTests(saved); }
    ColorSpace saved;
};
}

TEST(ShaderPropertySheet, AddingShiftsIndicesNotOffsets)
{
    ShaderPropertySheet sheet;
    sheet.SetVector(Name("_SheetV"), Vector4f(1, 2, 3, 4));
    Matrix4x4f matrix;
    matrix.SetIdentity();
    sheet.SetMatrix(Name("_SheetM"), matrix);
    sheet.AddTextureFromInfo(Name("_SheetT"), nullptr);
    const int vectorOffset = sheet.FindPropertyOffset(Name("_SheetV"), ShaderPropertySheet::kVector);
    const int matrixIndex = sheet.FindPropertyIndex(Name("_SheetM"), ShaderPropertySheet::kMatrix);
    sheet.SetFloat(Name("_SheetF"), 5.0f);
    EXPECT_EQ(0, sheet.FindPropertyIndex(Name("_SheetF"), ShaderPropertySheet::kFloat));
    // Floats come before vectors and matrices, so the new float takes index 0 and the matrix moves
    // up by one. The vector's offset into the value storage doesn't move. An index kept across an
    // add can therefore be stale, while an offset stays usable.
    EXPECT_EQ(matrixIndex + 1, sheet.FindPropertyIndex(Name("_SheetM"), ShaderPropertySheet::kMatrix));
    EXPECT_EQ(vectorOffset, sheet.FindPropertyOffset(Name("_SheetV"), ShaderPropertySheet::kVector));
    EXPECT_EQ(1, sheet.GetTypeEnd(ShaderPropertySheet::kFloat));
    // A texture brings _ST, _TexelSize and _HDR, flagged as auxiliary.
    EXPECT_EQ(1 + 4 + 1 + 1, sheet.GetPropertyCount());
    // A texture added without any info gets neutral defaults, here scale 1 and offset 0.
    ExpectVector(Vector4f(1, 1, 0, 0), VectorOf(sheet, "_SheetT_ST"));
    ExpectVector(Vector4f(1, 1, 1, 1), VectorOf(sheet, "_SheetT_TexelSize"));
    ExpectVector(Vector4f(1, 0.01f, 0, 0), VectorOf(sheet, "_SheetT_HDR"));
}

TEST(ShaderPropertySheet, GammaColours)
{
    {
        ColorSpaceScope linear(kLinearColorSpace);
        ShaderPropertySheet sheet;
        const int name = Name("_SheetGamma");
        sheet.SetFloat(name, 0.5f, true);
        const int index = sheet.FindPropertyIndex(name, ShaderPropertySheet::kFloat);
        // The flag makes the sheet store the linear value: 0.5 is kept as about 0.214.
        // GetFloatValueInsRGBSpace reverses this and returns 0.5 again.
        EXPECT_EQ(powf((0.5f + 0.055f) / 1.055f, 2.4f), *sheet.GetFloatAt(sheet.GetValueOffsets()[index]));
        EXPECT_NEAR(0.5f, sheet.GetFloatValueInsRGBSpace(index), 1e-6);
        sheet.SetFloat(name, 1.0f, false); // the flag sticks
        EXPECT_EQ(1.0f, *sheet.GetFloatAt(sheet.GetValueOffsets()[index]));
        EXPECT_EQ(1.0f, sheet.GetFloatValueInsRGBSpace(index));
        sheet.SetFloat(name, 0.5f, false);
        // The write passes false, yet the value is still converted, because the flag from the
        // first SetFloat stays with the property. Unconverted, 0.5 would fail this check.
        EXPECT_LT(*sheet.GetFloatAt(sheet.GetValueOffsets()[index]), 0.25f);
        sheet.SetVector(Name("_SheetGammaV"), Vector4f(2, 0.5f, 1, 0.5f), true);
        const Vector4f stored = VectorOf(sheet, "_SheetGammaV");
        // Components above 1 use a plain power of 2.2, so 2 becomes about 4.59. The w component is
        // not a colour channel and stays at 0.5.
        EXPECT_EQ(powf(2.0f, 2.2f), stored.x);
        EXPECT_EQ(0.5f, stored.w);
    }
    // The linear scope has already ended here, so this one saves the space that was active before
    // the test.
    ColorSpaceScope gamma(kGammaColorSpace);
    ShaderPropertySheet sheet;
    sheet.SetFloat(Name("_SheetGamma"), 0.5f, true);
    // In gamma space the flag has no effect on the stored value, so 0.5 stays 0.5.
    EXPECT_EQ(0.5f, *sheet.GetFloatAt(sheet.GetValueOffsets()[0]));
}

// A set that adds a property among others of its type and before those of
// later types converts and stores at the new property's own slot.
TEST(ShaderPropertySheet, AddedGammaPropertyConvertsAtItsOwnSlot)
{
    ColorSpaceScope linear(kLinearColorSpace);
    const float converted = powf((0.5f + 0.055f) / 1.055f, 2.4f);
    struct Case
    {
        bool gamma;
        float expected;
    };
    for (const Case& c : {Case{true, converted}, Case{false, 0.5f}})
    {
        ShaderPropertySheet sheet;
        sheet.SetFloat(Name("_SheetSlotA"), 3.0f);
        sheet.SetVector(Name("_SheetSlotV"), Vector4f(1, 2, 3, 4));
        Matrix4x4f matrix;
        matrix.SetIdentity();
        sheet.SetMatrix(Name("_SheetSlotM"), matrix);
        // The sheet already holds a float, a vector and a matrix, so this add has to fit index 1
        // in between and shift the later types. If the conversion used an index or offset from
        // before the shift, it would change a neighbour's value.
        sheet.SetFloat(Name("_SheetSlotB"), 0.5f, c.gamma);
        sheet.SetVector(Name("_SheetSlotW"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), c.gamma);
        const int a = sheet.FindPropertyIndex(Name("_SheetSlotA"), ShaderPropertySheet::kFloat);
        const int b = sheet.FindPropertyIndex(Name("_SheetSlotB"), ShaderPropertySheet::kFloat);
        EXPECT_EQ(0, a);
        EXPECT_EQ(1, b);
        // The neighbours are checked as well, since a conversion at the wrong slot would show up
        // in them.
        EXPECT_EQ(3.0f, *sheet.GetFloatAt(sheet.GetValueOffsets()[a]));
        EXPECT_EQ(c.expected, *sheet.GetFloatAt(sheet.GetValueOffsets()[b]));
        ExpectVector(Vector4f(1, 2, 3, 4), VectorOf(sheet, "_SheetSlotV"));
        // The first three components are converted when flagged, and w keeps 0.5 in both cases.
        ExpectVector(Vector4f(c.expected, c.expected, c.expected, 0.5f), VectorOf(sheet, "_SheetSlotW"));
        // Set again, found this time: the same slots.
        sheet.SetFloat(Name("_SheetSlotB"), 0.5f, c.gamma);
        EXPECT_EQ(c.expected, *sheet.GetFloatAt(sheet.GetValueOffsets()[b]));
        EXPECT_EQ(3.0f, *sheet.GetFloatAt(sheet.GetValueOffsets()[a]));
    }
}

// A write with a hint stores what SetFloat stores, whatever the hint holds,
// and leaves the hint at the property's index.
TEST(ShaderPropertySheet, SetFloatWithHintStoresAsSetFloat)
{
    ColorSpaceScope linear(kLinearColorSpace);
    struct Case
    {
        const char* what;
        int hint;
    };
    const int kStale = -2; // replaced by the index of another float
    // With two floats and one vector, the flagged float has index 1 and the vector index 2. The
    // hints thus cover no index, one past the end, one of the right type but the wrong name, one
    // of another type, and the correct one.
    for (const Case& c : {Case{"unset", -1}, Case{"far out", 1000}, Case{"another float", kStale},
                          Case{"the vector's", 2}, Case{"right", 1}})
    {
        SCOPED_TRACE(c.what);
        ShaderPropertySheet hinted;
        ShaderPropertySheet plain;
        // Both sheets get the same writes in the same order, so any later difference comes from
        // the hinted path.
        for (ShaderPropertySheet* sheet : {&hinted, &plain})
        {
            sheet->SetFloat(Name("_SheetHintA"), 3.0f);
            sheet->SetFloat(Name("_SheetHintG"), 0.5f, true); // flagged: converted from here on
            sheet->SetVector(Name("_SheetHintV"), Vector4f(1, 2, 3, 4));
        }
        // The index of the other float is known only once the sheet is filled, so the marker is
        // replaced here.
        int hint = c.hint == kStale ? hinted.FindPropertyIndex(Name("_SheetHintA"), ShaderPropertySheet::kFloat)
                                    : c.hint;
        // The property is flagged, so 0.25 has to be converted in the hinted path too. The hint is
        // passed by reference and comes back corrected.
        hinted.SetFloatWithHint(Name("_SheetHintG"), 0.25f, hint);
        plain.SetFloat(Name("_SheetHintG"), 0.25f);
        EXPECT_EQ(plain.FindPropertyIndex(Name("_SheetHintG"), ShaderPropertySheet::kFloat), hint);
        // A float added before it moves it: the hint is found stale and mended.
        for (ShaderPropertySheet* sheet : {&hinted, &plain})
            sheet->SetFloat(Name("_SheetHintB"), 7.0f);
        hinted.SetFloatWithHint(Name("_SheetHintG"), 0.75f, hint);
        plain.SetFloat(Name("_SheetHintG"), 0.75f);
        EXPECT_EQ(plain.FindPropertyIndex(Name("_SheetHintG"), ShaderPropertySheet::kFloat), hint);
        // A name not in the sheet is added.
        int fresh = hint;
        // The hint starts out at another float's index. The write must not land there, but add the
        // new name and return its index.
        hinted.SetFloatWithHint(Name("_SheetHintNew"), 2.0f, fresh);
        plain.SetFloat(Name("_SheetHintNew"), 2.0f);
        EXPECT_EQ(plain.FindPropertyIndex(Name("_SheetHintNew"), ShaderPropertySheet::kFloat), fresh);
        ASSERT_EQ(plain.GetPropertyCount(), hinted.GetPropertyCount());
        // Equal hashes cover the whole sheet, and the loop then compares the stored floats one by
        // one, so that a failure points at a value.
        EXPECT_EQ(plain.ComputeHash(), hinted.ComputeHash());
        for (int i = 0; i < plain.GetTypeEnd(ShaderPropertySheet::kFloat); ++i)
            EXPECT_EQ(*plain.GetFloatAt(plain.GetValueOffsets()[i]), *hinted.GetFloatAt(hinted.GetValueOffsets()[i]));
    }
}

TEST(ShaderPropertySheet, TextureScaleOffsetAndTexelSize)
{
    ShaderPropertySheet sheet;
    const int name = Name("_SheetTex");
    // Scale and offset are set before the texture exists. Assigning the null texture afterwards
    // must keep them and not reset _ST to its default.
    sheet.SetTextureScaleAndOffset(name, Vector2f(2, 3), Vector2f(0.25f, 0.5f));
    sheet.SetTexture(name, nullptr);
    const int record = sheet.FindPropertyOffset(name, ShaderPropertySheet::kTexture);
    // A null texture is still recorded, with ID 0 and dimension 0, and its texel size is all ones.
    EXPECT_EQ(0u, sheet.GetTextureAt(record)->textureID);
    EXPECT_EQ(0, sheet.GetTextureAt(record)->dimension);
    ExpectVector(Vector4f(1, 1, 1, 1), VectorOf(sheet, "_SheetTex_TexelSize"));
    ExpectVector(Vector4f(2, 3, 0.25f, 0.5f), VectorOf(sheet, "_SheetTex_ST"));

    sheet.SetTextureScaleAndOffset(name, Vector2f(1.0000005f, 1), Vector2f(0, 0));
    // A vector that is within a small tolerance of (1, 1, 0, 0) in all components is stored as
    // exactly that.
    ExpectVector(Vector4f(1, 1, 0, 0), VectorOf(sheet, "_SheetTex_ST"));
    sheet.SetTextureScaleAndOffset(name, Vector2f(1.0000005f, 2), Vector2f(0, 0));
    // The snapping covers the whole vector or nothing: y is 2 here, so x keeps its 1.0000005.
    ExpectVector(Vector4f(1.0000005f, 2, 0, 0), VectorOf(sheet, "_SheetTex_ST"));

    ShaderPropertySheet fresh;
    fresh.SetTextureScaleAndOffsetIndexed(Name("_SheetIndexed"), 2, 0.5f);
    // The property didn't exist, so component 2 is written over the default (1, 1, 0, 0).
    ExpectVector(Vector4f(1, 1, 0.5f, 0), VectorOf(fresh, "_SheetIndexed_ST"));
    const int count = fresh.GetPropertyCount();
    fresh.SetTextureScaleAndOffsetIndexed(Name("_SheetIndexedOther"), 4, 0.5f);
    fresh.SetVectorIndexed(Name("_SheetVecIndexedOther"), -1, 0.5f, Vector4f());
    // Component 4 and component -1 are outside 0 to 3, so both calls are ignored and don't even
    // add the property.
    EXPECT_EQ(count, fresh.GetPropertyCount());

    // The last argument supplies the components that are not being set when the property is new: 9
    // replaces the 2 at component 1.
    fresh.SetVectorIndexed(Name("_SheetVecIndexed"), 1, 9.0f, Vector4f(1, 2, 3, 4));
    ExpectVector(Vector4f(1, 9, 3, 4), VectorOf(fresh, "_SheetVecIndexed"));

    fresh.SetTextureWithExplicitSize(Name("_SheetExplicit"), 12, 64, 32, 1.0f / 64, 1.0f / 32);
    const int explicitRecord = fresh.FindPropertyOffset(Name("_SheetExplicit"), ShaderPropertySheet::kTexture);
    EXPECT_EQ(12u, fresh.GetTextureAt(explicitRecord)->textureID);
    EXPECT_EQ(kTexDim2D, fresh.GetTextureAt(explicitRecord)->dimension);
    // The texel size holds the reciprocals first and then the width and height.
    ExpectVector(Vector4f(1.0f / 64, 1.0f / 32, 64, 32), VectorOf(fresh, "_SheetExplicit_TexelSize"));
}

TEST(ShaderPropertySheet, DimensionMismatchIsLoggedAndStored)
{
    ShaderPropertySheet sheet;
    Lumora::ParserTextureProperty cube;
    cube.dimension = kTexDimCube;
    const int name = Name("_SheetCube");
    sheet.AddTextureFromInfo(name, &cube);
    // The capture has to exist before the mismatching assignment, as it collects what is logged
    // during its lifetime.
    GfxTestLogCapture log;
    sheet.SetTextureWithNoAuxiliaryProperties(name, 5, kTexDim2D);
    ASSERT_EQ(1u, log.messages.size());
    EXPECT_EQ("Error assigning 2D texture to cubemap texture property '_SheetCube': Dimensions must match",
              log.messages[0].first);
    const int record = sheet.FindPropertyOffset(name, ShaderPropertySheet::kTexture);
    // The mismatch is reported but not refused: the new texture ID is in the sheet.
    EXPECT_EQ(5u, sheet.GetTextureAt(record)->textureID);
}

TEST(ShaderPropertySheet, HashAndFlatForm)
{
    ShaderPropertySheet empty;
    // A hash of 0 belongs to the empty sheet, and even that takes 28 bytes in flat form.
    EXPECT_EQ(0u, empty.ComputeHash());
    EXPECT_EQ(28u, empty.GetSerializeSize());

    ShaderPropertySheet five;
    for (int i = 0; i < 5; ++i)
        five.SetFloat(Name(("_SheetFlat" + std::to_string(i)).c_str()), (float)i);
    // Each float adds 8 bytes of description and 4 of value, and both sizes include the same extra
    // 8 bytes: 96 bytes for five floats and 132 for eight.
    EXPECT_EQ(28u + 40u + 8u + 20u, five.GetSerializeSize());
    ShaderPropertySheet eight;
    for (int i = 0; i < 8; ++i)
        eight.SetFloat(Name(("_SheetFlat" + std::to_string(i)).c_str()), (float)i);
    EXPECT_EQ(28u + 64u + 8u + 32u, eight.GetSerializeSize());

    five.SetVector(Name("_SheetFlatV"), Vector4f(1, 2, 3, 4), true);
    const uint32_t hash = five.ComputeHash();
    EXPECT_NE(0u, hash);
    std::vector<uint8_t> flat(five.GetSerializeSize());
    five.SerializeTo(flat.data());
    ShaderPropertySheet view;
    view.SerializeFromExternal(flat.data(), flat.size());
    EXPECT_FALSE(view.GetValues().owns_data());
    // The hash travels in the flat form, so it is available without a recomputation, and computing
    // it from the view gives the same number.
    EXPECT_EQ(hash, view.GetHash());
    EXPECT_EQ(hash, view.ComputeHash());
    EXPECT_EQ(3.0f, *view.GetFloatAt(view.FindPropertyOffset(Name("_SheetFlat3"), ShaderPropertySheet::kFloat)));

    ShaderPropertySheet copy;
    EXPECT_TRUE(copy.DeserializeFrom(flat.data(), flat.size()));
    EXPECT_EQ(hash, copy.ComputeHash());
    // 27 bytes is one less than the smallest flat form, so the buffer is rejected on its length.
    EXPECT_FALSE(copy.DeserializeFrom(flat.data(), 27));
    std::vector<uint8_t> broken = flat;
    const int32_t huge = 1 << 30;
    // The buffer keeps its proper length here, but the huge number at byte 20 makes the form
    // invalid, and it has to be refused without reading past the end.
    std::memcpy(broken.data() + 20, &huge, 4);
    EXPECT_FALSE(copy.DeserializeFrom(broken.data(), broken.size()));

    // Writing into a view copies it into storage of the sheet's own first.
    view.SetFloat(Name("_SheetFlat0"), 42.0f);
    EXPECT_TRUE(view.GetValues().owns_data());
    // The source sheet keeps its own 0, as it shares no storage with the view.
    EXPECT_EQ(0.0f, *five.GetFloatAt(five.FindPropertyOffset(Name("_SheetFlat0"), ShaderPropertySheet::kFloat)));
}

TEST(ShaderPropertySheet, HintedWritesIntoAViewCopyItFirstAndLeaveTheFlatFormAlone)
{
    ShaderPropertySheet source;
    source.SetFloat(Name("_SheetViewA"), 1.0f);
    source.SetFloat(Name("_SheetViewB"), 2.0f);
    source.SetVector(Name("_SheetViewV"), Vector4f(1, 2, 3, 4));
    std::vector<uint8_t> flat(source.GetSerializeSize());
    source.SerializeTo(flat.data());
    const std::vector<uint8_t> original = flat;
    // The rounds make one, two and three writes to a fresh view. The first write has to move the
    // values into owned storage, and the later ones must go there as well.
    for (int write = 0; write < 3; ++write)
    {
        ShaderPropertySheet view;
        view.SerializeFromExternal(flat.data(), flat.size());
        ASSERT_FALSE(view.GetValues().owns_data());
        int hint = view.FindPropertyIndex(Name("_SheetViewB"), ShaderPropertySheet::kFloat);
        ASSERT_GE(hint, 0);
        const int found = hint;
        for (int i = 0; i <= write; ++i)
            view.SetFloatWithHint(Name("_SheetViewB"), 5.0f + (float)i, hint);
        // Copying keeps the order of properties, so a hint taken from the view remains right after
        // the copy.
        EXPECT_EQ(found, hint);
        EXPECT_TRUE(view.GetValues().owns_data());
        EXPECT_EQ(5.0f + (float)write, *view.GetFloatAt(view.FindPropertyOffset(Name("_SheetViewB"), ShaderPropertySheet::kFloat)));
        EXPECT_EQ(1.0f, *view.GetFloatAt(view.FindPropertyOffset(Name("_SheetViewA"), ShaderPropertySheet::kFloat)));
        // Compares the whole buffer with the copy taken before any write, so a single byte written
        // through the view would be noticed.
        EXPECT_EQ(original, flat) << write;
    }
}

TEST(ShaderPropertySheet, LerpCopyAndContext)
{
    ShaderPropertySheet a, b, result;
    a.SetFloat(Name("_SheetLerpA"), 4.0f);
    a.SetVector(Name("_SheetLerpV"), Vector4f(2, 2, 2, 2));
    b.SetVector(Name("_SheetLerpV"), Vector4f(4, 4, 4, 4));
    b.SetFloat(Name("_SheetLerpOnlyB"), 1.0f);
    result.LerpProperties(a, b, 0.5f);
    // The float exists only in the first sheet and is blended with 0, giving 4 * 0.5 = 2. The
    // vector exists in both and gives 3.
    EXPECT_EQ(2.0f, *result.GetFloatAt(result.FindPropertyOffset(Name("_SheetLerpA"), ShaderPropertySheet::kFloat)));
    ExpectVector(Vector4f(3, 3, 3, 3), VectorOf(result, "_SheetLerpV"));
    // The result takes its set of properties from the first sheet, so one that only the second
    // holds is left out.
    EXPECT_FALSE(result.HasProperty(Name("_SheetLerpOnlyB")));

    ShaderPassContext source, destination;
    source.stencilAllowed = 1;
    source.keywords.Enable(3);
    source.properties.SetFloat(Name("_SheetContext"), 1.0f);
    destination.stencilAllowed = 0;
    destination.CopyFrom(source);
    // CopyFrom brings over keywords and properties, but stencilAllowed keeps the destination's own
    // value.
    EXPECT_EQ(0, destination.stencilAllowed);
    EXPECT_TRUE(destination.keywords.IsEnabled(3));
    EXPECT_TRUE(destination.properties.HasProperty(Name("_SheetContext")));
}

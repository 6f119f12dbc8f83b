/*
 * Checks what shadow receivers are given: keyword bits, cascade constants and the maps kept in a
 * camera's cache. The keyword tests set the global caps and settings, call the function on a fresh
 * pass context and compare its shadow bits as one number, so an extra bit fails as surely as a
 * missing one. The cascade test writes through a context and reads the values back from the device
 * by name. The cache test borrows textures from the render buffer pool and follows the pool's
 * count to see that they are given back.
 */
#include <cmath>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/ShadowReceiving.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// The shadow keywords, the cascade values receivers read, and the camera's
// shadow map cache.

namespace
{
/// The shadow keywords (bits 5 to 12) that are set.
uint64_t ShadowBits(const ShaderPassContext& context)
{
    // Shifting by 5 puts the first shadow keyword at bit 0, the same layout that Bit produces, and
    // the mask drops the keywords from 13 up.
    return (context.keywords.GetWord(0) >> 5) & 0xFFu;
}

// Gives a keyword its place in the result of ShadowBits: 5 becomes 1 and 12 becomes 0x80. The
// argument must be one of the shadow keywords, as a number below 5 would make the shift negative.
uint64_t Bit(ShadowKeyword keyword)
{
    return 1ull << (keyword - 5);
}

// Adds graphics settings of its own to the camera fixture, since the keyword choice depends on
// them. They are reached through the manager context, so TearDown clears that pointer and later
// tests don't see them.
class ShadowReceivingTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // Both name tables have to be filled before a test looks up a keyword or a parameter slot
        // by name.
        keywords::Initialize();
        InitializeBuiltinShaderParamNames();
        m_Settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_Settings);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
        CameraTest::TearDown();
    }
    GraphicsSettings* m_Settings = nullptr;
};
}

TEST_F(ShadowReceivingTest, KeywordNamesAreTheBuiltinBits)
{
    const char* names[] = { "SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
                            "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "SHADOWS_SINGLE_CASCADE" };
    // Creating a name that is already built in returns its existing number. The order of the list
    // therefore has to match the enum, from kShadowKeywordOff up to seven places after it.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kShadowKeywordOff + i, keywords::Create(names[i])) << names[i];
}

TEST_F(ShadowReceivingTest, NoShadowsKeepsOtherKeywords)
{
    ShaderPassContext context;
    // Bits 0 to 19 cover the shadow range 5 to 12 with neighbours on both sides, so clearing one
    // bit too many at either end shows up.
    for (int bit = 0; bit < 20; ++bit)
        context.keywords.Enable(bit);
    // Lies beyond the first 64 keywords, to show that the rest of the set is left alone too.
    context.keywords.Enable(100);
    SetNoShadowsKeywords(context);
    EXPECT_EQ(Bit(kShadowKeywordOff), ShadowBits(context));
    for (int bit = 0; bit < 5; ++bit)
        EXPECT_TRUE(context.keywords.IsEnabled(bit)) << bit;
    for (int bit = 13; bit < 20; ++bit)
        EXPECT_TRUE(context.keywords.IsEnabled(bit)) << bit;
    EXPECT_TRUE(context.keywords.IsEnabled(100));
}

// The rows cover these choices: a point light uses the cube keyword unless shadows are in screen
// space; soft needs both a soft light and permission; split spheres need projection 1 and a light
// that casts shadows; native needs the device's support and is dropped when a screen space pass is
// combined with the screen space setting.
TEST_F(ShadowReceivingTest, ShadowKeywordTable)
{
    struct Case
    {
        LightType type;
        ShadowType shadows;
        // Passed to the call, unlike useScreenSpaceShadows, which comes from the graphics
        // settings. The two vary separately: the third row has this one true and the setting
        // false.
        bool screenSpace;
        bool softAllowed;
        bool nativeCaps;
        bool useScreenSpaceShadows;
        int projection;
        uint64_t expected;
    };
    const uint64_t off = Bit(kShadowKeywordOff), depth = Bit(kShadowKeywordDepth), screen = Bit(kShadowKeywordScreen),
                   cube = Bit(kShadowKeywordCube), soft = Bit(kShadowKeywordSoft),
                   spheres = Bit(kShadowKeywordSplitSpheres), native = Bit(kShadowKeywordNative);
    (void)off;
    const Case cases[] = {
        { kLightPoint, kShadowHard, false, true, true, false, 0, cube },
        { kLightPoint, kShadowSoft, false, true, true, false, 0, cube | soft },
        { kLightPoint, kShadowHard, true, true, true, false, 0, screen | native },
        { kLightSpot, kShadowHard, false, true, true, false, 0, depth | native },
        { kLightSpot, kShadowHard, false, true, false, false, 0, depth },
        { kLightSpot, kShadowSoft, false, false, false, false, 0, depth },
        { kLightDirectional, kShadowHard, false, true, false, false, 1, depth | spheres },
        { kLightDirectional, kShadowNone, false, true, false, false, 1, depth },
        { kLightDirectional, kShadowHard, true, true, true, true, 0, screen },
        { kLightDirectional, kShadowSoft, true, true, true, true, 1, screen | soft | spheres },
        { kLightDirectional, kShadowHard, true, true, true, false, 0, screen | native },
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasNativeShadowMap = c.nativeCaps;
        m_Settings->SetUseScreenSpaceShadows(c.useScreenSpaceShadows);
        Quality().shadowProjection = c.projection;
        ShaderPassContext context;
        // Starting from the off keyword makes each row show that it is cleared, since no expected
        // value contains it.
        SetNoShadowsKeywords(context);
        // Belongs to the cascade setup and not to this call, so it must survive; the expected
        // value adds it to each row.
        context.keywords.Enable(kShadowKeywordSingleCascade);
        SetShadowsKeywords(context, c.type, c.shadows, c.screenSpace, c.softAllowed);
        EXPECT_EQ(c.expected | Bit(kShadowKeywordSingleCascade), ShadowBits(context))
            << "type " << c.type << " shadows " << c.shadows << " screen " << c.screenSpace << " native "
            << c.nativeCaps << " projection " << c.projection;
    }
}

TEST_F(ShadowReceivingTest, CascadeValues)
{
    Matrix4x4f matrices[4];
    // A cascade's scale is the length of the first matrix divided by its own: 2 / 2, 2 / 1, 2 /
    // 0.5 and 2 / 0.25 give 1, 2, 4 and 8.
    const float lengths[4] = { 2.0f, 1.0f, 0.5f, 0.25f };
    for (int i = 0; i < 4; ++i)
    {
        matrices[i].SetIdentity();
        matrices[i].Get(0, 0) = lengths[i];
        // Marks each matrix with its index, so the last check can tell which one landed in slot 3.
        matrices[i].Get(1, 3) = (float)i;
    }
    const float splits[5] = { 1, 2, 3, 4, 5 };
    // The w components are squared radii. They are also collected into one vector, 10 to 40, so a
    // shader can compare four cascades at once.
    const Vector4f spheres[4] = { Vector4f(1, 0, 0, 10), Vector4f(2, 0, 0, 20), Vector4f(3, 0, 0, 30),
                                  Vector4f(4, 0, 0, 40) };
    ShaderPassContext context;
    SetCascadedShadowShaderParams(matrices, 1, splits, spheres, Vector2f(256, 256), context);
    EXPECT_TRUE(context.keywords.IsEnabled(kShadowKeywordSingleCascade));
    SetCascadedShadowShaderParams(matrices, 2, splits, spheres, Vector2f(256, 256), context);
    EXPECT_FALSE(context.keywords.IsEnabled(kShadowKeywordSingleCascade));
    // Set by hand so that the call with four cascades has to clear it, not just leave it unset.
    context.keywords.Enable(kShadowKeywordSingleCascade);
    SetCascadedShadowShaderParams(matrices, 4, splits, spheres, Vector2f(256, 256), context);
    EXPECT_FALSE(context.keywords.IsEnabled(kShadowKeywordSingleCascade));

    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Looks up a value by its shader name. An unknown name fails the test and gives a default
    // vector, so the device is not read at slot -1.
    auto vec = [&](const char* name) {
        int slot = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &slot)) << name;
        return slot >= 0 ? values.GetVectorParam(slot) : Vector4f();
    };
    const Vector4f scales = vec("orvel_ShadowCascadeScales");
    EXPECT_EQ(1.0f, scales.x);
    EXPECT_NEAR(2.0f, scales.y, 1e-4f);
    EXPECT_NEAR(4.0f, scales.z, 1e-4f);
    EXPECT_NEAR(8.0f, scales.w, 1e-3f);
    // Five boundaries serve both vectors: the near values are entries 0 to 3 and the far values
    // are entries 1 to 4.
    EXPECT_EQ(Vector4f(1, 2, 3, 4), vec("_LightSplitsNear"));
    EXPECT_EQ(Vector4f(2, 3, 4, 5), vec("_LightSplitsFar"));
    EXPECT_EQ(spheres[2], vec("orvel_ShadowSplitSpheres2"));
    EXPECT_EQ(Vector4f(10, 20, 30, 40), vec("orvel_ShadowSplitSqRadii"));
    int slot = -1;
    ASSERT_TRUE(IsMatrixBuiltinParam("_World2Shadow3", &slot));
    EXPECT_EQ(3.0f, values.GetMatrixParam(slot).Get(1, 3));
}

TEST_F(ShadowReceivingTest, CacheFindStoreAndClear)
{
    // The pool is global and may exist already. The test creates one only if there is none, and
    // then removes only what it created.
    const bool ownPool = GetRenderBufferManagerPtr() == nullptr;
    if (ownPool)
        RenderBufferManager::InitRenderBufferManager();
    ShadowMapCache* cache = CreateShadowMapCache();
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, 5)) << "empty";

    RenderTexture* first =
        GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormat24, kRTFormatColor32, 0, kRTReadWriteDefault, 1);
    RenderTexture* second =
        GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormat24, kRTFormatColor32, 0, kRTReadWriteDefault, 1);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Counted while both textures are taken, so giving both back must lower it by exactly two.
    const size_t takenBefore = GetRenderBufferManager().GetTakenTextures().size();

    ShadowCachingData record;
    record.shadowMap = first;
    record.cascadeCount = 2;
    StoreShadowMapInCache(cache, record, 3);
    ShadowCachingData other;
    other.shadowMap = second;
    other.cascadeCount = 4;
    StoreShadowMapInCache(cache, other, 9);
    // Key 3 is taken, so this store changes nothing. Had it replaced the record, the first map
    // would be lost to the cache and the second would be held under two keys.
    StoreShadowMapInCache(cache, other, 3);
    ShadowCachingData empty;
    // A record with a null map is still a record: a lookup returns it, which differs from the null
    // result for a key that was never stored.
    StoreShadowMapInCache(cache, empty, 7);

    ASSERT_NE(nullptr, FindShadowMapInCache(cache, 3));
    EXPECT_EQ(first, FindShadowMapInCache(cache, 3)->shadowMap) << "the first record is kept";
    EXPECT_EQ(2, FindShadowMapInCache(cache, 3)->cascadeCount);
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, 5)) << "between present keys";
    ASSERT_NE(nullptr, FindShadowMapInCache(cache, 7)) << "a record without a map";
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, 7)->shadowMap);

    ClearShadowMapCache(cache);
    EXPECT_EQ(takenBefore - 2, GetRenderBufferManager().GetTakenTextures().size()) << "each map released once";
    EXPECT_EQ(nullptr, FindShadowMapInCache(cache, 3));
    StoreShadowMapInCache(cache, empty, 3);
    EXPECT_NE(nullptr, FindShadowMapInCache(cache, 3)) << "usable after a clear";
    // Done before the pool is cleaned up, because the cache returns its maps to the pool.
    // Destroying a null cache is allowed.
    DestroyShadowMapCache(cache);
    DestroyShadowMapCache(nullptr);
    if (ownPool)
        RenderBufferManager::CleanupRenderBufferManager();
}

/*
 * Tests the pool of temporary render textures: how a request is turned into a size, when a free
 * texture is reused, and when textures are destroyed. Get takes a texture out of the pool and
 * ReleaseTempBuffer puts it on the free list, where a later request with the same key may find it
 * or GarbageCollect may destroy it. The naming counter and the free and taken lists live in the
 * manager, so the expected names and counts depend on the order of calls in each test.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

using namespace texturetests;

namespace
{
class RenderBufferManagerTest : public RenderTextureTest
{
protected:
    // Depth and colour format are fixed, so requests differ only in the parts of the key a test
    // passes. The result is null when the manager refuses.
    RenderTexture* Get(int width, int height, unsigned flags = 0, int antiAliasing = 1,
                       RenderTextureReadWrite readWrite = kRTReadWriteDefault)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, kDepthFormat24, kRTFormatColor32, flags, readWrite,
                                                      antiAliasing);
    }
    RenderBufferManager& Pool() { return GetRenderBufferManager(); }
};
}

TEST_F(RenderBufferManagerTest, CameraRelativeSizes)
{
    NewCurrentCamera(1024, 768);
    struct Case
    {
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // Zero means the camera's size and -n means that size divided by n, so -4 gives 1024 / 4 =
    // 256. One such value makes the whole request camera-relative: in 512, -3 the positive width
    // is ignored and becomes 1024.
    const Case cases[] = {{-4, 0, 256, 768}, {512, -3, 1024, 256}, {0, -2, 1024, 384}, {0, 0, 1024, 768}};
    for (const Case& c : cases)
    {
        RenderTexture* texture = Get(c.width, c.height);
        ASSERT_NE(nullptr, texture);
        EXPECT_EQ(c.expectedWidth, texture->GetWidth()) << c.width << " " << c.height;
        EXPECT_EQ(c.expectedHeight, texture->GetHeight()) << c.width << " " << c.height;
    }
    // The size resolves to 1024x768, which is not square and so cannot be a cubemap.
    EXPECT_EQ(nullptr, Get(0, 0, kTempBufferCubemap));
    ClearCurrentCamera();
    EXPECT_EQ(nullptr, Get(0, 0));
}

TEST_F(RenderBufferManagerTest, RefusedRequestsSayNothing)
{
    MessageCapture log;
    EXPECT_EQ(nullptr, Get(64, 32, kTempBufferCubemap));
    // Square is not enough for a cubemap: 48 is not a power of two, while 64 is accepted below.
    EXPECT_EQ(nullptr, Get(48, 48, kTempBufferCubemap));
    for (int antiAliasing : {6, 0, 3, 16, -1})
        EXPECT_EQ(nullptr, Get(64, 32, 0, antiAliasing)) << antiAliasing;
    EXPECT_TRUE(log.messages.empty()) << log.Texts();
    RenderTexture* cube = Get(64, 64, kTempBufferCubemap);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(kTexDimCube, cube->GetDimension());
}

TEST_F(RenderBufferManagerTest, ReuseKeepsNameAndResetsSampler)
{
    RenderTexture* first = Get(64, 32);
    RenderTexture* second = Get(64, 32);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(first, second);
    EXPECT_STREQ("TempBuffer 1 64x32", first->GetName());
    EXPECT_STREQ("TempBuffer 2 64x32", second->GetName());
    EXPECT_EQ(61, first->GetHideFlags());
    EXPECT_TRUE(first->IsCreated());

    // Both values differ from the ones expected after reuse, so the later checks prove that Get
    // resets them.
    first->GetSettings().m_WrapMode = 0;
    first->GetSettings().m_Aniso = 5;
    Pool().ReleaseTempBuffer(first);
    // Cleared after the release, so that only discards made by the next Get are counted.
    rtDevice.discarded.clear();
    RenderTexture* again = Get(64, 32);
    EXPECT_EQ(first, again);
    EXPECT_STREQ("TempBuffer 1 64x32", again->GetName());
    // Reuse does not advance the counter; only the two new textures did.
    EXPECT_EQ(2, Pool().GetTempBufferCounter());
    EXPECT_EQ(1, again->GetSettings().m_WrapMode);
    EXPECT_EQ(0, again->GetSettings().m_Aniso);
    EXPECT_TRUE(rtDevice.discarded.empty());
    EXPECT_FALSE(again->GetFromScriptPool());

    Pool().ReleaseTempBuffer(again);
    RenderTexture* fromScript = Get(64, 32, kTempBufferFromScript);
    EXPECT_EQ(first, fromScript) << "the script flag is not part of the key";
    EXPECT_TRUE(fromScript->GetFromScriptPool());
    EXPECT_FALSE(rtDevice.discarded.empty()) << "contents discarded";

    // A new script texture is created on first use only.
    RenderTexture* lazy = Get(16, 16, kTempBufferFromScript);
    EXPECT_FALSE(lazy->IsCreated());
}

TEST_F(RenderBufferManagerTest, KeysThatNeverMatch)
{
    // sRGB asked in gamma space: the texture is not sRGB, so the request never matches it.
    RenderTexture* a = Get(32, 32, 0, 1, kRTReadWriteSRGB);
    Pool().ReleaseTempBuffer(a);
    EXPECT_FALSE(a->GetSRGBReadWrite());
    RenderTexture* b = Get(32, 32, 0, 1, kRTReadWriteSRGB);
    EXPECT_NE(a, b) << "a new texture each time";
    Pool().ReleaseTempBuffer(b);
    SetColorSpace(kLinearColorSpace);
    // The free textures a and b are not sRGB, so this request creates a third one.
    RenderTexture* c = Get(32, 32, 0, 1, kRTReadWriteSRGB);
    EXPECT_TRUE(c->GetSRGBReadWrite());
    Pool().ReleaseTempBuffer(c);
    EXPECT_EQ(c, Get(32, 32, 0, 1, kRTReadWriteSRGB)) << "in linear space the key matches";
    // Colour space is global and must be back to gamma before the default requests below.
    SetColorSpace(kGammaColorSpace);

    RenderTexture* resolve = Get(32, 32, kTempBufferDepthResolve);
    EXPECT_TRUE(resolve->GetDepthResolveTarget());
    Pool().ReleaseTempBuffer(resolve);
    RenderTexture* plain = Get(32, 32);
    EXPECT_NE(resolve, plain) << "the depth-resolve flag is part of the key";
    // The free list holds a, b and resolve. The first two both fit a plain request, and a,
    // released earlier, is the one handed out.
    EXPECT_EQ(a, plain);
}

TEST_F(RenderBufferManagerTest, GarbageCollection)
{
    RenderTexture* texture = Get(32, 32);
    const int id = texture->GetInstanceID();
    Pool().ReleaseTempBuffer(texture);
    // The argument is the number of collections a free texture survives: with 3, it outlasts three
    // calls and goes on the fourth. With 0, as below, the first call destroys it.
    for (int frame = 0; frame < 3; ++frame)
        Pool().GarbageCollect(3);
    EXPECT_NE(nullptr, Object::IDToPointer(id)) << "still reusable after the third call";
    EXPECT_EQ(1u, Pool().GetFreeTextures().size());
    Pool().GarbageCollect(3);
    EXPECT_EQ(nullptr, Object::IDToPointer(id)) << "destroyed by the fourth";
    EXPECT_TRUE(Pool().GetFreeTextures().empty());

    Pool().ReleaseTempBuffer(Get(8, 8));
    Pool().ReleaseTempBuffer(Get(16, 16));
    Pool().GarbageCollect(0);
    EXPECT_TRUE(Pool().GetFreeTextures().empty());

    // A texture destroyed while free is skipped by the search.
    RenderTexture* doomed = Get(64, 64);
    Pool().ReleaseTempBuffer(doomed);
    DestroySingleObject(doomed);
    RenderTexture* fresh = Get(64, 64);
    ASSERT_NE(nullptr, fresh);
    EXPECT_TRUE(fresh->IsCreated());
    // The new texture is in use, so the single entry left is that of the destroyed one.
    EXPECT_EQ(1u, Pool().GetFreeTextures().size()) << "the stale entry stays";
}

TEST_F(RenderBufferManagerTest, ReleaseErrors)
{
    MessageCapture log;
    Pool().ReleaseTempBuffer(nullptr);
    EXPECT_TRUE(log.messages.empty());
    RenderTexture* ordinary = NewRenderTexture(16, 16);
    Pool().ReleaseTempBuffer(ordinary);
    RenderTexture* pooled = Get(16, 16);
    Pool().ReleaseTempBuffer(pooled);
    // A second release is treated like that of a foreign texture: it is logged, and the free list
    // keeps one entry instead of two.
    Pool().ReleaseTempBuffer(pooled);
    ASSERT_EQ(2u, log.messages.size());
    for (const LoggedMessage& message : log.messages)
        EXPECT_EQ("Attempting to release RenderTexture that were not gotten as a temp buffer", message.text);
    EXPECT_EQ(ordinary->GetInstanceID(), log.messages[0].instanceID);
    EXPECT_EQ(pooled->GetInstanceID(), log.messages[1].instanceID);
    EXPECT_EQ(1u, Pool().GetFreeTextures().size());
}

TEST_F(RenderBufferManagerTest, CleanupDestroysEverythingAndKeepsTheCounter)
{
    RenderTexture* taken = Get(16, 16);
    RenderTexture* free = Get(16, 16);
    // The IDs are saved first because the pointers are invalid once Cleanup has run, and it
    // destroys textures still in use as well as free ones.
    const int takenID = taken->GetInstanceID();
    const int freeID = free->GetInstanceID();
    Pool().ReleaseTempBuffer(free);
    Pool().Cleanup();
    EXPECT_EQ(nullptr, Object::IDToPointer(takenID));
    EXPECT_EQ(nullptr, Object::IDToPointer(freeID));
    EXPECT_TRUE(Pool().GetFreeTextures().empty());
    EXPECT_TRUE(Pool().GetTakenTextures().empty());
    EXPECT_EQ(2, Pool().GetTempBufferCounter());
    // Two textures were made before Cleanup, so the next name carries 3 rather than starting again
    // at 1.
    EXPECT_STREQ("TempBuffer 3 8x8", Get(8, 8)->GetName());
}

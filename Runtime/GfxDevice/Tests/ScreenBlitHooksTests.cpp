/*
 * Checks that a screen manager gets its blit texture and material through a process-wide pair of
 * hooks, and has neither when the hooks are null. The stub hooks return fixed pointers and note
 * their calls in file-level variables, which the tests then compare with the screen's size.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/ScreenManager.h"

namespace
{
/// Installs hooks for one test and puts back the ones before.
class ScreenBlitHooksTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Saved = GetScreenBlitHooks(); }
    void TearDown() override { SetScreenBlitHooks(m_Saved); }

    ScreenBlitHooks m_Saved = {};
};

// Stand-ins for the texture and material the shader area makes; never dereferenced here.
LowerResBlitTexture* const kTexture = reinterpret_cast<LowerResBlitTexture*>(0x10);
Orvel::Material* const kMaterial = reinterpret_cast<Orvel::Material*>(0x20);
ChannelAssigns s_Channels;
int s_Created = 0;
int s_Width = 0, s_Height = 0;

LowerResBlitTexture* CreateTexture()
{
    ++s_Created;
    return kTexture;
}

// Fills the material only while it is null, so a material set by an earlier call is kept.
const ChannelAssigns* SetMaterial(LowerResBlitTexture& texture, int width, int height, Orvel::Material*& material)
{
    EXPECT_EQ(kTexture, &texture);
    s_Width = width;
    s_Height = height;
    if (material == nullptr)
        material = kMaterial;
    return &s_Channels;
}
}

TEST_F(ScreenBlitHooksTest, WithoutHooksThereIsNoBlitTextureOrMaterial)
{
    SetScreenBlitHooks({nullptr, nullptr});
    HeadlessScreenManager screen;
    screen.SetSize(640, 400);
    EXPECT_EQ(nullptr, screen.GetBlitTexture());
    EXPECT_EQ(nullptr, screen.SetBlitMaterial());
    EXPECT_FALSE(screen.HasBlitTexture());
    EXPECT_EQ(nullptr, screen.GetBlitMaterial());
}

TEST_F(ScreenBlitHooksTest, HooksMakeTheTextureOnceAndSizeItToTheScreen)
{
    // These variables outlive a test, so they are cleared before counting.
    s_Created = s_Width = s_Height = 0;
    SetScreenBlitHooks({&CreateTexture, &SetMaterial});
    HeadlessScreenManager screen;
    screen.SetSize(640, 400);
    // Called before GetBlitTexture, so it has to create the texture itself; the later get must
    // reuse it.
    EXPECT_EQ(&s_Channels, screen.SetBlitMaterial());
    EXPECT_EQ(kTexture, screen.GetBlitTexture());
    EXPECT_EQ(1, s_Created) << "made once";
    EXPECT_EQ(640, s_Width);
    EXPECT_EQ(400, s_Height);
    EXPECT_EQ(kMaterial, screen.GetBlitMaterial());

    screen.SetSize(320, 200);
    // The hook receives the new 320x200 size, while the texture created earlier stays in use.
    screen.SetBlitMaterial();
    EXPECT_EQ(1, s_Created);
    EXPECT_EQ(320, s_Width);
    EXPECT_EQ(200, s_Height);
}

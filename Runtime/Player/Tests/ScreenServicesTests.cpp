/*
 * Exercises the headless screen manager and the player services that read it, along with the
 * global player and quality settings. The fixture saves those globals and makes a screen manager
 * if there is none; each test then installs its own settings and checks what the screen or the
 * services report. Two tests use a local screen, while the services test must go through the
 * global one, because the service calls take no screen argument.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

namespace
{
class ScreenServicesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Remembered so that TearDown releases the global manager only when this fixture created
        // it.
        m_HadScreen = GetScreenManagerPtr() != nullptr;
        if (!m_HadScreen)
            InitScreenManager();
        m_PreviousSettings = GetPlayerSettingsPtr();
        m_PreviousQuality = GetQualitySettingsPtr();
    }
    void TearDown() override
    {
        // The globals go back before the base teardown runs, so by then they no longer point at
        // settings a test produced.
        SetPlayerSettingsPtr(m_PreviousSettings);
        SetQualitySettingsPtr(m_PreviousQuality);
        if (!m_HadScreen)
            ReleaseScreenManager();
        ObjectModelTest::TearDown();
    }

    bool m_HadScreen = false;
    PlayerSettings* m_PreviousSettings = nullptr;
    QualitySettings* m_PreviousQuality = nullptr;
};
}

TEST_F(ScreenServicesTest, BlitTextureIsMadeOnceAndSizedToTheScreen)
{
    HeadlessScreenManager screen;
    EXPECT_FALSE(screen.HasBlitTexture());
    screen.SetSize(640, 400);
    // The null result concerns the material only: the same call still creates the blit texture, as
    // the next check shows.
    EXPECT_EQ(nullptr, screen.SetBlitMaterial()) << "no blit material without built-in shaders";
    ASSERT_TRUE(screen.HasBlitTexture());
    LowerResBlitTexture* texture = screen.GetBlitTexture();
    EXPECT_EQ(texture, screen.GetBlitTexture());
    EXPECT_NE(0, texture->GetInstanceID());
    EXPECT_EQ(61, texture->GetHideFlags());
    EXPECT_EQ(27, texture->GetClassID()) << "it answers the texture class";
    EXPECT_EQ(640, texture->GetDataWidth());
    EXPECT_EQ(400, texture->GetDataHeight());
    EXPECT_FLOAT_EQ(1.0f / 640.0f, texture->GetTexelSizeX());
    EXPECT_FLOAT_EQ(1.0f / 400.0f, texture->GetTexelSizeY());
    EXPECT_EQ(0, texture->GetStorageMemorySize());

    // The earlier pointer is kept on purpose: the second call must resize the same texture, giving
    // a vertical texel size of 1/200 = 0.005.
    screen.SetSize(320, 200);
    screen.SetBlitMaterial();
    EXPECT_EQ(320, texture->GetDataWidth());
    EXPECT_FLOAT_EQ(1.0f / 200.0f, texture->GetTexelSizeY());
    DestroySingleObject(texture);
}

TEST_F(ScreenServicesTest, SettingsAndScreenLinesReadTheManagers)
{
    const PlayerServices& real = PlayerServices::Defaults();
    const PlayerServices& fallback = PlayerServices::Fallbacks();
    // With both managers absent, the default width must match the fallback services and the vsync
    // count must be 0.
    SetPlayerSettingsPtr(nullptr);
    SetQualitySettingsPtr(nullptr);
    EXPECT_EQ(fallback.GetDefaultScreenWidth(), real.GetDefaultScreenWidth());
    EXPECT_EQ(0, real.GetWantedVSyncCount());

    PlayerSettings* settings = static_cast<PlayerSettings*>(Produce(PlayerSettings::GetClassIDStatic()));
    settings->usePlayerLog = false;
    settings->defaultScreenWidth = 1600;
    settings->defaultScreenHeight = 900;
    settings->defaultIsFullScreen = false;
    settings->defaultIsNativeResolution = true;
    SetPlayerSettingsPtr(settings);
    EXPECT_EQ(1600, real.GetDefaultScreenWidth());
    EXPECT_EQ(900, real.GetDefaultScreenHeight());
    EXPECT_FALSE(real.GetDefaultIsFullScreen());
    EXPECT_TRUE(real.GetDefaultIsNativeResolution());

    QualitySettings* quality = static_cast<QualitySettings*>(Produce(QualitySettings::GetClassIDStatic()));
    quality->Reset();
    // The vsync count comes from the selected quality level; level 3 after Reset gives 1, which
    // differs from the 0 seen without settings.
    quality->m_CurrentQuality = 3;
    SetQualitySettingsPtr(quality);
    EXPECT_EQ(1, real.GetWantedVSyncCount());

    HeadlessScreenManager& screen = *GetHeadlessScreenManagerPtr();
    screen.SetSize(720, 480);
    EXPECT_EQ(720, real.ScreenManagerWidth());
    EXPECT_EQ(480, real.ScreenManagerCurrentHeight());
    // Returns false while no request is pending, then true once the full-screen request below has
    // been applied.
    EXPECT_FALSE(real.SetRequestedResolution());
    screen.RequestSetFullscreen(true);
    EXPECT_TRUE(real.SetRequestedResolution());
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_EQ(720, screen.GetWidth()) << "a full-screen-only request keeps the size";
    // Full screen and the cursor flag are switched back because this global manager outlives the
    // test if it existed before SetUp.
    screen.SetIsFullScreenImmediate(false);
    real.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    real.SetCursorInsideWindow(false);
}

TEST_F(ScreenServicesTest, OrientationsFollowThePlayerSettings)
{
    HeadlessScreenManager screen;
    SetPlayerSettingsPtr(nullptr);
    screen.EnableOrientationsFromPlayerSettings();
    EXPECT_EQ(0, screen.GetEnabledOrientations());
    PlayerSettings* settings = static_cast<PlayerSettings*>(Produce(PlayerSettings::GetClassIDStatic()));
    settings->usePlayerLog = false;
    // Only two directions are switched off; the other two keep the values a freshly produced
    // settings object has, so the expected mask is 1 | 8 = 9.
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeLeft = false;
    SetPlayerSettingsPtr(settings);
    screen.EnableOrientationsFromPlayerSettings();
    EXPECT_EQ(1 | 8, screen.GetEnabledOrientations()) << "portrait and landscape right";
}

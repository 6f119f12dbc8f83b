/*
 * Checks what the quality, player and build settings pass through gSettingsHooks and what they do
 * when its entries are empty. The fixture saves the table and the playing flag, clears both and
 * gives each test a blank gRecorded. A test calls InstallRecordingHooks at the point from which
 * calls should be seen, so one test can cover both states in turn. The last test also covers the
 * global player settings pointer, which the core and colour space queries read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/SettingsHooks.h"

// The settings reach the areas above them only through the hook table: each
// case runs with the table emptied (what the settings do while an area is
// absent) and with recording hooks (what they hand an area that is there).

namespace
{
// The vectors and counters collect what the hooks receive, in call order. hasDevice and hasSRGB
// work the other way round: a test sets them, and the hooks return them as the answer.
struct Recorded
{
    std::vector<std::pair<int, int>> textureQuality;
    std::vector<std::pair<float, uint32_t>> lod;
    int resolutionRequests = 0;
    bool hasDevice = false;
    bool hasSRGB = false;
    std::vector<Vector2f> cursorHotspots;
    int preloadedPlugins = 0;
};
Recorded gRecorded;

// The lambdas capture nothing and reach gRecorded as a global, so a flag changed after
// installation takes effect at the next hook call.
void InstallRecordingHooks()
{
    gSettingsHooks.applyTextureQuality = [](int aniso, int limit) { gRecorded.textureQuality.push_back({aniso, limit}); };
    gSettingsHooks.applyLODSettings = [](float bias, uint32_t level) { gRecorded.lod.push_back({bias, level}); };
    gSettingsHooks.requestCurrentResolution = [] { ++gRecorded.resolutionRequests; };
    gSettingsHooks.hasGraphicsDevice = [] { return gRecorded.hasDevice; };
    gSettingsHooks.hasSRGBReadWrite = [] { return gRecorded.hasSRGB; };
    gSettingsHooks.initializeDefaultCursors = [](const PPtr<Texture2D>&, const Vector2f& hotspot) {
        gRecorded.cursorHotspots.push_back(hotspot);
    };
    gSettingsHooks.initializePreloadedPlugins = [] { ++gRecorded.preloadedPlugins; };
}

class SettingsHooksTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // Saved before the table is cleared, because TearDown has to put back the hooks that were
        // installed before the test.
        m_Saved = gSettingsHooks;
        m_WasPlaying = IsWorldPlaying();
        gSettingsHooks = {};
        gRecorded = Recorded();
        SetIsWorldPlaying(false);
    }
    void TearDown() override
    {
        gSettingsHooks = m_Saved;
        SetIsWorldPlaying(m_WasPlaying);
        ObjectModelTest::TearDown();
    }

    // Reset gives the object its default settings before a test changes single fields. The cast
    // holds because the class ID comes from the same T.
    template<class T>
    T* New()
    {
        T* object = static_cast<T*>(Produce(T::GetClassIDStatic()));
        object->Reset();
        return object;
    }

    SettingsHooks m_Saved = {};
    bool m_WasPlaying = false;
};

TEST_F(SettingsHooksTest, QualityWithoutHooksOnlyStoresTheLevel)
{
    QualitySettings* s = New<QualitySettings>();
    s->SetLODBias(2.0f);
    s->SetAnisotropicTextures(2);
    s->SetVSyncCount(2);
    EXPECT_EQ(2.0f, s->GetCurrent().lodBias);
    EXPECT_EQ(2, s->GetCurrent().anisotropicTextures);
    EXPECT_EQ(2, s->GetCurrent().vSyncCount);
}

TEST_F(SettingsHooksTest, QualityHandsTheCurrentLevelToTheHooks)
{
    QualitySettings* s = New<QualitySettings>();
    InstallRecordingHooks();
    s->m_StrippedMaximumLODLevel = 4;
    // A reference into the manager's own list: writing through it bypasses the setters, so no hook
    // is called before ApplySettings.
    QualitySettings::QualitySetting& level = s->m_QualitySettings[s->GetCurrentIndex()];
    level.anisotropicTextures = 1;
    level.textureQuality = 3;
    level.lodBias = 0.5f;
    level.maximumLODLevel = 2;

    // The first call passes the level's own maximum, 2. The second runs while playing and passes
    // the larger of 2 and the stripped level 4.
    s->ApplySettings(-1, false);
    SetIsWorldPlaying(true);
    s->ApplySettings(-1, false);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 3}, {1, 3}}), gRecorded.textureQuality);
    EXPECT_EQ((std::vector<std::pair<float, uint32_t>>{{0.5f, 2u}, {0.5f, 4u}}), gRecorded.lod)
        << "while playing the stripped level raises the maximum";
    EXPECT_EQ(0, gRecorded.resolutionRequests) << "nothing expensive changed";

    // Picks a count that differs from the current one, so the setter sees a real change whatever
    // the default level holds.
    s->SetVSyncCount(level.vSyncCount == 1 ? 2 : 1);
    EXPECT_EQ(1, gRecorded.resolutionRequests) << "vertical sync asks the screen again";
    s->SetLODBias(1.5f);
    EXPECT_EQ(1, gRecorded.resolutionRequests);
    EXPECT_EQ(1.5f, gRecorded.lod.back().first);
}

TEST_F(SettingsHooksTest, PlayerSettingsAskTheDeviceForColourSpaceAndCursors)
{
    PlayerSettings* s = New<PlayerSettings>();
    s->m_ActiveColorSpace = kLinearColorSpace;
    s->cursorHotspot = Vector2f(3.0f, 4.0f);
    EXPECT_EQ(kGammaColorSpace, s->GetValidatedColorSpace()) << "without the capabilities: gamma";
    // With the table empty, both calls must return without a hook to call.
    s->InitDefaultCursors();
    s->AwakeFromLoad((AwakeFromLoadMode)1);

    InstallRecordingHooks();
    EXPECT_EQ(kGammaColorSpace, s->GetValidatedColorSpace()) << "no sRGB support: gamma";
    gRecorded.hasSRGB = true;
    EXPECT_EQ(kLinearColorSpace, s->GetValidatedColorSpace());

    // The hook is installed now but reports no device, so the same load still records nothing.
    s->AwakeFromLoad((AwakeFromLoadMode)1);
    EXPECT_TRUE(gRecorded.cursorHotspots.empty()) << "no device: no cursor";
    gRecorded.hasDevice = true;
    s->AwakeFromLoad((AwakeFromLoadMode)1);
    s->AwakeFromLoad((AwakeFromLoadMode)4);
    s->InitDefaultCursors();
    EXPECT_EQ((std::vector<Vector2f>{Vector2f(3.0f, 4.0f), Vector2f(3.0f, 4.0f)}), gRecorded.cursorHotspots)
        << "a load in mode 1 with a device and the explicit call; mode 4 sets nothing";
}

TEST_F(SettingsHooksTest, BuildSettingsLoadThePreloadedPluginsThroughTheHook)
{
    New<BuildSettings>();
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke(); // empty slot: nothing to load
    InstallRecordingHooks();
    GlobalCallbacks::Get().initializedPreloadedPlugins.Invoke();
    // Exactly 1 shows that the callback reaches the hook and that the call made before
    // installation left nothing pending.
    EXPECT_EQ(1, gRecorded.preloadedPlugins);
}

TEST_F(SettingsHooksTest, CoreAndMathReadTheLoadedPlayerSettings)
{
    // The pointer is global, so the earlier value is kept here and put back at the end of the
    // test.
    PlayerSettings* previous = GetPlayerSettingsPtr();
    SetPlayerSettingsPtr(nullptr);
    ApplicationSettings read;
    EXPECT_FALSE(QueryApplicationSettings(read)) << "no settings loaded";
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());

    PlayerSettings* s = New<PlayerSettings>();
    s->companyName = "Acme";
    s->productName = "Rocket";
    s->usePlayerLog = false;
    s->m_ActiveColorSpace = kLinearColorSpace;
    SetPlayerSettingsPtr(s);
    ASSERT_TRUE(QueryApplicationSettings(read));
    EXPECT_EQ("Acme", read.companyName);
    EXPECT_EQ("Rocket", read.productName);
    EXPECT_FALSE(read.usePlayerLog);
    // The query copies the settings as stored, while the colour space is validated first: linear
    // is stored, yet gamma is answered until the hook reports sRGB support.
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace()) << "linear needs sRGB support";
    InstallRecordingHooks();
    gRecorded.hasSRGB = true;
    EXPECT_EQ(kLinearColorSpace, GetActiveColorSpace());

    SetPlayerSettingsPtr(previous);
    // The active colour space outlives the test as well, so the linear answer is cleared for the
    // tests that follow.
    SetActiveColorSpaceForTests(kUninitializedColorSpace);
}
}

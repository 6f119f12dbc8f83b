// The cloud services' three settings objects: defaults, the reset rules, the
// platform and game-id rules of the ads settings, and the stored forms (the
// streamed bytes, both byte orders, and type-tree reads that lack a node).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Cloud/Settings/OrvelAdsSettings.h"
#include "Runtime/Cloud/Settings/OrvelAnalyticsManager.h"
#include "Runtime/Cloud/Settings/OrvelConnectSettings.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"

namespace
{
class CloudSettingsTest : public ObjectModelTest
{
protected:
    // Makes an object of the class T names by its class id; the cast holds because T supplies that
    // id.
    template<class T>
    T& New()
    {
        return *static_cast<T*>(Produce(T::GetClassIDStatic()));
    }
};

/// The stored layout of the ads settings, in its stored order.
struct StoredAdsSettings
{
    // These defaults match a fresh settings object, so a test sets only the fields it wants to see
    // change.
    bool enabled = false;
    bool initializeOnStartup = true;
    bool testMode = false;
    uint32_t enabledPlatforms = 0xFFFFFFFFu;
    std::string iosGameId;
    std::string androidGameId;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(initializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(testMode, "m_TestMode");
        // Pads the three flags to 4 bytes, so the platform mask starts at offset 4.
        transfer.Align();
        transfer.Transfer(enabledPlatforms, "m_EnabledPlatforms");
        transfer.Transfer(iosGameId, "m_IosGameId");
        transfer.Transfer(androidGameId, "m_AndroidGameId");
    }
};

/// The analytics record alone, stored under its node name.
struct StoredAnalyticsRecord
{
    // The three flags are the opposite of a fresh record's, and both addresses are filled, so a
    // field that was not read shows up in the checks.
    bool enabled = true;
    bool initializeOnStartup = false;
    bool testMode = true;
    std::string testEventUrl = "http://127.0.0.1/record";
    std::string testConfigUrl = "http://127.0.0.1/config";

    static const char* GetTypeString() { return "OrvelAnalyticsSettings"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(initializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(testMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(testEventUrl, "m_TestEventUrl");
        transfer.Transfer(testConfigUrl, "m_TestConfigUrl");
        transfer.Align();
    }
};

// Stored connect settings with the analytics node only, for reading data that has no purchasing
// node.
struct StoredConnectWithoutPurchasing
{
    StoredAnalyticsRecord analytics;

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(analytics, "OrvelAnalyticsSettings");
    }
};

TEST_F(CloudSettingsTest, FreshAdsSettingsStreamAsSixteenBytesAndReadBackInBothByteOrders)
{
    OrvelAdsSettings& settings = New<OrvelAdsSettings>();
    EXPECT_FALSE(settings.GetEnabled());
    EXPECT_TRUE(settings.GetInitializeOnStartup());
    EXPECT_FALSE(settings.GetTestMode());
    // The range runs below 0 and past 63 because codes wrap onto the mask's 32 bits; with all bits
    // set, each code must read as enabled.
    for (int platform = -3; platform < 70; ++platform)
        EXPECT_TRUE(settings.IsPlatformEnabled(platform)) << platform;
    // Three flags (0, 1, 0) and a padding byte, four bytes of mask, then two 4-byte lengths for
    // the empty game ids: 4 + 4 + 4 + 4 = 16.
    const std::vector<uint8_t> expected = { 0x00, 0x01, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
    EXPECT_EQ(expected, WriteObject(settings));

    StoredAdsSettings layout;
    layout.enabled = true;
    layout.testMode = true;
    // Bits 8 and 11 (0x100 + 0x800), the two platform codes that also have a game id.
    layout.enabledPlatforms = 0x00000900u;
    layout.iosGameId = "ios-7";
    layout.androidGameId = "and-3x";
    for (bool swapped : { false, true })
    {
        OrvelAdsSettings& read = New<OrvelAdsSettings>();
        // Writer and reader use the same byte order in each round, so the values must come out
        // equal either way. Swapping changes no sizes, which is why the count is compared with the
        // unswapped form.
        const size_t consumed = swapped ? ReadObject<true>(WriteStruct<true>(layout), read)
                                        : ReadObject(WriteStruct(layout), read);
        EXPECT_EQ(WriteStruct(layout).size(), consumed) << swapped;
        EXPECT_TRUE(read.GetEnabled()) << swapped;
        EXPECT_TRUE(read.GetTestMode()) << swapped;
        EXPECT_TRUE(read.GetInitializeOnStartup()) << swapped;
        EXPECT_EQ(0x00000900u, read.GetEnabledPlatforms()) << swapped;
        EXPECT_EQ("ios-7", read.GetGameId(8)) << swapped;
        EXPECT_EQ("and-3x", read.GetGameId(11)) << swapped;
        // Written back in the native order, the object must give the unswapped bytes, even when it
        // was read from swapped ones.
        EXPECT_EQ(WriteStruct(layout), WriteObject(read)) << swapped;
    }
}

TEST_F(CloudSettingsTest, OnlyTheTwoMobilePlatformsChangeTheirBitAndGameId)
{
    OrvelAdsSettings& settings = New<OrvelAdsSettings>();
    struct Case
    {
        int platform;
        bool changes;
    };
    // Codes 40 and 43 would wrap onto bits 8 and 11, so they show that changing a bit needs the
    // exact code, although reading one does not.
    for (const Case& c : std::vector<Case>{ { 1, false }, { 5, false }, { 8, true }, { 11, true }, { 40, false }, { 43, false } })
    {
        // Sets the mask back to all ones, so one case's cleared bit does not carry into the next.
        settings.ResetSettings();
        settings.SetPlatformEnabled(c.platform, false);
        // For code 11 the expected mask is 0xFFFFF7FF, for code 8 it is 0xFFFFFEFF; the other
        // codes leave it whole.
        EXPECT_EQ(c.changes ? ~(1u << c.platform) : 0xFFFFFFFFu, settings.GetEnabledPlatforms()) << c.platform;
    }
    // Any code reads bit (code modulo 32).
    settings.SetPlatformEnabled(11, false);
    // 43 modulo 32 is 11, the bit just cleared, while 40 modulo 32 is 8, which is still set.
    EXPECT_FALSE(settings.IsPlatformEnabled(43));
    EXPECT_TRUE(settings.IsPlatformEnabled(40));
    settings.SetPlatformEnabled(11, true);
    EXPECT_TRUE(settings.IsPlatformEnabled(43));

    LogCapture log;
    settings.SetGameId(11, "and-3");
    settings.SetGameId(8, "ios-7");
    // The search text is part of both error messages, so a count of zero shows that codes 11 and 8
    // were accepted silently.
    EXPECT_EQ(0, log.Count("gameId"));
    // An unsupported code logs one error and leaves the two stored ids as they were, as the reads
    // below confirm.
    settings.SetGameId(3, "x");
    EXPECT_EQ(1, log.Count("Error: Trying to set gameId on unsupported platform"));
    EXPECT_EQ("and-3", settings.GetGameId(11));
    EXPECT_EQ("ios-7", settings.GetGameId(8));
    EXPECT_EQ(0, log.Count("Error: Trying to get gameId"));
    // Code 43 shares a mask bit with 11 but not its game id: the lookup takes the exact code and
    // otherwise returns the fixed text, with one error for each call.
    for (int platform : { 1, 5, 43 })
        EXPECT_EQ("Invalid Game Id", settings.GetGameId(platform)) << platform;
    EXPECT_EQ(3, log.Count("Error: Trying to get gameId on unsupported platform"));

    // Reset brings every field back, the game ids included.
    settings.SetEnabled(true);
    settings.SetInitializeOnStartup(false);
    settings.Reset();
    EXPECT_FALSE(settings.GetEnabled());
    EXPECT_TRUE(settings.GetInitializeOnStartup());
    EXPECT_EQ("", settings.GetGameId(11));
    EXPECT_EQ(0xFFFFFFFFu, settings.GetEnabledPlatforms());
}

TEST_F(CloudSettingsTest, ConnectSettingsResetOnlyTheAnalyticsFlags)
{
    OrvelConnectSettings& settings = New<OrvelConnectSettings>();
    OrvelPurchasingSettings& purchasing = settings.GetOrvelPurchasingSettings();
    OrvelAnalyticsSettings& analytics = settings.GetOrvelAnalyticsSettings();
    // Both records are parts of the settings object and refer back to it as their owner.
    EXPECT_EQ(&settings, &purchasing.GetOwner());
    EXPECT_EQ(&settings, &analytics.GetOwner());
    EXPECT_FALSE(purchasing.GetEnabled());
    EXPECT_FALSE(purchasing.GetTestMode());
    EXPECT_FALSE(analytics.GetEnabled());
    EXPECT_TRUE(analytics.GetInitializeOnStartup());
    EXPECT_FALSE(analytics.GetTestMode());
    EXPECT_EQ("", analytics.GetTestEventUrl());
    EXPECT_EQ("", analytics.GetTestConfigUrl());
    // Two purchasing flags with two padding bytes, three analytics flags with one, then two empty
    // string lengths. The single 1, at index 5, is the analytics flag for initializing on startup.
    const std::vector<uint8_t> defaults = { 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(defaults, WriteObject(settings));

    // Every field is moved away from its default first, so the checks after Reset tell fields it
    // restores from fields it leaves alone.
    analytics.SetEnabled(true);
    analytics.SetInitializeOnStartup(false);
    analytics.SetTestMode(true);
    analytics.SetTestEventUrl("http://127.0.0.1/record");
    analytics.SetTestConfigUrl("http://127.0.0.1/config");
    purchasing.SetEnabled(true);
    purchasing.SetTestMode(true);
    settings.Reset();
    EXPECT_FALSE(analytics.GetEnabled());
    EXPECT_TRUE(analytics.GetInitializeOnStartup());
    EXPECT_FALSE(analytics.GetTestMode());
    // The addresses are outside the reset, as is the whole purchasing record; only the three
    // analytics flags go back.
    EXPECT_EQ("http://127.0.0.1/record", analytics.GetTestEventUrl());
    EXPECT_EQ("http://127.0.0.1/config", analytics.GetTestConfigUrl());
    EXPECT_TRUE(purchasing.GetEnabled());
    EXPECT_TRUE(purchasing.GetTestMode());
    // The purchasing record's own reset clears both of its flags.
    purchasing.Reset();
    EXPECT_FALSE(purchasing.GetEnabled());
    EXPECT_FALSE(purchasing.GetTestMode());
}

TEST_F(CloudSettingsTest, ConnectSettingsRoundTripAndATypeTreeReadWithoutPurchasingKeepsItsDefaults)
{
    OrvelConnectSettings& source = New<OrvelConnectSettings>();
    source.GetOrvelPurchasingSettings().SetTestMode(true);
    source.GetOrvelAnalyticsSettings().SetEnabled(true);
    source.GetOrvelAnalyticsSettings().SetTestEventUrl("abcde");
    const std::vector<uint8_t> bytes = WriteObject(source);
    // Purchasing comes first (0, 1 and padding), then the analytics flags (1, 1, 0 and padding).
    // The text "abcde" is stored as length 5, five characters and three zeros up to the next
    // multiple of 4, followed by the empty second address: 24 bytes.
    const std::vector<uint8_t> expected = { 0, 1, 0, 0, 1, 1, 0, 0, 5, 0, 0, 0, 'a', 'b', 'c', 'd',
                                            'e', 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(expected, bytes);
    OrvelConnectSettings& copy = New<OrvelConnectSettings>();
    EXPECT_EQ(bytes.size(), ReadObject(bytes, copy));
    // Writing the copy again compares all stored fields at once, without naming them.
    EXPECT_EQ(bytes, WriteObject(copy));

    const std::string tree = DescribeObject(source);
    EXPECT_NE(std::string::npos, tree.find("OrvelPurchasingSettings")) << tree;
    EXPECT_NE(std::string::npos, tree.find("OrvelAnalyticsSettings")) << tree;

    StoredConnectWithoutPurchasing layout;
    OrvelConnectSettings& read = New<OrvelConnectSettings>();
    // Set to the opposite of its default before the read: if a missing node reset the record, the
    // flag would come back false and the check at the end would fail.
    read.GetOrvelPurchasingSettings().SetEnabled(true);
    // The stored tree is passed along with the bytes, so fields are matched by node instead of by
    // position; a plain read would take the analytics flags for the purchasing ones.
    ReadObjectSafe(GenerateStoredTypeTree(layout, "OrvelConnectSettings"), WriteStruct(layout), read);
    const OrvelAnalyticsSettings& analytics = read.GetOrvelAnalyticsSettings();
    EXPECT_TRUE(analytics.GetEnabled());
    EXPECT_FALSE(analytics.GetInitializeOnStartup());
    EXPECT_TRUE(analytics.GetTestMode());
    EXPECT_EQ("http://127.0.0.1/record", analytics.GetTestEventUrl());
    EXPECT_EQ("http://127.0.0.1/config", analytics.GetTestConfigUrl());
    // The flag set before the read is still there, and the one never touched keeps its default.
    EXPECT_TRUE(read.GetOrvelPurchasingSettings().GetEnabled());
    EXPECT_FALSE(read.GetOrvelPurchasingSettings().GetTestMode());
}

TEST_F(CloudSettingsTest, AnalyticsManagerHasNoAdsIdNoTrackingAndOneStableDeviceId)
{
    OrvelAnalyticsManager& manager = New<OrvelAnalyticsManager>();
    EXPECT_EQ(nullptr, manager.GetOrvelAdsId());
    EXPECT_FALSE(manager.GetOrvelAdsTrackingEnabled());
    // Copied into a string, so that the second call is compared by content and not by address.
    const std::string first = manager.GetDeviceUniqueIdentifier();
    EXPECT_EQ(first, std::string(manager.GetDeviceUniqueIdentifier()));
    // The manager adds nothing to the stream, so its stored form is zero bytes long.
    EXPECT_TRUE(WriteObject(manager).empty());
}
} // namespace

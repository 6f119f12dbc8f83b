/*
 * Checks the one-time hardware report by running the real reporter with a factory that records the
 * request instead of opening it. The reporter calls RecordRequest, which fills the global gRecord,
 * and the tests read the URL, body and counts from there. The fixture gives each test its own home
 * folder, settings, arguments and display, and puts the shared graphics capabilities and CPU flags
 * back afterwards. A sent report marks a preference, so a test that wants a second one first
 * resets both the preference and gRecord. Values that need no request are read straight from
 * GatherHardwareInfo.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Quartz/FakeDisplayServices.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Application/GlobalPreferences.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Player/CPUInfo.h"
#include "Runtime/Player/HardwareInfoReporter.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Tests/Support/TemporaryFolder.h"

// The hardware report against a recording request that opens no connection:
// the conditions, the preference, the form and the request's lifetime.

namespace
{
/// What the recording request saw, and what happened to it.
struct RequestRecord
{
    int created = 0;
    int destroyed = 0;
    std::string url;
    std::string body;
    WWW::HeaderMap headers;
    // Copied inside the factory, which shows that the mark was already stored when the request was
    // made, not just after the report returned.
    std::string preferenceAtCreate;
};
// Global because the factory is a plain function and because a request's destructor counts here
// too. SetUp starts a fresh record; a test that calls Send twice must do so between the calls, or
// the second finds a count of 2.
RequestRecord gRecord;

/// A download that records its creation and never starts.
class RecordingWWW : public WWW
{
public:
    RecordingWWW() : WWW(false, Hash128(), 0) {}
    // Counts into whatever record is current, so a request that outlives a reset is counted in the
    // new one.
    ~RecordingWWW() override { ++gRecord.destroyed; }
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() const override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() const override { return 0; }
    double GetETA() const override { return 0.0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    float GetProgress() const override { return 0.0f; }
    float GetUploadProgress() const override { return 0.0f; }
    // Points into gRecord, so the text holds only until the record is next changed.
    const char* GetUrl() const override { return gRecord.url.c_str(); }
    std::string GetResponseHeaders() override { return std::string(); }
    void BlockUntilDone() override {}
    int GetType() const override { return 0; }
    // Finished from the start, so code that polls for completion does not wait for a transfer that
    // never begins.
    bool IsDownloadingDone() const override { return true; }
};

WWW* RecordRequest(const char* url, const char* postData, int postLength, const WWW::HeaderMap& headers)
{
    ++gRecord.created;
    gRecord.url = url;
    // Copied by length, so the body need not end in a zero.
    gRecord.body.assign(postData, postLength);
    gRecord.headers = headers;
    gRecord.preferenceAtCreate = GetGlobalPreference("StandaloneStatsDone");
    // The factory keeps no pointer: the one reference belongs to the reporter, whose Shutdown
    // destroys the request.
    return ORVEL_NEW(RecordingWWW, kMemWebRequest)();
}

// Meets the reporter's host condition by default, so only the fixture's state decides whether a
// report is made. Names under .invalid are reserved and never resolve. The salt has 28 characters,
// the length the default settings use.
HardwareInfoReporter::Settings TestSettings(const std::string& host = "stats.test.invalid")
{
    HardwareInfoReporter::Settings settings;
    settings.host = host;
    settings.salt = "0123456789abcdefghijklmnopqr";
    settings.createRequest = &RecordRequest;
    return settings;
}

/// The field names of a form, in order.
std::vector<std::string> FieldNames(const std::string& form)
{
    // Splits at each '&' and keeps the part before the '='. For "a=1&b=2" the first field ends at
    // 3 and gives "a"; the next starts at 4, finds no further '&', ends at 7 and gives "b"; start
    // then becomes 8 and the loop stops.
    std::vector<std::string> names;
    size_t start = 0;
    // With <= an empty field still counts: an empty form, or one ending in '&', yields an empty
    // name, so a stray separator shows up in a comparison of the names.
    while (start <= form.size())
    {
        size_t end = form.find('&', start);
        if (end == std::string::npos)
            end = form.size();
        const std::string field = form.substr(start, end - start);
        names.push_back(field.substr(0, field.find('=')));
        start = end + 1;
    }
    return names;
}

/// The value of one field; "<absent>" when the form lacks it.
std::string Field(const std::string& form, const std::string& name)
{
    // The added '&' lets the first field match like the others, and the '=' in the key keeps "cpu"
    // from matching "cpucount". In "os=OS&cpu=CPU" the key "&cpu=" is found at 6 of the prefixed
    // text, the value starts at 11 and runs to the end.
    const std::string fields = "&" + form;
    const std::string key = "&" + name + "=";
    size_t at = fields.find(key);
    if (at == std::string::npos)
        return "<absent>";
    at += key.size();
    const size_t end = fields.find('&', at);
    return fields.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Builds a state in which every condition for sending holds, so that a test changes just the part
// it examines.
class HardwareInfoReporterTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        gRecord = RequestRecord();
        const char* oldHome = std::getenv("HOME");
        // Copied before setenv below, which may invalidate the pointer that getenv returned.
        m_OldHome = oldHome != nullptr ? oldHome : "";
        m_Home = testsupport::MakeTemporaryFolder("orvel-hwstats");
        ASSERT_FALSE(m_Home.empty());
        setenv("HOME", m_Home.c_str(), 1);
        SetupArgv(1, kPlainArgs);

        // GetGraphicsCaps gives a reference to shared state that tests write through, so the whole
        // structure is copied here and assigned back in TearDown.
        m_SavedCaps = GetGraphicsCaps();
        SaveCPUInfo();

        m_Settings = static_cast<PlayerSettings*>(Produce(PlayerSettings::GetClassIDStatic()));
        m_Settings->SetSubmitAnalytics(true);
        m_Settings->companyName = "Some Company";
        m_Settings->productName = "Game/2";
        SetPlayerSettingsPtr(m_Settings);
        m_Build = static_cast<BuildSettings*>(Produce(BuildSettings::GetClassIDStatic()));
        m_Build->m_Version = "1.2.3";
        SetBuildSettingsPtr(m_Build);

        // A machine without a display unless a test adds one.
        m_Displays.displays[0].hasCurrentMode = false;
        m_Displays.Install();
    }

    void TearDown() override
    {
        // The shared pointers are cleared first, so that none still names an object of this test
        // while the base fixture takes the rest down.
        SetPlayerSettingsPtr(nullptr);
        SetBuildSettingsPtr(nullptr);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        RestoreCPUInfo();
        SetupArgv(1, kPlainArgs);
        testsupport::RemoveTree(m_Home);
        setenv("HOME", m_OldHome.c_str(), 1);
        ObjectModelTest::TearDown();
    }

    void SaveCPUInfo()
    {
        for (size_t i = 0; i < kCPUFlagCount; ++i)
            m_SavedCPU[i] = *CPUFlags()[i];
    }
    void RestoreCPUInfo()
    {
        for (size_t i = 0; i < kCPUFlagCount; ++i)
            *CPUFlags()[i] = m_SavedCPU[i];
    }
    // One list serves saving, restoring and clearing, so the three cannot disagree about which
    // flag has which index. The result is a bare pointer without a length: the loops rely on
    // kCPUFlagCount, which has to change together with this list.
    static bool* const* CPUFlags()
    {
        static bool* const flags[] = {
            &CPUInfo::m_IsSSESupported,   &CPUInfo::m_IsSSE2Supported,  &CPUInfo::m_IsSSE3Supported,
            &CPUInfo::m_IsSupplementalSSE3Supported, &CPUInfo::m_IsSSE41Supported, &CPUInfo::m_IsSSE42Supported,
            &CPUInfo::m_IsAVXSupported,   &CPUInfo::m_IsAVX2Supported,  &CPUInfo::m_IsAVX512Supported,
            &CPUInfo::m_IsFP16CSupported, &CPUInfo::m_IsFMASupported};
        return flags;
    }
    static void ClearCPUFeatures()
    {
        for (size_t i = 0; i < kCPUFlagCount; ++i)
            *CPUFlags()[i] = false;
    }

    /// Sends with a test host and returns the recorded body.
    std::string Send()
    {
        // Succeeds once per test, because the report leaves its mark in the preference. The
        // reporter is gone when this returns, but the body is a copy in gRecord and stays
        // readable.
        HardwareInfoReporter reporter(TestSettings());
        reporter.ReportHardwareInfo();
        EXPECT_EQ(1, gRecord.created);
        return gRecord.body;
    }

    static constexpr size_t kCPUFlagCount = 11;
    static constexpr const char* kPlainArgs[] = {"player"};
    std::string m_Home, m_OldHome;
    GraphicsCaps m_SavedCaps;
    bool m_SavedCPU[kCPUFlagCount] = {};
    PlayerSettings* m_Settings = nullptr;
    BuildSettings* m_Build = nullptr;
    FakeDisplayServices m_Displays;
};
// Before C++17 a static constexpr array that is passed as a pointer needs this definition outside
// the class, or linking fails.
constexpr const char* HardwareInfoReporterTest::kPlainArgs[];

// Each row breaks exactly one condition and leaves the others met, so a report that slips through
// names the check that failed.
TEST_F(HardwareInfoReporterTest, NothingIsSentOrMarkedUnlessEveryConditionHolds)
{
    const char* batch[] = {"player", "-batchmode"};
    const char* automated[] = {"player", "-automated"};
    struct Case
    {
        const char* name;
        int argc;
        const char** argv;
        bool submit;
        const char* storedPreference;
        const char* host;
    };
    const Case cases[] = {
        {"batch mode", 2, batch, true, nullptr, "stats.test.invalid"},
        {"automated", 2, automated, true, nullptr, "stats.test.invalid"},
        {"analytics off", 0, nullptr, false, nullptr, "stats.test.invalid"},
        {"already reported", 0, nullptr, true, "yes", "stats.test.invalid"},
        {"no host", 0, nullptr, true, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gRecord = RequestRecord();
        // Rows without arguments of their own get the plain ones with a count of 1; the 0 in the
        // table is not used.
        SetupArgv(c.argv != nullptr ? c.argc : 1, c.argv != nullptr ? c.argv : kPlainArgs);
        m_Settings->SetSubmitAnalytics(c.submit);
        if (c.storedPreference != nullptr)
        {
            ASSERT_TRUE(SetGlobalPreference("StandaloneStatsDone", c.storedPreference));
        }
        // Read after the row's preference is stored, so the comparison below covers both an
        // unmarked start and one already at "yes": a refused report must leave either as it was.
        const std::string before = GetGlobalPreference("StandaloneStatsDone");

        HardwareInfoReporter reporter(TestSettings(c.host));
        reporter.ReportHardwareInfo();

        EXPECT_EQ(0, gRecord.created);
        EXPECT_EQ(nullptr, reporter.GetRequest());
        EXPECT_EQ(before, GetGlobalPreference("StandaloneStatsDone"));
        // Takes back the mark of the "already reported" row; otherwise the row after it would be
        // refused for that reason and prove nothing about the host.
        SetGlobalPreference("StandaloneStatsDone", "");
    }

    // The build's own settings carry no host: the player's reporter sends nothing.
    SetupArgv(1, kPlainArgs);
    m_Settings->SetSubmitAnalytics(true);
    EXPECT_TRUE(HardwareInfoReporter::Settings().host.empty());
    EXPECT_EQ(28u, HardwareInfoReporter::Settings().salt.size());
    HardwareInfoReporter reporter;
    reporter.ReportHardwareInfo();
    EXPECT_EQ(nullptr, reporter.GetRequest());
    EXPECT_EQ("", GetGlobalPreference("StandaloneStatsDone"));
}

TEST_F(HardwareInfoReporterTest, OnePostIsMadeAfterThePreferenceIsWrittenAndHeldUntilShutdown)
{
    HardwareInfoReporter reporter(TestSettings());
    reporter.ReportHardwareInfo();

    ASSERT_EQ(1, gRecord.created);
    EXPECT_EQ("https://stats.test.invalid/HWStats.cgi", gRecord.url);
    EXPECT_EQ((WWW::HeaderMap{{"Content-Type", "application/x-www-form-urlencoded"}}), gRecord.headers);
    EXPECT_EQ("yes", gRecord.preferenceAtCreate);
    EXPECT_TRUE(GetGlobalBoolPreference("StandaloneStatsDone", false));

    // The order is part of the check. These 22 names are the form without a graphics device and
    // without a project id, the two things that add a field.
    const std::vector<std::string> expected = {"os",    "cpu",      "gfxname", "gfxvendor", "gfxversion", "gfxdriver",
                                               "gfxshader", "gfxtex", "gfxrt",  "gfxflags",  "cpucount",   "cpufreq",
                                               "ram",   "vram",     "screen",  "dpi",       "platform",   "flags",
                                               "hash",  "appId",    "orvel",   "build"};
    EXPECT_EQ(expected, FieldNames(gRecord.body));
    // Company and product are joined by a dot and then escaped: the space becomes '+' and the
    // slash "%2f".
    EXPECT_EQ("Some+Company.Game%2f2", Field(gRecord.body, "appId"));
    EXPECT_EQ("1.2.3", Field(gRecord.body, "build"));
    EXPECT_FALSE(Field(gRecord.body, "orvel").empty());

    // Once is enough: a second report is not sent.
    reporter.ReportHardwareInfo();
    // A new reporter is refused as well, so the memory of having sent lies in the preference and
    // not in the object.
    HardwareInfoReporter another(TestSettings());
    another.ReportHardwareInfo();
    EXPECT_EQ(1, gRecord.created);

    ASSERT_NE(nullptr, reporter.GetRequest());
    // A count of 1 means the reporter is the sole holder, so its Shutdown is what destroys the
    // request. The second Shutdown below finds none and must not release it again.
    EXPECT_EQ(1, reporter.GetRequest()->GetRefCount());
    reporter.Shutdown();
    EXPECT_EQ(nullptr, reporter.GetRequest());
    EXPECT_EQ(1, gRecord.destroyed);
    reporter.Shutdown();
    EXPECT_EQ(1, gRecord.destroyed);
}

TEST_F(HardwareInfoReporterTest, ProjectIdAndGraphicsApiAppearOnlyWhenThere)
{
    std::string body = Send();
    EXPECT_EQ("<absent>", Field(body, "projectId"));
    EXPECT_EQ("<absent>", Field(body, "gfxapi"));

    // A value other than "yes" lets the next report through, and the fresh record brings the count
    // that Send checks back to 0.
    SetGlobalPreference("StandaloneStatsDone", "no");
    gRecord = RequestRecord();
    m_Settings->cloudProjectId = "a1b2-c3 d4";
    RecordingGfxDevice device(kGfxRendererOpenGLCore);
    SetGfxDevice(&device);
    body = Send();
    // The project id is written as it stands, with its space kept, unlike appId, whose space turns
    // into '+'.
    EXPECT_EQ("a1b2-c3 d4", Field(body, "projectId"));
    EXPECT_EQ(std::to_string(static_cast<int>(kGfxRendererOpenGLCore)), Field(body, "gfxapi"));
    const std::vector<std::string> names = FieldNames(body);
    // With a device the field comes right after "gfxshader", at index 7, and moves "gfxtex" to 8;
    // the project id goes to the very end.
    EXPECT_EQ("gfxapi", names[7]);
    EXPECT_EQ("projectId", names.back());
    // The device lives on this test's stack, so the shared pointer is cleared before it goes out
    // of scope.
    SetGfxDevice(nullptr);
}

TEST_F(HardwareInfoReporterTest, ProcessorAndGraphicsBitsFollowTheFeatures)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Features of the machine running the test would change the sums below, so the flags and
    // formats are all cleared first.
    ClearCPUFeatures();
    caps.hasNativeDepthTexture = false;
    caps.hasNativeShadowMap = false;
    for (bool& supported : caps.supportsTextureFormat)
        supported = false;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = false;
    HardwareInfo info = GatherHardwareInfo();
    // As bits this is 0x800000C0: the top bit makes the number negative, and it is printed signed
    // in the form. These bits are present even with every feature off.
    EXPECT_EQ(-2147483456, info.processorFeatureBits);
    EXPECT_EQ(1, info.textureFormatBits);
    EXPECT_EQ(1, info.renderTextureFormatBits);
    const std::string body = Send();
    EXPECT_EQ("-2147483456", Field(body, "flags"));
    EXPECT_EQ("1", Field(body, "gfxtex"));
    EXPECT_EQ("1", Field(body, "gfxrt"));

    CPUInfo::m_IsSSE41Supported = true;
    CPUInfo::m_IsSSE42Supported = true;
    // The two SSE4 flags together add 0x300, giving 0x800003C0.
    EXPECT_EQ(-2147482688, GatherHardwareInfo().processorFeatureBits);
    caps.hasNativeDepthTexture = true;
    caps.hasNativeShadowMap = true;
    // The two depth capabilities together add 0x03000000 to the previous value.
    EXPECT_EQ(static_cast<int>(0x830003C0u), GatherHardwareInfo().processorFeatureBits);

    caps.supportsTextureFormat[12] = true;  // DXT5
    caps.supportsTextureFormat[17] = true;  // RGBA half
    caps.supportsTextureFormat[18] = true;  // single-channel float
    caps.supportsRenderTextureFormat[1] = true;
    caps.supportsRenderTextureFormat[13] = true;
    info = GatherHardwareInfo();
    // Bit values do not follow the format's index: formats 12, 17 and 18 add 2, 256 and 512 to the
    // constant 1, which gives 771.
    EXPECT_EQ(1 | 2 | 256 | 512, info.textureFormatBits);
    EXPECT_EQ(1 | 2 | 128, info.renderTextureFormatBits);

    // Graphics features: shadow maps from either depth cap; full NPOT only.
    caps = GraphicsCaps();
    // Set explicitly, so that the baseline of 1 does not depend on the default of this capability.
    caps.hasTiledGPU = false;
    EXPECT_EQ(1, GatherHardwareInfo().graphicsFeatureBits);
    caps.npotSupport = 1;
    caps.hasNativeShadowMap = true;
    caps.hasInstancing = true;
    caps.has3DTexture = true;
    // An npotSupport of 1 adds nothing; the other three capabilities account for 8, 32 and 8192.
    EXPECT_EQ(1 | 8 | 32 | 8192, GatherHardwareInfo().graphicsFeatureBits);
    caps.npotSupport = 2;
    caps.hasTiledGPU = true;
    // Raising npotSupport to 2 and turning on the tiled GPU add 2 and 2048, for 10283 in all.
    EXPECT_EQ(1 | 2 | 8 | 32 | 2048 | 8192, GatherHardwareInfo().graphicsFeatureBits);
}

TEST_F(HardwareInfoReporterTest, DigestCoversSaltAndHardwareTexts)
{
    HardwareInfo info;
    info.operatingSystem = "OS";
    info.processorType = "CPU";
    info.deviceName = "N";
    info.deviceVendor = "V";
    info.deviceVersion = "1.0";
    info.driverVersion = "not hashed";
    // Built from fixed texts instead of this machine's, so the digest is the same everywhere; a
    // change in the hashed texts, their order or the salt shows up here.
    const std::string form = BuildHardwareInfoForm(info, "0123456789abcdefghijklmnopqr");
    EXPECT_EQ("40a9b8469fdd5c8465640a1147715e21", Field(form, "hash"));
    EXPECT_EQ("OS", Field(form, "os"));
    EXPECT_EQ("not+hashed", Field(form, "gfxdriver"));
}

TEST_F(HardwareInfoReporterTest, ScreenAndDpiAreZeroWithoutAScreen)
{
    std::string body = Send();
    EXPECT_EQ("0+x+0", Field(body, "screen"));
    EXPECT_EQ("0", Field(body, "dpi"));

    m_Displays.displays[0].hasCurrentMode = true;
    m_Displays.displays[0].currentMode = CGMakeDisplayMode(1920, 1200, 60);
    // Gathered directly, because the earlier Send has marked the preference. The raw text has
    // plain spaces; only the form turns them into '+', as in "0+x+0" above.
    EXPECT_EQ("1920 x 1200", GatherHardwareInfo().screen);
}

// Escapes work byte by byte with lower-case hex digits, so a two-byte UTF-8 character becomes two
// escapes. '%' and '+' must be escaped themselves, or a decoder would take them for an escape and
// a space.
TEST(EscapeFieldString, EncodesSpacesReservedControlAndHighBytes)
{
    const struct
    {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a b/c", "a+b%2fc"},
        {"A&B=C?", "A%26B%3dC%3f"},
        {"100%", "100%25"},
        {"~", "~"},
        {"\t", "%09"},
        {"\xC3\xA9", "%c3%a9"},
        {"@;:<>\"'\\!#+", "%40%3b%3a%3c%3e%22%27%5c%21%23%2b"},
        {"a-b_c.d,e(f)[g]*$^`{|}", "a-b_c.d,e(f)[g]*$^`{|}"},
        {"\x7F", "%7f"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.escaped, EscapeFieldString(c.text)) << c.text;
}
}

/*
 * Covers the language, platform, version and device queries of systeminfo. Plain tests pass values
 * directly or change the environment within a scope. Tests on SystemInfoSourceTest replace the
 * file and host name readers with fakes that serve gFiles and count in gReads, so they can show
 * which source was asked, how often, and what comes back when it fails. The language and the
 * device strings are kept after the first read, so the order of calls matters there.
 */
#include <gtest/gtest.h>

#include "Platform/Linux/SystemInfo.h"
#include "Platform/OSX/SystemVersion.h"
#include "Tests/Support/ScopedEnv.h"

#include <cstdlib>
#include <map>
#include <string>

namespace
{
/// Files the fake source serves; every read counted by path.
std::map<std::string, std::string> gFiles;
// Looking up a path that was not asked for gives 0, as operator[] adds a zero entry.
std::map<std::string, int> gReads;
bool gHostNameKnown = true;

bool FakeReadFile(const char* path, std::string& contents)
{
    // Counted before the look-up, so a failed read counts too.
    ++gReads[path];
    const auto it = gFiles.find(path);
    if (it == gFiles.end())
        return false;
    contents = it->second;
    return true;
}

bool FakeHostName(std::string& name)
{
    // Host name requests share the counter map under a key that is not a path.
    ++gReads["hostname"];
    if (!gHostNameKnown)
        return false;
    name = "build-host";
    return true;
}

// Gives each test empty files, fresh counts and a known host name, so that no test depends on what
// another left behind.
class SystemInfoSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFiles.clear();
        gReads.clear();
        gHostNameKnown = true;
        // The device strings kept by one test must not outlive a change of sources: one test
        // expects "build-host" and another an empty name from the same function.
        systeminfo::SetSourcesForTesting({FakeReadFile, FakeHostName});
    }
    void TearDown() override { systeminfo::SetSourcesForTesting({nullptr, nullptr}); }
};

// The tab-separated heading of the routing table. Rows added below it use the same columns; a
// Destination of 00000000 marks the default route.
const char* const kRouteHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
}

TEST(SystemInfo, LanguageFromTheEnvironment)
{
    // The rows show the precedence: language, lcAll, lcMessages, then lang, where null and empty
    // both count as not given. With "", "", "ja_JP", "fr_FR" the first two are passed over and
    // ja_JP gives 22; with lcAll as pt_BR the answer is 28. In the list "zh_TW:en" the first entry
    // decides, giving 6 and not 10. Text without a match, such as "C" or "x", gives 42.
    const struct
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, "en_GB.UTF-8", 10},
        {"zh_TW:en", nullptr, nullptr, "de_DE.UTF-8", 6},
        {nullptr, nullptr, nullptr, "iw_IL", 17},
        {nullptr, nullptr, nullptr, "in_ID", 20},
        {nullptr, nullptr, nullptr, "sr_RS", 31},
        {nullptr, nullptr, nullptr, "nb_NO.UTF-8", 42},
        {nullptr, nullptr, nullptr, "C", 42},
        {nullptr, nullptr, nullptr, "C.UTF-8", 42},
        {nullptr, "POSIX", nullptr, "fr_FR", 42},
        {nullptr, nullptr, nullptr, nullptr, 42},
        {nullptr, nullptr, nullptr, "", 42},
        {"", "", "ja_JP", "fr_FR", 22},
        {nullptr, "pt_BR", "ja_JP", "fr_FR", 28},
        {nullptr, nullptr, nullptr, "x", 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, systeminfo::SystemLanguageFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang))
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lang ? c.lang : "-");
}

TEST(SystemInfo, LanguageIsReadOnceAndThenKept)
{
    // These three take precedence over LANG, so they must be unset for LANG to decide.
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    systeminfo::SystemLanguage first;
    {
        // The answer is kept for the whole process, so this has to be its first call to
        // GetSystemLanguage; an earlier one would already have fixed the value.
        ScopedEnv lang("LANG", "fi_FI.UTF-8");
        first = systeminfo::GetSystemLanguage();
        EXPECT_EQ(13, first);
    }
    // The inner scope has ended and LANG names another language, yet the kept answer must come
    // back.
    ScopedEnv lang("LANG", "en_US.UTF-8");
    EXPECT_EQ(first, systeminfo::GetSystemLanguage());
}

TEST(SystemInfo, CodeToLanguageNamesAndCultures)
{
    // The script names are matched with regard to case: "zh-hans" gives 40, while "zh-Hans" gives
    // 6, the same as zh_TW.
    EXPECT_EQ(40, systeminfo::ISOToSystemLanguage("zh-hans"));
    EXPECT_EQ(41, systeminfo::ISOToSystemLanguage("zh-hant"));
    EXPECT_EQ(6, systeminfo::ISOToSystemLanguage("zh-Hans"));
    EXPECT_EQ(28, systeminfo::ISOToSystemLanguage("pt_BR"));
    EXPECT_EQ(42, systeminfo::ISOToSystemLanguage("xx"));
    EXPECT_EQ(31, systeminfo::ISOToSystemLanguage("sr"));
    EXPECT_EQ(10, systeminfo::ISOToSystemLanguage("x-en")); // found anywhere in the text

    EXPECT_EQ("SerboCroatian", systeminfo::GetSystemLanguageString(31));
    EXPECT_EQ("hr", systeminfo::GetSystemLanguageCulture(31));
    EXPECT_EQ("Afrikaans", systeminfo::GetSystemLanguageString(0));
    EXPECT_EQ("vi", systeminfo::GetSystemLanguageCulture(39));
    // ISOToSystemLanguage can return 40, 41 and 42, yet they have neither name nor culture.
    // Callers must expect empty text for them as for -1.
    for (int code : {40, 41, 42, -1})
    {
        EXPECT_EQ("", systeminfo::GetSystemLanguageString(code)) << code;
        EXPECT_EQ("", systeminfo::GetSystemLanguageCulture(code)) << code;
    }
}

TEST(SystemInfo, RuntimePlatformTable)
{
    // The running platform reports itself as 1, OSXPlayer, although the table has LinuxPlayer at
    // 13.
    EXPECT_EQ(1, systeminfo::GetRuntimePlatform());
    EXPECT_EQ("OSXPlayer", systeminfo::GetRuntimePlatformString());
    // Code 6 has no name although higher codes do, so a number within the range may still be
    // Unknown.
    EXPECT_EQ("Unknown", systeminfo::GetRuntimePlatformString(6));
    EXPECT_EQ("Unknown", systeminfo::GetRuntimePlatformString(32));
    EXPECT_EQ("Unknown", systeminfo::GetRuntimePlatformString(-1));
    EXPECT_EQ("tvOSPlayer", systeminfo::GetRuntimePlatformString(31));
    EXPECT_EQ("LinuxPlayer", systeminfo::GetRuntimePlatformString(13));
    EXPECT_EQ("SamsungTVPlayer", systeminfo::GetRuntimePlatformString(28));
    // The two groups do not overlap: 1, 2 and 13 are standalone, 3 to 5 are web players, and the
    // rest up to 15 are neither.
    for (int code = 0; code < 16; ++code)
    {
        EXPECT_EQ(code == 1 || code == 2 || code == 13, systeminfo::IsPlatformStandalone(code)) << code;
        EXPECT_EQ(code >= 3 && code <= 5, systeminfo::IsPlatformWebPlayer(code)) << code;
    }
    EXPECT_FALSE(systeminfo::IsHandheldPlatform() || systeminfo::SupportsAccelerometer() ||
                 systeminfo::SupportsLocationService() || systeminfo::SupportsVibration());
    EXPECT_EQ(0, systeminfo::GetUsedVirtualMemoryMB());
    EXPECT_STREQ("Mac OS X", systeminfo::GetDeviceSystemName());
}

TEST(SystemInfo, OperatingSystemVersionFromTheStandIn)
{
    // The version is shared by the whole process, so it is saved here and put back below for later
    // tests.
    const int saved = GetSystemVersionBCD();
    EXPECT_EQ("Mac OS X 10.11.0", systeminfo::GetOperatingSystem());
    // The number fits 100 * major + 10 * minor + patch: 1000 + 110 + 0 = 1110 for 10.11.0.
    EXPECT_EQ(1110, systeminfo::GetOperatingSystemNumeric());
    // The hex digits are read as decimal ones: 0x1095 is 10, 9 and 5, which gives "10.9.5" and
    // 1000 + 90 + 5 = 1095.
    SetSystemVersionBCD(0x1095);
    EXPECT_EQ("Mac OS X 10.9.5", systeminfo::GetOperatingSystem());
    EXPECT_EQ("Mac OS X 10.9.5", systeminfo::GetDeviceSystemVersion());
    EXPECT_EQ(1095, systeminfo::GetOperatingSystemNumeric());
    // Zero is taken as a version like any other, with no fallback.
    SetSystemVersionBCD(0);
    EXPECT_EQ("Mac OS X 0.0.0", systeminfo::GetOperatingSystem());
    EXPECT_EQ(0, systeminfo::GetOperatingSystemNumeric());
    SetSystemVersionBCD(saved);
    EXPECT_FALSE(systeminfo::GetHostSystemDescription().empty());
}

TEST(SystemInfo, PersistentDataPathUnderHome)
{
    ScopedEnv home("HOME", "/Users/a");
    EXPECT_EQ("/Users/a/Library/Application Support", systeminfo::GetPersistentDataPath());
}

TEST_F(SystemInfoSourceTest, ProcessorBrandWithRunsOfSpacesAndAFailingSource)
{
    EXPECT_EQ("Intel(R) Core(TM) i7", systeminfo::CollapseWhiteSpaceRuns("Intel(R)  Core(TM)   i7"));
    // A run that mixes spaces and a tab becomes one space, and a run at the end is shortened, not
    // removed.
    EXPECT_EQ("a b ", systeminfo::CollapseWhiteSpaceRuns("a \t b  "));
    // Two processors with different names: the first one decides, so "Other" must not appear.
    gFiles["/proc/cpuinfo"] = "processor\t: 0\nmodel name\t: Intel(R)  Core(TM)   i7\nprocessor\t: 1\nmodel name\t: Other\n";
    EXPECT_EQ("Intel(R) Core(TM) i7", systeminfo::GetProcessorType());
    // The processor name is read anew at each call, unlike the device strings, so the changed
    // source shows at once. An unreadable file and one without a model name both give "Unknown".
    gFiles.clear();
    EXPECT_EQ("Unknown", systeminfo::GetProcessorType());
    gFiles["/proc/cpuinfo"] = "processor\t: 0\n";
    EXPECT_EQ("Unknown", systeminfo::GetProcessorType());
}

TEST_F(SystemInfoSourceTest, DeviceStringsAreReadOnceAndKept)
{
    gFiles["/etc/machine-id"] = "0123456789abcdef0123456789abcdef\n";
    gFiles["/sys/class/dmi/id/product_name"] = "Test Machine\n";
    const char* id = systeminfo::GetDeviceUniqueIdentifier();
    EXPECT_STREQ("0123456789abcdef0123456789abcdef", id);
    gFiles["/etc/machine-id"] = "changed";
    // EXPECT_EQ on two char pointers compares addresses: the second call must return the same
    // storage, not just equal text.
    EXPECT_EQ(id, systeminfo::GetDeviceUniqueIdentifier());
    EXPECT_STREQ("0123456789abcdef0123456789abcdef", systeminfo::GetDeviceUniqueIdentifier());
    EXPECT_EQ(1, gReads["/etc/machine-id"]);
    // The fallback file is not read when the first one supplies an identifier.
    EXPECT_EQ(0, gReads["/sys/class/dmi/id/product_uuid"]);

    EXPECT_STREQ("build-host", systeminfo::GetDeviceName());
    EXPECT_STREQ("build-host", systeminfo::GetDeviceName());
    EXPECT_EQ(1, gReads["hostname"]);
    EXPECT_STREQ("Test Machine", systeminfo::GetDeviceModel());
    // The returned pointer is borrowed from gDeviceSettings.model, so changing that string can
    // invalidate it.
    EXPECT_EQ(gDeviceSettings.model.c_str(), systeminfo::GetDeviceModel());
}

TEST_F(SystemInfoSourceTest, UnreadableDeviceSourcesGiveEmptyStrings)
{
    // The machine-id file is absent and the fallback is present but empty, so both ways of having
    // no identifier are met.
    gHostNameKnown = false;
    gFiles["/sys/class/dmi/id/product_uuid"] = "";
    EXPECT_STREQ("", systeminfo::GetDeviceUniqueIdentifier());
    EXPECT_EQ(1, gReads["/sys/class/dmi/id/product_uuid"]); // the fallback was asked
    EXPECT_STREQ("", systeminfo::GetDeviceName());
    EXPECT_STREQ("", systeminfo::GetDeviceModel());
}

TEST_F(SystemInfoSourceTest, MacAddressOfTheDefaultRouteInterface)
{
    // The row for lo comes first but has a destination of its own, 0000007F; the row for eth0 has
    // the all-zero one and is chosen.
    gFiles["/proc/net/route"] = std::string(kRouteHeader) +
                                "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\n"
                                "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n";
    gFiles["/sys/class/net/eth0/address"] = "00:1A:2b:3c:4d:5e\n";
    // The letters come out in lower case and the newline is gone: "1A" in the file becomes "1a".
    EXPECT_EQ("00:1a:2b:3c:4d:5e", systeminfo::GetMacAddress());

    // No default route: nothing matched, nothing printed.
    testing::internal::CaptureStdout();
    gFiles["/proc/net/route"] = std::string(kRouteHeader) + "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\n";
    EXPECT_EQ("", systeminfo::GetMacAddress());
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    // The routing table unreadable: the matching step fails.
    testing::internal::CaptureStdout();
    gFiles.erase("/proc/net/route");
    EXPECT_EQ("", systeminfo::GetMacAddress());
    EXPECT_EQ("IOServiceGetMatchingServices returned 0xe00002bc\n", testing::internal::GetCapturedStdout());

    // The interface's address unreadable or malformed.
    gFiles["/proc/net/route"] = std::string(kRouteHeader) + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n";
    // Null stands for a missing file, "00:1a:2b" has three of the six parts, and "zz" is not hex.
    // All three must end in the same message.
    for (const char* address : {static_cast<const char*>(nullptr), "00:1a:2b", "zz:1a:2b:3c:4d:5e"})
    {
        // The address served earlier in this test is still in gFiles, so the null case has to
        // erase it.
        if (address != nullptr)
            gFiles["/sys/class/net/eth0/address"] = address;
        else
            gFiles.erase("/sys/class/net/eth0/address");
        testing::internal::CaptureStdout();
        EXPECT_EQ("", systeminfo::GetMacAddress());
        EXPECT_EQ("IORegistryEntryGetParentEntry returned 0xe00002bc\n", testing::internal::GetCapturedStdout());
    }
}

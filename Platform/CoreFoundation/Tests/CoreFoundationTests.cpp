/*
 * Exercises UUIDs, bundles, preferences, alerts and preference values through their public
 * functions, using real files in temporary folders. The preference tests point HOME at such a
 * folder before their first preference call, so reads and writes stay out of the user's own
 * settings. Pending preference changes and the alert hook are state of the whole process, and the
 * main bundle path is set globally too, so the tests that change them put them back before they
 * end.
 */
#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CFBundle.h"
#include "Platform/CoreFoundation/CFPreferences.h"
#include "Platform/CoreFoundation/CFUUID.h"
#include "Platform/CoreFoundation/PreferencesStore.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/// A fresh folder of the test's own, removed with what it holds at the end of the scope.
typedef testsupport::TemporaryFolder CFTestFolder;

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string ToString(CFTypeRef value)
{
    char buffer[256];
    // The marker keeps a missing value distinct from an empty string. Text of 256 bytes or more
    // gives the marker too, because the terminating zero no longer fits.
    if (value == nullptr || !CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof(buffer), kCFStringEncodingUTF8))
        return "<null>";
    return buffer;
}

// A CF string owned for one scope.
struct Str
{
    // Holds the one reference that creation returns, and the destructor gives it back; a copy
    // would release it a second time, so pass the ref member on instead.
    explicit Str(const char* text) : ref(CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8)) {}
    ~Str() { CFRelease(ref); }
    CFStringRef ref;
};

// Sets or unsets HOME for one scope and restores the former state afterwards. The environment
// belongs to the whole process, so scopes may nest but must not overlap across threads.
class ScopedHome
{
public:
    explicit ScopedHome(const char* value)
    {
        const char* old = std::getenv("HOME");
        // Remembered apart from the text, so that an unset HOME is unset again rather than
        // restored as an empty string.
        m_HadOld = old != nullptr;
        // The text is copied because the setenv call below may invalidate the pointer that getenv
        // returned.
        if (m_HadOld)
            m_Old = old;
        if (value != nullptr)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    ~ScopedHome()
    {
        if (m_HadOld)
            setenv("HOME", m_Old.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    bool m_HadOld;
    std::string m_Old;
};
}

TEST(CFUUID, CreatesRandomVersion4UUIDs)
{
    CFUUIDRef a = CFUUIDCreate(kCFAllocatorDefault);
    CFUUIDRef b = CFUUIDCreate(kCFAllocatorDefault);
    const CFUUIDBytes ba = CFUUIDGetUUIDBytes(a);
    const CFUUIDBytes bb = CFUUIDGetUUIDBytes(b);
    // Of the 128 bits 122 are random, so two equal UUIDs would in practice mean that the random
    // source repeats itself.
    EXPECT_NE(0, std::memcmp(&ba, &bb, sizeof(ba)));
    // The masks pick out just the fixed bits: the upper four of byte 6 and the upper two of byte
    // 8. The remaining bits may take any value.
    EXPECT_EQ(0x40, ba.byte6 & 0xF0);
    EXPECT_EQ(0x80, ba.byte8 & 0xC0);
    EXPECT_EQ(1, CFGetRetainCount(a));
    CFRelease(a);
    CFRelease(b);
}

TEST(CFBundle, TheBundleOfAnExecutableIsTheFolderAboveContentsMacOS)
{
    struct Case
    {
        const char* executable;
        const char* bundle;
    };
    // The bundle is the folder above Contents/MacOS only if the executable lies directly in a
    // folder of exactly that name and a named folder stands above it; otherwise it is the
    // executable's own folder. The last two rows cover a path directly below the root and a bare
    // file name.
    const Case cases[] = {
        {"/games/My Game.app/Contents/MacOS/OrvelPlayer", "/games/My Game.app"},
        {"/opt/orvel/bin/OrvelPlayer", "/opt/orvel/bin"},
        {"/Contents/MacOS/OrvelPlayer", "/Contents/MacOS"}, // no bundle folder above
        {"/x/Contents/MacOSX/OrvelPlayer", "/x/Contents/MacOSX"},
        {"/x/contents/macos/OrvelPlayer", "/x/contents/macos"}, // letter case counts
        {"/x/Game.app/Contents/MacOS/Tools/OrvelPlayer", "/x/Game.app/Contents/MacOS/Tools"},
        {"/OrvelPlayer", "/"},
        {"OrvelPlayer", "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bundle, CFBundlePathOfExecutableUTF8(c.executable)) << c.executable;
}

TEST(CFBundle, ReadsTheTopLevelStringsOfInfoPlist)
{
    const CFTestFolder folder("orvel-cf");
    const std::string bundle = folder / "Game.app";
    ASSERT_EQ(0, system(("mkdir -p '" + bundle + "/Contents/MacOS'").c_str()));
    // Each entry sets a trap: the nested dictionary holds a CFBundleVersion that a flat search
    // would find, the entity must be decoded, a boolean is not a string, and a self-closed string
    // is an empty value rather than a missing one.
    WriteFile(bundle + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x\">\n"
              "<plist version=\"1.0\">\n<dict>\n"
              "  <key>CFBundleIdentifier</key>\n  <string>com.example.game</string>\n"
              "  <key>Nested</key>\n  <dict><key>CFBundleVersion</key><string>wrong</string></dict>\n"
              "  <key>CFBundleShortVersionString</key><string>1.2 &amp; more</string>\n"
              "  <key>LSRequiresIPhoneOS</key><true/>\n"
              "  <key>Empty</key><string/>\n"
              "</dict>\n</plist>\n");

    CFBundleSetMainBundlePath(bundle.c_str());
    CFBundleRef main = CFBundleGetMainBundle();
    // By Core Foundation's naming rule the results of Get functions belong to the bundle, so they
    // are not released here, unlike the results of the Copy functions in the preference tests.
    EXPECT_EQ("com.example.game", ToString(CFBundleGetIdentifier(main)));
    Str shortVersion("CFBundleShortVersionString");
    Str version("CFBundleVersion");
    Str empty("Empty");
    Str requires("LSRequiresIPhoneOS");
    EXPECT_EQ("1.2 & more", ToString(CFBundleGetValueForInfoDictionaryKey(main, shortVersion.ref)));
    EXPECT_EQ("<null>", ToString(CFBundleGetValueForInfoDictionaryKey(main, version.ref))); // only top-level keys
    EXPECT_EQ("", ToString(CFBundleGetValueForInfoDictionaryKey(main, empty.ref)));
    EXPECT_EQ("<null>", ToString(CFBundleGetValueForInfoDictionaryKey(main, requires.ref)));

    // A bundle without Info.plist has no identifier.
    CFBundleSetMainBundlePath((bundle + "/Contents/MacOS").c_str());
    EXPECT_EQ(nullptr, CFBundleGetIdentifier(CFBundleGetMainBundle()));
    // The path set above points into a temporary folder that disappears with this test, so it must
    // not stay set; with null there must still be a main bundle.
    CFBundleSetMainBundlePath(nullptr);
    EXPECT_NE(nullptr, CFBundleGetMainBundle());
}

TEST(CFPreferences, StoresStringsAsJSONPerApplication)
{
    const CFTestFolder homeFolder("orvel-cf");
    const std::string home = homeFolder.Path();
    // Declared after the folder and so destroyed before it: HOME is back to its old value by the
    // time the folder is removed.
    ScopedHome scopedHome(home.c_str());
    Str app("com.example.prefs");
    Str other("com.example.other");
    Str key("Greeting");
    // The quotation marks force the writer to escape the text in JSON and the reader to undo it.
    Str value("hello \"world\"");

    EXPECT_EQ(nullptr, CFPreferencesCopyAppValue(key.ref, app.ref));
    CFPreferencesSetAppValue(key.ref, value.ref, app.ref);
    CFTypeRef pending = CFPreferencesCopyAppValue(key.ref, app.ref); // visible before synchronising
    EXPECT_EQ("hello \"world\"", ToString(pending));
    CFRelease(pending);
    // The pending change belongs to one application identifier and must not show under another.
    EXPECT_EQ(nullptr, CFPreferencesCopyAppValue(key.ref, other.ref));

    EXPECT_TRUE(CFPreferencesAppSynchronize(app.ref));
    const std::string file = home + "/Library/Preferences/com.example.prefs.json";
    EXPECT_NE(std::string::npos, ReadFile(file).find("\"Greeting\""));
    EXPECT_NE(0, access((file + ".tmp." + std::to_string(getpid())).c_str(), F_OK)); // renamed away

    // Another writer's keys survive a later synchronisation.
    WriteFile(file, "{\"Greeting\": \"hi\", \"Other\": \"kept\", \"Number\": 3}");
    Str otherKey("Other");
    Str numberKey("Number");
    // The file was rewritten directly, and the read must give its "hi" rather than the value
    // synchronised earlier: once nothing is pending, the file decides.
    CFTypeRef stored = CFPreferencesCopyAppValue(key.ref, app.ref);
    EXPECT_EQ("hi", ToString(stored));
    CFRelease(stored);
    EXPECT_EQ(nullptr, CFPreferencesCopyAppValue(numberKey.ref, app.ref)); // not a string
    CFPreferencesSetAppValue(key.ref, nullptr, app.ref);
    // The file still holds the key at this point, so the pending removal has to hide the stored
    // value.
    EXPECT_EQ(nullptr, CFPreferencesCopyAppValue(key.ref, app.ref));
    EXPECT_TRUE(CFPreferencesAppSynchronize(app.ref));
    // Synchronising merges the changes into the file as it stands now. Only Greeting goes; Number
    // stays although the string read above refused it.
    const std::string text = ReadFile(file);
    EXPECT_EQ(std::string::npos, text.find("Greeting"));
    EXPECT_NE(std::string::npos, text.find("kept"));
    EXPECT_NE(std::string::npos, text.find("Number"));
}

TEST(CFPreferences, IntegerReadOfTheGlobalDomain)
{
    const CFTestFolder homeFolder("orvel-cf");
    const std::string home = homeFolder.Path();
    ScopedHome scopedHome(home.c_str());
    Str app("Apple Global Domain");
    Str key("AppleAntiAliasingThreshold");
    // Starts as true, so the check below passes only if the call itself writes false.
    Boolean exists = true;
    EXPECT_EQ(0, CFPreferencesGetAppIntegerValue(key.ref, app.ref, &exists));
    EXPECT_FALSE(exists);

    ASSERT_EQ(0, system(("mkdir -p '" + home + "/Library/Preferences'").c_str()));
    WriteFile(home + "/Library/Preferences/Apple Global Domain.json",
              "{\"AppleAntiAliasingThreshold\": 8, \"Real\": 2.9, \"Text\": \"12\", \"Bad\": \"12px\"}");
    EXPECT_EQ(8, CFPreferencesGetAppIntegerValue(key.ref, app.ref, &exists));
    EXPECT_TRUE(exists);
    // 2.9 is truncated to 2, not rounded to 3. "12px" starts with digits but is not a whole
    // number, so it reads as 0 with the flag false, just like a missing key.
    const struct { const char* key; CFIndex value; bool valid; } cases[] = {
        {"Real", 2, true}, {"Text", 12, true}, {"Bad", 0, false}, {"Missing", 0, false}};
    for (const auto& c : cases)
    {
        Str name(c.key);
        EXPECT_EQ(c.value, CFPreferencesGetAppIntegerValue(name.ref, app.ref, &exists)) << c.key;
        EXPECT_EQ(c.valid, exists != 0) << c.key;
    }
    EXPECT_EQ(8, CFPreferencesGetAppIntegerValue(key.ref, app.ref, nullptr));
}

TEST(CFPreferences, BooleanReadOfTheGlobalDomain)
{
    const CFTestFolder homeFolder("orvel-cf");
    const std::string home = homeFolder.Path();
    ScopedHome scopedHome(home.c_str());
    Str app("Apple Global Domain");
    ASSERT_EQ(0, system(("mkdir -p '" + home + "/Library/Preferences'").c_str()));
    WriteFile(home + "/Library/Preferences/Apple Global Domain.json",
              "{\"AppleScrollerPagingBehavior\": true, \"Off\": false, \"Two\": 2, \"Zero\": \"0\", \"Yes\": \"YES\", "
              "\"No\": \"no\", \"Word\": \"maybe\"}");
    // The number 2 is true because it is not zero, and "no" shows that letter case is ignored.
    // "maybe" and the missing key read false like a real false, so only the flag tells them apart.
    const struct { const char* key; bool value; bool valid; } cases[] = {
        {"AppleScrollerPagingBehavior", true, true}, {"Off", false, true}, {"Two", true, true},
        {"Zero", false, true}, {"Yes", true, true}, {"No", false, true}, {"Word", false, false},
        {"Missing", false, false}};
    for (const auto& c : cases)
    {
        Str name(c.key);
        // Starts as the opposite of the expected flag, so a call that leaves it untouched fails
        // the check.
        Boolean exists = !c.valid;
        EXPECT_EQ(c.value, CFPreferencesGetAppBooleanValue(name.ref, app.ref, &exists) != 0) << c.key;
        EXPECT_EQ(c.valid, exists != 0) << c.key;
    }
    Str missing("Missing");
    EXPECT_FALSE(CFPreferencesGetAppBooleanValue(missing.ref, app.ref, nullptr));
}

TEST(CFPreferences, UnreadableOrMissingStorageGivesNothing)
{
    const CFTestFolder homeFolder("orvel-cf");
    const std::string home = homeFolder.Path();
    Str app("com.example.broken");
    Str key("Key");
    Str value("v");
    {
        ScopedHome scopedHome(home.c_str());
        ASSERT_EQ(0, system(("mkdir -p '" + home + "/Library/Preferences'").c_str()));
        // Text that does not parse and, below, valid JSON whose top level is an array must both
        // read as an empty domain.
        WriteFile(home + "/Library/Preferences/com.example.broken.json", "{ not json");
        EXPECT_EQ(nullptr, CFPreferencesCopyAppValue(key.ref, app.ref));
        WriteFile(home + "/Library/Preferences/com.example.broken.json", "[\"an array\"]");
        EXPECT_EQ(nullptr, CFPreferencesCopyAppValue(key.ref, app.ref));
        // A malformed file is replaced by the next synchronisation.
        CFPreferencesSetAppValue(key.ref, value.ref, app.ref);
        EXPECT_TRUE(CFPreferencesAppSynchronize(app.ref));
        CFTypeRef stored = CFPreferencesCopyAppValue(key.ref, app.ref);
        EXPECT_EQ("v", ToString(stored));
        CFRelease(stored);
    }
    {
        ScopedHome scopedHome(nullptr);
        CFPreferencesSetAppValue(key.ref, value.ref, app.ref);
        EXPECT_FALSE(CFPreferencesAppSynchronize(app.ref)); // nowhere to write
        // Pending changes are kept per application identifier and would outlast this scope, so the
        // set that could not be written is turned into a removal.
        CFPreferencesSetAppValue(key.ref, nullptr, app.ref);
    }
    {
        // A file standing where the folder should be.
        const CFTestFolder blockedFolder("orvel-cf");
        const std::string blocked = blockedFolder.Path();
        // With a plain file named Library, the folder Library/Preferences cannot be created below
        // it, so writing fails even though HOME is set.
        WriteFile(blocked + "/Library", "file");
        ScopedHome scopedHome(blocked.c_str());
        CFPreferencesSetAppValue(key.ref, value.ref, app.ref);
        EXPECT_FALSE(CFPreferencesAppSynchronize(app.ref));
    }
    {
        // The change that could not be written is taken back and written
        // where it can be: nothing of this test stays pending in the process.
        CFPreferencesSetAppValue(key.ref, nullptr, app.ref);
        // Setting a value only changes memory, so HOME has to be in place just for the
        // synchronisation that follows.
        ScopedHome scopedHome(home.c_str());
        EXPECT_TRUE(CFPreferencesAppSynchronize(app.ref));
    }
}

#include "Platform/CoreFoundation/CFUserNotification.h"
#include "Platform/CoreFoundation/CFStringUTF8.h"

namespace
{
// The hook is a plain function pointer, so its lambda cannot capture anything and passes the
// header out through this variable.
std::string s_AlertHeader;
}

TEST(CFUserNotification, AlertGoesToTheHookOrToTheTerminal)
{
    CFStringRef header = CFStringCreateWithUTF8("Attach now");
    // The assignment copies the text, which is needed because the pointer refers to a string local
    // to the alert call.
    CFUserNotificationSetAlertHook([](const char* text) { s_AlertHeader = text; });
    // Any value but 0 would do: the check below then proves that the call wrote the response even
    // though the hook took the alert.
    CFOptionFlags response = 7;
    EXPECT_EQ(0, CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, header, nullptr, nullptr, nullptr,
                                                nullptr, &response));
    EXPECT_EQ("Attach now", s_AlertHeader);
    EXPECT_EQ(0u, response);
    // The hook would otherwise catch the alert below and those of later tests.
    CFUserNotificationSetAlertHook(nullptr);

    // Standard input that is not a terminal dismisses the alert at once.
    if (!isatty(STDIN_FILENO))
    {
        // On a terminal this call would wait for Enter, hence the condition around it. It also
        // passes null for the response flags, which the call must accept.
        EXPECT_EQ(0, CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, header, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr));
    }
    CFRelease(header);
}

TEST(PreferenceValue, RealsOutsideTheIntegerRangeReadAsSaturatedIntegers)
{
    struct Case
    {
        double real;
        int64_t integer;
    };
    // C++ leaves the conversion of a double undefined when the result does not fit the integer
    // type, so range and NaN have to be handled before any cast. In range, the fraction is dropped
    // towards zero: -2.9 gives -2, not -3.
    const Case cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {1e300, INT64_MAX},
        {-1e300, INT64_MIN},
        {std::numeric_limits<double>::infinity(), INT64_MAX},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.integer, PreferenceValue::Double(c.real).integer) << c.real;
        // As a float 2.9 is about 2.9000001 and still gives 2, while 1e300 is beyond the float
        // range, becomes infinity in IEEE arithmetic and must saturate as well.
        const PreferenceValue single = PreferenceValue::Float((float)c.real);
        EXPECT_EQ('f', single.type);
        EXPECT_EQ(c.integer, single.integer) << c.real;
    }
    // 3e38 is still a finite float, below the limit of about 3.4e38, yet far above INT64_MAX at
    // about 9.2e18, so this covers saturation without infinity.
    EXPECT_EQ(INT64_MAX, PreferenceValue::Float(3e38f).integer);
}

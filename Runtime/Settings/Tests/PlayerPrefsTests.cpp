/*
 * Runs integer, float and string preferences against a real file in a temporary home folder.
 * Values go from PlayerPrefs into the shared NSUserDefaults, and Sync writes them to the JSON file
 * of the application domain, from which later reads load them. The fixture redirects HOME before
 * it resets the defaults and undoes both afterwards, because both are state of the whole process.
 * Other tests add argument, global and registered values to see which one a read finds.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/CoreFoundation/PreferencesStore.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* oldHome = std::getenv("HOME");
        m_OldHome = oldHome != nullptr ? oldHome : "";
        m_Home = testsupport::MakeTemporaryFolder("orvel-prefs");
        ASSERT_FALSE(m_Home.empty());
        setenv("HOME", m_Home.c_str(), 1);
        // Comes after HOME is changed, so that the defaults start again from the new folder and
        // keep nothing from the old one.
        NSUserDefaults::ResetForTesting();
    }
    void TearDown() override
    {
        // Deleting and syncing happen while HOME still names the temporary folder, so no pending
        // change can end up in the restored home.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::Sync();
        NSUserDefaults::ResetForTesting();
        testsupport::RemoveTree(m_Home);
        setenv("HOME", m_OldHome.c_str(), 1);
    }
    std::string DomainFile() const
    {
        return m_Home + "/Library/Preferences/" + NSUserDefaults::standardUserDefaults().ApplicationDomainName() + ".json";
    }
    void WriteGlobalDomain(const std::string& json)
    {
        // A new home lacks this folder, and ofstream creates files but no folders. The unnamed
        // stream closes at the end of its statement, so the JSON is on disk when the method
        // returns.
        std::system(("mkdir -p '" + m_Home + "/Library/Preferences'").c_str());
        std::ofstream(m_Home + "/Library/Preferences/.GlobalPreferences.json") << json;
    }

    std::string m_Home;
    std::string m_OldHome;
};
}

TEST_F(PlayerPrefsTest, ValuesSurviveSyncAndARestart)
{
    // The writer is a separate process; this one has nothing pending and reads the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        PlayerPrefs::SetInt("max", 2147483647);
        PlayerPrefs::SetInt("negative", -7);
        PlayerPrefs::SetFloat("half", 1.5f);
        PlayerPrefs::SetFloat("two", 2.0f);
        PlayerPrefs::SetString("name", "h\xC3\xA9llo");
        PlayerPrefs::Sync();
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run or print a second time.
        _exit(0);
    }
    int status = 0;
    // Waiting puts the two processes in order: a read before the child has synced could find no
    // file.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(2147483647, PlayerPrefs::GetInt("max", 0));
    EXPECT_EQ(-7, PlayerPrefs::GetInt("negative", 0));
    EXPECT_EQ(1.5f, PlayerPrefs::GetFloat("half", 0.0f));
    EXPECT_EQ(2.0f, PlayerPrefs::GetFloat("two", 0.0f));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("two", -1)); // still a real number after the reload
    EXPECT_EQ("h\xC3\xA9llo", PlayerPrefs::GetString("name", ""));

    // A float reads back as a double after the reload.
    NSObjectRef two = NSUserDefaults::standardUserDefaults().valueForKey("two");
    ASSERT_NE(nullptr, dynamic_cast<const NSNumber*>(two.get()));
    // The type code "d" means double and "q" long long. The file must therefore keep 2.0 distinct
    // from 2, or the float would come back as an integer.
    EXPECT_STREQ("d", dynamic_cast<const NSNumber*>(two.get())->objCType());
    NSObjectRef max = NSUserDefaults::standardUserDefaults().valueForKey("max");
    EXPECT_STREQ("q", dynamic_cast<const NSNumber*>(max.get())->objCType());
}

TEST_F(PlayerPrefsTest, ReadsOnlyTheMatchingKind)
{
    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetInt("i", 5);
    PlayerPrefs::SetString("s", "42");
    NSUserDefaults::standardUserDefaults().setBool(true, "b");

    // Each fallback differs from the stored value, so getting it back shows that the kind was
    // refused: 1.5 is not truncated, 5 is not widened and "42" is not parsed.
    EXPECT_EQ(-1, PlayerPrefs::GetInt("f", -1));
    EXPECT_EQ(1.5f, PlayerPrefs::GetFloat("f", 0.0f));
    EXPECT_EQ(-1.0f, PlayerPrefs::GetFloat("i", -1.0f));
    EXPECT_EQ("d", PlayerPrefs::GetString("i", "d"));
    EXPECT_EQ(5, PlayerPrefs::GetInt("i", 0));
    EXPECT_EQ(-1, PlayerPrefs::GetInt("s", -1));
    EXPECT_EQ("42", PlayerPrefs::GetString("s", ""));
    EXPECT_EQ(1, PlayerPrefs::GetInt("b", 0));
    EXPECT_EQ(9, PlayerPrefs::GetInt("missing", 9));
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));
    EXPECT_TRUE(PlayerPrefs::HasKey("f"));
}

TEST_F(PlayerPrefsTest, EveryAtSignNamesTheSameKeyAsAnUnderscore)
{
    // At signs are replaced one for one and not merged, so two of them give two underscores and
    // both spellings share one entry.
    EXPECT_EQ("x__y", PlayerPrefs::GetPreferencesKey("x@@y"));
    EXPECT_TRUE(PlayerPrefs::SetInt("x@@y", 5));
    EXPECT_EQ(5, PlayerPrefs::GetInt("x__y", 0));
    EXPECT_TRUE(PlayerPrefs::HasKey("x__y"));
}

TEST_F(PlayerPrefsTest, InvalidUTF8RemovesTheKey)
{
    PlayerPrefs::SetString("k", "ok");
    // 0xC3 opens a two-byte sequence that never finishes. The call still returns true, but the
    // earlier "ok" is dropped, not kept.
    EXPECT_TRUE(PlayerPrefs::SetString("k", "bad\xC3"));
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    // These bytes have the shape of a three-byte sequence but encode U+D800, a surrogate, which
    // UTF-8 does not allow.
    EXPECT_TRUE(PlayerPrefs::SetString("k", "\xED\xA0\x80"));
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
}

TEST_F(PlayerPrefsTest, OtherDomainsStayVisibleAfterDeletes)
{
    WriteGlobalDomain("{\"global\": 3, \"both\": \"g\"}");
    // A dashed word takes the next word as its value. The lone "plain" must not upset the pairing,
    // so "both" still gets "a".
    NSUserDefaults::SetArguments({"-arg", "7", "plain", "-both", "a"});
    NSUserDefaults::standardUserDefaults().registerDefaults({{"registered", NSNumber::numberWithLongLong(11)}});
    PlayerPrefs::SetInt("global", 1);
    PlayerPrefs::SetInt("own", 2);

    EXPECT_EQ(1, PlayerPrefs::GetInt("global", 0)); // the application domain comes first
    EXPECT_EQ("a", PlayerPrefs::GetString("both", "")); // the argument domain comes first
    EXPECT_EQ("7", PlayerPrefs::GetString("arg", ""));
    EXPECT_EQ(11, PlayerPrefs::GetInt("registered", 0));

    PlayerPrefs::DeleteKey("global");
    // Only the application's own 1 was deleted, so the 3 from the global file shows through again.
    EXPECT_EQ(3, PlayerPrefs::GetInt("global", 0));
    PlayerPrefs::DeleteKey("arg");
    EXPECT_TRUE(PlayerPrefs::HasKey("arg"));

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("own"));
    EXPECT_TRUE(PlayerPrefs::HasKey("global"));
    EXPECT_TRUE(PlayerPrefs::HasKey("arg"));
    EXPECT_TRUE(PlayerPrefs::HasKey("registered"));

    // Registered defaults are never written.
    PlayerPrefs::SetInt("own", 4);
    PlayerPrefs::Sync();
    const PreferenceDomain stored = ReadPreferenceFile(DomainFile());
    EXPECT_EQ(1u, stored.count("own"));
    EXPECT_EQ(0u, stored.count("registered"));
    EXPECT_EQ(0u, stored.count("arg"));
    EXPECT_EQ(0u, stored.count("global"));
}

TEST_F(PlayerPrefsTest, OnlySynchronizeWritesAndABrokenFileReadsEmpty)
{
    PlayerPrefs::SetInt("a", 1);
    // A missing file reads as an empty domain, which shows that SetInt alone has written nothing.
    EXPECT_TRUE(ReadPreferenceFile(DomainFile()).empty());
    PlayerPrefs::Sync();
    EXPECT_EQ(1u, ReadPreferenceFile(DomainFile()).count("a"));

    std::ofstream(DomainFile()) << "{ not json";
    EXPECT_TRUE(ReadPreferenceFile(DomainFile()).empty());
    // Nothing is pending after the sync, so the read follows the file: the earlier 1 is gone and
    // the fallback is returned.
    EXPECT_EQ(0, PlayerPrefs::GetInt("a", 0));
}

/*
 * Checks how folder paths, cache identifiers, bundle values and global preferences are derived
 * from three inputs: the main bundle's Info.plist, the loaded company and product names, and the
 * HOME and TMPDIR variables. The fixture sets up the inputs on disk and in process-wide hooks, and
 * a test changes one of them before asking again. Several tests build up state step by step,
 * creating a folder between two identical calls, so the order of their statements is part of what
 * they check.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/ApplicationPathsTestSupport.h"

TEST(ApplicationPaths, NamesAreMadeSafeAfterEachOddCharacter)
{
    // The strings carry their length so that a name with a zero byte in the middle can be compared
    // as a whole.
    struct Case { std::string name; std::string safe; };
    const Case cases[] = {
        {"A&B", "A&_"},
        {"Foo.Bar", "Foo._ar"},
        {"My Company, Inc.", "My Company,_Inc."},
        {"Plain Name 2", "Plain Name 2"},
        {"Tab\tSeparated", "Tab\tSeparated"},
        {"&", "&"},          // the first character never changes
        {"a..b", "a.__"},    // judged on the name as it was
        {"a\xC3\xA9" "b", "a\xC3__"}, // a two-byte character: its second byte and the next character
        {std::string("x\0y", 3), std::string("x\0_", 3)},
        {"", ""},
    };
    // The character after an odd one becomes an underscore, and the odd one itself stays: in
    // Foo.Bar the B after the dot is replaced. A final dot has nothing after it, so Inc. keeps its
    // ending. Space and tab do not count as odd.
    for (const Case& c : cases)
        EXPECT_EQ(c.safe, MakeApplicationPathNameSafe(c.name)) << c.name;
}

TEST_F(ApplicationPathsTest, AppendixPrefersAnExistingCompanyAndProductFolder)
{
    const std::string base = m_Folder / "base";
    std::string path;
    // Nothing exists under base yet. The result false says so, while path still receives the
    // folder a caller could create.
    EXPECT_FALSE(GetApplicationSpecificDataPathAppendix(base, path));
    EXPECT_EQ(base + "/" + kBundleID, path);

    MakeFolder(base + "/" + kBundleID);
    EXPECT_TRUE(GetApplicationSpecificDataPathAppendix(base, path));
    EXPECT_EQ(base + "/" + kBundleID, path);

    // Now both candidates exist, and the names win over the identifier. The folder is spelled with
    // the underscore that the name conversion puts after the comma.
    MakeFolder(base + "/My Company,_Inc./Game");
    EXPECT_TRUE(GetApplicationSpecificDataPathAppendix(base, path));
    EXPECT_EQ(base + "/My Company,_Inc./Game", path);
}

TEST_F(ApplicationPathsTest, AFreshHomeGetsItsPersistentFolderCreated)
{
    const std::string expected = Home() + "/Library/Application Support/" + kBundleID;
    // Shows that the call below creates the folder, rather than finding one left by the setup.
    EXPECT_FALSE(folders::Exists(expected));
    EXPECT_EQ(expected, GetPersistentDataPathApplicationSpecific());
    EXPECT_TRUE(testhelpers::FileExists(expected));
    EXPECT_EQ(expected, GetPersistentDataPathApplicationSpecific()); // found the second time
}

TEST_F(ApplicationPathsTest, AGameWithAnOlderCachesFolderKeepsIt)
{
    // Only this Caches folder exists, so it has to be preferred over a new folder named by the
    // identifier.
    const std::string older = Home() + "/Library/Caches/My Company,_Inc./Game";
    MakeFolder(older);
    EXPECT_EQ(older, GetPersistentDataPathApplicationSpecific());
    // Finding the older folder must not leave an empty Application Support tree behind as a side
    // effect.
    EXPECT_FALSE(testhelpers::FileExists(Home() + "/Library/Application Support"));
}

TEST_F(ApplicationPathsTest, PersistentPathIsEmptyWithoutHomeOrWhenItCannotBeCreated)
{
    {
        // Lives only in this block, so that the second case fails because of the blocking file and
        // not because of the missing HOME.
        ScopedEnv noHome("HOME", "");
        EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
    }
    // A file where the folder should go.
    MakeFolder(Home() + "/Library");
    // A plain file with the folder's name makes creating the directory fail, and the failure is
    // reported as an empty path.
    FILE* f = std::fopen((Home() + "/Library/Application Support").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());
}

TEST_F(ApplicationPathsTest, WithoutNamesOrIdentifierNoSharedFolderIsChosen)
{
    gLoadedSettings = nullptr; // settings not loaded: no company or product
    // This bundle is never written, so it has no Info.plist to supply an identifier. With the
    // names gone too, the answer is empty rather than the Application Support folder that games
    // share.
    CFBundleSetMainBundlePath((m_Folder / "NoInfo.app").c_str());
    EXPECT_EQ("", GetPersistentDataPathApplicationSpecific());

    // The query reads this pointer at each call, so setting it back makes the names available
    // again at once.
    gLoadedSettings = &m_Settings; // names but no identifier: the names' folder
    EXPECT_EQ(Home() + "/Library/Application Support/My Company,_Inc./Game", GetPersistentDataPathApplicationSpecific());
}

TEST_F(ApplicationPathsTest, TemporaryCacheComesFromTMPDIR)
{
    {
        ScopedEnv emptyTmp("TMPDIR", "");
        EXPECT_EQ("", GetTemporaryCachePathApplicationSpecific());
    }
    EXPECT_EQ("", GetTemporaryCachePathApplicationSpecific()); // unset
    const std::string tmp = m_Folder / "tmp";
    MakeFolder(tmp);
    ScopedEnv setTmp("TMPDIR", tmp.c_str());
    // The folder named by the identifier does not exist before this call; the check below shows
    // that the call creates it.
    EXPECT_EQ(tmp + "/" + kBundleID, GetTemporaryCachePathApplicationSpecific());
    EXPECT_TRUE(testhelpers::FileExists(tmp + "/" + kBundleID));
}

TEST_F(ApplicationPathsTest, CacheIdentifiersByVersionAndPrecedence)
{
    // Version 0 joins the names with an underscore and leaves the space after the comma alone,
    // unlike the folder names in the path tests.
    EXPECT_EQ("Orvel/My Company, Inc._Game", GetDefaultApplicationIdentifierForCacheForVersion(kPathVersion0));
    EXPECT_EQ(kBundleID, GetDefaultApplicationIdentifierForCacheForVersion(kPathVersion1));
    EXPECT_EQ(kBundleID, GetDefaultApplicationIdentifierForCacheForVersion(kPathVersion2));

    // The names are relative paths: tested against the current folder.
    char previous[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir(Home().c_str()));
    // No version 0 folder exists here yet, so the identifier is chosen; once the folder is made
    // below, the same call returns the older form.
    EXPECT_EQ(kBundleID, GetDefaultApplicationIdentifierForCache());
    MakeFolder(Home() + "/Orvel/My Company, Inc._Game");
    EXPECT_EQ("Orvel/My Company, Inc._Game", GetDefaultApplicationIdentifierForCache());
    // The current folder belongs to the whole process, and the one entered above is the fixture's
    // temporary folder, so later tests need the previous one back.
    ASSERT_EQ(0, chdir(previous));
}

std::string GameDataFolder()
{
    return "/games/Game.app/Contents/Data";
}

TEST(ApplicationSettingsQuery, WithoutQueriesNoSettingsAreLoadedAndTheDataFolderIsEmpty)
{
    // These hooks are process-wide and this test has no fixture to restore them, so they are kept
    // here and put back at the end.
    const ApplicationSettingsQuery previousSettings = GetApplicationSettingsQuery();
    const DataFolderQuery previousFolder = GetDataFolderQuery();
    SetApplicationSettingsQuery(nullptr);
    SetDataFolderQuery(nullptr);
    ApplicationSettings settings;
    EXPECT_FALSE(QueryApplicationSettings(settings));
    EXPECT_EQ("", QueryDataFolder());
    // With an empty data folder the result is a relative name without a leading slash.
    EXPECT_EQ("StreamingAssets", GetStreamingAssetsPath());

    SetDataFolderQuery(&GameDataFolder);
    EXPECT_EQ("/games/Game.app/Contents/Data", QueryDataFolder());
    EXPECT_EQ("/games/Game.app/Contents/Data/StreamingAssets", GetStreamingAssetsPath());

    SetApplicationSettingsQuery(previousSettings);
    SetDataFolderQuery(previousFolder);
}

TEST_F(ApplicationPathsTest, ApplicationInfoCachesTheBundlesValues)
{
    WriteInfoPlist(m_Folder / "Versioned.app",
                   "<key>CFBundleIdentifier</key><string>com.example.versioned</string>\n"
                   "<key>CFBundleShortVersionString</key><string>1.2</string>\n"
                   "<key>CFBundleVersion</key><string>1.2.345</string>\n");
    CFBundleSetMainBundlePath((m_Folder / "Versioned.app").c_str());

    ApplicationInfo info;
    EXPECT_EQ("com.example.versioned", info.GetBundleIdentifier());
    // CFBundleVersion wins over the short version string 1.2 when both are present; the second
    // bundle below shows the short one used alone.
    EXPECT_EQ("1.2.345", info.GetVersion());

    info.SetBundleIdentifier("com.example.override");
    EXPECT_EQ("com.example.override", info.GetBundleIdentifier());
    info.SetVersion(nullptr); // empty: asked again next time
    EXPECT_EQ("1.2.345", info.GetVersion());

    WriteInfoPlist(m_Folder / "Short.app", "<key>CFBundleShortVersionString</key><string>2.0</string>\n");
    CFBundleSetMainBundlePath((m_Folder / "Short.app").c_str());
    // A new object is needed, because the first one holds on to the values it read from the
    // earlier bundle.
    ApplicationInfo shortInfo;
    EXPECT_EQ("2.0", shortInfo.GetVersion());
    EXPECT_EQ("", shortInfo.GetBundleIdentifier());

    EXPECT_EQ(ApplicationInfo::kNotSandboxed, shortInfo.GetSandboxType());
    EXPECT_EQ(0, shortInfo.GetInstallMode());
}

TEST_F(ApplicationPathsTest, GlobalPreferencesCompareYesAndNoExactly)
{
    EXPECT_EQ("", GetGlobalPreference("Missing"));
    EXPECT_TRUE(GetGlobalBoolPreference("Missing", true));

    ASSERT_TRUE(SetGlobalPreference("Flag", "Yes"));
    // Yes with a capital matches neither yes nor no, so the caller's default comes back. Asking
    // with both defaults tells this apart from a stored value.
    EXPECT_TRUE(GetGlobalBoolPreference("Flag", true));
    EXPECT_FALSE(GetGlobalBoolPreference("Flag", false));

    ASSERT_TRUE(SetGlobalBoolPreference("Flag", true));
    EXPECT_EQ("yes", GetGlobalPreference("Flag"));
    // The default is the opposite of the stored value here and below, so only the stored text can
    // give the expected answer.
    EXPECT_TRUE(GetGlobalBoolPreference("Flag", false));
    ASSERT_TRUE(SetGlobalBoolPreference("Flag", false));
    EXPECT_FALSE(GetGlobalBoolPreference("Flag", true));

    const std::string file = Home() + "/Library/Preferences/" + kGlobalPreferencesApplicationID + ".json";
    EXPECT_NE(std::string::npos, testhelpers::ReadFile(file).find("\"Flag\": \"no\""));

    // An unreadable file gives the empty text or the default.
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("{ broken", f);
    std::fclose(f);
    EXPECT_EQ("", GetGlobalPreference("Flag"));
    EXPECT_TRUE(GetGlobalBoolPreference("Flag", true));

    EXPECT_FALSE(SetGlobalPreference("Key", "caf\xC3\xA9")); // values are ASCII
}

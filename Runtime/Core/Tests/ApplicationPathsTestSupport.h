#pragma once

// The fixture of the application path tests: a game bundle with an identifier
// and company and product names, in a HOME of its own. The core's tests run it
// without a file system, the file system's tests with the shell's handler.

#include <gtest/gtest.h>

#include "Platform/CoreFoundation/CFBundle.h"
#include "Runtime/Core/Application/ApplicationInfo.h"
#include "Runtime/Core/Application/ApplicationPaths.h"
#include "Runtime/Core/Application/GlobalPreferences.h"
#include "Runtime/Core/Application/ApplicationSettingsQuery.h"
#include "Runtime/Core/Tests/TestHelpers.h"
#include "Runtime/Core/Utilities/Folders.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "Tests/Support/ScopedEnv.h"

namespace
{
const char kBundleID[] = "com.example.orveltest";

// The settings the settings library would report once loaded; null: none yet.
const ApplicationSettings* gLoadedSettings = nullptr;

bool QueryLoadedSettings(ApplicationSettings& settings)
{
    if (gLoadedSettings == nullptr)
        return false;
    settings = *gLoadedSettings;
    return true;
}


void MakeFolder(const std::string& path)
{
    ASSERT_EQ(0, std::system(("mkdir -p '" + path + "'").c_str()));
}

void WriteInfoPlist(const std::string& bundle, const std::string& entries)
{
    MakeFolder(bundle + "/Contents/MacOS");
    FILE* f = std::fopen((bundle + "/Contents/Info.plist").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n%s</dict>\n</plist>\n", entries.c_str());
    std::fclose(f);
}

// A game with a bundle identifier and company and product names, in a HOME of its own.
class ApplicationPathsTest : public ::testing::Test
{
protected:
    ApplicationPathsTest() : m_Home("HOME", m_Folder.Path().c_str()), m_Tmp("TMPDIR", nullptr) {}

    void SetUp() override
    {
        WriteInfoPlist(m_Folder / "Game.app",
                       std::string("<key>CFBundleIdentifier</key><string>") + kBundleID + "</string>\n");
        CFBundleSetMainBundlePath((m_Folder / "Game.app").c_str());
        m_Settings.companyName = "My Company, Inc.";
        m_Settings.productName = "Game";
        m_PreviousQuery = GetApplicationSettingsQuery();
        SetApplicationSettingsQuery(&QueryLoadedSettings);
        gLoadedSettings = &m_Settings;
    }
    void TearDown() override
    {
        gLoadedSettings = nullptr;
        SetApplicationSettingsQuery(m_PreviousQuery);
        CFBundleSetMainBundlePath(nullptr);
    }

    std::string Home() const { return m_Folder.Path(); }

    testhelpers::TempFolder m_Folder;
    ScopedEnv m_Home;
    ScopedEnv m_Tmp;
    ApplicationSettings m_Settings;
    ApplicationSettingsQuery m_PreviousQuery = nullptr;
};
}

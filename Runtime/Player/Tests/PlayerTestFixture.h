#pragma once

// A temporary bundle <root>/Game.app made the main bundle, with the service
// table replaced by recorders.

#include <gtest/gtest.h>

#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/SelectDataFolder.h"
#include "Runtime/Player/Tests/RecordingPlayerServices.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class PlayerBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Children of death tests start afresh: the read thread of the test
        // program may hold a lock at the moment of a plain fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Made in the child of a death test too, which dies before TearDown: the
        // test program removes what its children leave (Tests/Support/TemporaryFolder.h).
        m_Root = testsupport::MakeTemporaryFolder("orvel-player");
        ASSERT_FALSE(m_Root.empty());
        m_Bundle = m_Root + "/Game.app";
        Run("mkdir -p '" + m_Bundle + "/Contents/Resources/Data' '" + m_Bundle + "/Contents/Data'");
        MainBundle::SetPathForTesting(m_Bundle.c_str());
        ResetDataFolderForTesting();
        ResetEngineGraphicsInitializedForTesting();
        GlobalCallbacks::Get().exitPlayMode.Clear();
        // The command line is kept by pointer: it must outlive the test.
        static const char* args[] = {"player"};
        SetupArgv(1, args);
        RecordingPlayerServices::Install();
        // The engine's own steps run for real so that their calls are recorded too.
        PlayerServices& injected = RecordingPlayerServices::Injected();
        injected.InitializeEngineNoGraphics = &InitializeEngineNoGraphics;
        injected.InitializeEngineGraphics = &InitializeEngineGraphics;
        injected.IsFileCreated = &IsExistingFile;
    }
    void TearDown() override
    {
        // The tests hand the start-up command lines of their own stacks, which
        // it keeps by pointer: the next test must not read them.
        SetupArgv(0, nullptr);
        RecordingPlayerServices::Uninstall();
        MainBundle::SetPathForTesting(nullptr);
        ResetDataFolderForTesting();
        testsupport::RemoveTree(m_Root);
    }

    static void Run(const std::string& command) { ASSERT_EQ(0, std::system(command.c_str())); }
    static void Touch(const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fclose(f);
    }
    static bool IsExistingFile(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    /// Makes the bundle's first candidate a valid data folder and returns it.
    std::string MakeDataFolder()
    {
        const std::string data = m_Bundle + "/Contents/Resources/Data";
        Touch(data + "/globalgamemanagers");
        return data;
    }
    static std::vector<std::string>& Calls() { return RecordingPlayerServices::Calls(); }

    std::string m_Root;
    std::string m_Bundle;
};

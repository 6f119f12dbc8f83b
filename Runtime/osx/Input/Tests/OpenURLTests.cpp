/*
 * Checks that opening a URL launches an external program with the whole URL as a single argument.
 * The test writes a shell script named xdg-open, puts its folder first in PATH, opens a URL and
 * waits for the file the script leaves behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Runtime/Player/PlayerPlatformServices.h"
#include "Tests/Support/TemporaryFolder.h"

// The desktop opener starts xdg-open from PATH with the URL as its one
// argument; a fake xdg-open records what it got.
TEST(OpenURL, StartsTheDesktopOpenerWithTheURLAsOneArgument)
{
    const testsupport::TemporaryFolder made("orvel-openurl");
    const std::string folder = made.Path();
    ASSERT_FALSE(folder.empty());
    const std::string opener = folder + "/xdg-open";
    const std::string output = folder + "/arguments";
    {
        std::ofstream script(opener);
        // The script writes to a .part name and renames it, so the polling loop cannot read a
        // half-written file.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ORVEL_TEST_OPEN_OUT.part\"\n"
                  "mv \"$ORVEL_TEST_OPEN_OUT.part\" \"$ORVEL_TEST_OPEN_OUT\"\n";
    }
    ASSERT_EQ(0, chmod(opener.c_str(), 0755));
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    setenv("ORVEL_TEST_OPEN_OUT", output.c_str(), 1);

    SetURLOpener(nullptr);
    OpenURL("http://127.0.0.1/a b;c");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The script runs in its own process, so the test polls; after 30 seconds it goes on and the
    // comparison fails on empty text.
    while (access(output.c_str(), R_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", oldPath.c_str(), 1);

    std::ifstream recorded(output);
    std::stringstream text;
    text << recorded.rdbuf();
    // The leading 1 is the script's argument count; a URL split at its space would give 2.
    EXPECT_EQ("1\nhttp://127.0.0.1/a b;c\n", text.str());
    EXPECT_EQ("http://127.0.0.1/a b;c", GetLastOpenedURL());
}

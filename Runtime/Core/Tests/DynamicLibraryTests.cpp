/*
 * Checks loading, symbol look-up and unloading of a small native library, and asks the system
 * loader separately whether the library is really in the process. Loaded libraries are recorded
 * for the whole process, so the fixture class demands that the library is absent before a test and
 * unloads it afterwards. Captured console output shows which failures are logged and which stay
 * silent.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Modules/DynamicLibrary.h"
#include "Runtime/Core/Tests/TestHelpers.h"

#include <dlfcn.h>
#include <string>

namespace
{
const char* const kFixture = ORVEL_MODULE_FIXTURE_PATH;

// Whether the library is in the process, asked of the loader directly.
bool IsInProcess(const std::string& path)
{
    // RTLD_NOLOAD does not load anything, but a hit still adds a reference. Without the dlclose
    // below, the question itself would keep the library loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

class DynamicLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(IsInProcess(kFixture)) << "an earlier test left the fixture loaded"; }
    void TearDown() override
    {
        // Unloading a path that is not recorded does nothing, so this also suits tests that have
        // already unloaded the library.
        UnloadDynamicLibrary(std::string(kFixture));
        EXPECT_FALSE(IsInProcess(kFixture));
    }
};
}

TEST(DynamicLibrary, AppendsTheLibraryExtension)
{
    EXPECT_EQ("Plugins/Native.dylib", GetPathWithPlatformSpecificDllExtension("Plugins/Native"));
}

TEST_F(DynamicLibraryTest, LoadingTwiceGivesTheSameHandleAndOpensOnce)
{
    void* first = LoadDynamicLibrary(kFixture);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, LoadDynamicLibrary(kFixture));
    // One close unloads it: the loader was asked only once.
    UnloadDynamicLibrary(first);
    EXPECT_FALSE(IsInProcess(kFixture));
}

TEST_F(DynamicLibraryTest, GetLoadedLibraryOnlyFindsLibrariesAlreadyInTheProcess)
{
    EXPECT_EQ(nullptr, GetLoadedLibrary(kFixture));
    EXPECT_FALSE(IsInProcess(kFixture));

    void* handle = LoadDynamicLibrary(kFixture); // nothing was recorded by the failed look-up
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(handle, GetLoadedLibrary(kFixture));
}

TEST_F(DynamicLibraryTest, GetLoadedLibraryRecordsALibraryLoadedElsewhere)
{
    // Opened behind the back of the module functions, so they have no record of it. The library
    // leaves the process only when both the recorded reference and this one are given up.
    void* own = dlopen(kFixture, RTLD_NOW);
    ASSERT_NE(nullptr, own);
    void* found = GetLoadedLibrary(kFixture);
    EXPECT_NE(nullptr, found);
    UnloadDynamicLibrary(std::string(kFixture));
    dlclose(own);
}

TEST_F(DynamicLibraryTest, LooksSymbolsUp)
{
    typedef int (*AnswerFunction)();
    AnswerFunction answer = reinterpret_cast<AnswerFunction>(LoadAndLookupSymbol(kFixture, "OrvelFixtureAnswer"));
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    // This points at the variable inside the library, so it is valid only while the library stays
    // loaded.
    int* value = static_cast<int*>(LookupSymbol(LoadDynamicLibrary(kFixture), "OrvelFixtureValue"));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(7, *value);
}

TEST_F(DynamicLibraryTest, AMissingSymbolLogsTheLoadersError)
{
    testhelpers::ConsoleCapture console;
    EXPECT_EQ(nullptr, LookupSymbol(LoadDynamicLibrary(kFixture), "NoSuchSymbol"));
    const std::string text = console.Text();
    EXPECT_NE(std::string::npos, text.find("Could not load symbol NoSuchSymbol : ")) << text;
    EXPECT_NE(std::string::npos, text.find("undefined symbol: NoSuchSymbol")) << text;
}

TEST_F(DynamicLibraryTest, LoadAndLookupSymbolsStopsAtTheFirstMissingSymbol)
{
    testhelpers::ConsoleCapture console;
    void* answer = nullptr;
    // The non-null start values show what was written: the missing symbol must be reset to null,
    // while the one after it keeps its marker because the search stopped. A null name ends the
    // list of pairs.
    void* missing = reinterpret_cast<void*>(0x1);
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_FALSE(LoadAndLookupSymbols(kFixture, "OrvelFixtureAnswer", &answer, "Missing", &missing,
                                      "OrvelFixtureValue", &untouched, static_cast<const char*>(nullptr)));
    EXPECT_NE(nullptr, answer);
    EXPECT_EQ(nullptr, missing);
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), untouched);

    void* value = nullptr;
    EXPECT_TRUE(LoadAndLookupSymbols(kFixture, "OrvelFixtureAnswer", &answer, "OrvelFixtureValue", &value,
                                     static_cast<const char*>(nullptr)));
    EXPECT_EQ(7, *static_cast<int*>(value));
}

TEST_F(DynamicLibraryTest, UnloadingAnUnknownHandleDoesNothing)
{
    void* handle = LoadDynamicLibrary(kFixture);
    ASSERT_NE(nullptr, handle);
    UnloadDynamicLibrary(reinterpret_cast<void*>(0xDEAD));
    UnloadDynamicLibrary(std::string("/not/recorded.so"));
    EXPECT_TRUE(IsInProcess(kFixture));
    EXPECT_EQ(handle, LoadDynamicLibrary(kFixture)); // still recorded
}

TEST(DynamicLibrary, AMissingLibraryFailsSilentlyAndIsTriedAgain)
{
    testhelpers::TempFolder folder;
    const std::string path = folder / "Later.dylib";
    {
        testhelpers::ConsoleCapture console;
        EXPECT_EQ(nullptr, LoadDynamicLibrary(path));
        EXPECT_EQ(nullptr, LoadAndLookupSymbol(path, "OrvelFixtureAnswer"));
        void* symbol = reinterpret_cast<void*>(0x1);
        EXPECT_FALSE(LoadAndLookupSymbols(path.c_str(), "OrvelFixtureAnswer", &symbol, static_cast<const char*>(nullptr)));
        EXPECT_EQ(nullptr, symbol);
        // A missing library logs nothing in any of the three calls, unlike a missing symbol in a
        // loaded one.
        EXPECT_EQ("", console.Text());
    }

    // The library appears (any extension opens): the next call loads it.
    ASSERT_EQ(0, std::system(("cp '" + std::string(kFixture) + "' '" + path + "'").c_str()));
    // The earlier failures must not have been recorded, or this call would fail too. The copy is a
    // different file from the fixture, so it is loaded and unloaded under its own path.
    void* handle = LoadDynamicLibrary(path);
    EXPECT_NE(nullptr, handle);
    UnloadDynamicLibrary(path);
    EXPECT_FALSE(IsInProcess(path));
}

/*
 * Tests how property names turn into integers and back: the pending list, interning, built-in
 * codes, hash look-up, use from several threads, and shader tag IDs. The registries belong to the
 * whole process, so tests that need a first start or an empty map run in a process of their own.
 * The fixture's tests share one registry whose contents depend on what ran before; they therefore
 * compare values with each other and use names that no other test interns.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Tests/Support/FreshProcess.h"

using Lumora::FastPropertyName;

namespace
{
// A static object: its name waits in the pending list until the registry starts.
FastPropertyName s_PendingName("_ShaderTestsPendingName");

// The pending name is interned first and gets 0, so the next new name gets 1. Had the early
// look-up been recorded as pending, it would have taken 1, and the child would exit with 3. Each
// step has its own exit code, which tells where a failure happened.
TEST(FastPropertyNameDeathTest, FirstNamesOfAFreshProcess)
{
    // This style starts the test program again instead of forking the running one, so
    // s_PendingName is constructed anew and no earlier test has started the registry.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child is a fresh process in which only this test runs.
    EXPECT_EXIT(
        {
            if (s_PendingName.index != -1)
                exit(1);
            // A look-up by name records no pending entry for its temporary.
            if (Lumora::GetFastPropertyIndexByName("_ShaderTestsLookedUpEarly") != -1)
                exit(5);
            Lumora::CommonPropertyNames::StaticInitialize();
            if (s_PendingName.index != 0)
                exit(2);
            FastPropertyName next("_ShaderTestsNextName");
            if (next.index != 1)
                exit(3);
            FastPropertyName again("_ShaderTestsPendingName");
            exit(again.index == 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

// Default construction requests nothing, so the array itself takes no places. s_PendingName
// already holds one of the 500, and the loop asks for 500 more, which is one too many. All of them
// ask for the same text, so requests count even when the name repeats.
TEST(FastPropertyNameDeathTest, TooManyNamesBeforeStartUpIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            static FastPropertyName names[Lumora::kMaxPendingNames];
            for (FastPropertyName& name : names)
                name.Init("_Early");
        },
        "Too many shader property names");
}

// The set-up runs before every test but builds each registry once, so names interned by one test
// are still there in the next.
class FastPropertyNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The property-name registry, the tag map and the keyword registry (each once).
        Lumora::CommonPropertyNames::StaticInitialize();
        shadertag::Initialize();
        keywords::Initialize();
    }
};

TEST_F(FastPropertyNameTest, UserNamesAreDenseAndStable)
{
    FastPropertyName first("_FPNTest_First");
    FastPropertyName second("_FPNTest_Second");
    EXPECT_GE(first.index, 0);
    // This holds only if nothing interned a name between the two, or either of them earlier on its
    // own; keep both names out of other tests.
    EXPECT_EQ(first.index + 1, second.index);
    EXPECT_EQ(first.index, FastPropertyName("_FPNTest_First").index);
    EXPECT_EQ(second.index, Lumora::GetFastPropertyIndexByName("_FPNTest_Second"));
    EXPECT_STREQ("_FPNTest_Second", second.GetName());
    EXPECT_TRUE(s_PendingName.IsValid()); // the registry took the pending name at start
    EXPECT_STREQ("_ShaderTestsPendingName", s_PendingName.GetName());
}

TEST_F(FastPropertyNameTest, BuiltinNamesAreCoded)
{
    struct Case
    {
        const char* name;
        uint32_t value;
        // Differs from name where name is a synonym, because GetName reads the table's own text.
        const char* readBack;
    };
    // Each value is the mask of the kind plus the slot: glstate_light2_position is 0x40000000 + 10
    // = 0x4000000A.
    const Case cases[] = {
        {"_Time", 0x40000000u + 70, "_Time"},
        {"glstate_light2_position", 0x40000000u + 10, "orvel_LightPosition2"},
        {"orvel_MatrixV", 0x80000000u, "orvel_MatrixV"},
        {"orvel_World2Shadow0", 0x80000000u + 5, "_World2Shadow"},
        {"white", 0xC0000000u, "white"},
        {"_PlanarReflectionTex2", 0xC0000000u + 23, "_PlanarReflectionTex2"},
    };
    // Marks the end of the name array; a built-in that took a place would push the name interned
    // after the loop beyond before.index + 1.
    FastPropertyName before("_FPNTest_BeforeBuiltins");
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        FastPropertyName name(test.name);
        // Matrix and texture values have the top bit set and are negative as int, so the
        // comparison is made unsigned.
        EXPECT_EQ(test.value, (uint32_t)name.index);
        EXPECT_STREQ(test.readBack, name.GetName());
        EXPECT_TRUE(name.IsBuiltin());
    }
    EXPECT_TRUE(FastPropertyName("_Time").IsBuiltinVector());
    EXPECT_TRUE(FastPropertyName("orvel_MatrixV").IsBuiltinMatrix());
    EXPECT_TRUE(FastPropertyName("white").IsBuiltinTexEnv());
    // Built-in names take no place in the name array.
    EXPECT_EQ(before.index + 1, FastPropertyName("_FPNTest_AfterBuiltins").index);
    // Per-instance matrices are ordinary names here.
    EXPECT_FALSE(FastPropertyName("glstate_matrix_mvp").IsBuiltin());
}

TEST_F(FastPropertyNameTest, NamesOfValuesThatNameNothing)
{
    FastPropertyName name;
    EXPECT_STREQ("<noninit>", name.GetName());
    // The largest user value, far past the names interned here. The two values after it carry a
    // valid kind but a slot that names nothing, so the kind alone must not produce a name.
    name.index = 0x3FFFFFFF;
    EXPECT_STREQ("<noninit>", name.GetName());
    name.index = (int)(0x40000000u + 118);
    EXPECT_STREQ("<noninit>", name.GetName());
    name.index = (int)(0xC0000000u + 24);
    EXPECT_STREQ("<noninit>", name.GetName());
}

TEST_F(FastPropertyNameTest, HashesAreZlibCrcMaskedTo28Bits)
{
    // A fixed number pins the hash without relying on zlib.
    EXPECT_EQ(0x0DAF8B71, Lumora::GenerateFastPropertyName28BitHash("_Color"));
    EXPECT_EQ(0, Lumora::GenerateFastPropertyName28BitHash(""));
    // The last text has bytes above 0x7F, which would give another hash if they were
    // sign-extended.
    for (const char* name : {"_MainTex", "orvel_LightColor0", "a", "\xFF\xFE"})
    {
        const uLong crc = crc32(0L, (const Bytef*)name, (uInt)strlen(name));
        EXPECT_EQ((int)(crc & 0x0FFFFFFFu), Lumora::GenerateFastPropertyName28BitHash(name)) << name;
    }
}

TEST_F(FastPropertyNameTest, InitBy28BitHash)
{
    FastPropertyName color("_Color");
    FastPropertyName byHash;
    byHash.InitBy28BitHash(Lumora::GenerateFastPropertyName28BitHash("_Color"));
    EXPECT_EQ(color.index, byHash.index);

    // A hash no interned name has.
    int unused = 1;
    // Ends soon: each pass that goes on has met the hash of an interned name, so there are at most
    // as many of those as there are hashes in use.
    while (true)
    {
        byHash.InitBy28BitHash(unused);
        if (byHash.index == -1)
            break;
        ++unused;
    }
    EXPECT_EQ(-1, byHash.index);

    // Two names with one hash: the one that sorts last wins.
    std::unordered_map<int, std::string> seen;
    std::string a, b;
    // The fixed seed gives the same names on every run. With 2^28 possible hashes, a first repeat
    // can be expected after some twenty thousand random names.
    std::mt19937 random(12345);
    while (a.empty())
    {
        std::string name = "_FPNTestCollide";
        for (int i = 0; i < 8; ++i)
            name += (char)('a' + random() % 26);
        // Hashing does not intern, so the candidates leave no trace in the registry; only the
        // colliding pair is interned below.
        const int hash = Lumora::GenerateFastPropertyName28BitHash(name.c_str());
        auto found = seen.find(hash);
        if (found != seen.end())
        {
            a = found->second;
            b = name;
        }
        else
            seen.emplace(hash, name);
    }
    // The order of the texts decides, not the order of interning, so the expected winner is worked
    // out from the strings.
    const std::string& last = a < b ? b : a;
    FastPropertyName nameA(a.c_str());
    FastPropertyName nameB(b.c_str());
    byHash.InitBy28BitHash(Lumora::GenerateFastPropertyName28BitHash(a.c_str()));
    EXPECT_EQ(FastPropertyName(last.c_str()).index, byHash.index);
}

TEST_F(FastPropertyNameTest, InterningFromSeveralThreads)
{
    // One row per thread, sized before any thread starts, so the threads write to separate memory
    // and need no lock of their own.
    std::vector<std::vector<int> > values(4, std::vector<int>(200));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop changes it while the thread runs.
        threads.emplace_back([t, &values] {
            for (int i = 0; i < 200; ++i)
            {
                // All four threads ask for the same 200 names, so they compete to be the first to
                // intern each one.
                const std::string name = "_FPNTestThreaded" + std::to_string(i);
                values[t][i] = FastPropertyName(name.c_str()).index;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 200; ++i)
    {
        const std::string name = "_FPNTestThreaded" + std::to_string(i);
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(values[0][i], values[t][i]);
        // Setting the value by hand reads the name back without interning anything.
        FastPropertyName check;
        check.index = values[0][i];
        EXPECT_EQ(name, check.GetName());
    }
}

TEST(ShaderTags, FixedAndNewIDs)
{
    // A fresh tag map, in a process of its own: starting the map over in this
    // one would leave every tag ID it holds (parsed shaders, cached look-ups)
    // naming other texts for the tests that follow.
    ExpectInAFreshProcess([]() {
        // Initialize keeps an existing map, so the cleanup makes sure that new IDs start at 12.
        shadertag::Cleanup();
        shadertag::Initialize();
        EXPECT_EQ(11, shadertag::GetShaderTagID("shadowSupport"));
        EXPECT_EQ(4, shadertag::GetShaderTagID("vertexlm"));
        EXPECT_EQ(0, shadertag::GetShaderTagID("LightMode"));
        EXPECT_EQ(6, shadertag::GetShaderTagID("TRUE"));
        EXPECT_EQ(12, shadertag::GetShaderTagID("FirstNewTag"));
        EXPECT_EQ(13, shadertag::GetShaderTagID("SecondNewTag"));
        EXPECT_EQ(14, shadertag::GetShaderTagID("ThirdNewTag"));
        // Another letter case finds the existing entry; had it been registered, 15 would have a
        // name below.
        EXPECT_EQ(13, shadertag::GetShaderTagID("secondnewtag"));
        EXPECT_STREQ("VertexLM", shadertag::GetShaderTagName(4));
        // The text keeps the letter case in which it was first registered.
        EXPECT_STREQ("SecondNewTag", shadertag::GetShaderTagName(13));
        EXPECT_STREQ("<unknown tag>", shadertag::GetShaderTagName(15));
        EXPECT_STREQ("<unknown tag>", shadertag::GetShaderTagName(-1));
    });
}
}

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/PathNameUtility.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
struct BinaryCase
{
    const char* a;
    const char* b;
    const char* expected;
};

struct UnaryCase
{
    const char* input;
    const char* expected;
};
}

TEST(PathNameUtility, JoinsWithOneSeparatorAtTheSeam)
{
    const BinaryCase cases[] = {
        { "Data", "level0", "Data/level0" }, { "Data/", "/level0", "Data/level0" },
        { "Data/", "//level0", "Data//level0" }, { "/a", "/b", "/a/b" }, { "", "x", "x" }, { "x", "", "x" },
        { "", "", "" }, { "a/", "b", "a/b" }, { "a", "/b", "a/b" },
    };
    for (const BinaryCase& c : cases)
    {
        EXPECT_EQ(c.expected, AppendPathName(c.a, c.b)) << "'" << c.a << "' + '" << c.b << "'";
        EXPECT_EQ(c.expected, PlatformAppendPathName(c.a, c.b));
    }
    EXPECT_EQ(".txt", AppendPathNameExtension("", "txt"));
    EXPECT_EQ("a", AppendPathNameExtension("a", ""));
    EXPECT_EQ("dest.bak", AppendPathNameExtension("dest", "bak"));
}

TEST(PathNameUtility, Extensions)
{
    const UnaryCase get[] = {
        { "a/b.tar.gz", "gz" }, { "dir.old/file", "" }, { ".hidden", "hidden" }, { "file.", "" }, { "", "" },
    };
    for (const UnaryCase& c : get)
    {
        EXPECT_EQ(c.expected, GetPathNameExtension(c.input)) << c.input;
        EXPECT_STREQ(c.expected, GetPathNameExtension(c.input, std::strlen(c.input))) << c.input;
    }
    const UnaryCase remove[] = {
        { "a/b.tar.gz", "a/b.tar" }, { "dir.old/file", "dir.old/file" }, { ".hidden", "" }, { "noext", "noext" },
    };
    for (const UnaryCase& c : remove)
        EXPECT_EQ(c.expected, DeletePathNameExtension(c.input)) << c.input;

    // The pointer form points into the text it was given.
    const char* text = "x/y.png";
    EXPECT_EQ(text + 4, GetPathNameExtension(text, std::strlen(text)));
}

TEST(PathNameUtility, ComponentsAndParents)
{
    const char* text = "/a//b/";
    EXPECT_EQ((std::vector<std::string>{ "a", "b" }), FindSeparatedPathComponents(text, std::strlen(text), '/'));
    EXPECT_TRUE(FindSeparatedPathComponents("", 0, '/').empty());

    const UnaryCase parents[] = {
        { "a/b/c", "a/b" }, { "a/b/", "a" }, { "a//b", "a" }, { "/a", "/" }, { "/", "" }, { "a", "" }, { "", "" },
        { "a/b///", "a" }, { "//a", "/" },
    };
    for (const UnaryCase& c : parents)
    {
        EXPECT_EQ(c.expected, DeleteLastPathNameComponent(c.input)) << c.input;
        EXPECT_EQ(c.expected, PlatformDeleteLastPathNameComponent(c.input)) << c.input;
        EXPECT_EQ(c.expected, DeleteLastPathNameComponentWithAnySlash(c.input)) << c.input;
    }
    // The worker takes any set of separators.
    EXPECT_EQ("a\\b", DeleteLastPathNameComponentImpl("a\\b/c", "/\\"));
    EXPECT_EQ("a", DeleteLastPathNameComponentImpl("a\\b", "\\"));

    const UnaryCase last[] = { { "a/b/", "" }, { "a/b", "b" }, { "b", "b" }, { "", "" } };
    for (const UnaryCase& c : last)
    {
        EXPECT_EQ(c.expected, GetLastPathNameComponent(c.input)) << c.input;
        EXPECT_EQ(c.expected, PlatformGetLastPathNameComponent(c.input)) << c.input;
        EXPECT_STREQ(c.expected, GetLastPathNameComponent(c.input, std::strlen(c.input))) << c.input;
    }
    EXPECT_EQ("", DeleteFirstPathNameComponent("a"));
    EXPECT_EQ("b/c", DeleteFirstPathNameComponent("a/b/c"));
}

TEST(PathNameUtility, StandardizeAndVisibility)
{
    EXPECT_EQ("a/b", StandardizePathName("/a/b"));
    EXPECT_EQ("/", StandardizePathName("/"));
    EXPECT_EQ("//srv/x", StandardizePathName("//srv/x"));

    EXPECT_TRUE(IsPathNameVisible("a/b/c"));
    EXPECT_TRUE(IsPathNameVisible("a/b/"));
    EXPECT_FALSE(IsPathNameVisible("a/.git/c"));
    EXPECT_FALSE(IsPathNameVisible(".a"));
    EXPECT_FALSE(IsPathNameVisible("a//.b"));
    EXPECT_FALSE(IsPathNameVisible(""));

    char path[] = "a\\b\\c";
    ConvertSeparatorsToOrvel(path);
    EXPECT_STREQ("a/b/c", path);
}

TEST(PathNameUtility, RemoveMountpoint)
{
    const UnaryCase cases[] = {
        { "C:/Users/me/file.txt", "/Users/me/file.txt" },
        { "C:\\Users\\me\\file.txt", "/Users/me/file.txt" },
        { "//server/share/dir/f", "/dir/f" },
        { "\\\\server\\share\\dir\\f", "/dir/f" },
        { "//server/share", "/share" },
        { "//server", "server" },
        { "//?/C:/dir/file", "/dir/file" },
        { "//?/UNC/server/share/dir/file", "/dir/file" },
        { "//./PhysicalDrive0/x", "/x" },
        { "//./COM1", "COM1" },
        { "archive:/CAB-12/file", "/CAB-12/file" },
        { "/Users/a/b", "/Users/a/b" },
        { "dir/a:b/c", "b/c" },
    };
    for (const UnaryCase& c : cases)
        EXPECT_EQ(c.expected, RemoveMountpoint(c.input)) << c.input;
}

TEST(PathNameUtility, FlattenRelativePathAndRemoveMountpoint)
{
    struct Case
    {
        const char* input;
        const char* keepLeading;
        const char* removeLeading;
    };
    const Case cases[] = {
        { "C:/dir/x/../y", "/dir/y", "dir/y" },
        { "a/./b//c/", "a/b/c/", "a/b/c/" },
        { "/a/../../b", "/../b", "b" },
        { "a/../../b", "../b", "b" },
        { "../x/../y", "../y", "y" },
        { "/", "", "" },
        { "./.", "", "" },
        { "", "", "" },
        { "a//b", "a/b", "a/b" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.keepLeading, FlattenRelativePathAndRemoveMountpoint(c.input, false)) << c.input;
        EXPECT_EQ(c.removeLeading, FlattenRelativePathAndRemoveMountpoint(c.input, true)) << c.input;
        EXPECT_EQ(std::string::npos, FlattenRelativePathAndRemoveMountpoint(c.input, false).find("//"));
    }
}

TEST(PathNameUtility, FlatteningLongPathsTakesOnePass)
{
    // Two million bytes of "./", of "a/.." pairs and of names: one pass each
    // (component by component, these took hours).
    std::string dots;
    for (int i = 0; i < 1000000; ++i)
        dots += "./";
    EXPECT_EQ("", FlattenRelativePathAndRemoveMountpoint(dots, false));
    std::string pairs;
    for (int i = 0; i < 500000; ++i)
        pairs += "a/";
    for (int i = 0; i < 500000; ++i)
        pairs += "../";
    pairs += "b";
    EXPECT_EQ("b", FlattenRelativePathAndRemoveMountpoint(pairs, false));
    std::string names = "/" + dots + "x/" + dots + "y//" + dots;
    EXPECT_EQ("/x/y/", FlattenRelativePathAndRemoveMountpoint(names, false));
}

TEST(PathNameUtility, SkipPathPrefix)
{
    const char* archive = "archive:/CAB-1//x";
    EXPECT_STREQ("x", SkipPathPrefix(archive, "archive:/CAB-1", 14, true));
    EXPECT_STREQ("a/b", SkipPathPrefix("mem:/a/b", "mem:", 4, true));
    EXPECT_STREQ("a/b", SkipPathPrefix("x/mem:/a/b", "mem:", 4, false));
    // Demanded at the start but found elsewhere: only the leading "/" go.
    EXPECT_STREQ("x/mem:/a", SkipPathPrefix("/x/mem:/a", "mem:", 4, true));
    // The prefix is compared over its given length only.
    EXPECT_STREQ("b", SkipPathPrefix("mem:/b", "mem:XYZ", 4, true));
    const char* plain = "plain";
    EXPECT_EQ(plain, SkipPathPrefix(plain, "mem:", 4, false));

    // A length past the prefix's terminator: both texts are compared only up
    // to their ends, and the result stays inside the path. The texts sit in
    // blocks of exactly their size, so a read beyond them is caught.
    std::vector<char> path = {'m', 'e', 'm', '\0'};
    std::vector<char> prefix = {'m', 'e', 'm', '\0'};
    EXPECT_EQ(path.data() + 3, SkipPathPrefix(path.data(), prefix.data(), 64, true));
    EXPECT_EQ(path.data() + 3, SkipPathPrefix(path.data(), prefix.data(), 64, false));
    std::vector<char> longer = {'m', 'e', 'm', '/', 'a', '\0'};
    EXPECT_STREQ("a", SkipPathPrefix(longer.data(), prefix.data(), 64, true));
    EXPECT_STREQ("a", SkipPathPrefix(longer.data(), prefix.data(), 64, false));
}

TEST(PathNameUtility, StartsWithPath)
{
    struct Case
    {
        const char* path;
        const char* base;
        bool expected;
    };
    const Case cases[] = {
        { "Assets/Tex/a.png", "assets/tex", true }, { "Assets/Texture", "Assets/Tex", false },
        { "a/b", "a/", true }, { "a/b", "", true }, { "a", "a/b", false }, { "A", "a", true },
        { "ab", "a", false }, { "\xC3\x84/x", "\xC3\xA4", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, StartsWithPath(c.path, c.base)) << c.path << " in " << c.base;
}

TEST(PathNameUtility, EncodeAndDecode)
{
    const UnaryCase encode[] = {
        { "Data/My File%2Fx.TXT?v=2", "data-my file-x_2etxt" },
        { "a//b_c%41%zz%2", "a-b_5fca_00_252" },
        { "dir/", "dir-" },
        { "?anything", "" },
        { "", "" },
        { "\xff", "_ff" },
        { "\x80z", "_80z" },
    };
    for (const UnaryCase& c : encode)
        EXPECT_EQ(c.expected, EncodePath(c.input)) << c.input;

    const UnaryCase decode[] = {
        { "data-my file-x_2etxt", "data-my file-x.txt" }, { "b_5fc", "b_c" }, { "x_g1y", "x y" },
        { "ab_", "ab " }, { "", "" }, { "_ff", "\xff" },
    };
    for (const UnaryCase& c : decode)
        EXPECT_EQ(c.expected, DecodePath(c.input)) << c.input;
}

TEST(PathNameUtility, ThisPlatformIsNoGearVRApplication)
{
    EXPECT_FALSE(IsGearVRApplication());
}

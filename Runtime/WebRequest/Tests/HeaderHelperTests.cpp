/*
 * Checks the error table, the header store with its validators, and the conversions made for curl
 * by calling them directly, with no transfer started. The tests share one set of numbers: the
 * codes that Set returns and the curl mapping yields are the ones GetWebErrorString turns into
 * text. Set may refuse an entry, while SetUnvalidated and SetAllHeaders are used to fill the store
 * without that check.
 */
#include <gtest/gtest.h>

#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/TransportCurl.h"
#include "Runtime/WebRequest/WebError.h"

TEST(WebError, MessagesOfTheTable)
{
    EXPECT_EQ(nullptr, GetWebErrorString(0));
    // Codes 0 and 1 have no text and 38 and -1 lie outside the table, so callers must expect a
    // null pointer.
    EXPECT_EQ(nullptr, GetWebErrorString(1));
    EXPECT_STREQ("Unknown Error", GetWebErrorString(2));
    EXPECT_STREQ("Redirect limit exceeded", GetWebErrorString(18));
    EXPECT_STREQ("SSL CA certificate error", GetWebErrorString(25));
    EXPECT_STREQ("Encountered invalid redirect (missing Location header?)", GetWebErrorString(30));
    EXPECT_STREQ("Not implemented", GetWebErrorString(37));
    EXPECT_EQ(nullptr, GetWebErrorString(38));
    EXPECT_EQ(nullptr, GetWebErrorString(-1));
}

TEST(HeaderHelper, FoldsOnlyAsciiLettersAndKeepsFirstCase)
{
    HeaderHelper headers;
    EXPECT_EQ(0, headers.SetUnvalidated("Content-Type", "a"));
    EXPECT_EQ(0, headers.SetUnvalidated("content-type", "b"));
    ASSERT_EQ(1u, headers.Size());
    EXPECT_EQ("Content-Type", headers.GetMap().begin()->first);
    EXPECT_EQ("b", *headers.Get("CONTENT-TYPE"));
    // Bytes outside A-Z are not folded.
    headers.SetUnvalidated("\xC3\x84x", "1");
    // C3 84 and C3 A4 differ by 0x20, just as A and a do, so a fold that ignored the ASCII limit
    // would find the entry here.
    EXPECT_EQ(nullptr, headers.Get("\xC3\xA4x"));
    // A proper prefix sorts first.
    headers.SetUnvalidated("X-A", "1");
    headers.SetUnvalidated("x-ab", "2");
    std::string all = headers.GetAllHeaders();
    EXPECT_LT(all.find("X-A: 1\r\n"), all.find("x-ab: 2\r\n"));
}

TEST(HeaderHelper, SetValidatesNameValueAndRefusedNames)
{
    struct Case
    {
        const char* name;
        const char* value;
        // Set answers 32 for a bad name, 33 for a bad value and 34 for a well-formed name that may
        // not be set.
        WebError expected;
    };
    const Case cases[] = {
        { "X-Good", "plain value", 0 },
        { "", "v", 32 },
        { "Bad Name", "v", 32 },
        { "Bad:Name", "v", 32 },
        { "Bad\tName", "v", 32 },
        { "X-V", "with (comment)", 33 },
        { "X-V", "lone\rcr", 33 },
        { "X-V", "lone\nlf", 33 },
        { "X-V", "crlf\r\nletter", 33 },
        { "X-V", "folded\r\n line", 0 },
        { "X-V", "\"unclosed", 33 },
        { "X-V", "\"quoted \\\" escaped\"", 0 },
        { "X-V", "back\\slash", 33 },
        { "X-V", "del\x7f", 33 },
        { "X-V", "high\x80", 33 },
        { "user-agent", "me", 34 },
        { "content-length", "3", 34 },
        { "HOST", "h", 34 },
        { "X-Orvel-Version", "1", 34 },
        { "dnt", "1", 34 },
    };
    for (const Case& c : cases)
    {
        // A fresh store per case lets the size show that a refused header leaves nothing behind.
        HeaderHelper headers;
        EXPECT_EQ(c.expected, headers.Set(c.name, c.value)) << c.name << " = " << c.value;
        EXPECT_EQ(c.expected == 0 ? 1u : 0u, headers.Size()) << c.name;
    }
}

TEST(HttpHelper, CommentsOnlyWhereAllowed)
{
    EXPECT_TRUE(HttpHelper::IsHeaderValueValid("Agent (x; (nested))", true));
    // The brackets match in number, so counting alone is not enough: a closing one may not come
    // before its opening one.
    EXPECT_FALSE(HttpHelper::IsHeaderValueValid("Agent )(", true));
    EXPECT_FALSE(HttpHelper::IsHeaderValueValid("Agent (open", true));
    EXPECT_TRUE(HttpHelper::IsHeaderValueValid("\"(in quotes)\"", false));
    EXPECT_TRUE(HttpHelper::IsCommentAllowedInHeader("user-AGENT"));
    EXPECT_FALSE(HttpHelper::IsCommentAllowedInHeader("Server"));
    // The name check alone passes an empty name; Set still refuses it with 32, so that rule is
    // applied apart from this function.
    EXPECT_TRUE(HttpHelper::IsHeaderNameValid(""));
}

TEST(HeaderHelper, SetAllHeadersParsesLines)
{
    HeaderHelper headers;
    const char text[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n content-type :  late \r\nX-Empty:\r\n\r\n";
    headers.SetAllHeaders(text, sizeof(text) - 1);
    // The status line has no colon and adds nothing.
    EXPECT_EQ(3u, headers.Size());
    EXPECT_EQ("text/plain", *headers.Get("Content-Type"));
    // Spaces around the name stay; only white space after the colon is skipped.
    ASSERT_NE(nullptr, headers.Get(" content-type "));
    EXPECT_EQ("late ", *headers.Get(" content-type "));
    EXPECT_EQ("", *headers.Get("X-Empty"));

    HeaderHelper other;
    other.SetAllHeaders("   \r\n\t");
    EXPECT_EQ(0u, other.Size());
    other.SetAllHeaders("NoColonAtAll");
    EXPECT_EQ(0u, other.Size());
    other.SetAllHeaders("A: 1\nA: 2\n");
    // A bare line feed ends a line too, and the later duplicate wins.
    EXPECT_EQ("2", *other.Get("a"));
}

TEST(TransportCurl, TimeoutSecondsAndErrorMapping)
{
    EXPECT_EQ(0, TransportCurl::TimeoutSeconds(0));
    // Part seconds are cut off, but a nonzero time gives at least 1: 1999 becomes 1 and 2500
    // becomes 2. libcurl takes a timeout of 0 as no limit, so 500 must not turn into 0.
    EXPECT_EQ(1, TransportCurl::TimeoutSeconds(1));
    EXPECT_EQ(1, TransportCurl::TimeoutSeconds(500));
    EXPECT_EQ(1, TransportCurl::TimeoutSeconds(700));
    EXPECT_EQ(1, TransportCurl::TimeoutSeconds(1999));
    EXPECT_EQ(2, TransportCurl::TimeoutSeconds(2500));
    // Each pair is a curl code and the expected web error; 1 and 99 have no error of their own
    // here and end at 2, Unknown Error.
    const int pairs[][2] = { { 0, 0 },   { 2, 3 },   { 3, 5 },   { 6, 7 },   { 7, 8 },   { 23, 11 },
                             { 27, 13 }, { 28, 14 }, { 42, 17 }, { 47, 18 }, { 52, 19 }, { 60, 25 },
                             { 64, 20 }, { 80, 28 }, { 1, 2 },   { 99, 2 } };
    for (const auto& p : pairs)
        EXPECT_EQ(p[1], TransportCurl::TransformCurlErrorToWebError(p[0])) << p[0];
}

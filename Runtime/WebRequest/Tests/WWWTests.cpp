#include <chrono>
#include <cmath>
#include <cstring>

#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/WebRequest/WWW.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Tests/Support/TurkishCharacterType.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
struct WWWRef
{
    WWW* www;
    explicit WWWRef(WWW* w) : www(w) {}
    ~WWWRef() { www->Release(); }
    WWWCurl* operator->() const { return static_cast<WWWCurl*>(www); }
};

WWW* GetWWW(const std::string& url)
{
    return WWW::Create(url.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
}

bool WaitDone(WWW* www)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!www->IsDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return www->IsDone();
}
}

class WWWTests : public WebRequestFixture
{
};

TEST_F(WWWTests, DownloadWithContentLengthAllocatesOnce)
{
    WWWRef www(GetWWW(Url("/bytes/1000")));
    EXPECT_TRUE(std::isinf(www->GetETA()) || www->IsDone());
    ASSERT_TRUE(WaitDone(www.www));
    EXPECT_EQ(nullptr, www->GetError());
    ASSERT_EQ(1000u, www->GetSize());
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ((uint8_t)((i * 7 + 3) % 251), www->GetData()[i]) << i;
    EXPECT_EQ(1u, www->GetReallocationCount());
    EXPECT_EQ(1000u, www->GetCapacity());
    EXPECT_EQ(0.0, www->GetETA());
    EXPECT_FLOAT_EQ(1.0f, www->GetProgress());
    EXPECT_TRUE(www->HasDownloadedOrMayBlock());
    EXPECT_NE(std::string::npos, www->GetResponseHeaders().find("Content-Length: 1000"));
}

// A local file may be read while it is still arriving, whatever case its
// scheme is written in and whatever character type the user's locale has: a
// download of a pipe that nobody writes yet stays not done meanwhile.
TEST_F(WWWTests, ALocalFileOfAnyCaseMayBeReadBeforeItIsDoneAlsoInATurkishLocale)
{
    ScopedTurkishCharacterType turkish;
    if (!turkish.IsActive())
        GTEST_SKIP() << "no Turkish locale can be compiled on this system";
    const testsupport::TemporaryFolder folder("orvel-www");
    ASSERT_FALSE(folder.Path().empty());
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    {
        WWWRef www(GetWWW("FILE://" + pipe));
        EXPECT_FALSE(www->IsDone());
        EXPECT_TRUE(www->HasDownloadedOrMayBlock());
        // Let the transfer end: open the writing side and close it at once.
        const int writer = open(pipe.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        close(writer);
        EXPECT_TRUE(WaitDone(www.www));
    }
}

// A program may end with downloads nobody released (a script's, which the
// runtime never finalizes at quit): their threads are stopped and joined as it
// exits, a finished one as well as one still transferring, and each download
// stays readable.
TEST_F(WWWTests, DownloadsLeftAtTheEndHaveTheirThreadsStoppedAndJoined)
{
    WWWRef finished(GetWWW(Url("/bytes/1000")));
    ASSERT_TRUE(WaitDone(finished.www));
    WWWRef slow(GetWWW(Url("/slow/5000")));
    EXPECT_FALSE(slow->IsDownloadingDone());
    const auto start = std::chrono::steady_clock::now();
    WWWCurl::JoinLiveDownloadThreads();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "the transfer was stopped";
    EXPECT_TRUE(slow->IsDownloadingDone());
    EXPECT_TRUE(finished->IsDownloadingDone());
    EXPECT_EQ(1000u, finished->GetSize());
    EXPECT_EQ(nullptr, finished->GetError());
}

TEST_F(WWWTests, GrowthWithoutLength)
{
    WWWRef www(GetWWW(Url("/bytes/200000?mode=close")));
    ASSERT_TRUE(WaitDone(www.www));
    EXPECT_EQ(200000u, www->GetSize());
    EXPECT_GT(www->GetReallocationCount(), 1u);
    EXPECT_GE(www->GetCapacity(), 200000u);
}

TEST_F(WWWTests, StatusErrors)
{
    {
        WWWRef www(GetWWW(Url("/status/404")));
        ASSERT_TRUE(WaitDone(www.www));
        ASSERT_NE(nullptr, www->GetError());
        EXPECT_EQ(std::string("404 Not Found\r"), www->GetError());
        WebLogRecorder log;
        EXPECT_FALSE(www->HasDownloadedOrMayBlock());
        EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which had the following error"));
    }
    {
        // A redirect to a failing page: only the first status line counts.
        WWWRef www(GetWWW(Url("/status/301?location=/status/500")));
        ASSERT_TRUE(WaitDone(www.www));
        EXPECT_EQ(nullptr, www->GetError());
        EXPECT_NE(std::string::npos, www->GetResponseHeaders().find("500"));
    }
}

TEST_F(WWWTests, CreationErrors)
{
    WWW::HeaderMap none;
    {
        WWWRef www(WWW::Create(Url("/echo").c_str(), "", 0, none, true, false, Hash128(), 0));
        EXPECT_TRUE(www->IsDone());
        EXPECT_EQ(-1, www->GetResult());
        EXPECT_STREQ("Error when creating request. POST request with a zero-sized post buffer is not supported.",
                     www->GetError());
        EXPECT_FLOAT_EQ(1.0f, www->GetProgress());
    }
    {
        WWWRef www(WWW::Create(Url("/echo").c_str(), nullptr, 5, none, true, false, Hash128(), 0));
        EXPECT_TRUE(www->IsDone());
        EXPECT_STREQ("Internal error when creating request. Post data is NULL but length is larger than 0",
                     www->GetError());
    }
}

TEST_F(WWWTests, PostAndHeaders)
{
    WWW::HeaderMap headers;
    headers["X-Script"] = "s";
    const char body[] = "form=1";
    WWWRef www(WWW::Create(Url("/echo").c_str(), body, 6, headers, true, false, Hash128(), 0));
    ASSERT_TRUE(WaitDone(www.www));
    std::string echo((const char*)www->GetData(), www->GetSize());
    EXPECT_NE(std::string::npos, echo.find("\"method\": \"POST\"")) << echo;
    EXPECT_NE(std::string::npos, echo.find("\"body\": \"form=1\"")) << echo;
    EXPECT_TRUE(EchoHasHeader(echo, "X-Script", "s")) << echo;
    EXPECT_TRUE(EchoHasHeader(echo, "X-Orvel-Version", kOrvelWebVersionString)) << echo;
    EXPECT_FALSE(EchoHasHeaderName(echo, "Expect")) << echo;
    EXPECT_FLOAT_EQ(1.0f, www->GetUploadProgress());
}

TEST_F(WWWTests, CancelStopsTheTransfer)
{
    WWWRef www(GetWWW(Url("/stream/2000000")));
    www->Cancel();
    ASSERT_TRUE(WaitDone(www.www));
    EXPECT_STREQ("WWW request was cancelled", www->GetError());
}

TEST(WWWHelpers, DecodeEscapedURL)
{
    EXPECT_EQ("x~y4", DecodeEscapedURL("x%7Ey%4"));
    EXPECT_EQ("aAb2", DecodeEscapedURL("a%41b%2"));
    EXPECT_EQ(std::string(1, '\0'), DecodeEscapedURL("%zz"));
    EXPECT_EQ("plain", DecodeEscapedURL("plain"));
    EXPECT_EQ("", DecodeEscapedURL("%"));
}

TEST(WWWHelpers, GenerateHashIsLowercaseSha1)
{
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", GenerateHash("abc", 3));
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", GenerateHash(nullptr, 0));
    EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1",
              GenerateHash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 56));
}

TEST(WWWHelpers, CalculateEta)
{
    EXPECT_TRUE(std::isinf(CalculateEta(0, 100, 0.0)));
    EXPECT_EQ(0.0, CalculateEta(100, 100, 0.0));
}

TEST_F(WWWTests, ProxyFromTheEnvironmentVariable)
{
    // The local server answers as the proxy: the named host is never looked up.
    std::string proxyAddress = "127.0.0.1:" + std::to_string(Server().GetPort());
    ScopedEnv proxy("ORVEL_PROXYSERVER", proxyAddress.c_str());
    WWWRef www(GetWWW("http://proxied.invalid/bytes/10"));
    ASSERT_TRUE(WaitDone(www.www));
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ(10u, www->GetSize());
}

TEST_F(WWWTests, RedirectsPastTheLimitEndWithTheTransferError)
{
    // 32 redirects are followed; one more ends the download instead of following on.
    WWWRef within(GetWWW(Server().Url("/redirect/32")));
    ASSERT_TRUE(WaitDone(within.www));
    EXPECT_EQ(nullptr, within.www->GetError());
    WWWRef beyond(GetWWW(Server().Url("/redirect/33")));
    ASSERT_TRUE(WaitDone(beyond.www));
    ASSERT_NE(nullptr, beyond.www->GetError());
    EXPECT_EQ(CURLE_TOO_MANY_REDIRECTS, beyond->GetResult());
}

/*
 * Runs a web request and then a WWW download while libcurl.so.4 cannot be loaded, and checks that
 * both end with an error instead of hanging or crashing. The whole check is a lambda handed to
 * ExpectWithoutSystemLibrary, and the library itself is asked for last.
 */
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/WebRequest/CurlLibrary.h"
#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WWW.h"
#include "Tests/Support/WithoutSystemLibrary.h"

// libcurl is opened by the first request: where it cannot be loaded, web requests and downloads
// end with an error naming the library instead of crashing.
class CurlLibraryTests : public WebRequestFixture
{
};

TEST_F(CurlLibraryTests, WithoutTheLibraryRequestsEndWithAnErrorNamingIt)
{
    ExpectWithoutSystemLibrary("libcurl.so.4", [this] {
        WebLogRecorder log;
        OrvelWebRequest* request = MakeRequest(Url("/bytes/10"));
        ASSERT_NE(nullptr, request);
        ASSERT_TRUE(SendAndWait(request));
        EXPECT_EQ(kWebRequestStateFailed, request->GetState());
        EXPECT_EQ(kWebErrorSDKError, request->GetResult());
        request->Release();
        // What stands between the parentheses is left open; only the fixed text on either side is
        // matched.
        EXPECT_TRUE(log.Contains("libcurl.so.4 could not be loaded ("));
        EXPECT_TRUE(log.Contains(": web requests are unavailable"));

        WWW* www = WWW::Create(Url("/bytes/10").c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!www->IsDone() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(www->IsDone());
        const char* error = www->GetError();
        // A null error becomes an empty string and so fails the comparison.
        EXPECT_STREQ(kCurlLibraryMissingError, error != nullptr ? error : "");
        www->Release();
        // The failed attempts must not have left a library behind.
        EXPECT_EQ(nullptr, GetCurlLibrary());
    });
}

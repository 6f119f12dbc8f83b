/*
 * Checks the services a process asks of its system: counting semaphores, digests, the paths and
 * sizes of the executable and its loaded libraries, and the proxy for a URL. WaitBlocks shows that
 * a semaphore is empty by parking a second thread on it and then releasing that thread. The proxy
 * test runs in a fixture that saves and clears the proxy variables, sets those of one table row at
 * a time and compares both output strings as well as the result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Platform/Linux/ComputeMD5Hash.h"
#include "Platform/Linux/ComputeSHA1Hash.h"
#include "Platform/Linux/GetProxyForURL.h"
#include "Platform/Linux/PlatformSemaphore.h"
#include "Platform/Linux/ProcessPaths.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Writes two lower-case digits per byte, so 16 bytes give 32 characters and 20 give 40.
std::string HexDigest(const uint8_t* bytes, size_t count)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < count; ++i)
    {
        snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

/// True when a wait on the semaphore does not return within a short time; a
/// signal from here then releases the waiter so the thread can be joined.
bool WaitBlocks(PlatformSemaphore& semaphore)
{
    // The waiter refers to this local, so the function must join before it returns.
    std::atomic<bool> returned(false);
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Sampled before the signal, since afterwards the flag becomes true in either case.
    const bool blocked = !returned;
    // Sent even when the wait did not block; that signal then stays banked in the caller's
    // semaphore.
    semaphore.Signal();
    waiter.join();
    return blocked && returned;
}
}

TEST(PlatformSemaphore, CountsSignalsAndBlocksWhenEmpty)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    // Two signals less two waits leave a count of 0, so the wait inside WaitBlocks has to block.
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    EXPECT_TRUE(WaitBlocks(semaphore));
    semaphore.Destroy();
}

TEST(PlatformSemaphore, ResetDropsUnconsumedSignals)
{
    PlatformSemaphore semaphore;
    semaphore.Create();
    semaphore.Signal();
    semaphore.Signal();
    // Both signals must go: if one were left, the wait would return at once and WaitBlocks would
    // give false.
    semaphore.Reset();
    EXPECT_TRUE(WaitBlocks(semaphore));
    semaphore.Destroy();
}

TEST(ComputeHash, KnownDigests)
{
    uint8_t md5[16];
    EXPECT_TRUE(ComputeMD5Hash(reinterpret_cast<const uint8_t*>(""), 0, md5));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", HexDigest(md5, 16));

    uint8_t sha1[20];
    EXPECT_TRUE(ComputeSHA1Hash(reinterpret_cast<const uint8_t*>("abc"), 3, sha1));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", HexDigest(sha1, 20));
}

TEST(ProcessPaths, ExecutableAndLoadedLibraries)
{
    const std::string executable = GetApplicationExecutablePath();
    ASSERT_FALSE(executable.empty());
    struct stat status;
    // An ASSERT, because status is read next and is not filled when stat fails.
    ASSERT_EQ(0, stat(executable.c_str(), &status));
    EXPECT_EQ((int64_t)status.st_size, GetApplicationExecutableFileSize());

    const std::vector<std::string> libraries = GetLoadedDylibs();
    int64_t total = 0;
    bool foundLibc = false;
    for (const std::string& path : libraries)
    {
        // The list holds libraries only; the executable has its own size function.
        EXPECT_NE(executable, path);
        EXPECT_FALSE(path.empty());
        // The vdso is mapped by the kernel and has no file on disk to measure.
        EXPECT_EQ(std::string::npos, path.find("vdso")) << path;
        foundLibc = foundLibc || path.find("libc.so") != std::string::npos;
        // GetFileSize gives -1 for a file it cannot measure. Raised to 0, it leaves the sum alone:
        // 100, -1 and 50 add up to 150, not 149.
        total += std::max<int64_t>(0, GetFileSize(path));
    }
    EXPECT_TRUE(foundLibc);
    EXPECT_EQ(total, GetLoadedDylibFileSize());
}

TEST(ProcessPaths, MissingFileHasSizeMinusOne)
{
    // The -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(-1, GetFileSize("/nonexistent/orvel/file"));
    EXPECT_EQ(-1, GetFileSize(""));
}

namespace
{
// Both spellings of each name are listed, so a proxy set on the host does not leak into a row.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

/// Clears the proxy variables for a test and restores them afterwards.
class ProxyEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kProxyVariables)
        {
            const char* value = getenv(name);
            // The text "\x01" marks a variable that was not set, which keeps it apart from one set
            // to empty text. TearDown looks for the same mark. The value is copied before
            // unsetenv, which may end the life of the pointer from getenv.
            m_Saved.emplace_back(name, value != nullptr ? std::string(value) : std::string("\x01"));
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (const auto& saved : m_Saved)
        {
            if (saved.second == "\x01")
                unsetenv(saved.first.c_str());
            else
                setenv(saved.first.c_str(), saved.second.c_str(), 1);
        }
    }
    std::vector<std::pair<std::string, std::string> > m_Saved;
};
}

TEST_F(ProxyEnvironment, ProxyFromTheEnvironment)
{
    // An overlong host means no proxy is found, while an overlong user still gives the proxy but
    // with empty credentials.
    const std::string longHost(256, 'h');
    const std::string longUser(256, 'u');
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string> > variables;
        std::string url;
        bool found;
        std::string proxy;
        std::string auth;
    } cases[] = {
        {"no proxy", {}, "http://example.com/", false, "", ""},
        {"user and password", {{"http_proxy", "http://u:p@127.0.0.1:3128"}}, "http://example.com/x", true, "127.0.0.1:3128", "u:p"},
        {"user only", {{"http_proxy", "u@127.0.0.1:3128"}}, "http://example.com/", true, "127.0.0.1:3128", "u:"},
        {"no user", {{"HTTP_PROXY", "proxy.local:8080/"}}, "http://example.com/", true, "proxy.local:8080", ""},
        {"lower case first", {{"http_proxy", "a:1"}, {"HTTP_PROXY", "b:2"}}, "http://example.com/", true, "a:1", ""},
        {"https takes its own", {{"http_proxy", "a:1"}, {"https_proxy", "s:443"}}, "https://example.com/", true, "s:443", ""},
        {"all_proxy when no scheme variable", {{"http_proxy", "a:1"}, {"ALL_PROXY", "all:9"}}, "https://example.com/", true, "all:9", ""},
        {"missing port", {{"http_proxy", "127.0.0.1"}}, "http://example.com/", false, "", ""},
        {"port beyond 32 bits", {{"http_proxy", "127.0.0.1:4294967296"}}, "http://example.com/", false, "", ""},
        {"port not a number", {{"http_proxy", "127.0.0.1:80a"}}, "http://example.com/", false, "", ""},
        {"host too long", {{"http_proxy", longHost + ":80"}}, "http://example.com/", false, "", ""},
        {"user too long", {{"http_proxy", longUser + ":p@h:80"}}, "http://example.com/", true, "h:80", ""},
        {"URL not ASCII", {{"http_proxy", "h:80"}}, "http://ex\xc3\xa4mple.com/", false, "", ""},
        {"no_proxy domain", {{"http_proxy", "h:80"}, {"no_proxy", "localhost, .example.com"}}, "http://www.example.com:81/", false, "", ""},
        {"no_proxy other domain", {{"http_proxy", "h:80"}, {"no_proxy", "example.com"}}, "http://notexample.com/", true, "h:80", ""},
        {"no_proxy star", {{"http_proxy", "h:80"}, {"NO_PROXY", "*"}}, "http://example.com/", false, "", ""},
    };
    for (const auto& c : cases)
    {
        // Without this the variables of the row before would still be set and could decide this
        // one.
        for (const char* name : kProxyVariables)
            unsetenv(name);
        for (const auto& variable : c.variables)
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        // Rows that expect empty text thereby prove that the call clears both strings, even when
        // it returns false.
        std::string proxy = "stale";
        std::string auth = "stale";
        EXPECT_EQ(c.found, GetProxyForURL(c.url, proxy, auth)) << c.what;
        EXPECT_EQ(c.proxy, proxy) << c.what;
        EXPECT_EQ(c.auth, auth) << c.what;
    }
}

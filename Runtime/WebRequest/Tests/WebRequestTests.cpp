/*
 * Runs web requests end to end against a local HTTP server and checks how each one ends. The usual
 * path is to create a download handler, make a request for a server URL with it, send and wait,
 * then compare the state, the numeric result, the responses and the body. The test keeps its own
 * references to request and handler through small wrappers, so both can still be read after the
 * sending job has let go of them. A few tests drive the buffer, redirect and status helpers
 * directly, where exact sizes and counts matter. The WebRequestManager tests use no fixture,
 * because they bring the module up and down themselves and count its references.
 */
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// Builds the bytes that the server's /bytes/n bodies are compared with. Byte i is (7i + 3) mod
// 251, so the run starts 3, 10, 17 and wraps at index 36, where 255 becomes 4. It repeats after
// 251 bytes, which is no power of two, so a block lost or repeated at a buffer boundary such as
// 4096 changes the content.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (uint8_t)((i * 7 + 3) % 251);
    return bytes;
}

// The caller owns the returned reference and has to release it; the tests below hand it to
// HandlerRef for that.
DownloadHandlerBuffer* NewBuffer()
{
    return ORVEL_NEW(DownloadHandlerBuffer, kMemWebRequest)();
}

// Holds the test's own reference to a request and drops it at the end.
struct RequestRef
{
    OrvelWebRequest* request;
    explicit RequestRef(OrvelWebRequest* r) : request(r) {}
    ~RequestRef()
    {
        // A null request is accepted here, so a test can still assert on the pointer after
        // wrapping it. The arrow operator makes no such check.
        if (request != nullptr)
            request->Release();
    }
    OrvelWebRequest* operator->() const { return request; }
};

// Takes over one reference and drops it at scope end. The handler must not be null, and the
// wrapper must not be copied, since the copy would release the same reference again. Tests declare
// it before the RequestRef, so the request is released first.
template<class T> struct HandlerRef
{
    T* handler;
    explicit HandlerRef(T* h) : handler(h) {}
    ~HandlerRef() { handler->Release(); }
    T* operator->() const { return handler; }
};
}

class WebRequestTests : public WebRequestFixture
{
};

TEST_F(WebRequestTests, GetIntoBufferReservesTheAnnouncedLength)
{
    HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
    RequestRef request(MakeRequest(Url("/bytes/1000"), buffer.handler));
    ASSERT_NE(nullptr, request.request);
    ASSERT_TRUE(SendAndWait(request.request));
    EXPECT_EQ(kWebRequestStateDone, request->GetState());
    EXPECT_EQ(0, request->GetResult());
    EXPECT_EQ(200, request->GetResponseCode());
    std::vector<uint8_t> expected = Pattern(1000);
    ASSERT_EQ(1000u, buffer->GetLength());
    EXPECT_EQ(0, memcmp(expected.data(), buffer->GetBytes(), 1000));
    // The capacity equals the announced length exactly. A buffer grown piece by piece could end at
    // a different size.
    EXPECT_EQ(1000u, buffer->GetMemorySize());
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_FLOAT_EQ(1.0f, buffer->GetProgress());
}

// Neither mode gives the handler a total in advance, so the buffer has to grow as pieces arrive.
// The capacity is not checked, because it depends on how the transfer happened to be split.
TEST_F(WebRequestTests, BodiesWithoutLengthAndChunked)
{
    for (const char* mode : { "chunked", "close" })
    {
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url(std::string("/bytes/50000?mode=") + mode), buffer.handler));
        ASSERT_TRUE(SendAndWait(request.request)) << mode;
        EXPECT_EQ(kWebRequestStateDone, request->GetState()) << mode;
        std::vector<uint8_t> expected = Pattern(50000);
        ASSERT_EQ(50000u, buffer->GetLength()) << mode;
        EXPECT_EQ(0, memcmp(expected.data(), buffer->GetBytes(), 50000)) << mode;
        EXPECT_EQ(50000u, buffer->GetReceivedBytes());
    }
}

TEST_F(WebRequestTests, BufferHandlerProgressAndGrowth)
{
    // The handler is fed by hand, without a request, so the size of each piece is known and the
    // resulting capacities can be checked exactly.
    DownloadHandlerBuffer buffer;
    // With nothing announced and nothing received there is no ratio to compute, and the progress
    // reads one half. The same value further down is a real ratio, 500 of 1000 bytes.
    EXPECT_FLOAT_EQ(0.5f, buffer.GetProgress());
    buffer.OnReceiveContentLength(1000);
    EXPECT_EQ(1000u, buffer.GetMemorySize());
    std::vector<uint8_t> bytes = Pattern(1000);
    EXPECT_EQ(500u, buffer.OnReceiveData(bytes.data(), 500));
    EXPECT_FLOAT_EQ(0.5f, buffer.GetProgress());

    // Growth takes the larger of twice the capacity and the length needed. The first 100 bytes
    // give a capacity of 100; 10 more need 110 and get 200; 500 more need 610, which is above 400,
    // so the capacity becomes 610.
    DownloadHandlerBuffer unannounced;
    unannounced.OnReceiveData(bytes.data(), 100);
    EXPECT_EQ(100u, unannounced.GetMemorySize());
    EXPECT_FLOAT_EQ(1.0f, unannounced.GetProgress());
    unannounced.OnReceiveData(bytes.data(), 10);
    EXPECT_EQ(200u, unannounced.GetMemorySize()); // twice the capacity
    unannounced.OnReceiveData(bytes.data(), 500);
    EXPECT_EQ(610u, unannounced.GetMemorySize()); // the new length, larger than twice

    // An announced length above the cap is not reserved up front.
    DownloadHandlerBuffer huge;
    // One byte over the cap is the smallest length that is refused. Skipping the reservation must
    // not count as a failed allocation, because the body may still arrive and grow the buffer in
    // the normal way.
    huge.OnReceiveContentLength(kMaxAnnouncedReserve + 1);
    EXPECT_EQ(0u, huge.GetMemorySize());
    EXPECT_FALSE(huge.HasFailedAllocation());
}

TEST_F(WebRequestTests, RedirectLimit)
{
    struct Case
    {
        uint32_t limit;
        int chain;
        int state;
        WebError result;
    };
    // The limit is the number of redirects that may be followed: with 3, a chain of 3 arrives and
    // a chain of 4 fails with result 18. A limit of 0 means unbounded, and 40 is chosen to lie
    // above the default of 32, so falling back to the default would show. The last row checks the
    // boundary of 32 itself.
    const Case cases[] = {
        { 3, 4, kWebRequestStateFailed, 18 },
        { 3, 3, kWebRequestStateDone, 0 },
        { 0, 40, kWebRequestStateDone, 0 },
        { 32, 33, kWebRequestStateFailed, 18 },
    };
    for (const Case& c : cases)
    {
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/redirect/" + std::to_string(c.chain)), buffer.handler));
        EXPECT_EQ(0, request->SetRedirectLimit(c.limit));
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_EQ(c.state, request->GetState()) << c.limit << " " << c.chain;
        EXPECT_EQ(c.result, request->GetResult()) << c.limit << " " << c.chain;
        if (c.result == 0)
        {
            EXPECT_EQ("end of chain", BodyText(buffer.handler));
            // Every redirect answer counts as a response, and so does the final one: a chain of 3
            // gives 4 responses, a chain of 40 gives 41.
            EXPECT_EQ((size_t)c.chain + 1, request->GetResponseCount());
        }
        else
        {
            EXPECT_STREQ("Redirect limit exceeded", GetWebErrorString(request->GetResult()));
            EXPECT_EQ("", BodyText(buffer.handler)); // redirect bodies never reach the handler
        }
    }
}

TEST_F(WebRequestTests, RedirectHelperRules)
{
    // The default allowance is 32. The four codes that follow are not treated as redirects: they
    // return 0 and leave the count at zero.
    RedirectHelper helper;
    EXPECT_EQ(32u, helper.GetRedirectsRemaining());
    EXPECT_EQ(0, helper.OnRedirect(304));
    EXPECT_EQ(0, helper.OnRedirect(306));
    EXPECT_EQ(0, helper.OnRedirect(200));
    EXPECT_EQ(0, helper.OnRedirect(308));
    EXPECT_EQ(0u, helper.GetRedirectCount());
    EXPECT_EQ(0, helper.SetRedirectLimit(1));
    // This redirect uses up the limit of 1, so the next one returns 18. From then on a limit can
    // no longer be set, not even the same one again.
    EXPECT_EQ(0, helper.OnRedirect(301));
    EXPECT_EQ(18, helper.OnRedirect(307));
    EXPECT_EQ(29, helper.SetRedirectLimit(1)); // the count already exceeds it
    // Once the limit is passed the remainder reads 0 and does not wrap around to a huge unsigned
    // number.
    EXPECT_EQ(0u, helper.GetRedirectsRemaining());
    EXPECT_EQ(29, helper.SetRedirectLimit(0)); // also for the unbounded limit
    RedirectHelper fresh;
    EXPECT_EQ(0, fresh.SetRedirectLimit(0));
    // An unbounded limit is reported as the largest 32-bit value, not as the 0 that was set.
    EXPECT_EQ(0xFFFFFFFFu, fresh.GetRedirectsRemaining());

    StatusHelper status;
    EXPECT_TRUE(status.IsComplete()); // 0 included
    // After these codes another response is still to come: either the answer following an interim
    // 1xx, or the target of a redirect.
    const long long notComplete[] = { 100, 101, 300, 301, 302, 303, 305, 307 };
    for (long long code : notComplete)
    {
        status.SetStatusCode(code);
        EXPECT_FALSE(status.IsComplete()) << code;
    }
    // 304, 306 and 308 lie in the 3xx range but count as final answers, just like 200 and 404.
    // Code that tests only for the 3xx range would go wrong on them.
    for (long long code : { 304LL, 306LL, 308LL, 200LL, 404LL })
    {
        status.SetStatusCode(code);
        EXPECT_TRUE(status.IsComplete()) << code;
        EXPECT_FALSE(status.IsRedirect()) << code;
    }
    // 400 is the lowest status of the HTTP error ranges, so it checks their lower edge.
    status.SetStatusCode(400);
    EXPECT_TRUE(status.IsError());
}

TEST_F(WebRequestTests, LowercaseLocationMissingLocationAnd306)
{
    {
        // The header name arrives in lower case here. The redirect must still be followed, which
        // shows in the final 200 and its 10 bytes.
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/lowerlocation"), buffer.handler));
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_EQ(kWebRequestStateDone, request->GetState());
        EXPECT_EQ(10u, buffer->GetLength());
        EXPECT_EQ(200, request->GetResponseCode());
    }
    {
        // A redirect status without a target cannot be followed, so the request fails with 30 and
        // does not pass the redirect off as the final answer.
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/nolocation"), buffer.handler));
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_EQ(kWebRequestStateFailed, request->GetState());
        EXPECT_EQ(30, request->GetResult());
        EXPECT_STREQ("Encountered invalid redirect (missing Location header?)", GetWebErrorString(30));
    }
    {
        // The server offers a Location along with the 306, and it must be ignored: there is a
        // single response, and the body is the one of the 306 itself, not the 10 bytes of the
        // target.
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/status/306?location=/bytes/10"), buffer.handler));
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_EQ(kWebRequestStateDone, request->GetState());
        EXPECT_EQ(306, request->GetResponseCode());
        EXPECT_EQ(1u, request->GetResponseCount());
        EXPECT_EQ("status 306", BodyText(buffer.handler));
    }
    {
        // This request is made without a download handler, so only the state and the status code
        // can be checked.
        RequestRef request(MakeRequest(Url("/status/404")));
        ASSERT_TRUE(SendAndWait(request.request));
        // An HTTP error status is a complete exchange, not a failed request.
        EXPECT_EQ(kWebRequestStateDone, request->GetState());
        EXPECT_EQ(404, request->GetResponseCode());
    }
}

TEST_F(WebRequestTests, EtagNotModifiedIsComplete)
{
    RequestRef request(MakeRequest(Url("/etag")));
    // The quotes are part of an entity tag, so they have to be in the header value as well.
    ASSERT_EQ(0, request->SetRequestHeader("If-None-Match", "\"v1\""));
    ASSERT_TRUE(SendAndWait(request.request));
    EXPECT_EQ(kWebRequestStateDone, request->GetState());
    EXPECT_EQ(304, request->GetResponseCode());
    EXPECT_EQ(1u, request->GetResponseCount());
    // The two lookups differ in case on purpose, since header names are matched without regard to
    // it. The assertion also guards the dereference on the next line.
    ASSERT_NE(nullptr, request->GetResponseHeader("etag"));
    EXPECT_EQ("\"v1\"", *request->GetResponseHeader("ETag"));
}

TEST_F(WebRequestTests, RequestHeadersSeenByTheServer)
{
    HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
    RequestRef request(MakeRequest(Url("/echo"), buffer.handler));
    EXPECT_EQ(0, request->SetRequestHeader("X-Custom", "one"));
    // The agent string belongs to the system. Setting it is refused with 34 in any spelling of the
    // name tried here, and the echo below confirms that the built-in value was sent and not
    // "mine".
    EXPECT_EQ(34, request->SetRequestHeader("user-agent", "mine"));
    EXPECT_STREQ("Cannot override system-specified headers", GetWebErrorString(34));
    ASSERT_TRUE(SendAndWait(request.request));
    std::string echo = BodyText(buffer.handler);
    EXPECT_NE(std::string::npos, echo.find("\"method\": \"GET\"")) << echo;
    EXPECT_TRUE(EchoHasHeader(echo, "X-Orvel-Version", kOrvelWebVersionString)) << echo;
    EXPECT_TRUE(EchoHasHeader(echo, "X-Custom", "one")) << echo;
    EXPECT_TRUE(EchoHasHeader(echo, "User-Agent", std::string("OrvelPlayer/") + kOrvelWebVersionString +
                                                      " (OrvelWebRequest/1.0, libcurl/7.38.0-DEV)"))
        << echo;
    // The empty Expect line keeps libcurl from sending any Expect header.
    EXPECT_FALSE(EchoHasHeaderName(echo, "Expect")) << echo;
    // Once sent, the headers cannot change.
    EXPECT_EQ(31, request->SetRequestHeader("X-Late", "1"));
}

TEST_F(WebRequestTests, PostContentTypeRules)
{
    struct Case
    {
        const char* handlerType;
        const char* scriptType;
        const char* sent;
    };
    // The content type is chosen in order of precedence: a header set by the script wins, then the
    // type of the upload handler, and if that is empty the generic binary type is sent.
    const Case cases[] = {
        { "", nullptr, "application/octet-stream" },
        { "text/plain", nullptr, "text/plain" },
        { "text/plain", "application/json", "application/json" },
    };
    for (const Case& c : cases)
    {
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/echo"), buffer.handler));
        request->SetMethod(kHttpVerbPOST);
        const char body[] = "payload-bytes";
        // The length leaves out the terminating zero of the array: 14 bytes in memory, 13 sent.
        // With the zero included, the echoed body would not match.
        UploadHandlerRaw* upload = ORVEL_NEW(UploadHandlerRaw, kMemWebRequest)(body, sizeof(body) - 1);
        upload->SetContentType(c.handlerType);
        request->SetUploadHandler(upload);
        // The request keeps the upload handler alive until the transfer is over, so the test can
        // drop its own reference before sending. Without this release the handler would leak.
        upload->Release();
        if (c.scriptType != nullptr)
        {
            ASSERT_EQ(0, request->SetRequestHeader("Content-Type", c.scriptType));
        }
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_EQ(kWebRequestStateDone, request->GetState());
        std::string echo = BodyText(buffer.handler);
        EXPECT_NE(std::string::npos, echo.find("\"method\": \"POST\"")) << echo;
        EXPECT_TRUE(EchoHasHeader(echo, "Content-Type", c.sent)) << echo;
        EXPECT_NE(std::string::npos, echo.find("\"body\": \"payload-bytes\"")) << echo;
        // The upload goes out chunked even though its length was given to the handler at
        // construction.
        EXPECT_TRUE(EchoHasHeader(echo, "Transfer-Encoding", "chunked")) << echo;
    }
}

TEST_F(WebRequestTests, PutHeadAndCustomMethods)
{
    {
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/echo"), buffer.handler));
        request->SetMethod(kHttpVerbPUT);
        UploadHandlerRaw* upload = ORVEL_NEW(UploadHandlerRaw, kMemWebRequest)("abc", 3);
        request->SetUploadHandler(upload);
        upload->Release();
        ASSERT_TRUE(SendAndWait(request.request));
        std::string echo = BodyText(buffer.handler);
        EXPECT_NE(std::string::npos, echo.find("\"method\": \"PUT\"")) << echo;
        EXPECT_NE(std::string::npos, echo.find("\"body\": \"abc\"")) << echo;
    }
    {
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/echo"), buffer.handler));
        // The custom verb takes its name from the call below, and both are needed: an empty name
        // makes the request fail, as InvalidMethods shows.
        request->SetMethod(kHttpVerbCUSTOM);
        request->SetCustomMethod("DELETE");
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_NE(std::string::npos, BodyText(buffer.handler).find("\"method\": \"DELETE\""));
    }
    {
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/bytes/100"), buffer.handler));
        // A HEAD answer carries no body. A GET for the same path would bring 100 bytes, so the
        // length of 0 proves that the method was honoured and that the transfer still ended
        // without waiting for data.
        request->SetMethod(kHttpVerbHEAD);
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_EQ(kWebRequestStateDone, request->GetState());
        EXPECT_EQ(200, request->GetResponseCode());
        EXPECT_EQ(0u, buffer->GetLength());
    }
}

TEST_F(WebRequestTests, InvalidMethods)
{
    struct Case
    {
        int method;
        const char* custom;
    };
    // Two numbers that are no valid verb, and the custom verb without a name. All three end with
    // the same result, 36.
    const Case cases[] = { { 5, "" }, { -1, "" }, { kHttpVerbCUSTOM, "" } };
    for (const Case& c : cases)
    {
        HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
        RequestRef request(MakeRequest(Url("/echo"), buffer.handler));
        request->SetMethod(c.method);
        request->SetCustomMethod(c.custom);
        // The bad verb shows only on the finished request. Sending is still accepted, so callers
        // have to look at the state and the result.
        ASSERT_TRUE(SendAndWait(request.request));
        EXPECT_EQ(kWebRequestStateFailed, request->GetState());
        EXPECT_EQ(36, request->GetResult()) << c.method;
    }
    EXPECT_STREQ("Invalid HTTP Method", GetWebErrorString(36));
}

TEST_F(WebRequestTests, Timeouts)
{
    HandlerRef<DownloadHandlerBuffer> buffer(NewBuffer());
    RequestRef request(MakeRequest(Url("/slow/3000"), buffer.handler));
    // 700 ms is deliberately not a whole second. The lower bound of 0.9 seconds checked below
    // holds only if the value is rounded up to one second. Applied as given it would end near 0.7,
    // and cut down to 0 it would mean no limit, so the request would succeed after three seconds.
    request->SetTimeoutMs(700);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendAndWait(request.request));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    EXPECT_EQ(14, request->GetResult());
    EXPECT_STREQ("Request timeout", GetWebErrorString(14));
    // A one-second transfer limit: well before the server's three seconds.
    EXPECT_GE(seconds, 0.9);

    HandlerRef<DownloadHandlerBuffer> slowBuffer(NewBuffer());
    RequestRef unlimited(MakeRequest(Url("/slow/1200"), slowBuffer.handler));
    // Zero turns the limit off. The answer takes 1.2 seconds, longer than the one-second limit
    // above, so it arrives only if no such limit applies.
    unlimited->SetTimeoutMs(0);
    ASSERT_TRUE(SendAndWait(unlimited.request));
    EXPECT_EQ(kWebRequestStateDone, unlimited->GetState());
    EXPECT_EQ("slow", BodyText(slowBuffer.handler));
}

namespace
{
// Records how a handler was told the request ended.
class AbortRecordingBuffer : public DownloadHandlerBuffer
{
public:
    // The counters are atomic because the worker running the transfer changes them while the test
    // thread polls them.
    std::atomic<int> aborts{ 0 };
    std::atomic<int> completions{ 0 };
    std::atomic<size_t> received{ 0 };
    size_t OnReceiveData(const void* data, size_t length) override
    {
        // Counted before the base class stores the data, so the figure is the number of bytes
        // offered, whatever the base accepts.
        received += length;
        return DownloadHandlerBuffer::OnReceiveData(data, length);
    }
    // Only counted, not passed on to the base class, unlike the completion below.
    void OnAbort() override { ++aborts; }
    void OnCompleteContent() override
    {
        ++completions;
        DownloadHandlerBuffer::OnCompleteContent();
    }
};
}

TEST_F(WebRequestTests, AbortDuringTransfer)
{
    AbortRecordingBuffer* handler = ORVEL_NEW(AbortRecordingBuffer, kMemWebRequest)();
    HandlerRef<AbortRecordingBuffer> ref(handler);
    RequestRef request(MakeRequest(Url("/stream/400000"), handler));
    OrvelWebRequestAsyncOperation* operation = request->Send();
    ASSERT_NE(nullptr, operation);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits for the first bytes, so that the abort hits a running transfer and not one that has
    // yet to start. The deadline keeps a broken transfer from hanging the test run.
    while (handler->received.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(handler->received.load(), 0u);
    request->InternalAbort();
    // Being done is not enough, as the job may still hold the request. Two references remain while
    // the test keeps both the request and its operation; a third one is the job's.
    while (!(request->IsDone() && request->GetRefCount() == 2) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    WebError result = request->GetResult();
    // Both results are correct, depending on where the abort takes effect: 17 is the abort itself,
    // 11 is what a transfer reports when its data is not taken.
    EXPECT_TRUE(result == 17 || result == 11) << result;
    // A handler is told of exactly one ending. An abort must not be followed or preceded by a
    // completion.
    EXPECT_EQ(1, handler->aborts.load());
    EXPECT_EQ(0, handler->completions.load());
    EXPECT_FLOAT_EQ(operation->GetProgress(), handler->GetProgress());
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}

namespace
{
// What the coroutine clean-up of a waiting script saw when the job resumed it.
std::atomic<int> sResumedWithHandlerEnded{ -1 };
// Points at the flag of the handler in the current case. It has to be set before that handler is
// released and stay valid until the callback has run, because RecordResume reads through it
// without a null check.
std::atomic<bool>* sHeldHandlerEnded = nullptr;
// Fills the required callback slot. The test records the clean-up callback instead.
void NoResume(Object*, void*) {}
// Stores 1 if the handler had ended when the job called back and 0 if the call came too early. The
// initial -1 remains if no call came at all.
void RecordResume(void*)
{
    sResumedWithHandlerEnded = sHeldHandlerEnded->load() ? 1 : 0;
}
}

TEST_F(WebRequestTests, TheRequestIsDoneOnlyOnceItsHandlerHasEnded)
{
    // A script resumed after waiting on the request, or one that reads isDone,
    // must find what the handler made of the body (its done flag, a texture, a
    // bundle), and a failed request's handler must already have been aborted.
    struct Case
    {
        const char* name;
        std::string url;
        int endState;
    };
    // The second URL has a scheme that cannot be transferred, so no body arrives and the handler
    // is held in its abort, not in its completion. Both endings must delay the done state alike.
    const Case cases[] = {
        { "success", Url("/bytes/10"), kWebRequestStateDone },
        { "failure", "nope://x", kWebRequestStateFailed },
    };
    for (const Case& c : cases)
    {
        typedef HeldEndHandler<DownloadHandlerBuffer> HeldBuffer;
        HeldBuffer* handler = ORVEL_NEW(HeldBuffer, kMemWebRequest)();
        HandlerRef<DownloadHandler> ref(handler);
        RequestRef request(MakeRequest(c.url, handler));
        OrvelWebRequestAsyncOperation* operation = request->Send();
        ASSERT_NE(nullptr, operation) << c.name;
        // From here the worker is stuck inside the handler's ending until the test sets the
        // released flag, so the checks below look at a state that cannot change under them.
        ASSERT_TRUE(WaitUntil([&] { return handler->entered.load(); })) << c.name;
        // The transfer is over but the handler has not finished: still sending.
        EXPECT_EQ(kWebRequestStateSending, request->GetState()) << c.name;
        EXPECT_FALSE(request->IsDone()) << c.name;
        EXPECT_FALSE(operation->IsDone()) << c.name;
        EXPECT_FALSE(handler->IsDone()) << c.name;
        // A coroutine waiting on the operation is resumed after the handler ended.
        sResumedWithHandlerEnded = -1;
        sHeldHandlerEnded = &handler->ended;
        operation->SetCoroutineCallback(&NoResume, nullptr, nullptr, &RecordResume);
        // Must come after the recorder is reset and registered. Released any earlier, the job
        // could call back before there was anything to record it.
        handler->released = true;

        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); })) << c.name;
        EXPECT_TRUE(handler->ended.load()) << c.name;
        EXPECT_EQ(c.endState, request->GetState()) << c.name;
        // Only a completed handler reports itself done. One that was aborted has ended too, but
        // its own flag stays false.
        EXPECT_EQ(c.endState == kWebRequestStateDone, handler->IsDone()) << c.name;
        // The job has ended once it dropped its reference (a resumption
        // scheduled on the engine's queue runs as a main-thread job).
        ASSERT_TRUE(WaitUntil([&] {
            while (ExecuteOneJobInMainThread())
            {
            }
            return request->GetRefCount() == 2;
        })) << c.name;
        EXPECT_EQ(1, sResumedWithHandlerEnded.load()) << c.name;
        // Cleared only now that the job has gone, since the callback may read the pointer until
        // then.
        sHeldHandlerEnded = nullptr;
        operation->Release();
    }
}

TEST_F(WebRequestTests, AbortBeforeSendingAndSendingTwice)
{
    RequestRef request(MakeRequest(Url("/bytes/10")));
    // An abort ahead of the send is remembered. The send is still accepted, but the request ends
    // with 17 and without a single response.
    request->InternalAbort();
    ASSERT_TRUE(SendAndWait(request.request));
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    EXPECT_EQ(17, request->GetResult());
    EXPECT_EQ(0u, request->GetResponseCount());
    WebError error = 0;
    // A request can be sent only once, even if that attempt failed. The second call returns null
    // and reports 35 through the argument, so there is no operation to release.
    EXPECT_EQ(nullptr, request->Send(&error));
    EXPECT_EQ(35, error);
}

TEST_F(WebRequestTests, ConnectionRefusedAndBadUrl)
{
    // A port of this machine that nothing listens on: bind one, then close it.
    WebTestServer closed;
    ASSERT_TRUE(closed.Start());
    // The URL has to be taken before Stop, which resets the port to 0.
    std::string url = closed.Url("/bytes/1");
    closed.Stop();
    RequestRef refused(MakeRequest(url));
    ASSERT_TRUE(SendAndWait(refused.request));
    EXPECT_EQ(kWebRequestStateFailed, refused->GetState());
    EXPECT_EQ(8, refused->GetResult());

    RequestRef bad(MakeRequest("nope://x"));
    ASSERT_TRUE(SendAndWait(bad.request));
    EXPECT_EQ(kWebRequestStateFailed, bad->GetState());
    // libcurl's unsupported-protocol result has no entry of its own in the
    // mapping: it reads as an unknown error.
    EXPECT_EQ(2, bad->GetResult());
}

TEST_F(WebRequestTests, HttpsToSelfSignedServerIsACertificateError)
{
    WebTestServer tls;
    // Start creates a certificate that is signed by itself. Nothing in this test tells the request
    // to accept it, so verification must fail and no response is read.
    ASSERT_TRUE(tls.Start(true));
    RequestRef request(MakeRequest(tls.Url("/bytes/10")));
    ASSERT_TRUE(SendAndWait(request.request));
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    EXPECT_EQ(25, request->GetResult());
    EXPECT_STREQ("SSL CA certificate error", GetWebErrorString(request->GetResult()));
}

TEST(WebRequestManager, CreatingBeforeInitialisationFails)
{
    // Holds only if the tests that ran before left the module shut down. Otherwise the creation
    // below could succeed and the failure would be misleading.
    ASSERT_FALSE(OrvelWebRequestManager::IsInitialized());
    // Has to exist before the call, as it is there to catch the message that the call logs.
    WebLogRecorder log;
    EXPECT_EQ(nullptr, OrvelWebRequestManager::CreateOrvelWebRequest());
    EXPECT_TRUE(log.Contains("Cannot create web request without initializing the system"));
}

TEST(WebRequestManager, LibraryReferenceCountAndCleanupAbortsSendingRequests)
{
    WebTestServer server;
    ASSERT_TRUE(server.Start());
    // Keeps a proxy set in the surrounding environment from catching the request meant for the
    // local server. It is in place before the module starts.
    ScopedEnv noProxy("http_proxy", nullptr);
    EXPECT_EQ(0, OrvelWebRequestManager::GetCurlRefCount());
    InitializeOrvelWebRequestModule();
    EXPECT_EQ(1, OrvelWebRequestManager::GetCurlRefCount());
    OrvelWebRequestManager::InitializationCallback();
    OrvelWebRequest* request = OrvelWebRequestManager::CreateOrvelWebRequest();
    ASSERT_NE(nullptr, request);
    // The module, the registration and the transport.
    EXPECT_EQ(3, OrvelWebRequestManager::GetCurlRefCount());
    EXPECT_EQ(1u, OrvelWebRequestManager::GetRequestCount());
    // The body is large enough that the request should still be sending when the clean-up begins,
    // which is the case under test.
    request->SetUrl(server.Url("/stream/2000000"));
    OrvelWebRequestAsyncOperation* operation = request->Send();
    ASSERT_NE(nullptr, operation);
    // Clean-up aborts the sending request and joins the workers.
    CleanupOrvelWebRequestModule();
    // No waiting is needed here: the clean-up has joined the workers by the time it returns, so
    // the request is already in its final state.
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    // The clean-up gave back only the module's own reference, taking the count from 3 to 2. The
    // other two live as long as the request, so the count reaches 0 only after the releases below.
    EXPECT_EQ(2, OrvelWebRequestManager::GetCurlRefCount());
    operation->Release();
    request->Release();
    EXPECT_EQ(0u, OrvelWebRequestManager::GetRequestCount());
    EXPECT_EQ(0, OrvelWebRequestManager::GetCurlRefCount());
}

TEST(WebRequestManager, SendWithoutJobQueueFailsWithoutRunning)
{
    // Unlike the test before, InitializationCallback is not called, so requests can be created but
    // there is no job queue to run them on.
    InitializeOrvelWebRequestModule();
    OrvelWebRequest* request = OrvelWebRequestManager::CreateOrvelWebRequest();
    ASSERT_NE(nullptr, request);
    request->SetUrl("http://127.0.0.1:1/");
    WebError error = 0;
    // The failure is reported at once and in three ways: a null operation, error 3 and the failed
    // state. Nothing connects, so the address needs no server behind it.
    EXPECT_EQ(nullptr, request->Send(&error));
    EXPECT_EQ(3, error);
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    request->Release();
    CleanupOrvelWebRequestModule();
    EXPECT_EQ(0, OrvelWebRequestManager::GetCurlRefCount());
}

TEST_F(WebRequestTests, FileHandlerWritesTheBody)
{
    // Declared before the handler so that it outlives the handler that writes into it.
    const testsupport::TemporaryFolder folder("orvel-web-vfs");
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder / "body.bin";
    DownloadHandlerVFS* handler = ORVEL_NEW(DownloadHandlerVFS, kMemWebRequest)();
    HandlerRef<DownloadHandlerVFS> ref(handler);
    ASSERT_TRUE(handler->Init(path.c_str()));
    EXPECT_FLOAT_EQ(0.5f, handler->GetProgress());
    RequestRef request(MakeRequest(Url("/bytes/70000"), handler));
    ASSERT_TRUE(SendAndWait(request.request));
    EXPECT_EQ(kWebRequestStateDone, request->GetState());
    EXPECT_EQ(70000u, handler->GetLength());
    // The body is in the file and not in memory, so there is a length but no pointer to the bytes.
    // Callers must not take the null for an empty body.
    EXPECT_EQ(nullptr, handler->GetBytes());
    EXPECT_FLOAT_EQ(1.0f, handler->GetProgress());
    // Read while the handler still exists: the whole body must have reached the file when the
    // request is done, not when the handler is destroyed.
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    // Larger than the body on purpose, so that surplus bytes in the file would show as a count
    // above 70000.
    std::vector<uint8_t> written(80000);
    size_t n = fread(written.data(), 1, written.size(), file);
    fclose(file);
    ASSERT_EQ(70000u, n);
    written.resize(n);
    EXPECT_EQ(Pattern(70000), written);

    // Without a locked file the handler takes nothing and the transfer fails.
    DownloadHandlerVFS* unopened = ORVEL_NEW(DownloadHandlerVFS, kMemWebRequest)();
    HandlerRef<DownloadHandlerVFS> unopenedRef(unopened);
    RequestRef failing(MakeRequest(Url("/bytes/10"), unopened));
    ASSERT_TRUE(SendAndWait(failing.request));
    EXPECT_EQ(kWebRequestStateFailed, failing->GetState());
    EXPECT_EQ(11, failing->GetResult());
}

namespace
{
// A handler that cannot make room for the body.
class NoRoomBuffer : public DownloadHandlerBuffer
{
public:
    size_t OnReceiveData(const void*, size_t) override
    {
        // The flag makes the difference. Taking no bytes ends a transfer with 11, as for the
        // unopened file handler above; with the flag set the same refusal is reported as 13, out
        // of memory.
        m_FailedAllocation = true;
        return 0;
    }
};
}

TEST_F(WebRequestTests, HandlerWithoutRoomEndsWithOutOfMemory)
{
    NoRoomBuffer* handler = ORVEL_NEW(NoRoomBuffer, kMemWebRequest)();
    HandlerRef<NoRoomBuffer> ref(handler);
    RequestRef request(MakeRequest(Url("/bytes/5000"), handler));
    ASSERT_TRUE(SendAndWait(request.request));
    EXPECT_EQ(kWebRequestStateFailed, request->GetState());
    EXPECT_EQ(13, request->GetResult());
    EXPECT_STREQ("Out of memory", GetWebErrorString(13));
}

TEST_F(WebRequestTests, BufferProgressReadDuringATransferStaysConsistent)
{
    // Unannounced (chunked) bytes make the worker grow the buffer while this
    // thread reads the progress and sizes.
    for (const char* mode : { "length", "chunked" })
    {
        // Released by hand at the end of each round, after the request, in place of the wrappers
        // used elsewhere.
        DownloadHandlerBuffer* buffer = ORVEL_NEW(DownloadHandlerBuffer, kMemWebRequest)();
        const std::string url = Server().Url(std::string("/bytes/4194304?mode=") + mode);
        OrvelWebRequest* request = MakeRequest(url, buffer);
        ASSERT_NE(nullptr, request);
        WebError error = 0;
        OrvelWebRequestAsyncOperation* operation = request->Send(&error);
        ASSERT_NE(nullptr, operation);
        float highest = 0.0f;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The loop does not sleep, so that the reads come as often as possible and are likely to
        // meet the buffer while it grows.
        while (!request->IsDone() && std::chrono::steady_clock::now() < deadline)
        {
            const float progress = buffer->GetProgress();
            highest = progress > highest ? progress : highest;
            (void)buffer->GetMemorySize();
            OrvelWebRequestManager::InvokeScriptHandlers();
        }
        // A received count read against an outdated size would push the ratio above 1: 200 bytes
        // over an old capacity of 100 would give 2.
        EXPECT_LE(highest, 1.0f) << mode;
        // Ends the test if the loop stopped at the deadline, because the length below is final
        // only once the request is done.
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(4194304u, buffer->GetLength()) << mode;
        operation->Release();
        request->Release();
        buffer->Release();
    }
}

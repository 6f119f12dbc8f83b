// Feeds a response (headers, then body) the way libcurl would hand it over:
// one header line at a time into a response's header store, the status line
// into its status, and the body in pieces of input-chosen sizes into the
// buffer, script and asset-bundle download handlers and into a web stream,
// each bundle reader once without and once with a bundle cache entry (the
// caching root lies in a scratch HOME, and every run replaces the same
// entry). No socket is involved.
//
// Input: one byte that seeds the piece sizes, then the response text; the
// header block ends at the first empty line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/WebRequest/ResponseHelper.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
class CountingReceiver : public DownloadHandlerScriptReceiver
{
public:
    size_t bytes = 0;
    bool ReceiveData(uint8_t*, int length) override
    {
        bytes += (size_t)length;
        return true;
    }
};

std::string gResponseScratch;

void RemoveResponseFuzzScratch()
{
    testsupport::RemoveTree(gResponseScratch);
}

/// The bundle cache lives under a scratch HOME that goes when the process ends.
bool InitializeResponseFuzz()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    // Bundles that are not cached are converted into the memory file system.
    FileSystem::Start();
    gResponseScratch = testsupport::MakeTemporaryFolder("orvel-response-fuzz");
    if (gResponseScratch.empty())
        abort();
    std::atexit(&RemoveResponseFuzzScratch);
    const std::string home = gResponseScratch + "/home";
    mkdir(home.c_str(), 0755);
    setenv("HOME", home.c_str(), 1);
    GetCachingManager().SetCurrentCache("Fuzz/Responses", 4 << 20);
    return true;
}

long long ParseStatus(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") != 0)
        return 0;
    size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return 0;
    return strtoll(line.c_str() + blank + 1, nullptr, 10);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeResponseFuzz();
    (void)initialized;
    InitializeOrvelWebStreams();
    if (size == 0)
        return 0;
    uint32_t seed = data[0] | 1u;
    const char* text = (const char*)data + 1;
    const size_t length = size - 1;

    const char* end = text + length;
    const char* bodyStart = end;
    for (const char* p = text; p + 3 < end; ++p)
    {
        if (memcmp(p, "\r\n\r\n", 4) == 0)
        {
            bodyStart = p + 4;
            break;
        }
    }

    // Header lines one at a time, as the header callback receives them.
    ResponseHelper response;
    HeaderHelper whole;
    whole.SetAllHeaders(text, (size_t)(bodyStart - text));
    const char* line = text;
    bool first = true;
    while (line < bodyStart)
    {
        const char* next = line;
        while (next < bodyStart && *next != '\n')
            ++next;
        if (next < bodyStart)
            ++next;
        if (first)
        {
            response.status.SetStatusCode(ParseStatus(std::string(line, (size_t)(next - line))));
            first = false;
        }
        response.headers.SetAllHeaders(line, (size_t)(next - line));
        line = next;
    }
    (void)response.status.IsComplete();
    (void)response.status.IsRedirect();
    (void)response.headers.GetAllHeaders();
    for (const auto& entry : response.headers.GetMap())
    {
        (void)HttpHelper::IsHeaderNameValid(entry.first);
        (void)HttpHelper::IsHeaderValueValid(entry.second, HttpHelper::IsCommentAllowedInHeader(entry.first));
        HeaderHelper validated;
        (void)validated.Set(entry.first, entry.second);
    }

    // The body in pieces.
    DownloadHandlerBuffer buffer;
    DownloadHandlerScript script;
    CountingReceiver receiver;
    script.OnBindScriptingObject(&receiver);
    uint8_t array[7];
    script.SetPreallocatedBuffer(array, sizeof(array));
    DownloadHandlerAssetBundle* bundle = ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)("fuzz://bundle", 0u);
    bundle->Prepare();
    OrvelWebStream* stream = ORVEL_NEW(OrvelWebStream, kMemFile)("fuzz://stream", Hash128(), 0, false);
    stream->Retain();
    static const Hash128 version = StringToHash128("00112233445566778899aabbccddeeff");
    DownloadHandlerAssetBundle* cachedBundle =
        ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)("http://127.0.0.1/fuzz/cached", version, 0u);
    // A stored entry of an earlier run is served without an exchange.
    const bool cachedBundleStreams = cachedBundle->Prepare() == 0;
    OrvelWebStream* cachedStream =
        ORVEL_NEW(OrvelWebStream, kMemFile)("http://127.0.0.1/fuzz/stream", version, 0, true);
    cachedStream->Retain();
    if (const std::string* announced = response.headers.Get("Content-Length"))
    {
        unsigned long long value = strtoull(announced->c_str(), nullptr, 10);
        buffer.OnReceiveContentLength(value);
        script.OnReceiveContentLength(value);
    }
    const uint8_t* body = (const uint8_t*)bodyStart;
    size_t left = (size_t)(end - bodyStart);
    while (left != 0)
    {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 4096;
        if (piece > left)
            piece = left;
        if (buffer.OnReceiveData(body, piece) != piece)
            abort();
        if (script.OnReceiveData(body, piece) != piece)
            abort();
        // The main thread's side drains the ring after every piece.
        script.InvokeScript();
        // The bundle handler may refuse what is no archive; the stream keeps taking pieces.
        bundle->OnReceiveData(body, piece);
        if (cachedBundleStreams)
            cachedBundle->OnReceiveData(body, piece);
        stream->FeedDownloadData(body, (int32_t)piece, piece == left);
        cachedStream->FeedDownloadData(body, (int32_t)piece, piece == left);
        body += piece;
        left -= piece;
    }
    if (end == bodyStart)
    {
        stream->FeedDownloadData(nullptr, 0, true);
        cachedStream->FeedDownloadData(nullptr, 0, true);
    }
    for (DownloadHandlerAssetBundle* handler : { bundle, cachedBundle })
    {
        if (handler != cachedBundle || cachedBundleStreams)
            handler->OnCompleteContent();
        (void)handler->GetProgress();
        (void)handler->GetAssetBundle();
        handler->Release();
    }
    OrvelWebStream::UpdateAllOrvelWebStreams();
    for (OrvelWebStream* webStream : { stream, cachedStream })
    {
        if (!webStream->IsFinished())
            abort();
        (void)webStream->GetProgressUntilLoadable();
        (void)webStream->IsCached();
        (void)webStream->GetAssetBundleInstanceId();
        webStream->Release();
    }
    buffer.OnCompleteContent();
    script.OnCompleteContent();
    script.InvokeScript();
    const size_t bodyLength = (size_t)(end - bodyStart);
    if (buffer.GetLength() != bodyLength || receiver.bytes != bodyLength)
        abort();
    if (bodyLength != 0 && memcmp(buffer.GetBytes(), bodyStart, bodyLength) != 0)
        abort();
    script.OnUnbindScriptingObject();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const char* seeds[] = {
        "\x05HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Type: text/plain\r\n\r\n0123456789",
        "\x09HTTP/1.1 302 Found\r\nlocation: http://127.0.0.1/x\r\n\r\n",
        "\x11HTTP/1.1 200 OK\r\n content-type :  spaced \r\nX-A: 1\nX-A: 2\r\n\r\nbody",
        "\x21HTTP/1.0 404 Not Found\r\nUser-Agent: agent (comment)\r\nX-Q: \"quoted \\\" escape\"\r\n\r\n",
        "\x41no status line: but a colon\r\nContent-Length: 99999999999999999999\r\n\r\nabc",
    };
    int index = 0;
    for (const char* seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "seed" + std::to_string(index++), seed, strlen(seed));
    archivetest::ArchiveTestWriter writer;
    writer.AddFile("CAB-fuzz", archivetest::CompressibleBytes(3000));
    writer.AddFile("CAB-fuzz.resS", archivetest::IncompressibleBytes(500));
    const std::string archive = "\x13HTTP/1.1 200 OK\r\n\r\n" + writer.WriteOrvelFS();
    FuzzEntrySupport::WriteSeed(folder, "archive", archive.data(), archive.size());
    std::string large = "\x7fHTTP/1.1 200 OK\r\n\r\n";
    large.append(100000, 'z');
    FuzzEntrySupport::WriteSeed(folder, "large", large.data(), large.size());
}

// The caching manager's index threads are joined before the replay ends.
extern "C" void OrvelFinishFuzzReplay()
{
    StopCachingManagerThreads();
}

// Arbitrary response header and error texts, as the REST layer reads them
// from a finished request: the status, the headers by upper-case name and
// the ETag of a file download against the one asked about. No crash, and the
// headers' names come out in upper case.

#include <cstdlib>
#include <string>

#include "Runtime/Cloud/Service/RestClient.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    // The header text, then after the first NUL the error text (none without
    // a NUL), then after a second NUL the ETag the request asked about.
    const std::string input((const char*)data, size);
    const size_t first = input.find('\0');
    const std::string headers = input.substr(0, first);
    std::string error;
    std::string asked;
    if (first != std::string::npos)
    {
        const size_t second = input.find('\0', first + 1);
        error = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos)
            asked = input.substr(second + 1);
    }

    WWWRestClient client;
    client.ParseHTTPHeaderString(headers, first != std::string::npos ? error.c_str() : nullptr);
    for (const auto& entry : client.GetResponseHeaders())
    {
        if (RestHeaderNameToUpper(entry.first) != entry.first)
            abort();
    }
    client.GetResponseStatus();

    CloudFileDownloader downloader;
    downloader.GetClient().ParseHTTPHeaderString(headers, nullptr);
    if (!asked.empty())
        downloader.GetClient().SetRequestHeader("If-None-Match", asked);
    downloader.ExtractResponseEtagValue();
    if (!downloader.GetChanged() && downloader.GetETag() != asked)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const std::string seeds[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 8\r\n\r\n",
        std::string("HTTP/1.1 304 Not Modified\r\nETag: \"v1\"\r\n\r\n\0\0\"v1\"", 47),
        std::string("HTTP/1.1 404 Not Found\r\netag: x\r\n\0404 Not Found", 45),
        "HTTP/1.1 302 Found\r\nLocation: http://localhost/record/moved\r\nHTTP/1.1 200 OK\r\n",
        std::string("\0Couldn't connect to server", 27),
        "HTTP/1.1 99999999999 Big\nno separator\nA: b: c\n",
    };
    int index = 0;
    for (const std::string& seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "response-" + std::to_string(index++), seed.data(), seed.size());
}

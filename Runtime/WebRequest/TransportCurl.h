#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/WebRequest/WebError.h"

typedef void CURL;
struct curl_slist;
struct CurlLibrary;
class HeaderHelper;
class UploadHandler;
class DownloadHandler;
struct ResponseHelper;

/// The HTTP exchanges of one web request over libcurl's easy interface.
class TransportCurl
{
public:
    /// libcurl's receive buffer for a handler that prefers large reads.
    enum : long { kLargeReadSize = 256 * 1024 };

    TransportCurl();
    ~TransportCurl();
    TransportCurl(const TransportCurl&) = delete;
    TransportCurl& operator=(const TransportCurl&) = delete;

    /// Any thread: stops the exchange at the next callback.
    void Abort() { m_Abort.store(true); }
    bool IsAborted() const { return m_Abort.load(); }

    WebError Prepare() { return IsAborted() ? kWebErrorAborted : kWebErrorOK; }
    WebError DoRequest(const std::string& url, uint64_t timeoutMs, int method, const std::string& customMethod,
                       bool chunkedTransfer, bool useHttpContinue, const HeaderHelper& requestHeaders,
                       UploadHandler* uploadHandler, DownloadHandler* downloadHandler, ResponseHelper* response);
    long long GetStatus() const;
    WebError PostRequest();
    void CleanupHeaders();
    void Cleanup() {}
    void Finalize() {}

    static WebError TransformCurlErrorToWebError(int curlResult);
    /// Transfer-limit seconds of a timeout: 1 for 1..999 ms, else ms / 1000.
    static long TimeoutSeconds(uint64_t timeoutMs);

    static size_t WriteCallback(char* data, size_t size, size_t count, void* transport);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* transport);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* transport);
    static int ProgressCallback(void* transport, long long downloadTotal, long long downloaded,
                                long long uploadTotal, long long uploaded);

    size_t Write(const char* data, size_t size, size_t count);
    size_t Read(char* buffer, size_t size, size_t count);
    size_t Header(const char* data, size_t size, size_t count);
    int Progress(long long downloadTotal, long long downloaded, long long uploadTotal, long long uploaded);

private:
    std::atomic<bool> m_Abort;
    const CurlLibrary* m_Api; // null when libcurl could not be loaded
    CURL* m_Curl;
    curl_slist* m_HeaderList;
    ResponseHelper* m_Response;
    UploadHandler* m_UploadHandler;
    DownloadHandler* m_DownloadHandler;
};

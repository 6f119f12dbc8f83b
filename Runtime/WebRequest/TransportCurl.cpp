/*
 * Runs the HTTP exchanges of one web request on a single libcurl easy handle that lives as long as
 * the object. DoRequest sets the options, builds the header list and then blocks in easy_perform,
 * which calls back on the same thread to move the body, the headers and the progress. The
 * callbacks reach the handlers and the response through member pointers that DoRequest fills in.
 * An abort from another thread only sets an atomic flag, which the body and progress callbacks
 * poll. Redirects are not followed here, so following one takes another DoRequest.
 */
#include "Runtime/WebRequest/TransportCurl.h"

#include <curl/curl.h>

#include "Runtime/WebRequest/CurlLibrary.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/HeaderHelper.h"
#include "Runtime/WebRequest/OrvelWebRequestManager.h"
#include "Runtime/WebRequest/ResponseHelper.h"
#include "Runtime/WebRequest/UploadHandler.h"

TransportCurl::TransportCurl()
    : m_Abort(false), m_Api(nullptr), m_Curl(nullptr), m_HeaderList(nullptr), m_Response(nullptr), m_UploadHandler(nullptr),
      m_DownloadHandler(nullptr)
{
    OrvelWebRequestManager::CurlRetain();
    // Without libcurl the handle stays null and the request ends with an error (the log names the library).
    m_Api = OrvelWebRequestManager::GetCurl();
    m_Curl = m_Api != nullptr ? m_Api->easy_init() : nullptr;
}

TransportCurl::~TransportCurl()
{
    // The list and the handle are both freed through m_Api, so the library reference taken in the
    // constructor is given back last. It is given back even when no handle was made, which keeps
    // the count balanced.
    CleanupHeaders();
    if (m_Curl != nullptr)
        m_Api->easy_cleanup(m_Curl);
    OrvelWebRequestManager::CurlRelease();
}

void TransportCurl::CleanupHeaders()
{
    if (m_HeaderList != nullptr)
    {
        m_Api->slist_free_all(m_HeaderList);
        m_HeaderList = nullptr;
    }
}

WebError TransportCurl::PostRequest()
{
    CleanupHeaders();
    return kWebErrorOK;
}

long long TransportCurl::GetStatus() const
{
    long code = 0;
    if (m_Curl != nullptr)
        m_Api->easy_getinfo(m_Curl, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

long TransportCurl::TimeoutSeconds(uint64_t timeoutMs)
{
    // libcurl takes 0 as no limit, so a short timeout must not round down to it: 250 ms gives 1,
    // 1500 ms gives 1, 2000 ms gives 2, and only 0 stays 0.
    if (timeoutMs >= 1 && timeoutMs <= 999)
        return 1;
    return (long)(timeoutMs / 1000);
}

namespace
{
// Appends one line; false when the list could not grow.
bool AddHeaderLine(const CurlLibrary& api, curl_slist*& list, const std::string& line)
{
    // slist_append returns null on failure and leaves the old list intact. Writing its result
    // straight into list would lose the lines gathered so far, with no pointer left to free them.
    curl_slist* grown = api.slist_append(list, line.c_str());
    if (grown == nullptr)
        return false;
    list = grown;
    return true;
}
}

WebError TransportCurl::DoRequest(const std::string& url, uint64_t timeoutMs, int method,
                                  const std::string& customMethod, bool chunkedTransfer, bool useHttpContinue,
                                  const HeaderHelper& requestHeaders, UploadHandler* uploadHandler,
                                  DownloadHandler* downloadHandler, ResponseHelper* response)
{
    if (IsAborted())
        return kWebErrorAborted;
    if (m_Curl == nullptr)
        return kWebErrorSDKError;
    m_UploadHandler = uploadHandler;
    m_DownloadHandler = downloadHandler;

    CURL* curl = m_Curl;
    m_Api->easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl calls the progress function only with NOPROGRESS off, and Progress is what notices
    // an abort while no data moves.
    m_Api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    m_Api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TransportCurl::ProgressCallback);
    m_Api->easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    m_Api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TransportCurl::WriteCallback);
    m_Api->easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // Asks the server for uncompressed content, so that the announced length matches the bytes
    // handed to the download handler.
    m_Api->easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "identity");
    m_Api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    m_Api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // Keeps libcurl from using signals for its timeouts, which a program with several threads
    // needs.
    m_Api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    std::string userAgent =
        std::string("OrvelPlayer/") + kOrvelWebVersionString + " (OrvelWebRequest/1.0, libcurl/7.38.0-DEV)";
    m_Api->easy_setopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
    m_Api->easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TransportCurl::HeaderCallback);
    m_Api->easy_setopt(curl, CURLOPT_HEADERDATA, this);
    // A bundle's body goes through a ring buffer to a conversion thread: each
    // read of libcurl's default 16 KiB was a poll, a receive and a feed of
    // its own, which the transfer thread spent more time on than on the bytes.
    if (downloadHandler != nullptr && downloadHandler->PrefersLargeReads())
        m_Api->easy_setopt(curl, CURLOPT_BUFFERSIZE, (long)kLargeReadSize);

    long seconds = TimeoutSeconds(timeoutMs);
    if (seconds != 0)
        m_Api->easy_setopt(curl, CURLOPT_TIMEOUT, seconds);

    CleanupHeaders();
    curl_slist* list = nullptr;
    bool listOk = true;
    // Read once before the transfer, because the handler's count falls as the body is sent.
    // Without a handler the body counts as empty.
    const uint64_t uploadSize = uploadHandler != nullptr ? uploadHandler->GetNumBytesLeft() : 0;
    switch (method)
    {
        case 0:
            m_Api->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
            break;
        case 1:
            m_Api->easy_setopt(curl, CURLOPT_POST, 1L);
            // Null post fields make libcurl fetch the body through the read callback instead of
            // from memory; the size set below tells it how much to expect.
            m_Api->easy_setopt(curl, CURLOPT_POSTFIELDS, (const char*)nullptr);
            listOk &= AddHeaderLine(*m_Api, list, chunkedTransfer ? "Transfer-Encoding: chunked" : "Transfer-Encoding: identity");
            if (uploadHandler != nullptr)
            {
                m_Api->easy_setopt(curl, CURLOPT_READFUNCTION, &TransportCurl::ReadCallback);
                m_Api->easy_setopt(curl, CURLOPT_READDATA, this);
            }
            m_Api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)uploadSize);
            break;
        case 4:
            if (customMethod.empty())
                return kWebErrorInvalidMethod;
            m_Api->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, customMethod.c_str());
            // A custom method uploads as PUT does.
            [[fallthrough]];
        case 2:
            m_Api->easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            m_Api->easy_setopt(curl, CURLOPT_READFUNCTION, &TransportCurl::ReadCallback);
            m_Api->easy_setopt(curl, CURLOPT_READDATA, this);
            m_Api->easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, (curl_off_t)uploadSize);
            break;
        case 3:
            m_Api->easy_setopt(curl, CURLOPT_NOBODY, 1L);
            break;
        default:
            return kWebErrorInvalidMethod;
    }
    // A header name with nothing after the colon removes the header that libcurl would add itself.
    // Expect survives only when there is a body and the caller asked for it, so other requests do
    // not wait for a 100 Continue answer.
    if (!(uploadSize != 0 && useHttpContinue))
        listOk &= AddHeaderLine(*m_Api, list, "Expect:");
    for (const auto& entry : requestHeaders.GetMap())
        listOk &= AddHeaderLine(*m_Api, list, entry.first + ": " + entry.second);
    // Stored before the check, so that CleanupHeaders also frees a partly built list. libcurl
    // keeps the pointer without copying the list, which therefore has to outlive easy_perform.
    m_HeaderList = list;
    if (!listOk)
        return kWebErrorOutOfMemory;
    m_Api->easy_setopt(curl, CURLOPT_HTTPHEADER, m_HeaderList);

    // Catches an abort that came during the setup, before a connection is opened.
    if (IsAborted())
        return kWebErrorAborted;
    m_Response = response;
    CURLcode result = m_Api->easy_perform(curl);
    m_Response = nullptr;
    // When Progress stops the transfer over a failed allocation, libcurl reports
    // CURLE_ABORTED_BY_CALLBACK, which would read as an abort by the user. The handler's flag
    // gives the real cause.
    if (result != CURLE_OK && downloadHandler != nullptr && downloadHandler->HasFailedAllocation())
        return kWebErrorOutOfMemory;
    return TransformCurlErrorToWebError(result);
}

WebError TransportCurl::TransformCurlErrorToWebError(int curlResult)
{
    switch (curlResult)
    {
        case CURLE_OK: return kWebErrorOK;
        case CURLE_FAILED_INIT: return kWebErrorSDKError;
        case CURLE_URL_MALFORMAT: return kWebErrorMalformattedUrl;
        case CURLE_COULDNT_RESOLVE_PROXY: return kWebErrorCannotResolveProxy;
        case CURLE_COULDNT_RESOLVE_HOST: return kWebErrorCannotResolveHost;
        case CURLE_COULDNT_CONNECT: return kWebErrorCannotConnectToHost;
        case CURLE_REMOTE_ACCESS_DENIED: return kWebErrorAccessDenied;
        case CURLE_HTTP_RETURNED_ERROR: return kWebErrorGenericHttpError;
        case CURLE_WRITE_ERROR: return kWebErrorWriteError;
        case CURLE_READ_ERROR: return kWebErrorReadError;
        case CURLE_OUT_OF_MEMORY: return kWebErrorOutOfMemory;
        case CURLE_OPERATION_TIMEDOUT: return kWebErrorTimeout;
        case CURLE_HTTP_POST_ERROR: return kWebErrorHTTPPostError;
        case CURLE_SSL_CONNECT_ERROR: return kWebErrorSSLCannotConnect;
        case CURLE_ABORTED_BY_CALLBACK: return kWebErrorAborted;
        case CURLE_TOO_MANY_REDIRECTS: return kWebErrorTooManyRedirects;
        case CURLE_GOT_NOTHING: return kWebErrorReceivedNoData;
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED: return kWebErrorSSLNotSupported;
        case CURLE_SEND_ERROR: return kWebErrorFailedToSendData;
        case CURLE_RECV_ERROR: return kWebErrorFailedToReceiveData;
        case CURLE_SSL_CERTPROBLEM: return kWebErrorSSLCertificateError;
        case CURLE_SSL_CIPHER: return kWebErrorSSLCipherNotAvailable;
        case 60: return kWebErrorSSLCACertError; // CURLE_PEER_FAILED_VERIFICATION / CURLE_SSL_CACERT
        case CURLE_BAD_CONTENT_ENCODING: return kWebErrorUnrecognizedContentEncoding;
        case CURLE_LOGIN_DENIED: return kWebErrorLoginFailed;
        case CURLE_SSL_SHUTDOWN_FAILED: return kWebErrorSSLShutdownFailed;
        default: return kWebErrorUnknown;
    }
}

size_t TransportCurl::WriteCallback(char* data, size_t size, size_t count, void* transport)
{
    return static_cast<TransportCurl*>(transport)->Write(data, size, count);
}

size_t TransportCurl::ReadCallback(char* buffer, size_t size, size_t count, void* transport)
{
    return static_cast<TransportCurl*>(transport)->Read(buffer, size, count);
}

size_t TransportCurl::HeaderCallback(char* data, size_t size, size_t count, void* transport)
{
    return static_cast<TransportCurl*>(transport)->Header(data, size, count);
}

int TransportCurl::ProgressCallback(void* transport, long long downloadTotal, long long downloaded,
                                    long long uploadTotal, long long uploaded)
{
    return static_cast<TransportCurl*>(transport)->Progress(downloadTotal, downloaded, uploadTotal, uploaded);
}

size_t TransportCurl::Write(const char* data, size_t size, size_t count)
{
    // A count other than the one offered makes libcurl stop with CURLE_WRITE_ERROR. For the same
    // reason the branches below that drop the bytes still claim all n of them.
    if (IsAborted())
        return 0;
    const size_t n = size * count;
    if (HttpHelper::IsRedirectCode(GetStatus()))
        return n; // a redirect's body never reaches the handler
    if (m_DownloadHandler == nullptr)
        return n;
    return m_DownloadHandler->OnReceiveData(data, n);
}

size_t TransportCurl::Read(char* buffer, size_t size, size_t count)
{
    if (IsAborted() || m_UploadHandler == nullptr)
        return CURL_READFUNC_ABORT;
    // SIGNAL_ABORT differs from libcurl's own abort code and has to be translated; passed on
    // unchanged it would look like a byte count larger than the buffer.
    uint32_t n = m_UploadHandler->TransmitBytes(buffer, size, count);
    if (n == UploadHandler::SIGNAL_ABORT)
        return CURL_READFUNC_ABORT;
    return n;
}

size_t TransportCurl::Header(const char* data, size_t size, size_t count)
{
    const size_t n = size * count;
    if (n == 0)
        return 0;
    if (m_Response != nullptr)
        m_Response->headers.SetAllHeaders(data, count);
    return n;
}

int TransportCurl::Progress(long long downloadTotal, long long downloaded, long long uploadTotal, long long uploaded)
{
    (void)downloaded;
    (void)uploadTotal;
    (void)uploaded;
    // libcurl calls this about once a second even when nothing moves, so a stalled transfer
    // notices an abort too. A nonzero result ends it with CURLE_ABORTED_BY_CALLBACK.
    if (IsAborted())
        return 1;
    if (m_DownloadHandler == nullptr)
        return 0;
    // The total is 0 while the length is unknown. With a memory size of 1000 and a total of 5000
    // the handler is told 5000; once its memory size reaches the total, later calls skip this.
    if (downloadTotal > 0 && (uint64_t)downloadTotal > m_DownloadHandler->GetMemorySize())
    {
        m_DownloadHandler->OnReceiveContentLength((uint64_t)downloadTotal);
        if (m_DownloadHandler->HasFailedAllocation())
            return 1;
    }
    return 0;
}

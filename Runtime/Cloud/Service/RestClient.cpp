#include "Runtime/Cloud/Service/RestClient.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/WebRequest/WWW.h"

std::string RestHeaderNameToUpper(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    return upper;
}

namespace
{
/// The decimal value at the start of text; 0 without digits or when it does not fit in 32 bits.
uint32_t RestLeadingStatus(const char* text, size_t length)
{
    uint64_t value = 0;
    size_t i = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (uint64_t)(text[i] - '0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return (uint32_t)value;
}
} // namespace

WWWRestClient::WWWRestClient()
    : m_WWW(nullptr), m_ResponseStatus(0), m_ResponseState(kResponseNotRead), m_FollowRedirects(true)
{
}

WWWRestClient::~WWWRestClient()
{
    ReleaseRequest();
}

void WWWRestClient::ReleaseRequest()
{
    if (m_WWW == nullptr)
        return;
    m_WWW->Release();
    m_WWW = nullptr;
}

void WWWRestClient::Cleanup()
{
    m_ResponseStatus = 0;
    m_ResponseState = kResponseNotRead;
    m_ResponseHeaders.clear();
    ReleaseRequest();
    if (m_Downloader != nullptr)
        m_Downloader->ClearDone();
}

bool WWWRestClient::Perform()
{
    Cleanup();
    if (m_DataSize > (uint64_t)INT_MAX)
        return false;
    WWW::HeaderMap headers(m_RequestHeaders.begin(), m_RequestHeaders.end());
    const char* data = static_cast<const char*>(m_Data);
    const int length = data != nullptr ? (int)m_DataSize : -1;
    m_WWW = m_FollowRedirects ? WWW::Create(m_Url.c_str(), data, length, headers, false, false, Hash128(), 0)
                              : WWW::CreateWithoutRedirects(m_Url.c_str(), data, length, headers);
    return m_WWW != nullptr;
}

bool WWWRestClient::IsDone()
{
    return m_WWW != nullptr && m_WWW->IsDone();
}

void WWWRestClient::ReadResponse()
{
    if (m_WWW == nullptr || m_ResponseState != kResponseNotRead || !m_WWW->IsDone())
        return;
    ParseHTTPHeaderString(m_WWW->GetResponseHeaders(), m_WWW->GetError());
    m_ResponseState = m_ResponseStatus >= 200 && m_ResponseStatus <= 204 ? kResponseSuccess : kResponseFailure;
}

uint32_t WWWRestClient::GetResponseStatus()
{
    ReadResponse();
    return m_ResponseStatus;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    ReadResponse();
    return m_ResponseHeaders;
}

void WWWRestClient::ParseHTTPHeaderString(const std::string& headerText, const char* errorText)
{
    m_ResponseStatus = 0;
    bool headerSeen = false;
    size_t start = 0;
    while (start <= headerText.size())
    {
        size_t end = headerText.find('\n', start);
        if (end == std::string::npos)
            end = headerText.size();
        const std::string line = headerText.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        if (!headerSeen && line.compare(0, 4, "HTTP") == 0)
        {
            const size_t blank = line.find(' ');
            if (blank != std::string::npos)
            {
                const size_t codeEnd = line.find(' ', blank + 1);
                const std::string code =
                    line.substr(blank + 1, codeEnd == std::string::npos ? std::string::npos : codeEnd - blank - 1);
                m_ResponseStatus = RestLeadingStatus(code.data(), code.size());
            }
            continue;
        }
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        headerSeen = true;
        m_ResponseHeaders[RestHeaderNameToUpper(line.substr(0, separator))] = line.substr(separator + 2);
    }
    if (errorText != nullptr)
        m_ResponseStatus = RestLeadingStatus(errorText, strlen(errorText));
    else if (m_ResponseStatus == 0)
        m_ResponseStatus = 200;
}

void WWWRestClient::PlayerLoopHandler()
{
    if (m_Downloader == nullptr || m_WWW == nullptr)
        return;
    // A request whose error shows before its transfer has ended is answered
    // once it has ended, so that its status is the response's.
    if (!m_WWW->IsDone())
        return;
    ReadResponse();
    if (m_ResponseState == kResponseSuccess)
    {
        const uint8_t* data = m_WWW->GetData();
        const size_t size = m_WWW->GetSize();
        if (data != nullptr && size != 0)
            m_Downloader->OnReceiveData(data, size);
        ReleaseRequest();
        m_Downloader->OnCompleteContent();
        return;
    }
    ReleaseRequest();
    m_Downloader->OnAbort();
}

void RestDownloader::NotifyListener()
{
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(*this);
}

void RestDownloader::OnCompleteContent()
{
    m_Done = true;
    m_Aborted = false;
    NotifyListener();
}

void RestDownloader::OnAbort()
{
    m_Done = true;
    m_Aborted = true;
    NotifyListener();
}

RestFileDownloader::RestFileDownloader()
    : m_FileCreated(false), m_FileOpen(false), m_OpenFailed(false), m_ContentLength(0), m_BytesWritten(0)
{
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (!m_FileOpen)
        return;
    m_File.Close();
    m_FileOpen = false;
}

bool RestFileDownloader::Initialize(const std::string& path)
{
    CloseFile();
    m_BytesWritten = 0;
    m_OpenFailed = false;
    m_Path = path;
    if (!CreateAsFileIfNotExists(path.c_str()))
        return false;
    m_FileCreated = true;
    return true;
}

size_t RestFileDownloader::OnReceiveData(const void* data, size_t size)
{
    if (m_OpenFailed)
        return 0;
    if (!m_FileOpen)
    {
        SetFileFlags(m_Path, 10, 10);
        if (!m_File.Open(m_Path, kWritePermission))
        {
            m_OpenFailed = true;
            return 0;
        }
        m_FileOpen = true;
    }
    if (size == 0)
        return 0;
    if (!m_File.Write(data, size))
        return 0;
    m_BytesWritten += size;
    return size;
}

void RestFileDownloader::OnCompleteContent()
{
    CloseFile();
    RestDownloader::OnCompleteContent();
}

void RestFileDownloader::OnAbort()
{
    CloseFile();
    RestDownloader::OnAbort();
}

template<class Client, class HeaderMap>
WebFileDownloader<Client, HeaderMap>::WebFileDownloader() : m_Changed(false), m_CallbackObject(0)
{
}

template<class Client, class HeaderMap>
WebFileDownloader<Client, HeaderMap>::~WebFileDownloader()
{
    if (m_CallbackObject != 0)
        scripting_gchandle_free(m_CallbackObject);
}

template<class Client, class HeaderMap>
bool WebFileDownloader<Client, HeaderMap>::Initialize(const std::string& path)
{
    m_FileName = path;
    return RestFileDownloader::Initialize(path);
}

template<class Client, class HeaderMap>
bool WebFileDownloader<Client, HeaderMap>::Initialize(const std::string& folder, const std::string& fileName,
                                                      const std::string& url)
{
    m_Client.SetUrl(url);
    m_Client.SetDownloader(*this);
    m_FileName = fileName;
    return RestFileDownloader::Initialize(folder + "/" + fileName);
}

template<class Client, class HeaderMap>
void WebFileDownloader<Client, HeaderMap>::ExtractResponseEtagValue()
{
    m_Changed = true;
    const std::string* etag = m_Client.GetResponseHeader("ETag");
    if (etag == nullptr)
        return;
    // The response's header lines end in "\r\n" and keep the "\r" in their
    // values: the ETag is taken without it, or it would never equal the one
    // a script sends back.
    m_ETag = *etag;
    if (!m_ETag.empty() && m_ETag.back() == '\r')
        m_ETag.pop_back();
    if (const std::string* asked = m_Client.GetRequestHeader("If-None-Match"))
        m_Changed = *asked != m_ETag;
}

template<class Client, class HeaderMap>
void WebFileDownloader<Client, HeaderMap>::SetCallback(MonoObject* object, const std::string& method)
{
    if (m_CallbackObject != 0)
        scripting_gchandle_free(m_CallbackObject);
    m_CallbackObject = object != nullptr ? scripting_gchandle_new(object) : 0;
    m_CallbackMethod = method;
}

template<class Client, class HeaderMap>
void WebFileDownloader<Client, HeaderMap>::InvokeScriptingDownloadDoneCallback()
{
    MonoObject* object = m_CallbackObject != 0 ? scripting_gchandle_get_target(m_CallbackObject) : nullptr;
    if (object == nullptr || m_CallbackMethod.empty())
        return;
    // An exception of the script's callback stays with the script (the
    // download is done either way) but is logged, as every script exception
    // is, so that a failing callback does not go unnoticed.
    ScriptingInvocation invocation(object, m_CallbackMethod.c_str());
    invocation.logException = true;
    invocation.arguments.AddString(m_FileName);
    invocation.arguments.AddString(m_ETag);
    invocation.arguments.AddBoolean(m_Changed);
    invocation.arguments.AddInt((int)m_Client.GetResponseStatus());
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
}

template class WebFileDownloader<WWWRestClient, WWWRestHeaderMap>;

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/FileIO/File.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class WWW;
class RestDownloader;

/// Header names to values, compared byte by byte.
class WWWRestHeaderMap : public std::map<std::string, std::string>
{
public:
    /// The value under the exact name, or null.
    const std::string* get(const std::string& name) const
    {
        const_iterator found = find(name);
        return found != end() ? &found->second : nullptr;
    }
};

/// The REST client the cloud service posts and downloads through.
class IRestClient
{
public:
    virtual void SetUrl(const std::string& url) = 0;
    /// The bytes are not copied and must outlive the request.
    virtual void SetData(const void* data, size_t size) = 0;
    virtual void Cleanup() = 0;
    virtual bool PerformGet() = 0;
    virtual bool PerformPost() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() = 0;
    virtual void PlayerLoopHandler() = 0;
    virtual uint32_t GetResponseStatus() = 0;
    virtual void SetDownloader(RestDownloader& downloader) = 0;
    virtual void SetRequestHeader(const std::string& name, const std::string& value) = 0;
    virtual const std::string* GetRequestHeader(const std::string& name) = 0;
    virtual const std::string* GetResponseHeader(const std::string& name) = 0;
    virtual ~IRestClient() {}
    virtual WWWRestHeaderMap& GetEditableHeaders() = 0;
    virtual const WWWRestHeaderMap& GetResponseHeaders() = 0;
};

/// What every client shares: the URL, the request data, the downloader and
/// both header maps.
template<class HeaderMap>
class RestClient : public IRestClient
{
public:
    RestClient() : m_Data(nullptr), m_DataSize(0), m_Downloader(nullptr) {}

    void SetUrl(const std::string& url) override { m_Url = url; }
    void SetData(const void* data, size_t size) override
    {
        m_Data = data;
        m_DataSize = size;
    }
    bool NeedsPolling() override { return false; }
    void PlayerLoopHandler() override {}
    void SetDownloader(RestDownloader& downloader) override { m_Downloader = &downloader; }
    void SetRequestHeader(const std::string& name, const std::string& value) override { m_RequestHeaders[name] = value; }
    const std::string* GetRequestHeader(const std::string& name) override { return m_RequestHeaders.get(name); }
    /// The exact name, else the name in upper case (the form responses are stored in).
    const std::string* GetResponseHeader(const std::string& name) override;
    WWWRestHeaderMap& GetEditableHeaders() override { return m_RequestHeaders; }

    const std::string& GetUrl() const { return m_Url; }

protected:
    std::string m_Url;
    const void* m_Data;
    uint64_t m_DataSize;
    RestDownloader* m_Downloader;
    HeaderMap m_RequestHeaders;
    HeaderMap m_ResponseHeaders;
};

/// ASCII a-z in upper case, every other byte unchanged.
std::string RestHeaderNameToUpper(const std::string& name);

template<class HeaderMap>
const std::string* RestClient<HeaderMap>::GetResponseHeader(const std::string& name)
{
    const WWWRestHeaderMap& headers = GetResponseHeaders();
    if (const std::string* value = headers.get(name))
        return value;
    return headers.get(RestHeaderNameToUpper(name));
}

/// A client over the engine's WWW download: each request runs on its own
/// thread, and the main thread polls it once a frame.
class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    enum ResponseState
    {
        kResponseNotRead = 0,
        kResponseSuccess = 1,
        kResponseFailure = 2
    };

    WWWRestClient();
    ~WWWRestClient() override;

    void Cleanup() override;
    bool PerformGet() override { return Perform(); }
    bool PerformPost() override { return Perform(); }
    bool IsDone() override;
    void Abort() override {}
    bool NeedsPolling() override { return true; }
    /// Hands a finished response to the downloader.
    void PlayerLoopHandler() override;
    uint32_t GetResponseStatus() override;
    const WWWRestHeaderMap& GetResponseHeaders() override;

    /// Reads the status and the headers (names in upper case) from a
    /// response's header text and error text (null: none).
    void ParseHTTPHeaderString(const std::string& headerText, const char* errorText);
    /// Requests that leave redirects unanswered, so that a post never reaches
    /// another host than the one it was addressed to.
    void SetFollowRedirects(bool follow) { m_FollowRedirects = follow; }

private:
    bool Perform();
    void ReadResponse();
    void ReleaseRequest();

    WWW* m_WWW;
    uint32_t m_ResponseStatus;
    uint32_t m_ResponseState;
    bool m_FollowRedirects;
};

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloaderDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() {}
};

/// Receives a response's body; the base discards it.
class RestDownloader
{
public:
    RestDownloader() : m_Done(false), m_Aborted(false), m_Listener(nullptr) {}
    virtual ~RestDownloader() {}

    /// The count of bytes accepted.
    virtual size_t OnReceiveData(const void* data, size_t size)
    {
        (void)data;
        return size;
    }
    virtual void OnReceiveContentLength(uint64_t size) { (void)size; }
    virtual void OnCompleteContent();
    virtual void OnAbort();
    virtual bool IsDone() const { return m_Done; }
    virtual bool IsAborted() const { return m_Aborted; }
    virtual void ClearDone()
    {
        m_Done = false;
        m_Aborted = false;
    }

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    void NotifyListener();

    bool m_Done;
    bool m_Aborted;
    IRestDownloaderListener* m_Listener;
};

/// Writes the body to a file; a response without data leaves the file as it was.
class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader();
    ~RestFileDownloader() override;

    size_t OnReceiveData(const void* data, size_t size) override;
    void OnReceiveContentLength(uint64_t size) override { m_ContentLength = size; }
    void OnCompleteContent() override;
    void OnAbort() override;
    /// Creates the file when missing; false when that fails.
    virtual bool Initialize(const std::string& path);

    const std::string& GetPath() const { return m_Path; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

protected:
    void CloseFile();

    bool m_FileCreated;
    bool m_FileOpen;
    bool m_OpenFailed;
    std::string m_Path;
    File m_File;
    uint64_t m_ContentLength;
    uint64_t m_BytesWritten;
};

/// A file download of the service handler: its own client, ETag
/// revalidation and a script callback (file name, ETag, changed, status).
template<class Client, class HeaderMap>
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader();
    ~WebFileDownloader() override;

    bool Initialize(const std::string& path) override;
    /// The client fetches url into folder/fileName.
    bool Initialize(const std::string& folder, const std::string& fileName, const std::string& url);
    /// After the download: the ETag of the response and whether it differs from the one asked about.
    void ExtractResponseEtagValue();
    /// Calls the script's method with (file name, ETag, changed, status); its exceptions are dropped.
    void InvokeScriptingDownloadDoneCallback();
    /// Keeps the object alive until the downloader goes.
    void SetCallback(MonoObject* object, const std::string& method);

    Client& GetClient() { return m_Client; }
    const std::string& GetETag() const { return m_ETag; }
    bool GetChanged() const { return m_Changed; }
    const std::string& GetFileName() const { return m_FileName; }

private:
    Client m_Client;
    std::string m_ETag;
    bool m_Changed;
    ScriptingGCHandle m_CallbackObject;
    std::string m_CallbackMethod;
    std::string m_FileName;
};

typedef WebFileDownloader<WWWRestClient, WWWRestHeaderMap> CloudFileDownloader;

extern template class WebFileDownloader<WWWRestClient, WWWRestHeaderMap>;

// The REST layer over WWW: reading status lines and headers, success
// statuses, file downloads with ETag revalidation, against the local server.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Cloud/Service/RestClient.h"
#include "Runtime/Cloud/Tests/CloudServiceTestSupport.h"

namespace
{
// A missing file reads as an empty string, so a comparison with expected text fails instead of the
// helper.
std::string ReadRestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WWWRestClientTest, HeaderTextGivesStatusAndUpperCaseNames)
{
    // The first status line wins, so 302 followed by 200 stays 302. With no usable number the
    // status is 200 without an error text and 0 with one. 99999999999 does not fit 32 bits and
    // counts as no number in either text.
    struct Case
    {
        const char* headers;
        const char* error;
        uint32_t status;
    } cases[] = {
        { "HTTP/1.1 204 No Content\r\n\r\n", nullptr, 204 },
        { "HTTP/1.1 302 Found\r\nLocation: x\r\nHTTP/1.1 200 OK\r\n", nullptr, 302 },
        { "", nullptr, 200 },
        { "HTTP/1.1\r\n", nullptr, 200 },
        { "HTTP/1.1 404 Not Found\r\n", "404 Not Found", 404 },
        { "", "Couldn't connect to server", 0 },
        { "HTTP/1.1 99999999999 Big\r\n", nullptr, 200 },
        { "", "99999999999 x", 0 },
    };
    for (const Case& c : cases)
    {
        WWWRestClient client;
        client.ParseHTTPHeaderString(c.headers, c.error);
        EXPECT_EQ(c.status, client.GetResponseStatus()) << c.headers;
    }

    WWWRestClient client;
    // Lines are split at the line feed alone, so the value of etag keeps its carriage return,
    // while the last line has none to keep. X-TWO replaces X-Two because both have the same
    // upper-case name, and the line without a colon adds nothing, which leaves two headers.
    client.ParseHTTPHeaderString("HTTP/1.1 200 OK\r\netag: \"v1\"\r\nX-Two: a: b\r\nno separator\r\nX-TWO: later\n", nullptr);
    ASSERT_NE(nullptr, client.GetResponseHeader("ETag"));
    EXPECT_EQ("\"v1\"\r", *client.GetResponseHeader("ETag"));
    EXPECT_EQ("later", *client.GetResponseHeader("x-two"));
    EXPECT_EQ(nullptr, client.GetResponseHeader("no separator"));
    EXPECT_EQ(2u, client.GetResponseHeaders().size());
}

/// Downloads url into a file that holds ten bytes first.
struct RestDownload
{
    // The constructor runs the whole download, so a test can check the outcome right after the
    // declaration. It uses EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    explicit RestDownload(const std::string& url, const std::string& ifNoneMatch = std::string())
    {
        path = folder.Path() + "/file";
        // The old content is longer than the bodies the tests fetch, so a leftover tail would
        // show. It must be in place before the downloader is given the file.
        std::ofstream(path, std::ios::binary) << "0123456789";
        EXPECT_TRUE(downloader.Initialize(folder.Path(), "file", url));
        if (!ifNoneMatch.empty())
            downloader.GetClient().SetRequestHeader("If-None-Match", ifNoneMatch);
        EXPECT_TRUE(downloader.GetClient().PerformGet());
        // The request moves on only through the first function, which polls the client until the
        // second one reports the end.
        EXPECT_TRUE(PumpUntil([this] { downloader.GetClient().PlayerLoopHandler(); },
                              [this] { return downloader.IsDone(); }));
        // Read after the request is done, when the response headers are there.
        downloader.ExtractResponseEtagValue();
    }

    CloudScratchFolder folder;
    std::string path;
    // Declared last and so destroyed first, before the folder that holds its file.
    CloudFileDownloader downloader;
};

// Three bytes arrive over a file of ten; a size of 3 shows that the old tail is gone and not just
// overwritten at its start.
TEST(WebFileDownloaderTest, BodyReplacesTheFileWhole)
{
    RestDownload download(CloudRecordServer::Get().Url("/bytes/3"));
    EXPECT_FALSE(download.downloader.IsAborted());
    EXPECT_EQ(200u, download.downloader.GetClient().GetResponseStatus());
    const std::string bytes = ReadRestFile(download.path);
    ASSERT_EQ(3u, bytes.size());
    EXPECT_EQ(3, bytes[0]);
    EXPECT_TRUE(download.downloader.GetChanged());
}

// A 304 ends the download as aborted, which is what keeps the old file. The ETag asked about is
// still reported, with GetChanged false. An outdated "v0" gets the body and replaces the file.
TEST(WebFileDownloaderTest, NotModifiedLeavesTheFile)
{
    RestDownload download(CloudRecordServer::Get().Url("/etag"), "\"v1\"");
    EXPECT_TRUE(download.downloader.IsAborted());
    EXPECT_EQ(304u, download.downloader.GetClient().GetResponseStatus());
    EXPECT_FALSE(download.downloader.GetChanged());
    EXPECT_EQ("\"v1\"", download.downloader.GetETag());
    EXPECT_EQ("0123456789", ReadRestFile(download.path));

    RestDownload fresh(CloudRecordServer::Get().Url("/etag"), "\"v0\"");
    EXPECT_TRUE(fresh.downloader.GetChanged());
    EXPECT_EQ("tagged", ReadRestFile(fresh.path));
}

// The cases 204 and 205 sit on either side of the upper limit.
TEST(WebFileDownloaderTest, OnlyStatuses200To204Succeed)
{
    struct Case
    {
        const char* path;
        bool aborted;
        uint32_t status;
    } cases[] = {
        { "/status/204", false, 204 },
        { "/status/205", true, 205 },
        { "/status/404", true, 404 },
        { "/status/503", true, 503 },
    };
    for (const Case& c : cases)
    {
        RestDownload download(CloudRecordServer::Get().Url(c.path));
        EXPECT_EQ(c.aborted, download.downloader.IsAborted()) << c.path;
        EXPECT_EQ(c.status, download.downloader.GetClient().GetResponseStatus()) << c.path;
        // Only a refused status promises the old content, so the file is not compared after the
        // 204.
        if (c.aborted)
        {
            EXPECT_EQ("0123456789", ReadRestFile(download.path)) << c.path;
        }
    }
}
} // namespace

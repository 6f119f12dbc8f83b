/*
 * Drives web streams first with hand-fed bytes and then through downloads from a local test
 * server, by way of WWW and the asset bundle handler. Bytes are converted on a separate thread,
 * but a good stream becomes ready only in UpdateAllOrvelWebStreams or a blocking wait, so tests
 * look at it before and after that step. Streams sit in a shared list, which the fixtures
 * initialise before a stream is made and clean up afterwards. A stream leaves the list when it
 * becomes ready; a failed one stays until it is released.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/OrvelWebStream.h"
#include "Runtime/WebRequest/Tests/WebRequestTestSupport.h"
#include "Runtime/WebRequest/WWW.h"
#include "Tests/Support/TemporaryFolder.h"

using namespace archivetest;

namespace
{
// Pairs a compressible file with an incompressible one, so the archive holds both kinds of data.
// Tests take sizes from the returned string, since the packed length is not simply 5000 + 3000.
std::string MakeArchive()
{
    ArchiveTestWriter writer;
    writer.AddFile("CAB-main", CompressibleBytes(5000));
    writer.AddFile("CAB-main.resS", IncompressibleBytes(3000));
    return writer.WriteOrvelFS();
}

/// The stream list for one test, and the test's own reference on a stream.
class OrvelWebStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeOrvelWebStreams(); }
    // Clean-up releases each stream still listed once, so a test that ends early does not leave
    // its stream in the list for the next one.
    void TearDown() override { CleanupOrvelWebStreams(); }

    // A new stream starts with no reference; the Retain here makes the count 1, and that one
    // belongs to the caller. Either the caller's Release or a clean-up of the list may use it up,
    // but not both.
    OrvelWebStream* NewStream()
    {
        OrvelWebStream* stream = ORVEL_NEW(OrvelWebStream, kMemFile)("http://127.0.0.1/bundle", Hash128(), 0, false);
        stream->Retain();
        return stream;
    }

    /// Feeds bytes in pieces of step bytes; the last piece carries done.
    static void Feed(OrvelWebStream& stream, const std::string& bytes, size_t step, bool done)
    {
        for (size_t at = 0; at < bytes.size(); at += step)
        {
            // The last piece is cut to what is left: 10 bytes in steps of 3 go in as 3, 3, 3 and
            // 1. An empty string feeds nothing, so done would not be sent for it.
            const size_t n = std::min(step, bytes.size() - at);
            stream.FeedDownloadData(reinterpret_cast<const uint8_t*>(bytes.data()) + at, (int32_t)n,
                                    done && at + n == bytes.size());
        }
    }
};
}

TEST_F(OrvelWebStreamTest, AnArchiveFedInPiecesIsReadyTheFrameAfterItsLastData)
{
    const std::string archive = MakeArchive();
    OrvelWebStream* stream = NewStream();
    EXPECT_EQ(1u, GetListedOrvelWebStreamCount());
    Feed(*stream, archive.substr(0, 10), 3, false);
    EXPECT_EQ(0u, stream->GetEstimatedDownloadSize()) << "the header is not whole yet";
    // Holds back the final 100 bytes, so the stream has nearly the whole archive but has not been
    // told that the data ended.
    Feed(*stream, archive.substr(10, archive.size() - 10 - 100), 700, false);
    // The bytes are converted on a thread of their own: wait (boundedly) until it has caught up.
    for (int i = 0; i < 5000 && stream->GetProgressUntilLoadable() <= 0.5f; ++i)
        usleep(1000);
    // The size is known before the last bytes arrive, so it comes from the archive's header and
    // not from counting what was fed.
    EXPECT_EQ(archive.size(), stream->GetEstimatedDownloadSize());
    EXPECT_GT(stream->GetProgressUntilLoadable(), 0.5f);
    EXPECT_LT(stream->GetProgressUntilLoadable(), 1.0f);
    EXPECT_FALSE(stream->IsFinished());
    OrvelWebStream::UpdateAllOrvelWebStreams();
    EXPECT_FALSE(stream->IsReadyToPlay()) << "not ready before the last data";

    Feed(*stream, archive.substr(archive.size() - 100), 100, true);
    EXPECT_EQ(archive.size(), stream->GetBytesFed());
    // Checked right after the piece that carried done: a good stream shows neither failure nor
    // readiness until the update runs.
    EXPECT_FALSE(stream->IsFailed());
    EXPECT_FALSE(stream->IsFinished()) << "ready only at the next frame's update";
    EXPECT_TRUE(stream->IsListed());
    OrvelWebStream::UpdateAllOrvelWebStreams();
    EXPECT_TRUE(stream->IsReadyToPlay());
    EXPECT_TRUE(stream->IsFinished());
    EXPECT_TRUE(stream->CanSceneBeLoaded(3));
    EXPECT_FALSE(stream->IsListed());
    EXPECT_EQ(0u, GetListedOrvelWebStreamCount());
    EXPECT_FLOAT_EQ(1.0f, stream->GetProgressForScene(0));
    // For a ready stream this is the largest 32-bit value and not a byte count, so it must not be
    // used in sums.
    EXPECT_EQ(0xFFFFFFFFu, stream->GetTotalBytesUntilLoadable());
    EXPECT_FALSE(stream->IsCached());
    // This player has no bundle loader yet: no bundle comes out, and asking again
    // gives the same answer without integrating twice.
    EXPECT_EQ(0, stream->GetAssetBundleInstanceId());
    EXPECT_EQ(0, stream->GetAssetBundleInstanceId());
    EXPECT_EQ(0u, stream->GetEstimatedDownloadSize()) << "the operation is gone after integration";
    stream->Release();
}

TEST_F(OrvelWebStreamTest, BadOrShortDataFailsTheStreamWhichIsFinishedButNeverReady)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Half an archive has a readable header and fails for its missing rest, while 20 bytes are too
    // few to be recognised and get the same message as foreign data.
    const std::string archive = MakeArchive();
    const Case cases[] = {
        { "not an archive", std::string(2000, 'x'), "not a valid archive" },
        { "cut short", archive.substr(0, archive.size() / 2), "ended before the whole archive arrived" },
        { "header only", archive.substr(0, 20), "not a valid archive" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvelWebStream* stream = NewStream();
        Feed(*stream, c.bytes, 512, true);
        // No update runs before this check, so the verdict on bad data has to be in place when the
        // feed marked done returns.
        EXPECT_TRUE(stream->IsFailed());
        EXPECT_TRUE(stream->IsFinished());
        EXPECT_NE(std::string::npos, stream->GetError().find(c.error)) << stream->GetError();
        OrvelWebStream::UpdateAllOrvelWebStreams();
        EXPECT_FALSE(stream->IsReadyToPlay());
        EXPECT_TRUE(stream->IsListed()) << "a failed stream is never set ready";
        EXPECT_EQ(0, stream->GetAssetBundleInstanceId());
        // A failed stream is still linked, so this release is what takes it off the list; the
        // count of 0 after the loop depends on it.
        stream->Release();
    }
    EXPECT_EQ(0u, GetListedOrvelWebStreamCount());
}

TEST_F(OrvelWebStreamTest, ReferencesAndCleanUp)
{
    OrvelWebStream* kept = NewStream();
    kept->Retain();
    EXPECT_EQ(2, kept->GetRefCount());
    kept->Release();
    EXPECT_EQ(1, kept->GetRefCount());
    EXPECT_TRUE(kept->IsListed()) << "the last reference is still held";

    OrvelWebStream* twice = NewStream();
    twice->Retain();
    OrvelWebStream* once = NewStream();
    (void)once;
    EXPECT_EQ(3u, GetListedOrvelWebStreamCount());
    // Clean-up releases every listed stream once: the streams with one
    // reference go, the one with two stays with one and is unlinked.
    CleanupOrvelWebStreams();
    EXPECT_EQ(0u, GetListedOrvelWebStreamCount());
    // The streams behind kept and once were freed by the clean-up, so from here on only this
    // pointer may be used.
    EXPECT_EQ(1, twice->GetRefCount());
    EXPECT_FALSE(twice->IsListed());
    twice->Release();
    // Sets the list up again, because TearDown will clean it once more.
    InitializeOrvelWebStreams();
}

// A stream made and fed on another thread is updated by the next frame's
// update on the main thread; after a clean-up and a new start, streams made
// again are updated as before.
TEST_F(OrvelWebStreamTest, AStreamMadeOnAnotherThreadIsUpdatedByTheNextUpdate)
{
    const std::string archive = MakeArchive();
    // The second round runs on the list that was cleaned and initialised at the end of the first,
    // which shows that no state of the old list gets in the way.
    for (int round = 0; round < 2; ++round)
    {
        OrvelWebStream::UpdateAllOrvelWebStreams();
        OrvelWebStream* stream = nullptr;
        std::thread maker([&] {
            stream = NewStream();
            Feed(*stream, archive, 512, true);
        });
        // Joining first makes the pointer and the fed data visible to this thread before they are
        // read.
        maker.join();
        EXPECT_FALSE(stream->IsFinished());
        OrvelWebStream::UpdateAllOrvelWebStreams();
        EXPECT_TRUE(stream->IsFinished()) << "round " << round;
        EXPECT_FALSE(stream->IsListed());
        EXPECT_EQ(0u, GetListedOrvelWebStreamCount());
        stream->Release();
        // A stream left listed at the clean-up.
        NewStream();
        // The stream made just above has one reference and no other owner, so this call is what
        // frees it.
        CleanupOrvelWebStreams();
        InitializeOrvelWebStreams();
    }
}

TEST_F(OrvelWebStreamTest, CurrentStreamPointer)
{
    SetOrvelWebStream(nullptr);
    EXPECT_EQ(nullptr, GetOrvelWebStream());
    OrvelWebStream* stream = NewStream();
    // Setting the current stream takes no reference: the single Release below still frees it, and
    // freeing has to reset this pointer.
    SetOrvelWebStream(stream);
    EXPECT_EQ(stream, GetOrvelWebStream());
    stream->Release();
    EXPECT_EQ(nullptr, GetOrvelWebStream()) << "a freed stream is not left current";
}

TEST(OrvelWebStreamStatic, ByteRoutines)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    OrvelWebStream_Static::WriteBigEndian(bytes, 0x01020304u);
    OrvelWebStream_Static::WriteString(bytes, "ab");
    OrvelWebStream_Static::WriteString(bytes, "");
    // Four bytes for the number, three for ab with its terminating zero and one for the empty
    // string make 8.
    ASSERT_EQ(8u, bytes.size());
    // The literal is split after \x04 because a and b are hex digits and would otherwise be read
    // as part of that escape.
    EXPECT_EQ(0, memcmp(bytes.data(), "\x01\x02\x03\x04" "ab\0\0", 8));

    const uint8_t* cursor = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    uint32_t value = 0;
    ASSERT_TRUE(OrvelWebStream_Static::ReadBigEndian(cursor, end, value));
    EXPECT_EQ(0x01020304u, value);
    std::string text;
    ASSERT_TRUE(OrvelWebStream_Static::ReadString(cursor, end, &text));
    EXPECT_EQ("ab", text);
    // A null target skips the string but still moves the cursor past its zero, here to the end of
    // the buffer.
    ASSERT_TRUE(OrvelWebStream_Static::ReadString(cursor, end, nullptr));
    EXPECT_EQ(end, cursor);
    EXPECT_FALSE(OrvelWebStream_Static::ReadBigEndian(cursor, end, value));

    // Too few bytes or no terminating zero: false, and the cursor stays.
    const uint8_t three[] = { 1, 2, 3 };
    const uint8_t* at = three;
    EXPECT_FALSE(OrvelWebStream_Static::ReadBigEndian(at, three + 3, value));
    EXPECT_FALSE(OrvelWebStream_Static::ReadString(at, three + 3, &text));
    EXPECT_EQ(three, at);
}

namespace
{
/// A server of its own that serves an archive at /archive.
class ArchiveServerTest : public WebRequestFixture
{
protected:
    void SetUp() override
    {
        WebRequestFixture::SetUp();
        InitializeOrvelWebStreams();
        m_Archive = MakeArchive();
        m_Path = m_Folder / "archive";
        // The archive has to be on disk before the server starts, since the server is given its
        // path.
        ASSERT_TRUE(WriteArchiveFile(m_Path, m_Archive));
        ASSERT_TRUE(m_Server.Start(false, m_Path));
    }
    void TearDown() override
    {
        // The server stops before its file is removed and before the stream list is cleaned,
        // undoing SetUp in reverse.
        m_Server.Stop();
        unlink(m_Path.c_str());
        CleanupOrvelWebStreams();
        WebRequestFixture::TearDown();
    }

    WebTestServer m_Server;
    std::string m_Archive;
    testsupport::TemporaryFolder m_Folder{"orvel-web-archive"};
    std::string m_Path;
};

// The caller owns the returned download and has to release it.
WWW* Get(const std::string& url)
{
    return WWW::Create(url.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
}

// Polls the transfer alone and runs no stream update, so a streamed download can come back from
// here with IsDone still false. After 60 seconds it gives up and returns false instead of hanging
// the test.
bool WaitDownloadingDone(WWW* www)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!www->IsDownloadingDone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return www->IsDownloadingDone();
}
}

TEST_F(ArchiveServerTest, ADownloadedArchiveGoesThroughAWebStreamAndIsDoneTheNextFrame)
{
    WWW* www = Get(m_Server.Url("/archive"));
    ASSERT_TRUE(WaitDownloadingDone(www));
    OrvelWebStream* stream = www->GetOrvelWebStream();
    ASSERT_NE(nullptr, stream) << "the first bytes are an archive";
    EXPECT_EQ(m_Archive.size(), stream->GetBytesFed());
    EXPECT_EQ(m_Archive.size(), www->GetEstimatedDownloadSize());
    // IsDownloadingDone is already true at this point: the transfer has ended, but IsDone also
    // waits for the stream's ready step.
    EXPECT_FALSE(www->IsDone()) << "done with the stream, at the next frame";
    OrvelWebStream::UpdateAllOrvelWebStreams();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(nullptr, www->GetError());
    EXPECT_EQ(m_Archive.size(), www->GetSize());
    www->Release();

    // Other bodies are not streamed.
    WWW* plain = Get(m_Server.Url("/bytes/1000"));
    ASSERT_TRUE(WaitDownloadingDone(plain));
    EXPECT_EQ(nullptr, plain->GetOrvelWebStream());
    // With no stream to wait for, the download is done without an update.
    EXPECT_TRUE(plain->IsDone());
    plain->Release();
}

TEST_F(ArchiveServerTest, BlockUntilDoneWaitsForTheStream)
{
    WWW* www = Get(m_Server.Url("/archive"));
    // The test runs no update of its own, so the blocking call must take the stream to ready
    // itself.
    www->BlockUntilDone();
    ASSERT_NE(nullptr, www->GetOrvelWebStream());
    EXPECT_TRUE(www->IsDone()) << "waiting applies the ready step";
    EXPECT_TRUE(www->HasDownloadedOrMayBlock());
    www->Release();
}

TEST_F(ArchiveServerTest, AFailedStreamPutsItsErrorAndTheURLIntoTheDownload)
{
    // A body that is only the first half of the archive: the stream cannot finish it.
    const std::string url = m_Server.Url("/archive?truncate=" + std::to_string(m_Archive.size() / 2));
    WWW* www = Get(url);
    ASSERT_TRUE(WaitDownloadingDone(www));
    ASSERT_NE(nullptr, www->GetOrvelWebStream());
    // No update is needed here, because IsDone accepts a failed stream as finished.
    EXPECT_TRUE(www->IsDone()) << "a failed stream is finished";
    ASSERT_NE(nullptr, www->GetError());
    const std::string error = www->GetError();
    EXPECT_NE(std::string::npos, error.find("ended before the whole archive arrived. URL: " + url)) << error;
    www->Release();
}

TEST_F(ArchiveServerTest, ADownloadCutOffMidArchiveIsDoneWithItsTransferError)
{
    // The transfer fails, so the stream never gets its last data; the download
    // must still end rather than wait for it forever.
    WWW* www = Get(m_Server.Url("/archive?cut=" + std::to_string(m_Archive.size() / 2)));
    ASSERT_TRUE(WaitDownloadingDone(www));
    ASSERT_NE(nullptr, www->GetOrvelWebStream());
    EXPECT_TRUE(www->IsDone());
    EXPECT_NE(nullptr, www->GetError());
    // Blocking on a download that has already failed has to return, though its stream was never
    // given its last data.
    www->BlockUntilDone();
    www->Release();
}

TEST_F(ArchiveServerTest, BundleHandlerStreamsTheArchiveThenGivesNoBundleWithoutABundleLoader)
{
    DownloadHandlerAssetBundle* handler =
        ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(m_Server.Url("/archive"), 0u);
    EXPECT_EQ(DownloadHandlerAssetBundle::kStateNew, handler->GetState());
    OrvelWebRequest* request = MakeRequest(m_Server.Url("/archive"), handler);
    ASSERT_NE(nullptr, request);
    ASSERT_TRUE(SendAndWait(request));
    EXPECT_EQ(0, request->GetResult());
    EXPECT_EQ(DownloadHandlerAssetBundle::kStateReadyToIntegrate, handler->GetState());
    EXPECT_EQ(m_Archive.size(), handler->GetLength());
    EXPECT_FLOAT_EQ(1.0f, handler->GetProgress());
    // The body went into the stream, so the handler counts its length but keeps no bytes to hand
    // out.
    EXPECT_EQ(nullptr, handler->GetBytes());
    EXPECT_FALSE(handler->ShouldDiscardOperation());
    {
        WebLogRecorder log;
        // This first call does the integration and moves the handler from ready to failed; before
        // it, the transfer itself counted as a success.
        EXPECT_EQ(nullptr, handler->GetAssetBundle());
        EXPECT_TRUE(log.Contains("Error while getting Asset Bundle: "));
    }
    EXPECT_EQ(DownloadHandlerAssetBundle::kStateFailed, handler->GetState());
    EXPECT_TRUE(handler->ShouldDiscardOperation());
    EXPECT_EQ(nullptr, handler->GetAssetBundle()) << "later calls give the same answer";
    request->Release();
    // The test holds its own reference on the handler besides the request, so both are released.
    handler->Release();
}

TEST_F(ArchiveServerTest, BundleHandlerRefusesABodyThatIsNoArchive)
{
    DownloadHandlerAssetBundle* handler =
        ORVEL_NEW(DownloadHandlerAssetBundle, kMemWebRequest)(m_Server.Url("/bytes/5000"), 0u);
    OrvelWebRequest* request = MakeRequest(m_Server.Url("/bytes/5000"), handler);
    ASSERT_NE(nullptr, request);
    {
        // The recorder has to exist before the request is sent, because this error is logged
        // during the download and not when the bundle is asked for.
        WebLogRecorder log;
        ASSERT_TRUE(SendAndWait(request));
        EXPECT_TRUE(log.Contains("Error while downloading Asset Bundle: "));
    }
    EXPECT_NE(0, request->GetResult()) << "the handler took fewer bytes than it was given";
    // The handler has failed before GetAssetBundle is called, unlike a whole archive, which fails
    // only at integration.
    EXPECT_EQ(DownloadHandlerAssetBundle::kStateFailed, handler->GetState());
    EXPECT_EQ(nullptr, handler->GetAssetBundle());
    request->Release();
    handler->Release();
}

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/GenerateHash.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Threads/ThreadPriority.h"

class AssetBundleLoadFromStreamAsyncOperation;
class WWW;

/// Turns a download whose first bytes are an archive into an asset bundle
/// while the bytes arrive: every chunk goes into a streamed bundle load
/// operation. Live streams are listed in one global list that the player loop
/// walks once a frame to set finished streams ready. Reference counted under
/// the one streams mutex.
class OrvelWebStream
{
public:
    OrvelWebStream(const std::string& url, const Hash128& version, uint32_t crc, bool cached);

    void Retain();
    /// The release that drops the last reference unlinks and frees the stream.
    void Release();
    /// Keeps the download alive (one reference) for as long as the stream lives.
    void RetainDownload(WWW* download);

    /// The download thread's bytes (count bytes; done with the last piece).
    void FeedDownloadData(const uint8_t* bytes, int32_t count, bool done);

    /// Main thread, once a frame: sets every finished stream ready.
    static void UpdateAllOrvelWebStreams();
    /// The ready step of one stream.
    void UpdateProgress();
    /// Main thread: waits until the download has given its last data, then the ready step.
    void WaitForThreadDecompression();

    bool IsReadyToPlay() const { return m_Finished && m_Ready; }
    bool IsFinished() const { return m_Failed || (m_Finished && m_Ready); }
    bool IsFailed() const { return m_Failed; }
    /// Set once the download has given its last data.
    bool HasReceivedAllData() const { return m_Finished; }
    bool IsCached() const { return m_Cached; }
    const std::string& GetError() const { return m_Error; }
    float GetProgressForScene(int sceneIndex) const;
    float GetProgressUntilLoadable() const;
    uint32_t GetTotalBytesUntilLoadable() const { return 0xFFFFFFFFu; }
    uint32_t GetEstimatedDownloadSize() const;
    bool CanSceneBeLoaded(int /*sceneIndex*/) const { return IsReadyToPlay(); }
    uint32_t GetBytesFed() const { return m_BytesFed; }
    void SetDecompressionPriority(ThreadPriority priority);

    /// Main thread: integrates the bundle on first use; 0 when there is none.
    int GetAssetBundleInstanceId();

    bool IsListed() const { return m_Listed; }
    int GetRefCount() const;

    /// Streams are freed by their last Release.
    ~OrvelWebStream();

private:
    /// Unlinks the stream; the caller holds the streams mutex.
    void Unlink();

    OrvelWebStream* m_Previous;
    OrvelWebStream* m_Next;
    bool m_Listed;
    int32_t m_RefCount;
    uint32_t m_BytesFed;
    // Written by one thread, read by the other.
    std::atomic<bool> m_Ready;
    std::atomic<bool> m_Finished;
    std::atomic<bool> m_Failed;
    std::atomic<bool> m_Cached;
    std::string m_Error;
    WWW* m_Download;
    AssetBundleLoadFromStreamAsyncOperation* m_LoadOperation;
    int32_t m_AssetBundleInstanceID;

    friend void InitializeOrvelWebStreams(void*);
    friend void CleanupOrvelWebStreams(void*);
    friend size_t GetListedOrvelWebStreamCount();
};

/// Creates the list of streams; nothing when it exists.
void InitializeOrvelWebStreams(void* unused = nullptr);
/// Releases every listed stream once and deletes the list.
void CleanupOrvelWebStreams(void* unused = nullptr);
/// The number of listed streams (for tests and diagnostics).
size_t GetListedOrvelWebStreamCount();

/// The current web stream: a pointer that nothing else in the web system uses.
/// The getter prints "Web Stream is Null" when there is none.
OrvelWebStream* GetOrvelWebStream();
void SetOrvelWebStream(OrvelWebStream* stream);

/// Byte routines over a growable byte array (big-endian integers, zero-ended strings).
namespace OrvelWebStream_Static
{
void WriteBigEndian(dynamic_array<uint8_t>& out, uint32_t value);
void WriteString(dynamic_array<uint8_t>& out, const std::string& text);
/// Reads a 32-bit big-endian integer and advances; false when fewer than 4 bytes remain.
bool ReadBigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t& value);
/// Reads up to a zero byte before end, advancing past it; false (cursor kept) when there is none.
bool ReadString(const uint8_t*& cursor, const uint8_t* end, std::string* out);
}


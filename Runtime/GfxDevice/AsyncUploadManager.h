#pragma once

// The asynchronous texture upload: instructions are queued by the loading
// thread, their file data is read into one ring buffer and the time-sliced
// step uploads it; a fence tells when a texture's upload is done.

#include <atomic>
#include <cstdint>
#include <string>

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/GfxDevice/AsyncUpload/TextureUploadRingBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/AsyncUploadHooks.h"
#include "Runtime/TextureFormats/SharedTextureData.h"

class GfxDevice;
class Object;
class Texture2D;
struct FileTextureUploadInstruction;

struct FileTextureUploadInstruction
{
    /// The record's own node in the manager's free list (its first data word is the record).
    AtomicNode freeNode = {};
    TextureID textureID = 0;
    TextureID unscaledTextureID = 0;
    uint32_t readSize = 0;
    /// The bytes of one face of a cube instruction.
    uint32_t faceDataSize = 0;
    uint32_t imageCount = 0;
    int width = 0;
    int height = 0;
    int dataWidth = 0;
    int dataHeight = 0;
    unsigned uploadFlags = 0;
    float mipBias = 0.0f;
    TextureFormat format = kTexFormatNone;
    uint32_t settings = 0;
    TextureData paddedData;
    TextureData scaledData;
    Texture2D* texture = nullptr;
    uint32_t fileOffset = 0;
    std::string filePath;
    std::string textureName;
    int jobState = 0;
    /// The read bytes (one spare pixel behind them) and the copies made from them.
    dynamic_array<uint8_t> readBuffer{kMemTexture};
    dynamic_array<uint8_t> copyBuffer{kMemTexture};
    std::atomic<uint32_t> generation{1};
    bool queued = false;
    /// Where the file data was read to in the upload ring, and the bytes the
    /// ring gave for it (released after the upload or a failed read).
    uint8_t* readData = nullptr;
    uint32_t ringAllocation = 0;
    /// What the preparation job made: decompressed data (owned, TempJobAlloc)
    /// with its size and format, or the scaled and padded copies.
    JobFence prepareFence;
    uint8_t* preparedData = nullptr;
    uint64_t preparedSize = 0;
    TextureFormat preparedFormat = kTexFormatNone;
    SharedTextureData* scaledCopy = nullptr;
    SharedTextureData* paddedCopy = nullptr;
};

// Bits of the packed settings word.
enum
{
    kUploadSettingsMipCountMask = 0xFF,
    kUploadSettingsAnisoShift = 8,
    kUploadSettingsDimensionShift = 14,
    kUploadSettingsUsageShift = 18,
    kUploadSettingsFilterShift = 22,
    kUploadSettingsWrapShift = 25,
    kUploadSettingsColorSpaceShift = 27,
    kUploadSettingsScaleAndPad = 1u << 29,
    kUploadSettingsUploadPadded = 1u << 30,
    kUploadSettingsHasMips = 1u << 31
};

/// Streams textures from their files to the device: reads go through 32 read
/// slots into one ring buffer, and a time-sliced step uploads what was read.
/// The ring exists only while work is queued or in flight.
class AsyncUploadManager
{
public:
    enum { kReadSlotCount = 32 };

    AsyncUploadManager();
    virtual ~AsyncUploadManager();
    /// Makes the global manager (label Default) unless there is one.
    static void StaticInitialize();
    /// Destroys the global manager; GetAsyncUploadManager makes a new one after it.
    static void StaticDestroy();
    /// A free instruction, or a new one.
    FileTextureUploadInstruction* CreateInstruction();
    /// Queues the instruction (any thread) and gives back its fence.
    AsyncFence UploadStreamingTexture(FileTextureUploadInstruction* instruction);
    virtual bool HasCompleted(const AsyncFence& fence) const;
    /// The fence of an object whose upload is in flight, else an empty fence.
    virtual AsyncFence GetAsyncFence(Object& object);
    /// The fence an object keeps of its last upload, or null when it keeps
    /// none. The 2D texture class installs it before main
    /// (Runtime/Textures/Texture2D.cpp); without it no object has a fence.
    typedef const AsyncFence* (*ObjectAsyncFenceFunc)(Object& object);
    static void SetObjectAsyncFenceFunc(ObjectAsyncFenceFunc func);
    static ObjectAsyncFenceFunc GetObjectAsyncFenceFunc();
    /// The per-frame step through the current device (its AsyncResourceUpload)
    /// with the quality level's slice and buffer size; nothing without a device.
    virtual void TimeSlicedUpdate();
    /// The slice (ms) and buffer size (MB) without quality settings.
    enum { kDefaultTimeSliceMs = 2, kDefaultBufferSizeMB = 4 };
    /// One step: hands finished reads on, uploads within the time slice,
    /// sizes the ring (bufferSizeMB at least) and schedules reads.
    void AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB);
    /// Steps until the fence completes or nothing is left to do.
    void SyncUpload(GfxDevice& device, const AsyncFence& fence, int bufferSizeMB);
    /// Steps until nothing is queued or in flight.
    void RunUploads(GfxDevice& device);

    uint32_t GetScheduledCount() const { return m_ScheduledCount; }
    uint32_t GetCompletedCount() const { return m_CompletedCount; }
    int GetQueuedCount() const { return m_QueuedCount.load(); }
    /// The ring's capacity, 0 without a ring.
    uint32_t GetRingCapacity() const;
    bool HasWork() const { return m_QueuedCount.load() != 0 || m_Ring != nullptr; }

protected:
    /// Starts the read of a slot; the status becomes 0 (read) or 2 (failed),
    /// now or later. Through the asynchronous read manager when there is one,
    /// else read here.
    virtual void RequestRead(AsyncReadCommand& slot);
    /// Whether the file the reads go to holds its bytes up to end; true for a
    /// file that is not there (its read fails and says so).
    virtual bool FileHolds(const std::string& path, uint64_t end) const;

private:
    bool Upload(GfxDevice& device, FileTextureUploadInstruction& instruction);
    /// Runs job for the instruction on the job system, or here without worker threads.
    static void ScheduleJobPrivate(JobFence& fence, void (*job)(void*), FileTextureUploadInstruction* instruction);
    static void DoScaledPaddedJob(void* instruction);
    static void DoDeCruncherJob(void* instruction);
    /// Frees what the preparation made.
    static void CleanUpPrepared(FileTextureUploadInstruction& instruction);
    FileTextureUploadInstruction* PopPending();
    FileTextureUploadInstruction* PopReady();
    void PushReady(FileTextureUploadInstruction* instruction);
    static AtomicNode* NewNode();
    bool ScheduleAsyncRead(FileTextureUploadInstruction* instruction, AsyncReadCommand* slot);
    void ScheduleAsyncReads();
    void HandleAsyncReadCommands();
    void ManageTextureUploadRingBufferMemory(int bufferSizeMB);
    /// Completes the fence and returns the instruction to the free list.
    void Finish(FileTextureUploadInstruction& instruction);
    void WaitForARead();

    uint32_t m_ScheduledCount;
    uint32_t m_CompletedCount;
    std::atomic<int32_t> m_QueuedCount;
    uint32_t m_RingSize;
    uint32_t m_RequiredSize;
    int32_t m_HandlingCursor;
    int32_t m_SchedulingCursor;
    uint32_t m_PeakSize;
    class AtomicQueue* m_Pending;
    class AtomicQueue* m_Ready;
    int m_ReadyCount;
    FileTextureUploadInstruction* m_Deferred;
    AsyncReadCommand m_Slots[kReadSlotCount];
    TextureUploadRingBuffer* m_Ring;
    /// Free queue nodes for each queue, and free instruction records; lock-free
    /// so that the loading thread queues without waiting.
    class AtomicStack* m_FreePendingNodes;
    class AtomicStack* m_FreeReadyNodes;
    class AtomicStack* m_FreeInstructions;
};

AsyncUploadManager& GetAsyncUploadManager();
/// Installs a manager in place of the process-wide one (null restores it); the caller keeps ownership.
void SetAsyncUploadManager(AsyncUploadManager* manager);

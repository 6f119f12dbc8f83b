/*
 * Streams texture data from files to the graphics device in small steps. An instruction goes from
 * the pending queue, or the deferred place, into a read slot, then through a preparing job if it
 * needs one, to the ready queue and at last back to the free list. AsyncResourceUpload drives all
 * of this: it collects finished reads, uploads within a time budget, resizes the ring when nothing
 * is outstanding and starts new reads. Callers hold a fence with the instruction's generation, and
 * Finish completes it by raising that number.
 */
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureUpload.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/Objects/ErrorReporting.h"

AsyncUploadManager::AsyncUploadManager()
    : m_ScheduledCount(0)
    , m_CompletedCount(0)
    , m_QueuedCount(0)
    , m_RingSize(0)
    , m_RequiredSize(0)
    , m_HandlingCursor(0)
    , m_SchedulingCursor(0)
    , m_PeakSize(0)
    , m_Pending(CreateAtomicQueue())
    , m_Ready(CreateAtomicQueue())
    , m_ReadyCount(0)
    , m_Deferred(nullptr)
    , m_Ring(nullptr)
    , m_FreePendingNodes(CreateAtomicStack())
    , m_FreeReadyNodes(CreateAtomicStack())
    , m_FreeInstructions(CreateAtomicStack())
{
    // Each free list starts with 32 entries.
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        m_FreePendingNodes->Push(NewNode());
        m_FreeReadyNodes->Push(NewNode());
        FileTextureUploadInstruction* instruction = ORVEL_NEW(FileTextureUploadInstruction, kMemTexture)();
        // The node sits inside the instruction and its data points back at it, so a popped node
        // leads to its instruction and the free list needs no nodes of its own.
        SetAtomicNodeData(&instruction->freeNode, 0, instruction);
        m_FreeInstructions->Push(&instruction->freeNode);
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads still in flight write into the ring: wait for them first.
    for (AsyncReadCommand& slot : m_Slots)
        if (slot.status.load() == AsyncReadCommand::kAsyncReadInProgress && GetAsyncReadManager() != nullptr)
            AsyncReadWaitDone(&slot);
    // Every instruction is in one place: queued, deferred, reading, ready or free.
    dynamic_array<FileTextureUploadInstruction*> owned(kMemTempAlloc);
    // PopPending and PopReady hand their nodes back to the free stacks, so both queues have to be
    // emptied before those stacks are drained below.
    while (FileTextureUploadInstruction* instruction = PopPending())
        owned.push_back(instruction);
    while (FileTextureUploadInstruction* instruction = PopReady())
        owned.push_back(instruction);
    while (AtomicNode* node = m_FreeInstructions->Pop())
        owned.push_back(static_cast<FileTextureUploadInstruction*>(GetAtomicNodeData(node, 0)));
    if (m_Deferred != nullptr)
        owned.push_back(m_Deferred);
    // A slot keeps its userData until it has been handled, and handling clears it after the
    // instruction moved on, so no instruction is collected twice.
    for (AsyncReadCommand& slot : m_Slots)
        if (slot.userData != nullptr)
            owned.push_back(static_cast<FileTextureUploadInstruction*>(slot.userData));
    for (FileTextureUploadInstruction* instruction : owned)
    {
        // A preparing job may still be running on an instruction found in a slot. It reads the
        // ring and writes the copies, so it has to end before either is freed.
        CompleteFenceInternal(instruction->prepareFence);
        CleanUpPrepared(*instruction);
        ORVEL_DELETE(instruction, kMemTexture);
    }
    for (AtomicStack* nodes : { m_FreePendingNodes, m_FreeReadyNodes })
    {
        while (AtomicNode* node = nodes->Pop())
            ORVEL_DELETE(node, kMemGfxDevice);
        DestroyAtomicStack(nodes);
    }
    DestroyAtomicStack(m_FreeInstructions);
    DestroyAtomicQueue(m_Pending);
    DestroyAtomicQueue(m_Ready);
    if (m_Ring != nullptr)
        ORVEL_DELETE(m_Ring, kMemGfxDevice);
}

// Reuses a finished instruction when there is one. Nothing is reset here: path, sizes and settings
// still hold the values of the last upload until the caller sets them.
FileTextureUploadInstruction* AsyncUploadManager::CreateInstruction()
{
    FileTextureUploadInstruction* instruction = nullptr;
    if (AtomicNode* node = m_FreeInstructions->Pop())
        instruction = static_cast<FileTextureUploadInstruction*>(GetAtomicNodeData(node, 0));
    else
    {
        instruction = ORVEL_NEW(FileTextureUploadInstruction, kMemTexture)();
        SetAtomicNodeData(&instruction->freeNode, 0, instruction);
    }
    // Finish can overflow the count to 0; starting again at 1 keeps 0 out of the fences.
    if (instruction->generation.load() == 0)
        instruction->generation.store(1);
    return instruction;
}

AsyncFence AsyncUploadManager::UploadStreamingTexture(FileTextureUploadInstruction* instruction)
{
    AsyncFence fence;
    fence.instruction = instruction;
    // Taken before the enqueue: afterwards the upload step may finish the instruction and raise
    // the generation, and the fence would then wait for a later use of it.
    fence.generation = instruction->generation.load();
    instruction->queued = true;
    AtomicNode* node = m_FreePendingNodes->Pop();
    if (node == nullptr)
        node = NewNode();
    SetAtomicNodeData(node, 0, instruction);
    // Counted first, so that an instruction which can be dequeued is already part of the count
    // that ManageTextureUploadRingBufferMemory compares.
    m_QueuedCount.fetch_add(1);
    m_Pending->Enqueue(node);
    return fence;
}

// A fence taken at generation 3 completes when Finish makes it 4, and stays complete while the
// instruction serves another upload. Reading through the pointer relies on instructions not being
// deleted before the manager is. A fence without an instruction counts as complete.
bool AsyncUploadManager::HasCompleted(const AsyncFence& fence) const
{
    return fence.instruction == nullptr || fence.instruction->generation.load() != fence.generation;
}

namespace
{
AsyncUploadManager::ObjectAsyncFenceFunc s_ObjectAsyncFence = nullptr;
}

void AsyncUploadManager::SetObjectAsyncFenceFunc(ObjectAsyncFenceFunc func)
{
    s_ObjectAsyncFence = func;
}

AsyncUploadManager::ObjectAsyncFenceFunc AsyncUploadManager::GetObjectAsyncFenceFunc()
{
    return s_ObjectAsyncFence;
}

// Returns a copy of the object's fence while its upload is outstanding. With no function set, no
// fence for the object or a finished upload, the result is an empty fence, which HasCompleted
// accepts at once.
AsyncFence AsyncUploadManager::GetAsyncFence(Object& object)
{
    const AsyncFence* fence = s_ObjectAsyncFence != nullptr ? s_ObjectAsyncFence(object) : nullptr;
    if (fence == nullptr)
        return AsyncFence();
    return HasCompleted(*fence) ? AsyncFence() : *fence;
}

void AsyncUploadManager::TimeSlicedUpdate()
{
    if (!IsGfxDevice() || !HasWork())
        return;
    // The defaults hold when there are no quality settings or they have no levels.
    int timeSliceMs = kDefaultTimeSliceMs, bufferSizeMB = kDefaultBufferSizeMB;
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && quality->GetQualitySettingsCount() > 0)
    {
        timeSliceMs = quality->GetCurrent().asyncUploadTimeSlice;
        bufferSizeMB = quality->GetCurrent().asyncUploadBufferSize;
    }
    GetGfxDevice().AsyncResourceUpload(timeSliceMs, bufferSizeMB);
}

uint32_t AsyncUploadManager::GetRingCapacity() const
{
    return m_Ring != nullptr ? m_Ring->GetCapacity() : 0;
}

FileTextureUploadInstruction* AsyncUploadManager::PopPending()
{
    AtomicNode* node = m_Pending->Dequeue();
    if (node == nullptr)
        return nullptr;
    // Read before the node goes back to the free stack, where UploadStreamingTexture could take it
    // and overwrite its data.
    FileTextureUploadInstruction* instruction = static_cast<FileTextureUploadInstruction*>(GetAtomicNodeData(node, 0));
    m_FreePendingNodes->Push(node);
    return instruction;
}

FileTextureUploadInstruction* AsyncUploadManager::PopReady()
{
    AtomicNode* node = m_Ready->Dequeue();
    if (node == nullptr)
        return nullptr;
    --m_ReadyCount;
    FileTextureUploadInstruction* instruction = static_cast<FileTextureUploadInstruction*>(GetAtomicNodeData(node, 0));
    m_FreeReadyNodes->Push(node);
    return instruction;
}

// The ready count has to follow the queue exactly: the upload loop takes a count above 0 as proof
// that PopReady returns an instruction, and does not test for null.
void AsyncUploadManager::PushReady(FileTextureUploadInstruction* instruction)
{
    AtomicNode* node = m_FreeReadyNodes->Pop();
    if (node == nullptr)
        node = NewNode();
    SetAtomicNodeData(node, 0, instruction);
    ++m_ReadyCount;
    m_Ready->Enqueue(node);
}

// Without worker threads the job runs to its end inside this call and the fence is left as it was,
// so the results are already there when the caller looks at the fence.
void AsyncUploadManager::ScheduleJobPrivate(JobFence& fence, void (*job)(void*),
                                            FileTextureUploadInstruction* instruction)
{
    if (GetJobQueueThreadCount() == 0)
        job(instruction);
    else
        ScheduleJobInternal(fence, job, instruction, kJobPriorityNormal);
}

void AsyncUploadManager::DoDeCruncherJob(void* data)
{
    FileTextureUploadInstruction& in = *static_cast<FileTextureUploadInstruction*>(data);
    const int dimension = (int)((in.settings >> kUploadSettingsDimensionShift) & 0xF);
    // Size and format go in describing the crunched bytes and are read back afterwards as those of
    // the decoded result.
    unsigned long size = (unsigned long)((uint64_t)in.readSize * in.imageCount);
    TextureFormat format = in.format;
    // The block comes from kMemTempJobAlloc, and CleanUpPrepared frees it under the same label.
    in.preparedData = DecompressCrunch(in.readData, size, format, (int)(in.settings & kUploadSettingsMipCountMask),
                                       in.width, in.height, dimension == kTexDim2D ? 1 : 6, kMemTempJobAlloc);
    if (in.preparedData == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    in.preparedSize = size;
    in.preparedFormat = format;
}

// Builds the scaled and the padded copy of a texture from the bytes in the ring, which must stay
// allocated until the job is done. With usage 6 the scaled copy is created but not filled, and
// Upload then takes the padded copy alone.
void AsyncUploadManager::DoScaledPaddedJob(void* data)
{
    FileTextureUploadInstruction& in = *static_cast<FileTextureUploadInstruction*>(data);
    const int mipCount = (int)(in.settings & kUploadSettingsMipCountMask);
    const bool alwaysPadded = (int)((in.settings >> kUploadSettingsUsageShift) & 0xF) == 6;
    // The source: the read buffer as it came from the file.
    TextureData source;
    source.data = in.readData;
    source.imageSize = in.readSize;
    source.width = in.width;
    source.height = in.height;
    source.imageCount = (int)in.imageCount;
    source.format = in.format;
    source.mipCount = std::max(mipCount, 1);
    in.scaledCopy = ORVEL_NEW(SharedTextureData, kMemTexture)(
        kMemTexture, in.scaledData.width, in.scaledData.height, in.scaledData.format, (int)in.scaledData.imageSize,
        in.scaledData.imageCount, in.scaledData.mipCount, true, true);
    in.paddedCopy = ORVEL_NEW(SharedTextureData, kMemTexture)(
        kMemTexture, in.paddedData.width, in.paddedData.height, in.paddedData.format, (int)in.paddedData.imageSize,
        in.paddedData.imageCount, in.paddedData.mipCount, true, true);
    // The copies are written through descriptions over their own memory.
    TextureData scaled = in.scaledData, padded = in.paddedData;
    scaled.data = in.scaledCopy->GetRawImageData();
    padded.data = in.paddedCopy->GetRawImageData();
    for (int image = 0; image < source.imageCount; ++image)
    {
        for (int level = 0; level < padded.mipCount; ++level)
        {
            // The loop counts padded levels, so the scaled copy needs its own bounds: with 5
            // padded and 3 scaled levels, levels 3 and 4 go to the padded copy only. Compressed
            // scaled formats are passed over as well.
            if (!alwaysPadded && scaled.data != nullptr && scaled.imageSize != 0 && level < std::max(scaled.mipCount, 1) &&
                image < scaled.imageCount && !IsCompressedTextureFormat(scaled.format))
            {
                ImageReference target = scaled.GetImageReference(image, level);
                TextureOp<TextureData>::ExtractImage(&source, &target, ImageReference::kBlitBilinearScale, true, image);
            }
            TextureOp<TextureData>::ExtractMipLevel(&source, &padded, image, level, true, false);
        }
    }
}

// Frees what the preparing jobs made; the caller must know that no job is still running. Clearing
// the pointers lets it run again without effect, and job state 0 lets the next use of the
// instruction schedule a job.
void AsyncUploadManager::CleanUpPrepared(FileTextureUploadInstruction& in)
{
    if (in.preparedData != nullptr)
        free_alloc_internal(in.preparedData, kMemTempJobAlloc);
    in.preparedData = nullptr;
    in.preparedSize = 0;
    if (in.scaledCopy != nullptr)
        in.scaledCopy->Release();
    if (in.paddedCopy != nullptr)
        in.paddedCopy->Release();
    in.scaledCopy = in.paddedCopy = nullptr;
    in.jobState = 0;
}

// Ends an instruction's use, whether it was uploaded or failed. Its ring bytes must have been
// released by then, because the size of the allocation is forgotten here.
void AsyncUploadManager::Finish(FileTextureUploadInstruction& instruction)
{
    CleanUpPrepared(instruction);
    ++m_CompletedCount;
    instruction.queued = false;
    instruction.readData = nullptr;
    instruction.ringAllocation = 0;
    // Raised before the push: once on the free list the instruction can be taken and given a new
    // fence, which a later increment would complete too early.
    instruction.generation.fetch_add(1);
    m_FreeInstructions->Push(&instruction.freeNode);
}

// One step of the whole machine. The time is checked before each upload, so the last one may
// overrun the slice, and a slice of 0 uploads nothing but still handles and schedules reads.
void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB)
{
    const double budget = timeSliceMs > 0 ? timeSliceMs / 1000.0 : 0.0;
    const auto start = std::chrono::steady_clock::now();
    HandleAsyncReadCommands();
    while (m_ReadyCount > 0 &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budget)
    {
        FileTextureUploadInstruction* instruction = PopReady();
        // A failed upload is reported and then goes on like a good one, so its ring bytes come
        // back and its fence completes.
        if (!Upload(device, *instruction))
            ErrorString("AsyncResourceUpload failed.");
        if (!instruction->textureName.empty())
            device.SetTextureName(instruction->textureID, instruction->textureName.c_str());
        // Released only now, because the upload may read straight from the ring.
        if (m_Ring != nullptr)
            m_Ring->Release(instruction->ringAllocation);
        Finish(*instruction);
    }
    ManageTextureUploadRingBufferMemory(bufferSizeMB);
    if (m_Ring != nullptr)
        ScheduleAsyncReads();
}

// Runs upload steps on the calling thread until the fence completes or no work is left. A step
// that changed none of the three counters made no progress, and only then does it block on a read.
void AsyncUploadManager::SyncUpload(GfxDevice& device, const AsyncFence& fence, int bufferSizeMB)
{
    while (!HasCompleted(fence) && HasWork())
    {
        const uint32_t completed = m_CompletedCount, scheduled = m_ScheduledCount;
        const int ready = m_ReadyCount;
        AsyncResourceUpload(device, 2, bufferSizeMB);
        if (m_CompletedCount == completed && m_ScheduledCount == scheduled && m_ReadyCount == ready)
            WaitForARead();
    }
}

// Works like SyncUpload but without a fence: it goes on until all work is gone.
void AsyncUploadManager::RunUploads(GfxDevice& device)
{
    while (HasWork())
    {
        const uint32_t completed = m_CompletedCount, scheduled = m_ScheduledCount;
        const int ready = m_ReadyCount;
        AsyncResourceUpload(device, kDefaultTimeSliceMs, kDefaultBufferSizeMB);
        if (m_CompletedCount == completed && m_ScheduledCount == scheduled && m_ReadyCount == ready)
            WaitForARead();
    }
}

void AsyncUploadManager::WaitForARead()
{
    // Slots are handled strictly in order, so the one at the cursor holds up the rest and waiting
    // for another would not help. If its read is over, a preparing job may be what is missing, and
    // yielding gives it time.
    AsyncReadCommand& slot = m_Slots[m_HandlingCursor];
    if (slot.status.load() == AsyncReadCommand::kAsyncReadInProgress && GetAsyncReadManager() != nullptr)
        AsyncReadWaitDone(&slot);
    else
        std::this_thread::yield();
}

void AsyncUploadManager::ScheduleAsyncReads()
{
    // The deferred instruction was dequeued earlier, so it goes ahead of the pending ones.
    FileTextureUploadInstruction* instruction = m_Deferred != nullptr ? m_Deferred : PopPending();
    m_Deferred = nullptr;
    while (instruction != nullptr)
    {
        AsyncReadCommand* slot = &m_Slots[m_SchedulingCursor];
        if (slot->status.load() != AsyncReadCommand::kAsyncReadNotStarted || slot->userData != nullptr)
            slot = nullptr;
        const bool read = slot != nullptr;
        if (!ScheduleAsyncRead(instruction, slot))
            return; // kept as the deferred instruction
        // An instruction that failed before its read leaves the slot unused. The cursor then
        // stays, since a gap would stop HandleAsyncReadCommands at an empty slot.
        if (read && slot->userData != nullptr)
            m_SchedulingCursor = (m_SchedulingCursor + 1) % kReadSlotCount;
        instruction = PopPending();
    }
}

// Returns false when the instruction had to be deferred for want of a slot or ring space, which
// ends the scheduling for this step. True means that its read was requested or that it failed and
// is finished. The ring must exist.
bool AsyncUploadManager::ScheduleAsyncRead(FileTextureUploadInstruction* instruction, AsyncReadCommand* slot)
{
    if (slot == nullptr)
    {
        m_Deferred = instruction;
        return false;
    }
    // Failed at once rather than wrapping the ring's sizes: nothing to read, or more than 2 GiB.
    const uint64_t fileBytes = (uint64_t)instruction->imageCount * instruction->readSize;
    const uint64_t pixel =
        IsCompressedTextureFormat(instruction->format) ? 0 : (uint64_t)GetBytesForOnePixel(instruction->format);
    // Adds one pixel of an uncompressed format and rounds up to a multiple of 4: 1000 bytes with
    // 4-byte pixels take (1000 + 4 + 3) & ~3 = 1004. Block offsets within the ring thus stay
    // multiples of 4. The read itself still asks for the 1000 bytes.
    const uint64_t bytes = (fileBytes + pixel + 3u) & ~(uint64_t)3u;
    // The stored sizes must also fit in the file: a ring sized from sizes
    // no file holds would take up to 2 GiB for a read that is bound to fail.
    if (bytes > 0x80000000ull || fileBytes == 0 || !FileHolds(instruction->filePath, instruction->fileOffset + fileBytes))
    {
        ErrorString("AsyncResourceUpload failed.");
        // Finish counts a completion, so the failure has to count as scheduled too; otherwise the
        // two counters would not meet again and the ring could not be resized.
        ++m_ScheduledCount;
        Finish(*instruction);
        return true;
    }
    // Records the need for a larger ring. If the acquire below fails, the instruction waits as
    // deferred until the outstanding work has drained and the ring has been rebuilt at this size.
    if (bytes >= m_RingSize && bytes > m_RequiredSize)
        m_RequiredSize = (uint32_t)bytes;
    uint8_t* data = m_Ring->AcquireWritePtr((uint32_t)bytes);
    if (data == nullptr)
    {
        m_Deferred = instruction;
        return false;
    }
    instruction->readData = data;
    instruction->ringAllocation = (uint32_t)bytes;
    // The slot is filled in completely before RequestRead, which without a read manager reads at
    // once from these fields.
    slot->fileName = instruction->filePath;
    slot->buffer = data;
    slot->size = fileBytes;
    slot->offset = instruction->fileOffset;
    slot->userData = instruction;
    slot->request = AsyncReadCommand::kAsyncReadRequestRead;
    ++m_ScheduledCount;
    RequestRead(*slot);
    return true;
}

bool AsyncUploadManager::FileHolds(const std::string& path, uint64_t end) const
{
    // Asked where the read will go: the asynchronous read manager reads
    // through the file system, the fallback through the C library. A file that
    // is not there is left to the read, which reports it.
    if (GetAsyncReadManager() != nullptr)
    {
        FileSystemEntry entry(path.c_str());
        return !entry.Exists() || entry.Size() >= end;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return true;
    const bool sought = std::fseek(file, 0, SEEK_END) == 0;
    const long length = sought ? std::ftell(file) : -1;
    std::fclose(file);
    // A failed seek or tell gives -1, which must be caught before the cast turns it into a huge
    // length that any end would fit.
    return length >= 0 && (uint64_t)length >= end;
}

void AsyncUploadManager::RequestRead(AsyncReadCommand& slot)
{
    if (GetAsyncReadManager() != nullptr)
    {
        AsyncReadRequest(&slot);
        return;
    }
    // Without a read manager the file is read here and now, blocking the caller. A short read
    // counts as a failure, and the status is stored last because it is what makes the slot ready
    // for handling.
    FILE* file = std::fopen(slot.fileName.c_str(), "rb");
    const bool ok = file != nullptr && std::fseek(file, (long)slot.offset, SEEK_SET) == 0 &&
                    std::fread(slot.buffer, 1, (size_t)slot.size, file) == (size_t)slot.size;
    if (file != nullptr)
        std::fclose(file);
    slot.status.store(ok ? AsyncReadCommand::kAsyncReadComplete : AsyncReadCommand::kAsyncReadFailed);
}

// Takes finished reads out of the slots in the order they were scheduled, going round at most
// once. It stops at the first slot that is empty, still reading or still being prepared, so a
// later read that is already done waits its turn.
void AsyncUploadManager::HandleAsyncReadCommands()
{
    for (int examined = 0; examined < kReadSlotCount; ++examined)
    {
        AsyncReadCommand& slot = m_Slots[m_HandlingCursor];
        const AsyncReadCommand::Status status = slot.status.load();
        if (slot.userData == nullptr || status == AsyncReadCommand::kAsyncReadInProgress ||
            status == AsyncReadCommand::kAsyncReadNotStarted)
            return;
        FileTextureUploadInstruction* instruction = static_cast<FileTextureUploadInstruction*>(slot.userData);
        if (status == AsyncReadCommand::kAsyncReadComplete)
        {
            // Crunched data, and textures with scaled and padded copies, are prepared by a job first.
            const bool scaleAndPad = (instruction->settings & kUploadSettingsScaleAndPad) != 0;
            if (scaleAndPad || IsCrunchedTextureFormat(instruction->format))
            {
                // The same slot is visited in every step while its job runs; the job state keeps
                // the job from being scheduled twice.
                if (instruction->jobState == 0)
                {
                    instruction->jobState = scaleAndPad ? 1 : 2;
                    ScheduleJobPrivate(instruction->prepareFence, scaleAndPad ? &DoScaledPaddedJob : &DoDeCruncherJob,
                                       instruction);
                }
                if (!IsFenceDone(instruction->prepareFence))
                    return; // handled again next time
                CompleteFenceInternal(instruction->prepareFence);
            }
            PushReady(instruction);
        }
        else
        {
            if (m_Ring != nullptr)
                m_Ring->Release(instruction->ringAllocation);
            printf_console("async texture load: failed to load %s from %s\n", instruction->textureName.c_str(),
                           instruction->filePath.c_str());
            Finish(*instruction);
        }
        // ScheduleAsyncReads accepts a slot again only when its userData is null and its status is
        // not started, so both have to be reset.
        slot.buffer = nullptr;
        slot.userData = nullptr;
        slot.fileName.clear();
        slot.status.store(AsyncReadCommand::kAsyncReadNotStarted);
        m_HandlingCursor = (m_HandlingCursor + 1) % kReadSlotCount;
    }
}

// Replaces or frees the ring, which is possible only when every scheduled instruction has
// completed: reads, jobs and ready instructions all point into it. A deferred instruction holds no
// ring memory yet and does not stand in the way.
void AsyncUploadManager::ManageTextureUploadRingBufferMemory(int bufferSizeMB)
{
    if (m_ScheduledCount != m_CompletedCount)
        return;
    int32_t idle = (int32_t)m_ScheduledCount;
    // Equal counts mean that nothing is pending either: with 3 queued, scheduled and completed,
    // the ring goes and counting restarts at 0. Comparing and clearing in one atomic step means
    // that a fourth instruction queued meanwhile either makes the exchange fail or is counted from
    // 0.
    if (m_QueuedCount.compare_exchange_strong(idle, 0))
    {
        if (m_Ring != nullptr)
            ORVEL_DELETE(m_Ring, kMemGfxDevice);
        m_Ring = nullptr;
        m_RingSize = m_RequiredSize = 0;
        m_ScheduledCount = m_CompletedCount = 0;
        return;
    }
    // A setting of 0 still makes a ring: queued work must be able to start.
    const uint64_t setting = (uint64_t)(bufferSizeMB > 0 ? bufferSizeMB : 1) * 1048576u;
    const uint64_t required = setting > m_RequiredSize ? setting : m_RequiredSize;
    // While work remains the ring can grow but does not shrink. A setting of 4 MB with a recorded
    // need of 10 MB asks for 10 MB, and the ring rounds its capacity up to 16 MB.
    if (required <= m_RingSize || TextureUploadRingBuffer::CapacityFor(required) == 0)
        return;
    if (m_Ring != nullptr)
        ORVEL_DELETE(m_Ring, kMemGfxDevice);
    m_Ring = ORVEL_NEW(TextureUploadRingBuffer, kMemGfxDevice)(kMemGfxDevice, required);
    m_RequiredSize = (uint32_t)required;
    // Holds the size asked for, not the rounded capacity. If the allocation failed it is 0, so the
    // next step with nothing outstanding tries again, and until then acquiring returns null and
    // instructions stay deferred.
    m_RingSize = m_Ring->GetCapacity() != 0 ? m_RequiredSize : 0;
    if (m_RingSize > m_PeakSize)
        m_PeakSize = m_RingSize;
}

// Sends one instruction's data to the device and then sets the sampling parameters, which happens
// even if the upload itself failed. False comes back for an unsupported dimension, missing copies
// or a failed upload.
bool AsyncUploadManager::Upload(GfxDevice& device, FileTextureUploadInstruction& in)
{
    const int dimension = (int)((in.settings >> kUploadSettingsDimensionShift) & 0xF);
    const int mipCount = (int)(in.settings & kUploadSettingsMipCountMask);
    const TextureUsageMode usage = (TextureUsageMode)((in.settings >> kUploadSettingsUsageShift) & 0xF);
    const TextureColorSpace colorSpace = (TextureColorSpace)((in.settings >> kUploadSettingsColorSpaceShift) & 0x3);
    if (dimension != kTexDim2D && dimension != kTexDimCube)
        return false;
    // The prepared data when there is some, else the bytes as read.
    const bool prepared = in.preparedData != nullptr;
    const uint8_t* data = prepared ? in.preparedData : in.readData;
    const uint64_t dataSize = prepared ? in.preparedSize : (uint64_t)in.readSize * in.imageCount;
    const TextureFormat format = prepared ? in.preparedFormat : in.format;
    auto upload2D = [&](TextureID texture, const uint8_t* bytes, uint64_t size, int width, int height, int mips,
                        TextureFormat textureFormat) {
        return UploadTexture2DData(texture, bytes, (size_t)size, width, height, mips, textureFormat, in.uploadFlags,
                                   usage, colorSpace, gTextureBaseLevel, device);
    };
    bool ok = true;
    if (dimension == kTexDimCube)
    {
        // Six faces of equal size in one block.
        const int faceDataSize = !prepared && in.faceDataSize != 0 ? (int)in.faceDataSize : (int)(dataSize / 6);
        ok = UploadCubemapData(in.textureID, data, dataSize, faceDataSize, in.width, in.height, mipCount, format,
                               in.uploadFlags, colorSpace, device);
    }
    else if ((in.settings & kUploadSettingsScaleAndPad) == 0)
    {
        ok = upload2D(in.textureID, data, dataSize, in.width, in.height, mipCount, format);
        // The call stands before "&& ok" so that the second texture is uploaded even if the first
        // one failed.
        if (in.settings & kUploadSettingsUploadPadded)
            ok = upload2D(in.unscaledTextureID, data, dataSize, in.width, in.height, mipCount, format) && ok;
    }
    else if (in.scaledCopy == nullptr || in.paddedCopy == nullptr)
        ok = false;
    else
    {
        const SharedTextureData& scaled = *in.scaledCopy;
        const SharedTextureData& padded = *in.paddedCopy;
        if ((int)usage == 6)
            ok = upload2D(in.textureID, padded.m_Data.data(), in.paddedData.imageSize, padded.m_Width,
                          padded.m_Height, in.paddedData.mipCount, padded.m_Format);
        else
        {
            ok = upload2D(in.textureID, scaled.m_Data.data(), in.scaledData.imageSize, scaled.m_Width,
                          scaled.m_Height, in.scaledData.mipCount, scaled.m_Format);
            if (in.settings & kUploadSettingsUploadPadded)
                ok = upload2D(in.unscaledTextureID, padded.m_Data.data(), in.paddedData.imageSize, padded.m_Width,
                              padded.m_Height, in.paddedData.mipCount, padded.m_Format) &&
                     ok;
        }
    }
    const auto setParams = [&](TextureID texture) {
        device.SetTextureParams(texture, (TextureDimension)dimension,
                                (TextureFilterMode)((in.settings >> kUploadSettingsFilterShift) & 0x7),
                                (TextureWrapMode)((in.settings >> kUploadSettingsWrapShift) & 0x3),
                                (int)((in.settings >> kUploadSettingsAnisoShift) & 0x3F), in.mipBias,
                                (in.settings & kUploadSettingsHasMips) != 0, colorSpace, (ShadowSamplingMode)2);
    };
    setParams(in.textureID);
    if (dimension == kTexDim2D && (in.settings & kUploadSettingsUploadPadded) && (int)usage != 6)
        setParams(in.unscaledTextureID);
    return ok;
}

namespace
{
// A manager installed from outside takes precedence over the one made here and is not owned:
// StaticDestroy leaves it alone.
std::atomic<AsyncUploadManager*> gInstalledUploadManager{nullptr};
}

// Makes another node when a free stack has run out. Nodes are recycled through those stacks and
// deleted in the destructor.
AtomicNode* AsyncUploadManager::NewNode()
{
    AtomicNode* node = ORVEL_NEW_ALIGNED(AtomicNode, kMemGfxDevice, 16)();
    node->_next = nullptr;
    return node;
}

namespace
{
std::atomic<AsyncUploadManager*> gAsyncUploadManager{nullptr};
std::mutex gAsyncUploadManagerLock;
} // namespace

void AsyncUploadManager::StaticInitialize()
{
    std::lock_guard<std::mutex> lock(gAsyncUploadManagerLock);
    // Tested under the lock, so threads that race on first use end up with one manager. The
    // release store pairs with the acquire loads, so whoever sees the pointer also sees the
    // constructed object.
    if (gAsyncUploadManager.load(std::memory_order_acquire) == nullptr)
        gAsyncUploadManager.store(ORVEL_NEW(AsyncUploadManager, kMemDefault)(), std::memory_order_release);
}

void AsyncUploadManager::StaticDestroy()
{
    std::lock_guard<std::mutex> lock(gAsyncUploadManagerLock);
    // The pointer is cleared before the delete, so a later GetAsyncUploadManager makes a new
    // manager. References obtained earlier must no longer be in use.
    AsyncUploadManager* manager = gAsyncUploadManager.exchange(nullptr, std::memory_order_acq_rel);
    if (manager != nullptr)
        ORVEL_DELETE(manager, kMemDefault);
}

AsyncUploadManager& GetAsyncUploadManager()
{
    if (AsyncUploadManager* installed = gInstalledUploadManager.load(std::memory_order_acquire))
        return *installed;
    // Made on first use when start-up has not made it yet.
    AsyncUploadManager* manager = gAsyncUploadManager.load(std::memory_order_acquire);
    if (manager == nullptr)
    {
        AsyncUploadManager::StaticInitialize();
        manager = gAsyncUploadManager.load(std::memory_order_acquire);
    }
    return *manager;
}

// Passing null goes back to the manager made on first use. The caller keeps ownership and must
// uninstall its manager before destroying it.
void SetAsyncUploadManager(AsyncUploadManager* manager)
{
    gInstalledUploadManager.store(manager, std::memory_order_release);
}

namespace
{
// The three hook functions look the manager up on each call, so they follow a manager that is
// installed later.
AsyncFence AsyncUploadManagerFenceOf(Object& object)
{
    return GetAsyncUploadManager().GetAsyncFence(object);
}

bool AsyncUploadManagerHasCompleted(const AsyncFence& fence)
{
    return GetAsyncUploadManager().HasCompleted(fence);
}

void AsyncUploadManagerTimeSlicedUpdate()
{
    GetAsyncUploadManager().TimeSlicedUpdate();
}

// Fills in the hooks during static initialisation. The comma expression makes the three
// assignments and yields true for the otherwise unused constant.
[[maybe_unused]] const bool gAsyncUploadHooksInstalled =
    (gAsyncUploadHooks.fenceOf = &AsyncUploadManagerFenceOf, gAsyncUploadHooks.hasCompleted = &AsyncUploadManagerHasCompleted,
     gAsyncUploadHooks.timeSlicedUpdate = &AsyncUploadManagerTimeSlicedUpdate, true);
}

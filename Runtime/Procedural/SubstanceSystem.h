/*
 * Turns requests for procedural textures into tagged messages that carry ids and bare pointers,
 * and gathers the resulting pixel records until they are uploaded or freed. The counters that both
 * threads consult are atomics and the sleeping is done on semaphores, while the maps and vectors
 * have no locking of their own. Material data, handles and pixel buffers are referred to by raw
 * pointer, so whoever destroys one must first have it withdrawn from the queues, lists and fields
 * here.
 */
#pragma once

// The one processor of procedural materials: it owns the kit's context, runs
// linking and generation on its thread "OrvelSubstanceThread", and carries the
// work between the main thread and that thread as messages in two queues.
// Finished outputs are uploaded on the main thread, a bounded number of
// materials per frame.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Linux/PlatformSemaphore.h"
#include "Platform/Substance/Substance.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"

class Image;
class ProceduralMaterial;
struct LoadProgress;

/// The kit's memory budget of a budget step: 128, 256 or 512 MiB, no limit
/// (0) for step 3, one byte for anything else.
uint64_t GetProceduralMemoryBudget(int size);
/// The kit's 32 processor-slot bytes for a usage on n processors: 9 use, 1 not.
void FillProceduralProcessorSlots(int usage, int processorCount, uint8_t slots[32]);

class SubstanceSystem
{
public:
    enum SubstanceMessageType : uint32_t
    {
        kSubstanceMsgImageInputUsed = 0,
        kSubstanceMsgClearCache = 1,
        kSubstanceMsgError = 2,
        kSubstanceMsgIntegrate = 3,
        // A default-constructed message gets this type. Zero would not do as the neutral value,
        // because it already means kSubstanceMsgImageInputUsed.
        kSubstanceMsgUnused = 4,
        kSubstanceMsgEnableProcessing = 5,
        kSubstanceMsgProcessTextures = 6,
        kSubstanceMsgQueueClearCache = 7,
        kSubstanceMsgQueueLoading = 8,
        kSubstanceMsgSyncAndQueue = 9,
        kSubstanceMsgReleaseHandle = 10,
        kSubstanceMsgSyncMaterial = 11,
        kSubstanceMsgOutputReady = 12,
        kSubstanceMsgWaitFence = 13,
        kSubstanceMsgNothingGenerated = 14
    };

    // A tagged union: type decides which payload may be read, and the two must be set together.
    // Copying a message copies its pointers but not what they point to, so a queued message keeps
    // nothing alive.
    struct SubstanceMessage
    {
        SubstanceMessageType type;
        union
        {
            struct { SubstanceHandle_* handle; int materialID; } imageInput;
            ProceduralMaterialData* data;
            // Only the address of text travels with the message, so the string must stay valid
            // until the receiving thread has handled it.
            struct { uint32_t materialID; uint32_t code; const char* text; } error;
            uint32_t materialID;
            SubstanceHandle_* handle;
            // The texture record is held by value, but its buffer is a pointer: copies of the
            // message share the same pixels, which must be released once.
            struct { uint32_t materialID; uint32_t textureID; SubstanceTexture_ texture; } output;
            uint32_t fence;
        };

        // Clearing output, the largest payload, zeroes its two 4-byte ids. Those eight bytes are
        // also where data, handle and fence lie, so an unfilled message starts with null or zero
        // there.
        SubstanceMessage() : type(kSubstanceMsgUnused), output{} {}
        explicit SubstanceMessage(SubstanceMessageType t) : type(t), output{} {}
    };

    SubstanceSystem();
    ~SubstanceSystem();
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    static void Initialize();
    static void Shutdown();
    static SubstanceSystem* g_SubstanceSystem;
    static int s_maximumSubstancePerFrame;

    // Main thread.
    void Update(bool skipAnimation);
    bool IsProcessing() const;
    // A literal nullptr is ambiguous between this overload and the next one; a caller without a
    // progress object must pass a typed null pointer.
    void WaitFinished(LoadProgress* progress);
    void WaitFinished(const ProceduralMaterial* material);
    void QueueInput(ProceduralMaterial* material, SubstanceInput* input, SubstanceValue& value);
    void QueueSubstance(ProceduralMaterial* material, bool clearCache);
    void QueueLoading(ProceduralMaterial* material);
    // This returns no answer: it queues work through QueueSubstance, with clearCache set to true.
    void QueryClearCache(ProceduralMaterial* material) { QueueSubstance(material, true); }
    void ClearProcessingQueue();
    void NotifySubstanceCreation(ProceduralMaterial* material);
    void RemoveFromAnimatedSubstanceList(int instanceID);
    void SetProcessorUsage(ProceduralProcessorUsage usage);
    ProceduralProcessorUsage GetProcessorUsage() const { return m_ProcessorUsage; }
    void SetOutputCallback(void* callback);
    void ReleaseSubstanceHandle(SubstanceHandle_* handle);
    void NotifySubstanceDataDestroyed(SubstanceData* data);
    void RemoveMaterialWithImageInput(SubstanceHandle_* handle, int materialID);
    void ReleaseImageInputs(SubstanceHandle_* handle);

    // Both sides.
    void ProcessMessages(dynamic_array<SubstanceMessage>& batch);

    // The procedural-texture thread.
    void Integrate();
    void ProcessTextures(ProceduralMaterialData* data);
    ProceduralMaterial* SyncMaterial(ProceduralMaterialData* data);
    void ClearCache(ProceduralMaterialData* data);
    void ApplyMemoryBudget(SubstanceData* data, bool useWorkingLevel, bool raiseLevel);
    void UpdateMemoryBudget(SubstanceData* data);
    void ForceSubstanceResults(std::map<int, SubstanceTexture_>& results);
    void ExtractTexture(int materialID, int textureID, Image* image);
    void AddMaterialWithImageInput(SubstanceHandle_* handle, int materialID);
    void SubstanceThreadErrorMessage(const char* text, int materialID, unsigned code);
    // takeLock is false for a caller that already holds the queue through LockMainThreadMessages,
    // so that it does not try to take the lock a second time.
    void SubmitMainThreadMessage(const SubstanceMessage& message, bool takeLock);
    void SubmitSubstanceThreadMessage(const SubstanceMessage& message);
    void LockMainThreadMessages();
    void UnlockMainThreadMessages();
    // Being static, this sees only the queue it is given and cannot lock it through the system;
    // the caller must keep that queue from changing during the search.
    static bool HasMessage(const dynamic_array<SubstanceMessage>& queue, SubstanceMessageType type, const SubstanceData* data);
    static bool HasMessage(const dynamic_array<SubstanceMessage>& queue, SubstanceMessageType type, const ProceduralMaterial* material);

    // Kit callbacks.
    static void* OnMalloc(size_t size, size_t alignment);
    // Also releases buffers that did not come straight from the kit: the cache fuzz entry passes
    // it the pixels read by ReadCachedTexture. Such buffers must therefore come from an allocation
    // that matches this call.
    static void OnFree(void* pointer);
    static void OnInputImageLock(SubstanceHandle_* handle, size_t userData, unsigned int inputIndex,
                                 SubstanceTextureInput_** currentInput, const SubstanceTextureInput_* request);
    static void OnInputImageUnlock(SubstanceHandle_* handle, size_t userData, unsigned int inputIndex, SubstanceTextureInput_* currentInput);
    static void OnOutOfMemory(SubstanceHandle_* handle, int memoryType);
    static void OnOutputCompleted(SubstanceHandle_* handle, unsigned int outputIndex, size_t jobUserData);

    SubstanceContext_* GetContext() const { return m_Context; }
    std::map<uint32_t, ProceduralTextureData>& GetOutputTextureData() { return m_OutputTextureData; }
    ProceduralMaterialData* GetCurrentData() const { return m_CurrentData; }
    /// Test access to the worker thread, the queues and the counts.
    const Thread& GetThread() const { return m_Thread; }
    // Returns the live queue, not a copy, and takes no lock.
    dynamic_array<SubstanceMessage>& GetSubstanceThreadMessages() { return m_SubstanceThreadMessages; }
    dynamic_array<SubstanceMessage>& GetMainThreadMessages() { return m_MainThreadMessages; }
    // A snapshot: the other thread may change the count before the caller acts on it.
    int GetPendingMessages() const { return m_PendingMessages.load(); }
    int GetPendingUploads() const { return m_PendingUploads.load(); }
    bool IsExtractPending() const { return m_ExtractPending.load() != 0; }
    const std::vector<PPtr<ProceduralMaterial> >& GetAnimatedSubstances() const { return m_AnimatedSubstances; }
    const std::map<SubstanceHandle_*, std::set<int> >& GetMaterialsWithImageInputs() const { return m_MaterialsWithImageInputs; }
    std::map<int, std::vector<std::pair<int, SubstanceTexture_> > >& GetFinishedOutputs() { return m_FinishedOutputs; }

private:
    static void* ThreadMain(void* system);
    void HandleMessage(const SubstanceMessage& message);
    void ProcessExtractTextures();
    void UploadFinishedOutputs();
    void FreeFinishedOutputs();
    /// Answers a waiting image request with opaque red; false when none waits.
    bool ServePendingExtractionWithRed();

    uint8_t m_PlatformDevice[16];
    SubstanceContext_* m_Context;
    std::map<uint32_t, ProceduralTextureData> m_OutputTextureData;
    // A semaphore remembers a post made before the wait, so a wake-up sent just before the thread
    // goes to sleep is not lost.
    PlatformSemaphore m_WorkerWake;
    PlatformSemaphore m_MainQueueFree;
    std::atomic<int> m_PendingMessages;
    std::atomic<int> m_WorkerBusy;
    dynamic_array<SubstanceMessage> m_SubstanceThreadMessages;
    dynamic_array<SubstanceMessage> m_WorkerBatch;
    dynamic_array<SubstanceMessage> m_MainThreadMessages;
    std::atomic<int> m_MainQueueLock;
    std::atomic<int> m_MainQueueWaiter;
    std::atomic<int> m_PendingLoadRequests;
    // Borrowed pointers: clearing the vector frees no material data, and an entry must be gone
    // before its object is destroyed.
    std::vector<ProceduralMaterialData*> m_MaterialsToLink;
    ProceduralMaterialData* m_CurrentData;
    std::map<int, SubstanceTexture_> m_ProcessedTextures;
    // Each key holds a list of id and texture pairs, so a material with three outputs is one entry
    // with three pairs and counts once against a per-material limit. Erasing an entry does not
    // free its pixel buffers.
    std::map<int, std::vector<std::pair<int, SubstanceTexture_> > > m_FinishedOutputs;
    std::atomic<int> m_PendingUploads;
    std::atomic<int> m_PendingFences;
    std::atomic<int> m_ProcessingEnabled;
    // One slot, so one extraction request at a time. These three plain fields must be written
    // before m_ExtractPending is raised, or the other thread could see the flag and read the
    // previous request. The image belongs to the requester and must outlive the request.
    int m_ExtractMaterialID;
    int m_ExtractTextureID;
    Image* m_ExtractImage;
    std::atomic<int> m_ExtractPending;
    /// Threads inside ExtractTexture (until their wait has returned): the
    /// semaphore they wait on is destroyed only once none is left.
    std::atomic<int> m_ExtractWaiters;
    std::vector<PPtr<ProceduralMaterial> > m_AnimatedSubstances;
    // The atomic protects the pointer value only, not the object behind it.
    std::atomic<SubstanceData*> m_BudgetData;
    // Members declared below this one are constructed after it and destroyed before it. The thread
    // must therefore not start until construction has reached the constructor's body, and must
    // have ended before the destructor's body returns.
    Thread m_Thread;
    SubstanceOutputCompletedCallback m_OutputCallback;
    ProceduralProcessorUsage m_ProcessorUsage;
    bool m_IsWaiting;
    // Several materials can share one handle. The set keeps each id once, so adding material 12
    // twice leaves {12} and a single removal is enough.
    std::map<SubstanceHandle_*, std::set<int> > m_MaterialsWithImageInputs;
};

// A reference cannot express that no system exists; the pointer form below can.
SubstanceSystem& GetSubstanceSystem();
SubstanceSystem* GetSubstanceSystemPtr();

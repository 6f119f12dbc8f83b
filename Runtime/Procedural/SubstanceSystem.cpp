/*
 * Runs the kit on a worker thread and keeps it in step with the main thread through two message
 * queues. Requests carry a copy of a material's data; Update hands the queued ones to the worker
 * as a batch, the worker links or generates from the copies, and its answers return on the main
 * queue, where they are synced into the material and their pixels uploaded. Counters of messages,
 * uploads and fences tell whether work is outstanding. A worker blocked on the main queue or on an
 * input image is released by Update, so the main thread has to keep calling it.
 */
#include "Runtime/Procedural/SubstanceSystem.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "Platform/Linux/SystemInfo.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/SubstanceSystemHooks.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/Texture2D.h"

SubstanceSystem* SubstanceSystem::g_SubstanceSystem = nullptr;
// Counts materials, not textures: UploadFinishedOutputs takes at most this many entries per
// update.
int SubstanceSystem::s_maximumSubstancePerFrame = 40;

namespace
{
const unsigned kSubstanceRenderApiVersion = 0x10004;
/// Batches above this many messages give their storage back.
const size_t kSubstanceBatchKeepCapacity = 32;

bool SubstanceHooksIsProcessing()
{
    return SubstanceSystem::g_SubstanceSystem != nullptr && SubstanceSystem::g_SubstanceSystem->IsProcessing();
}

void SubstanceHooksUpdate(bool skipAnimation)
{
    if (SubstanceSystem::g_SubstanceSystem != nullptr)
        SubstanceSystem::g_SubstanceSystem->Update(skipAnimation);
}

void DestroySubstanceMaterialData(ProceduralMaterialData* data)
{
    ORVEL_DELETE(data, kMemSubstance);
}

// The worker gets this copy instead of the material, which the main thread may change or destroy
// meanwhile. The copy is owned by the message that carries it and then by its handler, which
// passes it on or destroys it.
ProceduralMaterialData* NewSubstanceMaterialData(ProceduralMaterial* material)
{
    ProceduralMaterialData* data = ORVEL_NEW(ProceduralMaterialData, kMemSubstance)();
    data->CopyFromMaterial(material);
    return data;
}

ProceduralMaterial* ResolveSubstanceMaterial(int instanceID)
{
    // ID 0 means no object and is answered without a lookup.
    if (instanceID == 0)
        return nullptr;
    PPtr<ProceduralMaterial> material = SubstancePPtr<ProceduralMaterial>(instanceID);
    return material;
}

void FillImageOpaqueRed(Image* image)
{
    // Fallback pixels for an input that cannot be read; an image without storage is left alone.
    if (image != nullptr && image->GetImageData() != nullptr)
        image->ClearImage(ColorRGBA32(255, 0, 0, 255));
}
} // namespace

// 0 stands for no limit, and 1 marks a size that is none of the four, which ApplyMemoryBudget
// tests for. The limited sizes double from 0x8000000 to 0x20000000.
uint64_t GetProceduralMemoryBudget(int size)
{
    switch (size)
    {
        case kProceduralCacheTiny: return 0x8000000ull;
        case kProceduralCacheMedium: return 0x10000000ull;
        case kProceduralCacheHeavy: return 0x20000000ull;
        case kProceduralCacheNoLimit: return 0;
        default: return 1;
    }
}

void FillProceduralProcessorSlots(int usage, int processorCount, uint8_t slots[32])
{
    // The default of 32 fills the whole array. Half of 8 processors gives 4 slots, half of 1 or of
    // a negative count is raised to 1, and half of 100 gives 50, which the loop cuts to the 32
    // slots that exist.
    int used = 32;
    if (usage == kProceduralProcessorUsageOne)
        used = 1;
    else if (usage == kProceduralProcessorUsageHalf)
        used = std::max(1, std::max(processorCount, 0) / 2);
    for (int i = 0; i < 32; ++i)
        slots[i] = i < used ? 9 : 1;
}

SubstanceSystem& GetSubstanceSystem()
{
    return *SubstanceSystem::g_SubstanceSystem;
}

SubstanceSystem* GetSubstanceSystemPtr()
{
    return SubstanceSystem::g_SubstanceSystem;
}

void SubstanceSystem::Initialize()
{
    if (g_SubstanceSystem != nullptr)
        return;
    g_SubstanceSystem = ORVEL_NEW(SubstanceSystem, kMemSubstance)();
    gSubstanceSystemHooks.isProcessing = &SubstanceHooksIsProcessing;
    gSubstanceSystemHooks.update = &SubstanceHooksUpdate;
}

void SubstanceSystem::Shutdown()
{
    if (g_SubstanceSystem == nullptr)
        return;
    // The hooks go first so that no new call comes in through them. The global pointer is cleared
    // last, because kit callbacks on the worker read it until the destructor has ended the thread.
    gSubstanceSystemHooks.isProcessing = nullptr;
    gSubstanceSystemHooks.update = nullptr;
    SubstanceSystem* system = g_SubstanceSystem;
    ORVEL_DELETE(system, kMemSubstance);
    g_SubstanceSystem = nullptr;
}

SubstanceSystem::SubstanceSystem()
    : m_PlatformDevice{}
    , m_Context(nullptr)
    , m_PendingMessages(0)
    , m_WorkerBusy(0)
    , m_SubstanceThreadMessages(kMemDynamicArray)
    , m_WorkerBatch(kMemDynamicArray)
    , m_MainThreadMessages(kMemDynamicArray)
    , m_MainQueueLock(0)
    , m_MainQueueWaiter(0)
    , m_PendingLoadRequests(0)
    , m_CurrentData(nullptr)
    , m_PendingUploads(0)
    , m_PendingFences(0)
    , m_ProcessingEnabled(1)
    , m_ExtractMaterialID(0)
    , m_ExtractTextureID(0)
    , m_ExtractImage(nullptr)
    , m_ExtractPending(0)
    , m_ExtractWaiters(0)
    , m_BudgetData(nullptr)
    , m_OutputCallback(&SubstanceSystem::OnOutputCompleted)
    , m_ProcessorUsage(kProceduralProcessorUsageOne)
    , m_IsWaiting(false)
{
    // Semaphores and context must exist before the thread starts, as it waits on m_WorkerWake at
    // once and the kit needs its callbacks before it does work. If the context fails it stays null
    // and the thread still runs; SetOutputCallback and the destructor test for that.
    m_WorkerWake.Create();
    m_MainQueueFree.Create();

    if (substanceContextInitImpl(&m_Context, m_PlatformDevice, kSubstanceRenderApiVersion, 0) == 0)
    {
        substanceContextSetCallback(m_Context, Substance_Callback_Malloc, (void*)&SubstanceSystem::OnMalloc);
        substanceContextSetCallback(m_Context, Substance_Callback_Free, (void*)&SubstanceSystem::OnFree);
        substanceContextSetCallback(m_Context, Substance_Callback_InputImageLock, (void*)&SubstanceSystem::OnInputImageLock);
        substanceContextSetCallback(m_Context, Substance_Callback_InputImageUnlock, (void*)&SubstanceSystem::OnInputImageUnlock);
        substanceContextSetCallback(m_Context, Substance_Callback_OutOfMemory, (void*)&SubstanceSystem::OnOutOfMemory);
        substanceContextSetCallback(m_Context, Substance_Callback_OutputCompleted, (void*)m_OutputCallback);
    }
    else
    {
        m_Context = nullptr;
        ErrorString("Failed to initialize substance context");
    }

    m_Thread.SetName("OrvelSubstanceThread");
    m_Thread.Run(&SubstanceSystem::ThreadMain, this, 0, -1);
    m_Thread.SetPriority(kLowPriority);
}

SubstanceSystem::~SubstanceSystem()
{
    // Quit is signalled before the wake, so an idle worker that wakes up finds the request when it
    // tests its loop condition. A worker in the middle of a batch finishes that batch first.
    m_Thread.SignalQuit();
    m_WorkerWake.Signal();
    // The worker may be waiting for an image or for the main queue's lock:
    // serve both until it has left its loop.
    while (m_Thread.IsRunning())
    {
        ServePendingExtractionWithRed();
        int waiter = 1;
        if (m_MainQueueWaiter.compare_exchange_strong(waiter, 0))
            m_MainQueueFree.Signal();
        Thread::Sleep(0.001);
    }
    m_Thread.WaitForExit(true);
    // A thread woken by the last answer may still be inside its wait: the
    // semaphore stays until it has returned (and a request made meanwhile is answered).
    ServePendingExtractionWithRed();
    while (m_ExtractWaiters.load() != 0)
    {
        ServePendingExtractionWithRed();
        Thread::Sleep(0.001);
    }

    m_MaterialsWithImageInputs.clear();
    for (ProceduralMaterialData* data : m_MaterialsToLink)
        DestroySubstanceMaterialData(data);
    m_MaterialsToLink.clear();
    for (dynamic_array<SubstanceMessage>* queue : {&m_SubstanceThreadMessages, &m_WorkerBatch, &m_MainThreadMessages})
    {
        for (const SubstanceMessage& message : *queue)
        {
            // The thread has gone, so nobody will handle these messages, and what they own is
            // freed by type: material copies, output pixels and kit handles. A new message type
            // that owns something needs its case here.
            switch (message.type)
            {
                case kSubstanceMsgClearCache:
                case kSubstanceMsgProcessTextures:
                case kSubstanceMsgQueueLoading:
                case kSubstanceMsgSyncAndQueue:
                case kSubstanceMsgSyncMaterial:
                    DestroySubstanceMaterialData(message.data);
                    break;
                case kSubstanceMsgOutputReady:
                    OnFree(message.output.texture.buffer);
                    break;
                case kSubstanceMsgReleaseHandle:
                    substanceHandleRelease(message.handle);
                    break;
                default:
                    break;
            }
        }
        queue->clear_dealloc();
    }
    FreeFinishedOutputs();
    // Comes after the release of the queued handles, which were created on this context.
    if (m_Context != nullptr)
        substanceContextRelease(m_Context);
    m_Context = nullptr;
    m_WorkerWake.Destroy();
    m_MainQueueFree.Destroy();
}

bool SubstanceSystem::ServePendingExtractionWithRed()
{
    // The exchange from 1 to 0 claims the request, so it is answered once, either here or in
    // ProcessExtractTextures. A second signal would let a later wait on the same semaphore pass
    // too early.
    int pending = 1;
    if (!m_ExtractPending.compare_exchange_strong(pending, 0))
        return false;
    FillImageOpaqueRed(m_ExtractImage);
    m_MainQueueFree.Signal();
    return true;
}

void* SubstanceSystem::ThreadMain(void* argument)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(argument);
    while (!system->m_Thread.IsQuitSignaled())
    {
        system->m_WorkerWake.WaitForSignal();
        system->ProcessMessages(system->m_WorkerBatch);
        // m_WorkerBatch belongs to this thread from the wake until this store. Clearing the flag
        // before the batch is done would let Update swap the array while it is being read.
        system->m_WorkerBusy.store(0);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Messages

void SubstanceSystem::ProcessMessages(dynamic_array<SubstanceMessage>& batch)
{
    if (batch.empty())
        return;
    // The message is copied out and the size is read again on each turn, so the loop holds even if
    // a handler appends to the same array.
    for (size_t i = 0; i < batch.size(); ++i)
    {
        const SubstanceMessage message = batch[i];
        HandleMessage(message);
        // Counted down after the handler, not before. A handler that submits a follow-up message
        // or adds an upload has raised that counter by then, so IsProcessing does not drop to
        // false in between.
        m_PendingMessages.fetch_sub(1);
    }
    // A batch of 33 gives its storage back, while one of 32 keeps it for the next round.
    const bool large = batch.size() > kSubstanceBatchKeepCapacity;
    if (large)
        batch.clear_dealloc();
    else
        batch.clear();
}

void SubstanceSystem::HandleMessage(const SubstanceMessage& message)
{
    // The queue decides the thread, not this switch. Linking, generation, cache clearing, handle
    // release and fence waits are submitted to the worker; syncs, outputs, errors and image-input
    // records go to the main queue. Nothing here checks that a message came through the right one.
    switch (message.type)
    {
        case kSubstanceMsgImageInputUsed:
            m_MaterialsWithImageInputs[message.imageInput.handle].insert(message.imageInput.materialID);
            break;
        case kSubstanceMsgClearCache:
            ClearCache(message.data);
            break;
        case kSubstanceMsgError:
        {
            // The material may be gone by the time the error is handled; it is then logged under
            // INVALID with object 0.
            ProceduralMaterial* material = ResolveSubstanceMaterial((int)message.error.materialID);
            const std::string name = material != nullptr ? std::string(material->GetName()) : std::string("INVALID");
            DebugStringToFile(Format("%s Material(%s) Error Code (%u)", message.error.text, name.c_str(), message.error.code).c_str(),
                              0, __FILE__, __LINE__, kLogModeError, material != nullptr ? material->GetInstanceID() : 0);
            break;
        }
        case kSubstanceMsgIntegrate:
            Integrate();
            break;
        case kSubstanceMsgEnableProcessing:
            // The worker gets here after the messages queued before ClearProcessingQueue, which
            // limits the dropping to those.
            m_ProcessingEnabled.store(1);
            break;
        case kSubstanceMsgProcessTextures:
            ProcessTextures(message.data);
            break;
        case kSubstanceMsgQueueClearCache:
            if (ProceduralMaterial* material = ResolveSubstanceMaterial((int)message.materialID))
                QueueSubstance(material, true);
            break;
        case kSubstanceMsgQueueLoading:
            m_MaterialsToLink.push_back(message.data);
            break;
        case kSubstanceMsgSyncAndQueue:
            // SyncMaterial consumes the copy and returns null for a material that no longer
            // exists, in which case nothing is queued.
            if (ProceduralMaterial* material = SyncMaterial(message.data))
                QueueSubstance(material, false);
            break;
        case kSubstanceMsgReleaseHandle:
            substanceHandleRelease(message.handle);
            break;
        case kSubstanceMsgSyncMaterial:
            SyncMaterial(message.data);
            break;
        case kSubstanceMsgOutputReady:
            // Outputs are just collected here, with those of one material in one entry. The pixel
            // buffer moves along with the record, and UploadFinishedOutputs frees it.
            m_FinishedOutputs[(int)message.output.materialID].push_back(
                std::make_pair((int)message.output.textureID, message.output.texture));
            m_PendingUploads.fetch_add(1);
            break;
        case kSubstanceMsgWaitFence:
            // The wait blocks the worker instead of the main thread, and m_PendingFences keeps
            // IsProcessing true until it is over.
            GetUncheckedGfxDevice().WaitOnCPUFence(message.fence);
            m_PendingFences.fetch_sub(1);
            break;
        case kSubstanceMsgNothingGenerated:
        {
            Object* object = Object::IDToPointer((int)message.materialID);
            // No upload will follow that could count the material down, so it is done here;
            // otherwise a wait on the material would not end.
            if (ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(object))
                material->DecrementBusyCount();
            break;
        }
        default:
            break;
    }
}

// This queue has no lock. It belongs to the thread that runs Update, which swaps it with the
// worker's batch, so the worker must not submit here.
void SubstanceSystem::SubmitSubstanceThreadMessage(const SubstanceMessage& message)
{
    m_PendingMessages.fetch_add(1);
    m_SubstanceThreadMessages.push_back(message);
}

// With takeLock false the caller must hold the lock already, as ProcessTextures does for a group.
// With true it must not hold it: the lock is not recursive and the thread would wait for itself.
// That includes handlers that Update runs on the main queue.
void SubstanceSystem::SubmitMainThreadMessage(const SubstanceMessage& message, bool takeLock)
{
    if (takeLock)
        LockMainThreadMessages();
    m_PendingMessages.fetch_add(1);
    m_MainThreadMessages.push_back(message);
    if (takeLock)
        UnlockMainThreadMessages();
}

void SubstanceSystem::LockMainThreadMessages()
{
    int expected = 0;
    while (!m_MainQueueLock.compare_exchange_strong(expected, 1))
    {
        // UnlockMainThreadMessages does not signal, so this flag asks Update to do it. Waking up
        // does not mean owning the lock, hence the new try.
        m_MainQueueWaiter.store(1);
        m_MainQueueFree.WaitForSignal();
        // A failed exchange writes the value it found, 1, into expected. Without this reset the
        // next try would match a lock that is held and take it.
        expected = 0;
    }
}

void SubstanceSystem::UnlockMainThreadMessages()
{
    m_MainQueueLock.store(0);
}

// Finds a request for the shared data, whichever material sent it. The type is tested first
// because data has a meaning just for types that carry a material copy. Callers search the main
// thread's side, so a message already handed to the worker is not found.
bool SubstanceSystem::HasMessage(const dynamic_array<SubstanceMessage>& queue, SubstanceMessageType type, const SubstanceData* data)
{
    for (const SubstanceMessage& message : queue)
        if (message.type == type && message.data != nullptr && message.data->m_SubstanceData == data)
            return true;
    return false;
}

// Compares the material's ID instead, for work that concerns one material and not the data it
// shares with others.
bool SubstanceSystem::HasMessage(const dynamic_array<SubstanceMessage>& queue, SubstanceMessageType type, const ProceduralMaterial* material)
{
    for (const SubstanceMessage& message : queue)
        if (message.type == type && message.data != nullptr && message.data->m_MaterialID == material->GetInstanceID())
            return true;
    return false;
}

// The message keeps the pointer and not the characters, so text has to stay valid until the main
// thread logs it, as a string literal does.
void SubstanceSystem::SubstanceThreadErrorMessage(const char* text, int materialID, unsigned code)
{
    SubstanceMessage message(kSubstanceMsgError);
    message.error.materialID = (uint32_t)materialID;
    message.error.code = code;
    message.error.text = text;
    SubmitMainThreadMessage(message, true);
}

// ---------------------------------------------------------------------------
// Main thread

bool SubstanceSystem::IsProcessing() const
{
    // Covers messages waiting or being handled, outputs not yet uploaded and fences not yet
    // passed; looking at one counter alone would report the end too early.
    return m_PendingMessages.load() > 0 || m_PendingUploads.load() > 0 || m_PendingFences.load() > 0;
}

// The order of the steps matters. The integrate request goes in behind the loading messages
// already queued, so the worker has collected those materials when it links. Main messages are
// handled before the hand-over, so work they queue can leave in the same update. Uploads come last
// and include outputs received in this call.
void SubstanceSystem::Update(bool skipAnimation)
{
    // Most frames have no load request, no message and no waiter: each is
    // read before its locked exchange, which is made only when there is one
    // (one that comes after the read is handled at the next update, as one
    // after the exchange would be).
    if (m_PendingLoadRequests.load(std::memory_order_relaxed) > 0 && m_PendingLoadRequests.exchange(0) > 0)
        SubmitSubstanceThreadMessage(SubstanceMessage(kSubstanceMsgIntegrate));

    // Every message is counted before it is queued and until it was handled:
    // with none counted the main queue is empty.
    int unlocked = 0;
    // Tried once without waiting: if the worker holds the lock, the messages stay for a later
    // update and the frame goes on.
    if (m_PendingMessages.load() != 0 && m_MainQueueLock.compare_exchange_strong(unlocked, 1))
    {
        ProcessMessages(m_MainThreadMessages);
        UnlockMainThreadMessages();
    }
    // A thread that found the queue locked waits to be told it is free.
    int waiter = 1;
    if (m_MainQueueWaiter.load() == 1 && m_MainQueueWaiter.compare_exchange_strong(waiter, 0))
        m_MainQueueFree.Signal();

    int idle = 0;
    if (!m_SubstanceThreadMessages.empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        // An idle worker has emptied m_WorkerBatch, so the swap hands over the queued messages and
        // leaves an empty queue behind. While the worker is busy, new messages gather on this
        // side.
        std::swap(m_SubstanceThreadMessages, m_WorkerBatch);
        m_WorkerWake.Signal();
    }

    // The worker may be stopped in the middle of a generation until this call answers it.
    ProcessExtractTextures();

    // WaitFinished runs Update in a loop, and animating there could queue new work that keeps the
    // wait from ending.
    if (!m_IsWaiting && !skipAnimation && IsWorldPlaying())
    {
        const float time = (float)GetTimeManager().GetCurTime();
        for (size_t i = 0; i < m_AnimatedSubstances.size();)
        {
            ProceduralMaterial* material = m_AnimatedSubstances[i];
            if (material == nullptr)
            {
                // i stays as it is, because the next entry has moved into this place.
                m_AnimatedSubstances.erase(m_AnimatedSubstances.begin() + (ptrdiff_t)i);
                continue;
            }
            material->UpdateAnimation(time);
            ++i;
        }
    }

    UploadFinishedOutputs();
}

void SubstanceSystem::UploadFinishedOutputs()
{
    // An entry holds the outputs of one material. With 100 entries, a limit of 40 and none
    // arriving meanwhile, they go out over three updates as 40, 40 and 20.
    const int count = std::min((int)m_FinishedOutputs.size(), s_maximumSubstancePerFrame);
    for (int n = 0; n < count; ++n)
    {
        // The entry is erased at the end of the turn, so begin() is the next one each time.
        auto entry = m_FinishedOutputs.begin();
        std::vector<std::pair<int, SubstanceTexture_> >& outputs = entry->second;
        ProceduralMaterial* material = ResolveSubstanceMaterial(entry->first);
        if (material != nullptr)
        {
            std::map<ProceduralTexture*, SubstanceTexture_> uploaded;
            for (std::pair<int, SubstanceTexture_>& output : outputs)
            {
                PPtr<ProceduralTexture> reference = SubstancePPtr<ProceduralTexture>(output.first);
                ProceduralTexture* texture = output.first != 0 ? (ProceduralTexture*)reference : nullptr;
                if (texture != nullptr)
                {
                    texture->UploadSubstanceTexture(output.second);
                    uploaded[texture] = output.second;
                }
                else
                {
                    // The texture no longer exists, but its pixels arrived with the message and
                    // are owned here.
                    OnFree(output.second.buffer);
                }
                m_PendingUploads.fetch_sub(1);
            }
            // Pairs with OnMaterialBeginLoading in PackSubstances. The flag is cleared so that a
            // later upload does not report the same loading as finished again.
            if ((material->GetFlags() & kProceduralLoading) != 0)
            {
                material->SetFlags(material->GetFlags() & ~(uint32_t)kProceduralLoading);
                if (SubstanceData* data = material->GetData().m_SubstanceData)
                    data->OnMaterialFinishedLoading();
            }
            material->DecrementBusyCount();
            for (auto& done : uploaded)
                OnFree(done.second.buffer);
        }
        else
        {
            for (std::pair<int, SubstanceTexture_>& output : outputs)
                OnFree(output.second.buffer);
            // Nothing was uploaded, yet these outputs have to leave the count, or IsProcessing
            // would stay true.
            m_PendingUploads.fetch_sub((int)outputs.size());
        }
        m_FinishedOutputs.erase(entry);
    }

    // The test on count keeps idle updates from adding a fence each frame. The fence is inserted
    // once the last waiting output has been uploaded.
    if (count > 0 && m_PendingUploads.load() == 0)
    {
        m_PendingFences.fetch_add(1);
        SubstanceMessage message(kSubstanceMsgWaitFence);
        message.fence = GetUncheckedGfxDevice().InsertCPUFence();
        SubmitSubstanceThreadMessage(message);
    }
}

// Serves the destructor, which is why m_PendingUploads is left as it is.
void SubstanceSystem::FreeFinishedOutputs()
{
    for (auto& entry : m_FinishedOutputs)
        for (std::pair<int, SubstanceTexture_>& output : entry.second)
            OnFree(output.second.buffer);
    m_FinishedOutputs.clear();
}

void SubstanceSystem::ProcessExtractTextures()
{
    int pending = 1;
    if (!m_ExtractPending.compare_exchange_strong(pending, 0))
        return;
    // The requester is blocked until the signal, so its fields can be read without a lock. Each
    // way out below signals m_MainQueueFree once; a return without it would leave the requester
    // waiting.
    Image* image = m_ExtractImage;
    PPtr<Texture> reference = SubstancePPtr<Texture>(m_ExtractTextureID);
    Texture* texture = m_ExtractTextureID != 0 ? (Texture*)reference : nullptr;
    if (texture == nullptr)
    {
        FillImageOpaqueRed(image);
        m_MainQueueFree.Signal();
        return;
    }
    if (image != nullptr && texture->ExtractImageImpl(image, 2, true, 0))
    {
        image->FlipImageY();
        m_MainQueueFree.Signal();
        return;
    }
    ProceduralMaterial* material = ResolveSubstanceMaterial(m_ExtractMaterialID);
    const std::string name = material != nullptr ? material->GetName() : "";
    const Texture2D* texture2D = dynamic_cast<const Texture2D*>(texture);
    // Chooses the text of the error: the first for a Texture2D without raw pixels, the second for
    // the remaining cases. Both go on to the red fill.
    if (texture2D != nullptr && texture2D->GetRawImageData() == nullptr)
        ErrorStringObject(Format("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport", name.c_str()),
                          texture->GetInstanceID());
    else
        ErrorStringObject(Format("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material",
                                 name.c_str()),
                          texture->GetInstanceID());
    FillImageOpaqueRed(image);
    m_MainQueueFree.Signal();
}

// Blocks until Update or the destructor answers, so it must not run on the main thread, which
// would then wait for itself. The fields have room for a single request at a time.
void SubstanceSystem::ExtractTexture(int materialID, int textureID, Image* image)
{
    m_ExtractMaterialID = materialID;
    m_ExtractTextureID = textureID;
    m_ExtractImage = image;
    // The waiter is counted before the request becomes visible, so the destructor can tell that a
    // thread may still be inside the wait. m_ExtractPending is stored last, as it allows the main
    // thread to read the fields above.
    m_ExtractWaiters.fetch_add(1);
    m_ExtractPending.store(1);
    m_MainQueueFree.WaitForSignal();
    m_ExtractWaiters.fetch_sub(1);
}

void SubstanceSystem::QueueInput(ProceduralMaterial* material, SubstanceInput* input, SubstanceValue& value)
{
    if (material == nullptr || (material->GetFlags() & kProceduralBroken) != 0)
        return;
    material->Callback_SetSubstanceInput(input, value);
}

// Routes a request by the state of the material: a broken one ends its waits, one without a kit
// handle is loaded first, and a linked one goes on to generation or cache clearing. It changes the
// material and the unlocked worker queue, so it belongs on the main thread.
void SubstanceSystem::QueueSubstance(ProceduralMaterial* material, bool clearCache)
{
    if ((material->GetFlags() & kProceduralBroken) != 0)
    {
        // A broken material is never generated: its waits end here.
        material->SetBusyCount(0);
        return;
    }
    // Baked-and-discarded materials keep their baked pixels and need no kit data.
    if (!clearCache && material->GetLoadingBehavior() == kProceduralBakeAndDiscard)
        return;
    SubstanceData* substance = material->GetData().m_SubstanceData;
    if (substance == nullptr || substance->handle == nullptr)
    {
        const int behavior = material->GetLoadingBehavior();
        // While the world plays, Integrate would just sync a material with these two behaviours.
        // The flag asks it for a generation as well, and is set before QueueLoading because the
        // worker works from the copy taken there.
        if (IsWorldPlaying() && (behavior == kProceduralDoNothing || behavior == kProceduralDoNothingAndCache))
            material->SetFlags(material->GetFlags() | kProceduralGenerateAfterLink);
        // A request that finds the material's loading queued already joins
        // it: that one loading ends in one generation and one count down, so
        // the request gives its count back now (as a second generation
        // request does below), else the count would stay above 0.
        const bool joining = HasMessage(m_SubstanceThreadMessages, kSubstanceMsgQueueLoading, material);
        QueueLoading(material);
        if (joining)
            material->DecrementBusyCount();
        return;
    }
    if (!clearCache)
    {
        // Two requests then share one queued generation, which counts the material down once, so
        // this one gives its count back.
        if (HasMessage(m_SubstanceThreadMessages, kSubstanceMsgProcessTextures, material))
        {
            material->DecrementBusyCount();
            return;
        }
        SubstanceMessage message(kSubstanceMsgProcessTextures);
        message.data = NewSubstanceMaterialData(material);
        SubmitSubstanceThreadMessage(message);
        return;
    }
    ReleaseImageInputs(substance->handle);
    // Searched by shared data, since materials linked together use one handle and a single
    // clearing serves them.
    if (HasMessage(m_SubstanceThreadMessages, kSubstanceMsgClearCache, substance))
        return;
    SubstanceMessage message(kSubstanceMsgClearCache);
    message.data = NewSubstanceMaterialData(material);
    SubmitSubstanceThreadMessage(message);
}

void SubstanceSystem::QueueLoading(ProceduralMaterial* material)
{
    if ((material->GetFlags() & kProceduralBroken) != 0 || material->GetLoadingBehavior() == kProceduralBakeAndDiscard)
        return;
    const SubstanceData* substance = material->GetData().m_SubstanceData;
    if (substance != nullptr && substance->handle != nullptr)
        return;
    if (HasMessage(m_SubstanceThreadMessages, kSubstanceMsgQueueLoading, material))
        return;
    SubstanceMessage message(kSubstanceMsgQueueLoading);
    message.data = NewSubstanceMaterialData(material);
    SubmitSubstanceThreadMessage(message);
    // Update turns however many requests have gathered into one integrate message, which is how
    // materials end up in a common link: three requests before an update give one link of three.
    m_PendingLoadRequests.fetch_add(1);
}

void SubstanceSystem::ClearProcessingQueue()
{
    // Takes effect at once, also for generations already handed to the worker but not yet started.
    // The message that switches processing on again is queued behind them, so requests made after
    // this call run normally.
    m_ProcessingEnabled.exchange(0);
    SubmitSubstanceThreadMessage(SubstanceMessage(kSubstanceMsgEnableProcessing));
}

void SubstanceSystem::NotifySubstanceCreation(ProceduralMaterial* material)
{
    if ((material->GetFlags() & kProceduralAnimated) == 0)
        return;
    const int id = material->GetInstanceID();
    // Compared by ID, so a material announced twice is animated once per update.
    for (const PPtr<ProceduralMaterial>& entry : m_AnimatedSubstances)
        if (entry.GetInstanceID() == id)
            return;
    m_AnimatedSubstances.push_back(SubstancePPtr<ProceduralMaterial>(id));
}

void SubstanceSystem::RemoveFromAnimatedSubstanceList(int instanceID)
{
    for (auto it = m_AnimatedSubstances.begin(); it != m_AnimatedSubstances.end(); ++it)
    {
        if (it->GetInstanceID() == instanceID)
        {
            m_AnimatedSubstances.erase(it);
            return;
        }
    }
}

void SubstanceSystem::SetProcessorUsage(ProceduralProcessorUsage usage)
{
    m_ProcessorUsage = usage;
    // The priority changes right away, while the processor slots follow when ApplyMemoryBudget
    // next reads m_ProcessorUsage.
    const bool high = usage == kProceduralProcessorUsageHalf || usage == kProceduralProcessorUsageAll;
    m_Thread.SetPriority(high ? kNormalPriority : kLowPriority);
}

void SubstanceSystem::SetOutputCallback(void* callback)
{
    // Null brings back the built-in callback.
    m_OutputCallback = callback != nullptr ? (SubstanceOutputCompletedCallback)callback : &SubstanceSystem::OnOutputCompleted;
    if (m_Context != nullptr)
        substanceContextSetCallback(m_Context, Substance_Callback_OutputCompleted, (void*)m_OutputCallback);
}

void SubstanceSystem::ReleaseSubstanceHandle(SubstanceHandle_* handle)
{
    // It is the main thread that sets the worker busy, so when it finds the worker idle no batch
    // can start during the release. With a busy worker the release is queued behind the current
    // batch, which may still use the handle. Other threads release on the spot.
    if (!Thread::CurrentThreadIsMainThread() || m_WorkerBusy.load() < 1)
    {
        substanceHandleRelease(handle);
        return;
    }
    SubstanceMessage message(kSubstanceMsgReleaseHandle);
    message.handle = handle;
    SubmitSubstanceThreadMessage(message);
}

void SubstanceSystem::NotifySubstanceDataDestroyed(SubstanceData* data)
{
    // Neither place owns the data. The exchange clears m_BudgetData if it still points to this
    // data and leaves an entry for another one alone.
    m_MaterialsWithImageInputs.erase(data->handle);
    SubstanceData* expected = data;
    m_BudgetData.compare_exchange_strong(expected, nullptr);
}

void SubstanceSystem::AddMaterialWithImageInput(SubstanceHandle_* handle, int materialID)
{
    // Goes through the main queue, so the map is filled by the message handler and not by the
    // thread that reports the use.
    SubstanceMessage message(kSubstanceMsgImageInputUsed);
    message.imageInput.handle = handle;
    message.imageInput.materialID = materialID;
    SubmitMainThreadMessage(message, true);
}

void SubstanceSystem::ReleaseImageInputs(SubstanceHandle_* handle)
{
    // An unknown handle gets an empty set here, which the loop passes over; IDs of materials that
    // are gone are skipped.
    std::set<int>& materials = m_MaterialsWithImageInputs[handle];
    for (int id : materials)
    {
        if (ProceduralMaterial* material = ResolveSubstanceMaterial(id))
            material->GetData().ReleaseTextureInputs();
    }
}

void SubstanceSystem::RemoveMaterialWithImageInput(SubstanceHandle_* handle, int materialID)
{
    auto found = m_MaterialsWithImageInputs.find(handle);
    if (found != m_MaterialsWithImageInputs.end())
        found->second.erase(materialID);
}

void SubstanceSystem::WaitFinished(LoadProgress* progress)
{
    // Stops the animation in Update while waiting. On the main thread the loop drives Update
    // itself, because uploads and the worker's own waits depend on it; another thread just sleeps
    // and needs the main thread to go on updating.
    m_IsWaiting = true;
    size_t n = m_MaterialsToLink.size();
    if (progress != nullptr)
        progress->totalItems += (float)n;
    for (;;)
    {
        if (m_PendingMessages.load() < 1 && m_PendingUploads.load() < 1 && m_PendingFences.load() < 1)
            break;
        if (Thread::CurrentThreadIsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            const size_t r = m_MaterialsToLink.size();
            // Progress is the amount by which the list to link has shrunk since the last turn:
            // from 10 to 4 adds 6, then from 4 to 0 adds 4. The minimum keeps it within the total.
            progress->itemsDone = std::min(progress->itemsDone + (float)n - (float)r, progress->totalItems);
            // No items counts as complete, which avoids dividing 0 by 0.
            if (progress->progress != nullptr)
                *progress->progress = progress->totalItems == 0.0f ? 1.0f : progress->itemsDone * progress->maximum / progress->totalItems;
            n = r;
        }
        Thread::Sleep(0.001);
    }
    m_IsWaiting = false;
}

void SubstanceSystem::WaitFinished(const ProceduralMaterial* material)
{
    m_IsWaiting = true;
    // The count falls in code that Update runs, so the main thread has to update here or it would
    // wait for itself. A broken material ends the wait whatever its count.
    while (material->GetBusyCount() != 0 && (material->GetFlags() & kProceduralBroken) == 0)
    {
        if (Thread::CurrentThreadIsMainThread())
            Update(false);
        Thread::Sleep(0.001);
    }
    m_IsWaiting = false;
}

// ---------------------------------------------------------------------------
// The procedural-texture thread

void SubstanceSystem::Integrate()
{
    if (m_MaterialsToLink.empty())
        return;
    // Failures are not returned but marked as broken in the data, where the loop below reads them.
    ProceduralMaterial::PackSubstances(m_MaterialsToLink);
    int budgetRequests = 0;
    // Once its message is submitted a material belongs to the main thread,
    // which may free it: the last one's ID is read before that.
    uint32_t lastMaterialID = 0;
    for (ProceduralMaterialData* data : m_MaterialsToLink)
    {
        lastMaterialID = (uint32_t)data->m_MaterialID;
        const int behavior = data->m_LoadingBehavior;
        const bool lazy = behavior == kProceduralDoNothing || behavior == kProceduralDoNothingAndCache;
        SubstanceMessage message(kSubstanceMsgSyncAndQueue);
        message.data = data;
        // A broken material is synced without a generation, and SyncMaterial ends its waits.
        // kProceduralGenerateAfterLink is tested before the lazy behaviours because it stands for
        // a request that overrides them.
        if (data->HasFlag(kProceduralBroken))
            message.type = kSubstanceMsgSyncMaterial;
        else if (data->HasFlag(kProceduralGenerateAfterLink))
            message.type = kSubstanceMsgSyncAndQueue;
        else if (IsWorldPlaying() && lazy)
            message.type = kSubstanceMsgSyncMaterial;
        if (message.type == kSubstanceMsgSyncAndQueue && !lazy)
            ++budgetRequests;
        SubmitMainThreadMessage(message, true);
    }
    if (budgetRequests > 0)
    {
        // Queued behind the sync messages, so the material has received its linked data by the
        // time QueueSubstance looks for the handle. One request is sent per batch, not one per
        // material.
        SubstanceMessage message(kSubstanceMsgQueueClearCache);
        message.materialID = lastMaterialID;
        SubmitMainThreadMessage(message, true);
    }
    // Just the pointers go, as each copy now belongs to its message.
    m_MaterialsToLink.clear();
}

void SubstanceSystem::ProcessTextures(ProceduralMaterialData* data)
{
    // Tested when the worker reaches the message, so a generation that was already handed over can
    // still be dropped.
    if (m_ProcessingEnabled.load() == 0)
    {
        DestroySubstanceMaterialData(data);
        return;
    }
    // Several materials may share a kit handle, so the handle given to a callback does not tell
    // which one is being generated; this pointer does.
    m_CurrentData = data;
    m_ProcessedTextures.clear();
    const bool generated = data->ProcessTextures(m_ProcessedTextures);

    // Holding the lock across the group lets the main thread see the sync message and the outputs
    // together, with the sync first. It also keeps data valid: the main thread cannot handle the
    // sync and delete the copy while its ID is still read below.
    LockMainThreadMessages();
    SubstanceMessage sync(kSubstanceMsgSyncMaterial);
    sync.data = data;
    SubmitMainThreadMessage(sync, false);
    if (generated)
    {
        for (const auto& entry : m_ProcessedTextures)
        {
            SubstanceMessage output(kSubstanceMsgOutputReady);
            output.output.materialID = (uint32_t)data->m_MaterialID;
            output.output.textureID = (uint32_t)entry.first;
            output.output.texture = entry.second;
            SubmitMainThreadMessage(output, false);
        }
    }
    else
    {
        SubstanceMessage nothing(kSubstanceMsgNothingGenerated);
        nothing.materialID = (uint32_t)data->m_MaterialID;
        SubmitMainThreadMessage(nothing, false);
    }
    UnlockMainThreadMessages();
    // After a generation the output messages carry the pixel buffers, so the records are dropped
    // without OnFree.
    m_ProcessedTextures.clear();
    m_CurrentData = nullptr;
}

// Consumes the copy whether or not the material still exists, so the caller must not touch data
// afterwards.
ProceduralMaterial* SubstanceSystem::SyncMaterial(ProceduralMaterialData* data)
{
    ProceduralMaterial* material = ResolveSubstanceMaterial(data->m_MaterialID);
    if (material == nullptr)
    {
        DestroySubstanceMaterialData(data);
        return nullptr;
    }
    material->SetData(*data);
    // No generation will follow for a broken material, so nothing else would count it down.
    if (data->HasFlag(kProceduralBroken))
        material->SetBusyCount(0);
    DestroySubstanceMaterialData(data);
    return material;
}

void SubstanceSystem::ClearCache(ProceduralMaterialData* data)
{
    // Without a kit handle there is no budget to set. Otherwise the configured size is applied,
    // not the working level.
    if (data->m_SubstanceData != nullptr && data->m_SubstanceData->handle != nullptr)
        ApplyMemoryBudget(data->m_SubstanceData, false, false);
    DestroySubstanceMaterialData(data);
}

// Used in three ways: with the configured size when clearing a cache or giving a budget back, with
// the working level for the data in use, and with that level raised by one step when the kit runs
// out of memory.
void SubstanceSystem::ApplyMemoryBudget(SubstanceData* data, bool useWorkingLevel, bool raiseLevel)
{
    SubstanceHardResources_ resources;
    std::memset(&resources, 0, sizeof(resources));
    FillProceduralProcessorSlots(m_ProcessorUsage, systeminfo::GetProcessorCount(), resources.processorUsage);
    if (raiseLevel)
        data->workingLevel = (ProceduralCacheSize)(data->workingLevel + 1);
    uint64_t budget;
    if (useWorkingLevel)
    {
        budget = GetProceduralMemoryBudget(data->workingLevel);
        // 1 means that workingLevel is none of the known sizes; the smallest limited budget is
        // used then.
        if (budget == 1)
            budget = 0x8000000ull;
    }
    else
    {
        budget = GetProceduralMemoryBudget(data->configuredSize);
    }
    resources.systemMemoryBudget = budget;
    if (substanceHandleSwitchHard(data->handle, 0, &resources, 0, 0) != 0)
        ErrorString("Failed to set substance memory budget");
    // Raising happens inside the kit's out-of-memory callback, in the middle of a generation, so
    // no new start is made from there.
    if (!raiseLevel && substanceHandleStart(data->handle, 0) != 0)
        ErrorString("Failed to update substance memory budget");
}

void SubstanceSystem::UpdateMemoryBudget(SubstanceData* data)
{
    // One data at a time is recorded as running on its working level. The one before it returns to
    // its configured size first, unless both use the same handle, which gets its new setting just
    // below anyway.
    SubstanceData* previous = m_BudgetData.exchange(nullptr);
    if (previous != nullptr && previous != data && previous->handle != data->handle)
        ApplyMemoryBudget(previous, false, false);
    ApplyMemoryBudget(data, true, false);
    m_BudgetData.store(data);
}

void SubstanceSystem::ForceSubstanceResults(std::map<int, SubstanceTexture_>& results)
{
    // The held results own their pixels until a generation hands them on in
    // its output messages; a record being replaced would lose its buffer, so
    // it is freed here unless the new results carry the same buffer.
    std::set<const void*> kept;
    for (const auto& entry : results)
        if (entry.second.buffer != nullptr)
            kept.insert(entry.second.buffer);
    // insert reports whether the buffer was new to the set, so a buffer shared by two old records
    // is freed once. With old buffers A, A, B and new buffer B, A is freed once and B is kept.
    for (const auto& entry : m_ProcessedTextures)
        if (entry.second.buffer != nullptr && kept.insert(entry.second.buffer).second)
            OnFree(entry.second.buffer);
    m_ProcessedTextures = results;
}

// ---------------------------------------------------------------------------
// Kit callbacks

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    // An alignment of 8 becomes 16, while 32 stays 32. When memory runs out, null is returned to
    // the kit after the error.
    void* memory = malloc_internal(size, alignment < 16 ? 16 : alignment, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    if (memory == nullptr)
        ErrorString(Format("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", (int)size));
    return memory;
}

// Also frees output pixels for this class, so it has to use the same memory label as OnMalloc.
void SubstanceSystem::OnFree(void* pointer)
{
    if (pointer != nullptr)
        ORVEL_FREE(kMemSubstance, pointer);
}

void SubstanceSystem::OnInputImageLock(SubstanceHandle_*, size_t, unsigned int inputIndex, SubstanceTextureInput_**,
                                       const SubstanceTextureInput_* request)
{
    SubstanceSystem* system = g_SubstanceSystem;
    // m_CurrentData is set while ProcessTextures runs; outside of it there is no material to apply
    // the image to.
    if (system == nullptr || system->m_CurrentData == nullptr || request == nullptr)
        return;
    system->m_CurrentData->ApplyTextureInput((int)inputIndex, *request);
}

void SubstanceSystem::OnInputImageUnlock(SubstanceHandle_*, size_t, unsigned int, SubstanceTextureInput_*)
{
}

void SubstanceSystem::OnOutOfMemory(SubstanceHandle_*, int)
{
    SubstanceSystem* system = g_SubstanceSystem;
    if (system == nullptr || system->m_CurrentData == nullptr)
        return;
    SubstanceData* data = system->m_CurrentData->m_SubstanceData;
    // With no limit there is nothing left to raise. Otherwise the budget grows by one level while
    // the generation is still running.
    if (data != nullptr && data->workingLevel != kProceduralCacheNoLimit)
        system->ApplyMemoryBudget(data, true, true);
}

void SubstanceSystem::OnOutputCompleted(SubstanceHandle_* handle, unsigned int outputIndex, size_t)
{
    SubstanceSystem* system = g_SubstanceSystem;
    if (system == nullptr)
        return;
    SubstanceOutputDesc_ description;
    if (substanceHandleGetOutputDesc(handle, outputIndex, &description) != 0)
        return;
    const uint32_t uid = description.outputId;
    // The key is the UID for the current link, the low half of the texture's UID. The comparison
    // below catches an entry whose texture has a different low half.
    auto found = system->m_OutputTextureData.find(uid);
    if (found == system->m_OutputTextureData.end())
        return;
    if ((uint32_t)found->second.m_SubstanceTextureUID != uid)
    {
        DebugStringToFile(Format("Received Substance output %08x with no associated texture", uid).c_str(), 0, __FILE__, __LINE__,
                          kLogModeWarning);
        return;
    }
    ProceduralMaterialData* current = system->m_CurrentData;
    // The kit writes straight into the map's record, so the entry is created first and taken out
    // again on failure. ProcessTextures later sends the key, the texture's instance ID, as
    // textureID.
    SubstanceTexture_& record = system->m_ProcessedTextures[found->second.m_ProceduralTexture.GetInstanceID()];
    if (current == nullptr || substanceHandleGetOutputs(current->GetHandle(), Substance_GetOutputs_ByUID, uid, 1, &record) != 0)
    {
        // No pixels came: nothing of this output is uploaded.
        system->m_ProcessedTextures.erase(found->second.m_ProceduralTexture.GetInstanceID());
        ErrorStringObject("Failed to retrieve substance texture data", current != nullptr ? current->m_MaterialID : 0);
    }
}

/*
 * Queues changes to the lighting solver's state and runs the per-frame solve over that state. The
 * manager's Enqueue calls wrap each change in a command and post it to a ring; the worker thread,
 * or the flushing caller once that thread is stopped, executes commands in posting order with the
 * state lock held. Update first flushes the ring, then takes the same lock, lists the systems and
 * probe sets to work on, and hands them out chunk by chunk to the thread group and the calling
 * thread. Flushing must come before locking, since running a command takes the state lock too.
 * Objects added belong to the worker's maps, which release them on removal, replacement or
 * teardown.
 */
#include "Platform/Enlighten/EnlightenSolve.h"

#include <algorithm>
#include <cstring>

namespace Enlighten
{
namespace
{
const char* const kManagerTag = "MultithreadCpuUpdateManager";
// The same text is passed to AlignedMalloc in PostCommand; allocation and free of a command name
// one description, so change both together.
const char* const kCommandTag = "EnlightenCommand";
const char* const kSystemAllocationTag = "AtlasedSystem";
const uint32_t kVisibilityPayloadOffset = kKitFileHeaderSize;
std::atomic<bool> g_UpdateLimited{ false };

int64_t GuidWord(const Geo::GeoGuid& guid, int word)
{
    return (int64_t)(word == 0 ? guid.A : guid.B);
}

// Gives the raw bits of a float for the call log, so that logged values compare exactly. Going
// through an unsigned 32-bit value avoids sign extension: 1.0f gives 1065353216 and -1.0f gives
// 3212836864, not a negative number.
int64_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return (int64_t)bits;
}

// Commands are built by placement new in kit memory, so the destructor is called by hand before
// the memory goes back. The destructor is virtual, which lets captured data of the concrete
// command be freed here.
void DestroyCommand(Command* command)
{
    command->~Command();
    Geo::AlignedFree(command, kCommandTag);
}

// A command made of a function object over the worker.
template <typename Function>
class WorkerCommand : public Command
{
public:
    explicit WorkerCommand(const Function& function) : m_Function(function) {}
    void Execute(BaseWorker& worker) override { m_Function(worker); }

private:
    Function m_Function;
};

// Lets the compiler deduce the lambda's type. The lambdas passed in capture by value, because the
// Enqueue call has returned by the time the command runs.
template <typename Function>
WorkerCommand<Function> MakeWorkerCommand(const Function& function)
{
    return WorkerCommand<Function>(function);
}

// Drops the worker's hold on an object; an unknown GUID is ignored. The entry leaves the map
// before Release, so the map never holds a pointer to an object that has been let go.
template <typename Map>
void RemoveFromWorker(Map& objects, const Geo::GeoGuid& guid)
{
    auto found = objects.find(guid);
    if (found == objects.end())
        return;
    auto object = found->second;
    objects.erase(found);
    object->Release();
}

// Stores the object under its GUID and leaves the map responsible for releasing it. A different
// object already there is released and replaced.
template <typename Map, typename Object>
void AddToWorker(Map& objects, Object* object, const Geo::GeoGuid& guid)
{
    auto found = objects.find(guid);
    if (found != objects.end())
    {
        // Adding the same object twice must change nothing: releasing it here would leave the map
        // pointing at a released object.
        if (found->second == object)
            return;
        found->second->Release();
        found->second = object;
        return;
    }
    objects.emplace(guid, object);
}

// The payload of the visibility block as the engine read it: C and C floats;
// null when it is not the core's.
const float* VisibilityValues(const PrecomputedVisibilityData* visibility, const RadSystemCore* core)
{
    if (visibility == nullptr)
        return nullptr;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(visibility);
    uint32_t magic, size, clusters;
    // The fields are read with memcpy at byte offsets, which needs no alignment of the block and
    // no struct for this part of the header.
    memcpy(&magic, bytes + 24, 4);
    memcpy(&size, bytes + 28, 4);
    if (visibility->header.kind != KitKind_Visibility || magic != kKitFileMagic || visibility->header.guid != core->header.guid || size < 4)
        return nullptr;
    memcpy(&clusters, bytes + kVisibilityPayloadOffset, 4);
    // The size must be one count word plus one float per cluster: 10 clusters need 4 + 40 = 44
    // bytes. The sum is made in 64 bits, because in 32 bits a count of 0x40000000 would wrap round
    // to 4 and match a tiny block.
    if (clusters != core->clusterCount || (uint64_t)size != 4ull + 4ull * clusters)
        return nullptr;
    // The result points into the caller's block, just past the count word; nothing is copied here.
    return reinterpret_cast<const float*>(bytes + kVisibilityPayloadOffset + 4);
}
} // namespace

namespace StandIn
{
// Changes only what IsUpdateLimited answers; RunSolverUpdate does not read this flag.
void SetUpdateLimited(bool limited)
{
    g_UpdateLimited.store(limited);
}
} // namespace StandIn

// ---------------------------------------------------------------- worker

BaseWorker::BaseWorker()
{
    // Everything not set below starts at zero. These defaults hold until a command from
    // EnqueueSetWorkerProperties replaces the whole structure.
    memset(&m_Properties, 0, sizeof(m_Properties));
    m_Properties.m_Revision = 1;
    m_Properties.m_IndirectOutputScale = 1.0f;
    m_Properties.m_BounceScale = 0.9f;
    m_Properties.m_TemporalCoherenceThreshold = 1.0f;
    m_Properties.m_ProbeChangeThreshold = 0.0625f;
    m_Properties.m_EnvironmentScale = 1.0f;
}

BaseWorker::~BaseWorker()
{
    ReleaseAllObjects();
}

// Empties the three object maps, one entry at a time, erasing each before its Release. Lights and
// environments are plain values and stay. The count is refreshed at the end so that an update sees
// that nothing is left to solve.
void BaseWorker::ReleaseAllObjects()
{
    auto releaseAll = [](auto& objects) {
        while (!objects.empty())
        {
            auto object = objects.begin()->second;
            objects.erase(objects.begin());
            object->Release();
        }
    };
    releaseAll(m_Systems);
    releaseAll(m_ProbeSets);
    releaseAll(m_CubeMaps);
    NoteObjectCount();
}

void BaseWorker::NoteAllInputsChanged()
{
    for (auto& entry : m_Systems)
        entry.second->NoteInputChanged();
}

// For callers outside a command. A command must use ApplyLight instead, as the state mutex is not
// recursive and is already held while it runs.
void BaseWorker::UpdateLight(const void* record, const UpdateLightInfo& info)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    ApplyLight(record, info);
}

void BaseWorker::ApplyLight(const void* record, const UpdateLightInfo& info)
{
    if (record == nullptr)
        return;
    SolverLight light;
    // A record that does not convert leaves any light already stored under this GUID as it was,
    // and no system is marked as changed.
    if (!Solver::ConvertLight(record, light))
        return;
    m_Lights[info.m_Guid] = light;
    NoteAllInputsChanged();
}

// Hands the caller a flat copy of a system's input lighting. The destination is set to null first,
// so an unknown system, a missing buffer or a failed allocation all read as null. When this is
// queued as a command, the destination must stay valid until the command has run.
void BaseWorker::ApplyCopyInputLightingBuffer(const CopyInputLightingBufferInfo& info)
{
    if (info.m_Destination == nullptr)
        return;
    *info.m_Destination = nullptr;
    auto found = m_Systems.find(info.m_SystemGuid);
    if (found == m_Systems.end())
        return;
    const InputLightingBuffer* buffer = found->second->GetInputLightingBuffer();
    if (buffer == nullptr)
        return;
    const size_t size = InputLightingBuffer::CalcSize(buffer->GetPointCount());
    void* copy = Geo::AlignedMalloc(size, 16, "inputBuffer");
    if (copy != nullptr)
        memcpy(copy, buffer, size);
    *info.m_Destination = copy;
}

CpuWorker::CpuWorker()
{
}

CpuWorker::~CpuWorker()
{
    // The thread is joined before anything else is taken apart, since it uses the ring, the
    // mutexes and the state of this object. Commands still in the ring after that are destroyed
    // without being executed; the manager's Teardown flushes beforehand so that none are left.
    StopWorkerThread();
    std::lock_guard<std::mutex> lock(m_RingMutex);
    while (m_RingCount != 0)
    {
        Command* command = m_Ring[m_RingHead];
        m_RingHead = (m_RingHead + 1) % m_Ring.size();
        --m_RingCount;
        DestroyCommand(command);
    }
}

void CpuWorker::CopyInputLightingBuffer(const CopyInputLightingBufferInfo& info)
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    ApplyCopyInputLightingBuffer(info);
}

// Appends to a circular queue and wakes the worker thread. The ring takes ownership of the
// command. With no thread running, the command waits for the next FlushCommands.
void CpuWorker::PushCommand(Command* command)
{
    {
        std::lock_guard<std::mutex> lock(m_RingMutex);
        if (m_RingCount == m_Ring.size())
        {
            // Grow, keeping the order of what is queued.
            GeoVector<Command*> grown(m_Ring.empty() ? 64 : 2 * m_Ring.size(), nullptr);
            // Unrolls the ring so that the oldest command lands in slot 0. With 64 full slots and
            // the head at 60, old slot 60 goes to 0 and old slot 0 goes to 4; the head is then
            // reset to match.
            for (size_t i = 0; i < m_RingCount; ++i)
                grown[i] = m_Ring[(m_RingHead + i) % m_Ring.size()];
            m_Ring.swap(grown);
            m_RingHead = 0;
        }
        // The free slot follows the last queued one, wrapping round: head 60 and count 10 in a
        // ring of 64 give slot 6.
        m_Ring[(m_RingHead + m_RingCount) % m_Ring.size()] = command;
        ++m_RingCount;
        ++m_Posted;
    }
    m_Wake.notify_one();
}

// Takes the oldest command, or null when none is queued. The ring lock must be held by the caller.
// Testing the count first also avoids a modulo by zero while the ring has never been filled.
Command* CpuWorker::PopCommand()
{
    if (m_RingCount == 0)
        return nullptr;
    Command* command = m_Ring[m_RingHead];
    m_RingHead = (m_RingHead + 1) % m_Ring.size();
    --m_RingCount;
    return command;
}

// Executes under the state lock and destroys the command after the lock is dropped. The ring lock
// must not be held here, so that commands can still be posted while a long one runs.
void CpuWorker::RunCommand(Command* command)
{
    {
        std::lock_guard<std::mutex> lock(m_StateMutex);
        command->Execute(*this);
        // Refreshed before the state lock is released, so that an update which has waited for this
        // command reads a count that includes it.
        NoteObjectCount();
    }
    DestroyCommand(command);
}

// Sleeps until there is a command or a stop request, then runs one command per round.
void CpuWorker::ThreadMain()
{
    std::unique_lock<std::mutex> lock(m_RingMutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_StopRequested || m_RingCount != 0; });
        // Leaves only when the ring is empty. A stop request with commands still queued therefore
        // drains them first.
        if (m_RingCount == 0)
            break;
        Command* command = PopCommand();
        lock.unlock();
        RunCommand(command);
        lock.lock();
        // Counted only after the command has run, and with the ring lock held again, so that a
        // flush waiting on m_Done cannot miss the change between its test and its sleep.
        ++m_Executed;
        m_Done.notify_all();
    }
}

// Does nothing if the thread already runs. Clearing the stop flag allows a start after an earlier
// stop; otherwise the new thread would leave as soon as the ring was empty.
void CpuWorker::StartWorkerThread()
{
    if (m_Running)
        return;
    m_StopRequested = false;
    m_Thread = std::thread([this] { ThreadMain(); });
    m_Running = true;
}

void CpuWorker::StopWorkerThread()
{
    if (!m_Running)
        return;
    {
        // The flag is set under the ring lock so that the thread cannot test it, miss the change
        // and then sleep through the notification.
        std::lock_guard<std::mutex> lock(m_RingMutex);
        m_StopRequested = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
    m_Running = false;
}

// The caller must not hold the state lock: the commands waited for, or run here, need it.
void CpuWorker::FlushCommands()
{
    // Every command posted so far has run (most frames post none): the
    // counts are written under the ring lock, the work before them included.
    const uint64_t posted = m_Posted.load(std::memory_order_acquire);
    if (m_Executed.load(std::memory_order_acquire) >= posted)
        return;
    if (m_Running)
    {
        std::unique_lock<std::mutex> lock(m_RingMutex);
        // The target is fixed on entry, so commands posted by other threads during the wait do not
        // prolong it. With 7 posted and 5 executed, the wait ends at 7 even if an eighth has
        // arrived.
        const uint64_t target = m_Posted;
        m_Done.wait(lock, [this, target] { return m_Executed >= target; });
        return;
    }
    // Without the worker thread the caller runs what is queued.
    for (;;)
    {
        Command* command;
        {
            std::lock_guard<std::mutex> lock(m_RingMutex);
            command = PopCommand();
            if (command == nullptr)
                return;
        }
        // Run with the ring lock released, in the same way as on the worker thread; the executed
        // count is raised afterwards so that both paths keep it in step with the posted count.
        RunCommand(command);
        std::lock_guard<std::mutex> lock(m_RingMutex);
        ++m_Executed;
    }
}

size_t CpuWorker::GetPendingCommandCount()
{
    std::lock_guard<std::mutex> lock(m_RingMutex);
    return m_RingCount;
}

// Sets the phase and its size before the counter goes back to zero. A chunk is an index into the
// solve list or the probe list, so the count must not exceed the length of the list the phase
// uses.
void MultithreadCpuWorkerCommon::BeginPhase(Phase phase, size_t chunkCount)
{
    m_Phase = phase;
    m_ChunkCount = chunkCount;
    m_NextChunk.store(0);
}

bool MultithreadCpuWorkerCommon::DoNextTask(MultithreadCpuWorkerCommon* worker, int)
{
    if (worker == nullptr)
        return false;
    // The atomic increment gives each index to one caller only, without a lock. With 3 chunks the
    // callers get 0, 1 and 2; the next gets 3 and is told that nothing is left.
    const size_t chunk = worker->m_NextChunk.fetch_add(1);
    if (chunk >= worker->m_ChunkCount)
        return false;
    switch (worker->m_Phase)
    {
    case Phase_InputLighting:
        Solver::LightSystem(*worker, *worker->m_SolveList[chunk]);
        break;
    case Phase_Solve:
        Solver::SolveSystem(*worker, *worker->m_SolveList[chunk]);
        break;
    case Phase_Probes:
        Solver::InterpolateProbeSet(*worker, *worker->m_ProbeList[chunk]);
        break;
    case Phase_None:
        return false;
    }
    return true;
}

// Copies as many bytes as the light's type calls for, since the caller's record may be gone when
// the command runs. The type code is read from the first 4 bytes. For an unknown code only those 4
// bytes are copied, so nothing past them is read; a null record is stored as type -1.
UpdateLightCommand::UpdateLightCommand(const void* record, const UpdateLightInfo& info) : m_Info(info)
{
    memset(m_Record, 0, sizeof(m_Record));
    int32_t type = -1;
    if (record != nullptr)
        memcpy(&type, record, 4);
    const size_t size = type == LightType_Spot ? sizeof(Spotlight) : (type == LightType_Point ? sizeof(PointLight) : (type == LightType_Directional ? sizeof(DirectionalLight) : 4));
    if (record != nullptr)
        memcpy(m_Record, record, size);
    else
        memcpy(m_Record, &type, 4);
    m_Info.m_Light = m_Record;
}

void UpdateLightCommand::Execute(BaseWorker& worker)
{
    // PostCommand copies the command into the ring, and the copied information still points at the
    // record inside the first instance. It is pointed at this instance's own record before use.
    m_Info.m_Light = m_Record;
    worker.ApplyLight(m_Record, m_Info);
}

// ---------------------------------------------------------------- manager

BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties, void*) : m_Properties(properties)
{
    StandIn::CallLog::Record("UpdateManagerProperties", { properties.m_IrradianceOutputFormat, properties.m_CubemapOutputFormat,
                                                          properties.m_OutputFormatByteOrder, properties.m_SolveType, properties.m_ProbeShOrder,
                                                          (int64_t)properties.m_WorkerThreadAffinity });
    // Commands can be run from here on, before the constructors of derived classes have finished;
    // the thread itself works only on m_Worker, which is complete by now.
    m_Worker.StartWorkerThread();
}

BaseUpdateManager::~BaseUpdateManager()
{
    Teardown();
}

// Called by the derived destructor and again by the base one, hence the flag. The thread is
// stopped first, the rest of the queue is run inline, and only then are the objects released under
// the state lock.
void BaseUpdateManager::Teardown()
{
    if (m_TornDown)
        return;
    m_TornDown = true;
    m_Worker.StopWorkerThread();
    // What is still queued runs, so that nothing handed over is lost.
    m_Worker.FlushCommands();
    std::lock_guard<std::mutex> lock(m_Worker.GetStateMutex());
    m_Worker.ReleaseAllObjects();
}

// The destructor call is virtual, so the whole derived object is torn down before its memory is
// returned with the tag that Create used. The manager must not be touched after this.
void BaseUpdateManager::Release()
{
    this->~BaseUpdateManager();
    Geo::AlignedFree(this, kManagerTag);
}

void BaseUpdateManager::FlushCommands()
{
    m_Worker.FlushCommands();
}

// Stops only the thread. Commands can still be posted; they run on the calling thread at the next
// flush or update.
void BaseUpdateManager::StopWorking()
{
    StandIn::CallLog::Record("StopWorking", {});
    m_Worker.StopWorkerThread();
}

bool BaseUpdateManager::IsUpdateLimited() const
{
    return g_UpdateLimited.load();
}

// Answers from the worker's map, so an add or remove that is still queued does not show yet. The
// claim lists, by contrast, change as soon as the Enqueue call is made.
bool BaseUpdateManager::HasSystem(const Geo::GeoGuid& guid)
{
    std::lock_guard<std::mutex> lock(m_Worker.GetStateMutex());
    return m_Worker.m_Systems.count(guid) != 0;
}

bool BaseUpdateManager::HasCubeMap(const Geo::GeoGuid& guid)
{
    std::lock_guard<std::mutex> lock(m_Worker.GetStateMutex());
    return m_Worker.m_CubeMaps.count(guid) != 0;
}

bool BaseUpdateManager::HasProbeSet(const Geo::GeoGuid& guid)
{
    std::lock_guard<std::mutex> lock(m_Worker.GetStateMutex());
    return m_Worker.m_ProbeSets.count(guid) != 0;
}

CpuSystem* BaseUpdateManager::AllocateSystemInternal()
{
    void* memory = Geo::AlignedMalloc(sizeof(CpuSystem), 8, kSystemAllocationTag);
    return memory != nullptr ? new (memory) CpuSystem(0) : nullptr;
}

// Builds a system from three blocks that must carry the same GUID and cluster count. It is not yet
// known to the worker: EnqueueAddSystem does that. Any mismatch gives null.
BaseSystem* BaseUpdateManager::AllocateSystem(const RadSystemCore* core, const InputWorkspace* inputWorkspace, const PrecomputedVisibilityData* visibility,
                                              int solutionCount)
{
    StandIn::CallLog::Record("AllocateSystem", { solutionCount });
    if (core == nullptr || inputWorkspace == nullptr || StandIn::ShouldFail("AllocateSystem"))
        return nullptr;
    // The three parts must be of one system.
    if (core->header.kind != KitKind_RadSystemCore || inputWorkspace->header.kind != KitKind_InputWorkspace ||
        core->header.guid != inputWorkspace->header.guid || core->clusterCount != inputWorkspace->clusterCount)
        return nullptr;
    const float* visibilityValues = VisibilityValues(visibility, core);
    if (visibilityValues == nullptr)
        return nullptr;
    CpuSystem* system = AllocateSystemInternal();
    if (system == nullptr)
        return nullptr;
    if (!system->AttachPrecomputedData(core, inputWorkspace, visibilityValues))
    {
        // The object exists by now, so it must be released on this path and not just dropped.
        system->Release();
        return nullptr;
    }
    system->AllocateSolutionSpaces(m_Properties.m_TextureAllocator);
    return system;
}

BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, bool flag, const Geo::v128* positions, int positionCount, eSHOrder order,
                                                  float* output)
{
    StandIn::CallLog::Record("AllocateProbeSet", { flag ? 1 : 0, positionCount, (int64_t)order });
    // The sign is tested before the cast, as -1 would become 4294967295 in the comparison. Null
    // positions are accepted only for an empty set.
    if (core == nullptr || output == nullptr || order != SH_ORDER_L1 || positionCount < 0 || (uint32_t)positionCount != core->probeCount ||
        (positions == nullptr && positionCount != 0) || StandIn::ShouldFail("AllocateProbeSet"))
        return nullptr;
    return BaseProbeSet::Create(core, positions, output);
}

BaseCubeMap* BaseUpdateManager::AllocateCubeMap(const RadCubeMapCore* core, const PrecomputedVisibilityData*, int solutionCount, const Geo::Matrix& transform)
{
    StandIn::CallLog::Record("AllocateCubeMap", { solutionCount });
    if (core == nullptr || StandIn::ShouldFail("AllocateCubeMap"))
        return nullptr;
    IGpuTextureAllocator* allocator = m_Properties.m_TextureAllocator;
    // Without an allocator the cube map is created with a null texture.
    IGpuTexture* texture = allocator != nullptr ? allocator->CreateCubeMap((int)core->faceSize, TextureFormat_RGBM8) : nullptr;
    return BaseCubeMap::Create(core, texture, transform);
}

// Reserves a GUID in a sorted list and returns false if it is taken. Inserting at the lower bound
// keeps the list sorted, which the binary search relies on: 3 goes between 2 and 5.
bool BaseUpdateManager::ClaimGuid(GeoVector<Geo::GeoGuid>& claimed, const Geo::GeoGuid& guid)
{
    auto at = std::lower_bound(claimed.begin(), claimed.end(), guid);
    if (at != claimed.end() && *at == guid)
        return false;
    claimed.insert(at, guid);
    return true;
}

void BaseUpdateManager::UnclaimGuid(GeoVector<Geo::GeoGuid>& claimed, const Geo::GeoGuid& guid)
{
    auto at = std::lower_bound(claimed.begin(), claimed.end(), guid);
    if (at != claimed.end() && *at == guid)
        claimed.erase(at);
}

bool BaseUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    const Geo::GeoGuid guid = system != nullptr ? system->GetSystemGuid() : Geo::GeoGuid();
    StandIn::CallLog::Record("EnqueueAddSystem", { GuidWord(guid, 0), GuidWord(guid, 1) });
    // The claim comes last, so a call refused for another reason leaves no GUID reserved. On false
    // nothing is queued and the object remains the caller's.
    if (system == nullptr || StandIn::ShouldFail("EnqueueAddSystem") || !ClaimGuid(m_ClaimedSystems, guid))
        return false;
    m_Worker.PostCommand(MakeWorkerCommand([system, guid](BaseWorker& worker) {
        AddToWorker(worker.m_Systems, system, guid);
    }));
    return true;
}

bool BaseUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    const Geo::GeoGuid guid = probeSet != nullptr ? probeSet->GetGuid() : Geo::GeoGuid();
    StandIn::CallLog::Record("EnqueueAddProbeSet", { GuidWord(guid, 0), GuidWord(guid, 1) });
    if (probeSet == nullptr || StandIn::ShouldFail("EnqueueAddProbeSet") || !ClaimGuid(m_ClaimedProbeSets, guid))
        return false;
    m_Worker.PostCommand(MakeWorkerCommand([probeSet, guid](BaseWorker& worker) { AddToWorker(worker.m_ProbeSets, probeSet, guid); }));
    return true;
}

bool BaseUpdateManager::EnqueueAddCubeMap(BaseCubeMap* cubeMap)
{
    const Geo::GeoGuid guid = cubeMap != nullptr ? cubeMap->GetGuid() : Geo::GeoGuid();
    StandIn::CallLog::Record("EnqueueAddCubeMap", { GuidWord(guid, 0), GuidWord(guid, 1) });
    if (cubeMap == nullptr || StandIn::ShouldFail("EnqueueAddCubeMap") || !ClaimGuid(m_ClaimedCubeMaps, guid))
        return false;
    m_Worker.PostCommand(MakeWorkerCommand([cubeMap, guid](BaseWorker& worker) { AddToWorker(worker.m_CubeMaps, cubeMap, guid); }));
    return true;
}

void BaseUpdateManager::EnqueueRemoveSystem(const Geo::GeoGuid& guid, int mode)
{
    StandIn::CallLog::Record("EnqueueRemoveSystem", { GuidWord(guid, 0), GuidWord(guid, 1), mode });
    // The claim is dropped at once while the object goes later, on the worker. The same GUID can
    // thus be added again straight away, because the remove command is ahead of the new add in the
    // ring. The mode is only logged.
    UnclaimGuid(m_ClaimedSystems, guid);
    m_Worker.PostCommand(MakeWorkerCommand([guid](BaseWorker& worker) { RemoveFromWorker(worker.m_Systems, guid); }));
}

void BaseUpdateManager::EnqueueRemoveProbeSet(const Geo::GeoGuid& guid, int mode)
{
    StandIn::CallLog::Record("EnqueueRemoveProbeSet", { GuidWord(guid, 0), GuidWord(guid, 1), mode });
    UnclaimGuid(m_ClaimedProbeSets, guid);
    m_Worker.PostCommand(MakeWorkerCommand([guid](BaseWorker& worker) { RemoveFromWorker(worker.m_ProbeSets, guid); }));
}

void BaseUpdateManager::EnqueueRemoveCubeMap(const Geo::GeoGuid& guid, int mode)
{
    StandIn::CallLog::Record("EnqueueRemoveCubeMap", { GuidWord(guid, 0), GuidWord(guid, 1), mode });
    UnclaimGuid(m_ClaimedCubeMaps, guid);
    m_Worker.PostCommand(MakeWorkerCommand([guid](BaseWorker& worker) { RemoveFromWorker(worker.m_CubeMaps, guid); }));
}

void BaseUpdateManager::EnqueueRemoveLight(const Geo::GeoGuid& guid)
{
    StandIn::CallLog::Record("EnqueueRemoveLight", { GuidWord(guid, 0), GuidWord(guid, 1) });
    m_Worker.PostCommand(MakeWorkerCommand([guid](BaseWorker& worker) {
        // Systems are marked as changed only if a light was really removed.
        if (worker.m_Lights.erase(guid) != 0)
            worker.NoteAllInputsChanged();
    }));
}

void BaseUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    StandIn::CallLog::Record("EnqueueSetWorkerProperties", { properties.m_Revision, FloatBits(properties.m_IndirectOutputScale), FloatBits(properties.m_BounceScale),
                                                             FloatBits(properties.m_TemporalCoherenceThreshold), FloatBits(properties.m_ProbeChangeThreshold),
                                                             properties.m_ForcePush });
    m_Worker.PostCommand(MakeWorkerCommand([properties](BaseWorker& worker) {
        worker.m_Properties = properties;
        worker.NoteAllInputsChanged();
    }));
}

void BaseUpdateManager::EnqueueSetAllUpdateCounters(int counter)
{
    StandIn::CallLog::Record("EnqueueSetAllUpdateCounters", { counter });
    m_Worker.PostCommand(MakeWorkerCommand([counter](BaseWorker& worker) {
        for (auto& entry : worker.m_Systems)
            entry.second->SetUpdateCounter(counter);
    }));
}

namespace
{
// The environment faces as handed over, copied when queued.
class UpdateEnvironmentCommand : public Command
{
public:
    // Six faces of four floats per texel make 24 × resolution²: a resolution of 2 needs 96 floats,
    // or 384 bytes. If the allocation fails, the values stay null and Execute leaves the stored
    // environment alone.
    UpdateEnvironmentCommand(const Geo::GeoGuid& guid, int resolution, const float* buffer) : m_Guid(guid), m_Resolution(resolution)
    {
        const size_t floats = 24 * (size_t)resolution * (size_t)resolution;
        m_Values = static_cast<float*>(Geo::AlignedMalloc(4 * floats, 16, "EnvironmentCopy"));
        if (m_Values != nullptr)
            memcpy(m_Values, buffer, 4 * floats);
    }
    // Ownership moves instead of the buffer being duplicated, so the large block is allocated once
    // and freed by one destructor. The source is left with null.
    UpdateEnvironmentCommand(const UpdateEnvironmentCommand& other) : m_Guid(other.m_Guid), m_Resolution(other.m_Resolution), m_Values(other.m_Values)
    {
        // The copy made by PostCommand takes the values over.
        const_cast<UpdateEnvironmentCommand&>(other).m_Values = nullptr;
    }
    UpdateEnvironmentCommand& operator=(const UpdateEnvironmentCommand&) = delete;
    ~UpdateEnvironmentCommand() override { Geo::AlignedFree(m_Values, "EnvironmentCopy"); }

    void Execute(BaseWorker& worker) override
    {
        if (m_Values == nullptr)
            return;
        // Reduces each face to its mean colour and the environment to the mean of the six faces;
        // the fourth float of a texel is not used. If one face averages 6 and the others 0, the
        // overall mean is 1.
        SolverEnvironment environment = {};
        const size_t texels = (size_t)m_Resolution * (size_t)m_Resolution;
        for (int face = 0; face < 6; ++face)
        {
            // Summed in double, because adding up to 4096 × 4096 texels in float would lose small
            // values against the growing total.
            double sum[3] = { 0, 0, 0 };
            const float* values = m_Values + 4 * texels * (size_t)face;
            for (size_t t = 0; t < texels; ++t)
                for (int k = 0; k < 3; ++k)
                    sum[k] += SolverFiniteOrZero(values[4 * t + k]);
            for (int k = 0; k < 3; ++k)
            {
                environment.faceMeans[face][k] = SolverFiniteOrZero((float)(sum[k] / (double)texels));
                environment.mean[k] += environment.faceMeans[face][k] / 6.0f;
            }
        }
        worker.m_Environments[m_Guid] = environment;
        for (auto& entry : worker.m_Systems)
            if (entry.second->GetEmissiveEnvironment() == m_Guid)
                entry.second->NoteInputChanged();
    }

private:
    Geo::GeoGuid m_Guid;
    int m_Resolution;
    float* m_Values;
};
} // namespace

void BaseUpdateManager::EnqueueUpdateEmissiveEnvironment(const Geo::GeoGuid& guid, int resolution, const float* buffer)
{
    StandIn::CallLog::Record("EnqueueUpdateEmissiveEnvironment", { GuidWord(guid, 0), GuidWord(guid, 1), resolution });
    // These limits keep the size sum in the command's constructor within range, and a null buffer
    // must be stopped here because the constructor copies from it at once.
    if (resolution <= 0 || resolution > 4096 || buffer == nullptr)
        return;
    m_Worker.PostCommand(UpdateEnvironmentCommand(guid, resolution, buffer));
}

void BaseUpdateManager::EnqueueRemoveEmissiveEnvironment(const Geo::GeoGuid& guid)
{
    StandIn::CallLog::Record("EnqueueRemoveEmissiveEnvironment", { GuidWord(guid, 0), GuidWord(guid, 1) });
    m_Worker.PostCommand(MakeWorkerCommand([guid](BaseWorker& worker) {
        if (worker.m_Environments.erase(guid) == 0)
            return;
        for (auto& entry : worker.m_Systems)
            if (entry.second->GetEmissiveEnvironment() == guid)
                entry.second->NoteInputChanged();
    }));
}

void BaseUpdateManager::EnqueueSetDoFullSolveNextFrame()
{
    StandIn::CallLog::Record("EnqueueSetDoFullSolveNextFrame", {});
    m_Worker.PostCommand(MakeWorkerCommand([](BaseWorker& worker) {
        for (auto& entry : worker.m_Systems)
        {
            // Any counter other than 0 lets RunSolverUpdate pick the system, so -1 brings in those
            // that were switched off with 0.
            entry.second->SetUpdateCounter(-1);
            entry.second->InitStaticSystem();
        }
    }));
}

// Runs one phase to its end. The thread group, if it has threads, gets one task per thread, all
// sharing the worker's chunk counter; the calling thread then takes chunks until none is left.
void BaseUpdateManager::RunPhase(MultithreadCpuWorkerCommon::Phase phase, size_t chunks, const wchar_t* name, const char* logName)
{
    // Nothing to take (every phase of a frame without systems or probes):
    // the worker is left between phases as it is.
    if (chunks == 0)
        return;
    m_Worker.BeginPhase(phase, chunks);
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    const int threads = group != nullptr ? group->GetNumThreads() : 0;
    if (threads >= 1)
    {
        GeoVector<TaskProcessor> tasks((size_t)threads);
        for (int i = 0; i < threads; ++i)
            tasks[(size_t)i] = TaskProcessor{ &m_Worker, i, nullptr };
        StandIn::CallLog::Record(logName, { threads });
        group->Run(tasks.data(), name);
    }
    // Whatever the group left (or all, without a group) runs here.
    while (MultithreadCpuWorkerCommon::DoNextTask(&m_Worker, 0))
    {
    }
    // Leaves no chunk to hand out between phases, so a stray DoNextTask returns false.
    m_Worker.BeginPhase(MultithreadCpuWorkerCommon::Phase_None, 0);
}

void BaseUpdateManager::RunSolverUpdate()
{
    FlushCommands();
    // No system and no probe set (the commands that add and remove them have
    // run): no phase has a chunk and no texture is pending. The lists are
    // this thread's; emptied once, they stay empty.
    if (m_Worker.GetSolvableCount() == 0 && m_Worker.m_SolveList.empty() && m_Worker.m_ProbeList.empty())
        return;
    // Held through all phases and the texture updates. A command posted meanwhile waits in
    // RunCommand, so no object in the two lists can be released while a chunk uses it.
    std::lock_guard<std::mutex> lock(m_Worker.GetStateMutex());
    m_Worker.m_SolveList.clear();
    m_Worker.m_ProbeList.clear();
    for (auto& entry : m_Worker.m_Systems)
        if (entry.second->GetUpdateCounter() != 0 && entry.second->GetSolveState() != nullptr)
            m_Worker.m_SolveList.push_back(entry.second);
    for (auto& entry : m_Worker.m_ProbeSets)
        m_Worker.m_ProbeList.push_back(entry.second);
    RunPhase(MultithreadCpuWorkerCommon::Phase_InputLighting, m_Worker.m_SolveList.size(), L"Enlighten Input Lighting", "Run:Enlighten Input Lighting");
    RunPhase(MultithreadCpuWorkerCommon::Phase_Solve, m_Worker.m_SolveList.size(), L"Enlighten Solvers", "Run:Enlighten Solvers");
    RunPhase(MultithreadCpuWorkerCommon::Phase_Probes, m_Worker.m_ProbeList.size(), L"Enlighten Dynamic Object Interpolation",
             "Run:Enlighten Dynamic Object Interpolation");
    // Goes over every system, not just the solve list, so a pending texture update is also carried
    // out for a system skipped this time.
    for (auto& entry : m_Worker.m_Systems)
        if (entry.second->IsUpdatePending())
            entry.second->UpdateGpuTexture();
}

void CpuUpdateManager::Update()
{
    RunSolverUpdate();
}

MultithreadCpuUpdateManager* MultithreadCpuUpdateManager::Create(const UpdateManagerProperties& properties)
{
    void* memory = Geo::AlignedMalloc(sizeof(MultithreadCpuUpdateManager), 8, kManagerTag);
    return memory != nullptr ? new (memory) MultithreadCpuUpdateManager(properties, nullptr) : nullptr;
}

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* logHandler)
    : CpuUpdateManager(properties, logHandler)
{
    if (m_Properties.m_ThreadGroup != nullptr)
    {
        // Init is paired with Shutdown and Release in the destructor; the manager gives up the
        // group's reference there.
        StandIn::CallLog::Record("IThreadGroup::Init", {});
        m_Properties.m_ThreadGroup->Init();
    }
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Must precede the group's shutdown and the member destructors: the remaining commands run and
    // the objects go while the group still exists. The base destructor's own call then does
    // nothing.
    Teardown();
    IThreadGroup* group = m_Properties.m_ThreadGroup;
    m_Properties.m_ThreadGroup = nullptr;
    if (group != nullptr)
    {
        StandIn::CallLog::Record("IThreadGroup::Shutdown", {});
        group->Shutdown();
        StandIn::CallLog::Record("IThreadGroup::Release", {});
        group->Release();
    }
}
} // namespace Enlighten

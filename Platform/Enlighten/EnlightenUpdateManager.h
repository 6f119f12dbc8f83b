#pragma once
// The update manager: commands queued for the kit's worker thread, the worker
// that runs them and holds the solver's objects and inputs, and the per-update
// phases run on the engine's thread group (see README.md).

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "Platform/Enlighten/EnlightenObjects.h"

namespace Enlighten
{
class BaseWorker;

// Containers of the kit allocate through the kit's allocator.
template <typename Value>
using GuidMap = std::map<Geo::GeoGuid, Value, std::less<Geo::GeoGuid>, Geo::GeoAllocator<std::pair<const Geo::GeoGuid, Value>>>;
template <typename T>
using GeoVector = std::vector<T, Geo::GeoAllocator<T>>;

// A queued operation; runs on the worker thread (or inline once it stopped)
// with the worker's state held.
class Command
{
public:
    virtual ~Command() {}
    virtual void Execute(BaseWorker& worker) = 0;
};

// A light as the solver keeps it (converted from the record it was given).
struct SolverLight
{
    int type;
    float position[3];
    float direction[3]; // unit
    float colour[3];
    float range;
    float cosInner; // cosine of half the narrowed cone angle
    float cosOuter; // cosine of half the cone angle
    float innerAngle;
    float outerAngle;
    float falloff[InputLightFalloffTable::kSampleCount];
};

struct SolverEnvironment
{
    float faceMeans[6][3];
    float mean[3];
};

// The state the commands change: objects, lights, environments, properties.
class BaseWorker
{
public:
    BaseWorker();
    virtual ~BaseWorker();

    // Keeps a copy of the record under the information's GUID (type code 0
    // spot, 1 point, 2 directional; any other code is ignored).
    void UpdateLight(const void* record, const UpdateLightInfo& info);
    template <typename Light>
    void UpdateLight(const Light& record, const UpdateLightInfo& info)
    {
        UpdateLight(static_cast<const void*>(&record), info);
    }

    // The same without taking the state lock (commands run with it held).
    void ApplyLight(const void* record, const UpdateLightInfo& info);
    void ApplyCopyInputLightingBuffer(const CopyInputLightingBufferInfo& info);

    std::mutex& GetStateMutex() { return m_StateMutex; }

    // State, touched only with the state lock held.
    GuidMap<BaseSystem*> m_Systems;
    GuidMap<BaseProbeSet*> m_ProbeSets;
    GuidMap<BaseCubeMap*> m_CubeMaps;
    GuidMap<SolverLight> m_Lights;
    GuidMap<SolverEnvironment> m_Environments;
    UpdateManagerWorkerProperties m_Properties;

    void NoteAllInputsChanged();
    // Destroys every object still held.
    void ReleaseAllObjects();

protected:
    // After a command ran or the objects went, under the state lock: how many
    // systems and probe sets the state holds (an update reads it first).
    void NoteObjectCount() { m_SolvableCount.store(m_Systems.size() + m_ProbeSets.size(), std::memory_order_release); }

    std::mutex m_StateMutex;

public:
    // Systems and probe sets held, as of the last command run.
    size_t GetSolvableCount() const { return m_SolvableCount.load(std::memory_order_acquire); }

private:
    std::atomic<size_t> m_SolvableCount{ 0 };
};

class CpuWorker : public BaseWorker
{
public:
    CpuWorker();
    ~CpuWorker() override;

    bool IsWorkerThreadRunning() const { return m_Running; }
    // Writes a copy of the system's input lighting buffer (allocated with the
    // description "inputBuffer") to the info's address, or null for an
    // unknown system.
    void CopyInputLightingBuffer(const CopyInputLightingBufferInfo& info);

    // Copies the command into the ring and signals the worker's event.
    template <typename T>
    void PostCommand(const T& command)
    {
        static_assert(std::is_base_of<Command, T>::value, "only commands are posted");
        void* memory = Geo::AlignedMalloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), "EnlightenCommand");
        if (memory != nullptr)
            PushCommand(new (memory) T(command));
    }

    void StartWorkerThread();
    // Joins the worker thread; later commands run inline at FlushCommands.
    void StopWorkerThread();
    // Returns once every command posted before the call has run.
    void FlushCommands();
    size_t GetPendingCommandCount();

private:
    void PushCommand(Command* command);
    Command* PopCommand();
    void RunCommand(Command* command);
    void ThreadMain();

    std::mutex m_RingMutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    GeoVector<Command*> m_Ring;
    size_t m_RingHead = 0;
    size_t m_RingCount = 0;
    // Written under m_RingMutex; a flush reads them first, without it.
    std::atomic<uint64_t> m_Posted{ 0 };
    std::atomic<uint64_t> m_Executed{ 0 };
    bool m_StopRequested = false;
    std::atomic<bool> m_Running{ false };
    std::thread m_Thread;
};

// Hands the running phase out in chunks: one system or one probe set each.
class MultithreadCpuWorkerCommon : public CpuWorker
{
public:
    enum Phase
    {
        Phase_None,
        Phase_InputLighting,
        Phase_Solve,
        Phase_Probes
    };
    // Runs the next chunk of the phase; false when none is left.
    static bool DoNextTask(MultithreadCpuWorkerCommon* worker, int threadIndex);

    void BeginPhase(Phase phase, size_t chunkCount);
    GeoVector<BaseSystem*> m_SolveList;
    GeoVector<BaseProbeSet*> m_ProbeList;

private:
    Phase m_Phase = Phase_None;
    size_t m_ChunkCount = 0;
    std::atomic<size_t> m_NextChunk{ 0 };
};

// Queues the member call with a copy of the value.
template <typename Target, typename Value>
class SetObjectParameterCommand : public Command
{
public:
    typedef void (Target::*Member)(const Value&);
    SetObjectParameterCommand(Target* object, Member member, const Value& value) : m_Object(object), m_Member(member), m_Value(value) {}
    void Execute(BaseWorker&) override;

private:
    Target* m_Object;
    Member m_Member;
    Value m_Value;
};

// Updates a light on the worker thread from its own copies of the record and
// the update information.
class UpdateLightCommand : public Command
{
public:
    UpdateLightCommand(const void* record, const UpdateLightInfo& info);
    template <typename Light>
    UpdateLightCommand(const Light& record, const UpdateLightInfo& info) : UpdateLightCommand(static_cast<const void*>(&record), info)
    {
    }
    void Execute(BaseWorker& worker) override;

private:
    alignas(16) uint8_t m_Record[sizeof(Spotlight)];
    UpdateLightInfo m_Info;
};

class CopyInputLightingBufferCommand : public Command
{
public:
    explicit CopyInputLightingBufferCommand(const CopyInputLightingBufferInfo& info) : m_Info(info) {}
    void Execute(BaseWorker& worker) override { worker.ApplyCopyInputLightingBuffer(m_Info); }

private:
    CopyInputLightingBufferInfo m_Info;
};

class BaseUpdateManager
{
public:
    // Frees the manager made by Create.
    virtual void Release();
    virtual ~BaseUpdateManager();
    virtual void Update() = 0;

    void FlushCommands();
    void StopWorking();
    bool IsUpdateLimited() const;
    bool HasSystem(const Geo::GeoGuid& guid);
    bool HasCubeMap(const Geo::GeoGuid& guid);
    bool HasProbeSet(const Geo::GeoGuid& guid);

    BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* inputWorkspace, const PrecomputedVisibilityData* visibility, int solutionCount);
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, bool flag, const Geo::v128* positions, int positionCount, eSHOrder order, float* output);
    BaseCubeMap* AllocateCubeMap(const RadCubeMapCore* core, const PrecomputedVisibilityData* visibility, int solutionCount, const Geo::Matrix& transform);

    bool EnqueueAddSystem(BaseSystem* system);
    bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
    bool EnqueueAddCubeMap(BaseCubeMap* cubeMap);
    void EnqueueRemoveSystem(const Geo::GeoGuid& guid, int mode);
    void EnqueueRemoveProbeSet(const Geo::GeoGuid& guid, int mode);
    void EnqueueRemoveCubeMap(const Geo::GeoGuid& guid, int mode);
    void EnqueueRemoveLight(const Geo::GeoGuid& guid);
    void EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void EnqueueSetAllUpdateCounters(int counter);
    // Copies 6 × resolution² × 4 floats (faces +X, −X, +Y, −Y, +Z, −Z, rgba)
    // now; resolution 0 or a null buffer is ignored.
    void EnqueueUpdateEmissiveEnvironment(const Geo::GeoGuid& guid, int resolution, const float* buffer);
    void EnqueueRemoveEmissiveEnvironment(const Geo::GeoGuid& guid);
    void EnqueueSetDoFullSolveNextFrame();
    template <typename Object, typename Target, typename Value, typename Given>
    void EnqueueSetObjectParameter(Object* object, void (Target::*member)(const Value&), const Given& value)
    {
        m_Worker.PostCommand(SetObjectParameterCommand<Target, Value>(static_cast<Target*>(object), member, Value(value)));
    }

    CpuWorker* GetWorker() { return &m_Worker; }
    // The worker with its phase hand-out, for the thread group's tasks.
    MultithreadCpuWorkerCommon* GetTaskWorker() { return &m_Worker; }

protected:
    BaseUpdateManager(const UpdateManagerProperties& properties, void* logHandler);
    // Stops the worker, runs what is still queued and destroys every object.
    void Teardown();
    // Runs the three phases and the texture updates of one Update.
    void RunSolverUpdate();
    // Makes the system object; the engine's manager makes its own class.
    virtual CpuSystem* AllocateSystemInternal();

    UpdateManagerProperties m_Properties;
    MultithreadCpuWorkerCommon m_Worker;

private:
    void RunPhase(MultithreadCpuWorkerCommon::Phase phase, size_t chunks, const wchar_t* name, const char* logName);
    bool ClaimGuid(GeoVector<Geo::GeoGuid>& claimed, const Geo::GeoGuid& guid);
    void UnclaimGuid(GeoVector<Geo::GeoGuid>& claimed, const Geo::GeoGuid& guid);
    GeoVector<Geo::GeoGuid> m_ClaimedSystems;
    GeoVector<Geo::GeoGuid> m_ClaimedProbeSets;
    GeoVector<Geo::GeoGuid> m_ClaimedCubeMaps;
    bool m_TornDown = false;
};

class CpuUpdateManager : public BaseUpdateManager
{
public:
    // Flushes the commands, then runs input lighting, solve and probes on the
    // thread group, then the systems' UpdateGpuTexture on the calling thread.
    void Update() override;

protected:
    CpuUpdateManager(const UpdateManagerProperties& properties, void* logHandler) : BaseUpdateManager(properties, logHandler) {}
};

class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    // Allocated through the kit's allocator; Release frees it.
    static MultithreadCpuUpdateManager* Create(const UpdateManagerProperties& properties);
    // Starts the worker thread and calls the thread group's Init.
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* logHandler);
    // Destroys what is held, then the group's Shutdown and Release.
    ~MultithreadCpuUpdateManager() override;
};

// The engine allocates its manager and its systems with an alignment of 8.
static_assert(alignof(MultithreadCpuUpdateManager) <= 8, "a manager needs no more than 8-byte alignment");
static_assert(alignof(CpuSystem) <= 8, "a system needs no more than 8-byte alignment");

template <typename Target, typename Value>
void SetObjectParameterCommand<Target, Value>::Execute(BaseWorker& worker)
{
    (m_Object->*m_Member)(m_Value);
    (void)worker;
}

namespace StandIn
{
// Makes IsUpdateLimited answer true (tests only).
void SetUpdateLimited(bool limited);
} // namespace StandIn
} // namespace Enlighten

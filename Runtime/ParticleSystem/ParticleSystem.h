#pragma once

// The particle system component (class 198). It owns its settings, its runtime
// state, two particle stores and its modules. Playing systems are listed in the
// one ParticleSystemManager; every frame the pipeline (ParticleSystemUpdate.cpp)
// prepares each listed system on the main thread, simulates it in a job and
// finishes it on the main thread again.
//
// Ownership: the main store and the eight modules that rendering reads
// (colour, colour by speed, initial, rotation, rotation by speed, size, size by
// speed, texture sheet) may outlive the component while a geometry job still
// holds the store; whoever drops the store's last reference frees all nine.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Settings/ModuleInterfaces.h"

struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
class InitialModule;
class SizeModule;
class RotationModule;
class ColorModule;
class UVModule;
class VelocityModule;
class InheritVelocityModule;
class ForceModule;
class ExternalForcesModule;
class ClampVelocityModule;
class SizeBySpeedModule;
class RotationBySpeedModule;
class ColorBySpeedModule;
class CollisionModule;
class SubModule;
class Transform;
class BaseRenderer;
class Camera;
struct ParticleSystemParticlesTempData;
struct SubEmitterEmitCommand;

/// Where a sub-emitter command's particles go.
enum ParticleSystemEmitMode
{
    kParticleSystemEMDirect = 0,  // the main store
    kParticleSystemEMStaging = 1  // the staging store, merged by the next update
};

/// The modules the render-time work reads; they share the main store's lifetime.
struct ParticleSystemNonIncrementalModules
{
    const ColorModule* color;
    const ColorBySpeedModule* colorBySpeed;
    const InitialModule* initial;
    const RotationModule* rotation;
    const RotationBySpeedModule* rotationBySpeed;
    const SizeModule* size;
    const SizeBySpeedModule* sizeBySpeed;
    const UVModule* uv;
};

/// The render values of one render of one system, parallel arrays over its
/// particles in one block under "TempJobAlloc": colours, then sizes at
/// count × 4 bytes, then (when the texture sheet is on) the sheet frames at
/// count × 8. A count of 0 allocates nothing.
struct ParticleSystemParticlesTempData
{
    ColorRGBA32* color = nullptr;
    float* size = nullptr;
    float* sheetIndex = nullptr;
    uint32_t particleCount = 0;

    ParticleSystemParticlesTempData() {}
    ParticleSystemParticlesTempData(uint32_t count, bool needsSheetIndex);
    ~ParticleSystemParticlesTempData();
    ParticleSystemParticlesTempData(const ParticleSystemParticlesTempData&) = delete;
    ParticleSystemParticlesTempData& operator=(const ParticleSystemParticlesTempData&) = delete;

    void element_swap(size_t i, size_t j);
};

/// The systems the pipeline updates, and the fences of their jobs.
struct ParticleSystemManager
{
    dynamic_array<ParticleSystem*> activeEmitters;
    JobFence collisionJobsFence;
    JobFence jobsFence;
    uint32_t geometryFence;
    bool needSync;

    ParticleSystemManager();
    ~ParticleSystemManager();
};

extern ParticleSystemManager* gParticleSystemManager;

/// The job-system calls of the pipeline. Tests replace them with recorders.
struct ParticleSystemJobCalls
{
    void (*scheduleDifferentJobsConcurrent)(JobFence& fence, const Job* jobs, int count, int priority);
    void (*completeFence)(JobFence& fence);
    void (*waitOnCPUFence)(unsigned fence);
};
extern ParticleSystemJobCalls gParticleSystemJobCalls;

/// The global seed counter: the first call returns 4920.
uint32_t GetGlobalRandomSeed();
void ResetGlobalRandomSeed();

class ParticleSystem : public Orvel::Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Orvel::Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Orvel::DeactivateOperation operation) override;

    // Manager membership.
    void AddToManager();
    void RemoveFromManager();
    int GetManagerIndex() const { return m_EmittersIndex; }
    unsigned long CalculateMaxActiveParticles() const;
    /// The most particles one system keeps alive, whatever its maximum count
    /// says: a stored or scripted maximum of 10^8 with a matching rate would
    /// ask for gigabytes and seconds every frame. A million particles (about
    /// 100 MB of store) is a bound of the engine's own.
    static constexpr int kMaxLiveParticles = 1000000;
    /// min(maxNumParticles, kMaxLiveParticles, n).
    unsigned long LimitParticleCount(unsigned long n) const;

    // Playback (main thread).
    void Play(bool autoPrewarm = true);
    void Stop();
    void Pause();
    void KeepUpdating();
    void Clear(bool updateBounds = true, bool keepPlaying = false);
    void Simulate(float t, bool restart);
    void AutoPrewarm();
    bool IsPlaying() const;
    bool IsPaused() const;
    bool IsStopped() const;
    bool IsAlive() const;
    size_t GetParticleCount() const { return m_Particles->array_size(); }
    ParticleSystemParticles& GetParticles(int = 0) { return *m_Particles; }
    const ParticleSystemParticles& GetParticles(int = 0) const { return *m_Particles; }
    ParticleSystemParticles& GetStagingParticles() { return m_ParticlesStaging; }
    float GetStartLifeTime() const;
    uint32_t GetRandomSeed() const;

    /// Defaults for a freshly added system: a renderer when the game object has
    /// none, fresh main settings and every module at its defaults.
    void SmartReset() override;

    // Main settings and the most used module values. Setters marked so set
    // invalidateProcedural; curve setters rebuild that curve's fits. Nothing
    // is checked here: the clamps apply at the next transfer.
    float GetStartDelay() const;
    void SetStartDelay(float value);
    bool GetLoop() const;
    void SetLoop(bool value);
    bool GetPlayOnAwake() const;
    /// Sets the value on the whole connected tree of systems this one belongs to.
    void SetPlayOnAwake(bool value);
    ParticleSystemSimulationSpace GetSimulationSpace() const;
    void SetSimulationSpace(ParticleSystemSimulationSpace value);
    ParticleSystemScalingMode GetScalingMode() const;
    void SetScalingMode(ParticleSystemScalingMode value);
    float GetSecPosition() const;
    void SetSecPosition(float value);
    float GetPlaybackSpeed() const;
    void SetPlaybackSpeed(float value);
    float GetLengthInSec() const;
    void GetNumTiles(int& tilesX, int& tilesY) const;
    bool GetEnableEmission() const;
    void SetEnableEmission(bool value); // invalidates
    float GetEmissionRate() const;
    void SetEmissionRate(float value); // invalidates
    float GetStartSpeed() const;
    void SetStartSpeed(float value); // invalidates
    float GetStartSize() const;
    void SetStartSize(float value);
    ColorRGBAf GetStartColor() const;
    void SetStartColor(const ColorRGBAf& value);
    float GetStartRotation() const;
    void SetStartRotation(float value);
    Vector3f GetStartRotation3D() const;
    void SetStartRotation3D(const Vector3f& value);
    void SetStartLifeTime(float value); // invalidates
    float GetGravityModifier() const;
    void SetGravityModifier(float value); // invalidates
    void SetRandomSeed(uint32_t value);
    int GetMaxNumParticles() const;
    void SetMaxNumParticles(int value);

    void TransformChanged(int mask);
    void DidDeleteMesh();
    void DidModifyMesh();
    /// Adds a renderer to the game object when it has none.
    void AddParticleSystemRenderer();
    /// The top of the chain of systems this one hangs under.
    ParticleSystem* GetRootSystem();
    static void SetPlayOnAwakeDirectChildren(ParticleSystem* system, bool value);

    // The optional attributes of both stores.
    void SetUsesAxisOfRotation();
    void SetUsesRotationalSpeed();
    void SetUses3DRotation();
    void SetUsesInitialVelocity();
    void SetUsesEmitAccumulator(int count);
    void AllocateAllStructuresOfArrays();
    static void AllocateParticleArrays(ParticleSystem& system);
    void SetParticlesExternal(ParticleSystemParticle* particles, int size);
    void GetParticlesExternal(ParticleSystemParticle* particles, int size);

    // The frame pipeline (ParticleSystemUpdate.cpp).
    static void BeginUpdateAll();
    static void EndUpdateAll();
    static void SyncJobs();
    static void SyncRenderJobs();
    static void OnGeometryJobsScheduled(unsigned fence);
    static bool CompareJobs(const Job& a, const Job& b);
    static void UpdateFunction(ParticleSystem* system);
    static void Update(ParticleSystem& system, float dt, bool fixedTimeStep, bool useProcedural, int rayBudget = 0);
    static void Update0(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                        float dt, bool fixedTimeStep);
    static void Update1(ParticleSystem& system, ParticleSystemParticles& ps, float dt, bool fixedTimeStep,
                        bool useProcedural, int rayBudget);
    static void Update1Incremental(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                   ParticleSystemState& state, ParticleSystemParticles& ps, unsigned long fromIndex,
                                   float dt, bool useProcedural);
    static void Update2(ParticleSystem& system, const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                        bool);
    static void AddStagingBuffer(ParticleSystem& system);
    static void SimulateParticles(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                  ParticleSystemParticles& ps, unsigned long fromIndex, float dt);
    static void UpdateModulesPreSimulationIncremental(const ParticleSystem& system,
                                                      const ParticleSystemReadOnlyState& roState,
                                                      const ParticleSystemState& state, ParticleSystemParticles& ps,
                                                      unsigned long fromIndex, unsigned long toIndex, float dt);
    static void UpdateModulesPostSimulationIncremental(const ParticleSystem& system,
                                                       const ParticleSystemReadOnlyState& roState,
                                                       ParticleSystemState& state, ParticleSystemParticles& ps,
                                                       unsigned long fromIndex, float dt);
    static void UpdateModulesIncremental(const ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                         ParticleSystemState& state, ParticleSystemParticles& ps,
                                         unsigned long fromIndex, float dt);
    static void UpdateModulesNonIncremental(const ParticleSystemNonIncrementalModules& modules,
                                            const ParticleSystemParticles& ps,
                                            ParticleSystemParticlesTempData& renderValues, unsigned long fromIndex,
                                            unsigned long toIndex);
    static void RendererCullingOutputReady(BaseRenderer** renderers, uint64_t count, const Camera* camera);
    /// The renderer's visibility events.
    void RendererBecameVisible();
    void RendererBecameInvisible();
    Matrix4x4f CalculateLocalToWorldMatrix(const Transform& transform) const;

    // Emission and particle start (ParticleSystemEmission.cpp).

    /// Grows ps by count particles, never beyond maxNumParticles (capacity in
    /// steps of 64); returns the first new index (the count when it was full).
    size_t AddNewParticles(ParticleSystemParticles& ps, size_t count) const;
    /// Appends and starts the particles of one emission step.
    static void StartParticles(ParticleSystem& system, ParticleSystemParticles& ps, float, float t, float dt,
                               size_t numContinuous, size_t amountOfParticlesToEmit, float frameOffset);
    /// Records the emission for the procedural path instead of starting particles.
    static void StartParticlesProcedural(ParticleSystem& system, ParticleSystemParticles& ps, float, float t, float dt,
                                         size_t numContinuous, size_t amountOfParticlesToEmit, float);
    /// Gives the particles from fromIndex on their start values, then ages the
    /// continuous ones back over the step and moves each back by the emitter's
    /// travel; a particle already past its lifetime dies here.
    static void StartModules(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                             ParticleSystemState& state, const ParticleSystemEmissionState& emissionState,
                             const Vector3f& emitVelocity, const Matrix4x4f& matrix, ParticleSystemParticles& ps,
                             size_t fromIndex, float dt, float t, size_t numContinuous, float frameOffset);
    /// Start speed (per-particle random factor) and, in world space, the
    /// inherited emitter velocity of constant inheritance.
    static void StartVelocity(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                              ParticleSystemParticles& ps, size_t fromIndex, const Vector3f& emitVelocity, float t,
                              bool applyStartSpeed);
    /// The particles the Emission module brings over [fromT, toT); 0 when it is disabled.
    static size_t EmitFromModules(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                  ParticleSystemEmissionState& emissionState, size_t& numContinuous,
                                  const Vector3f& velocity, float fromT, float toT, float dt);
    static size_t EmitFromData(ParticleSystemEmissionState& emissionState, size_t& numContinuous, Rand& random,
                               const ParticleSystemEmissionData& emissionData, const Vector3f& velocity, float fromT,
                               float toT, float dt, float length);
    /// Carries out one sub-emitter command on target: into its main store
    /// (kParticleSystemEMDirect) or its staging store.
    static void Emit(ParticleSystem& target, const SubEmitterEmitCommand& command, ParticleSystemEmitMode mode);
    /// Script emission of count particles at the current playback time.
    void Emit(int count);
    /// Script emission of one given particle; one without lifetime is not added.
    void EmitParticleExternal(ParticleSystemParticle& particle);
    /// Script emission of count copies of params' particle, the values not
    /// supplied filled by the main module.
    void EmitParticlesExternal(ParticleSystemEmitParams& params, int count);
    bool GetIsDistanceEmitter() const;
    /// Fires the death sub-emitters of particle index, then moves the last live
    /// particle (count − 1) into its slot and lowers count; the caller shrinks the store.
    static void KillParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                             ParticleSystemParticles& ps, size_t index, size_t& count);

    // Sub-emitters (ParticleSystemSubEmitters.cpp).

    /// Builds the birth, collision and death records of this update; returns their number.
    static int SetupSubEmitters(ParticleSystem& system, ParticleSystemState& state);
    /// An upper estimate of the events one update records per sub-emitter
    /// (0 when the step is below 0.0001).
    static size_t CalculateMaximumSubEmitterEmitCount(ParticleSystem& system, ParticleSystemState& state, float dt,
                                                      bool useFrameDelta);
    /// Replays the recorded commands against targets resolved again, then empties the buffer.
    static void PlaybackSubEmitterCommandBuffer(ParticleSystem& system, ParticleSystemState& state, bool);
    /// The longest time until the last particle of the sub-emitter tree dies.
    float CalculateSubEmitterMaximumLifeTime(float lifetime, int n) const;

    // Procedural simulation, bounds, culling, prewarm and ray budgets.

    /// Whether the settings allow the procedural path: local simulation, no
    /// distance emission, none of the modules that need per-step state, and
    /// procedural curves in the rotation, velocity and force modules.
    static bool DetermineSupportsProcedural(const ParticleSystem& system);
    /// Whether the system takes the procedural path now: not a stretched
    /// billboard, supportsProcedural set and invalidateProcedural clear.
    static bool CheckSupportsProcedural(const ParticleSystem& system);
    static void UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& ps,
                             ParticleSystemState& state);
    static void UpdateProcedural(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                 ParticleSystemState& state, ParticleSystemParticles& ps);
    void Cull();
    bool ComputePrewarmStartParameters(float& prewarmTime, float t);
    /// Shares the frame's collision-ray budget among the listed systems.
    static void AssignRayBudgets();
    /// Whether the system would cast collision rays this frame.
    static bool SystemWannaRayCast(const ParticleSystem& system);
    /// Whether the system has rays to cast this frame.
    static bool SystemWillRayCast(const ParticleSystem& system);
    /// The number of collision events scripts can read (a bound for any one game object).
    int GetSafeCollisionEventSize() const;
    int GetCollisionEventsExternal(int gameObjectID, MonoParticleCollisionEvent* output, int capacity) const;

    // Access for the modules, the renderer and tests.
    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return *m_ReadOnlyState; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    InitialModule& GetInitialModule() { return *m_InitialModule; }
    const InitialModule& GetInitialModule() const { return *m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    const ShapeModule& GetShapeModule() const { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    const EmissionModule& GetEmissionModule() const { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    const SizeModule& GetSizeModule() const { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    const RotationModule& GetRotationModule() const { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    const ColorModule& GetColorModule() const { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    const UVModule& GetUVModule() const { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    const VelocityModule& GetVelocityModule() const { return *m_VelocityModule; }
    InheritVelocityModule& GetInheritVelocityModule() { return *m_InheritVelocityModule; }
    const InheritVelocityModule& GetInheritVelocityModule() const { return *m_InheritVelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    const ForceModule& GetForceModule() const { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    const ExternalForcesModule& GetExternalForcesModule() const { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    const ClampVelocityModule& GetClampVelocityModule() const { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    const SizeBySpeedModule& GetSizeBySpeedModule() const { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    const RotationBySpeedModule& GetRotationBySpeedModule() const { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    const ColorBySpeedModule& GetColorBySpeedModule() const { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
    const SubModule& GetSubModule() const { return *m_SubModule; }
    const CollisionModule& GetCollisionModule() const { return *m_CollisionModule; }
    ParticleSystemNonIncrementalModules GetNonIncrementalModules() const;
    float GetJobDeltaTime() const { return m_DeltaTime; }
    int GetRayBudget() const { return m_RayBudget; }

    /// Drops one reference on a main store; the last one frees the store and
    /// the eight render-time modules.
    static void ReleaseParticles(ParticleSystemParticles* particles, const ParticleSystemNonIncrementalModules& modules);

private:
    void ThreadedCleanup();
    void ArmStartDelay();
    void ClearSequence(bool keepPlaying);

    ParticleSystemParticles* m_Particles;
    ParticleSystemParticles m_ParticlesStaging;
    ParticleSystemReadOnlyState* m_ReadOnlyState;
    ParticleSystemState* m_State;
    InitialModule* m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule* m_SizeModule;
    RotationModule* m_RotationModule;
    ColorModule* m_ColorModule;
    UVModule* m_UVModule;
    VelocityModule* m_VelocityModule;
    InheritVelocityModule* m_InheritVelocityModule;
    ForceModule* m_ForceModule;
    ExternalForcesModule* m_ExternalForcesModule;
    ClampVelocityModule* m_ClampVelocityModule;
    SizeBySpeedModule* m_SizeBySpeedModule;
    RotationBySpeedModule* m_RotationBySpeedModule;
    ColorBySpeedModule* m_ColorBySpeedModule;
    CollisionModule* m_CollisionModule;
    SubModule* m_SubModule;
    float m_DeltaTime;
    int m_LastCollisionQuality;
    int m_RayBudgetSkipInterval;
    int m_RayBudgetSkipCountdown;
    int m_RayBudget;
    int m_EmittersIndex;
};

/// The module object installed as the engine's IParticleSystem.
class ParticlesModule : public IParticleSystem
{
public:
    void SyncJobs() override { ParticleSystem::SyncJobs(); }
};

/// The matrix that takes module values into simulation space: identity (and
/// false) when both are in the same space, else localToWorld or worldToLocal.
bool GetTransformationMatrix(const Matrix4x4f*& out, bool simulationInWorldSpace, bool valuesInWorldSpace,
                             const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal);
/// As GetTransformationMatrix, with back the matrix of the other direction.
bool GetTransformationMatrices(const Matrix4x4f*& out, const Matrix4x4f*& back, bool simulationInWorldSpace,
                               bool valuesInWorldSpace, const Matrix4x4f& localToWorld,
                               const Matrix4x4f& worldToLocal);
/// The repeatable random factor in [0, 1] of a particle's seed for one use (salt).
float ParticleRandomFactor(uint32_t seed, uint32_t salt);
/// Sizes accumulator to count entries, all 0.
void InitializeEmitAccumulator(dynamic_array<float, 4>& accumulator, size_t count);
/// The emitter matrix and scales of a transform for a scaling mode (any
/// unknown mode: matrix as mode 1, scales as mode 2).
void CalculateEmitterMatrix(const Transform& transform, int scalingMode, Matrix4x4f& matrix, Vector3f* emitterScale,
                            Vector3f* shapeScale);
/// The time manager's frame delta; 0 while there is none.
float GetFrameDeltaTime();
/// Runs BeginUpdateAll and EndUpdateAll (after a scene load).
void ParticleSystemCleanupAfterLoad();

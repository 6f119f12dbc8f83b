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
#include "Runtime/Player/ModuleInterfaces.h"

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

/// Render values of one range of particles (filled at render time).
struct ParticleSystemParticlesTempData
{
    ColorRGBA32* color = nullptr;
    float* size = nullptr;
    float* sheetIndex = nullptr;
    size_t particleCount = 0;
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
    Matrix4x4f CalculateLocalToWorldMatrix(const Transform& transform) const;

    // Work of other particle features; the pipeline calls them under these names.
    static void KillParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                             ParticleSystemParticles& ps, size_t index);
    static void StartModules(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                             ParticleSystemState& state, const ParticleSystemEmissionState& emissionState,
                             const Vector3f& emitVelocity, const Matrix4x4f& matrix, ParticleSystemParticles& ps,
                             size_t fromIndex, float dt, float t, size_t numContinuous, float frameOffset);
    static void StartParticlesProcedural(ParticleSystem& system, ParticleSystemParticles& ps, float t, float dt,
                                         size_t numContinuous, size_t amountOfParticlesToEmit);
    static int SetupSubEmitters(ParticleSystem& system, ParticleSystemState& state);
    static size_t CalculateMaximumSubEmitterEmitCount(ParticleSystem& system, ParticleSystemState& state, float dt,
                                                      bool fixedTimeStep);
    static void PlaybackSubEmitterCommandBuffer(ParticleSystem& system, ParticleSystemState& state, bool);
    static bool DetermineSupportsProcedural(const ParticleSystem& system);
    static void UpdateBounds(const ParticleSystem& system, const ParticleSystemParticles& ps,
                             ParticleSystemState& state);
    static void UpdateProcedural(ParticleSystem& system, const ParticleSystemReadOnlyState& roState,
                                 ParticleSystemState& state, ParticleSystemParticles& ps);
    void Cull();
    bool ComputePrewarmStartParameters(float& prewarmTime, float t);
    static void AssignRayBudgets();

    // Access for the modules, the renderer and tests.
    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return *m_ReadOnlyState; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    InitialModule& GetInitialModule() { return *m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return *m_SizeModule; }
    RotationModule& GetRotationModule() { return *m_RotationModule; }
    ColorModule& GetColorModule() { return *m_ColorModule; }
    UVModule& GetUVModule() { return *m_UVModule; }
    VelocityModule& GetVelocityModule() { return *m_VelocityModule; }
    InheritVelocityModule& GetInheritVelocityModule() { return *m_InheritVelocityModule; }
    ForceModule& GetForceModule() { return *m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return *m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return *m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return *m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return *m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return *m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return *m_CollisionModule; }
    SubModule& GetSubModule() { return *m_SubModule; }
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
/// Runs BeginUpdateAll and EndUpdateAll (after a scene load).
void ParticleSystemCleanupAfterLoad();

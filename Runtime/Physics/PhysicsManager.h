#pragma once

// The global manager of 3D physics (class 55, manager-context slot 9): the
// serialized settings, the physics SDK and its one dynamics scene, the layer
// collision matrix and the scene's simulation filter shader. It is also the
// scene's simulation-event callback.

#include <cstdint>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/PhysicsQuery.h"

class Collider;
class PhysicMaterial;
class Rigidbody;
struct RigidbodyInterpolationInfo;

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kNumLayers = 32, kBodyListCount = 64 };
    typedef List<ListNode<Rigidbody>> BodyList;
    typedef List<ListNode<RigidbodyInterpolationInfo>> InterpolationList;

    PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    static void InitializeClass();
    static void CleanupClass();

    // The simulation events (contact, trigger and joint-break reports).
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}
    void onContact(const physx::PxContactPairHeader& pairHeader, const physx::PxContactPair* pairs, physx::PxU32 nbPairs) override;
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;

    // Settings.
    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    void SetDefaultContactOffset(float value);
    float GetBounceThreshold() const { return m_BounceThreshold; }
    void SetBounceThreshold(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void SetSleepThreshold(float value);
    float GetSleepVelocity() const { return 0.0f; }
    void SetSleepVelocity(float) {}
    float GetSleepAngularVelocity() const { return 0.0f; }
    void SetSleepAngularVelocity(float) {}
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    void SetSolverIterationCount(int count);
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    PPtr<PhysicMaterial> GetDefaultMaterial() const { return m_DefaultMaterial; }
    PhysicMaterial* GetDefaultMaterialPtr() const { return m_DefaultMaterialPtr; }
    static physx::PxMaterial* GetDefaultPxMaterial();
    static bool GetPvdConnectionEnabled() { return false; }
    static bool GetPvdVisualizeConstraints() { return false; }
    static void CreatePvdConnection() {}
    static void ReleasePvdConnection() {}

    // Layer matrix and ignored pairs.
    void IgnoreCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreCollision(int layer1, int layer2) const;
    bool GetIgnoreCollision(const physx::PxFilterData* a, const physx::PxFilterData* b) const;
    uint32_t GetLayerCollisionMask(int layer) const;
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);

    static physx::PxFilterFlags _SimulationFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                                       physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                                       physx::PxPairFlags& pairFlags, const void* constantBlock,
                                                       physx::PxU32 constantBlockSize);

    // The scene.
    static void CreateDynamicsScene(bool adaptiveForce);
    static void CleanupDynamicsScene();
    void RecreateScene();
    void CreateReports();
    void CleanupReports();
    static void ReleasePxMaterials(dynamic_array<PhysicMaterial*>& materials);
    /// Resolves the default material and copies it (or the built-in values) into the scene's default material.
    void SetupDefaultMaterial();

    // The fixed step and the per-frame work (filled in by the stepping code).
    void FixedUpdate();
    void Update();
    void RefreshWhenPaused();
    void ResetInterpolatedTransformPosition();
    void SkinnedClothUpdate();
    /// Files a body's depth-list node (depth 63 or more goes into the last list).
    void AddBody(int depth, ListNode<Rigidbody>& node);
    void RemoveFromTriggerEnterCacheIfRequired(Object* object);
    void AddToTriggerStayStatesIfRequired(Object* object);
    /// The vehicle lists' hooks (until vehicles exist they have nothing to do).
    void ResetWheelQueriesTouchingCollider(Collider* collider);
    void InvalidateVehicle(int vehicleIndex);

    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }
    void SetTransformMessageEnabled(bool enabled) { m_TransformMessageEnabled = enabled; }

    // Serialized.
    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int m_SolverIterationCount;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;

    // Run time.
    PhysicMaterial* m_DefaultMaterialPtr;
    bool m_TransformMessageEnabled;
    dynamic_array<int> m_ColliderClassIDs;
    bool m_RigidbodyClassRegistered;
    Orvel::PhysicsQuery m_Query;
    BodyList m_BodyLists[kBodyListCount];
    InterpolationList m_InterpolationList;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
physx::PxPhysics* GetDynamicsSDK();
physx::PxScene* GetDynamicsScene();
physx::PxCooking* GetCooking();

extern physx::PxFoundation* gFoundation;
extern physx::PxPhysics* gPhysicsSDK;
extern physx::PxCooking* gCooking;
extern physx::PxScene* gPhysicsScene;
extern physx::PxScene* gClothingScene;

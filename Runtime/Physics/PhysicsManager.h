#pragma once

// The global manager of 3D physics (class 55, manager-context slot 9): the
// serialized settings, the physics SDK and its one dynamics scene, the layer
// collision matrix and the scene's simulation filter shader. It is also the
// scene's simulation-event callback.

#include <cstdint>
#include <map>
#include <vector>

#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/PhysicsQuery.h"

class Collider;
class PhysicMaterial;
class SkinnedMeshRenderer;
class Rigidbody;
struct RigidbodyInterpolationInfo;
class MessageIdentifier;

/// The two shapes of a trigger pair: ordered by the trigger shape's address, then the other's.
struct ShapePair
{
    physx::PxShape* trigger = nullptr;
    physx::PxShape* other = nullptr;

    bool operator<(const ShapePair& rhs) const
    {
        if (trigger != rhs.trigger)
            return (uintptr_t)trigger < (uintptr_t)rhs.trigger;
        return (uintptr_t)other < (uintptr_t)rhs.other;
    }
    bool operator==(const ShapePair& rhs) const { return trigger == rhs.trigger && other == rhs.other; }
};

/// A trigger pair kept across steps. A state flagged for erasure counts as
/// absent until the deferred erase removes it or a new enter revives it.
struct TriggerStayState
{
    uint8_t erasePending = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

/// A trigger pair reported during a step: touch found (4) or lost (16).
struct TriggerReport
{
    uint32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

/// An error about a collider that the next fixed step logs (mesh colliders
/// that cannot build their shape file one). The filer owns the node.
struct PendingColliderWarning
{
    ListNode<PendingColliderWarning> node;
    const char* text = "";
    Collider* collider = nullptr;
    PendingColliderWarning() : node(this) {}
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kNumLayers = 32, kBodyListCount = 64 };
    typedef List<ListNode<Rigidbody>> BodyList;
    typedef List<ListNode<RigidbodyInterpolationInfo>> InterpolationList;
    typedef List<ListNode<PendingColliderWarning>> PendingWarningList;
    typedef std::map<ShapePair, TriggerStayState> TriggerStateMap;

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

    // Scene queries (answered by m_Query).
    typedef Orvel::PhysicsQuery::HitResults HitResults;
    typedef Orvel::PhysicsQuery::ColliderResults ColliderResults;
    typedef QueryTriggerInteraction QTI;
    const ColliderResults& OverlapSphere(const Vector3f& center, float radius, int layerMask, QTI qti)
    {
        return m_Query.OverlapSphere(center, radius, layerMask, qti);
    }
    int OverlapSphereNonAlloc(const Vector3f& center, float radius, Collider** buffer, int capacity, int layerMask, QTI qti)
    {
        return m_Query.OverlapSphereNonAlloc(center, radius, buffer, capacity, layerMask, qti);
    }
    bool SphereTest(const Vector3f& center, float radius, int layerMask, QTI qti)
    {
        return m_Query.SphereTest(center, radius, layerMask, qti);
    }
    bool RaycastTest(const Ray& ray, float maxDistance, int layerMask, QTI qti)
    {
        return m_Query.RaycastTest(ray, maxDistance, layerMask, qti);
    }
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& out, int layerMask, QTI qti)
    {
        return m_Query.Raycast(ray, maxDistance, out, layerMask, qti);
    }
    const HitResults& RaycastAll(const Ray& ray, float maxDistance, int layerMask, QTI qti)
    {
        return m_Query.RaycastAll(ray, maxDistance, layerMask, qti);
    }
    int RaycastNonAlloc(const Ray& ray, RaycastHit* buffer, int capacity, float maxDistance, int layerMask, QTI qti)
    {
        return m_Query.RaycastNonAlloc(ray, buffer, capacity, maxDistance, layerMask, qti);
    }
    bool CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                     float maxDistance, RaycastHit& out, int layerMask, QTI qti)
    {
        return m_Query.CapsuleCast(point1, point2, radius, direction, maxDistance, out, layerMask, qti);
    }
    const HitResults& CapsuleCastAll(const Vector3f& point1, const Vector3f& point2, float radius,
                                     const Vector3f& direction, float maxDistance, int layerMask, QTI qti)
    {
        return m_Query.CapsuleCastAll(point1, point2, radius, direction, maxDistance, layerMask, qti);
    }
    int CapsuleCastNonAlloc(const Vector3f& point1, const Vector3f& point2, float radius, const Vector3f& direction,
                            RaycastHit* buffer, int capacity, float maxDistance, int layerMask, QTI qti)
    {
        return m_Query.CapsuleCastNonAlloc(point1, point2, radius, direction, buffer, capacity, maxDistance, layerMask,
                                           qti);
    }
    bool CapsuleTest(Vector3f point1, Vector3f point2, float radius, int layerMask, QTI qti)
    {
        return m_Query.CapsuleTest(point1, point2, radius, layerMask, qti);
    }
    bool SweepRigidbodyTest(physx::PxRigidActor& actor, const Vector3f& direction, float maxDistance, RaycastHit& out,
                            int layerMask, QTI qti)
    {
        return m_Query.SweepRigidbodyTest(actor, direction, maxDistance, out, layerMask, qti);
    }
    const HitResults& SweepRigidbodyTestAll(physx::PxRigidActor& actor, const Vector3f& direction, float maxDistance,
                                            int layerMask, QTI qti)
    {
        return m_Query.SweepRigidbodyTestAll(actor, direction, maxDistance, layerMask, qti);
    }
    bool BoxTest(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation, int layerMask,
                 QTI qti)
    {
        return m_Query.BoxTest(center, halfExtents, orientation, layerMask, qti);
    }
    const ColliderResults& OverlapBox(const Vector3f& center, const Vector3f& halfExtents,
                                      const Quaternionf& orientation, int layerMask, QTI qti)
    {
        return m_Query.OverlapBox(center, halfExtents, orientation, layerMask, qti);
    }
    int OverlapBoxNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& orientation,
                           Collider** buffer, int capacity, int layerMask, QTI qti)
    {
        return m_Query.OverlapBoxNonAlloc(center, halfExtents, orientation, buffer, capacity, layerMask, qti);
    }
    bool BoxCast(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                 const Quaternionf& orientation, float maxDistance, RaycastHit& out, int layerMask, QTI qti)
    {
        return m_Query.BoxCast(center, halfExtents, direction, orientation, maxDistance, out, layerMask, qti);
    }
    const HitResults& BoxCastAll(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                                 const Quaternionf& orientation, float maxDistance, int layerMask, QTI qti)
    {
        return m_Query.BoxCastAll(center, halfExtents, direction, orientation, maxDistance, layerMask, qti);
    }
    int BoxCastNonAlloc(const Vector3f& center, const Vector3f& halfExtents, const Vector3f& direction,
                        RaycastHit* buffer, int capacity, const Quaternionf& orientation, float maxDistance,
                        int layerMask, QTI qti)
    {
        return m_Query.BoxCastNonAlloc(center, halfExtents, direction, buffer, capacity, orientation, maxDistance,
                                       layerMask, qti);
    }

    // The scene.
    static void CreateDynamicsScene(bool adaptiveForce);
    static void CleanupDynamicsScene();
    void RecreateScene();
    void CreateReports();
    void CleanupReports();
    static void ReleasePxMaterials(dynamic_array<PhysicMaterial*>& materials);
    /// Resolves the default material and copies it (or the built-in values) into the scene's default material.
    void SetupDefaultMaterial();

    // The fixed step and the per-frame work.
    void FixedUpdate();
    void Update();
    void RefreshWhenPaused();
    void ResetInterpolatedTransformPosition();
    /// The per-frame cloth step: UpdateCloths, then FinishUpdatingCloths.
    void SkinnedClothUpdate();
    /// The cloth scene, created (with the manager's gravity) when absent.
    physx::PxScene* GetClothingScene();
    /// Skins the cloth renderers into m_ClothSkinnedMeshes, then releases a
    /// cloth scene without cloth or steps it.
    void UpdateCloths();
    /// Steps the cloth scene by the frame's delta time while the world plays,
    /// fetches its results and reads the particles back into the cloths.
    void SimulateClothingScene(physx::PxScene* scene);
    /// Uploads the cloth renderers' vertices and empties m_ClothSkinnedMeshes.
    void FinishUpdatingCloths();
    /// Files a body's depth-list node (depth 63 or more goes into the last list).
    void AddBody(int depth, ListNode<Rigidbody>& node);
    /// Wakes every dynamic body of the depth lists.
    void WakeUpScene();
    /// The trigger, contact and joint-break dispatch of a fixed step, without the deferred erase.
    void ProcessRecordedReports();
    /// Queues a warning for the next fixed step.
    void AddPendingWarning(PendingColliderWarning& warning);
    double GetSimulationTime() const { return m_SimulationTime; }

    // The recorded reports and their dispatch.
    void ProcessTriggerEnterExits();
    void SendTriggerEvent(Collider* trigger, Collider* other, const MessageIdentifier& message);
    void ProcessTriggerStays();
    void ProcessContacts();
    void ProcessJointBreaks();
    void ExecuteDeferredTriggerErase();
    void AddToTriggerStayStatesIfRequired(const Rigidbody* body);
    void AddToTriggerStayStatesIfRequired(const Collider* collider);
    void RemoveFromTriggerEnterCacheIfRequired(const Rigidbody* body);
    void RemoveFromTriggerEnterCacheIfRequired(const Collider* collider);
    /// Empties both trigger maps and their erase arrays.
    void ClearTriggerStates();

    /// The vehicle lists' hooks (PhysicsVehicles.cpp): clears the wheel
    /// results standing on the collider's shape, flags a vehicle changed, and
    /// runs the wheels' raycasts and the vehicle update before a step.
    void ResetWheelQueriesTouchingCollider(Collider* collider);
    void InvalidateVehicle(int vehicleIndex);
    void UpdateVehicles(float step);
    /// The hole material (the SDK's first, so the scene's default) and the
    /// wheel material, made at the first scene creation.
    static physx::PxMaterial* s_HoleMaterial;
    static physx::PxMaterial* s_WheelMaterial;

    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }
    /// Lets every collider class receive transform changes again, or mutes them.
    void SetTransformMessageEnabled(bool enabled);
    /// Whether any body is filed for the fixed step's pose write-back.
    bool HasBodies() const;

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
    mutable bool m_BodiesMayBeFiled = false;  // cleared by HasBodies when it finds none
    InterpolationList m_InterpolationList;
    PendingWarningList m_PendingWarnings;
    double m_SimulationTime;

    std::vector<TriggerReport> m_TriggerReports;
    std::vector<Collision> m_ContactReports;
    std::vector<int> m_BrokenJoints;
    TriggerStateMap m_TriggerStayStates;
    dynamic_array<ShapePair> m_TriggerStayErase;
    TriggerStateMap m_TriggerEnterCache;
    dynamic_array<ShapePair> m_TriggerEnterErase;
    /// The renderers the frame's cloth skinning prepared, uploaded after the cloth step.
    dynamic_array<SkinnedMeshRenderer*> m_ClothSkinnedMeshes;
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

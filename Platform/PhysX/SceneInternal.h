// The scene over a Bullet dynamics world (internal to Platform/PhysX).
#pragma once

#include "Platform/PhysX/PhysXInternal.h"

#include <atomic>

class btConvexPenetrationDepthSolver;

namespace physx
{
namespace internal
{
class SceneImpl;

/// Contact manifolds and pair algorithms a scene's pools hold; pairs beyond
/// them are allocated one by one.
const int kPreparedPairCount = 256;

// Steps without motion states or interpolation; filters and collects
// contacts between the narrow phase and the solver.
class StepWorld : public btDiscreteDynamicsWorld
{
public:
    StepWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s, btCollisionConfiguration* c, SceneImpl* scene)
        : btDiscreteDynamicsWorld(d, b, s, c), m_Owner(scene) {}
    void Step(btScalar dt)
    {
        // A world without objects, constraints or actions steps to itself;
        // Bullet's set-up of a step (islands, solver arrays, broadphase) is
        // most of an empty scene's frame.
        if (getNumCollisionObjects() == 0 && getNumConstraints() == 0 && m_actions.size() == 0)
            return;
        saveKinematicState(dt);
        applyGravity();
        internalSingleStepSimulation(dt);
        clearForces();
    }
    void performDiscreteCollisionDetection() override;
    // Swept motion only between pairs whose filter asked for continuous detection.
    void integrateTransforms(btScalar dt) override;
private:
    SceneImpl* m_Owner;
};

class StepTask : public PxLightCpuTask
{
public:
    explicit StepTask(SceneImpl* s) : m_Scene(s) {}
    void run() override;
    void release() override;
    const char* getName() const override { return "physx::Scene::step"; }
private:
    SceneImpl* m_Scene;
};

// The cached filter result and event state of one shape pair.
struct PairState
{
    ShapeImpl* first = nullptr;
    ShapeImpl* second = nullptr;
    PxPairFlags pairFlags = 0;
    bool suppressed = false;
    bool trigger = false;
    bool touching = false;   // contact pairs: touching; trigger pairs: overlapping
    bool touchNow = false;
    bool hasImpulses = false;
    bool unmoved = false;    // a contact pair of kinematic and static shapes: never reported
    std::vector<PxContactPairPoint> points;
};

class SceneImpl : public PxScene
{
public:
    SceneImpl(const PxSceneDesc& desc);
    ~SceneImpl() override;
    void release() override;
    void setGravity(const PxVec3& g) override;
    PxVec3 getGravity() const override { return m_Gravity; }
    void setBounceThresholdVelocity(float v) override;
    float getBounceThresholdVelocity() const override { return m_World->getSolverInfo().m_restitutionVelocityThreshold; }
    void setSimulationEventCallback(PxSimulationEventCallback* cb) override { m_Callback = cb; }
    PxSimulationEventCallback* getSimulationEventCallback() const override { return m_Callback; }
    void simulate(float dt, PxBaseTask* completion, void*, PxU32, bool) override;
    bool fetchResults(bool block) override;
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const override;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 size, PxU32 start) const override;
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch) override;
    void resetFiltering(PxActor& actor) override;
    PxTaskManager* getTaskManager() const override { return m_TaskManager.get(); }
    PxSceneFlags getFlags() const override { return m_Flags; }
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall, PxHitFlags hitFlags,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, const PxQueryCache* cache) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxSweepCallback& hitCall,
               PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall,
               const PxQueryCache* cache, float inflation) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const override;
    PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc) override;

    // used by the queries (Query.cpp)
    struct QueryState;
    QueryState& Queries() const { return *m_QueryState; }
    /// Brings the broad phase's bounds up to date after a step moved bodies.
    void PrepareQueries() const;
    bool IsSimulating() const { return m_Simulating; }

    // used by actors and shapes
    void RefreshBroadphase(ActorData& d);
    void ReAdd(ActorData& d);
    void AddBodyToWorld(btRigidBody* body);
    void ForgetShapePairs(ShapeImpl* s);
    void ShapeRemoved(ShapeImpl& s, bool wakeOnLostTouch, bool actorRemoved = false);
    void RemoveActorInternal(ActorData& d, bool wakeOnLostTouch, bool released);
    void Bury(ShapeImpl* s) { m_DeadShapes.push_back(s); }

    // used by the step
    void RunStep();
    void ScriptContact(const PxContactPairHeader& header, const PxContactPair& pair, const std::vector<PxContactPairPoint>& points);
    void ScriptTrigger(const PxTriggerPair& pair) { m_Triggers.push_back(pair); }
    void ScriptBreak(const PxConstraintInfo& info) { m_Breaks.push_back(info); }
    void FilterContacts();
    void LimitDepenetration(btManifoldPoint& pt, const ActorData& a, const ActorData& b) const;
    void MarkDone();
    bool SweepAllowed(const btCollisionObject* a, const btCollisionObject* b);

    // cloth actors (Cloth.cpp): added, removed and stepped with the rigid actors
    void AddCloth(PxCloth& cloth);
    void RemoveCloth(PxCloth& cloth);
    void StepCloths(float dt);
    PxU32 CountCloths() const { return static_cast<PxU32>(m_Cloths.size()); }
    std::vector<PxCloth*> m_Cloths;  // in the order they were added

private:
    PairState& Pair(ShapeImpl* a, ShapeImpl* b);
    void CollectEvents();
    void QueueContact(PairState& p, PxU32 event, PxU16 pairFlags, PxU16 headerFlags);
    void QueueTrigger(PairState& p, PxU32 event, PxU8 flags);
    void DeliverEvents();
    static bool Awake(const ActorData* d);
    static bool Moving(const ShapeImpl* s);
    void KinematicChanged(ActorData& d);

    PxVec3 m_Gravity;
    PxSimulationFilterShader m_Shader;
    std::vector<char> m_ShaderData;
    PxSceneFlags m_Flags;
    PxSimulationEventCallback* m_Callback = nullptr;
    std::unique_ptr<PxTaskManager> m_TaskManager;
    StepTask m_StepTask;
    float m_StepDt = 0;

    std::unique_ptr<btDefaultCollisionConfiguration> m_Config;
    // Convex pairs with a sphere take one contact point a step (see the constructor).
    std::unique_ptr<btConvexPenetrationDepthSolver> m_RoundDepthSolver;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> m_RoundPairs;
    std::unique_ptr<btCollisionDispatcher> m_Dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_Solver;
    std::unique_ptr<StepWorld> m_World;

    std::vector<ActorData*> m_Actors;  // in the order they were added
    std::map<std::pair<ShapeImpl*, ShapeImpl*>, PairState> m_Pairs;
    std::vector<btTypedConstraint*> m_ReportedBreaks;

    struct PendingContact
    {
        PxContactPairHeader header;
        PxContactPair pair;
        std::vector<PxContactPairPoint> points;
    };
    std::vector<PendingContact> m_Contacts;
    std::vector<PxTriggerPair> m_Triggers;
    std::vector<PxConstraintInfo> m_Breaks;
    std::vector<PxActor*> m_Woken, m_Slept;
    std::vector<ShapeImpl*> m_DeadShapes;
    std::vector<ActorData*> m_DeadActors;

    std::unique_ptr<QueryState> m_QueryState;  // scratch space and scripted answers of the queries
    mutable bool m_QueryBoundsStale = false;   // bodies moved since the broad phase's bounds were updated
    bool m_Simulating = false;
    std::mutex m_Mutex;
    std::condition_variable m_Cond;
    std::atomic<bool> m_Done{false};  // written under m_Mutex, but where the step runs here
    bool m_StepRunsHere = false;      // this step runs on the thread that simulates and fetches it
};
} // namespace internal
} // namespace physx

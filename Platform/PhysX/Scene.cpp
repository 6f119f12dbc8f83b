// The scene: stepping, per-shape-pair filtering, contact and trigger events.
#include "Platform/PhysX/SceneInternal.h"
#include "Platform/PhysX/QueryInternal.h"
#include "Platform/PhysX/JointsInternal.h"

#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <algorithm>
#include <chrono>

namespace physx
{
namespace internal
{
namespace
{
const float kStaticFrictionSpeed = 0.05f;  // tangential speed below which static friction holds
const size_t kMaxPointsPerPair = 16;

float Combine(float a, float b, PxCombineMode::Enum mode)
{
    switch (mode)
    {
        case PxCombineMode::eMIN: return std::min(a, b);
        case PxCombineMode::eMULTIPLY: return a * b;
        case PxCombineMode::eMAX: return std::max(a, b);
        default: return 0.5f * (a + b);
    }
}

PxFilterObjectAttributes Attributes(const ShapeImpl* s)
{
    PxFilterObjectAttributes a = s->m_Actor->isDynamic ? 1u : 0u;
    if (s->m_Actor->IsKinematic())
        a |= PxFilterObjectFlag::eKINEMATIC;
    if (s->IsTrigger())
        a |= PxFilterObjectFlag::eTRIGGER;
    return a;
}

const MaterialImpl* FirstMaterial(const ShapeImpl* s)
{
    return s->m_Materials.empty() ? nullptr : static_cast<const MaterialImpl*>(s->m_Materials[0]);
}
} // namespace

void StepWorld::performDiscreteCollisionDetection()
{
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    m_Owner->FilterContacts();
}

namespace
{
// Nearest approaching hit of a body's swept sphere among the pairs that asked
// for continuous detection.
class SweepCallback : public btCollisionWorld::ClosestConvexResultCallback
{
public:
    SweepCallback(btRigidBody* body, const btVector3& from, const btVector3& to, SceneImpl* scene)
        : ClosestConvexResultCallback(from, to), m_Body(body), m_Scene(scene), m_Motion(to - from)
    {
        m_collisionFilterGroup = body->getBroadphaseHandle()->m_collisionFilterGroup;
        m_collisionFilterMask = body->getBroadphaseHandle()->m_collisionFilterMask;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return other != m_Body && ClosestConvexResultCallback::needsCollision(proxy) && m_Scene->SweepAllowed(m_Body, other);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(m_Motion) >= 0)
            return 1;  // moving away
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
private:
    btRigidBody* m_Body;
    SceneImpl* m_Scene;
    btVector3 m_Motion;
};
} // namespace

// Bullet sweeps only convex bodies; ours are compounds, so bodies with
// continuous detection sweep a sphere as thick as their thinnest shape and stop
// at the first hit, losing the velocity into it.
void StepWorld::integrateTransforms(btScalar dt)
{
    struct Clamp { btRigidBody* body; btVector3 position; btVector3 normal; };
    btAlignedObjectArray<Clamp> clamps;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        const btScalar radius = body->getCcdSweptSphereRadius();
        if (radius <= 0 || !body->isActive() || body->isStaticOrKinematicObject())
            continue;
        btTransform predicted;
        body->predictIntegratedTransform(dt, predicted);
        const btVector3 from = body->getWorldTransform().getOrigin(), to = predicted.getOrigin();
        if ((to - from).length2() <= body->getCcdSquareMotionThreshold())
            continue;
        btSphereShape sphere(radius);
        SweepCallback cb(body, from, to, m_Owner);
        convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to), cb);
        if (cb.hasHit() && cb.m_closestHitFraction < 1)
            clamps.push_back(Clamp{body, from.lerp(to, cb.m_closestHitFraction), cb.m_hitNormalWorld});
    }
    btDiscreteDynamicsWorld::integrateTransforms(dt);
    for (int i = 0; i < clamps.size(); ++i)
    {
        btRigidBody* body = clamps[i].body;
        btTransform t = body->getWorldTransform();
        t.setOrigin(clamps[i].position);
        body->setWorldTransform(t);
        body->setInterpolationWorldTransform(t);
        const btVector3 v = body->getLinearVelocity();
        const btScalar into = v.dot(clamps[i].normal);
        if (into < 0)
            body->setLinearVelocity(v - clamps[i].normal * into);
    }
}

bool SceneImpl::SweepAllowed(const btCollisionObject* a, const btCollisionObject* b)
{
    ActorData* A = DataOf(a);
    ActorData* B = DataOf(b);
    for (ShapeImpl* sa : A->shapes)
        for (ShapeImpl* sb : B->shapes)
        {
            const PairState& p = Pair(sa, sb);
            if (!p.suppressed && !p.trigger && (p.pairFlags & PxPairFlag::eDETECT_CCD_CONTACT) && (p.pairFlags & PxPairFlag::eRESOLVE_CONTACTS))
                return true;
        }
    return false;
}

void StepTask::run() { m_Scene->RunStep(); }

void StepTask::release()
{
    PxLightCpuTask::release();
    m_Scene->MarkDone();
}

SceneImpl::SceneImpl(const PxSceneDesc& desc)
    : m_Gravity(desc.gravity), m_Shader(desc.filterShader), m_Flags(desc.flags), m_Callback(desc.simulationEventCallback),
      m_TaskManager(new PxTaskManager(desc.cpuDispatcher)), m_StepTask(this), m_QueryState(new QueryState)
{
    if (desc.filterShaderData && desc.filterShaderDataSize)
        m_ShaderData.assign(static_cast<const char*>(desc.filterShaderData), static_cast<const char*>(desc.filterShaderData) + desc.filterShaderDataSize);
    // Bullet's pools hold 4096 contact manifolds and pair algorithms unless
    // told otherwise, and it writes all of them (about 4.6 MB) as the scene is
    // made; a pair beyond the pool is allocated on its own, with the same
    // result. Most scenes have a few pairs, and every player makes a scene.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kPreparedPairCount;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kPreparedPairCount;
    m_Config.reset(new btDefaultCollisionConfiguration(pools));
    // Several contact points per convex pair at once: a box landing on a mesh
    // triangle gets its whole face, not one point a step, and does not slide.
    m_Config->setConvexConvexMultipointIterations(4, 4);
    m_Dispatcher.reset(new btCollisionDispatcher(m_Config.get()));
    // But not where a sphere takes part: a sphere touches a face in one point,
    // and the perturbed points, rotated back about the sphere's centre, lie off
    // the lowest point and push a sphere resting on a floor sideways.
    m_RoundDepthSolver.reset(new btGjkEpaPenetrationDepthSolver);
    m_RoundPairs.reset(new btConvexConvexAlgorithm::CreateFunc(m_RoundDepthSolver.get()));
    for (int other : {int(BOX_SHAPE_PROXYTYPE), int(CONVEX_HULL_SHAPE_PROXYTYPE), int(CAPSULE_SHAPE_PROXYTYPE)})
    {
        m_Dispatcher->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, other, m_RoundPairs.get());
        m_Dispatcher->registerCollisionCreateFunc(other, SPHERE_SHAPE_PROXYTYPE, m_RoundPairs.get());
    }
    m_Broadphase.reset(new btDbvtBroadphase);
    m_Solver.reset(new btSequentialImpulseConstraintSolver);
    m_World.reset(new StepWorld(m_Dispatcher.get(), m_Broadphase.get(), m_Solver.get(), m_Config.get(), this));
    m_World->setGravity(ToBt(m_Gravity));
    m_World->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    m_World->getSolverInfo().m_numIterations = 10;
    gDeactivationTime = desc.wakeCounterResetValue;
}

SceneImpl::~SceneImpl()
{
    for (PxCloth* c : std::vector<PxCloth*>(m_Cloths))
        RemoveCloth(*c);
    for (ActorData* d : std::vector<ActorData*>(m_Actors))
        RemoveActorInternal(*d, false, false);
    m_Contacts.clear();
    m_Triggers.clear();
    for (ShapeImpl* s : m_DeadShapes)
        RetireShape(s);
    for (ActorData* d : m_DeadActors)
        RetireActor(d);
    m_World.reset();
}

void SceneImpl::release()
{
    if (m_Simulating)
        fetchResults(true);
    delete this;
}

void SceneImpl::setGravity(const PxVec3& g)
{
    if (!g.isFinite())
        return PX_INVALID("PxScene::setGravity: invalid vector");
    m_Gravity = g;
    m_World->setGravity(ToBt(g));
}

void SceneImpl::setBounceThresholdVelocity(float v)
{
    if (!(v > 0.0f))
        return PX_INVALID("PxScene::setBounceThresholdVelocity: the threshold must be positive");
    m_World->getSolverInfo().m_restitutionVelocityThreshold = v;
}

PxU32 SceneImpl::getNbActors(PxActorTypeSelectionFlags types) const
{
    PxU32 n = 0;
    for (const ActorData* d : m_Actors)
        if (types & (d->isDynamic ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC : PxActorTypeSelectionFlag::eRIGID_STATIC))
            ++n;
    if (types & PxActorTypeSelectionFlag::eCLOTH)
        n += CountCloths();
    return n;
}

PxU32 SceneImpl::getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 size, PxU32 start) const
{
    PxU32 index = 0, n = 0;
    for (const ActorData* d : m_Actors)
    {
        if (!(types & (d->isDynamic ? PxActorTypeSelectionFlag::eRIGID_DYNAMIC : PxActorTypeSelectionFlag::eRIGID_STATIC)))
            continue;
        if (index++ < start)
            continue;
        if (n == size)
            break;
        buffer[n++] = d->self;
    }
    // Cloth actors come after the rigid actors.
    for (size_t i = 0; (types & PxActorTypeSelectionFlag::eCLOTH) && i < m_Cloths.size() && n < size; ++i)
        if (index++ >= start)
            buffer[n++] = m_Cloths[i];
    return n;
}

void SceneImpl::addActor(PxActor& actor)
{
    if (actor.getConcreteType() == PxConcreteType::eCLOTH)
        return AddCloth(static_cast<PxCloth&>(actor));
    ActorData* d = DataOf(&actor);
    PX_GUARD_RELEASED(d->released, "PxScene", "actor");
    if (d->scene)
        return PX_INVALID("PxScene::addActor: the actor is already in a scene");
    d->scene = this;
    m_Actors.push_back(d);
    RecordCall("addActor", &actor);
    if (btRigidBody* body = d->Body())
    {
        AddBodyToWorld(body);
        d->ApplyGravityFlag();
        d->reportedSleeping = !body->isActive();
    }
    else
        m_World->addCollisionObject(d->object.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void SceneImpl::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    if (actor.getConcreteType() == PxConcreteType::eCLOTH)
        return RemoveCloth(static_cast<PxCloth&>(actor));
    ActorData* d = DataOf(&actor);
    PX_GUARD_RELEASED(d->released, "PxScene", "actor");
    if (d->scene != this)
        return PX_INVALID("PxScene::removeActor: the actor is not in this scene");
    RecordCall("removeActor", &actor);
    RemoveActorInternal(*d, wakeOnLostTouch, false);
}

void SceneImpl::RemoveActorInternal(ActorData& d, bool wakeOnLostTouch, bool released)
{
    JointsLoseActor(d);
    for (ShapeImpl* s : d.shapes)
        ShapeRemoved(*s, wakeOnLostTouch, true);
    if (btRigidBody* body = d.Body())
        m_World->removeRigidBody(body);
    else
        m_World->removeCollisionObject(d.object.get());
    m_Actors.erase(std::find(m_Actors.begin(), m_Actors.end(), &d));
    d.scene = nullptr;
    if (released)
        m_DeadActors.push_back(&d);
}

void SceneImpl::RefreshBroadphase(ActorData& d)
{
    btCollisionObject* o = d.object.get();
    if (!o->getBroadphaseHandle())
        return;
    m_World->updateSingleAabb(o);
    // Child indices changed: drop the pairs' manifolds so no point refers to an old child.
    m_Broadphase->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), m_Dispatcher.get());
}

void SceneImpl::ReAdd(ActorData& d)
{
    btRigidBody* body = d.Body();
    m_World->removeRigidBody(body);
    AddBodyToWorld(body);
    KinematicChanged(d);
}

// Kinematic bodies get a broad-phase group of their own that meets static
// objects (for their trigger pairs) but not other kinematic bodies; Bullet's
// default would put them with the static objects, which never meet.
void SceneImpl::AddBodyToWorld(btRigidBody* body)
{
    if (body->isKinematicObject())
        m_World->addRigidBody(body, btBroadphaseProxy::KinematicFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::KinematicFilter);
    else
        m_World->addRigidBody(body);
}

void SceneImpl::ForgetShapePairs(ShapeImpl* s)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
        it = (it->first.first == s || it->first.second == s) ? m_Pairs.erase(it) : std::next(it);
}

void SceneImpl::resetFiltering(PxActor& actor)
{
    if (actor.getConcreteType() == PxConcreteType::eCLOTH)
        return;  // a cloth collides only with its own shapes
    ActorData* d = DataOf(&actor);
    PX_GUARD_RELEASED(d->released, "PxScene", "actor");
    RecordCall("resetFiltering", &actor);
    for (ShapeImpl* s : d->shapes)
        ForgetShapePairs(s);
}

void SceneImpl::ShapeRemoved(ShapeImpl& s, bool wakeOnLostTouch, bool actorRemoved)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        PairState& p = it->second;
        if (p.first != &s && p.second != &s)
        {
            ++it;
            continue;
        }
        if (p.touching && !p.suppressed)
        {
            const bool isFirst = p.first == &s;
            if (p.trigger)
            {
                const bool removedIsTrigger = s.IsTrigger();
                if (p.pairFlags & PxPairFlag::eNOTIFY_TOUCH_LOST)
                    QueueTrigger(p, PxPairFlag::eNOTIFY_TOUCH_LOST,
                                 removedIsTrigger ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
            }
            else if (p.pairFlags & PxPairFlag::eNOTIFY_TOUCH_LOST)
            {
                p.points.clear();
                QueueContact(p, PxPairFlag::eNOTIFY_TOUCH_LOST,
                             isFirst ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1,
                             actorRemoved ? (isFirst ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1) : 0);
            }
            if (wakeOnLostTouch)
            {
                ActorData* other = (isFirst ? p.second : p.first)->m_Actor;
                if (other && other->Body() && !other->IsKinematic())
                    other->Body()->activate(true);
            }
        }
        it = m_Pairs.erase(it);
    }
}

PairState& SceneImpl::Pair(ShapeImpl* a, ShapeImpl* b)
{
    const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    auto it = m_Pairs.find(key);
    if (it != m_Pairs.end())
        return it->second;
    PairState& p = m_Pairs[key];
    p.first = a;
    p.second = b;
    p.trigger = a->IsTrigger() || b->IsTrigger();
    const bool simA = a->IsSimulation() || a->IsTrigger(), simB = b->IsSimulation() || b->IsTrigger();
    // Kinematic and static shapes meet only for trigger reports: their contacts are never reported.
    p.unmoved = !p.trigger && !Moving(a) && !Moving(b);
    if (!simA || !simB || (a->IsTrigger() && b->IsTrigger()) || p.unmoved)
    {
        p.suppressed = true;
        return p;
    }
    PxPairFlags flags = 0;
    const PxFilterFlags f = m_Shader(Attributes(a), a->m_SimFilter, Attributes(b), b->m_SimFilter, flags,
                                     m_ShaderData.empty() ? nullptr : m_ShaderData.data(), static_cast<PxU32>(m_ShaderData.size()));
    p.suppressed = (f & (PxFilterFlag::eSUPPRESS | PxFilterFlag::eKILL)) != 0;
    p.pairFlags = flags;
    return p;
}

bool SceneImpl::Moving(const ShapeImpl* s)
{
    return s->m_Actor->isDynamic && !s->m_Actor->IsKinematic();
}

// A body turned kinematic keeps its contact pairs with kinematic and static
// shapes until the next step, which reports them lost (unless the shapes go
// first, reporting them removed); a body turned dynamic has such pairs judged
// anew.
void SceneImpl::KinematicChanged(ActorData& d)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        PairState& p = it->second;
        if (p.trigger || (p.first->m_Actor != &d && p.second->m_Actor != &d))
        {
            ++it;
            continue;
        }
        const bool moving = Moving(p.first) || Moving(p.second);
        if (moving && p.unmoved)
        {
            it = m_Pairs.erase(it);
            continue;
        }
        if (!moving)
            p.unmoved = true;
        ++it;
    }
}

bool SceneImpl::Awake(const ActorData* d)
{
    return d->isDynamic && (d->IsKinematic() || d->Body()->isActive());
}

// Between the narrow phase and the solver: judge new shape pairs, drop the
// points of suppressed, trigger and non-resolving pairs, combine materials.
void SceneImpl::FilterContacts()
{
    const int manifolds = m_Dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* m = m_Dispatcher->getManifoldByIndexInternal(i);
        ActorData* A = DataOf(m->getBody0());
        ActorData* B = DataOf(m->getBody1());
        for (int j = m->getNumContacts() - 1; j >= 0; --j)
        {
            btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.m_index0 < 0 || pt.m_index1 < 0 || pt.m_index0 >= static_cast<int>(A->shapes.size()) ||
                pt.m_index1 >= static_cast<int>(B->shapes.size()))
            {
                m->removeContactPoint(j);
                continue;
            }
            ShapeImpl* sa = A->shapes[pt.m_index0];
            ShapeImpl* sb = B->shapes[pt.m_index1];
            PairState& p = Pair(sa, sb);
            if (p.suppressed || p.unmoved)
            {
                m->removeContactPoint(j);
                continue;
            }
            if (p.trigger)
            {
                if (pt.getDistance() <= 0.0f)
                    p.touchNow = true;
                m->removeContactPoint(j);
                continue;
            }
            if (!(p.pairFlags & PxPairFlag::eRESOLVE_CONTACTS))
            {
                if (pt.getDistance() <= sa->m_ContactOffset + sb->m_ContactOffset)
                    p.touchNow = true;
                m->removeContactPoint(j);
                continue;
            }
            const MaterialImpl* ma = FirstMaterial(sa);
            const MaterialImpl* mb = FirstMaterial(sb);
            if (!ma || !mb)
                continue;
            const PxCombineMode::Enum fm = std::max(ma->m_FrictionCombine, mb->m_FrictionCombine);
            const PxCombineMode::Enum rm = std::max(ma->m_RestitutionCombine, mb->m_RestitutionCombine);
            btVector3 va(0, 0, 0), vb(0, 0, 0);
            if (btRigidBody* ba = A->Body())
                va = ba->getVelocityInLocalPoint(pt.getPositionWorldOnA() - ba->getCenterOfMassPosition());
            if (btRigidBody* bb = B->Body())
                vb = bb->getVelocityInLocalPoint(pt.getPositionWorldOnB() - bb->getCenterOfMassPosition());
            const btVector3 rel = va - vb;
            const btVector3 tangential = rel - pt.m_normalWorldOnB * rel.dot(pt.m_normalWorldOnB);
            const bool sliding = tangential.length() > kStaticFrictionSpeed;
            float friction = sliding ? Combine(ma->m_Dynamic, mb->m_Dynamic, fm) : Combine(ma->m_Static, mb->m_Static, fm);
            if ((ma->m_Flags | mb->m_Flags) & PxMaterialFlag::eDISABLE_FRICTION)
                friction = 0.0f;
            pt.m_combinedFriction = friction;
            pt.m_combinedRestitution = Combine(ma->m_Restitution, mb->m_Restitution, rm);
            LimitDepenetration(pt, *A, *B);
        }
    }
}

// A body's maximum depenetration velocity caps the speed at which the solver
// pushes it out of a penetration: the point's error reduction is lowered so
// that depth x reduction / step stays below it (Bullet pushes deep
// penetrations out by position, shallow ones by velocity; both follow it).
void SceneImpl::LimitDepenetration(btManifoldPoint& pt, const ActorData& a, const ActorData& b) const
{
    pt.m_contactPointFlags &= ~BT_CONTACT_FLAG_HAS_CONTACT_ERP;
    float limit = kNoDepenetrationLimit;
    for (const ActorData* d : {&a, &b})
        if (d->isDynamic && !d->IsKinematic())
            limit = std::min(limit, d->maxDepenetration);
    const float depth = -pt.getDistance();
    if (!(limit < kNoDepenetrationLimit) || !(depth > 0) || !(m_StepDt > 0))
        return;
    const btContactSolverInfo& info = m_World->getSolverInfo();
    const float reduction = limit * m_StepDt / depth;
    if (reduction < std::min(info.m_erp, info.m_erp2))
    {
        pt.m_contactERP = reduction;
        pt.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP;
    }
}

void SceneImpl::ScriptContact(const PxContactPairHeader& header, const PxContactPair& pair, const std::vector<PxContactPairPoint>& points)
{
    PendingContact c;
    c.header = header;
    c.pair = pair;
    c.points = points;
    m_Contacts.push_back(std::move(c));
}

void SceneImpl::RunStep()
{
    if (IsFake())
        return;  // the fake back end never moves anything; scripted events wait for fetchResults
    const float dt = m_StepDt;
    StepCloths(dt);
    int iterations = 4;
    for (ActorData* d : m_Actors)
    {
        btRigidBody* body = d->Body();
        if (!body)
            continue;
        if (d->IsKinematic())
        {
            if (d->hasTarget)
                body->setWorldTransform(ToBt(d->target * d->cmass));
            continue;
        }
        iterations = std::max<int>(iterations, d->positionIters + d->velocityIters);
        const PxVec3 dv = d->pendingLinear + d->pendingLinearRate * dt;
        const PxVec3 dw = d->pendingAngular + d->pendingAngularRate * dt;
        if (dv != PxVec3() || dw != PxVec3())
        {
            body->setLinearVelocity(body->getLinearVelocity() + ToBt(dv));
            body->setAngularVelocity(body->getAngularVelocity() + ToBt(dw));
        }
        d->pendingLinear = d->pendingAngular = d->pendingLinearRate = d->pendingAngularRate = PxVec3();
    }
    m_World->getSolverInfo().m_numIterations = std::max(iterations, 10);
    for (auto& entry : m_Pairs)
        entry.second.touchNow = false;
    SyncJoints(this, *m_World, dt);
    m_World->Step(dt);
    m_QueryBoundsStale = true;
    for (ActorData* d : m_Actors)
    {
        btRigidBody* body = d->Body();
        if (!body)
            continue;
        d->hasTarget = false;
        // Sleep notifications for actors that asked for them (actor flag 4).
        const bool sleeping = !body->isActive();
        if (!d->IsKinematic() && sleeping != d->reportedSleeping && (d->actorFlags & PxActorFlag::eSEND_SLEEP_NOTIFIES))
            (sleeping ? m_Slept : m_Woken).push_back(d->self);
        d->reportedSleeping = sleeping;
        const btVector3 w = body->getAngularVelocity();
        if (!d->IsKinematic() && w.length() > d->maxAngularVelocity)
            body->setAngularVelocity(w * (d->maxAngularVelocity / w.length()));
    }
    FinishJoints(this, *m_World);
    // The poses of the bodies that moved, converted once here rather than at
    // every read until the next step.
    for (ActorData* d : m_Actors)
        if (btRigidBody* body = d->Body())
            if (body->isActive() || d->IsKinematic())
                d->RememberPose();
    CollectEvents();
}

void SceneImpl::QueueContact(PairState& p, PxU32 event, PxU16 pairFlags, PxU16 headerFlags)
{
    PendingContact c;
    c.header.actors[0] = p.first->getActor();
    c.header.actors[1] = p.second->getActor();
    c.header.flags = headerFlags;
    c.pair.shapes[0] = p.first;
    c.pair.shapes[1] = p.second;
    c.pair.events = event;
    c.pair.flags = pairFlags;
    if (p.pairFlags & PxPairFlag::eNOTIFY_CONTACT_POINTS)
        c.points = p.points;
    if (p.hasImpulses && !c.points.empty())
        c.pair.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
    m_Contacts.push_back(std::move(c));
}

void SceneImpl::QueueTrigger(PairState& p, PxU32 event, PxU8 flags)
{
    PxTriggerPair t;
    const bool firstIsTrigger = p.first->IsTrigger();
    t.triggerShape = firstIsTrigger ? p.first : p.second;
    t.otherShape = firstIsTrigger ? p.second : p.first;
    t.triggerActor = static_cast<ShapeImpl*>(t.triggerShape)->getActor();
    t.otherActor = static_cast<ShapeImpl*>(t.otherShape)->getActor();
    t.status = static_cast<PxPairFlag::Enum>(event);
    t.flags = flags;
    m_Triggers.push_back(t);
}

// After the solver: touching pairs with their points and impulses, then the
// found/persists/lost transitions of every cached pair.
void SceneImpl::CollectEvents()
{
    for (auto& entry : m_Pairs)
    {
        entry.second.points.clear();
        entry.second.hasImpulses = false;
    }
    const int manifolds = m_Dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* m = m_Dispatcher->getManifoldByIndexInternal(i);
        ActorData* A = DataOf(m->getBody0());
        ActorData* B = DataOf(m->getBody1());
        for (int j = 0; j < m->getNumContacts(); ++j)
        {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.m_index0 < 0 || pt.m_index1 < 0 || pt.m_index0 >= static_cast<int>(A->shapes.size()) ||
                pt.m_index1 >= static_cast<int>(B->shapes.size()))
                continue;
            ShapeImpl* sa = A->shapes[pt.m_index0];
            ShapeImpl* sb = B->shapes[pt.m_index1];
            PairState& p = Pair(sa, sb);
            if (p.suppressed || p.unmoved || p.trigger || pt.getDistance() > sa->m_ContactOffset + sb->m_ContactOffset)
                continue;
            p.touchNow = true;
            if (p.points.size() >= kMaxPointsPerPair)
                continue;
            // Normal from the pair's second shape towards its first.
            const btVector3 n = p.first == sa ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            PxContactPairPoint out;
            out.position = ToPx((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            out.separation = pt.getDistance();
            out.normal = ToPx(n);
            out.impulse = ToPx(n * pt.m_appliedImpulse);
            if (pt.m_appliedImpulse != 0.0f)
                p.hasImpulses = true;
            p.points.push_back(out);
        }
    }
    for (auto& entry : m_Pairs)
    {
        PairState& p = entry.second;
        if (p.suppressed)
            continue;
        const ActorData* A = p.first->m_Actor;
        const ActorData* B = p.second->m_Actor;
        if (!Awake(A) && !Awake(B))
            continue;  // a sleeping pair keeps its state
        if (p.trigger)
        {
            if (p.touchNow != p.touching)
            {
                const PxU32 event = p.touchNow ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_LOST;
                if (p.pairFlags & event)
                    QueueTrigger(p, event, 0);
            }
        }
        else
        {
            PxU32 event = 0;
            if (p.touchNow && !p.touching)
                event = PxPairFlag::eNOTIFY_TOUCH_FOUND;
            else if (p.touchNow && p.touching)
                event = PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
            else if (!p.touchNow && p.touching)
                event = PxPairFlag::eNOTIFY_TOUCH_LOST;
            if (event && (p.pairFlags & event))
                QueueContact(p, event, 0, 0);
        }
        p.touching = p.touchNow;
        if (p.unmoved)
            p.suppressed = true;
    }
    for (int i = 0; i < m_World->getNumConstraints(); ++i)
    {
        btTypedConstraint* c = m_World->getConstraint(i);
        if (c->isEnabled() || std::find(m_ReportedBreaks.begin(), m_ReportedBreaks.end(), c) != m_ReportedBreaks.end())
            continue;
        m_ReportedBreaks.push_back(c);
        PxConstraintInfo info;
        info.externalReference = c->getUserConstraintPtr();
        m_Breaks.push_back(info);
    }
}

void SceneImpl::simulate(float dt, PxBaseTask* completion, void*, PxU32, bool)
{
    if (m_Simulating)
        return ReportError(PxErrorCode::eINVALID_OPERATION, "PxScene::simulate: the previous step has not been fetched", __FILE__, __LINE__);
    if (!(dt > 0.0f) || !std::isfinite(dt))
        return PX_INVALID("PxScene::simulate: the time step must be positive");
    RecordCall("simulate", nullptr, PxVec3(dt, 0, 0));
    m_Simulating = true;
    // No step is in flight: nothing else reads or writes the flag until the
    // step task is handed over (the hand-over publishes it).
    m_Done.store(false, std::memory_order_relaxed);
    m_StepDt = dt;
    // A scene without actors has nothing to hand to other threads: its step
    // and the completion task run on the threads that ready them (this one,
    // and the one that drops the completion's last reference), so that an
    // empty scene's step wakes no worker. The results and the order of the
    // calls are those of a dispatched step.
    m_StepRunsHere = m_Actors.empty() && m_Cloths.empty();
    m_TaskManager->setRunReadyTasksHere(m_StepRunsHere);
    m_StepTask.setContinuation(*m_TaskManager, completion);
    m_StepTask.removeReference();
}

void SceneImpl::MarkDone()
{
    // A step run here ends inside simulate, on the thread that fetches it:
    // nobody waits for it, and the fetch reads the flag without the lock.
    if (m_StepRunsHere)
    {
        m_Done.store(true, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Done.store(true, std::memory_order_release);
    m_Cond.notify_all();
}

bool SceneImpl::fetchResults(bool block)
{
    if (!m_Simulating)
        return true;
    // A dispatched step's flag is read under the lock: its worker still holds
    // the lock (and the scene) while it notifies.
    if (!(m_StepRunsHere && m_Done.load(std::memory_order_acquire)))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Done && !block)
            return false;
        while (!m_Done)
        {
            // Without free workers the step may wait in the job queue: run queued jobs here.
            lock.unlock();
            const bool ran = ExecuteOneJobQueueJob();
            lock.lock();
            if (!ran && !m_Done)
                m_Cond.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    m_Simulating = false;
    m_TaskManager->setRunReadyTasksHere(false);
    DeliverEvents();
    return true;
}

void SceneImpl::DeliverEvents()
{
    // A step that found, woke, put to sleep and retired nothing (every step
    // of a scene at rest) has no call to make.
    if (m_Contacts.empty() && m_Triggers.empty() && m_Breaks.empty() && m_Woken.empty() && m_Slept.empty() &&
        m_DeadShapes.empty() && m_DeadActors.empty())
        return;
    std::vector<PendingContact> contacts;
    contacts.swap(m_Contacts);
    std::vector<PxTriggerPair> triggers;
    triggers.swap(m_Triggers);
    std::vector<PxConstraintInfo> breaks;
    breaks.swap(m_Breaks);
    if (m_Callback)
    {
        // One onContact per actor pair, its pairs in the order they were found.
        std::vector<bool> done(contacts.size(), false);
        std::vector<PxContactPair> pairs;
        for (size_t i = 0; i < contacts.size(); ++i)
        {
            if (done[i])
                continue;
            pairs.clear();
            PxContactPairHeader header = contacts[i].header;
            for (size_t j = i; j < contacts.size(); ++j)
            {
                if (done[j] || contacts[j].header.actors[0] != header.actors[0] || contacts[j].header.actors[1] != header.actors[1])
                    continue;
                done[j] = true;
                header.flags |= contacts[j].header.flags;
                PxContactPair p = contacts[j].pair;
                p.contactCount = static_cast<PxU16>(contacts[j].points.size());
                p.internalPoints = contacts[j].points.empty() ? nullptr : contacts[j].points.data();
                pairs.push_back(p);
            }
            m_Callback->onContact(header, pairs.data(), static_cast<PxU32>(pairs.size()));
        }
        if (!triggers.empty())
            m_Callback->onTrigger(triggers.data(), static_cast<PxU32>(triggers.size()));
        if (!breaks.empty())
            m_Callback->onConstraintBreak(breaks.data(), static_cast<PxU32>(breaks.size()));
        // Actors released since the step are left out.
        for (std::vector<PxActor*>* list : {&m_Woken, &m_Slept})
            list->erase(std::remove_if(list->begin(), list->end(), [](PxActor* a) { return DataOf(a)->released; }), list->end());
        if (!m_Woken.empty())
            m_Callback->onWake(m_Woken.data(), static_cast<PxU32>(m_Woken.size()));
        if (!m_Slept.empty())
            m_Callback->onSleep(m_Slept.data(), static_cast<PxU32>(m_Slept.size()));
    }
    m_Woken.clear();
    m_Slept.clear();
    for (ShapeImpl* s : m_DeadShapes)
        RetireShape(s);
    m_DeadShapes.clear();
    for (ActorData* d : m_DeadActors)
        RetireActor(d);
    m_DeadActors.clear();
}
} // namespace internal

using namespace internal;

PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    const PxU32 n = std::min<PxU32>(contactCount, bufferSize);
    for (PxU32 i = 0; i < n; ++i)
        userBuffer[i] = internalPoints[i];
    return n;
}

namespace fake
{
void ScriptContact(PxScene& scene, const PxContactPairHeader& header, const PxContactPair& pair, const std::vector<PxContactPairPoint>& points)
{
    static_cast<SceneImpl&>(scene).ScriptContact(header, pair, points);
}
void ScriptTrigger(PxScene& scene, const PxTriggerPair& pair) { static_cast<SceneImpl&>(scene).ScriptTrigger(pair); }
void ScriptConstraintBreak(PxScene& scene, const PxConstraintInfo& info) { static_cast<SceneImpl&>(scene).ScriptBreak(info); }
} // namespace fake

PxScene* PhysicsImpl::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        PX_INVALID("PxPhysics::createScene: invalid descriptor (filter shader and CPU dispatcher are required)");
        return nullptr;
    }
    return new SceneImpl(desc);
}
} // namespace physx

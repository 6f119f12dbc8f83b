// Character controllers: a kinematic actor with one upright capsule that moves
// by sweeps through the scene's query front end. A move pushes the capsule out
// of the shapes it starts in (up onto a closed mesh or a height field it is
// buried in), steps up by the step offset, slides sideways (a bounded number
// of times), then steps down again and judges the ground by the slope limit.
// The contact offset is the skin the sweeps keep.

#include "Platform/PhysX/SceneInternal.h"

#include <BulletCollision/CollisionShapes/btConcaveShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace physx
{
namespace
{
using internal::ActorData;
using internal::ShapeImpl;
using internal::ToBt;
using internal::ToPx;

const int kMaxSlideIterations = 8;
const int kMaxDepenetrationIterations = 4;
const PxU32 kMaxOverlaps = 16;
// Each sweep stops this much short of what it hit, so that the next one does
// not start in contact.
const float kStopShort = 1e-4f;

// How far up (and down) a controller looks for the surface it may be buried under.
const float kBuriedRay = 1e5f;
// Surfaces below a buried controller this close to the bottom of what it is
// buried in lie in one plane with it (a rock put on the ground).
const float kBuriedTie = 1e-3f;

bool Finite(float v) { return std::isfinite(v); }

bool Concave(const ShapeImpl& s) { return s.m_Type == PxGeometryType::eTRIANGLEMESH || s.m_Type == PxGeometryType::eHEIGHTFIELD; }

// The push that takes a capsule out of the triangles of a concave shape it
// cuts: per triangle the least one Bullet's EPA finds, unless that leaves by
// the triangle's back, then along its front normal as far as the capsule
// reaches behind the triangle's plane; the longest of them. A height field's
// triangles face up, whatever their winding.
class ConcavePush : public btTriangleCallback
{
public:
    ConcavePush(const btCapsuleShapeX& capsule, const btTransform& capsulePose, const btTransform& shapePose, bool faceUp)
        : m_Capsule(capsule), m_CapsulePose(capsulePose), m_ShapePose(shapePose), m_Up(shapePose.getBasis().getColumn(1)),
          m_FaceUp(faceUp)
    {
        const btVector3 axis = capsulePose.getBasis().getColumn(0) * capsule.getHalfHeight();
        m_Ends[0] = capsulePose.getOrigin() - axis;
        m_Ends[1] = capsulePose.getOrigin() + axis;
    }
    void processTriangle(btVector3* triangle, int, int) override
    {
        const btVector3 v0 = m_ShapePose * triangle[0], v1 = m_ShapePose * triangle[1], v2 = m_ShapePose * triangle[2];
        btVector3 n = (v1 - v0).cross(v2 - v0);
        if (n.length2() < 1e-12f)
            return;
        n.normalize();
        if (m_FaceUp && n.dot(m_Up) < 0)
            n = -n;
        btTriangleShape t(v0, v1, v2);
        t.setMargin(0.0f);
        btGjkEpaSolver2::sResults r;
        if (!btGjkEpaSolver2::Penetration(&m_Capsule, m_CapsulePose, &t, btTransform::getIdentity(), n, r))
            return;
        btVector3 push = r.witnesses[1] - r.witnesses[0];
        if (push.dot(n) < 0)
            push = n * (m_Capsule.getRadius() - std::min(n.dot(m_Ends[0] - v0), n.dot(m_Ends[1] - v0)));
        if (push.length2() > best.length2())
            best = push;
    }
    btVector3 best = btVector3(0, 0, 0);

private:
    const btCapsuleShapeX& m_Capsule;
    const btTransform& m_CapsulePose;
    const btTransform& m_ShapePose;
    btVector3 m_Up, m_Ends[2];
    bool m_FaceUp;
};

PxVec3 Normalized(const PxVec3& v)
{
    const float m = v.magnitude();
    return m > 0.0f ? v * (1.0f / m) : PxVec3();
}

/// The rotation that turns the capsule's axis (local X) onto up.
PxQuat UprightRotation(const PxVec3& up)
{
    const PxVec3 x(1, 0, 0);
    const float d = x.dot(up);
    if (d < -0.999999f)
        return PxQuat(0, 0, 1, 0);
    const PxVec3 c = x.cross(up);
    PxQuat q(c.x, c.y, c.z, 1.0f + d);
    const float m = std::sqrt(q.magnitudeSquared());
    return PxQuat(q.x / m, q.y / m, q.z / m, q.w / m);
}

class ControllerImpl;

class ManagerImpl : public PxControllerManager
{
public:
    explicit ManagerImpl(PxScene& scene) : m_Scene(scene) {}
    void release() override;
    PxScene& getScene() const override { return m_Scene; }
    PxU32 getNbControllers() const override { return static_cast<PxU32>(m_Controllers.size()); }
    PxController* getController(PxU32 index) override;
    PxController* createController(const PxControllerDesc& desc) override;

    void Forget(ControllerImpl* c);
    ControllerImpl* ControllerOf(const PxRigidActor* actor) const
    {
        auto it = m_ByActor.find(actor);
        return it == m_ByActor.end() ? nullptr : it->second;
    }

private:
    ~ManagerImpl() override;
    PxScene& m_Scene;
    std::vector<ControllerImpl*> m_Controllers;
    std::map<const PxRigidActor*, ControllerImpl*> m_ByActor;
};

// The pre-filter of a move's queries: never the controller's own shape, other
// controllers only when the controller filter lets them, then the caller's
// filter (or the scene's filter-data rule without one).
class MoveFilter : public PxQueryFilterCallback
{
public:
    MoveFilter(const ControllerImpl& self, const ManagerImpl& manager, const PxControllerFilters& filters)
        : m_Self(self), m_Manager(manager), m_Filters(filters)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& hitFlags) override;
    PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) override
    {
        if ((m_Filters.mFilterFlags & PxQueryFlag::ePOSTFILTER) && m_Filters.mFilterCallback)
            return m_Filters.mFilterCallback->postFilter(filterData, hit);
        return PxQueryHitType::eBLOCK;
    }
    bool overlapMode = false;

private:
    const ControllerImpl& m_Self;
    const ManagerImpl& m_Manager;
    const PxControllerFilters& m_Filters;
};

struct PendingHit
{
    PxSweepHit hit;
    PxVec3 dir;
    float length;
};

class ControllerImpl : public PxCapsuleController
{
public:
    ControllerImpl(ManagerImpl& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor, PxShape& shape)
        : m_Manager(manager), m_Actor(&actor), m_Shape(&shape), m_Position(desc.position), m_Up(Normalized(desc.upDirection)),
          m_SlopeLimit(desc.slopeLimit), m_ContactOffset(desc.contactOffset), m_StepOffset(desc.stepOffset),
          m_Radius(desc.radius), m_Height(desc.height), m_Climbing(desc.climbingMode), m_Report(desc.reportCallback)
    {
        userData = desc.userData;
        m_Rotation = UprightRotation(m_Up);
    }
    ~ControllerImpl() override
    {
        if (m_Actor)
        {
            if (m_Actor->getScene())
                m_Actor->getScene()->removeActor(*m_Actor, false);
            m_Actor->release();
        }
    }

    PxControllerShapeType::Enum getType() const override { return PxControllerShapeType::eCAPSULE; }
    void release() override
    {
        m_Manager.Forget(this);
        delete this;
    }
    PxControllerCollisionFlags move(const PxVec3& disp, float minDist, float elapsedTime, const PxControllerFilters& filters,
                                    const PxObstacleContext* obstacles) override;
    bool setPosition(const PxExtendedVec3& position) override
    {
        if (!position.isFinite())
        {
            PX_INVALID("PxController::setPosition: the position must be finite");
            return false;
        }
        m_Position = position;
        SyncActor();
        return true;
    }
    const PxExtendedVec3& getPosition() const override { return m_Position; }
    PxRigidDynamic* getActor() const override { return m_Actor; }
    void setStepOffset(float offset) override
    {
        if (!Finite(offset) || offset < 0.0f)
        {
            PX_INVALID("PxController::setStepOffset: the step offset must be finite and not negative");
            return;
        }
        m_StepOffset = offset;
    }
    float getStepOffset() const override { return m_StepOffset; }
    void setContactOffset(float offset) override
    {
        if (!Finite(offset) || offset <= 0.0f)
        {
            PX_INVALID("PxController::setContactOffset: the contact offset must be finite and positive");
            return;
        }
        m_ContactOffset = offset;
    }
    float getContactOffset() const override { return m_ContactOffset; }
    float getSlopeLimit() const override { return m_SlopeLimit; }
    PxVec3 getUpDirection() const override { return m_Up; }
    void invalidateCache() override {}  // every move queries the scene afresh
    PxScene* getScene() override { return &m_Manager.getScene(); }
    float getRadius() const override { return m_Radius; }
    bool setRadius(float radius) override
    {
        if (!Finite(radius) || radius <= 0.0f)
        {
            PX_INVALID("PxCapsuleController::setRadius: the radius must be finite and positive");
            return false;
        }
        m_Radius = radius;
        m_Shape->setGeometry(PxCapsuleGeometry(m_Radius, m_Height * 0.5f));
        return true;
    }
    float getHeight() const override { return m_Height; }
    bool setHeight(float height) override
    {
        if (!Finite(height) || height <= 0.0f)
        {
            PX_INVALID("PxCapsuleController::setHeight: the height must be finite and positive");
            return false;
        }
        m_Height = height;
        m_Shape->setGeometry(PxCapsuleGeometry(m_Radius, m_Height * 0.5f));
        return true;
    }
    PxCapsuleClimbingMode::Enum getClimbingMode() const override { return m_Climbing; }

    void Detach() { m_Actor = nullptr; }

private:
    PxVec3 Position() const
    {
        return PxVec3(static_cast<float>(m_Position.x), static_cast<float>(m_Position.y), static_cast<float>(m_Position.z));
    }
    void Translate(const PxVec3& d)
    {
        m_Position.x += d.x;
        m_Position.y += d.y;
        m_Position.z += d.z;
    }
    void SyncActor() { m_Actor->setGlobalPose(PxTransform(Position(), m_Rotation), false); }
    bool Walkable(const PxVec3& normal) const { return normal.dot(m_Up) >= m_SlopeLimit; }

    /// The nearest block along dir within dist. The capsule grown by the skin
    /// is swept; when the skin already touches something, the bare capsule.
    bool Sweep(const PxVec3& dir, float dist, PxSweepHit& out);
    /// Moves along dir by up to dist; the hit (if any) goes to out.
    bool MoveAlong(const PxVec3& dir, float dist, PxSweepHit& out, float& travelled);
    void Depenetrate();
    /// Whether the capsule's centre is inside a closed mesh or below a height
    /// field: the nearest surface above is seen from its back (for a mesh,
    /// the nearest below as well); above is the distance up to it.
    bool Buried(float& above);
    /// Whether a ray from origin along dir meets the shape's front within distance.
    static bool FrontFacing(const PxRaycastHit& hit, const PxVec3& origin, const PxVec3& dir);
    /// One try of the move; whether it ended on a slope too steep to stand on.
    bool Attempt(float vertical, const PxVec3& side, float stepUp, PxControllerCollisionFlags& flags);

    ManagerImpl& m_Manager;
    PxRigidDynamic* m_Actor;
    PxShape* m_Shape;
    PxExtendedVec3 m_Position;
    PxVec3 m_Up;
    PxQuat m_Rotation;
    float m_SlopeLimit, m_ContactOffset, m_StepOffset, m_Radius, m_Height;
    PxCapsuleClimbingMode::Enum m_Climbing;
    PxUserControllerHitReport* m_Report;

    // The running move's query set-up and what it touched.
    PxQueryFilterData m_QueryData;
    MoveFilter* m_Filter = nullptr;
    std::vector<PendingHit> m_Hits;
};

PxQueryHitType::Enum MoveFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& hitFlags)
{
    // Triggers never stop a controller (they report it entering instead).
    if (actor == m_Self.getActor() || (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE))
        return PxQueryHitType::eNONE;
    if (ControllerImpl* other = m_Manager.ControllerOf(actor))
    {
        if (m_Filters.mCCTFilterCallback && !m_Filters.mCCTFilterCallback->filter(m_Self, *other))
            return PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum type = PxQueryHitType::eBLOCK;
    if ((m_Filters.mFilterFlags & PxQueryFlag::ePREFILTER) && m_Filters.mFilterCallback)
        type = m_Filters.mFilterCallback->preFilter(filterData, shape, actor, hitFlags);
    else if (filterData != PxFilterData())
    {
        const PxFilterData s = shape->getQueryFilterData();
        if (((filterData.word0 & s.word0) | (filterData.word1 & s.word1) | (filterData.word2 & s.word2) |
             (filterData.word3 & s.word3)) == 0)
            return PxQueryHitType::eNONE;
    }
    if (overlapMode && type != PxQueryHitType::eNONE)
        return PxQueryHitType::eTOUCH;
    return type;
}

bool ControllerImpl::Sweep(const PxVec3& dir, float dist, PxSweepHit& out)
{
    const PxTransform pose(Position(), m_Rotation);
    const PxHitFlags hitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE;
    PxSweepBuffer buffer;
    m_Filter->overlapMode = false;
    m_Manager.getScene().sweep(PxCapsuleGeometry(m_Radius + m_ContactOffset, m_Height * 0.5f), pose, dir, dist, buffer, hitFlags,
                               m_QueryData, m_Filter);
    if (buffer.hasBlock && buffer.block.distance <= 0.0f)
        m_Manager.getScene().sweep(PxCapsuleGeometry(m_Radius, m_Height * 0.5f), pose, dir, dist, buffer, hitFlags, m_QueryData,
                                   m_Filter);
    if (!buffer.hasBlock)
        return false;
    out = buffer.block;
    return true;
}

bool ControllerImpl::MoveAlong(const PxVec3& dir, float dist, PxSweepHit& out, float& travelled)
{
    travelled = 0.0f;
    if (!(dist > 0.0f))
        return false;
    if (!Sweep(dir, dist, out))
    {
        Translate(dir * dist);
        travelled = dist;
        return false;
    }
    travelled = std::max(0.0f, out.distance - kStopShort);
    Translate(dir * travelled);
    m_Hits.push_back(PendingHit{out, dir, dist});
    return true;
}

bool ControllerImpl::FrontFacing(const PxRaycastHit& hit, const PxVec3& origin, const PxVec3& dir)
{
    // The same ray one-sided (a height field seen from above only) meets the
    // surface where the two-sided one did.
    PxRaycastHit front;
    return PxShapeExt::raycast(*hit.shape, *hit.actor, origin, dir, hit.distance + 1e-3f, PxHitFlag::eDISTANCE, 1, &front) == 1 &&
           front.distance <= hit.distance + 1e-3f;
}

bool ControllerImpl::Buried(float& above)
{
    const PxVec3 centre = Position();
    const PxHitFlags flags = PxHitFlag::eDISTANCE | PxHitFlag::eMESH_BOTH_SIDES;
    m_Filter->overlapMode = false;
    PxRaycastBuffer up;
    if (!m_Manager.getScene().raycast(centre, m_Up, kBuriedRay, up, flags, m_QueryData, m_Filter) || !up.hasBlock)
        return false;
    const ShapeImpl& s = *static_cast<const ShapeImpl*>(up.block.shape);
    if (!Concave(s) || FrontFacing(up.block, centre, m_Up))
        return false;
    if (s.m_Type == PxGeometryType::eTRIANGLEMESH)
    {
        // A mesh's surface above seen from its back is a ceiling unless the
        // mesh closes below too, with nothing else before it (a rock, not a
        // room's roof or a hall with a floor of its own). The mesh is asked
        // alone: the ground a rock stands on lies in the plane of the rock's
        // bottom, and may come first in the scene's answer by a rounding error.
        PxRaycastHit own;
        if (PxShapeExt::raycast(*up.block.shape, *up.block.actor, centre, -m_Up, kBuriedRay, flags, 1, &own) != 1 ||
            FrontFacing(own, centre, -m_Up))
            return false;
        PxRaycastBuffer down;
        if (m_Manager.getScene().raycast(centre, -m_Up, kBuriedRay, down, flags, m_QueryData, m_Filter) && down.hasBlock &&
            down.block.shape != up.block.shape && down.block.distance < own.distance - kBuriedTie)
            return false;
    }
    above = up.block.distance;
    return true;
}

void ControllerImpl::Depenetrate()
{
    if (internal::IsFake())
        return;  // a fake scene's shapes have no place to be pushed out of
    PxOverlapHit touches[kMaxOverlaps];
    for (int iteration = 0; iteration < kMaxDepenetrationIterations; ++iteration)
    {
        float above = 0;
        if (Buried(above))
        {
            // Out on top: the capsule's foot on the surface above its centre.
            Translate(m_Up * (above + m_Height * 0.5f + m_Radius + kStopShort));
            continue;
        }
        const PxTransform pose(Position(), m_Rotation);
        PxOverlapBuffer buffer(touches, kMaxOverlaps);
        PxQueryFilterData data = m_QueryData;
        data.flags |= PxQueryFlag::eNO_BLOCK;
        m_Filter->overlapMode = true;
        m_Manager.getScene().overlap(PxCapsuleGeometry(m_Radius, m_Height * 0.5f), pose, buffer, data, m_Filter);
        m_Filter->overlapMode = false;
        if (buffer.getNbTouches() == 0)
            return;
        btCapsuleShapeX capsule(m_Radius, m_Height);
        const btTransform capsulePose = ToBt(pose);
        btVector3 push(0, 0, 0);
        for (PxU32 i = 0; i < buffer.getNbTouches(); ++i)
        {
            const ShapeImpl* s = static_cast<const ShapeImpl*>(touches[i].shape);
            if (!s->m_Bt || (s->m_Flags & PxShapeFlag::eTRIGGER_SHAPE))
                continue;
            const btTransform shapePose = ToBt(touches[i].actor->getGlobalPose() * s->BulletLocalPose());
            btVector3 d(0, 0, 0);
            if (s->m_Bt->isConvex())
            {
                btGjkEpaSolver2::sResults r;
                if (!btGjkEpaSolver2::Penetration(&capsule, capsulePose, static_cast<const btConvexShape*>(s->m_Bt.get()), shapePose,
                                                  btVector3(0, 1, 0), r))
                    continue;
                d = r.witnesses[1] - r.witnesses[0];
            }
            else if (s->m_Bt->isConcave())
            {
                // The triangles near the capsule, in the shape's space.
                btVector3 lo, hi;
                capsule.getAabb(shapePose.inverse() * capsulePose, lo, hi);
                ConcavePush triangles(capsule, capsulePose, shapePose, s->m_Type == PxGeometryType::eHEIGHTFIELD);
                static_cast<const btConcaveShape*>(s->m_Bt.get())->processAllTriangles(&triangles, lo, hi);
                d = triangles.best;
            }
            if (d.length2() > push.length2())
                push = d;
        }
        if (push.length2() < 1e-12f)
            return;
        const btVector3 dir = push.normalized();
        Translate(ToPx(push + dir * kStopShort));
    }
}

bool ControllerImpl::Attempt(float vertical, const PxVec3& side, float stepUp, PxControllerCollisionFlags& flags)
{
    PxSweepHit hit;
    float travelled = 0.0f;

    // Up: the upward part of the displacement plus the step.
    const float upMove = std::max(vertical, 0.0f);
    if (MoveAlong(m_Up, upMove + stepUp, hit, travelled) && vertical > 0.0f)
        flags |= PxControllerCollisionFlag::eCOLLISION_UP;
    const float stepGained = std::max(0.0f, travelled - upMove);

    // Sideways: slide along what is hit; too steep a surface acts as a wall.
    const float sideLength = side.magnitude();
    PxVec3 remaining = side;
    for (int i = 0; i < kMaxSlideIterations; ++i)
    {
        const float length = remaining.magnitude();
        if (length < 1e-6f)
            break;
        const PxVec3 dir = remaining * (1.0f / length);
        if (!MoveAlong(dir, length, hit, travelled))
            break;
        PxVec3 n = hit.normal;
        if (!Walkable(n))
        {
            flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
            n = Normalized(n - m_Up * n.dot(m_Up));
            if (n == PxVec3())
                break;
        }
        PxVec3 rest = dir * (length - travelled);
        const float into = rest.dot(n);
        if (into < 0.0f)
            rest = rest - n * into;
        // Never turn back against the requested motion (corners).
        if (sideLength > 0.0f && rest.dot(side) <= 0.0f)
            break;
        remaining = rest;
    }

    // Down: undo the step, then the downward part of the displacement.
    const float downMove = stepGained + std::max(-vertical, 0.0f);
    if (MoveAlong(-m_Up, downMove, hit, travelled))
    {
        flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
        return !Walkable(hit.normal);
    }
    return false;
}

PxControllerCollisionFlags ControllerImpl::move(const PxVec3& disp, float minDist, float, const PxControllerFilters& filters,
                                                const PxObstacleContext*)
{
    // The length must be finite too: the passes work with it.
    if (!disp.isFinite() || !Finite(disp.magnitude()) || !Finite(minDist))
    {
        PX_INVALID("PxController::move: the displacement (and its length) and the minimum distance must be finite");
        return 0;
    }
    MoveFilter filter(*this, m_Manager, filters);
    m_Filter = &filter;
    m_QueryData = PxQueryFilterData(filters.mFilterData ? *filters.mFilterData : PxFilterData(),
                                    (filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePOSTFILTER)) |
                                        PxQueryFlag::ePREFILTER);
    m_Hits.clear();

    Depenetrate();
    PxControllerCollisionFlags flags = 0;
    if (disp.magnitude() >= minDist)
    {
        const float vertical = disp.dot(m_Up);
        const PxVec3 side = disp - m_Up * vertical;
        const float stepUp = side.magnitude() > 0.0f ? m_StepOffset : 0.0f;
        const PxExtendedVec3 start = m_Position;
        const bool steep = Attempt(vertical, side, stepUp, flags);
        const double rise = (m_Position.x - start.x) * m_Up.x + (m_Position.y - start.y) * m_Up.y + (m_Position.z - start.z) * m_Up.z;
        if (steep && stepUp > 0.0f && rise > std::max(vertical, 0.0f) + 1e-4f)
        {
            // The step carried the capsule onto a slope too steep to stand
            // on: the move is done again without it.
            m_Position = start;
            m_Hits.clear();
            flags = 0;
            Attempt(vertical, side, 0.0f, flags);
        }
    }
    m_Filter = nullptr;
    SyncActor();

    std::vector<PendingHit> hits;
    hits.swap(m_Hits);
    PxUserControllerHitReport* report = m_Report;
    for (const PendingHit& h : hits)
    {
        if (!report)
            break;
        if (ControllerImpl* other = m_Manager.ControllerOf(h.hit.actor))
        {
            PxControllersHit c;
            c.controller = this;
            c.worldPos = PxExtendedVec3(h.hit.position.x, h.hit.position.y, h.hit.position.z);
            c.worldNormal = h.hit.normal;
            c.dir = h.dir;
            c.length = h.length;
            c.other = other;
            report->onControllerHit(c);
            continue;
        }
        PxControllerShapeHit s;
        s.controller = this;
        s.worldPos = PxExtendedVec3(h.hit.position.x, h.hit.position.y, h.hit.position.z);
        s.worldNormal = h.hit.normal;
        s.dir = h.dir;
        s.length = h.length;
        s.shape = h.hit.shape;
        s.actor = h.hit.actor;
        s.triangleIndex = h.hit.faceIndex;
        report->onShapeHit(s);
    }
    return flags;
}

ManagerImpl::~ManagerImpl()
{
    for (ControllerImpl* c : m_Controllers)
        delete c;
}

void ManagerImpl::release()
{
    delete this;
}

PxController* ManagerImpl::getController(PxU32 index)
{
    return index < m_Controllers.size() ? m_Controllers[index] : nullptr;
}

void ManagerImpl::Forget(ControllerImpl* c)
{
    m_Controllers.erase(std::remove(m_Controllers.begin(), m_Controllers.end(), c), m_Controllers.end());
    m_ByActor.erase(c->getActor());
}

PxController* ManagerImpl::createController(const PxControllerDesc& desc)
{
    if (desc.getType() != PxControllerShapeType::eCAPSULE || !desc.isValid())
    {
        PX_INVALID("PxControllerManager::createController: the description is not valid");
        return nullptr;
    }
    const PxCapsuleControllerDesc& capsule = static_cast<const PxCapsuleControllerDesc&>(desc);
    const PxVec3 up = Normalized(desc.upDirection);
    const PxTransform pose(PxVec3(static_cast<float>(desc.position.x), static_cast<float>(desc.position.y),
                                  static_cast<float>(desc.position.z)),
                           UprightRotation(up));
    PxRigidDynamic* actor = internal::NewRigidDynamic(pose);
    if (!actor)
        return nullptr;
    actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxShape* shape = actor->createShape(PxCapsuleGeometry(capsule.radius, capsule.height * 0.5f), *desc.material);
    if (!shape)
    {
        actor->release();
        return nullptr;
    }
    m_Scene.addActor(*actor);
    ControllerImpl* c = new ControllerImpl(*this, capsule, *actor, *shape);
    actor->userData = nullptr;
    m_Controllers.push_back(c);
    m_ByActor[actor] = c;
    return c;
}
} // namespace

bool PxControllerDesc::isValid() const
{
    return Finite(scaleCoeff) && scaleCoeff >= 0.0f && Finite(volumeGrowth) && volumeGrowth >= 1.0f && Finite(density) &&
           density >= 0.0f && Finite(slopeLimit) && slopeLimit >= 0.0f && Finite(stepOffset) && stepOffset >= 0.0f &&
           Finite(contactOffset) && contactOffset > 0.0f && material != nullptr && position.isFinite() && upDirection.isFinite() &&
           upDirection.magnitudeSquared() > 0.0f;
}

bool PxCapsuleControllerDesc::isValid() const
{
    if (!PxControllerDesc::isValid() || mType != PxControllerShapeType::eCAPSULE)
        return false;
    if (!Finite(radius) || !(radius > 0.0f) || !Finite(height) || !(height > 0.0f))
        return false;
    return stepOffset <= height + 2.0f * radius;
}

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    return new ManagerImpl(scene);
}
} // namespace physx

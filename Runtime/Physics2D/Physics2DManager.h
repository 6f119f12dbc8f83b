#pragma once

// The 2D physics module's manager and its world state: one solver world with
// a static ground body, the collision listener and the contact filter.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics2D/RaycastHit2D.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Settings/ModuleInterfaces.h"

class b2Body;
class b2World;
class Effector2D;
class Joint2D;

/// The module's interface object, registered with SetIPhysics2D. It carries
/// the update lists through which rigidbodies, effectors and breakable joints
/// take part in the fixed step.
class Physics2DManager : public IPhysics2D
{
public:
    enum { kRigidbodyDepthLists = 64 };
    /// The most velocity or position iterations one step runs, whatever the settings hold.
    enum { kMaxStepIterations = 1000 };

    Physics2DManager();
    ~Physics2DManager() override;

    /// One fixed step: effectors, interpolation start poses, the solver step,
    /// the pose write-back, joint breaks and collision reports.
    void FixedUpdate() override;
    /// Per-frame movement of interpolating and extrapolating bodies between fixed steps.
    void DynamicUpdate() override;

    /// Lets the collider classes receive kTransformChanged (or not) and stores the flag.
    void SetTransformMessageEnabled(bool enabled);
    bool GetTransformMessageEnabled() const { return m_TransformMessageEnabled; }

    /// Appends the rigidbody to the depth list of its transform (at most 63).
    void AddRigidbodyUpdates(Rigidbody2D* body);
    void RemoveRigidbodyUpdates(Rigidbody2D* body);
    void AddEffectorUpdates(Effector2D* effector);
    void RemoveEffectorUpdates(Effector2D* effector);
    void AddJointBreakLimitUpdates(Joint2D* joint);
    void RemoveJointBreakLimitUpdates(Joint2D* joint);

    /// Keeps (or stops keeping) the two colliders from touching; a null collider or a collider with itself does nothing.
    void IgnoreCollision(Collider2D* collider1, Collider2D* collider2, bool ignore);
    bool GetIgnoreCollision(Collider2D* collider1, Collider2D* collider2) const;
    /// Forgets every ignored pair that holds the collider.
    void DestroyColliderIgnoreCollisions(Collider2D* collider);
    /// Changes the layer matrix and refilters the non-static bodies on either layer.
    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    size_t GetIgnoredPairCount() const { return m_IgnoredPairs.size(); }

    // The collision listener's pair bookkeeping.
    void SetColliderCollisions(Collider2D* collider, Collision2D::ContactMode mode);
    void DestroyColliderCollisions(Collider2D* collider);
    void DestroyRigidbodyCollisions(Rigidbody2D* rigidbody);
    bool IsTouching(Collider2D* collider, Collider2D* other) const;
    bool IsTouchingLayers(Collider2D* collider, int layerMask) const;
    MonoObject* ConvertCollision2DToScripting(void* collision) override;

    // Queries of the 2D world (Physics2DQueries.cpp, Physics2DShapeCasts.cpp).
    // Every query takes a layer mask and a depth range (the z of the colliders'
    // transforms, ends included); a hits buffer with its capacity max receives
    // the nearest hits, an array the whole result. Bad arguments (NaN, an
    // infinite start, a zero capacity) give 0 results.

    /// The hits along the ray from origin for distance (+infinity: 100000, and
    /// the fractions then are distances); force-start-check also reports the
    /// colliders holding the origin when the settings do not.
    int Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                float maxDepth, bool forceStartCheck, RaycastHit2D* hits, int max);
    /// As Raycast, adding to results (not emptied first); the array's count.
    int RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
                   float maxDepth, bool forceStartCheck, dynamic_array<RaycastHit2D>& results);
    int Linecast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                 bool forceStartCheck, RaycastHit2D* hits, int max);
    int LinecastAll(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                    bool forceStartCheck, dynamic_array<RaycastHit2D>& results);
    /// The colliders (lowest z first) whose shapes contain the point; the single forms the first or null.
    Collider2D* OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth);
    int OverlapPointAll(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                        dynamic_array<Collider2D*>& results);
    Collider2D* OverlapCircle(const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth);
    int OverlapCircleAll(const Vector2f& point, float radius, int layerMask, float minDepth, float maxDepth,
                         dynamic_array<Collider2D*>& results);
    /// The area between two opposite corners, in any order.
    Collider2D* OverlapArea(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth,
                            float maxDepth);
    int OverlapAreaAll(const Vector2f& pointA, const Vector2f& pointB, int layerMask, float minDepth, float maxDepth,
                       dynamic_array<Collider2D*>& results);
    /// The colliders a 3D ray passes through where it crosses their planes,
    /// nearest in depth first; distance and fraction are the ray parameter / distance.
    int GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                           RaycastHit2D* hits, int max);
    int GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask,
                              dynamic_array<RaycastHit2D>& results);
    /// The first 3D-ray intersection, if any.
    bool Raycast(const Ray& ray, float distance, int layerMask, RaycastHit2D& hit) override;
    /// The hit collider's rigidbody's game object, else its own; null without a collider.
    Orvel::GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& hit) override;
    /// True when the world holds not a single fixture in its broad phase.
    bool HoldsNothingToHit() override;
    /// A circle swept from origin along direction for distance: the colliders
    /// it touches in order of fraction (radius 0.0001 or less: none).
    int CircleCast(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                   float minDepth, float maxDepth, RaycastHit2D* hits, int max);
    int CircleCastAll(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                      float minDepth, float maxDepth, dynamic_array<RaycastHit2D>& results);
    /// A box of size turned by angle degrees, swept as CircleCast.
    int BoxCast(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction, float distance,
                int layerMask, float minDepth, float maxDepth, RaycastHit2D* hits, int max);
    int BoxCastAll(const Vector2f& origin, const Vector2f& size, float angle, const Vector2f& direction,
                   float distance, int layerMask, float minDepth, float maxDepth, dynamic_array<RaycastHit2D>& results);
    /// A circle cast per ray (from.xy toward to.xy, the ray's radius, max 1);
    /// writes from results' first element on, stopping after the result at
    /// position limit or when results is full; the count written.
    int BatchIntersect(const dynamic_array<BatchedRaycast, 4>& rays, dynamic_array<BatchedRaycastResult, 4>& results,
                       unsigned int layerMask, int limit) override;

    /// Takes a collider's fixture that the solver cannot destroy while it steps
    /// (the collider went inside a contact callback): the fixture stops naming
    /// its collider, so later callbacks skip it, and is destroyed when the
    /// step of FixedUpdate is over.
    void DestroyFixtureAfterStep(b2Fixture* fixture);
    /// The same for a rigid body's solver body (the Rigidbody2D went inside a
    /// callback of the step): it stops naming its component at once and
    /// leaves the world, with what is still attached to it, when the step is over.
    void DestroyBodyAfterStep(b2Body* body);

    bool IsInterpolationListDirty() const { return m_InterpolationListDirty; }
    const dynamic_array<int>& GetColliderClassIDs() const { return m_ColliderClassIDs; }

private:
    /// Sets or clears kTransformChanged for every collider class (and Rigidbody2D when asked).
    void SetTransformMessages(bool enabled, bool includingRigidbodies);
    void WriteBackPoses();
    /// Whether any body is filed in the depth lists.
    bool HasBodies() const;
    void BreakJoints(float fixedDeltaTime);
    void DestroyFixturesLeftByTheStep();

    List<ListNode<Rigidbody2D> > m_RigidbodyDepthLists[kRigidbodyDepthLists];
    mutable bool m_BodiesMayBeFiled = false;  // cleared by HasBodies when it finds none
    List<ListNode<Effector2D> > m_EffectorList;
    List<ListNode<Joint2D> > m_JointBreakList;
    List<ListNode<RigidbodyMovementState2D> > m_InterpolationList;
    dynamic_array<int> m_ColliderClassIDs;
    dynamic_array<b2Fixture*> m_FixturesAfterStep;
    dynamic_array<b2Body*> m_BodiesAfterStep;
    typedef google::dense_hash_map<Collider2D::ColliderPair, uint32_t, Collider2D::ColliderPairHashFunctor,
                                   std::equal_to<Collider2D::ColliderPair>,
                                   stl_allocator<std::pair<const Collider2D::ColliderPair, uint32_t>, kMemSTL, 16> >
        IgnoredPairs;
    IgnoredPairs m_IgnoredPairs;
    bool m_TransformMessageEnabled;
    bool m_InterpolationListDirty;
};

/// The global world state. The accessors below answer null while it is absent.
struct Physics2DState
{
    Physics2DManager* m_Manager;
    b2World* m_World;
    b2Body* m_GroundBody;
    CollisionListener2D m_CollisionListener;
    ContactFilter2D m_ContactFilter;

    void Initialize();
    void CreateWorld(const Vector2f& gravity);
    /// Replaces a world that holds nothing but the bare ground body by one
    /// with the settings' gravity; any other world is kept.
    void RecreateWorld();
    void DestroyWorld();
    void Cleanup();
};

void InitializePhysicsManager2D();
void CleanupPhysicsManager2D();
void RecreatePhysicsWorld2D();
b2World* GetPhysicsWorld2D();
b2Body* GetPhysicsGroundBody2D();
Physics2DManager* GetPhysicsManager2D();
/// The world state's collision listener; null while there is no state.
CollisionListener2D* GetCollisionListener2D();

/// The rotation whose twist about the world Z axis is angle (radians) and whose
/// tilt about X and Y is rotation's: Rz(angle - twist) applied after rotation.
Quaternionf RotationWithTwistAboutZ(const Quaternionf& rotation, float angle);

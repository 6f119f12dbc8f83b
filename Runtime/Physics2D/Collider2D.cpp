/*
 * Keeps a collider's solver fixtures in step with its component, its transform and the rigidbody
 * it belongs to. RecreateCollider is the hub: it wakes the neighbours, runs Cleanup and calls the
 * subclass's CreateInternal, which uses CalculateColliderTransformation to find the body and
 * matrix and FinalizeCreate to make the fixtures. FinalizeCreate also records the matrix and body
 * scale, and TransformChanged compares against them to decide whether a rebuild is due. Material
 * and density changes are written into the live fixtures instead. Game object messages arrive
 * through the static handlers that InitializeClass registers.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2Shape.h"

namespace
{
const float kMaxDensity = 1000000.0f;
const TransferMetaFlags kHiddenFlags = (TransferMetaFlags)1;
const TransferMetaFlags kAlignFlags = (TransferMetaFlags)0x4000;
/// Change bits of kTransformChanged.
enum { kPositionChanged = 0x1, kRotationChanged = 0x2, kScaleChanged = 0x8, kParentingChanged = 0x20 };
/// Awake modes that rebuild the fixtures.
enum { kInstantiateMode = 0x4, kPreserveContactsMode = 0x10 };

// Accepts null, so callers may pass the result of GetAttachedBody directly.
void WakeBody(b2Body* body)
{
    if (body != nullptr && !body->IsAwake())
        body->SetAwake(true);
}

/// The inverse of a rotation's twist about Z: Rz(-angle).
Quaternionf InverseTwistAboutZ(const Quaternionf& rotation, float& angle)
{
    // A solver body turns about Z only, so just that part of the rotation is taken out and any
    // tilt about X or Y stays in the collider's matrix. The sign flip picks the equal quaternion
    // with w >= 0, which keeps the angle within -pi to pi. For z = w = 0.7071 the angle is pi/2
    // and the result has z = -0.7071, w = 0.7071.
    float z = rotation.z, w = rotation.w;
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    angle = 2.0f * std::atan2(z, w);
    const float half = angle * 0.5f;
    return Quaternionf(-0.0f, -0.0f, -std::sin(half), std::cos(half));
}

/// The exact Rigidbody2D of the game object when it can carry fixtures.
Rigidbody2D* QualifyingRigidbody(const Orvel::GameObject& go, Rigidbody2D* ignore)
{
    Rigidbody2D* body = static_cast<Rigidbody2D*>(go.QueryComponentExactTypeImplementation(ClassTraits_Rigidbody2D::kClassID));
    // The ignore argument lets a caller build fixtures as if that rigidbody were not there. An
    // inactive object or a rigidbody without a solver body is passed over too.
    if (body == nullptr || body == ignore || !go.IsActive() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

Effector2D* FindEffector(const Orvel::GameObject& go)
{
    return static_cast<Effector2D*>(go.QueryComponentImplementation(ClassTraits_Effector2D::kClassID));
}

// This and the next three functions have the signature that the message system calls; they cast
// the receiver back to the collider and forward the message.
void OnTransformChanged(void* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->TransformChanged(data.GetInt());
}

void OnLayerChanged(void* receiver, int, MessageData&)
{
    static_cast<Collider2D*>(receiver)->LayerChanged();
}

void OnDidAddComponent(void* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->OnAddComponent(data.GetData<Orvel::Component>());
}

void OnDidRemoveComponent(void* receiver, int, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->OnRemoveComponent(data.GetData<Orvel::Component>());
}
}

// Puts the lower instance ID first, so a pair is the same key in either order: IDs 9 and 4 are
// stored as 4, 9. If one side is null, the order is left as given.
Collider2D::ColliderPair::ColliderPair(Collider2D* a, Collider2D* b)
{
    const bool swap = a != nullptr && b != nullptr && b->GetInstanceID() < a->GetInstanceID();
    first = swap ? b : a;
    second = swap ? a : b;
}

uint32_t Collider2D::ColliderPairHashFunctor::Hash(int firstInstanceID, int secondInstanceID)
{
    // Unsigned arithmetic is needed here because the sums and shifts are meant to wrap on
    // overflow. The two IDs are mixed differently, so swapping them changes the result; the
    // ordering in ColliderPair is what makes the hash independent of argument order.
    const uint32_t a = (uint32_t)firstInstanceID, b = (uint32_t)secondInstanceID;
    uint32_t g = a + (a << 12) + 0x7ed55d16u;
    g = g ^ b ^ (g >> 19) ^ 0xc761c23cu;
    const uint32_t m = g + (g << 5);
    return (m + 0xe9f8cc1du) ^ ((m << 9) + 0xaccf6200u);
}

size_t Collider2D::ColliderPairHashFunctor::operator()(const ColliderPair& pair) const
{
    // The empty and deleted keys hold no colliders to ask.
    if (pair.first == nullptr || pair.first == reinterpret_cast<Collider2D*>(~(uintptr_t)0))
        return 0;
    return Hash(pair.first->GetInstanceID(), pair.second->GetInstanceID());
}

// The zero body scale differs from the usual scale of 1, so a transform change before the first
// build is not mistaken for no change.
Collider2D::Collider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Offset(0.0f, 0.0f)
    , m_Density(1.0f)
    , m_IsTrigger(false)
    , m_UsedByEffector(false)
    , m_ErrorState(kErrorNone)
    , m_Shapes(kMemPhysics)
    , m_BodyScale(0.0f, 0.0f, 0.0f)
    , m_Effector(nullptr)
{
    m_ColliderTransformation.SetIdentity();
}

Collider2D::~Collider2D()
{
}

void Collider2D::InitializeClass()
{
    const int classID = ClassTraits_Collider2D::kClassID;
    // Registered for the base class ID; the handlers cast to Collider2D, so they need nothing from
    // a subclass.
    Orvel::GameObject::RegisterMessageHandler(classID, kTransformChanged, &OnTransformChanged, MessageData::kInt);
    Orvel::GameObject::RegisterMessageHandler(classID, kLayerChanged, &OnLayerChanged, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidAddComponent, &OnDidAddComponent, ClassTraits_Component::kClassID);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidRemoveComponent, &OnDidRemoveComponent,
                                              ClassTraits_Component::kClassID);
}

bool Collider2D::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

// Changes the fields only; existing fixtures keep their values until they are updated or rebuilt.
void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Density = std::min(std::max(m_Density, 0.0f), kMaxDensity);
    if (!IsFinite(m_Offset.x) || !IsFinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!IsGameObjectActive())
        return;
    // Other modes keep the fixtures as they are and only look up the effector again.
    if (mode == kDefaultAwakeFromLoad || (mode & (kInstantiateMode | kPreserveContactsMode)) != 0)
    {
        RecreateCollider((mode & kPreserveContactsMode) != 0, nullptr);
        // Fetched after the rebuild, which may have moved the fixtures to another body. A
        // non-static body that belongs to a rigidbody is then woken, so that it reacts to the new
        // shape.
        b2Body* body = GetAttachedBody();
        if (body != nullptr && body->GetType() != b2_staticBody && body->GetUserData() != nullptr)
            static_cast<Rigidbody2D*>(body->GetUserData())->SetSleeping(false);
    }
    m_Effector = FindEffector(GetGameObject());
}

void Collider2D::AddToManager()
{
    // AwakeFromLoad may have built the fixtures already; building again would add a second set.
    if (m_Shapes.empty())
        CreateInternal(nullptr);
}

void Collider2D::RemoveFromManager()
{
    Cleanup(false);
}

void Collider2D::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Cleanup runs first because it still updates this collider's collision records, which the
    // manager calls below then remove along with its ignored pairs.
    Cleanup(false);
    if (Physics2DManager* manager = GetPhysicsManager2D())
    {
        manager->DestroyColliderCollisions(this);
        manager->DestroyColliderIgnoreCollisions(this);
    }
}

// Answers from the body the fixtures really sit on, and searches only if that gives no moving body
// and the caller asked for it. The search takes the object's own rigidbody, then the nearest
// ancestor's. It looks for the component alone and does not check that it is active or has a
// solver body.
Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    b2Body* body = GetAttachedBody();
    if (body != nullptr && body->GetType() != b2_staticBody)
        return static_cast<Rigidbody2D*>(body->GetUserData());
    if (!search || GetGameObjectPtr() == nullptr)
        return nullptr;
    const int rigidbodyClass = ClassTraits_Rigidbody2D::kClassID;
    if (Orvel::Component* own = GetGameObject().QueryComponentExactTypeImplementation(rigidbodyClass))
        return static_cast<Rigidbody2D*>(own);
    const Transform* transform = GetGameObject().QueryComponentTransform();
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        if (Orvel::Component* found = parent->GetGameObject().QueryComponentExactTypeImplementation(rigidbodyClass))
            return static_cast<Rigidbody2D*>(found);
    }
    return nullptr;
}

b2Body* Collider2D::GetAttachedBody() const
{
    // FinalizeCreate puts all fixtures of one build on the same body, so the first can answer for
    // them all.
    return m_Shapes.empty() ? nullptr : m_Shapes[0]->GetBody();
}

void Collider2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    if (m_Material == material)
        return;
    m_Material = material;
    UpdateColliderMaterialState();
}

void Collider2D::UpdateColliderMaterialState()
{
    if (m_Shapes.empty())
        return;
    float friction, restitution;
    GetColliderMaterialState(friction, restitution);
    // Friction and bounciness can be changed on a live fixture, which spares a rebuild.
    for (b2Fixture* fixture : m_Shapes)
    {
        fixture->friction = friction;
        fixture->restitution = restitution;
    }
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (m_IsTrigger == trigger)
        return;
    m_IsTrigger = trigger;
    // The sensor flag is given to a fixture when FinalizeCreate creates it, so the change takes a
    // rebuild.
    RecreateCollider(true, nullptr);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    if (SqrMagnitude(offset - m_Offset) <= Vector2f::epsilon * Vector2f::epsilon)
        return;
    m_Offset = offset;
    RecreateCollider(true, nullptr);
}

void Collider2D::SetDensity(float density)
{
    b2Body* body = GetAttachedBody();
    Rigidbody2D* rigidbody =
        body != nullptr && body->GetType() != b2_staticBody ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
    // Without auto mass the fixtures are built with density 1 whatever m_Density holds, so the
    // value is refused with a warning and not stored.
    if (rigidbody == nullptr || !rigidbody->m_UseAutoMass)
    {
        DebugStringToFile("Density cannot be set on the collider unless it is attached to a rigid-body that is using auto-mass.",
                          0, __FILE__, __LINE__, kLogModeWarning, GetInstanceID());
        return;
    }
    m_Density = std::min(std::max(density, 0.0f), kMaxDensity);
    for (b2Fixture* fixture : m_Shapes)
        fixture->density = m_Density;
    // Box2D does not recompute a body's mass when a fixture's density changes; without this call
    // the old mass would stay in use.
    body->ResetMassData();
    WakeBody(body);
}

// Passing null selects the plain density of 1. The body's mass is not recomputed here, so the
// caller has to reset the mass data for the new density to count.
void Collider2D::UpdateColliderDensityState(Rigidbody2D* rigidbody)
{
    const float density = rigidbody != nullptr && rigidbody->m_UseAutoMass ? m_Density : 1.0f;
    for (b2Fixture* fixture : m_Shapes)
        fixture->density = density;
}

void Collider2D::RecreateCollider(bool preserveContacts, Rigidbody2D* ignoreRigidbody)
{
    // Has to come before Cleanup, since the contacts vanish with the fixtures. A body asleep on
    // top of this collider would otherwise stay hanging when the shape changes or goes.
    if (!m_Shapes.empty() && m_Shapes[0]->GetBody() != nullptr)
        WakeAllBodyContacts();
    if (IsGameObjectActive())
    {
        // Contacts are marked for re-creation only if new fixtures are about to follow; a disabled
        // collider gives them up.
        Cleanup(GetEnabled() && preserveContacts);
        if (GetEnabled())
            CreateInternal(ignoreRigidbody);
    }
    else
        Cleanup(false);
}

// Removes all fixtures and returns the collider to its unbuilt state. With no fixtures it only
// clears the error state and the matrix.
void Collider2D::Cleanup(bool preserveContacts)
{
    if (!m_Shapes.empty())
    {
        Physics2DManager* manager = GetPhysicsManager2D();
        // Tells the manager, before the fixtures go, whether the collisions of this collider are
        // to be carried over to a rebuilt one or ended.
        if (manager != nullptr)
            manager->SetColliderCollisions(this, preserveContacts ? Collision2D::kContactRecreate : Collision2D::kContactNone);
        b2Body* body = m_Shapes[0]->GetBody();
        if (body->GetWorld()->IsLocked())
        {
            // Inside a contact callback of the step the solver destroys no
            // fixture: the manager does it when the step is over.
            for (b2Fixture* fixture : m_Shapes)
            {
                if (manager != nullptr)
                    manager->DestroyFixtureAfterStep(fixture);
                else
                    fixture->userData = nullptr;
            }
        }
        else if (body->GetType() != b2_staticBody)
        {
            for (b2Fixture* fixture : m_Shapes)
                body->DestroyFixture(fixture, false);
            // Recomputed once after the whole set is gone, so the body does not keep the mass of
            // the removed shapes. The static branch leaves this out, as a static body has no mass.
            body->ResetMassData();
        }
        else
        {
            for (b2Fixture* fixture : m_Shapes)
                fixture->GetBody()->DestroyFixture(fixture, false);
        }
        // The pointers are dropped even if destruction was put off until after the step, so
        // nothing here touches those fixtures again.
        m_Shapes.clear_dealloc();
    }
    m_ErrorState = kErrorNone;
    m_ColliderTransformation.SetIdentity();
}

// Chooses the body that carries the fixtures and the matrix from collider space to that body's
// space. The object's own rigidbody comes first, then the nearest qualifying ancestor, then the
// shared ground body. TransformChanged runs the same calculation to detect changes, so both must
// agree.
void Collider2D::CalculateColliderTransformation(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* ignoreRigidbody) const
{
    const Transform& transform = GetGameObject().GetComponentTransform();
    if (Rigidbody2D* own = QualifyingRigidbody(GetGameObject(), ignoreRigidbody))
    {
        Matrix4x4f world = transform.GetLocalToWorldMatrix();
        // The object and its body share a position, so the translation is cleared. Taking out the
        // turn about Z then leaves scale and tilt: an object scaled by 2 and turned 90 degrees
        // yields a plain scale of 2.
        world.Get(0, 3) = world.Get(1, 3) = world.Get(2, 3) = 0.0f;
        float angle;
        Matrix4x4f inverse;
        inverse.SetTR(Vector3f(0.0f, 0.0f, 0.0f), InverseTwistAboutZ(transform.GetRotation(), angle));
        MultiplyMatrices4x4(&inverse, &world, &matrix);
        body = own->GetBody();
        return;
    }
    for (const Transform* ancestor = transform.GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        Rigidbody2D* found = QualifyingRigidbody(ancestor->GetGameObject(), ignoreRigidbody);
        if (found == nullptr)
            continue;
        // The ancestor's position and turn about Z are undone, but its scale stays in the matrix,
        // because a solver body has none and the shape must carry it.
        const Matrix4x4f world = transform.GetLocalToWorldMatrix();
        float angle;
        const Quaternionf q = InverseTwistAboutZ(ancestor->GetRotation(), angle);
        const Vector3f p = ancestor->GetPosition();
        const float c = std::cos(angle), s = std::sin(angle);
        // The inverse translation is the negated position turned by -angle. For p = (3, 0, 0) and
        // an angle of pi/2 it is (0, 3, 0), which brings the ancestor's own position to the
        // origin.
        const Vector3f t(-(p.x * c + p.y * s), p.x * s - p.y * c, -p.z);
        Matrix4x4f inverse;
        inverse.SetTR(t, q);
        MultiplyMatrices4x4(&inverse, &world, &matrix);
        body = found->GetBody();
        return;
    }
    // Without a rigidbody the fixtures are placed by the plain world matrix, so a move of the
    // object means new fixtures.
    matrix = transform.GetLocalToWorldMatrix();
    body = GetPhysicsGroundBody2D();
}

// Gives subclasses a neutral starting point; FinalizeCreate later overwrites friction,
// restitution, density, sensor flag and user data. The filter values are Box2D's defaults, under
// which the bit test rejects no pair among these fixtures.
void Collider2D::InitializeDefaultFixtureDef(b2FixtureDef& definition)
{
    definition = b2FixtureDef();
    definition.friction = 0.2f;
    definition.restitution = 0.0f;
    definition.density = 0.0f;
    definition.isSensor = false;
    definition.userData = nullptr;
    definition.filter.categoryBits = 0x0001;
    definition.filter.maskBits = 0xFFFF;
    definition.filter.groupIndex = 0;
}

// Takes either one shape inside the definition, with a null list, or a list of shapes that each
// get a copy of the definition. A fixture that could not be created is left out of m_Shapes.
void Collider2D::FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body,
                                const dynamic_array<b2Shape*>* shapes)
{
    if (!IsGameObjectActive() || !GetEnabled() || body == nullptr)
        return;
    GetColliderMaterialState(definition.friction, definition.restitution);
    Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(body->GetUserData());
    // Only auto mass uses the collider's own density. The ground body, like any body without a
    // rigidbody, gets 1.
    definition.density = rigidbody != nullptr && rigidbody->m_UseAutoMass ? m_Density : 1.0f;
    // Leads from a solver fixture back to its collider.
    definition.userData = this;
    definition.isSensor = m_IsTrigger;
    if (shapes != nullptr)
    {
        m_Shapes.clear();
        for (b2Shape* shape : *shapes)
        {
            b2FixtureDef copy = definition;
            copy.shape = shape;
            if (b2Fixture* fixture = body->CreateFixture(&copy, false))
                m_Shapes.push_back(fixture);
        }
    }
    else if (b2Fixture* fixture = body->CreateFixture(&definition, true))
        m_Shapes.push_back(fixture);
    // Done after the last fixture is in place, so that one pass counts them all.
    body->ResetMassData();
    // Together with the body scale, the reference that TransformChanged measures later changes
    // against.
    m_ColliderTransformation = matrix;
    m_BodyScale = rigidbody != nullptr && rigidbody->GetGameObjectPtr() != nullptr
                      ? rigidbody->GetGameObject().GetComponentTransform().GetLocalScale()
                      : Vector3f(1.0f, 1.0f, 1.0f);
}

// Falls back in three steps: the collider's own material, the default material of the physics
// settings, then friction 0.4 without bounce.
void Collider2D::GetColliderMaterialState(float& friction, float& restitution) const
{
    if (PhysicsMaterial2D* material = m_Material)
    {
        friction = material->GetFriction();
        restitution = material->GetBounciness();
        return;
    }
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
    {
        if (PhysicsMaterial2D* material = settings->m_DefaultMaterial)
        {
            friction = material->GetFriction();
            restitution = material->GetBounciness();
            return;
        }
    }
    friction = 0.4f;
    restitution = 0.0f;
}

// Rebuilds only if the collider has changed relative to its body. A collider that moves with its
// rigidbody keeps the same matrix and costs no rebuild, while one on the ground body is rebuilt
// for each real move.
void Collider2D::TransformChanged(int changeMask)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // The manager can switch this reaction off for a time; nothing is queued, so changes reported
    // meanwhile are not replayed from here.
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetTransformMessageEnabled()))
        return;
    if ((changeMask & kParentingChanged) != 0)
    {
        b2Body* attached = GetAttachedBody();
        Rigidbody2D* current = attached != nullptr && attached->GetType() != b2_staticBody
                                   ? static_cast<Rigidbody2D*>(attached->GetUserData())
                                   : nullptr;
        // A new parent matters at once if it brings another rigidbody, since the fixtures then sit
        // on the wrong body. Otherwise the matrix test below decides.
        if (current != Rigidbody2D::FindRigidbody(GetGameObject(), nullptr))
        {
            RecreateCollider(true, nullptr);
            return;
        }
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(body, matrix, nullptr);
    Rigidbody2D* rigidbody = body != nullptr ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
    // Must be computed just as FinalizeCreate stores it, or each message would look like a change.
    const Vector3f scale = rigidbody != nullptr && rigidbody->GetGameObjectPtr() != nullptr
                               ? rigidbody->GetGameObject().GetComponentTransform().GetLocalScale()
                               : Vector3f(1.0f, 1.0f, 1.0f);
    // A collider whose last build failed has no matrix to compare with: any
    // change may make its shape buildable again.
    bool same = !(m_Shapes.empty() && m_ErrorState != kErrorNone) && CompareApproximately(scale, m_BodyScale);
    // Each matrix element may differ by 0.00001, so rounding in the transform chain does not set
    // off rebuilds. A position that shifts from 1 to 1.000001 passes as unchanged; 1.001 does not.
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix.m_Data[i] - m_ColliderTransformation.m_Data[i]) <= 1e-5f;
    if (same)
        return;
    // A message that reports reparenting alone does not rebuild here.
    if ((changeMask & (kScaleChanged | kPositionChanged | kRotationChanged)) != 0)
        RecreateCollider(true, nullptr);
}

void Collider2D::LayerChanged()
{
    RecalculateContacts();
}

void Collider2D::RecalculateContacts()
{
    if (m_Shapes.empty())
        return;
    for (b2Fixture* fixture : m_Shapes)
        fixture->Refilter();
    // The contacts are filtered again during a step, and a sleeping body could leave its own
    // unexamined.
    WakeBody(m_Shapes[0]->GetBody());
}

void Collider2D::WakeAllBodyContacts()
{
    b2Body* body = GetAttachedBody();
    if (body == nullptr)
        return;
    // Walks the contacts of the whole body, so neighbours that touch a different collider on it
    // are woken as well.
    for (b2ContactLink* link = body->GetContactList(); link != nullptr; link = link->next)
    {
        b2Contact* contact = link->contact;
        if ((contact->flags & b2Contact::keepDisabledFlag) != 0)
            continue;
        WakeBody(contact->GetFixtureA()->GetBody());
        WakeBody(contact->GetFixtureB()->GetBody());
    }
}

// One fixture containing the point is enough. An inactive object or a collider without fixtures
// contains nothing.
bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (!IsGameObjectActive() || m_Shapes.empty())
        return false;
    const b2Vec2 p(point.x, point.y);
    for (b2Fixture* fixture : m_Shapes)
    {
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), p))
            return true;
    }
    return false;
}

void Collider2D::GetAdjustedShapeAABB(const b2Shape* shape, int childIndex, const b2Transform& transform, b2AABB& box)
{
    shape->ComputeAABB(&box, transform, childIndex);
    // Box2D widens the boxes of edges and polygons by a thin skin radius, which is taken off again
    // so the bounds show the drawn shape. With a skin of 0.01, -1.01 to 1.01 becomes -1 to 1. A
    // circle keeps its radius, which is its real size.
    if (shape->GetType() == b2Shape::e_edge || shape->GetType() == b2Shape::e_polygon)
    {
        const b2Vec2 skin(shape->m_radius, shape->m_radius);
        box.lowerBound = box.lowerBound + skin;
        box.upperBound = box.upperBound - skin;
    }
}

AABB Collider2D::GetBounds() const
{
    const Vector3f position = GetGameObject().GetComponentTransform().GetPosition();
    // Without fixtures the bounds shrink to a point at the object's position.
    if (m_Shapes.empty())
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    b2AABB bounds;
    bool first = true;
    for (b2Fixture* fixture : m_Shapes)
    {
        const b2Shape* shape = fixture->GetShape();
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            GetAdjustedShapeAABB(shape, child, fixture->GetBody()->GetTransform(), box);
            // The first box is copied because bounds holds nothing usable yet; combining with it
            // would spoil the result.
            if (first)
                bounds = box;
            else
                bounds.Combine(box);
            first = false;
        }
    }
    const b2Vec2 center = bounds.GetCenter(), extents = bounds.GetExtents();
    // The solver has no depth, so z comes from the object and the extent along it is 0.
    return AABB(Vector3f(center.x, center.y, position.z), Vector3f(extents.x, extents.y, 0.0f));
}

bool Collider2D::IsTouching(Collider2D* other) const
{
    if (other == nullptr || other == this)
        return false;
    Physics2DManager* manager = GetPhysicsManager2D();
    // The cast is there because the manager takes a non-const collider. Without a manager nothing
    // counts as touching.
    return manager != nullptr && manager->IsTouching(const_cast<Collider2D*>(this), other);
}

bool Collider2D::IsTouchingLayers(int layerMask) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouchingLayers(const_cast<Collider2D*>(this), layerMask);
}

void Collider2D::OnAddComponent(Orvel::Component* component)
{
    // Keeps the cached effector current without a lookup for each use; components of other kinds
    // are ignored.
    if (component != nullptr && component->IsDerivedFrom(ClassTraits_Effector2D::kClassID))
        m_Effector = static_cast<Effector2D*>(component);
}

void Collider2D::OnRemoveComponent(Orvel::Component* component)
{
    // Clears the cache so that it does not point to an effector that has left the object.
    if (m_Effector != nullptr && component != nullptr && component->IsDerivedFrom(ClassTraits_Effector2D::kClassID))
        m_Effector = nullptr;
}

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The material is the one object reference this class adds, so a remap pass needs nothing
        // else from it.
        transfer.Transfer(m_Material, "m_Material");
        return;
    }
    transfer.Transfer(m_Density, "m_Density", kHiddenFlags);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector", kAlignFlags);
    // The two flags take a byte each, so the stream is padded before the offset's floats. The
    // order of these calls is the stored layout and has to stay as it is for existing data.
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
}

IMPLEMENT_OBJECT_CLASS(Collider2D, Collider2D)
IMPLEMENT_OBJECT_SERIALIZE(Collider2D)

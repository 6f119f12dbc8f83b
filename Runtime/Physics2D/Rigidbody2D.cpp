#include "Runtime/Physics2D/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
const float kRadiansToDegrees = 57.29578f;
/// The change bit of a new parent.
const int kParentingChanged = 0x20;

void OnRigidbodyTransformChanged(void* receiver, int /*messageID*/, MessageData& data)
{
    static_cast<Rigidbody2D*>(receiver)->TransformChanged(data.GetInt());
}

/// Rebuilds the active colliders of the game object and its descendants, so
/// that they move onto the nearest rigidbody's body.
void RecreateCollidersBelow(Transform& transform)
{
    Orvel::GameObject& go = transform.GetGameObject();
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Orvel::Component* component = go.GetComponentPtrAtIndex(i);
        if (component->IsDerivedFrom(ClassTraits_Collider2D::kClassID) && static_cast<Collider2D*>(component)->IsAddedToManager())
            static_cast<Collider2D*>(component)->RecreateCollider(true, nullptr);
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        RecreateCollidersBelow(transform.GetChild(i));
}

/// The twist about the world Z axis of a rotation (w made non-negative first).
float TwistAboutZ(const Quaternionf& rotation)
{
    Quaternionf q = rotation;
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return 2.0f * std::atan2(q.z, q.w);
}
}

RigidbodyMovementState2D::RigidbodyMovementState2D(Rigidbody2D* owner)
    : ListNode<RigidbodyMovementState2D>(this)
    , m_Owner(owner)
    , m_PreviousPosition(0.0f, 0.0f, 0.0f)
    , m_PreviousRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_WrittenPosition(0.0f, 0.0f, 0.0f)
    , m_WrittenRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_StepPosition(0.0f, 0.0f, 0.0f)
    , m_StepRotation(0.0f, 0.0f, 0.0f, 1.0f)
    , m_WritingTransform(false)
    , m_InterpolationSet(false)
{
}

void RigidbodyMovementState2D::SetInterpolationState()
{
    m_PreviousPosition = m_StepPosition;
    m_PreviousRotation = m_StepRotation;
    m_InterpolationSet = true;
}

void RigidbodyMovementState2D::ResetInterpolationState(bool resetPoses)
{
    m_InterpolationSet = false;
    if (resetPoses)
    {
        m_StepPosition = m_PreviousPosition = m_WrittenPosition;
        m_StepRotation = m_PreviousRotation = m_WrittenRotation;
    }
}

Rigidbody2D::Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_UseAutoMass(false)
    , m_DepthNode(this)
    , m_MovementState(this)
    , m_Body(nullptr)
    , m_Interpolate(kRigidbodyInterpolationNone2D)
{
}

Rigidbody2D::~Rigidbody2D()
{
    Cleanup();
}

void Rigidbody2D::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_Rigidbody2D::kClassID, kTransformChanged, &OnRigidbodyTransformChanged,
                                              MessageData::kInt);
}

void Rigidbody2D::Create()
{
    b2World* world = GetPhysicsWorld2D();
    if (m_Body != nullptr || world == nullptr)
        return;
    b2BodyDef definition;
    definition.type = b2_dynamicBody;
    if (GetGameObjectPtr() != nullptr)
    {
        const Transform& transform = GetGameObject().GetComponentTransform();
        const Vector3f position = transform.GetPosition();
        definition.position = b2Vec2(position.x, position.y);
        definition.angle = TwistAboutZ(transform.GetRotation());
        m_MovementState.m_WrittenPosition = m_MovementState.m_StepPosition = m_MovementState.m_PreviousPosition =
            position;
        m_MovementState.m_WrittenRotation = m_MovementState.m_StepRotation = m_MovementState.m_PreviousRotation =
            transform.GetRotation();
    }
    definition.userData = this;
    m_Body = world->CreateBody(&definition);
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->AddRigidbodyUpdates(this);
    if (GetGameObjectPtr() != nullptr && GetGameObject().QueryComponentTransform() != nullptr)
        RecreateCollidersBelow(GetGameObject().GetComponentTransform());
}

void Rigidbody2D::Cleanup()
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->RemoveRigidbodyUpdates(this);
    m_DepthNode.RemoveFromList();
    m_MovementState.RemoveFromList();
    if (m_Body != nullptr)
    {
        // The colliders on this body move to the next body up, or the ground body.
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        for (Collider2D* collider : colliders)
        {
            collider->RecreateCollider(true, this);
            if (collider->GetAttachedBody() == m_Body)
                collider->Cleanup(false);
        }
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->DestroyRigidbodyCollisions(this);
        if (b2World* world = GetPhysicsWorld2D())
            world->DestroyBody(m_Body);
        m_Body = nullptr;
    }
}

bool Rigidbody2D::GetSimulated() const
{
    return m_Body != nullptr && m_Body->IsActive();
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr)
        return Vector2f(0.0f, 0.0f);
    const b2Vec2& velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

float Rigidbody2D::GetAngularVelocity() const
{
    return m_Body != nullptr ? m_Body->GetAngularVelocity() * kRadiansToDegrees : 0.0f;
}

void Rigidbody2D::CorrectBodyState()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    m_Body->SetAngularVelocity(0.0f);
}

Rigidbody2D* Rigidbody2D::FindRigidbody(const Orvel::GameObject& gameObject, Rigidbody2D* ignore)
{
    const int classID = ClassTraits_Rigidbody2D::kClassID;
    Rigidbody2D* own = static_cast<Rigidbody2D*>(gameObject.QueryComponentExactTypeImplementation(classID));
    if (own != nullptr && own != ignore && gameObject.IsActive())
        return own;
    const Transform* transform = gameObject.QueryComponentTransform();
    for (const Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        const Orvel::GameObject& go = parent->GetGameObject();
        Rigidbody2D* found = static_cast<Rigidbody2D*>(go.QueryComponentExactTypeImplementation(classID));
        if (found != nullptr && found != ignore && go.IsActive())
            return found;
    }
    return nullptr;
}

int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& colliders) const
{
    if (m_Body == nullptr || m_Body->fixtureCount == 0)
        return 0;
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    found.reserve((size_t)m_Body->fixtureCount);
    for (b2Fixture* fixture = m_Body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
    {
        if (fixture->GetUserData() != nullptr)
            found.push_back(static_cast<Collider2D*>(fixture->GetUserData()));
    }
    std::sort(found.begin(), found.end());
    Collider2D** end = std::unique(found.begin(), found.end());
    colliders.insert(colliders.end(), found.begin(), end);
    return (int)(end - found.begin());
}

void Rigidbody2D::RecalculateContacts()
{
    if (m_Body == nullptr)
        return;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    if (GetAttachedColliders(colliders) == 0)
        return;
    for (Collider2D* collider : colliders)
    {
        if (collider->GetEnabled() && !collider->GetUsedByEffector() && collider->GetShapeCount() > 0)
            collider->RecalculateContacts();
    }
    m_Body->SetAwake(true);
}

void Rigidbody2D::SetSleeping(bool sleeping)
{
    if (m_Body != nullptr)
        m_Body->SetAwake(!sleeping);
}

void Rigidbody2D::TransformChanged(int changeMask)
{
    if (m_Body == nullptr)
        return;
    Physics2DManager* manager = GetPhysicsManager2D();
    if (manager != nullptr && !manager->GetTransformMessageEnabled() && m_MovementState.m_WritingTransform)
        return;
    if ((changeMask & kParentingChanged) != 0 && manager != nullptr)
        manager->AddRigidbodyUpdates(this);
}

IMPLEMENT_OBJECT_CLASS(Rigidbody2D, Rigidbody2D)

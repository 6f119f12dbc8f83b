#pragma once

// The base of the 2D collider components: the fixtures a collider owns on the
// nearest rigidbody's body (or the ground body), their placement, material,
// density and trigger flag, and their re-creation when any of these change.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2AABB;
struct b2FixtureDef;
struct b2Transform;
class Effector2D;
class PhysicsMaterial2D;
class Rigidbody2D;

/// Class 53 (abstract).
class Collider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// The error states of the last build.
    enum { kErrorNone = 0, kErrorNoShape = 1, kErrorDroppedPieces = 2 };

    Collider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Collider2D() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(Orvel::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    /// Builds the fixtures of the concrete shape (nothing unless the game object is active).
    virtual void CreateInternal(Rigidbody2D* ignoreRigidbody) { (void)ignoreRigidbody; }

    /// The rigidbody the fixtures sit on; without fixtures null, or with search
    /// the own game object's or the nearest ancestor's exact Rigidbody2D.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    b2Body* GetAttachedBody() const;

    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    void UpdateColliderMaterialState();
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset);
    float GetDensity() const { return m_Density; }
    /// Only with an auto-mass rigidbody; else a warning and no change.
    void SetDensity(float density);
    void UpdateColliderDensityState(Rigidbody2D* rigidbody);
    int GetErrorState() const { return m_ErrorState; }
    int GetShapeCount() const { return (int)m_Shapes.size(); }
    b2Fixture* GetShape(int index) const { return m_Shapes[index]; }
    Effector2D* GetEffector() const { return m_Effector; }
    const Matrix4x4f& GetColliderTransformation() const { return m_ColliderTransformation; }

    void RecreateCollider(bool preserveContacts, Rigidbody2D* ignoreRigidbody);
    void Cleanup(bool preserveContacts);
    /// The body the fixtures go on and the collider-to-body matrix.
    void CalculateColliderTransformation(b2Body*& body, Matrix4x4f& matrix, Rigidbody2D* ignoreRigidbody) const;
    /// Creates the fixtures from the definition: one per listed shape, or one
    /// from the definition's own shape without a list.
    void FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body,
                        const dynamic_array<b2Shape*>* shapes);
    void GetColliderMaterialState(float& friction, float& restitution) const;

    void TransformChanged(int changeMask);
    void LayerChanged();
    void RecalculateContacts();
    void WakeAllBodyContacts();

    bool OverlapPoint(const Vector2f& point) const;
    AABB GetBounds() const;
    static void GetAdjustedShapeAABB(const b2Shape* shape, int childIndex, const b2Transform& transform, b2AABB& box);
    bool IsTouching(Collider2D* other) const;
    bool IsTouchingLayers(int layerMask) const;
    void OnAddComponent(Orvel::Component* component);
    void OnRemoveComponent(Orvel::Component* component);

    /// The key of a pair of colliders: the one with the smaller instance ID first.
    struct ColliderPair
    {
        Collider2D* first;
        Collider2D* second;
        ColliderPair() : first(nullptr), second(nullptr) {}
        ColliderPair(Collider2D* a, Collider2D* b);
        bool operator==(const ColliderPair& other) const { return first == other.first && second == other.second; }
    };
    /// The hash of a pair key from its colliders' instance IDs.
    struct ColliderPairHashFunctor
    {
        static uint32_t Hash(int firstInstanceID, int secondInstanceID);
        size_t operator()(const ColliderPair& pair) const;
    };

    /// The fixture definition every concrete collider starts from.
    static void InitializeDefaultFixtureDef(b2FixtureDef& definition);
    /// Maps a collider-space point through a collider-to-body matrix.
    static Vector2f MapPoint(const Matrix4x4f& matrix, float x, float y)
    {
        return Vector2f(matrix.Get(0, 0) * x + matrix.Get(0, 1) * y + matrix.Get(0, 3),
                        matrix.Get(1, 0) * x + matrix.Get(1, 1) * y + matrix.Get(1, 3));
    }

protected:
    /// The game object exists and is active.
    bool IsGameObjectActive() const;
    void SetErrorState(int state) { m_ErrorState = state; }

    PPtr<PhysicsMaterial2D> m_Material;
    Vector2f m_Offset;
    float m_Density;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    int32_t m_ErrorState;
    dynamic_array<b2Fixture*> m_Shapes;
    Matrix4x4f m_ColliderTransformation;
    Vector3f m_BodyScale;
    Effector2D* m_Effector;
};

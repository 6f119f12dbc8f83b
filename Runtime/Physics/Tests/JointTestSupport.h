#pragma once

// Fixtures of the joint tests: game objects with bodies, joints added as the
// engine adds components, and small look-ups.

#include <cmath>
#include <cstring>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/Tests/PhysicsMessageTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

template<class Base>
class JointFixture : public Base
{
protected:
    /// An active game object at position with a rigid body.
    Orvel::GameObject& BodyObject(const char* name, const Vector3f& position)
    {
        Orvel::GameObject& go = this->NewGameObject(name);
        go.GetComponentTransform().SetPosition(position);
        this->AddBody(go);
        return go;
    }
    template<class T>
    T& AddJoint(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponentUnchecked(go, T::GetClassIDStatic(), nullptr, nullptr));
    }
    static Rigidbody* OwnBody(Orvel::GameObject& go)
    {
        return static_cast<Rigidbody*>(go.QueryComponentExactTypeImplementation(ClassTraits_Rigidbody::kClassID));
    }
    void SetUp() override
    {
        Base::SetUp();
        physx::fake::ClearJointCalls();
    }
};

typedef JointFixture<PhysicsTest> JointComponentTest;
typedef JointFixture<PhysicsMessageTest> JointMessageTest;
typedef JointFixture<PhysicsMessageBulletTest> JointMessageBulletTest;

inline Quaternionf AxisAngleQuaternion(const Vector3f& unitAxis, float degrees)
{
    const float h = degrees * 3.1415927f / 360.0f;
    return Quaternionf(unitAxis.x * std::sin(h), unitAxis.y * std::sin(h), unitAxis.z * std::sin(h), std::cos(h));
}

/// The child of node named name, or a null iterator.
inline TypeTreeIterator FindJointTreeChild(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    return TypeTreeIterator();
}

#pragma once

// The 2D joint components' tests: the collider fixture's world and helpers,
// bodies made by a rigidbody on a game object, joints added as components
// (reset, then awake as added), and the stored forms of a joint.

#include <cstdint>
#include <cstring>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/FixedJoint2D.h"
#include "Runtime/Physics2D/FrictionJoint2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/RelativeJoint2D.h"
#include "Runtime/Physics2D/TargetJoint2D.h"
#include "Runtime/Physics2D/Tests/Collider2DTestSupport.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

class Joint2DTest : public Collider2DTest
{
protected:
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        Collider2DTest::TearDown();
    }

    /// A game object at position (angle in radians about z) with a rigidbody,
    /// its body and a circle collider of radius 0.5 giving it mass and inertia.
    Rigidbody2D& NewBody(const char* name, const Vector3f& position, float angle = 0.0f)
    {
        Orvel::GameObject& go = NewObject(name, position);
        Rigidbody2D& body = AddRigidbody(go);
        AddCollider<CircleCollider2D>(go);
        if (angle != 0.0f)
            body.GetBody()->SetTransform(body.GetBody()->GetPosition(), angle);
        return body;
    }

    template<class T>
    T& AddJoint(Orvel::Component& onObjectOf)
    {
        return *static_cast<T*>(AddComponent(onObjectOf.GetGameObject(), T::GetClassIDStatic(), nullptr, nullptr));
    }

    template<class T>
    T& AddJoint(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr));
    }

    static b2Body* Ground() { return GetPhysicsGroundBody2D(); }
    static int JointCount() { return GetPhysicsWorld2D()->GetJointCount(); }
};

/// The joint of class T made as the player makes it, not awake.
template<class T>
T* ProduceJoint2D()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

/// Whether two byte arrays are equal.
inline bool SameJoint2DBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

/// Reads the joint from bytes laid out by the stored tree, as a file's object
/// is read: through the joint's own class, whatever T is.
template<class T>
void ReadJoint2DThroughTree(const TypeTree& stored, dynamic_array<uint8_t>& bytes, T& joint)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(stored.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    joint.VirtualRedirectTransfer(transfer);
    reader.End();
}

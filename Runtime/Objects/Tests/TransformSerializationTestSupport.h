#pragma once

// The fixtures and helpers of the transform serialization tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/TransformTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/TransformPath.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
const char* const kCannotBeLoaded = "CheckConsistency: Transform child can't be loaded";
const char* const kAnotherParent = "CheckConsistency: Transform child has another parent";
const char* const kLinkedMultipleTimes =
    "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent";
const char* const kHierarchyLoop = "Transform hierarchy is broken";
const char* const kParentChainLoops = "CheckConsistency: Transform parent chain loops back on itself";
const char* const kChildListsNotPointingBack = "Transform hierarchy is broken: a child list names Transforms that";

/// The streamed form of a reference without kFileLocalReferences.
inline ByteStreamBuilder& ReferenceTo(ByteStreamBuilder& bytes, const Object* object)
{
    return bytes.Int(object != nullptr ? object->GetInstanceID() : 0).Int64(0);
}

/// A Transform's streamed form: game object, identity pose with the given scale, children, father.
std::vector<uint8_t> TransformBytes(const Object* gameObject, const Vector3f& scale,
                                    const std::vector<const Object*>& children, const Object* father)
{
    ByteStreamBuilder bytes;
    ReferenceTo(bytes, gameObject);
    bytes.Float(0).Float(0).Float(0).Float(1).Float(0).Float(0).Float(0);
    bytes.Float(scale.x).Float(scale.y).Float(scale.z).Int((int32_t)children.size());
    for (const Object* child : children)
        ReferenceTo(bytes, child);
    ReferenceTo(bytes, father);
    return bytes.GetBytes();
}

inline int CountContaining(const LogRecorder& log, const std::string& text)
{
    int count = 0;
    for (const LogRecorder::Entry& entry : log.entries())
        count += entry.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class TransformSerializationTest : public TransformTest
{
};

// ---------------------------------------------------------------------------
// Loops of father and child links, as only damaged files can make them

class TransformLoopTest : public TransformSerializationTest
{
protected:
    /// A and B each the other's father and only child.
    void MakeLoop()
    {
        a = &NewTransform("A");
        b = &NewTransform("B");
        a->m_Father = b;
        b->m_Children.push_back(a);
        b->m_Father = a;
        a->m_Children.push_back(b);
    }

    /// Undoes the loop so that the clean-up finds a sound hierarchy.
    void TearDown() override
    {
        if (a != nullptr)
        {
            a->m_Father = nullptr;
            a->m_Children.clear();
            b->m_Father = nullptr;
            b->m_Children.clear();
        }
        TransformSerializationTest::TearDown();
    }

    Transform* a = nullptr;
    Transform* b = nullptr;
};

// ---------------------------------------------------------------------------
// Paths

class TransformPathTest : public TransformTest
{
};

}

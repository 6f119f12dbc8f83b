#pragma once

// The fixtures and helpers of the object serialization tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"

namespace
{
/// A behaviour that takes part in no update list.
class TestBehaviour : public Behaviour
{
public:
    TestBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

/// The streamed form of a reference without kFileLocalReferences.
inline ByteStreamBuilder& Reference(ByteStreamBuilder& bytes, const Object* object)
{
    return bytes.Int(object != nullptr ? object->GetInstanceID() : 0).Int64(0);
}

/// The streamed form of a game object, in either byte order.
inline std::vector<uint8_t> GameObjectBytes(bool bigEndian, const std::vector<std::pair<int, Object*> >& components,
                                     uint32_t layer, const std::string& name, uint16_t tag, uint8_t active)
{
    ByteStreamBuilder bytes(bigEndian);
    bytes.Int((int32_t)components.size());
    for (const auto& entry : components)
        Reference(bytes.Int(entry.first), entry.second);
    bytes.UInt(layer).String(name).Align().Value(tag).Byte(active);
    return bytes.GetBytes();
}

class ObjectSerializationTest : public GameObjectTest
{
protected:
    /// A detached behaviour, destroyed after the test.
    TestBehaviour& NewTestBehaviour()
    {
        TestBehaviour* behaviour =
            static_cast<TestBehaviour*>(Object::AllocateAndAssignInstanceID(ORVEL_NEW(TestBehaviour, kMemBaseObject)()));
        Track(behaviour);
        return *behaviour;
    }

    /// A game object read into is emptied before clean-up, so that only the
    /// source owns its components.
    static void ForgetComponents(Orvel::GameObject& gameObject) { gameObject.GetComponentContainerInternal().clear(); }
};

/// A stored component layout without its game-object link.
struct UnlinkedComponentLayout
{
    int other = 9;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(other, "m_Other");
    }
};

}

#pragma once

// Objects that write their consistency checks and awakes into the journal, and
// the fixture of the awake-from-load queue tests that makes them.

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <string>

namespace awakequeuetest
{
/// An object of Base that reports classID as its class and writes its
/// consistency checks and awakes into the journal under its tag.
template<class Base>
class Recorder : public Base
{
public:
    Recorder(int classID, const std::string& journalTag)
        : Base(kMemBaseObject, kCreateObjectDefault), m_ClassID(classID), tag(journalTag)
    {
    }
    int GetClassIDVirtualInternal() const override { return m_ClassID; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override
    {
        Journal().push_back("awake " + tag + " " + std::to_string((int)mode));
    }
    void CheckConsistency() override { Journal().push_back("check " + tag); }

    int m_ClassID;
    std::string tag;
};

class AwakeFromLoadQueueTest : public GameObjectTest
{
protected:
    /// A recorder of Base posing as classID, destroyed at the end of the test.
    template<class Base>
    Recorder<Base>* NewRecorder(int classID, const std::string& tag)
    {
        Recorder<Base>* object = static_cast<Recorder<Base>*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(Recorder<Base>, kMemBaseObject)(classID, tag)));
        Track(object);
        return object;
    }
};
}

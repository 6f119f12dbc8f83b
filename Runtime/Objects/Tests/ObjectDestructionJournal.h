/*
 * Turns the destruction of an object into lines of text in one shared journal, so that a test can
 * compare steps and their order with a list of strings. JournalObject writes from its clean-up and
 * its destructor, and the free functions write when they are called as event or destroyed
 * callbacks.
 */
#pragma once

#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

// An object that writes what destruction does to it into a journal, and the
// fixture of the destruction tests.

inline std::vector<std::string> gJournal;

/// Writes what destruction does to it into gJournal.
class JournalObject : public EditorExtension
{
public:
    JournalObject() : EditorExtension(kMemBaseObject, kCreateObjectDefault) {}
    ~JournalObject() override
    {
        gJournal.push_back("destructor id=" + std::to_string(GetInstanceID()) +
                           (GetCachedScriptingObject() == nullptr ? " no wrapper" : " wrapper"));
    }
    void MainThreadCleanup() override
    {
        // Looks up its own ID, which shows whether the object can still be found at this point of
        // its destruction.
        gJournal.push_back(std::string("MainThreadCleanup id=") + std::to_string(GetInstanceID()) +
                           (Object::IDToPointer(GetInstanceID()) == nullptr ? " unregistered" : " registered"));
    }
};

inline JournalObject* NewJournalObject()
{
    return static_cast<JournalObject*>(Object::AllocateAndAssignInstanceID(ORVEL_NEW(JournalObject, kMemBaseObject)()));
}

// userData has to point to zero-terminated text, which is written as the event's name.
inline void JournalEvent(void* userData, void* sender, int eventCode)
{
    gJournal.push_back(std::string("event ") + static_cast<const char*>(userData) + " code=" +
                       std::to_string(eventCode) + (sender != nullptr ? " with sender" : ""));
}

inline void JournalDestroyed(int instanceID)
{
    gJournal.push_back("destroyed callback id=" + std::to_string(instanceID));
}

class ObjectDestructionTest : public ObjectModelTest
{
protected:
    void SetUp() override { gJournal.clear(); }
    void TearDown() override
    {
        // The callback is not tied to one object, so it is taken away before the base class cleans
        // up the tracked ones.
        Object::RegisterDestroyedCallback(nullptr);
        ObjectModelTest::TearDown();
    }
};


#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectModelStartup.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"

/// A fixture whose objects are destroyed after each test unless the test destroyed them.
class ObjectModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModel(); }

    void TearDown() override
    {
        LockObjectCreation();
        for (Object* object : m_Objects)
            delete_object_internal(object);
        UnlockObjectCreation();
        m_Objects.clear();
    }

    /// Object::Produce, remembered for clean-up.
    Object* Produce(int classID, int instanceID = 0, ObjectCreationMode mode = kCreateObjectDefault)
    {
        Object* object = Object::Produce(classID, instanceID, kMemBaseObject, mode);
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }

    /// Takes an object into the fixture's clean-up.
    template<class T>
    T* Track(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    /// The test destroys object itself.
    void Forget(Object* object) { m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), object), m_Objects.end()); }

private:
    std::vector<Object*> m_Objects;
};

#pragma once

// The player's persistent manager, installed for a test's lifetime, so that an
// object produced with one of its instance IDs belongs to a named file as a
// loaded one does (nothing is written or read). Lines about an object's stored
// data name that file.
//
// Header only: include it from tests that link the serialization library.

#include <cstdint>
#include <string>

#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"

class ObjectsInNamedFiles
{
public:
    ObjectsInNamedFiles() : m_Previous(GetPersistentManagerPtr()) { SetPersistentManager(&m_Manager); }
    ~ObjectsInNamedFiles() { SetPersistentManager(m_Previous); }
    ObjectsInNamedFiles(const ObjectsInNamedFiles&) = delete;
    ObjectsInNamedFiles& operator=(const ObjectsInNamedFiles&) = delete;

    /// The instance ID of the object at localID in the file at path.
    int InstanceIDIn(const std::string& path, int64_t localID)
    {
        return m_Manager.GetInstanceIDFromPathAndFileID(path, localID);
    }

private:
    PathNamePersistentManager m_Manager;
    PersistentManager* m_Previous;
};

#pragma once

// A MonoManager of a test's own in manager-context slot 5, over a data folder
// of the test's choice. On leaving, the environment's manager takes the slot
// back and reloads, so that the class tables are its own again.

#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/FileIO/File.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Support/TemporaryFolder.h"

class ScopedMonoManager
{
public:
    ScopedMonoManager(const std::vector<std::string>& names, const std::string& dataFolder)
    {
        File::SetCurrentDirectory(dataFolder);
        m_Manager = static_cast<MonoManager*>(Object::Produce(116, 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->SetAssemblyNames(names);
    }
    ~ScopedMonoManager()
    {
        LockObjectCreation();
        delete_object_internal(m_Manager);
        UnlockObjectCreation();
        File::SetCurrentDirectory(ManagedFixtureDataFolder());
        MonoManager* environment = TestEnvironmentMonoManager();
        SetManagerPtrInContext(ManagerContext::kMonoManager, environment);
        environment->ReloadAssembly();
    }
    MonoManager* operator->() const { return m_Manager; }
    MonoManager& operator*() const { return *m_Manager; }

private:
    MonoManager* m_Manager;
};

/// A fresh folder under the system's temporary folder, removed on leaving.
class TemporaryDataFolder
{
public:
    TemporaryDataFolder()
    {
        m_Path = testsupport::MakeTemporaryFolder("orvel-mono");
        std::filesystem::create_directories(m_Path + "/Managed");
    }
    ~TemporaryDataFolder()
    {
        testsupport::RemoveTree(m_Path);
    }
    const std::string& Path() const { return m_Path; }
    std::string Managed(const std::string& name) const { return m_Path + "/Managed/" + name; }

private:
    std::string m_Path;
};

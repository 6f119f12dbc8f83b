#pragma once

// The built-in resources (the engine's own assets shipped with the player),
// served by class and name. Until the resource table and its file are in
// place, the manager serves only the resources registered with it at run time
// (tests register their fixtures); anything else is missing.

#include <string>
#include <vector>

class Object;

class BuiltinResourceManager
{
public:
    /// The resource of class classID named name, or null; a missing one logs
    /// "The resource <name> could not be loaded from the resource file!".
    Object* GetResource(int classID, const std::string& name);
    /// Its instance ID, 0 when there is none.
    int GetResourceInstanceID(int classID, const std::string& name) const;

    /// Serves the object with instanceID as (classID, name) from now on; 0 removes the entry.
    void RegisterResource(int classID, const std::string& name, int instanceID);

private:
    struct Resource
    {
        std::string name;
        int classID;
        int instanceID;
    };
    std::vector<Resource> m_Resources;
};

BuiltinResourceManager& GetBuiltinResourceManager();

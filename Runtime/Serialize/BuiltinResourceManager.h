#pragma once

// The built-in resources: the engine's own assets (default shaders, the
// default font, primitive meshes, the default GUI skin, a few textures and
// scripts) shipped in the built-in resource file. A fixed table names each of
// them by (name, class) and gives its local file ID there; an object is loaded
// from the file on first use. Graphics start-up fills the table
// (InitializeAllResources), engine clean-up destroys what was loaded
// (DestroyAllResources). Main thread only.

#include <list>
#include <string>
#include <vector>


class Object;

class BuiltinResourceManager
{
public:
    /// One row of the table.
    struct Resource
    {
        const char* name;
        int classID;
        long long fileID;
        /// Assigned by the persistent manager when the table is filled.
        int cachedInstanceID;
    };

    BuiltinResourceManager();

    /// Fills the table: every row gets the instance ID of its (file, local
    /// ID) without being loaded; the table is then sorted by name and class.
    void InitializeAllResources();
    /// The resource of exactly that class and name, loaded on first use, or
    /// null. A miss logs "The resource <name> could not be loaded from the
    /// resource file!"; before the table is filled, names other than a few
    /// early ones give null without a message.
    Object* GetResource(int classID, const std::string& name);
    /// The instance ID of the row with exactly that class and name, or 0; never loads.
    int GetResourceInstanceID(int classID, const std::string& name) const;
    /// Destroys every row's object that is loaded, then empties the table.
    void DestroyAllResources();

    /// Test fixtures: serves the object with instanceID as (classID, name) from
    /// now on, in place of the file's row when there is one; 0 removes the row
    /// (and, once no row is left of a table never filled, every resource is
    /// unavailable again).
    void RegisterResource(int classID, const std::string& name, int instanceID);

    const std::string& GetResourcePath() const { return m_ResourcePath; }
    bool AreAllResourcesAvailable() const { return m_AllResourcesAvailable; }
    /// The table: in registration order while it is filled, sorted afterwards.
    const std::vector<Resource>& GetResources() const { return m_Resources; }

private:
    void AddResource(const char* name, int classID, long long fileID);
    std::vector<Resource>::iterator Find(int classID, const char* name);
    std::vector<Resource>::const_iterator Find(int classID, const char* name) const;

    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    bool m_AllResourcesAvailable;
    /// The names of rows that fixtures registered under names the table lacks.
    std::list<std::string> m_RegisteredNames;
};

BuiltinResourceManager& GetBuiltinResourceManager();

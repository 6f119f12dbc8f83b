#include "Runtime/Serialize/BuiltinResourceManager.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/BaseObject.h"

namespace
{
bool Before(int classID, const std::string& name, int otherClassID, const std::string& otherName)
{
    return name != otherName ? name < otherName : classID < otherClassID;
}
}

int BuiltinResourceManager::GetResourceInstanceID(int classID, const std::string& name) const
{
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0, [&](const Resource& r, int) {
        return Before(r.classID, r.name, classID, name);
    });
    if (found == m_Resources.end() || found->classID != classID || found->name != name)
        return 0;
    return found->instanceID;
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    const int instanceID = GetResourceInstanceID(classID, name);
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    if (object == nullptr)
    {
        const std::string message = "The resource " + name + " could not be loaded from the resource file!";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
    }
    return object;
}

void BuiltinResourceManager::RegisterResource(int classID, const std::string& name, int instanceID)
{
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0, [&](const Resource& r, int) {
        return Before(r.classID, r.name, classID, name);
    });
    const bool exists = found != m_Resources.end() && found->classID == classID && found->name == name;
    if (instanceID == 0)
    {
        if (exists)
            m_Resources.erase(found);
        return;
    }
    if (exists)
        found->instanceID = instanceID;
    else
        m_Resources.insert(found, Resource{name, classID, instanceID});
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    static BuiltinResourceManager manager;
    return manager;
}

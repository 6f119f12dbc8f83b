/*
 * Serves built-in assets by exact name and class from one table kept sorted by that pair. Filling
 * the table turns each row's local file ID into an instance ID; a lookup then finds the row by
 * binary search, takes the object if it already exists and otherwise reads it through the
 * persistent manager. Fixtures place their objects in the same table, so lookups treat them like
 * the file's rows. Rows hold bare name pointers, either into the static table below or into the
 * list of registered names. Nothing here locks, so the table relies on its callers staying on the
 * main thread.
 */
#include "Runtime/Serialize/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
RuntimeStatic<BuiltinResourceManager> gBuiltinResourceManager(kMemResource, true, "BuiltinResourceManager");

const char* const kResourcePath = "Library/orvel default resources";

enum
{
    kMaterialClass = 21,
    kTexture2DClass = 28,
    kMeshClass = 43,
    kShaderClass = 48,
    kDizoDadurizedClass = 114,
    kMonoScriptClass = 115,
    kFontClass = 128
};

/// The table of the built-in resource file, in registration order.
struct BuiltinResourceRow
{
    const char* name;
    int classID;
    long long fileID;
};

// Name and class together make the key: Arial.ttf names a material, a font and a texture, with
// file IDs 10100, 10102 and 10103. The rows need no particular order here, since filling sorts
// them.
const BuiltinResourceRow kBuiltinResources[] = {
    {"Internal-ErrorShader.shader", kShaderClass, 17},
    {"Camera-DepthNormalTexture.shader", kShaderClass, 62},
    {"Internal-PrePassCollectShadows.shader", kShaderClass, 64},
    {"Internal-CombineDepthNormals.shader", kShaderClass, 65},
    {"Internal-BlitCopy.shader", kShaderClass, 66},
    {"Internal-Clear.shader", kShaderClass, 68},
    {"Internal-Colored.shader", kShaderClass, 69},
    {"Internal-Flare.shader", kShaderClass, 102},
    {"Internal-Halo.shader", kShaderClass, 105},
    {"Soft.psd", kTexture2DClass, 10001},
    {"Internal-GUITextureClip.shader", kShaderClass, 9000},
    {"Internal-GUITextureClipText.shader", kShaderClass, 9001},
    {"Internal-GUITexture.shader", kShaderClass, 9002},
    {"Internal-GUITextureBlit.shader", kShaderClass, 9003},
    {"Arial.ttf", kMaterialClass, 10100},
    {"Font.shader", kShaderClass, 10101},
    {"Arial.ttf", kFontClass, 10102},
    {"Arial.ttf", kTexture2DClass, 10103},
    {"Cube.fbx", kMeshClass, 10202},
    {"New-Cylinder.fbx", kMeshClass, 10206},
    {"New-Sphere.fbx", kMeshClass, 10207},
    {"New-Capsule.fbx", kMeshClass, 10208},
    {"New-Plane.fbx", kMeshClass, 10209},
    {"Quad.fbx", kMeshClass, 10210},
    {"icosphere.fbx", kMeshClass, 10211},
    {"icosahedron.fbx", kMeshClass, 10212},
    {"pyramid.fbx", kMeshClass, 10213},
    {"Sphere.fbx", kMeshClass, 10200},
    {"Cylinder.fbx", kMeshClass, 10203},
    {"Plane.fbx", kMeshClass, 10204},
    {"Capsule.fbx", kMeshClass, 10205},
    {"EscToExit_back.png", kTexture2DClass, 10401},
    {"EscToExit_text.png", kTexture2DClass, 10402},
    {"WarningSign.psd", kTexture2DClass, 10411},
    {"Sprites-Default.shader", kShaderClass, 10753},
    {"Sprites-Default.mat", kMaterialClass, 10754},
    {"GameSkin/GameSkin.guiskin", kDizoDadurizedClass, 11000},
    {"GameSkin/box.png", kTexture2DClass, 11001},
    {"GameSkin/button active.png", kTexture2DClass, 11002},
    {"GameSkin/button hover.png", kTexture2DClass, 11003},
    {"GameSkin/button on hover.png", kTexture2DClass, 11004},
    {"GameSkin/button on.png", kTexture2DClass, 11005},
    {"GameSkin/button.png", kTexture2DClass, 11006},
    {"GameSkin/horizontal scrollbar thumb.png", kTexture2DClass, 11007},
    {"GameSkin/horizontal scrollbar.png", kTexture2DClass, 11008},
    {"GameSkin/horizontalslider.png", kTexture2DClass, 11009},
    {"GameSkin/slider thumb active.png", kTexture2DClass, 11010},
    {"GameSkin/slider thumb.png", kTexture2DClass, 11011},
    {"GameSkin/slidert humb hover.png", kTexture2DClass, 11012},
    {"GameSkin/toggle active.png", kTexture2DClass, 11013},
    {"GameSkin/toggle hover.png", kTexture2DClass, 11014},
    {"GameSkin/toggle on hover.png", kTexture2DClass, 11015},
    {"GameSkin/toggle on.png", kTexture2DClass, 11016},
    {"GameSkin/toggle on active.png", kTexture2DClass, 11017},
    {"GameSkin/toggle.png", kTexture2DClass, 11018},
    {"GameSkin/vertical scrollbar thumb.png", kTexture2DClass, 11019},
    {"GameSkin/vertical scrollbar.png", kTexture2DClass, 11020},
    {"GameSkin/verticalslider.png", kTexture2DClass, 11021},
    {"GameSkin/window on.png", kTexture2DClass, 11022},
    {"GameSkin/window.png", kTexture2DClass, 11023},
    {"GameSkin/textfield.png", kTexture2DClass, 11024},
    {"GameSkin/textfield on.png", kTexture2DClass, 11025},
    {"GameSkin/textfield hover.png", kTexture2DClass, 11026},
    {"DeveloperConsole", kMonoScriptClass, 11998},
    {"UserAuthorizationDialog", kMonoScriptClass, 11999},
    {"GUISkin", kMonoScriptClass, 12001},
};

/// The names looked up before the table is filled.
const char* const kEarlyResourceNames[] = {"Internal-Halo.shader",     "Internal-GUITexture.shader",
                                           "Soft.psd",                 "UI/UI-Default.shader",
                                           "UI/UI-DefaultFont.shader", "Normal-Diffuse.shader"};

// A listed name need not have a row: UI/UI-Default.shader has none in kBuiltinResources.
bool IsEarlyResourceName(const char* name)
{
    for (const char* early : kEarlyResourceNames)
    {
        if (std::strcmp(early, name) == 0)
            return true;
    }
    return false;
}

/// Name in byte order, then class ID.
bool Before(const BuiltinResourceManager::Resource& row, int classID, const char* name)
{
    const int order = std::strcmp(row.name, name);
    // Equal names fall back to the class, so the three Arial.ttf rows sort as classes 21, 28 and
    // 128, which puts file ID 10103 before 10102.
    return order != 0 ? order < 0 : row.classID < classID;
}

void LogMissing(const std::string& name)
{
    const std::string message = "The resource " + name + " could not be loaded from the resource file!";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1);
}
}

BuiltinResourceManager::BuiltinResourceManager() : m_AllResourcesAvailable(false)
{
}

// Appends without sorting, so Find can be relied on only after the sort in InitializeAllResources.
// The name is kept as a pointer and must outlive the row.
void BuiltinResourceManager::AddResource(const char* name, int classID, long long fileID)
{
    DebugAssertMainThread();
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    // Without a persistent manager the row is still added, with instance ID 0, which GetResource
    // treats as a miss.
    const int instanceID =
        persistentManager != nullptr ? persistentManager->GetInstanceIDFromPathAndFileID(m_ResourcePath, fileID) : 0;
    m_Resources.push_back(Resource{name, classID, fileID, instanceID});
}

void BuiltinResourceManager::InitializeAllResources()
{
    DebugAssertMainThread();
    // Must be set before the rows are added, because AddResource passes the path on to get each
    // instance ID.
    m_ResourcePath = kResourcePath;
    m_AllResourcesAvailable = true;
    // Filling again starts over rather than listing every row twice.
    m_Resources.clear();
    // No row points into these strings any more. Fixtures' registrations are dropped too and have
    // to be made again after a fill.
    m_RegisteredNames.clear();
    for (const BuiltinResourceRow& row : kBuiltinResources)
        AddResource(row.name, row.classID, row.fileID);
    // Find's binary search depends on this order, so both must keep using Before.
    std::stable_sort(m_Resources.begin(), m_Resources.end(), [](const Resource& a, const Resource& b) {
        return Before(a, b.classID, b.name);
    });
}

std::vector<BuiltinResourceManager::Resource>::iterator BuiltinResourceManager::Find(int classID, const char* name)
{
    // The searched value 0 is ignored: the comparison reads the captured class and name instead.
    auto found = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0,
                                  [&](const Resource& row, int) { return Before(row, classID, name); });
    // The search stops at the first row not before the key, which may be a different one:
    // Arial.ttf with class 43 lands on the row of class 128.
    if (found == m_Resources.end() || found->classID != classID || std::strcmp(found->name, name) != 0)
        return m_Resources.end();
    return found;
}

std::vector<BuiltinResourceManager::Resource>::const_iterator BuiltinResourceManager::Find(int classID,
                                                                                            const char* name) const
{
    // The other Find changes no row, so the cast only lets both overloads share one search.
    return const_cast<BuiltinResourceManager*>(this)->Find(classID, name);
}

int BuiltinResourceManager::GetResourceInstanceID(int classID, const std::string& name) const
{
    // A result of 0 can mean either no such row or a row filled without a persistent manager.
    auto found = Find(classID, name.c_str());
    return found != m_Resources.end() ? found->cachedInstanceID : 0;
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    DebugAssertMainThread();
    // An early name goes on to the search even before the table is filled, and its miss is logged
    // like any other.
    if (!m_AllResourcesAvailable && !IsEarlyResourceName(name.c_str()))
        return nullptr;

    Object* object = nullptr;
    auto found = Find(classID, name.c_str());
    if (found != m_Resources.end() && found->cachedInstanceID != 0)
    {
        // An object already in memory is used as it is; only a null result here leads to a read.
        object = Object::IDToPointer(found->cachedInstanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(found->cachedInstanceID);
    }
    // An object that does not derive from the requested class counts as a miss. RegisterResource
    // does not check the class of what it is given, so a wrong fixture shows up here.
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    LogMissing(name);
    return nullptr;
}

void BuiltinResourceManager::DestroyAllResources()
{
    DebugAssertMainThread();
    for (const Resource& row : m_Resources)
    {
        // This only looks the object up, so nothing is loaded just to be destroyed. A fixture's
        // object is destroyed as well if it exists.
        if (Object* object = Object::IDToPointer(row.cachedInstanceID))
            DestroySingleObject(object);
    }
    // Rows go before the names they may point into. The path and the availability flag keep their
    // values, so after a fill and this call GetResource logs misses rather than returning null
    // silently.
    m_Resources.clear();
    m_RegisteredNames.clear();
}

void BuiltinResourceManager::RegisterResource(int classID, const std::string& name, int instanceID)
{
    DebugAssertMainThread();
    auto found = Find(classID, name.c_str());
    if (instanceID == 0)
    {
        // Removing a row that does not exist is harmless. The name of an erased fixture row stays
        // in m_RegisteredNames until the next fill or DestroyAllResources.
        if (found != m_Resources.end())
            m_Resources.erase(found);
        // Fixtures that took back every row they served from a table never
        // filled leave it as they found it: nothing available yet.
        if (m_Resources.empty() && m_ResourcePath.empty())
            m_AllResourcesAvailable = false;
        return;
    }
    // One registration opens lookups for all names: in a table never filled, the others now log a
    // miss instead of giving a silent null.
    m_AllResourcesAvailable = true;
    if (found != m_Resources.end())
    {
        // The previous instance ID is not kept, so a later call with 0 removes the row instead of
        // bringing back the file's object.
        found->cachedInstanceID = instanceID;
        return;
    }
    // The caller's string may not outlive the call, so the row points at a copy. A std::list never
    // moves its elements as it grows; in a vector, a reallocation could leave earlier rows with
    // dangling names.
    m_RegisteredNames.push_back(name);
    const Resource row{m_RegisteredNames.back().c_str(), classID, 0, instanceID};
    // Inserting at the lower bound keeps the table sorted for Find without sorting it again.
    auto position = std::lower_bound(m_Resources.begin(), m_Resources.end(), row, [](const Resource& a, const Resource& b) {
        return Before(a, b.classID, b.name);
    });
    m_Resources.insert(position, row);
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    return *gBuiltinResourceManager;
}

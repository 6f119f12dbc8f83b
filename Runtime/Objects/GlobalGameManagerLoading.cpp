/*
 * Fills the manager slots of the ManagerContext from serialized files or with newly created
 * defaults, and checks, replaces and lists what they hold. The slot index ties it together: it
 * selects the expected class ID, the object pointer and, plus one, the object's local file ID. The
 * two player loading functions return an error text, where an empty string means success. Creating
 * missing managers touches only empty slots, so whatever was loaded before it stays.
 */
#include "Runtime/Objects/GlobalGameManagerLoading.h"

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"

namespace
{
/// The early slots, in load order.
const int kEarlySlots[] = {ManagerContext::kPlayerSettings,  ManagerContext::kInputManager,
                           ManagerContext::kBuildSettings,   ManagerContext::kGraphicsSettings,
                           ManagerContext::kQualitySettings, ManagerContext::kRuntimeInitializeOnLoadManager};

/// The object of (path, localFileID) from the map, or loaded now.
Object* TakeOrLoad(const std::string& path, long long localFileID)
{
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    if (persistentManager == nullptr)
        return nullptr;
    const int instanceID = persistentManager->GetInstanceIDFromPathAndFileID(path, localFileID);
    if (instanceID == 0)
        return nullptr;
    // An object that is already in memory is reused, so asking twice does not read it twice.
    if (Object* object = Object::IDToPointer(instanceID))
        return object;
    return ReadObjectFromPersistentManager(instanceID);
}

/// Whether object may sit in the slot: its class derives from the slot's class.
bool FitsSlot(const Object* object, int index)
{
    return object != nullptr && object->IsDerivedFrom(GetManagerContext().m_ManagerClassIDs[index]);
}
}

Object* LoadManager(const std::string& path, int index)
{
    // Local file IDs start at 1 and slots at 0, so slot 4 is read from local file ID 5.
    Object* object = TakeOrLoad(path, (long long)index + 1);
    if (object == nullptr || !object->IsDerivedFrom(0))
        return nullptr;
    return object;
}

std::string PlayerLoadSettingsAndInput(const std::string& path)
{
    for (int position = 0; position < (int)(sizeof(kEarlySlots) / sizeof(kEarlySlots[0])); ++position)
    {
        const int index = kEarlySlots[position];
        Object* manager = LoadManager(path, index);
        // A manager of another class never enters the slot: code reaching it by slot relies on its class.
        SetManagerPtrInContext(index, FitsSlot(manager, index) ? manager : nullptr);
        // Missing and wrong-class managers both show up as an empty slot here. The first one ends
        // the loop, leaving the earlier slots filled and the later ones untouched.
        if (GetManagerPtrFromContext(index) == nullptr)
            return Format("Could..... not preload global game manager #%i   i=%i", index, position);
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const char* managersPath, const char* assetsPath, unsigned int slotMask)
{
    ManagerContext& context = GetManagerContext();
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        // Bit n of the mask selects slot n, so a mask of 5 loads slots 0 and 2. A class ID of -1
        // marks a slot without a class to load.
        if ((slotMask & (1u << index)) == 0 || context.m_ManagerClassIDs[index] == -1)
            continue;
        Object* manager = LoadManager(managersPath, index);
        // A manager that fails to load leaves its slot null without an error, unlike in
        // PlayerLoadSettingsAndInput.
        SetManagerPtrInContext(index, FitsSlot(manager, index) ? manager : nullptr);
    }

    Object* preload = TakeOrLoad(assetsPath, 1);
    if (preload == nullptr || !preload->IsDerivedFrom(ClassTraits_PreloadData::kClassID))
        return "PreloadData is missing. It should always be there.";

    dynamic_array<int> instanceIDs(kMemTempAlloc);
    // The preload object lists instance IDs; those objects are loaded first, then the rest of the
    // same file.
    static_cast<PreloadData*>(preload)->GetInstanceIDArray(instanceIDs);
    LoadProgress progress;
    PersistentManager& persistentManager = GetPersistentManager();
    persistentManager.LoadObjectsThreaded(instanceIDs.data(), (int)instanceIDs.size(), progress);

    // Any nonzero result counts as failure, and the function then returns before
    // DoneLoadingManagers is called.
    if (persistentManager.LoadFileCompletely(assetsPath) != 0)
        return "PlayerInitEngineGraphics: Loading game manager assets failed";

    persistentManager.DoneLoadingManagers();
    return std::string();
}

Object* CreateGameManager(int classID)
{
    Object* manager = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    // No serialized data fills this object, so Reset runs first and AwakeFromLoad finds it already
    // reset.
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    manager->SetName(Object::ClassIDToString(classID));
    return manager;
}

void CreateMissingGlobalGameManagers()
{
    ManagerContext& context = GetManagerContext();
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        const int classID = context.m_ManagerClassIDs[index];
        if (context.m_Managers[index] != nullptr || classID == -1)
            continue;
        Object* manager = CreateGameManager(classID);
        // A class that cannot be produced leaves its slot empty, and the loop carries on with the
        // next slot.
        if (manager == nullptr)
            continue;
        context.m_Managers[index] = manager;
    }
}

void ValidateGlobalGameManagers()
{
    dynamic_array<Object*> managers(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_GameManager::kClassID, managers, false);

    ManagerContext& context = GetManagerContext();
    std::string errors;
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        const int classID = context.m_ManagerClassIDs[index];
        int count = 0;
        // Subclasses count towards a slot's class, so a base manager and one derived from it
        // together give 2 and are reported as multiple.
        for (Object* manager : managers)
            count += manager->IsDerivedFrom(classID) ? 1 : 0;
        const char* className = ManagerContext::GetSlotClassName(index);
        if (count == 0)
            errors += Format("No managers are loaded of type: %s\n", className);
        else if (count > 1)
            errors += Format("Multiple managers are loaded of type: %s\n", className);
    }
    // Problems from all slots are gathered into a single report.
    if (!errors.empty())
        ErrorString(errors);
}

void AssignGlobalGameManager(Object* manager)
{
    if (manager == nullptr || !manager->IsDerivedFrom(ClassTraits_GlobalGameManager::kClassID))
        return;
    ManagerContext& context = GetManagerContext();
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
    {
        // The class must match exactly here, whereas FitsSlot also accepts derived classes. A
        // manager that matches no slot is ignored.
        if (context.m_ManagerClassIDs[index] != manager->GetClassID())
            continue;
        Object* current = context.m_Managers[index];
        // A different manager already in the slot is reported but still replaced; assigning the
        // same one again is silent.
        if (current != nullptr && current != manager)
            ErrorString(Format("GlobalGameManager of type '%s' already exists.", manager->GetClassName()));
        context.m_Managers[index] = manager;
        return;
    }
}

void CollectLevelGameManagers(dynamic_array<int>& out, bool onlyForBuild)
{
    // Covers every slot, not just the global ones. IDs are appended, so entries already in the
    // array stay.
    for (int index = 0; index < ManagerContext::kManagerCount; ++index)
    {
        Object* manager = GetManagerPtrFromContext(index);
        if (manager == nullptr || !manager->IsDerivedFrom(ClassTraits_LevelGameManager::kClassID))
            continue;
        if (onlyForBuild && !static_cast<GameManager*>(manager)->ShouldWriteForBuild())
            continue;
        out.push_back(manager->GetInstanceID());
    }
}

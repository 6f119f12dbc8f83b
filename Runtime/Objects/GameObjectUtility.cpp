#include "Runtime/Objects/GameObjectUtility.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
const char* const kOrvelEnginePrefix = "OrvelEngine.";

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

const char* ClassName(int classID)
{
    return Object::ClassIDToString(classID);
}

/// The object of instanceID, loaded when needed; null when it is gone.
Object* LookUpAgain(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

/// Sets the script of a new script object; false when script code destroyed it meanwhile.
bool SetScriptAndSurvive(Object& object, MonoClass* scriptClass, MonoScript* script)
{
    const int instanceID = object.GetInstanceID();
    SetBehaviourScript(object, scriptClass, script);
    return object.GetInstanceID() != 0 && LookUpAgain(instanceID) == &object;
}

Object* ProduceForAdding(int classID, std::string* error)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        SetError(error, Format("Can't add component because the component '%s' can't be produced.", ClassName(classID)));
    return object;
}

/// The internal form both unchecked forms end in.
Orvel::Component* AddComponentUncheckedInternal(Orvel::GameObject& go, int classID, MonoClass* scriptClass,
                                                MonoScript* script, std::string* error)
{
    if (classID == ClassTraits_Transform::kClassID &&
        go.QueryComponentExactTypeImplementation(ClassTraits_Transform::kClassID) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.",
                               ClassName(ClassTraits_Transform::kClassID)));
        return nullptr;
    }
    // Attaching an object that is not a component would corrupt the game object.
    if (!Object::IsDerivedFromClassID(classID, ClassTraits_Component::kClassID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return nullptr;
    }
    Object* object = ProduceForAdding(classID, error);
    if (object == nullptr)
        return nullptr;

    Orvel::Component* component = static_cast<Orvel::Component*>(object);
    component->Reset();
    // Attached as the game object's full add does it, but not yet awoken: the
    // component is awoken once, below, when its script, its reset values and
    // the game object's one transform are in place.
    Orvel::GameObject::AddComponentInternal(go, *component);
    component->SetHideFlags(go.GetHideFlags());
    go.SetSupportedMessagesDirty();

    if (component->IsDerivedFrom(ClassTraits_DizoDadurized::kClassID) &&
        !SetScriptAndSurvive(*component, scriptClass, script))
        return nullptr;

    component->Reset();
    component->SmartReset();

    if (classID == ClassTraits_Transform::kClassID || classID == ClassTraits_RectTransform::kClassID)
        go.EnsureUniqueTransform(classID == ClassTraits_Transform::kClassID, true);

    // Created by code, and activated with the game object when that is active
    // (physics and renderers read that bit). The awake can run script code that
    // destroys the component; then nothing is announced.
    const int instanceID = component->GetInstanceID();
    const int activated = go.IsActive() ? kActivateAwakeFromLoad : 0;
    component->AwakeFromLoad((AwakeFromLoadMode)(kInstantiateOrCreateFromCodeAwakeFromLoad | activated));
    if (LookUpAgain(instanceID) != component)
        return nullptr;

    MessageData data;
    data.SetData(component, ClassTraits_Component::kClassID);
    go.SendMessageAny(kDidAddComponent, data);
    return component;
}

bool HasComponentDerivedFrom(const Orvel::GameObject& go, int classID)
{
    return go.QueryComponentImplementation(classID) != nullptr;
}

bool CollectedDerivedFrom(const dynamic_array<AddComponentData>& collected, int classID)
{
    for (const AddComponentData& entry : collected)
    {
        if (Object::IsDerivedFromClassID(entry.classID, classID))
            return true;
    }
    return false;
}

void LogEachFailure(Orvel::GameObject& go, const char* first, va_list rest)
{
    if (first == nullptr)
        return;
    // One string for the whole list: a later failure appends to the text of an earlier one.
    std::string error;
    for (const char* name = first; name != nullptr; name = va_arg(rest, const char*))
    {
        if (AddComponent(go, name, &error) == nullptr)
            ErrorString(error);
    }
}

Orvel::GameObject& NewGameObject()
{
    Orvel::GameObject* go = ORVEL_NEW(Orvel::GameObject, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(go);
    return *go;
}
}

bool CheckForAbstractClass(Orvel::GameObject& go, ClassIDType classID, std::string* error)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti == nullptr || !rtti->isAbstract)
        return true;
    if (error != nullptr)
    {
        dynamic_array<ClassIDType> derived(kMemTempAlloc);
        Object::FindAllDerivedClasses(classID, derived, true);
        std::string list;
        for (ClassIDType each : derived)
        {
            if (!list.empty())
                list += " or ";
            list += Format("'%s'", ClassName(each));
        }
        *error = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
                        list.c_str(), go.GetName());
    }
    return false;
}

bool CollectComponentsWithoutAdding(Orvel::GameObject& go, int classID, MonoClass* scriptClass,
                                    dynamic_array<AddComponentData>& addList,
                                    dynamic_array<AddComponentData>& collected, std::string* error)
{
    if (go.IsDestroying())
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!Object::IsDerivedFromClassID(classID, ClassTraits_Component::kClassID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return false;
    }
    if (Orvel::Component* existing = go.FindConflictingComponentPtr(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                               "component!",
                               ClassName(classID), go.GetName(), existing->GetClassName()));
        return false;
    }
    if (!collected.empty())
    {
        const ComponentClassSet& conflicts = FindConflictingComponents(classID);
        for (const AddComponentData& entry : collected)
        {
            for (int conflicting : conflicts)
            {
                if (!Object::IsDerivedFromClassID(entry.classID, conflicting))
                    continue;
                SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived "
                                       "component!",
                                       ClassName(classID), go.GetName(), ClassName(conflicting)));
                return false;
            }
        }
    }
    if (HasComponentDerivedFrom(go, classID) && !DoesComponentAllowMultipleInclusion(classID))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game "
                               "object!",
                               ClassName(classID), go.GetName()));
        return false;
    }
    if (go.IsPersistent() && (go.GetHideFlags() & 8) != 0)
    {
        SetError(error, Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                               "only be modified through an AssetPostprocessor.",
                               ClassName(classID), go.GetName()));
        return false;
    }
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    if (rtti != nullptr && rtti->isAbstract)
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                               "is derived from '%s' instead.",
                               ClassName(classID), ClassName(classID)));
        return false;
    }

    collected.push_back(AddComponentData{classID, scriptClass});

    // A copy: the recursion below may add entries to the table.
    const ComponentClassSet required = FindRequiredComponentsForComponent(classID);
    for (int requiredClassID : required)
    {
        if (HasComponentDerivedFrom(go, requiredClassID) || CollectedDerivedFrom(collected, requiredClassID))
            continue;
        if (!CheckForAbstractClass(go, requiredClassID, error) ||
            !CollectComponentsWithoutAdding(go, requiredClassID, nullptr, addList, collected, error))
            return false;
    }

    if (classID == ClassTraits_DizoDadurized::kClassID &&
        !CollectScriptRequirements(go, scriptClass, addList, collected, error))
        return false;

    addList.push_back(AddComponentData{classID, scriptClass});
    return true;
}

Orvel::Component* AddComponent(Orvel::GameObject& go, int classID, MonoClass* scriptClass, std::string* error)
{
    dynamic_array<AddComponentData> addList(kMemTempAlloc);
    dynamic_array<AddComponentData> collected(kMemTempAlloc);
    if (!CollectComponentsWithoutAdding(go, classID, scriptClass, addList, collected, error) || addList.empty())
        return nullptr;

    Orvel::Component* result = nullptr;
    for (const AddComponentData& entry : addList)
    {
        MonoScript* script = entry.scriptClass != nullptr ? FindRuntimeScriptOfClass(entry.scriptClass) : nullptr;
        std::string entryError;
        result = AddComponentUncheckedInternal(go, entry.classID, entry.scriptClass, script, &entryError);
        if (error != nullptr && !entryError.empty())
            *error += entryError;
    }
    return result;
}

Orvel::Component* AddComponent(Orvel::GameObject& go, const char* name, std::string* error)
{
    if (name == nullptr)
        name = "";
    if (strncmp(name, kOrvelEnginePrefix, strlen(kOrvelEnginePrefix)) == 0)
        name += strlen(kOrvelEnginePrefix);

    const int classID = Object::StringToClassID(name);
    if (classID != -1 && Object::IsDerivedFromClassID(classID, ClassTraits_Component::kClassID))
        return AddComponent(go, classID, nullptr, error);

    if (MonoClass* scriptClass = FindRuntimeScriptClassByName(name))
        return AddComponent(go, ClassTraits_DizoDadurized::kClassID, scriptClass, error);

    if (classID == -1)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponentsFromVAList(Orvel::GameObject& go, const char* first, va_list rest)
{
    LogEachFailure(go, first, rest);
}

void AddComponents(Orvel::GameObject& go, const char* first, ...)
{
    va_list rest;
    va_start(rest, first);
    AddComponentsFromVAList(go, first, rest);
    va_end(rest);
}

Orvel::Component* AddComponentUnchecked(Orvel::GameObject& go, int classID, MonoScript* script, std::string* error)
{
    MonoClass* scriptClass = GetClassOfScript(script);
    return AddComponentUncheckedInternal(go, classID, scriptClass, script, error);
}

Orvel::Component* AddComponentUnchecked(Orvel::GameObject& go, int classID, MonoClass* scriptClass,
                                        std::string* error)
{
    MonoScript* script = scriptClass != nullptr ? FindRuntimeScriptOfClass(scriptClass) : nullptr;
    return AddComponentUncheckedInternal(go, classID, scriptClass, script, error);
}

bool CanAddComponent(Orvel::GameObject& go, int classID)
{
    if (HasComponentDerivedFrom(go, classID) && !DoesComponentAllowMultipleInclusion(classID))
        return false;
    return go.FindConflictingComponentPtr(classID) == nullptr;
}

bool WillAddComponentChangeTransform(Orvel::GameObject& go, int classID, MonoClass* scriptClass)
{
    dynamic_array<AddComponentData> addList(kMemTempAlloc);
    dynamic_array<AddComponentData> collected(kMemTempAlloc);
    if (!CollectComponentsWithoutAdding(go, classID, scriptClass, addList, collected, nullptr))
        return false;
    for (const AddComponentData& entry : addList)
    {
        if (entry.classID == ClassTraits_Transform::kClassID || entry.classID == ClassTraits_RectTransform::kClassID)
            return true;
    }
    return false;
}

void SetNameAndResetGameObject(Orvel::GameObject& go, const std::string& name)
{
    go.Reset();
    go.SetName(name.c_str());
    go.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void ActivateGameObject(Orvel::GameObject& go, const std::string& name)
{
    SetNameAndResetGameObject(go, name);
    go.Activate();
}

Orvel::GameObject& CreateGameObjectWithVAList(const std::string& name, const char* first, va_list rest)
{
    Orvel::GameObject& go = NewGameObject();
    ActivateGameObject(go, name);
    AddComponentsFromVAList(go, first, rest);
    return go;
}

Orvel::GameObject& CreateGameObject(const std::string& name, const char* first, ...)
{
    va_list rest;
    va_start(rest, first);
    Orvel::GameObject& go = CreateGameObjectWithVAList(name, first, rest);
    va_end(rest);
    return go;
}

Orvel::GameObject& CreateGameObjectWithHideFlags(const std::string& name, bool active, int hideFlags,
                                                 const char* first, ...)
{
    Orvel::GameObject& go = NewGameObject();
    go.SetHideFlags(hideFlags);
    SetNameAndResetGameObject(go, name);
    if (active)
        go.Activate();
    va_list rest;
    va_start(rest, first);
    AddComponentsFromVAList(go, first, rest);
    va_end(rest);
    return go;
}

Object* CreateZevorivoroRuravuUnchecked(int classID, MonoScript* script, std::string* error)
{
    Object* object = ProduceForAdding(classID, error);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    if (object->IsDerivedFrom(ClassTraits_DizoDadurized::kClassID) && script != nullptr &&
        !SetScriptAndSurvive(*object, nullptr, script))
        return nullptr;
    object->Reset();
    object->SmartReset();
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return object;
}

/*
 * Decides whether a script component may be added to a game object and which further components
 * must come with it, and gives the engine's object code its access to scripts. That access is a
 * table of function pointers: installing it routes calls to the file-local functions here, which
 * cast the plain Object to the script component and forward. The requirement check goes from the
 * script's type to single inclusion to the required classes, and stops at the first refusal with
 * an error text.
 */
#include "Runtime/Mono/ScriptComponentRules.h"


#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoAttributeHelpers.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
void SetError(std::string* error, const std::string& text)
{
    // Callers that do not want the text pass null.
    if (error != nullptr)
        *error = text;
}

/// The refusal of a runtime script whose type is not a usable behaviour; null when it is one.
const char* ScriptTypeRefusal(const MonoScript& script)
{
    const int type = script.GetScriptType();
    if (type == kScriptTypeDizoDadurizedDerived)
        return nullptr;
    // The order of the tests picks the message: a missing class is reported as such even for an
    // editor script, and the editor flag wins over the remaining types.
    if (type == kScriptTypeClassDoesNotExist)
        return "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in "
               "the script!";
    if (script.m_IsEditorScript)
        return "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside "
               "the 'Editor' folder.";
    switch (type)
    {
        case kScriptTypeClassIsInterface:
            return "Can't add script behaviour %s. The script can't be an interface!";
        case kScriptTypeClassIsAbstract:
            return "Can't add script behaviour %s. The script class can't be abstract!";
        case kScriptTypeNotInitialized:
            return "Script %s has not finished compilation yet. Please wait until compilation of the script has finished "
                   "and try again.";
        case kScriptTypeClassIsGeneric:
            return "Can't add script behaviour %s. Generic DizoDadurizeds are not supported!";
        // Takes in kScriptTypeZevorivoroRuravuDerived too: its value of 1 marks a script that can
        // run, but not one that can be a component.
        default:
            return "Can't add script behaviour %s. The script needs to derive from DizoDadurized!";
    }
}

MonoScript* RuntimeScriptOfClass(MonoClass* scriptClass)
{
    return GetMonoScriptManager().FindRuntimeScript(scriptClass);
}

void RequiredClassesOfScript(MonoClass* scriptClass, dynamic_array<MonoClass*>& result)
{
    MonoArray* required = RequiredComponentsOf(scriptClass);
    for (int64_t i = 0; required != nullptr && i < scripting_array_length(required); ++i)
    {
        MonoObject* type = Scripting::GetScriptingArrayObjectElementNoRefImpl(required, (int)i);
        // A null element is kept as a null class, so readers of the list have to skip nulls.
        // Entries are appended; the list is not cleared first.
        result.push_back(type != nullptr ? scripting_class_from_systemtypeinstance(type) : nullptr);
    }
}

/// The managed class of a collected entry: its script class, else its engine class's.
MonoClass* EntryClass(const AddComponentData& entry)
{
    return entry.scriptClass != nullptr ? entry.scriptClass : GetManagedClassOfClassID(entry.classID);
}

// Counts both the components on the object and the entries collected but not yet added, so two
// requirements satisfied by the same class do not bring it in twice. A subclass of the required
// class is enough.
bool RequirementAlreadyMet(Orvel::GameObject& go, const dynamic_array<AddComponentData>& collected, MonoClass* required)
{
    for (const AddComponentData& entry : collected)
    {
        if (IsManagedSubclassOf(EntryClass(entry), required))
            return true;
    }
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Orvel::Component* component = go.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsManagedSubclassOf(GetComponentManagedClass(*component), required))
            return true;
    }
    return false;
}

/// The engine class a required managed class stands for; -1 when it is not an engine component class.
int EngineComponentClassOf(MonoClass* klass)
{
    const char* nameSpace = scripting_class_get_namespace(klass);
    // The namespace decides before the name does: a script class that shares its name with an
    // engine component but lives in another namespace gives -1 and is then looked up as a script.
    if (nameSpace == nullptr || StrICmp(nameSpace, "OrvelEngine") != 0)
        return -1;
    const int classID = Object::StringToClassID(scripting_class_get_name(klass));
    if (classID == -1 || !Object::IsDerivedFromClassID(classID, ClassTraits_Component::kClassID))
        return -1;
    return classID;
}

/// The script checks of a collection for a script component of scriptClass:
/// the script's type, single inclusion, then the classes it requires.
bool CheckScriptRequirements(Orvel::GameObject& go, MonoClass* scriptClass, dynamic_array<AddComponentData>& addList,
                             dynamic_array<AddComponentData>& collected, std::string* error)
{
    // A class without a registered script skips the type test and goes straight on to the
    // inclusion check.
    if (MonoScript* script = RuntimeScriptOfClass(scriptClass))
    {
        if (const char* refusal = ScriptTypeRefusal(*script))
        {
            std::string text = refusal;
            // Each refusal must contain %s: without it find returns npos and replace throws
            // std::out_of_range.
            text.replace(text.find("%s"), 2, script->GetName());
            SetError(error, text);
            return false;
        }
    }

    MonoClass* disallowing = nullptr;
    MonoClass* existing = nullptr;
    if (!CanAddScript(go, scriptClass, &disallowing, &existing))
    {
        const std::string name = GetScriptClassNameOf(scriptClass);
        const std::string existingName = GetScriptClassNameOf(existing);
        // When the restriction sits on the added class itself, the short text is enough; when it
        // comes from a parent, the longer one also names that parent, since the two scripts may be
        // different classes.
        if (disallowing == scriptClass)
            SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                   name.c_str(), go.GetName(), existingName.c_str()));
        else
            SetError(error, Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                                   "GameObject can only contain one '%s' component.",
                                   name.c_str(), go.GetName(), existingName.c_str(),
                                   GetScriptClassNameOf(disallowing).c_str()));
        return false;
    }

    dynamic_array<MonoClass*> requiredClasses(kMemTempAlloc);
    RequiredClassesOfScript(scriptClass, requiredClasses);
    for (MonoClass* klass : requiredClasses)
    {
        // Tested anew for each class, because the collecting call below receives the same list and
        // what it puts there can satisfy a later requirement.
        if (klass == nullptr || RequirementAlreadyMet(go, collected, klass))
            continue;
        int requiredClassID = EngineComponentClassOf(klass);
        MonoClass* requiredScriptClass = nullptr;
        if (requiredClassID == -1)
        {
            MonoScript* script = RuntimeScriptOfClass(klass);
            // A required class that is neither an engine component nor a registered script is
            // passed over, and the add goes on without it.
            if (script == nullptr)
                continue;
            requiredClassID = ClassTraits_DizoDadurized::kClassID;
            requiredScriptClass = script->GetClass();
        }
        // One refused requirement refuses the whole add. Entries already put in the lists are not
        // taken out here, so after false the caller must not treat them as a complete set.
        if (!CheckForAbstractClass(go, requiredClassID, error) ||
            !CollectComponentsWithoutAdding(go, requiredClassID, requiredScriptClass, addList, collected, error))
            return false;
    }
    return true;
}

// The name carries no namespace, so of several scripts with the same class name the one with the
// lowest instance ID is taken. className must not be null, as a std::string is built from it.
MonoClass* RuntimeScriptClassByName(const char* className)
{
    MonoScript* script = GetMonoScriptManager().FindRuntimeScript(std::string(className));
    return script != nullptr ? script->GetClass() : nullptr;
}

MonoClass* ClassOfScript(MonoScript& script)
{
    return script.GetClass();
}

// The cast is unchecked, here and in the functions below that take a behaviour: the object must
// really be a DizoDadurized. The script asset is preferred, and the bare class is used only when
// there is none.
void SetScriptOfBehaviour(Object& behaviour, MonoClass* scriptClass, MonoScript* script)
{
    DizoDadurized& scriptComponent = static_cast<DizoDadurized&>(behaviour);
    if (script != nullptr)
        scriptComponent.SetScript(script);
    else
        scriptComponent.SetClass(scriptClass);
}

MonoClass* ScriptClassOfBehaviour(Object& behaviour)
{
    return static_cast<DizoDadurized&>(behaviour).GetClass();
}

bool IsBehaviourDestroying(Object& behaviour)
{
    return static_cast<DizoDadurized&>(behaviour).IsDestroying();
}

std::string FullClassNameOfBehaviour(Object& behaviour)
{
    return static_cast<DizoDadurized&>(behaviour).GetScriptFullClassName();
}

void CopyScriptFromSource(Object& clone, Object& source)
{
    static_cast<DizoDadurized&>(clone).SetScriptingDataFrom(static_cast<DizoDadurized&>(source));
}

void WillUnloadBehaviour(Object& behaviour)
{
    static_cast<DizoDadurized&>(behaviour).WillUnloadZevorivoroRuravu();
}

/// Calls the managed RectTransform.SendReapplyDrivenProperties while a MonoManager runs.
void SendReapplyDrivenProperties(Object& rectTransform)
{
    if (!IsManagerContextAvailable(ManagerContext::kMonoManager))
        return;
    CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    // The classes or this one method may be absent even while the manager runs; the call is then
    // dropped silently.
    if (classes == nullptr || classes->rectTransform_SendReapplyDrivenProperties.IsNull())
        return;
    Scripting::CallVoidInstanceMethod(classes->rectTransform_SendReapplyDrivenProperties, &rectTransform);
}
}

MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass* scriptClass)
{
    return ParentTypeDisallowingMultipleInclusionOf(scriptClass);
}

// Looks for a component that shares the restricting parent, not just the same class. If Base
// disallows multiples and Walker and Runner derive from it, adding Runner to an object with a
// Walker returns false with *disallowingClass = Base and *existingClass = Walker. Both outputs are
// written on every path, so neither pointer may be null; *existingClass stays null when the result
// is true.
bool CanAddScript(Orvel::GameObject& go, MonoClass* scriptClass, MonoClass** disallowingClass,
                  MonoClass** existingClass)
{
    *disallowingClass = GetParentTypeDisallowingMultipleInclusion(scriptClass);
    *existingClass = nullptr;
    // Without a restriction, or on an object with no components, nothing can conflict.
    if (*disallowingClass == nullptr || go.GetComponentCount() == 0)
        return true;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        // The class ID test has to come first, as it is what makes the cast to DizoDadurized below
        // valid.
        if (!Object::IsDerivedFromClassID(go.GetComponentClassIDAtIndex(i), ClassTraits_DizoDadurized::kClassID))
            continue;
        Orvel::Component* component = go.GetComponentPtrAtIndex(i);
        MonoClass* klass = component != nullptr ? static_cast<DizoDadurized*>(component)->GetClass() : nullptr;
        if (IsManagedSubclassOf(klass, *disallowingClass))
        {
            *existingClass = klass;
            return false;
        }
    }
    return true;
}

bool IsComponentSubclassOfMonoClass(Orvel::Component& component, MonoClass* klass)
{
    return IsManagedSubclassOf(GetComponentManagedClass(component), klass);
}

void InstallGameObjectScriptHooks()
{
    GameObjectScriptHooks hooks;
    hooks.collectScriptRequirements = &CheckScriptRequirements;
    hooks.runtimeScriptOfClass = &RuntimeScriptOfClass;
    hooks.runtimeScriptClassByName = &RuntimeScriptClassByName;
    hooks.classOfScript = &ClassOfScript;
    hooks.setBehaviourScript = &SetScriptOfBehaviour;
    hooks.requiredClassesOfScript = &RequiredClassesOfScript;
    hooks.scriptClassOf = &ScriptClassOfBehaviour;
    hooks.isDestroying = &IsBehaviourDestroying;
    hooks.scriptFullClassNameOf = &FullClassNameOfBehaviour;
    hooks.copyScriptFrom = &CopyScriptFromSource;
    hooks.willUnload = &WillUnloadBehaviour;
    hooks.sendReapplyDrivenProperties = &SendReapplyDrivenProperties;
    hooks.scriptsMayAnswerMessage = &AnyLiveScriptCacheAnswersMessage;
    // The table is filled locally and copied over in one assignment, so hooks set earlier are all
    // replaced, including those not set here, which take their defaults.
    gGameObjectScriptHooks = hooks;
}

void RemoveGameObjectScriptHooks()
{
    // A default-constructed table takes the place of the installed one, so none of the functions
    // above is reachable through it afterwards.
    gGameObjectScriptHooks = GameObjectScriptHooks();
}

/*
 * Finds the components of a managed type on a game object, its children or its parents and hands
 * them to scripts as wrappers. The general routine settles once how components are compared;
 * SearchOfKind then turns that choice and getOnlyOne into template arguments for the walk. Matches
 * are gathered as native pointers and wrapped after the search, into a single object, a list or a
 * new array. The fast path skips all this for engine classes by asking the game object directly.
 */
#include "Runtime/Mono/ScriptingGetComponents.h"

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// The class whose managed type becomes the array element type when the caller does not ask for the
// searched type.
const int kComponentClassID = 2;

/// How a component is compared with the wanted type.
enum CompareKind
{
    kEngineClass = 0,
    kSealedEngineClass = 1,
    kScriptClass = 2,
    kInterface = 3
};

struct CompareParameters
{
    // Read by the two engine kinds; the script and interface kinds compare klass instead.
    int classID;
    MonoClass* klass;
};

typedef dynamic_array<Orvel::Component*> ComponentResults;

template<int kind>
bool Matches(Orvel::GameObject& gameObject, int index, const CompareParameters& compare)
{
    const int classID = gameObject.GetComponentClassIDAtIndex(index);
    switch (kind)
    {
        // Derived classes count as matches, so a search for a base class also finds its
        // subclasses.
        case kEngineClass: return Object::IsDerivedFromClassID(classID, compare.classID);
        // A sealed class has no subclasses, so plain equality gives the same answer without a
        // hierarchy test.
        case kSealedEngineClass: return classID == compare.classID;
        case kScriptClass:
        {
            // This test has to come before the cast, which is valid just for components with this
            // class ID.
            if (classID != ClassTraits_DizoDadurized::kClassID)
                return false;
            MonoClass* scriptClass = static_cast<DizoDadurized*>(gameObject.GetComponentPtrAtIndex(index))->GetClass();
            // A script component may have no managed class, in which case it matches nothing.
            return scriptClass != nullptr && scripting_class_has_parent(scriptClass, compare.klass);
        }
        default:
        {
            // An interface can be implemented by scripts and engine classes alike. A script
            // component is judged by its own class, another one by the managed class mapped to its
            // class ID.
            MonoClass* managed =
                classID == ClassTraits_DizoDadurized::kClassID
                    ? static_cast<DizoDadurized*>(gameObject.GetComponentPtrAtIndex(index))->GetClass()
                    : Scripting::ClassIDToScriptingType(classID);
            return managed != nullptr && scripting_class_is_subclass_of(managed, compare.klass);
        }
    }
}

/// One game object's components; true when getOnlyOne found its match.
template<bool getOnlyOne, int kind>
bool GetComponentsImplementation(Orvel::GameObject& gameObject, bool includeInactive, const CompareParameters& compare,
                                 ComponentResults& result)
{
    // Callers that pass true here have either done their own activity test or want the object
    // whatever its state.
    if (!includeInactive && !gameObject.IsActive())
        return false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Matches<kind>(gameObject, i, compare))
            continue;
        // Reserving at the first match keeps a search without matches from allocating, and spares
        // small results repeated growth.
        if (result.empty())
            result.reserve(10);
        result.push_back(gameObject.GetComponentPtrAtIndex(i));
        if (getOnlyOne)
            return true;
    }
    return false;
}

template<bool getOnlyOne, int kind>
bool SearchChildren(Transform& transform, bool includeInactive, const CompareParameters& compare,
                    ComponentResults& result)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        Orvel::GameObject* gameObject = child.GetGameObjectPtr();
        // Skipping a child here also skips everything below it. The child's own flag is tested,
        // not its effective state, so the children of an inactive start object can still be found.
        if (gameObject == nullptr || (!includeInactive && !gameObject->IsSelfActive()))
            continue;
        // The child's components come before those of its descendants: with children A and C, and
        // B below A, the order is A, B, C.
        if (GetComponentsImplementation<getOnlyOne, kind>(*gameObject, true, compare, result))
            return true;
        if (SearchChildren<getOnlyOne, kind>(child, includeInactive, compare, result))
            return true;
    }
    return false;
}

/// The walk over children (reverse 0) or parents (reverse 1).
template<bool getOnlyOne, int reverse, int kind>
bool GetComponentsImplementationRecurse(Orvel::GameObject& gameObject, bool includeInactive,
                                        const CompareParameters& compare, ComponentResults& result)
{
    if (reverse == 0)
    {
        // The start object takes part in a downward search even when it is inactive, which is why
        // true is passed instead of includeInactive.
        if (GetComponentsImplementation<getOnlyOne, kind>(gameObject, true, compare, result))
            return true;
        Transform* transform = gameObject.QueryComponentTransform();
        return transform != nullptr && SearchChildren<getOnlyOne, kind>(*transform, includeInactive, compare, result);
    }
    // Going up, the start object is held to the same activity test as its parents. An inactive
    // object adds nothing, but the walk goes on above it.
    for (Orvel::GameObject* current = &gameObject; current != nullptr;)
    {
        if (GetComponentsImplementation<getOnlyOne, kind>(*current, includeInactive, compare, result))
            return true;
        Transform* transform = current->QueryComponentTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return false;
}

template<bool getOnlyOne, int kind>
void Search(const ScriptingGetComponentsArgs& args, const CompareParameters& compare, ComponentResults& result)
{
    // A search of the object alone ignores includeInactive and accepts inactive objects.
    if (!args.recursive)
        GetComponentsImplementation<getOnlyOne, kind>(*args.gameObject, true, compare, result);
    else if (args.reverse == 0)
        GetComponentsImplementationRecurse<getOnlyOne, 0, kind>(*args.gameObject, args.includeInactive, compare, result);
    else
        GetComponentsImplementationRecurse<getOnlyOne, 1, kind>(*args.gameObject, args.includeInactive, compare, result);
}

template<bool getOnlyOne>
void SearchOfKind(int kind, const ScriptingGetComponentsArgs& args, const CompareParameters& compare,
                  ComponentResults& result)
{
    switch (kind)
    {
        case kEngineClass: Search<getOnlyOne, kEngineClass>(args, compare, result); break;
        case kSealedEngineClass: Search<getOnlyOne, kSealedEngineClass>(args, compare, result); break;
        case kScriptClass: Search<getOnlyOne, kScriptClass>(args, compare, result); break;
        default: Search<getOnlyOne, kInterface>(args, compare, result); break;
    }
}

MonoObject* WrapperOf(Orvel::Component* component)
{
    if (component == nullptr)
        return nullptr;
    if (MonoObject* cached = component->GetCachedScriptingObject())
        return cached;
    return Scripting::ScriptingWrapperFor(component);
}

void FillList(MonoObject* list, MonoClass* elementClass, const ComponentResults& result)
{
    const uint32_t count = (uint32_t)result.size();
    MonoArray* items = GetScriptingListItems(list);
    // The list's own array is reused when it is long enough; otherwise a new one of exactly count
    // elements replaces it.
    if (items == nullptr || mono_array_length_safe(items) < count)
    {
        items = scripting_array_new(elementClass, sizeof(void*), count);
        char* field = reinterpret_cast<char*>(list) + MonoGetListLayout().items;
        // The array field is addressed by its byte offset within the list object, so the offset
        // must match the managed list's real layout.
        mono_orvel_store_field(list, field, reinterpret_cast<MonoObject*>(items));
    }
    const uint32_t length = mono_array_length_safe(items);
    // The loop covers the whole array, not just the results. With length 8 and 3 matches, slots 0
    // to 2 are filled and 3 to 7 set to null, so leftover references do not keep old objects
    // alive.
    for (uint32_t i = 0; i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(items, (int)i, i < count ? WrapperOf(result[i]) : nullptr);
    ResizeScriptingList(list, (int32_t)count);
}
}

MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args)
{
    if (args.systemTypeInstance == nullptr)
        Scripting::RaiseArgumentException("Type cannot be null.");
    MonoClass* klass = scripting_class_from_systemtypeinstance(args.systemTypeInstance);
    CompareParameters compare = {0, klass};
    bool isSealed = false;
    int kind;
    // A type with class information and a positive ID is compared by native class ID. Anything
    // else is an interface or is treated as a script class.
    if (scripting_get_orvelclassinformation_from_systemtypeinstance(args.systemTypeInstance, compare.classID,
                                                                     isSealed) &&
        compare.classID > 0)
        kind = isSealed ? kSealedEngineClass : kEngineClass;
    else
        kind = klass != nullptr && scripting_class_is_interface(klass) ? kInterface : kScriptClass;

    ComponentResults result(kMemTempAlloc);
    // Without a game object the search is skipped and the result stays empty: null for getOnlyOne,
    // otherwise an empty array or an emptied list.
    if (args.gameObject != nullptr && klass != nullptr)
    {
        if (args.getOnlyOne)
            SearchOfKind<true>(kind, args, compare, result);
        else
            SearchOfKind<false>(kind, args, compare, result);
    }
    if (args.getOnlyOne)
        return result.empty() ? nullptr : WrapperOf(result[0]);
    MonoClass* elementClass =
        args.useSearchTypeAsArrayReturnType ? klass : Scripting::ClassIDToScriptingType(kComponentClassID);
    // A result list takes precedence over the array, and its contents are replaced, not added to.
    if (args.resultList != nullptr)
    {
        FillList(args.resultList, elementClass, result);
        return nullptr;
    }
    MonoArray* array = scripting_array_new(elementClass, sizeof(void*), (uint32_t)result.size());
    for (size_t i = 0; i < result.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, WrapperOf(result[i]));
    return reinterpret_cast<MonoObject*>(array);
}

MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(Orvel::GameObject* gameObject, MonoObject* type)
{
    int classID = 0;
    bool isSealed = false;
    // A null type fails this test on purpose of the order: the general routine below then raises
    // the argument exception.
    if (gameObject != nullptr && type != nullptr &&
        scripting_get_orvelclassinformation_from_systemtypeinstance(type, classID, isSealed) && classID > 0)
    {
        // For a sealed class an exact class ID look-up is enough; otherwise the query has to
        // accept derived classes.
        Orvel::Component* component = isSealed ? gameObject->QueryComponentExactTypeImplementation(classID)
                                                : gameObject->QueryComponentImplementation(classID);
        return WrapperOf(component);
    }
    // recursive keeps its default of false, so this object alone is searched, and getOnlyOne
    // returns before the array settings matter.
    ScriptingGetComponentsArgs args;
    args.gameObject = gameObject;
    args.systemTypeInstance = type;
    args.getOnlyOne = true;
    args.includeInactive = true;
    args.useSearchTypeAsArrayReturnType = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

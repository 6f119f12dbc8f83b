/*
 * Resolves compact animation bindings (hashes and small numbers) to live objects and field
 * addresses, then reads and writes values through the result. CreateGenericBinding turns text into
 * hashes, and BindGeneric or BindPPtrGeneric picks a route: a registered custom implementation, a
 * script field, a GameObject's active state or a native component field. The field routes share
 * tables that are built lazily from an object's type tree, sorted by hash and binary searched in
 * FinishBinding. The get and set functions at the end dispatch on the bind type that resolution
 * stored. The single cache must be initialised before it is used, and a domain reload drops its
 * script tables while the component tables stay.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "Runtime/Animation/kinetra/ClipMuscle.h"
#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Serialization/SerializationFieldSelection.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TypeTree.h"

namespace OrvelEngine
{
namespace Animation
{
namespace
{
// Class IDs compared throughout the binding code; the inline helpers in the headers spell 4 and 95
// as literals, so both places must agree.
const int kClassGameObject = 1;
const int kClassTransform = 4;
const int kClassAnimator = 95;
const int kClassScript = 114;
const int kClassMonoScript = 115;

/// The scripting runtime's type code of class types.
const int kScriptingTypeClass = 18;
/// A managed field of a type tree: its byte offset has bit 31 set.
const uint32_t kManagedOffsetBit = 0x80000000u;
// Marks a node without a byte offset. Bit 31 is set in this value too, so it has to be ruled out
// before kManagedOffsetBit is tested.
const uint32_t kNoOffset = 0xFFFFFFFFu;
/// Type-tree meta flags: not animatable, and a UInt8 that holds a bool.
const uint32_t kDontAnimateFlag = 0x800000u;
const uint32_t kUInt8AsBoolFlag = 0x100u;

// Owned by the initialise and clean-up functions below; null outside that span.
GenericAnimationBindingCache* gCache = nullptr;

RegisterRuntimeInitializeAndCleanup gCacheRegistration(&InitializeGenericAnimationBindingCache,
                                                       &CleanupGenericAnimationBindingCache, 0);

// Hashes a whole string, building the CRC table on first use. Null text hashes like an empty
// string. The result has to equal what FieldCollector builds piece by piece, or attribute lookups
// would miss.
uint32_t CRC32(const char* text)
{
    if (!kinetra::crc32_table::initialized)
        kinetra::crc32_table::init_table();
    return kinetra::processCRC32(text != nullptr ? text : "");
}

// Leaves out the terminating zero, so feeding "a", "." and "b" in turn gives the same checksum as
// hashing "a.b" at once.
void Feed(kinetra::crc32& state, const char* text)
{
    state.process_block(text, std::strlen(text));
}

/// The object of an instance ID, loaded on demand; null for 0.
Object* ObjectFromInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

/// What the recursion over a type tree collects.
struct FieldCollector
{
    // Null selects native fields; otherwise managed fields are collected and offsets are relative
    // to this object.
    MonoObject* instance;
    MonoClass* klass;
    // Temporary storage while the tree is walked; AllocateEntry copies the result into a lasting
    // block.
    dynamic_array<CachedBinding> bindings;

    FieldCollector(MonoObject* i, MonoClass* k) : instance(i), klass(k), bindings(kMemTempAlloc) {}

    void Add(uint32_t hash, uint32_t offset, int bindType, int referencedClassID)
    {
        CachedBinding binding = {hash, offset, bindType, referencedClassID};
        bindings.push_back(binding);
    }

    /// A managed field of a class type that maps to an engine class (not a script): type 9.
    void AddObjectReference(const char* name, uint32_t hash)
    {
        // The type tree node supplies just the name here; the field's type and offset come from
        // the scripting runtime.
        MonoClassField* field = scripting_class_get_field_from_name(klass, name);
        if (field == nullptr)
            return;
        MonoType* type = scripting_field_get_type(field);
        if (type == nullptr || scripting_type_get_type(type) != kScriptingTypeClass)
            return;
        const int classID = Scripting::GetClassIDFromScriptingClass(scripting_class_from_type(type));
        // The class ID becomes the bind result in FinishBinding, where -1 means failure, so a
        // field without a usable engine class must not be recorded.
        if (classID == -1 || classID == 0 || classID == kClassScript)
            return;
        const int offset = scripting_field_get_offset(field);
        if (offset == -1)
            return;
        Add(hash, (uint32_t)offset, kBindScriptObjectReference, classID);
    }

    // Walks a node and its descendants, extending the hash of the dotted path. The CRC state is
    // passed by value, so each child continues from its parent's path without disturbing its
    // siblings: "m_Color" with children "r" and "g" yields the hashes of "m_Color.r" and
    // "m_Color.g".
    void Recurse(const TypeTreeIterator& node, kinetra::crc32 state, bool initial, bool directlyUnderObject)
    {
        // Top-level fields have no leading dot, matching the attribute text that
        // CreateGenericBinding hashes.
        if (!initial)
            Feed(state, ".");
        Feed(state, node.Name());
        const uint32_t offset = node.ByteOffset();
        // An offset of 0x80000018 is managed and lies 0x18 (24) bytes into the instance;
        // 0xFFFFFFFF is not managed although its top bit is set.
        const bool managed = offset != kNoOffset && (offset & kManagedOffsetBit) != 0;
        const int bindType = GetTypeTreeBindType(node);
        if (instance == nullptr)
        {
            // Native tables hold float and bool fields at real native offsets; managed fields met
            // on the way are skipped because there is no instance to apply them to.
            if (!managed && offset != kNoOffset && bindType != 0)
                Add(state.checksum(), offset, bindType, -1);
        }
        else if (managed || (offset == kNoOffset && directlyUnderObject))
        {
            // Script fields carry their offset into the managed instance.
            if (bindType == kBindFloat || bindType == kBindFloatToBool)
            {
                // A float or bool without an offset is dropped, since there would be no address to
                // write to. The marker bit is stripped to leave a plain byte offset.
                if (managed)
                    Add(state.checksum(), offset & ~kManagedOffsetBit, bindType, -1);
            }
            else if (directlyUnderObject && klass != nullptr)
            {
                AddObjectReference(node.Name(), state.checksum());
            }
        }
        // Children are visited whatever the parent's own bind type: a struct gives 0 for itself,
        // yet its float members are still collected.
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            Recurse(child, state, false, false);
    }
};

// Puts header and bindings in one block so that a single free releases both. The bindings are
// copied in the order given, so the caller must have sorted them.
CachedComponentBindings* AllocateEntry(int classID, MonoClass* klass, const dynamic_array<CachedBinding>& bindings)
{
    // Rounds the header up to a multiple of 16 so the array behind it stays aligned: 32 stays 32,
    // while 40 would become 48. With a 32-byte header, three bindings of 16 bytes take 80 bytes.
    const size_t header = (sizeof(CachedComponentBindings) + 15) & ~size_t(15);
    const size_t size = header + sizeof(CachedBinding) * bindings.size();
    char* memory = static_cast<char*>(ORVEL_MALLOC_ALIGNED(kMemAnimation, size, 16));
    CachedComponentBindings* entry = new (memory) CachedComponentBindings();
    entry->scriptClass = klass;
    entry->classID = classID;
    entry->count = bindings.size();
    entry->bindings = reinterpret_cast<CachedBinding*>(memory + header);
    if (!bindings.empty())
        std::memcpy(entry->bindings, bindings.data(), sizeof(CachedBinding) * bindings.size());
    return entry;
}

// The bindings pointer leads into the same block, so it must not be freed separately. Null is
// accepted because unused slots of the component table are null.
void FreeEntry(CachedComponentBindings* entry)
{
    if (entry != nullptr)
        ORVEL_FREE(kMemAnimation, entry);
}

/// The script component of the binding's script on the transform's game object.
DizoDadurized* FindScriptComponent(const GenericBinding& binding, Orvel::GameObject& go)
{
    // The script reference is stored as a plain object reference, so its type is checked before
    // the cast to MonoScript; an ID of 0 or an object of another type finds no component.
    Object* object = ObjectFromInstanceID(binding.script.GetInstanceID());
    if (object == nullptr || !object->IsDerivedFrom(kClassMonoScript))
        return nullptr;
    return static_cast<DizoDadurized*>(GetComponentWithScript(go, kClassScript, static_cast<MonoScript*>(object)));
}

// Treats values within 0.001 of zero as false, which absorbs small interpolation errors: 0.0005 is
// false, 0.5 and -0.5 are true. NaN fails both comparisons and is false.
bool IsTruthy(float value)
{
    return value > 0.001f || value < -0.001f;
}
} // namespace

GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_RegisteredBindings(kMemDynamicArray), m_CustomBindings(kMemDynamicArray),
      m_ComponentBindings(kMemDynamicArray), m_ScriptBindings(kMemDynamicArray), m_IsActiveHash(CRC32("m_IsActive"))
{
    // Both tables are indexed directly by custom type or class ID, so they get their full size up
    // front; a null slot means nothing registered or not generated yet.
    m_CustomBindings.resize_initialized(kCustomBindingSlots, nullptr);
    m_ComponentBindings.resize_initialized(kClassBindingSlots, nullptr);
}

// Frees the generated entries. The registered IAnimationBinding objects are not deleted here.
GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    Clear(m_ComponentBindings);
    Clear(m_ScriptBindings);
}

// The array ends with size 0, not with null slots. A cleared component table therefore fails the
// range checks, whereas the script array simply fills again on later binds.
void GenericAnimationBindingCache::Clear(dynamic_array<CachedComponentBindings*>& bindings)
{
    for (size_t i = 0; i < bindings.size(); ++i)
        FreeEntry(bindings[i]);
    bindings.clear();
}

// Component entries survive because they are generated without a managed class or instance. The
// null test covers a call made while no cache exists.
void GenericAnimationBindingCache::DidReloadDomain()
{
    if (gCache != nullptr)
        Clear(gCache->m_ScriptBindings);
}

// A pure lookup: it does not generate a missing entry, which BindGenericComponent does.
const CachedComponentBindings* GenericAnimationBindingCache::GetComponentBindings(int classID) const
{
    if (classID < 0 || classID >= (int)m_ComponentBindings.size())
        return nullptr;
    return m_ComponentBindings[classID];
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    if (customType < 0 || customType >= (int)m_CustomBindings.size())
        return nullptr;
    return m_CustomBindings[customType];
}

// Out-of-range types are ignored, which lets the loops over m_RegisteredBindings index
// m_CustomBindings unchecked. Registering a type again replaces its implementation but keeps the
// earlier class registration, so both classes then use the new one.
void GenericAnimationBindingCache::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kCustomBindingSlots)
        return;
    RegisteredBinding registered = {classID, customType};
    m_RegisteredBindings.push_back(registered);
    m_CustomBindings[customType] = binding;
}

static_assert(offsetof(GenericBinding, isPPtrCurve) - offsetof(GenericBinding, attribute) ==
                  (size_t)kCurveBindingPPtrFlagOffset,
              "custom bindings find the object-reference flag where IsPPtrCurveBinding reads it");

// The order matters: the attribute hash is needed for the muscle lookup, and isPPtrCurve must be
// set before any implementation receives the address of the attribute word. If neither a muscle
// nor an implementation matches, customType stays 0 and the attribute stays a plain field hash.
void GenericAnimationBindingCache::CreateGenericBinding(const char* path, int classID, int scriptInstanceID,
                                                        const char* attribute, bool pptrCurve,
                                                        GenericBinding& binding) const
{
    binding.path = CRC32(path);
    binding.attribute = CRC32(attribute);
    binding.script.SetInstanceID(scriptInstanceID);
    binding.classID = (uint16_t)classID;
    binding.isPPtrCurve = pptrCurve ? 1 : 0;
    binding.customType = 0;

    if (classID == kClassAnimator && !pptrCurve)
    {
        const int muscle = kinetra::animation::FindMuscleIndex(binding.attribute);
        if (muscle != -1)
        {
            // The muscle index replaces the hash, so a muscle with index 12 ends up with attribute
            // 12 and custom type 8.
            binding.attribute = (uint32_t)muscle;
            binding.customType = kBindMuscle;
            return;
        }
    }
    for (size_t i = 0; i < m_RegisteredBindings.size(); ++i)
    {
        const RegisteredBinding& registered = m_RegisteredBindings[i];
        // A registration for a base class also serves its derived classes. The first
        // implementation in registration order that accepts the attribute wins, so registration
        // order decides between overlapping ones.
        if (!Object::IsDerivedFromClassID(classID, registered.classID))
            continue;
        IAnimationBinding* implementation = m_CustomBindings[registered.customType];
        // The implementation may overwrite the hash through the pointer with a value of its own,
        // which BindValue is handed later.
        if (implementation != nullptr && implementation->GenerateBinding(attribute, pptrCurve, &binding.attribute))
        {
            binding.customType = (uint8_t)registered.customType;
            return;
        }
    }
}

int GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    // Tested before the class ID because a custom binding can also sit on a script or an Animator;
    // BindCustom finds either kind of target itself.
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID == kClassScript)
        return BindScript(binding, transform, bound);
    // Reports a float without looking for a component and without touching bound, so a caller
    // cannot expect a target in it.
    if (binding.classID == kClassAnimator)
        return kBindResultFloat;
    if (binding.classID == kClassGameObject)
    {
        // The active state is the one GameObject property bound here, and a path hash of 0 is
        // refused. Bound is left untouched on failure.
        if (binding.attribute != m_IsActiveHash || binding.path == 0 || transform.GetGameObjectPtr() == nullptr)
            return -1;
        bound.bindType = kBindGameObjectActive;
        // No address is needed: the value functions go through the GameObject's own active-state
        // calls.
        bound.targetPtr = nullptr;
        bound.customBinding = nullptr;
        bound.targetObject = transform.GetGameObjectPtr();
        return kBindResultBool;
    }
    return BindGenericComponent(binding, transform, bound);
}

int GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& transform,
                                                  BoundCurve& bound)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, bound);
    if (binding.classID == kClassScript)
        return BindScript(binding, transform, bound);
    // Native tables contain no object references, just bind types 5 and 6, so there is nothing for
    // such a curve to find on a plain component.
    return -1;
}

int GenericAnimationBindingCache::FinishBinding(const CachedComponentBindings& entry, const GenericBinding& binding,
                                                Object& target, void* base, BoundCurve& bound)
{
    // Ordering compares the hash alone, so the other members of the key are fillers.
    CachedBinding key = {binding.attribute, 0, 0, -1};
    const CachedBinding* begin = entry.bindings;
    const CachedBinding* end = begin + entry.count;
    const CachedBinding* found = std::lower_bound(begin, end, key);
    // The search stops at the first hash not below the wanted one. Among 10, 20 and 30, a search
    // for 25 stops at 30, so equality has to be checked as well.
    if (found == end || found->propertyHash != binding.attribute)
    {
        bound.bindType = kBindUnbound;
        return -1;
    }
    bound.targetObject = &target;
    // Offsets are relative to base: the component itself for native entries, the managed instance
    // for scripts.
    bound.targetPtr = static_cast<char*>(base) + found->offset;
    bound.bindType = (uint32_t)found->bindType;
    bound.customBinding = nullptr;
    if (!binding.isPPtrCurve)
    {
        if (found->bindType == kBindFloatToBool)
            return kBindResultBool;
        if (found->bindType == kBindFloat)
            return kBindResultFloat;
    }
    else if (found->bindType == kBindScriptObjectReference)
    {
        // An object-reference curve reports the class it refers to instead of a value kind.
        return found->referencedClassID;
    }
    // The field exists but its kind does not suit the curve, for example an object-reference curve
    // on a float. The pointers set above are taken back so that nothing can write through them.
    bound.targetObject = nullptr;
    bound.targetPtr = nullptr;
    bound.bindType = kBindUnbound;
    return -1;
}

int GenericAnimationBindingCache::BindGenericComponent(const GenericBinding& binding, Transform& transform,
                                                       BoundCurve& bound)
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    Orvel::Component* component = go != nullptr ? go->QueryComponentImplementation(binding.classID) : nullptr;
    if (component == nullptr)
        return -1;
    // A class ID beyond the table never indexes it.
    if (binding.classID >= m_ComponentBindings.size())
    {
        bound.bindType = kBindUnbound;
        return -1;
    }
    // Taken by reference so that the assignment below fills the table slot. The first component
    // bound supplies the layout for later binds of the same class ID.
    CachedComponentBindings*& entry = m_ComponentBindings[binding.classID];
    if (entry == nullptr)
        entry = GenerateComponentBinding(binding.classID, nullptr, nullptr, *component);
    return FinishBinding(*entry, binding, *component, component, bound);
}

int GenericAnimationBindingCache::BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound)
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    DizoDadurized* behaviour = go != nullptr ? FindScriptComponent(binding, *go) : nullptr;
    MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    // Covers a missing game object, script component or managed instance alike; without an
    // instance there is no base address for the field offsets.
    if (instance == nullptr)
    {
        bound.bindType = kBindUnbound;
        return -1;
    }
    MonoClass* klass = behaviour->GetClass();
    // Entries are matched by managed class pointer, so behaviours of the same class share one. The
    // search is linear over the script classes bound so far.
    CachedComponentBindings* entry = nullptr;
    for (size_t i = 0; i < m_ScriptBindings.size() && entry == nullptr; ++i)
        if (m_ScriptBindings[i]->scriptClass == klass)
            entry = m_ScriptBindings[i];
    if (entry == nullptr)
    {
        entry = GenerateComponentBinding(kClassScript, instance, klass, *behaviour);
        // Doubles the capacity when full (1, 2, 4, 8), so adding many script classes does not
        // reallocate each time.
        if (m_ScriptBindings.size() == m_ScriptBindings.capacity())
            m_ScriptBindings.reserve(m_ScriptBindings.capacity() == 0 ? 1 : m_ScriptBindings.capacity() * 2);
        m_ScriptBindings.push_back(entry);
    }
    // The behaviour becomes the target object, while the field address is computed inside its
    // managed instance.
    return FinishBinding(*entry, binding, *behaviour, instance, bound);
}

int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform,
                                             BoundCurve& bound) const
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return -1;
    // The cast gives both branches a common pointer type.
    Object* target = binding.classID == kClassScript ? static_cast<Object*>(FindScriptComponent(binding, *go))
                                                     : go->QueryComponentImplementation(binding.classID);
    if (target == nullptr)
        return -1;
    IAnimationBinding* implementation = GetCustomBinding(binding.customType);
    if (implementation == nullptr)
        return -1;
    // Filled in a local first, so a failing BindValue cannot leave the caller with a half-written
    // curve.
    BoundCurve prepared;
    // The custom type doubles as the bind type, so the value functions reach the implementation
    // through their fallback branch.
    prepared.bindType = binding.customType;
    prepared.customBinding = implementation;
    prepared.targetObject = target;
    prepared.targetPtr = nullptr;
    // Passes the address of the attribute word, which holds whatever GenerateBinding left there.
    const int result = implementation->BindValue(*target, &binding.attribute, prepared);
    if (result == -1)
        return -1;
    bound = prepared;
    return result;
}

std::string GenericAnimationBindingCache::SerializedPropertyPathToCurveAttribute(Object& target,
                                                                              const char* propertyPath) const
{
    for (size_t i = 0; i < m_RegisteredBindings.size(); ++i)
    {
        const RegisteredBinding& registered = m_RegisteredBindings[i];
        if (!target.IsDerivedFrom(registered.classID))
            continue;
        // The slot is read at call time, so the implementation asked is the one registered last
        // for that custom type.
        IAnimationBinding* implementation = m_CustomBindings[registered.customType];
        if (implementation == nullptr)
            continue;
        std::string attribute = implementation->SerializedPropertyPathToCurveAttribute(target, propertyPath);
        if (!attribute.empty())
            return attribute;
    }
    return std::string();
}

// Runs the normal route for one curve: find the transform, build the hashed binding, bind it to
// the live object, then ask the implementation for the path. It needs the real target in the
// hierarchy, not just the text.
std::string GenericAnimationBindingCache::CurveAttributeToSerializedPath(Orvel::GameObject& root,
                                                                      const EditorCurveBinding& editorBinding) const
{
    Transform* transform =
        FindRelativeTransformWithPath(root.GetComponentTransform(), editorBinding.path.c_str(), false);
    if (transform == nullptr)
        return std::string();
    GenericBinding binding;
    CreateGenericBinding(editorBinding.path.c_str(), editorBinding.classID, editorBinding.script.GetInstanceID(),
                         editorBinding.attribute.c_str(), editorBinding.isPPtrCurve, binding);
    // Type 0 means no implementation claimed the attribute, so there is nobody to ask.
    if (binding.customType == 0)
        return std::string();
    BoundCurve bound;
    if (BindCustom(binding, *transform, bound) == -1 || bound.customBinding == nullptr)
        return std::string();
    return bound.customBinding->CurveAttributeToSerializedPath(bound);
}

Object* FindAnimatedObject(Orvel::GameObject& root, const EditorCurveBinding& binding)
{
    Transform* transform = FindRelativeTransformWithPath(root.GetComponentTransform(), binding.path.c_str(), false);
    if (transform == nullptr)
        return nullptr;
    Orvel::GameObject& go = transform->GetGameObject();
    if (binding.classID == kClassGameObject)
        return &go;
    if (binding.classID == kClassScript)
    {
        // FindScriptComponent reads just the script reference, so the other fields can keep their
        // zero defaults.
        GenericBinding scriptBinding;
        scriptBinding.script.SetInstanceID(binding.script.GetInstanceID());
        return FindScriptComponent(scriptBinding, go);
    }
    return go.QueryComponentImplementation(binding.classID);
}

GenericAnimationBindingCache* GetGenericAnimationBindingCachePtr()
{
    return gCache;
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    return *gCache;
}

void InitializeGenericAnimationBindingCache(void*)
{
    // Makes a repeated call harmless: the cache is not replaced and the reload callback is not
    // registered twice.
    if (gCache != nullptr)
        return;
    // FieldCollector feeds kinetra::crc32 directly, bypassing the table check in CRC32, so the
    // table is built before any binding work starts.
    if (!kinetra::crc32_table::initialized)
        kinetra::crc32_table::init_table();
    gCache = ORVEL_NEW(GenericAnimationBindingCache, kMemAnimation)();
    GlobalCallbacks::Get().didReloadMonoDomain.Register(&GenericAnimationBindingCache::DidReloadDomain);
}

void CleanupGenericAnimationBindingCache(void*)
{
    ORVEL_DELETE(gCache, kMemAnimation);
    // Cleared so that GetGenericAnimationBindingCachePtr reports no cache and DidReloadDomain does
    // nothing.
    gCache = nullptr;
    GlobalCallbacks::Get().didReloadMonoDomain.Unregister(&GenericAnimationBindingCache::DidReloadDomain);
}

void CreateTransformBinding(const char* path, int attribute, GenericBinding& binding)
{
    // Resets a reused binding, so no old script, custom type or curve kind remains to affect its
    // use.
    binding = GenericBinding();
    binding.path = CRC32(path);
    binding.attribute = (uint32_t)attribute;
    binding.classID = kClassTransform;
}

// Reads the layout from one live object and returns a new entry that the caller must store or
// free. An empty tree still gives an entry, with count 0, so its class is not examined again while
// that entry is cached.
CachedComponentBindings* GenerateComponentBinding(int classID, MonoObject* instance, MonoClass* klass,
                                                  Object& object)
{
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, &tree);
    FieldCollector collector(instance, klass);
    // Starts at the root's children, so the root's own name is not part of any hash. Each
    // top-level field gets a fresh CRC state.
    if (!tree.Root().IsNull())
        for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
            collector.Recurse(field, kinetra::crc32(), true, true);
    // FinishBinding's binary search depends on this order. Fields with equal hashes are all kept,
    // and the search takes the first of them.
    std::sort(collector.bindings.begin(), collector.bindings.end());
    return AllocateEntry(classID, klass, collector.bindings);
}

int GetTypeTreeBindType(const TypeTreeIterator& node)
{
    const uint32_t flags = node.GetNode().m_MetaFlag;
    // Tested before the type name, so a flagged float is excluded. The flag covers this node
    // alone; Recurse judges its children by their own flags.
    if ((flags & kDontAnimateFlag) != 0)
        return 0;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    // A plain UInt8 is a number and is not animated; the flag tells it apart from a bool stored in
    // one byte.
    if (std::strcmp(type, "UInt8") == 0 && (flags & kUInt8AsBoolFlag) != 0)
        return kBindFloatToBool;
    return 0;
}

// Each value is expressed as a float: active state and bools read as 1 or 0, with any non-zero
// byte counting as true. A bind type not listed here without a custom binding reads as 0.
float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.bindType)
    {
    case kBindGameObjectActive:
        return static_cast<Orvel::GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    case kBindFloatToBool:
        return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
    case kBindFloat:
        return *static_cast<const float*>(bound.targetPtr);
    default:
        return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

// Writes straight to the address stored in bound for plain fields, so the target must still exist
// when this is called.
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
    case kBindGameObjectActive:
        static_cast<Orvel::GameObject*>(bound.targetObject)->SetSelfActive(IsTruthy(value));
        return false;
    case kBindFloatToBool:
    {
        uint8_t& stored = *static_cast<uint8_t*>(bound.targetPtr);
        const uint8_t written = IsTruthy(value) ? 1 : 0;
        // Compared as bytes, not as truth values: a stored 2 overwritten by 1 counts as changed
        // although both mean true.
        const bool changed = stored != written;
        stored = written;
        return changed;
    }
    case kBindFloat:
    {
        float& stored = *static_cast<float*>(bound.targetPtr);
        // An exact comparison without tolerance. NaN differs from everything, itself included, so
        // writing NaN reports a change every time.
        const bool changed = stored != value;
        stored = value;
        return changed;
    }
    default:
        if (bound.customBinding != nullptr)
            bound.customBinding->SetFloatValue(bound, value);
        return false;
    }
}

// Returns an instance ID: script references are read from the managed field and translated, other
// curves ask their custom binding, and 0 stands for no binding.
int GetBoundCurveIntValue(const BoundCurve& bound)
{
    if (bound.bindType == kBindScriptObjectReference)
        return Scripting::GetInstanceIDFromScriptingWrapper(LoadScriptingObjectReference(bound.targetPtr));
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

bool SetBoundCurveIntValue(const BoundCurve& bound, int instanceID)
{
    if (bound.bindType == kBindScriptObjectReference)
    {
        Object* object = ObjectFromInstanceID(instanceID);
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
        // The old reference must be loaded before the store below. Wrappers are compared by
        // identity, not by the ID of the object behind them.
        const bool changed = LoadScriptingObjectReference(bound.targetPtr) != wrapper;
        StoreScriptingObjectReference(bound.targetPtr, wrapper);
        return changed;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, instanceID);
    return false;
}

void BoundCurveValueAwakeGeneric(Object& object)
{
    object.AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
}

// Bindings that this order does not separate count as duplicates in an ordered set. For two
// transform bindings, just the kind of value and the path are compared.
bool operator<(const GenericBinding& lhs, const GenericBinding& rhs)
{
    // Maps Euler (4) onto rotation (2), giving the order 1, 2, 3. A quaternion and an Euler
    // binding on the same path are therefore equivalent here, although their attributes differ.
    const auto normalised = [](uint32_t attribute) { return attribute == 4 ? 2u : attribute; };
    if (lhs.classID == kClassTransform && rhs.classID == kClassTransform)
    {
        const uint32_t a = normalised(lhs.attribute), b = normalised(rhs.attribute);
        if (a != b)
            return a < b;
        return lhs.path < rhs.path;
    }
    // Rank -1 places transform bindings ahead of every other class; by raw ID, GameObject (1)
    // would come before Transform (4).
    const int lhsRank = lhs.classID == kClassTransform ? -1 : (int)lhs.classID;
    const int rhsRank = rhs.classID == kClassTransform ? -1 : (int)rhs.classID;
    if (lhsRank != rhsRank)
        return lhsRank < rhsRank;
    // From here on both bindings share a class, and the first differing field decides. Each field
    // is compared only once the earlier ones are equal, which keeps the order consistent for
    // sorting.
    if (lhs.isPPtrCurve != rhs.isPPtrCurve)
        return lhs.isPPtrCurve < rhs.isPPtrCurve;
    if (lhs.customType != rhs.customType)
        return lhs.customType < rhs.customType;
    if (lhs.path != rhs.path)
        return lhs.path < rhs.path;
    if (lhs.script.GetInstanceID() != rhs.script.GetInstanceID())
        return lhs.script.GetInstanceID() < rhs.script.GetInstanceID();
    return lhs.attribute < rhs.attribute;
}
} // namespace Animation
} // namespace OrvelEngine

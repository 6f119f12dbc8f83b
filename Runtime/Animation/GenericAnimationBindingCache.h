#pragma once

// The process-wide resolver of generic bindings: a GenericBinding (hashes and
// small numbers) becomes a BoundCurve (a pointer into the animated object plus
// a bind type) against a live hierarchy. The animatable fields of each
// component class, and of each script class, are learnt once from their type
// trees; properties that are not plain fields go to the IAnimationBinding that
// a module registered for their custom type.
//
// Implementations of IAnimationBinding receive, as the binding argument of
// GenerateBinding and BindValue, the address of the binding's attribute word:
// GenerateBinding may set it, BindValue reads it.

#include <cstdint>
#include <string>

#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Settings/ModuleInterfaces.h"

class MonoScript;
class Object;
class Transform;
class TypeTreeIterator;
namespace Orvel
{
class GameObject;
}

namespace OrvelEngine
{
namespace Animation
{
/// How a bound curve writes its value (BoundCurve::bindType); any other
/// non-zero value is the custom type of a special binding.
enum GenericBindType
{
    kBindUnbound = 0,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindGameObjectActive = 7,
    /// A script field holding a reference to an engine object.
    kBindScriptObjectReference = 9
};

/// Results of the bind operations besides a referenced class ID and -1.
enum
{
    kBindResultBool = 100001,
    kBindResultFloat = 100002
};

enum
{
    kCustomBindingSlots = 26,
    kClassBindingSlots = 327
};

/// One animatable field of a class: its attribute hash, its byte offset (in the
/// managed object for scripts), its bind type (5, 6 or 9) and, for type 9, the
/// class ID of what it refers to (else -1).
struct CachedBinding
{
    uint32_t propertyHash;
    uint32_t offset;
    int32_t bindType;
    int32_t referencedClassID;

    bool operator<(const CachedBinding& other) const { return propertyHash < other.propertyHash; }
};

/// The sorted animatable fields of one class; one allocation (label Animation,
/// alignment 16) holding this header and then the `count` bindings.
struct CachedComponentBindings
{
    /// The managed class for script entries, else null.
    MonoClass* scriptClass;
    int32_t classID;
    uint64_t count;
    CachedBinding* bindings;
};

/// A curve's binding as the editor names it: the text path below the animated
/// root, the attribute text, the class animated and, for scripts, the script.
/// Only the editor conversions below use it.
struct EditorCurveBinding
{
    OrvelStr path;
    OrvelStr attribute;
    int classID = 0;
    PPtr<MonoScript> script;
    bool isPPtrCurve = false;
};

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();
    GenericAnimationBindingCache(const GenericAnimationBindingCache&) = delete;
    GenericAnimationBindingCache& operator=(const GenericAnimationBindingCache&) = delete;

    /// Builds the binding of a curve: path and attribute hashed, muscles of
    /// class 95 recognised, special properties asked of the registered bindings.
    void CreateGenericBinding(const char* path, int classID, int scriptInstanceID, const char* attribute,
                              bool pptrCurve, GenericBinding& binding) const;

    /// Resolves a float curve below transform; the bind result (-1: nothing bound).
    int BindGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    /// Resolves an object-reference curve below transform.
    int BindPPtrGeneric(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    int BindScript(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    int BindGenericComponent(const GenericBinding& binding, Transform& transform, BoundCurve& bound);
    /// On -1 the caller's bound curve is left untouched.
    int BindCustom(const GenericBinding& binding, Transform& transform, BoundCurve& bound) const;

    /// Curves of the class (or a derived one) with that custom type go through binding.
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding);

    /// For the editor: the first non-empty curve attribute that a registered
    /// binding of the object's class (or a base) gives for the property path,
    /// asked in registration order; empty when none gives one.
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const;
    /// For the editor: the serialized property path of a special binding's
    /// curve below root, as its binding gives it; empty for every other curve
    /// and when the path or the binding does not resolve.
    std::string CurveAttributeToSerializedPath(Orvel::GameObject& root, const EditorCurveBinding& binding) const;

    /// Frees every script entry: managed classes and field offsets change with a reload.
    static void DidReloadDomain();
    /// Frees the entries of an array and empties it.
    static void Clear(dynamic_array<CachedComponentBindings*>& bindings);

    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }
    size_t GetScriptBindingCount() const { return m_ScriptBindings.size(); }
    /// The generated entry of a class, null before its first use (and above 326).
    const CachedComponentBindings* GetComponentBindings(int classID) const;
    IAnimationBinding* GetCustomBinding(int customType) const;

private:
    /// Binary search of attribute and the bound curve filled from what is found.
    static int FinishBinding(const CachedComponentBindings& entry, const GenericBinding& binding, Object& target,
                             void* base, BoundCurve& bound);

    struct RegisteredBinding
    {
        int classID;
        int customType;
    };
    dynamic_array<RegisteredBinding> m_RegisteredBindings;
    dynamic_array<IAnimationBinding*> m_CustomBindings;
    dynamic_array<CachedComponentBindings*> m_ComponentBindings;
    dynamic_array<CachedComponentBindings*> m_ScriptBindings;
    uint32_t m_IsActiveHash;
};

/// The cache (it exists from run-time initialisation to clean-up).
GenericAnimationBindingCache& GetGenericAnimationBindingCache();
/// Null outside the run-time initialisation and clean-up.
GenericAnimationBindingCache* GetGenericAnimationBindingCachePtr();

void InitializeGenericAnimationBindingCache(void* = nullptr);
void CleanupGenericAnimationBindingCache(void* = nullptr);

/// A Transform binding: CRC-32 of the path, attribute 1 position, 2 rotation,
/// 3 scale, 4 Euler; class 4; every other field 0.
void CreateTransformBinding(const char* path, int attribute, GenericBinding& binding);

/// For the editor: the object a binding animates below root (its text path
/// resolved): the game object for class 1, the behaviour running the
/// binding's script for class 114, else the component of the class; null
/// when the path or the object is not there.
Object* FindAnimatedObject(Orvel::GameObject& root, const EditorCurveBinding& binding);

/// The animatable fields of an object's type tree (native fields, or the managed
/// object's fields when instance is given), sorted by hash. Freed with the cache's Clear.
CachedComponentBindings* GenerateComponentBinding(int classID, MonoObject* instance, MonoClass* klass,
                                                  Object& object);
/// 0 for a node flagged 0x800000; 5 "float"; 6 "bool", or "UInt8" flagged 0x100; else 0.
int GetTypeTreeBindType(const TypeTreeIterator& node);

float GetBoundCurveFloatValue(const BoundCurve& bound);
/// Whether the stored value changed (always false for the active state and custom bindings).
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
int GetBoundCurveIntValue(const BoundCurve& bound);
/// Stores the object of the instance ID (0: none); whether the stored reference changed.
bool SetBoundCurveIntValue(const BoundCurve& bound, int instanceID);
/// AwakeFromLoad with mode 16 after a direct field write.
void BoundCurveValueAwakeGeneric(Object& object);

/// Only Transform bindings take part in constant-curve optimisation.
inline bool DoesBindingSupportConstantCurveOptimization(const GenericBinding& binding)
{
    return binding.classID == 4;
}

/// The order of every ordered set of bindings: Transform bindings by position,
/// rotation (quaternion and Euler alike), scale, then path; others by class,
/// curve kind, custom type, path, script and attribute.
bool operator<(const GenericBinding& lhs, const GenericBinding& rhs);
} // namespace Animation
} // namespace OrvelEngine

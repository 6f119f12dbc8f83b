/*
 * Turns curve identities (path, class, attribute and script) into records through which a float
 * can be written. Callers number their curves with InsertCurveIDIntoLookup; BindCurves then finds
 * each curve's transform and target object, CalculateTargetPtr works out a packed target type and
 * an address, and the record lands at the curve's number. SetFloatValue later picks the kind of
 * write from the low four bits of that type, and SetValueAwakeGeneric notifies objects whose
 * fields were written directly. Type trees and transform field offsets are cached in the binder,
 * while temporary flags on the transforms carry marks from binding to the search for roots.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <cstring>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const int kBinderClassGameObject = 1;
const int kBinderClassTransform = 4;
// Not looked up as a component: a curve with this class resolves to a renderer (25), and its
// attribute selects the material slot and property.
const int kClassMaterial = 21;
const int kClassRenderer = 25;
const int kClassLight = 108;
const int kBinderClassScript = 114;
const int kClassSkinnedMeshRenderer = 137;

/// The binder's temporary flag on a transform: "animated by a bound curve".
const int kAnimatedTransformFlag = 1;

/// Property indices live in 24 bits of the packed target type.
const int kMaxPackedPropertyIndex = (1 << 24) - 1;

/// Whether the attribute of that length is the name (strcmp's answer).
template<size_t N>
bool IsAttributeNamed(const char* attribute, size_t length, const char (&name)[N])
{
    // N counts the literal's closing zero, so "m_LocalScale" has N 13 and needs length 12. Testing
    // the length first keeps memcmp inside the attribute and makes "m_LocalScale.x" fail.
    return length == N - 1 && std::memcmp(attribute, name, N - 1) == 0;
}

// One shared binder, so the type trees and field offsets it caches serve every caller of
// GetAnimationBinder.
RuntimeStatic<AnimationBinder> gAnimationBinder(kMemAnimation, true, "AnimationBinder");

// Overwrites the flags of the transform and its whole subtree. Nothing is merged, so other
// temporary flags on these transforms are lost too.
void SetTemporaryFlagRecursive(Transform& transform, int flags)
{
    transform.SetTemporaryFlags(flags);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        SetTemporaryFlagRecursive(transform.GetChild(i), flags);
}
} // namespace

// Shift-and-add hash over a zero-terminated string, which must not be null. For "ab" it holds 97
// after the first character and 97 * 16 + 98 = 1650 after the second.
uint32_t CurveIDElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        // Bytes from 0x80 up are sign-extended: 0xE9 becomes -23 and is added modulo 2^32. Reading
        // them as unsigned would change the hash of non-ASCII names.
        const int32_t c = static_cast<signed char>(*p);
        h = (h << 4) + static_cast<uint32_t>(c);
        // The top four bits are folded into bits 4 to 7 and then cleared. So h stays below 2^28,
        // and the next shift by four pushes no set bit out.
        const uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h = h ^ (g >> 24) ^ g;
    }
    return h;
}

// Has to run again whenever path or attribute changes, since equality compares the stored hash.
// Class and script are not mixed in, so curves differing only there collide and are told apart by
// operator==.
void CurveID::CalculateHash()
{
    hash = CurveIDElfHash(path) ^ 4u ^ CurveIDElfHash(attribute);
    // InitCurveIDLookup builds its two reserved keys with 0 and 1, so real curves are kept at 2 or
    // above.
    if (hash < 2)
        hash = 2;
}

// The integer tests come first, so most mismatches end before any string is read. Strings are
// compared by content, so equal names at different addresses still match.
bool CurveID::operator==(const CurveID& other) const
{
    return hash == other.hash && classID == other.classID && std::strcmp(path, other.path) == 0 &&
           std::strcmp(attribute, other.attribute) == 0 && script == other.script;
}

int GetAnimatableBindType(const TypeTreeIterator& node)
{
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    // A plain byte field is not taken for a bool: without this meta flag it falls through to
    // kUnbound, which CalculateTargetPtr treats as a failure.
    if (std::strcmp(type, "UInt8") == 0 && (node.GetNode().m_MetaFlag & 0x100) != 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "PPtr<Material>") == 0)
        return kBindMaterialReference;
    if (std::strcmp(type, "PPtr<Sprite>") == 0)
        return kBindSpriteReference;
    return kUnbound;
}

// Splits "[slot].property.selector", where slot and selector are optional. "[2]._Color.g" yields
// slot 2, property _Color and color component 1; "_Glossiness" alone yields slot 0 and a float. On
// failure both outputs are 0.
bool ParseMaterialCurveAttribute(const char* attribute, uint32_t& materialIndex, uint32_t& targetType)
{
    materialIndex = 0;
    targetType = 0;
    const char* property = attribute;
    uint32_t index = 0;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        // Taken as unsigned: a negative text never passes the material-count check.
        index = static_cast<uint32_t>(StringToInt(attribute + 1));
        property = dot + 1;
    }

    const size_t attributeLength = std::strlen(attribute);
    // Scale and offset selectors are told apart by their first letter, and their axis by the last
    // letter of the whole attribute. "_MainTex.offset.x" gives component 2, and
    // "_MainTex.offset.y" gives 3.
    const char last = attributeLength != 0 ? attribute[attributeLength - 1] : '\0';
    const char* dot = std::strchr(property, '.');
    uint32_t type = kBindMaterialFloat;
    uint32_t component = 0;
    std::string name;
    if (dot == nullptr)
    {
        name = property;
    }
    else
    {
        name.assign(property, dot - property);
        const char* selector = dot + 1;
        const char c = *selector;
        if (c == 'x' || (c == 'r' && selector[1] == '\0'))
            type = kBindMaterialColor, component = 0;
        else if (c == 'y' || c == 'g')
            type = kBindMaterialColor, component = 1;
        else if (c == 'z' || c == 'b')
            type = kBindMaterialColor, component = 2;
        else if (c == 'w' || c == 'a')
            type = kBindMaterialColor, component = 3;
        else if (c == 's')
            type = kBindMaterialScaleOffset, component = last == 'x' ? 0 : 1;
        else if (c == 'o')
            type = kBindMaterialScaleOffset, component = last == 'x' ? 2 : 3;
        else
            return false;
    }
    if (!PackMaterialTargetType(Lumora::GetFastPropertyIndexByName(name.c_str()), type, component, targetType))
        return false;
    materialIndex = index;
    return true;
}

// Layout: kind in bits 0 to 3, property index in bits 4 to 27, component from bit 28 up.
// SetFloatValue unpacks the same layout, so the two must change together.
bool PackMaterialTargetType(int propertyIndex, uint32_t type, uint32_t component, uint32_t& targetType)
{
    targetType = 0;
    // Refused rather than let the index run into the component bits.
    if (propertyIndex < 0 || propertyIndex > kMaxPackedPropertyIndex)
        return false;
    // Index 5 with component 2 gives 0x20000050 plus the kind. The cast to unsigned keeps the
    // shifts clear of the sign bit.
    targetType = (static_cast<uint32_t>(propertyIndex) << 4) | type | (component << 28);
    return true;
}

AnimationBinder& GetAnimationBinder()
{
    return *gAnimationBinder;
}

AnimationBinder::~AnimationBinder()
{
    for (std::map<int, TypeTree*>::iterator it = m_Classes.begin(); it != m_Classes.end(); ++it)
        delete it->second;
    m_Classes.clear();
}

// Call once on a new lookup before any insert, because this kind of hash table needs its empty key
// first. The two reserved keys differ only in their last argument.
void AnimationBinder::InitCurveIDLookup(CurveIDLookup& lookup)
{
    CurveID empty("", -1, "", nullptr, 0);
    lookup.set_empty_key(empty);
    CurveID deleted("", -1, "", nullptr, 1);
    lookup.set_deleted_key(deleted);
    lookup.resize(1024);
}

// Gives a new curve the current size as its number, so curves get 0, 1, 2 and so on. A duplicate
// keeps its first number. Erasing between inserts would break this: the size shrinks, and a number
// already in use is given out again.
unsigned AnimationBinder::InsertCurveIDIntoLookup(CurveIDLookup& lookup, const CurveID& curve)
{
    std::pair<CurveIDLookup::iterator, bool> result =
        lookup.insert(std::make_pair(curve, static_cast<unsigned>(lookup.size())));
    return result.first->second;
}

// targetType is read as well as written, so callers must set it beforehand. With kBindGenericFloat
// on entry, the target is already settled and both outputs stay as they are.
bool AnimationBinder::CalculateTargetPtr(int classID, Object* target, const char* attribute, void** targetPtr,
                                         uint32_t* targetType)
{
    if (*targetType == kBindGenericFloat)
        return true;
    if (target == nullptr)
        return false;

    if (classID == kClassMaterial)
    {
        // For materials targetPtr carries the slot number, not an address, and must not be
        // dereferenced. SetFloatValue turns it back into an integer and checks it against the
        // renderer's material count.
        uint32_t index = 0;
        uint32_t packed = 0;
        const bool parsed = ParseMaterialCurveAttribute(attribute, index, packed);
        *targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(index));
        *targetType = packed;
        return parsed;
    }
    if (classID == kClassSkinnedMeshRenderer && BeginsWith(attribute, "blendShape."))
    {
        SkinnedMeshRenderer& renderer = static_cast<SkinnedMeshRenderer&>(*target);
        Mesh* mesh = renderer.GetMesh();
        if (mesh != nullptr)
        {
            const int channel = GetChannelIndex(mesh->GetBlendShapeData(), attribute + std::strlen("blendShape."));
            // The channel sits above the four kind bits: channel 3 is stored as 48 plus the kind,
            // and shifting right by four gives 3 back. With no mesh or no such channel, the lookup
            // goes on to the type tree.
            if (channel >= 0)
            {
                *targetType = static_cast<uint32_t>(channel) * 16 + kBindFloatToBlendShape;
                *targetPtr = target;
                return true;
            }
        }
    }
    else if (classID == kBinderClassTransform)
    {
        // Each whole-field attribute has its own cache slot in kind. Euler curves look up the
        // m_LocalRotation field but keep their own type; other attributes, such as
        // "m_LocalPosition.x", go on to the type tree.
        int type = kUnbound;
        int kind = 0;
        const char* field = attribute;
        // By length, then one compare of that many bytes: the library's comparisons with the literals took
        // from 27 to 44 instructions each, by where the literals happened to lie against the ends of pages.
        const size_t length = std::strlen(attribute);
        if (IsAttributeNamed(attribute, length, "m_LocalPosition"))
            type = kBindTransformPosition, kind = 0;
        else if (IsAttributeNamed(attribute, length, "m_LocalScale"))
            type = kBindTransformScale, kind = 1;
        else if (IsAttributeNamed(attribute, length, "m_LocalRotation"))
            type = kBindTransformRotation, kind = 2;
        else if (IsAttributeNamed(attribute, length, "m_LocalEuler"))
            type = kBindTransformEuler, kind = 3, field = "m_LocalRotation";
        if (type != kUnbound)
        {
            // The field's place comes from the class's type tree, like any other field; the tree is cached per
            // class for good, so its answer is too.
            if (!m_TransformFieldLooked[kind])
            {
                TypeTreeIterator found =
                    FindAttributeInTypeTreeNoArrays(GetCachedTypeTree(classID, *target).Root(), field);
                m_TransformFieldOffsets[kind] = found.IsNull() ? kUnknownByteOffset : found.ByteOffset();
                m_TransformFieldLooked[kind] = true;
            }
            const uint32_t offset = m_TransformFieldOffsets[kind];
            if (offset != kUnknownByteOffset && (offset & 0x80000000u) == 0)
            {
                *targetType = type;
                *targetPtr = reinterpret_cast<char*>(target) + offset;
                return true;
            }
        }
    }
    else if (classID == kBinderClassGameObject && std::strcmp(attribute, "m_IsActive") == 0)
    {
        *targetType = kBindFloatToGameObjectActive;
        *targetPtr = target;
        return true;
    }

    // Through the class's type tree: scripts get a tree of their own each time.
    TypeTree* tree = nullptr;
    TypeTree* temporary = nullptr;
    // The cache is keyed by class ID alone, and scripts with different fields share 114, so a
    // cached tree could give one script the offsets of another.
    if (classID == kBinderClassScript)
    {
        tree = temporary = new TypeTree(kMemTypeTree);
        GenerateTypeTree(*target, tree);
    }
    else
    {
        tree = &GetCachedTypeTree(classID, *target);
    }
    *targetPtr = nullptr;
    *targetType = 0;
    TypeTreeIterator found = FindAttributeInTypeTreeNoArrays(tree->Root(), attribute);
    if (!found.IsNull() && found.ByteOffset() != kUnknownByteOffset)
    {
        *targetType = GetAnimatableBindType(found);
        if (*targetType != 0)
        {
            const uint32_t offset = found.ByteOffset();
            // The high bit marks an offset into the script's managed instance rather than the
            // native object: 0x80000010 means 16 bytes into the instance. Without an instance
            // there is no address, so the type goes back to 0 and binding fails.
            if ((offset & 0x80000000u) != 0)
            {
                DizoDadurized* script = dynamic_cast<DizoDadurized*>(target);
                MonoObject* instance = script != nullptr ? script->GetInstance() : nullptr;
                if (instance != nullptr)
                    *targetPtr = reinterpret_cast<char*>(instance) + (offset & 0x7FFFFFFFu);
                else
                    *targetType = 0;
            }
            else
            {
                *targetPtr = reinterpret_cast<char*>(target) + offset;
            }
        }
    }
    delete temporary;
    return *targetType != 0;
}

// Builds the tree from the first target seen of a class and reuses it for later ones, so it suits
// only classes whose objects share one layout. The map owns the trees, and the destructor deletes
// them.
TypeTree& AnimationBinder::GetCachedTypeTree(int classID, Object& target)
{
    std::map<int, TypeTree*>::iterator cached = m_Classes.find(classID);
    if (cached != m_Classes.end())
        return *cached->second;
    TypeTree* tree = new TypeTree(kMemTypeTree);
    GenerateTypeTree(target, tree);
    m_Classes[classID] = tree;
    return *tree;
}

// The object chosen here fixes the casts in SetFloatValue: material curves need a renderer and
// generic curves a transform. Null means the transform has no game object or the component was not
// found.
Object* AnimationBinder::ResolveTargetOn(const CurveID& curve, Transform& transform)
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    if (curve.classID == kClassLight)
        return &transform;
    if (curve.classID == kClassMaterial)
        return GetComponentWithScript(*go, kClassRenderer, curve.script);
    if (curve.classID == kBinderClassGameObject)
        return go;
    return GetComponentWithScript(*go, curve.classID, curve.script);
}

bool AnimationBinder::BindCurve(const CurveID& curve, BoundCurveDeprecated& bound, Transform& root)
{
    Transform* transform = &root;
    // An empty path means the root itself, so no search is made.
    if (curve.path[0] != '\0')
        transform = FindRelativeTransformWithPath(root, curve.path, false);
    return transform != nullptr && BindCurveToTransform(curve, bound, *transform);
}

// Writes to bound only after every step has succeeded, so on failure the caller's record keeps its
// earlier contents.
bool AnimationBinder::BindCurveToTransform(const CurveID& curve, BoundCurveDeprecated& bound, Transform& transform)
{
    Object* target = ResolveTargetOn(curve, transform);
    if (target == nullptr)
        return false;
    void* targetPtr = nullptr;
    uint32_t targetType = 0;
    OrvelEngine::Animation::GenericBinding binding;
    // Must come before CalculateTargetPtr: it sets kBindGenericFloat, which makes that call return
    // at once instead of searching a type tree.
    if (curve.classID == kClassLight)
        BindGenericFloatCurve(curve, target, *transform.GetGameObjectPtr(), transform, &targetPtr, &targetType,
                              binding);
    if (!CalculateTargetPtr(curve.classID, target, curve.attribute, &targetPtr, &targetType))
        return false;
    bound.targetInstanceID = target->GetInstanceID();
    bound.targetPtr = targetPtr;
    bound.targetType = targetType;
    bound.targetObject = target;
    bound.bindingAttribute = targetType == kBindGenericFloat ? binding.attribute : 0;
    bound.binding = binding;
    return true;
}

void AnimationBinder::BindCurves(const CurveIDLookup& lookup, Transform& root,
                                 dynamic_array<BoundCurveDeprecated>& bound, std::vector<Transform*>& affectedRoots,
                                 int& transformChangedMask)
{
    bound.resize_initialized(lookup.size());
    affectedRoots.clear();
    transformChangedMask = 0;
    // Marks from an earlier binding would otherwise be taken for animated transforms when the
    // roots are collected below.
    ClearTransformTemporaryFlag(root);

    for (CurveIDLookup::const_iterator it = lookup.begin(); it != lookup.end(); ++it)
    {
        const CurveID& curve = it->first;
        BoundCurveDeprecated& record = bound[it->second];
        // Reset before binding, because a failed BindCurve leaves the record alone. A curve
        // without a target thus keeps type 0, and SetFloatValue refuses it.
        record.targetInstanceID = 0;
        record.targetPtr = nullptr;
        record.targetType = 0;
        record.targetObject = nullptr;
        record.bindingAttribute = 0;
        if (!BindCurve(curve, record, root))
            continue;
        if (curve.classID == kBinderClassTransform)
        {
            static_cast<Transform*>(record.targetObject)->SetTemporaryFlags(kAnimatedTransformFlag);
            // Prefix tests, so "m_LocalRotation.x" counts as well as the whole field. Once a bit
            // is set, its string comparisons are skipped for the remaining curves.
            if ((transformChangedMask & 2) == 0 &&
                (BeginsWith(curve.attribute, "m_LocalRotation") || BeginsWith(curve.attribute, "m_LocalEuler")))
                transformChangedMask |= 2;
            if ((transformChangedMask & 1) == 0 && BeginsWith(curve.attribute, "m_LocalPosition"))
                transformChangedMask |= 1;
            if ((transformChangedMask & 8) == 0 && BeginsWith(curve.attribute, "m_LocalScale"))
                transformChangedMask |= 8;
        }
    }
    // Has to follow the loop, since it reads the flags that the loop sets.
    CalculateTransformRoots(root, affectedRoots);
}

// For callers that need only the records; the roots and mask are dropped, but the temporary flags
// in the hierarchy are still rewritten.
void AnimationBinder::BindCurves(const CurveIDLookup& lookup, Orvel::GameObject& root,
                                 dynamic_array<BoundCurveDeprecated>& bound)
{
    std::vector<Transform*> roots;
    int mask = 0;
    BindCurves(lookup, root.GetComponentTransform(), bound, roots, mask);
}

void AnimationBinder::RemoveUnboundCurves(CurveIDLookup& lookup, dynamic_array<BoundCurveDeprecated>& bound)
{
    // Right after BindCurves the counts always agree: unbound records stay with type 0.
    (void)lookup;
    (void)bound;
}

// Returns false when nothing was written. Kinds without a case, such as whole transform fields and
// object references, are refused as well. Direct writes go through the stored address, so the
// target must still be alive.
bool AnimationBinder::SetFloatValue(const BoundCurveDeprecated& bound, float value)
{
    const uint32_t kind = bound.targetType & 15;
    switch (kind)
    {
    case kBindFloat:
        *static_cast<float*>(bound.targetPtr) = value;
        return true;
    // Anything beyond 0.001 on either side of zero is true: 0.5 and -1 store 1, while 0.0005
    // stores 0.
    case kBindFloatToBool:
        *static_cast<uint8_t*>(bound.targetPtr) = (value > 0.001f || value < -0.001f) ? 1 : 0;
        return true;
    case kBindFloatToBlendShape:
        static_cast<SkinnedMeshRenderer*>(bound.targetPtr)->SetBlendShapeWeight(bound.targetType >> 4, value);
        return true;
    case kBindFloatToGameObjectActive:
        static_cast<Orvel::GameObject*>(bound.targetPtr)->SetSelfActive(value > 0.001f || value < -0.001f);
        return true;
    case kBindGenericFloat:
    {
        // Bound afresh on every write: the light may have changed since binding.
        if (bound.targetObject == nullptr)
            return false;
        OrvelEngine::Animation::GenericAnimationBindingCache* cache =
            OrvelEngine::Animation::GetGenericAnimationBindingCachePtr();
        BoundCurve generic;
        if (cache == nullptr ||
            cache->BindGeneric(bound.binding, static_cast<Transform&>(*bound.targetObject), generic) == -1)
            return false;
        OrvelEngine::Animation::SetBoundCurveFloatValue(generic, value);
        return true;
    }
    case kBindMaterialFloat:
    case kBindMaterialColor:
    case kBindMaterialScaleOffset:
    {
        Renderer& renderer = static_cast<Renderer&>(*bound.targetObject);
        // Checked on every write, because the renderer may have fewer materials now than when the
        // curve was bound.
        const uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bound.targetPtr));
        if (index >= static_cast<uint32_t>(renderer.GetMaterialCount()))
            return false;
        Orvel::Material* material = renderer.GetAndAssignInstantiatedMaterial(static_cast<int>(index), true);
        if (material == nullptr)
            return false;
        const int property = static_cast<int>((bound.targetType >> 4) & 0xFFFFFF);
        const int component = static_cast<int>(bound.targetType >> 28);
        if (kind == kBindMaterialFloat)
            material->SetFloat(property, value);
        else if (kind == kBindMaterialColor)
            material->SetColorIndexed(property, component, value);
        else
            material->SetTextureScaleAndOffsetIndexed(property, component, value);
        return true;
    }
    default:
        return false;
    }
}

// Meant to follow SetFloatValue. Plain float and bool writes go straight into memory, so the
// object learns of them only here; blend shapes, the active flag and materials already go through
// setters.
void AnimationBinder::SetValueAwakeGeneric(const BoundCurveDeprecated& bound)
{
    const uint32_t kind = bound.targetType & 15;
    if ((kind == kBindFloat || kind == kBindFloatToBool || kind == kBindGenericFloat) && bound.targetObject != nullptr)
        bound.targetObject->AwakeFromLoad(static_cast<AwakeFromLoadMode>(16));
}

// Only describes the target; the actual bind happens at each write. The transform becomes the
// target object because SetFloatValue hands it to BindGeneric as the place to resolve from.
bool BindGenericFloatCurve(const CurveID& curve, Object*& targetObject, Orvel::GameObject& go, Transform& transform,
                           void** targetPtr, uint32_t* targetType, OrvelEngine::Animation::GenericBinding& binding)
{
    (void)go;
    // A curve without a script is described with instance ID 0.
    const int script = curve.script != nullptr ? curve.script->GetInstanceID() : 0;
    if (OrvelEngine::Animation::GenericAnimationBindingCache* cache =
            OrvelEngine::Animation::GetGenericAnimationBindingCachePtr())
        cache->CreateGenericBinding(curve.path, curve.classID, script, curve.attribute, false, binding);
    targetObject = &transform;
    *targetPtr = nullptr;
    *targetType = kBindGenericFloat;
    return true;
}

void ClearTransformTemporaryFlag(Transform& transform)
{
    SetTemporaryFlagRecursive(transform, 0);
}

// Appends to roots without clearing it, so the caller starts with an empty list. Parents are
// visited before their children.
void CalculateTransformRoots(Transform& transform, std::vector<Transform*>& roots)
{
    if ((transform.GetTemporaryFlags() & kAnimatedTransformFlag) != 0)
    {
        // The search stops here, as this root covers its whole subtree. If a hip and the leg below
        // it are both animated, only the hip is listed.
        roots.push_back(&transform);
        return;
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CalculateTransformRoots(transform.GetChild(i), roots);
}

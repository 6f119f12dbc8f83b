#pragma once

// Legacy curve binding: a curve's text name (path, class, attribute, script)
// becomes a direct pointer into the animated object plus a target type that
// says how a float sample is written there.

#include <cstdint>
#include <map>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TypeTree.h"

class MonoScript;
class Object;
class Transform;
class TypeTree;
class TypeTreeIterator;
namespace Orvel
{
class GameObject;
}

/// The text key of a legacy curve; the strings belong to the clip's curve records.
struct CurveID
{
    const char* path;
    int classID;
    const char* attribute;
    MonoScript* script;
    /// Cached hash; 0 and 1 are the lookup's empty and deleted keys.
    uint32_t hash;

    CurveID() : path(""), classID(-1), attribute(""), script(nullptr), hash(0) {}
    CurveID(const char* p, int c, const char* a, MonoScript* s, uint32_t h)
        : path(p), classID(c), attribute(a), script(s), hash(h)
    {
    }

    /// ELF(path) ^ 4 ^ ELF(attribute) over signed bytes; results below 2 become 2.
    void CalculateHash();
    bool operator==(const CurveID& other) const;
};

/// The ELF hash of a text with its bytes taken as signed values.
uint32_t CurveIDElfHash(const char* text);

struct hash_curve
{
    size_t operator()(const CurveID& curve) const { return curve.hash; }
};

typedef google::dense_hash_map<CurveID, unsigned int, hash_curve> CurveIDLookup;

/// How a bound legacy curve writes its samples (low 4 bits of targetType).
enum BoundCurveTargetType
{
    kUnbound = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindFloatToBlendShape = 7,
    kBindFloatToGameObjectActive = 8,
    kBindGenericFloat = 9,
    kBindMaterialReference = 10,
    kBindSpriteReference = 11,
    kBindMaterialFloat = 12,
    kBindMaterialColor = 13,
    kBindMaterialScaleOffset = 14
};

/// One bound legacy curve.
struct BoundCurveDeprecated
{
    int32_t targetInstanceID;
    /// The written address; for material targets the material index.
    void* targetPtr;
    uint32_t targetType;
    /// Owned by the Animation component (its state mask).
    uint32_t animationFlags;
    Object* targetObject;
    uint32_t bindingAttribute;
    OrvelEngine::Animation::GenericBinding binding;

    BoundCurveDeprecated()
        : targetInstanceID(0), targetPtr(nullptr), targetType(0), animationFlags(0), targetObject(nullptr),
          bindingAttribute(0)
    {
    }
};

/// Bind type of a type-tree node: 5 float, 6 bool (or a UInt8 with meta flag
/// 0x100), 10 PPtr<Material>, 11 PPtr<Sprite>, else 0.
int GetAnimatableBindType(const TypeTreeIterator& node);

/// The material-curve part of target resolution (class 21): parses "[n].prop.c"
/// into the material index and the packed target type. False when the text
/// does not name a material value (then both outputs are 0).
bool ParseMaterialCurveAttribute(const char* attribute, uint32_t& materialIndex, uint32_t& targetType);
/// The packed target type of a material value: the bind type (12, 13 or 14)
/// in bits 0-3, the property's index in bits 4-27 and the component in bits
/// 28-31. False, with targetType 0, for an index that is negative or needs
/// more than 24 bits (it would run into the component bits).
bool PackMaterialTargetType(int propertyIndex, uint32_t type, uint32_t component, uint32_t& targetType);

class AnimationBinder
{
public:
    AnimationBinder() {}
    ~AnimationBinder();
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    static void InitCurveIDLookup(CurveIDLookup& lookup);
    /// The index of curve (hash computed by the caller), inserted with the next index when new.
    static unsigned InsertCurveIDIntoLookup(CurveIDLookup& lookup, const CurveID& curve);

    /// Binds every curve of the lookup under root; fills the topmost animated
    /// transforms and the mask of transform changes (1 position, 2 rotation, 8 scale).
    void BindCurves(const CurveIDLookup& lookup, Transform& root, dynamic_array<BoundCurveDeprecated>& bound,
                    std::vector<Transform*>& affectedRoots, int& transformChangedMask);
    void BindCurves(const CurveIDLookup& lookup, Orvel::GameObject& root, dynamic_array<BoundCurveDeprecated>& bound);
    static void RemoveUnboundCurves(CurveIDLookup& lookup, dynamic_array<BoundCurveDeprecated>& bound);
    /// Binds one curve; on failure bound is left unchanged.
    bool BindCurve(const CurveID& curve, BoundCurveDeprecated& bound, Transform& root);
    /// Binds one curve whose path the caller has already resolved to transform, as BindCurve does from there.
    bool BindCurveToTransform(const CurveID& curve, BoundCurveDeprecated& bound, Transform& transform);
    bool CalculateTargetPtr(int classID, Object* target, const char* attribute, void** targetPtr,
                            uint32_t* targetType);

    /// Writes one sample; false when nothing was written.
    static bool SetFloatValue(const BoundCurveDeprecated& bound, float value);
    /// AwakeFromLoad (mode 16) of the written object for the field target types.
    static void SetValueAwakeGeneric(const BoundCurveDeprecated& bound);

    size_t GetCachedTypeTreeCount() const { return m_Classes.size(); }

private:
    /// The object a curve of the transform's game object writes; null when there is none.
    Object* ResolveTargetOn(const CurveID& curve, Transform& transform);
    /// The type tree of a class, generated from target the first time and kept.
    TypeTree& GetCachedTypeTree(int classID, Object& target);

    std::map<int, TypeTree*> m_Classes;
    /// Where the transform's cached type tree puts the fields of the four transform curve kinds (position,
    /// scale, rotation, Euler angles into the rotation), looked up once; kUnknownByteOffset before that and
    /// for a field the tree does not place.
    uint32_t m_TransformFieldOffsets[4] = {kUnknownByteOffset, kUnknownByteOffset, kUnknownByteOffset,
                                           kUnknownByteOffset};
    bool m_TransformFieldLooked[4] = {false, false, false, false};
};

AnimationBinder& GetAnimationBinder();

/// A Light (class 108) curve: the generic binding of its path, class, script and
/// attribute as a float curve, the transform as target object and target type 9.
/// Always succeeds.
bool BindGenericFloatCurve(const CurveID& curve, Object*& targetObject, Orvel::GameObject& go, Transform& transform,
                           void** targetPtr, uint32_t* targetType, OrvelEngine::Animation::GenericBinding& binding);

void ClearTransformTemporaryFlag(Transform& transform);
void CalculateTransformRoots(Transform& transform, std::vector<Transform*>& roots);

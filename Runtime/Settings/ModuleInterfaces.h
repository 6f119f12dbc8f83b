#pragma once

// The optional engine modules (animation, physics, audio, VR and the others)
// are reached only through these interfaces. Each has one process-wide
// pointer: its module's initialisation sets it, its clean-up sets it back to
// null, and every user tests it for null and skips the module's work then.
// The registry owns nothing and takes no lock: the pointers change only on the
// main thread during start-up and clean-up.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"

class Camera;
class Ray;
class DizoDadurized;
class AudioClip;
class MovieTexture;
class WWW;
class AABB;
class MinMaxAABB;

class Object;
namespace Orvel
{
class Cloth;
class Material;
class Component;
}
struct ObjectGUIState;
struct ScriptingMethodMono;
struct RemapLightmapIndex;
class AwakeFromLoadQueue;
template<class T>
class PPtr;

class IAnimationBinding;

/// A curve of a clip bound to the value it animates.
struct BoundCurve
{
    /// The field written; for custom bindings whatever the binding stored (an index or a hash).
    void* targetPtr = nullptr;
    /// 0 unbound, 5 float, 6 bool, 7 game-object active state, 9 script object
    /// reference; any other value is the custom type of a special binding.
    uint32_t bindType = 0;
    /// The implementation of a special binding, else null.
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
};

/// Where the object-reference flag of a curve binding sits, in bytes after its
/// attribute word (the animation module checks its layout against it).
enum { kCurveBindingPPtrFlagOffset = 11 };
/// Whether the curve binding whose attribute word is at binding (the argument of
/// BindValue) belongs to an object-reference curve.
inline bool IsPPtrCurveBinding(const void* binding)
{
    return static_cast<const uint8_t*>(binding)[kCurveBindingPPtrFlagOffset] != 0;
}

/// A custom binding: how curves reach values that are not plain fields. The
/// binding argument of GenerateBinding and BindValue is the address of the
/// curve binding's attribute word (GenerateBinding may set it).
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bind) const = 0;
    virtual bool GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const = 0;
    /// The class ID of the bound value's kind.
    virtual int BindValue(Object& target, const void* binding, BoundCurve& bound) const = 0;
    /// For the editor: the curve attribute that animates the object's
    /// serialized property at propertyPath; empty when this binding has none.
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& /*target*/, const char* /*propertyPath*/) const
    {
        return std::string();
    }
    /// For the editor: the serialized property path a bound curve animates;
    /// empty when this binding cannot say.
    virtual std::string CurveAttributeToSerializedPath(const BoundCurve& /*bound*/) const { return std::string(); }
};

struct JobFence;

class IAnimation
{
public:
    virtual ~IAnimation() {}
    /// Maps transform-path hashes to the skeleton indices of an Animator (class
    /// 95); false when a hash is not found (or the animator has no skeleton).
    virtual bool PathHashesToIndices(Orvel::Component& /*animator*/, const uint32_t* /*pathHashes*/,
                                     size_t /*count*/, uint16_t* /*indices*/)
    {
        return false;
    }
    /// Makes the binding serve curves of the class with the custom binding type.
    virtual void RegisterIAnimationBinding(int /*classID*/, int /*customType*/, IAnimationBinding* /*binding*/) {}
    /// The fence that writers and readers of the animator's global-space
    /// skeleton pose wait for; callers may replace it. Without an animator
    /// pose: an empty fence.
    virtual JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvel::Component* animator);
};

class Animation;

/// One legacy animation state as the network layer exchanges it.
struct AnimationStateForNetwork
{
    bool enabled;
    float weight;
    float time;
};

/// How the legacy network layer reads and writes the states of an Animation.
class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() {}
    /// The number of states (queued clones included), built first when needed.
    virtual int GetNetworkAnimationStateCount(Animation& animation) = 0;
    /// Fills count records in the component's state order.
    virtual void GetNetworkAnimationState(Animation& animation, AnimationStateForNetwork* states, int count) = 0;
    /// Applies count records: enabled flag, weight at once (no fade), time.
    virtual void SetNetworkAnimationState(Animation& animation, const AnimationStateForNetwork* states,
                                          int count) = 0;
};

/// No implementation in the player: its pointer stays null.
class IApplication
{
public:
    virtual ~IApplication() {}
};

class Renderer;
class Vector4f;
struct ColorRGBAf;

/// The realtime GI runtime's operations, in slot order. No virtual destructor: the
/// runtime is never deleted through this interface. Each slot has a default body
/// so that a stand-in overrides only what it needs.
class IEnlighten
{
public:
    /// Hands the renderer's new emission colour (sRGB) to the real-time GI runtime
    /// without rendering its materials again; false when the renderer is in no GI system.
    virtual bool FastUpdateEmissive(Renderer* /*renderer*/, const ColorRGBAf& /*emission*/) { return false; }
    /// Schedules the GI system of the renderer (an instance ID) for a material update.
    virtual bool ScheduleMaterialUpdate(int /*rendererInstanceID*/) { return false; }
    /// Takes up the systems and probe sets of the active GI scene mapping from the scene's data folder.
    virtual void SyncRuntimeData(int /*sceneHandle*/) {}
    /// Synchronises the loaded systems and probe sets with the active mapping, loading new ones
    /// from the folder (empty after an unload: only systems that left are dropped).
    virtual void SyncRuntimeData(const std::string& /*folder*/) {}
    /// Schedules every GI system for a material update.
    virtual void UpdateAllMaterials() {}

protected:
    ~IEnlighten() {}
};

class IIMGUI
{
public:
    virtual ~IIMGUI() {}
    /// The display on which the scripts of the class run OnGUI.
    virtual int QueryGUIDisplayTarget(MonoClass* klass) = 0;
    /// Adds a script's GUI list node to the list of scripts with OnGUI.
    virtual void AddGUIScript(void* guiNode) = 0;
    /// The managed GUI style class (the owner of "InternalOnAfterDeserialize"); null for none.
    virtual MonoClass* GetGUIStyleScriptingClass() { return nullptr; }
    // The developer console of the GUI module.
    virtual void ClearDeveloperConsole() {}
    virtual bool IsDeveloperConsoleVisible() { return false; }
    virtual void SetDeveloperConsoleVisible(bool /*visible*/) {}
    /// Runs a script's OnGUI for one GUI pass; whether the event was used.
    virtual bool DizoDadurizedDoGUI(int /*b*/, ObjectGUIState& /*state*/, int /*layoutType*/, int /*a*/,
                                    const ScriptingMethodMono& /*method*/, const PPtr<DizoDadurized>& /*behaviour*/)
    {
        return false;
    }
};

class Ray;
struct RaycastHit2D;
struct BatchedRaycast;
struct BatchedRaycastResult;
namespace Orvel
{
class GameObject;
}

class IPhysics2D
{
public:
    virtual ~IPhysics2D() {}
    /// One fixed step of 2D physics (the player loop's fixed-step hook).
    virtual void FixedUpdate() {}
    /// Per-frame movement of interpolating bodies (the player loop's frame hook).
    virtual void DynamicUpdate() {}
    /// The managed 2D collision object of a collision record sent to scripts.
    virtual MonoObject* ConvertCollision2DToScripting(void* /*collision*/) { return nullptr; }
    /// The nearest 2D hit along the ray within distance on the layers of layerMask.
    virtual bool Raycast(const Ray& /*ray*/, float /*distance*/, int /*layerMask*/, RaycastHit2D& /*hit*/)
    {
        return false;
    }
    virtual Orvel::GameObject* GetGameObjectForRaycastHit(const RaycastHit2D& /*hit*/) { return nullptr; }
    /// True only when no ray can hit anything in the 2D world (it holds no
    /// collider), whatever the ray; false whenever that is not known.
    virtual bool HoldsNothingToHit() { return false; }
    /// Casts every ray of the batch; the number of hits written.
    /// (The batch records hold only 4-byte fields: their arrays are named with
    /// that alignment so the records need not be complete here.)
    virtual int BatchIntersect(const dynamic_array<BatchedRaycast, 4>& /*rays*/,
                               dynamic_array<BatchedRaycastResult, 4>& /*results*/, unsigned int /*layerMask*/,
                               int /*limit*/)
    {
        return 0;
    }
};

class Rigidbody;
class CapsuleCollider;
class Collider;
class MeshCollider;
class Mesh;
struct Collision;
/// A physics mesh (a convex or triangle mesh of the physics layer) held by other modules.
class PhysicsModuleMesh;
/// A stream object of the physics module held by other modules.
class PhysicsModuleStream;

/// The 3D physics module's operations for other modules, in the module's
/// table order. Every operation forwards; the module object is PhysicsModule.
class IPhysics
{
public:
    /// Position, rotation (x y z w), velocity and angular velocity of a body.
    struct RigidBodyState
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f velocity;
        Vector3f angularVelocity;
    };

    virtual ~IPhysics() {}
    virtual void SetRigidBodyState(Rigidbody& /*body*/, const RigidBodyState& /*state*/) {}
    virtual void GetRigidBodyState(const Rigidbody& /*body*/, RigidBodyState* /*state*/) {}
    /// The linear velocity of a Rigidbody (class 54).
    virtual Vector3f GetRigidBodyVelocity(Orvel::Component& /*body*/) { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetGravity() { return Vector3f(0.0f, 0.0f, 0.0f); }
    /// Sets the height of a capsule collider (class 136).
    virtual void CapsuleColliderSetHeight(Orvel::Component& /*collider*/, float /*height*/) {}
    /// The managed collision object of a contact record sent to scripts.
    virtual MonoObject* ConvertContactToMono(Collision* /*collision*/) { return nullptr; }
    virtual int GetColliderMaterialInstanceID(Collider& /*collider*/) { return 0; }
    virtual int GetColliderSharedMeshInstanceID(MeshCollider& /*collider*/) { return 0; }
    /// A physics mesh cooked from mesh with matrix applied to its vertices
    /// (unless the type is 0); null on failure.
    virtual PhysicsModuleMesh* CreateNxMeshFromOrvelMesh(Mesh* /*mesh*/, bool /*convex*/, const Matrix4x4f& /*matrix*/,
                                                         TransformType /*transformType*/)
    {
        return nullptr;
    }
    /// The cooked bytes of mesh (for cooking platform 1 when platformFlag); out is empty on failure.
    virtual void BakeNxMeshStreamFromOrvelMesh(Mesh* /*mesh*/, bool /*convex*/, bool /*platformFlag*/,
                                               dynamic_array<uint8_t>& /*out*/)
    {
    }
    /// Hands a skinned mesh renderer's skinned vertices to its cloth (normals
    /// and tangents may be null); with readBack the cloth writes its particles
    /// back into them at once.
    virtual void SetUpSkinnedBuffersOnSkinnedCloth(Orvel::Cloth& /*cloth*/, void* /*vertices*/, void* /*normals*/,
                                                   void* /*tangents*/, size_t /*stride*/, bool /*readBack*/)
    {
    }
    /// The world bounds of a cloth's simulated particles, which its renderer
    /// takes as its own; false (out untouched) without physics.
    virtual bool GetClothWorldBounds(const Orvel::Cloth& /*cloth*/, AABB& /*out*/) { return false; }
    virtual void ReleaseHeightField(void* /*heightField*/) {}
    virtual void* CreateNxHeightField(void* /*description*/) { return nullptr; }
    virtual void ReleaseNxTriangleMesh(PhysicsModuleMesh* /*mesh*/) {}
    virtual void ReleaseNxConvexMesh(PhysicsModuleMesh* /*mesh*/) {}
    /// A physics mesh read from cooked bytes (not copied); null when they are refused.
    virtual PhysicsModuleMesh* CreateNxMeshFromNxStream(bool /*convex*/, const void* /*data*/, size_t /*size*/)
    {
        return nullptr;
    }
    /// Frees a stream object of the module; null is ignored.
    virtual void DeleteMemoryStream(PhysicsModuleStream* /*stream*/) {}
};

class UTF16String;
class Vector2f;
struct ColorRGBA32;
template<class T>
class RectT;
namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;
}

namespace TextRendering
{
/// What other subsystems (the GUI styles above all) use of text meshes and
/// fonts without linking the text module. Every call only forwards.
class ITextRendering
{
public:
    virtual ~ITextRendering() {}
    /// TextMeshGenerator::Get with the same arguments.
    virtual TextRenderingPrivate::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRenderingPrivate::Font* font,
                                                             int anchor, int alignment, float wrapWidth, float tabSize,
                                                             float lineSpacing, bool richText, bool pixelCorrect,
                                                             ColorRGBA32 color, float snapScale, int fontSize,
                                                             int fontStyle) = 0;
    virtual Vector2f TMGenGetCursorPosition(TextRenderingPrivate::TextMeshGenerator* generator,
                                            const RectT<float>& rect, int index) = 0;
    virtual int TMGenGetCursorIndexAtPosition(TextRenderingPrivate::TextMeshGenerator* generator,
                                              const RectT<float>& rect, const Vector2f& position) = 0;
    virtual void TMGenFlush() = 0;
    /// The font's count of leading characters that fit within width (-1 for a
    /// character without an advance).
    virtual int FontGetNumCharactersThatFitWithinWidth(TextRenderingPrivate::Font* font, const UTF16String& text,
                                                       float width, int size, unsigned int style) = 0;
};
}

/// One ray of a batch: the segment from `from` to `to`, with the caller's own
/// number for it and the size of what moves along it (not read by physics).
struct BatchedRaycast
{
    uint32_t index;
    Vector3f from;
    Vector3f to;
    float radius;
};

/// One hit of a batch: the ray's position in the batch, where and what it hit.
struct BatchedRaycastResult
{
    uint32_t rayIndex;
    Vector3f point;
    Vector3f normal;
    int colliderInstanceID;
    int bodyInstanceID;  // the collider's own when it has no rigid body
};

struct RaycastHit;

class IRaycast
{
public:
    virtual ~IRaycast() {}

    /// Casts every ray of the batch against the shapes inside the box around
    /// all of them (at most maxCollisionShapes of them); writes the hits by
    /// index into results, which holds at least one entry per ray, and returns
    /// their number. Trigger colliders are never hit.
    virtual int BatchIntersect(const dynamic_array<BatchedRaycast, 4>& /*rays*/,
                               dynamic_array<BatchedRaycastResult, 4>& /*results*/, unsigned int /*layerMask*/,
                               bool /*collidesWithDynamic*/, int /*maxCollisionShapes*/, int /*queryTriggerInteraction*/,
                               bool /*interiorCollisions*/)
    {
        return 0;
    }
    /// True only when no ray with finite arguments can hit anything in the 3D
    /// scene (it holds no actor), whatever the ray; false whenever that is not
    /// known.
    virtual bool HoldsNothingToHit() { return false; }
    /// The nearest hit along the ray (direction of length 1) within distance on
    /// the layers of mask; false when nothing is hit.
    virtual bool Raycast(const Ray& /*ray*/, float /*distance*/, int /*mask*/, int /*queryTriggerInteraction*/,
                         RaycastHit& /*hit*/)
    {
        return false;
    }
    /// Appends every hit along the ray to hits (which is not emptied first).
    virtual void RaycastAll(const Ray& /*ray*/, float /*distance*/, int /*mask*/, int /*queryTriggerInteraction*/,
                            dynamic_array<RaycastHit, 8>& /*hits*/)
    {
    }
    /// The game object of the hit collider's rigid body, else of the collider; null without a collider.
    virtual Orvel::GameObject* GetGameObjectForRaycastHit(const RaycastHit& /*hit*/) { return nullptr; }

    /// True when the segment from the ray's origin to origin + direction ×
    /// distance overlaps (touching counts) one of the boxes, tested in order.
    static bool IntersectAny(const Ray& ray, float distance, const AABB* boxes, size_t count);
    /// The same for the segment of one batched ray.
    static bool IntersectAny(const BatchedRaycast& ray, const AABB* boxes, size_t count);
    /// The box spanning both points of every ray; an empty batch gives the
    /// inverted infinite box (minimum +∞, maximum −∞).
    static MinMaxAABB ComputeBatchAABB(const BatchedRaycast* rays, size_t count);
};

class Camera;
class LODGroupManager;
class Heightmap;
class Mesh;
class Terrain;
class TerrainData;
struct CullingParameters;
struct SceneNode;
namespace physx
{
class PxHeightField;
}

/// The terrain module's services, in slot order; the defaults answer as a
/// player without terrains.
class ITerrainManager
{
public:
    typedef std::list<Terrain*, stl_allocator<Terrain*, kMemRenderer, 16> > TerrainList;

    virtual ~ITerrainManager() {}
    virtual physx::PxHeightField* Heightmap_GetPxHeightField(Heightmap& /*heightmap*/) { return nullptr; }
    virtual Vector3f Heightmap_GetSize(Heightmap& /*heightmap*/) { return Vector3f(0.0f, 0.0f, 0.0f); }
    /// The terrain's ground height under position: false for a null object or one that is not terrain
    /// data, or when position lies outside the heightmap placed at origin; else the interpolated height
    /// plus origin.y.
    virtual bool GetInterpolatedHeight(const Object* /*terrainData*/, const Vector3f& /*origin*/,
                                       const Vector3f& /*position*/, float& /*height*/) const
    {
        return false;
    }
    /// Culls and draws every active terrain for the camera.
    virtual void CullAllTerrains(Camera* /*camera*/, const CullingParameters& /*parameters*/) {}
    virtual void ClearLightmapsOnAllTerrains() {}
    virtual void AddTerrain(Terrain* /*terrain*/) {}
    virtual void RemoveTerrain(Terrain* /*terrain*/) {}
    virtual Terrain* GetActiveTerrain() const { return nullptr; }
    virtual const TerrainList& GetActiveTerrains() const
    {
        static const TerrainList kNoTerrains;
        return kNoTerrains;
    }
    virtual void UnloadTerrainsFromGfxDevice() {}
    virtual void ReloadTerrainsToGfxDevice() {}
    virtual Orvel::Material* TryGetSplatBaseMaterial(Terrain* /*terrain*/) { return nullptr; }
    /// The interned value of the base-map material's main texture property (-1 without terrains).
    virtual int GetSplatBaseMaterialTextureName() const { return -1; }
    virtual AABB GetWorldAABB(Terrain* /*terrain*/) { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    /// The same for a component known to be a terrain.
    virtual AABB GetWorldAABB(Orvel::Component* /*terrain*/) { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    virtual Mesh* GetEnlightenProxyMesh(Terrain* /*terrain*/) { return nullptr; }
    /// Appends the scene nodes and bounds of the camera's terrain tree renderers.
    virtual void CollectTreeRenderers(const Camera* /*camera*/, dynamic_array<SceneNode, 8>& /*sceneNodes*/,
                                      dynamic_array<AABB>& /*bounds*/)
    {
    }
    /// Writes the terrains' LOD group managers at their IDs into managers[0, count).
    virtual void CollectLODGroupManagers(const Camera* /*camera*/, LODGroupManager** /*managers*/, size_t /*count*/) {}
    /// Adds the offsets to the baked and realtime lightmap indices (each below 65534) of the
    /// queue's terrains that are in memory.
    virtual void OffsetLightmapIndices(AwakeFromLoadQueue& /*queue*/, int /*bakedOffset*/, int /*realtimeOffset*/) {}
    /// Remaps the two lightmap indices of every active terrain.
    virtual void OffsetLightmapIndices(const RemapLightmapIndex& /*baked*/, const RemapLightmapIndex& /*realtime*/) {}
    /// A new active game object "Terrain" with a Transform and a Terrain drawing terrainData.
    virtual Orvel::GameObject* CreateTerrainGameObject(TerrainData* /*terrainData*/) { return nullptr; }
    virtual void ReconnectTerrainData() {}
};

/// The terrain physics module.
class ITerrainPhysics
{
public:
    virtual ~ITerrainPhysics() {}
    /// Gives a new terrain game object its collider.
    virtual void AttachTerrainCollider(Orvel::GameObject* /*gameObject*/, TerrainData* /*terrainData*/) {}
};

/// The audio module (audio and video), its operations in slot order. Filters
/// and DSPs are the audio module's and the kit's objects, passed as opaque
/// pointers; the defaults are a module without downloads.
class IAudio
{
public:
    virtual ~IAudio() {}
    virtual void SetListenerPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void StopVideoTextures() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void PauseVideoTextures() = 0;
    virtual void SuspendVideoTextures() = 0;
    virtual void ResumeVideoTextures() = 0;
    /// A movie texture streaming the download; null when none could be made.
    virtual MovieTexture* CreateMovieTextureFromWWW(WWW& /*www*/) { return nullptr; }
    /// A clip playing the download (sound type 0: from the URL's extension);
    /// null, with no clip left behind, when its stream cannot be opened.
    virtual AudioClip* CreateAudioClipFromWWW(WWW& /*www*/, bool /*stream*/, bool /*compressed*/, int /*audioType*/)
    {
        return nullptr;
    }
    /// Whether an audio format, named by its file extension, can be played.
    virtual bool IsFormatSupportedByPlatform(const char* /*type*/) { return false; }
    virtual void* GetOrCreateDSPFromCustomFilter(void* filter) = 0;
    /// The custom DSP filter of a script with OnAudioFilterRead.
    virtual void* CreateAudioCustomFilter(DizoDadurized* behaviour) = 0;
    /// Null is ignored.
    virtual void DeleteAudioCustomFilter(void* filter) = 0;
    /// The filter's DSP when it has one; never creates it.
    virtual void* GetDSPFromAudioCustomFilter(void* /*filter*/) { return nullptr; }
    /// The kit's result of switching the DSP's bypass.
    virtual int SetBypassOnDSP(void* dsp, bool bypass) = 0;
    virtual void AudioManagerAwakeFromLoad(AwakeFromLoadMode /*mode*/) {}
};

struct CullingOutput;
struct SceneCullingParameters;
struct IndexList;
struct BlockRange;
struct LocalLightCullJobData;
class Vector4f;

/// The occlusion module (the Umbra glue), its operations in slot order. Tomes,
/// visibility objects, occlusion buffers and shadow cullers are the kit's
/// objects, passed as opaque pointers. The defaults are a module without data.
class IUmbra
{
public:
    virtual ~IUmbra() {}
    /// 0: a tome from baked bytes (copied); null for no bytes or refused data.
    /// owner: the object the bytes were stored in (0 for none), whose file
    /// the warning about refused bytes names.
    virtual const void* LoadUmbraTome(const uint8_t* /*bytes*/, size_t /*size*/, int /*owner*/) { return nullptr; }
    /// 1: frees a tome of LoadUmbraTome.
    virtual void CleanupUmbraTomeData(const void* /*tome*/) {}
    /// 2: the tome's byte size (its bytes start at the tome).
    virtual size_t GetTomeSize(const void* /*tome*/) const { return 0; }
    /// 3: the number of occlusion objects of a tome.
    virtual int GetUmbraObjectCount(const void* /*tome*/) const { return 0; }
    /// 4: the user ID baked for occlusion object index (an index into the scene settings' object list).
    virtual int GetObjectUserID(const void* /*tome*/, int index) const { return index; }
    /// 5, 6: a shadow culler, and its deletion.
    virtual void* CreateShadowCuller() { return nullptr; }
    virtual void DeleteShadowCuller(void* /*culler*/) {}
    /// 7: the occlusion buffer of a visibility object (null for none).
    virtual void* GetUmbraVisibilityOutputBuffer(void* /*visibility*/) const { return nullptr; }
    /// 8: a visibility object whose object list lives in indices (allocated when null).
    virtual void* AllocateVisibility(const void* /*tome*/, int* /*indices*/, int /*label*/) { return nullptr; }
    /// 9: frees a visibility object with its lists and buffer, its object indices too when freeIndices is set.
    virtual void FreeVisibility(void* /*visibility*/, bool /*freeIndices*/, int /*label*/) {}
    /// 10: opens or closes one gate; "Invalid portal index" past the gate count.
    virtual void SetOcclusionPortalEnabled(const void* /*tome*/, void* /*gateState*/, uint32_t /*portalIndex*/,
                                           bool /*enabled*/) {}
    /// 11: a gate state buffer with every portal opened or closed as its component says; null without portals.
    virtual void* SetupPortals(const void* /*tome*/) { return nullptr; }
    /// 12: drops the hidden lights of one block of the local-light cull's visible list (kept
    /// from the block's start), shortening the block's count; nothing without occlusion in use.
    virtual void OcclusionCullLocalLights(const LocalLightCullJobData& /*jobData*/, BlockRange& /*block*/) {}
    /// 13: the casters of one block kept by the occlusion data; answers their number.
    virtual int CullShadowCastersWithUmbraThreaded(const SceneCullingParameters& /*parameters*/, void* /*culler*/,
                                                   int /*listIndex*/, const BlockRange& /*block*/, int /*jobIndex*/,
                                                   int /*jobCount*/, IndexList& /*out*/)
    {
        return 0;
    }
    /// 14: merges the jobs' visible objects and clusters into the first visibility.
    virtual void RemoveDuplicatesFromMultipleIndexLists(CullingOutput& /*output*/, const void* /*tome*/,
                                                        void* const* /*visibilities*/, int /*count*/) {}
    /// 15: the static query of one job; true when the query failed.
    virtual bool QueryPortalVisibility(void* /*visibility*/, const SceneCullingParameters& /*parameters*/,
                                       int /*flags*/, int /*jobIndex*/, int /*jobCount*/)
    {
        return true;
    }
    /// 16: the kit's result code.
    virtual int BuildMaskShadowCuller(void* /*culler*/, void* /*visibility*/,
                                      const SceneCullingParameters& /*parameters*/, const Vector3f& /*lightDirection*/,
                                      const Vector3f* /*points*/, int /*pointCount*/)
    {
        return 0;
    }
    /// 17: keeps, in order, the indices whose boxes the occlusion buffer sees.
    virtual void CullDynamicObjectsUmbra(const AABB* /*bounds*/, const void* /*buffer*/, IndexList& /*list*/) {}
    /// 18: culling-group spheres against the occlusion buffer.
    virtual void CullBoundingSpheresUmbra(const Vector4f* /*spheres*/, const void* /*buffer*/, int /*start*/,
                                          int /*end*/, uint8_t* /*results*/, uint8_t /*mask*/,
                                          bool /*clearWhenInvisible*/) {}
    /// Frees a gate state buffer of SetupPortals (the renderer scene's clean-up).
    virtual void DeleteGateState(void* /*gateState*/) {}
};

/// A node of a rendering cluster.
class IClusterRenderer
{
public:
    virtual void InitCluster() = 0;
    virtual void SynchronizeCluster() = 0;
    virtual bool IsMasterOfCluster() = 0;
    virtual bool IsDisconnected() = 0;
    virtual void ShutdownCluster() = 0;
    virtual int GetNodeIndex() = 0;
    virtual void SetNodeIndex(int index) = 0;
    virtual ~IClusterRenderer() {}
};

class INetwork
{
public:
    virtual ~INetwork() {}
};

class IParticleSystem
{
public:
    virtual ~IParticleSystem() {}
    virtual void SyncJobs() = 0;
};

class VRDevice;

/// The VR device's hooks on the render thread.
class IVRDevice
{
public:
    virtual ~IVRDevice() {}
    /// The device as the VR module's own device class, null for any other
    /// (the module asks a few times a frame: no type walk).
    virtual VRDevice* AsVRDevice() { return nullptr; }
    virtual void BeginFrameGfxThread(unsigned frameIndex) = 0;
    virtual void EndFrameGfxThread(unsigned frameIndex) = 0;
    virtual void EndEyeGfxThread(int eye) = 0;
    /// True when the device presents without vertical sync (the main thread then never waits for a present).
    virtual bool GetDisableVSync() const { return false; }
    /// Gives an eye texture of a render surface its storage; false leaves it to the graphics device.
    virtual bool CreateEyeTexture(uint32_t /*nativeTexture*/, void* /*surface*/, void*, void*) { return false; }
    virtual void ReleaseEyeTexture(void*, void* /*surface*/) {}
    /// Asks for new eye textures at the next frame (the back buffer's samples or sync changed).
    virtual void RequestRecreateEyeTextures() {}
    virtual bool GetActive() const { return false; }
    /// The device holds the focus away from the application.
    virtual bool GetHasLostFocus() const { return false; }
    virtual bool GetApplicationHasVRFocus() const { return true; }
    /// Runs while the device holds the focus away from the application.
    virtual void VRFocusLoop() {}
    virtual bool ShouldQuit() const { return false; }
    virtual void SetPause(bool) {}
    /// The device keeps the player running without focus.
    virtual bool GetForceRunInbackground() const { return false; }

    // What cameras ask of the device (eye: 0 left, 1 right).
    virtual bool GetEnabled() const { return false; }
    /// Whether the device's field of view, aspect or eye separation replaces the camera's.
    virtual bool GetOverrideFieldOfView() const { return false; }
    virtual bool GetOverrideAspect() const { return false; }
    virtual bool GetOverrideStereoSeparation() const { return false; }
    /// Vertical, in degrees.
    virtual float GetFieldOfView() const { return 60.0f; }
    virtual float GetAspect() const { return 1.0f; }
    virtual float GetStereoSeparation() const { return 0.0f; }
    virtual Matrix4x4f GetViewMatrix(int eye) const { (void)eye; return Matrix4x4f(); }
    virtual Matrix4x4f GetProjectionMatrix(int eye) const { (void)eye; return Matrix4x4f(); }

    // What a stereo render of a camera calls, in order: the camera about to
    // render, the shared culling parameters (when both eyes cull once), per eye
    // the eye's target and its end, then eye 0's target again and the end.
    virtual void SetActiveCameraPreRender(Camera* camera) { (void)camera; }
    virtual void GetCullingParameters(Matrix4x4f& view, Matrix4x4f& projection, float& separation) const
    {
        (void)view; (void)projection; (void)separation;
    }
    virtual void SetStereoRenderTarget(int eye) { (void)eye; }
    virtual void EndEye(int eye) { (void)eye; }
    virtual void PostRender() {}
    /// True when the back buffer must not be multisampled (the device resolves itself).
    virtual bool GetDisableBackBufferMSAA() const { return false; }
    /// True when the first scene waits for the device's splash screen.
    virtual bool GetShowVRSplashScreen() const { return false; }
    virtual void CreateVRSplashScreen() {}
};

// Each getter returns the registered interface or null; each setter replaces
// it (null unregisters) without deleting the one it replaces. The list is
// ModuleInterfaces.inc.
IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module);
IApplication* GetIApplication();
void SetIApplication(IApplication* module);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
namespace TextRendering
{
ITextRendering* GetITextRendering();
void SetITextRendering(ITextRendering* module);
}
IRaycast* GetRaycastInterface();
void SetRaycastInterface(IRaycast* module);
ITerrainManager* GetITerrainManager();
void SetITerrainManager(ITerrainManager* module);
ITerrainPhysics* GetITerrainPhysics();
void SetITerrainPhysics(ITerrainPhysics* module);
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
IUmbra* GetIUmbra();
void SetIUmbra(IUmbra* module);
IClusterRenderer* GetIClusterRenderer();
void SetIClusterRenderer(IClusterRenderer* module);
INetwork* GetINetwork();
void SetINetwork(INetwork* module);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);
IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* module);

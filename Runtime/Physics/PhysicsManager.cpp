/*
 * Owns the PhysX foundation, SDK, cooking and scenes, and drives them from the player loop.
 * InitializeClass builds them and installs hooks that look up the current manager; each fixed step
 * then simulates, writes body poses back to the transforms and delivers the recorded trigger,
 * contact and joint events, while the per-frame update smooths poses between steps. Layer rules
 * live in a bit matrix that the filter shader reads during simulation, so changing a rule means
 * having existing pairs filtered again. Cloth runs in a separate scene created on demand. Most
 * entry points return early without an SDK, so the engine can run with physics missing.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysXHost.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsVehicles.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/AllowNameConversions.h"

using namespace physx;

// InitializeClass fills these in dependency order and CleanupClass releases them, the foundation
// last. The SDK pointer stays null when start-up fails, and the methods test it for that reason.
PxFoundation* gFoundation = nullptr;
PxPhysics* gPhysicsSDK = nullptr;
PxCooking* gCooking = nullptr;
PxScene* gPhysicsScene = nullptr;
// Created by GetClothingScene on first need and released again by UpdateCloths once it holds no
// cloth, so it may be null at any time between frames.
PxScene* gClothingScene = nullptr;

namespace
{
// One bit per layer; as a matrix row it means the layer collides with every other one.
const uint32_t kAllLayers = 0xFFFFFFFFu;
const uint32_t kDefaultLayerMask = 0xFFFFFFFBu;  // every layer but 2
const PxU32 kErrorLevel = 0xFFFFFF7Du;          // no debug (2) or performance (128) warnings
const float kDefaultGravityY = -9.81f;
const char* const kGravityMustBeFinite = "The gravity must be finite";
/// Buffers of actors or shapes below this many bytes stay on the stack.
const size_t kStackBufferBytes = 2000;

// Has to pass before a layer number is used as a matrix index or a shift count.
bool IsLayer(int layer)
{
    return layer >= 0 && layer < PhysicsManager::kNumLayers;
}

void LogLayerError()
{
    ErrorString(Format("layer numbers must be between 0 and %d", PhysicsManager::kNumLayers - 1));
}

/// A pointer array from the stack when it is small, else from the heap.
template<class T>
class PointerBuffer
{
public:
    explicit PointerBuffer(PxU32 count)
    {
        // With 8-byte pointers, 249 entries take 1992 bytes and stay on the stack, while 250 take
        // 2000 and go to the heap.
        if (count * sizeof(T*) < kStackBufferBytes)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize(count);
            m_Data = m_Heap.data();
        }
    }
    T** data() { return m_Data; }

private:
    // Left uninitialised, so only the entries that the PhysX getter reports as written may be
    // read.
    T* m_Stack[kStackBufferBytes / sizeof(T*)];
    std::vector<T*> m_Heap;
    // May point into this same object, so a buffer has to be used where it was built and not
    // copied.
    T** m_Data;
};

// The player loop holds plain function pointers, so this and the hooks below find the manager at
// call time and do nothing when there is none.
void PhysicsFixedUpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedUpdate();
}
void PhysicsUpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Update();
}
void PhysicsRefreshWhenPausedHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RefreshWhenPaused();
}
void PhysicsSkinnedClothUpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SkinnedClothUpdate();
}
void PhysicsResetInterpolatedTransformPositionHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetInterpolatedTransformPosition();
}

// Runs once a world has been destroyed; RecreateScene itself decides whether the scene is empty
// enough to replace.
void RecreatePhysicsSceneAfterWorldDestroyed()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RecreateScene();
}
}

PhysicsManager::PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Gravity(0.0f, kDefaultGravityY, 0.0f), m_BounceThreshold(2.0f), m_SleepThreshold(0.005f),
      m_DefaultContactOffset(0.01f), m_SolverIterationCount(6), m_QueriesHitTriggers(true), m_EnableAdaptiveForce(false),
      m_LayerCollisionMatrix(MemLabel(GetMemoryLabel())), m_DefaultMaterialPtr(nullptr), m_TransformMessageEnabled(true),
      m_ColliderClassIDs(MemLabel(GetMemoryLabel())), m_RigidbodyClassRegistered(false), m_SimulationTime(0.0),
      m_TriggerStayErase(kMemPhysics), m_TriggerEnterErase(kMemPhysics), m_ClothSkinnedMeshes(kMemDynamicArray)
{
    // Filled before the SDK test, so that layer queries have their rows even when physics could
    // not start.
    m_LayerCollisionMatrix.resize_initialized(kNumLayers, kAllLayers);
    if (gPhysicsSDK == nullptr)
        return;
    SetupDefaultMaterial();
    CreateReports();
    Object::FindAllDerivedClasses(ClassTraits_Collider::kClassID, m_ColliderClassIDs, true);
    // Stays false when the constructor returned early, which makes Update return at once.
    m_RigidbodyClassRegistered = Object::ClassIDToRTTI(ClassTraits_Rigidbody::kClassID) != nullptr;
}

PhysicsManager::~PhysicsManager()
{
    // A manager deleted without its main-thread clean-up leaves the scene no callback to it.
    CleanupReports();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (gPhysicsSDK == nullptr)
        return;
    // Only the fields change here; the scene receives gravity and bounce threshold in
    // AwakeFromLoad.
    m_Gravity = Vector3f(0.0f, kDefaultGravityY, 0.0f);
    m_BounceThreshold = 2.0f;
    m_SolverIterationCount = 6;
    m_LayerCollisionMatrix.resize_initialized(kNumLayers, kAllLayers);
    ClearTriggerStates();
}

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (gPhysicsSDK == nullptr)
        return;
    if (gPhysicsScene != nullptr)
    {
        // A new scene starts with the default gravity, so RecreateScene depends on this to bring
        // back the manager's own settings.
        gPhysicsScene->setGravity(PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
        gPhysicsScene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The default PhysX material is shared by the whole SDK, so only the manager registered in the
    // context may write it.
    if (GetManagerPtrFromContext(ManagerContext::kPhysicsManager) == this)
        SetupDefaultMaterial();
}

void PhysicsManager::SetupDefaultMaterial()
{
    // The reference is resolved once and kept as a plain pointer; a changed m_DefaultMaterial
    // takes effect only when this runs again.
    m_DefaultMaterialPtr = m_DefaultMaterial;
    if (m_DefaultMaterialPtr != nullptr)
    {
        m_DefaultMaterialPtr->CopyMaterialToDefault();
        return;
    }
    if (PxMaterial* material = GetDefaultPxMaterial())
    {
        // Without an asset the same friction and bounce apply as in PhysicMaterial::Reset.
        material->setDynamicFriction(0.6f);
        material->setStaticFriction(0.6f);
        material->setRestitution(0.0f);
    }
}

// Takes the first entry of the SDK's material list as the default. The pointer stays null when
// there is no SDK or the list is empty, so callers must test it.
PxMaterial* PhysicsManager::GetDefaultPxMaterial()
{
    PxMaterial* material = nullptr;
    if (gPhysicsSDK != nullptr)
        gPhysicsSDK->getMaterials(&material, 1, 0);
    return material;
}

void PhysicsManager::MainThreadCleanup()
{
    // The list nodes belong to other objects, so they are unlinked before the list heads go away
    // with the manager; otherwise they would point into freed memory.
    m_InterpolationList.UnlinkAll();
    for (BodyList& list : m_BodyLists)
        list.UnlinkAll();
    m_PendingWarnings.UnlinkAll();
    CleanupReports();
    Super::MainThreadCleanup();
}

// ---- settings ----------------------------------------------------------------

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // The scene refuses a gravity that is not finite: storing it here would
    // leave the two apart and wake every body for nothing.
    if (!IsFinite(gravity))
    {
        ErrorString(kGravityMustBeFinite);
        return;
    }
    if (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z)
        return;
    m_Gravity = gravity;
    const PxVec3 g(gravity.x, gravity.y, gravity.z);
    if (gPhysicsScene != nullptr)
    {
        // Changing gravity does not wake sleeping bodies in PhysX, so they are woken here, or a
        // resting body would ignore the new direction.
        gPhysicsScene->setGravity(g);
        WakeUpScene();
    }
    if (gClothingScene != nullptr)
        gClothingScene->setGravity(g);
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (gPhysicsSDK == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused as well as zero and negative values.
    if (!(value > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

void PhysicsManager::SetBounceThreshold(float value)
{
    if (gPhysicsSDK == nullptr || value == m_BounceThreshold)
        return;
    m_BounceThreshold = value;
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setBounceThresholdVelocity(value);
}

void PhysicsManager::SetSleepThreshold(float value)
{
    if (gPhysicsSDK != nullptr)
        m_SleepThreshold = value;
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    if (gPhysicsSDK == nullptr)
        return;
    // Keeps the count between 1 and 100: 0 becomes 1 and 250 becomes 100.
    m_SolverIterationCount = count <= 0 ? 1 : (count > 100 ? 100 : count);
}

// ---- layers and ignored pairs ----------------------------------------------------

void PhysicsManager::IgnoreCollision(int layer1, int layer2, bool ignore)
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        LogLayerError();
        return;
    }
    // Reading one row is enough because both rows are written together below. An unchanged rule
    // also skips the walk over the actors.
    if (GetIgnoreCollision(layer1, layer2) == ignore)
        return;
    if (ignore)
    {
        // A cleared bit means ignored, and both directions are cleared to keep the matrix
        // symmetric. For layers 8 and 2, row 8 loses bit 2 (0x4) and row 2 loses bit 8 (0x100).
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
    if (gPhysicsScene == nullptr)
        return;

    // Dynamic actors with a shape on either layer have their pairs judged again.
    const PxActorTypeSelectionFlags both = PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    const PxU32 actorCount = gPhysicsScene->getNbActors(both);
    PointerBuffer<PxActor> actors(actorCount);
    const PxU32 got = gPhysicsScene->getActors(both, actors.data(), actorCount, 0);
    for (PxU32 i = 0; i < got; ++i)
    {
        PxActor* actor = actors.data()[i];
        // Two static actors are never simulated against each other, and a static paired with a
        // dynamic is refiltered from the dynamic side.
        if (actor->getConcreteType() != PxConcreteType::eRIGID_DYNAMIC)
            continue;
        PxRigidActor* rigid = static_cast<PxRigidActor*>(actor);
        const PxU32 shapeCount = rigid->getNbShapes();
        PointerBuffer<PxShape> shapes(shapeCount);
        const PxU32 gotShapes = rigid->getShapes(shapes.data(), shapeCount, 0);
        for (PxU32 s = 0; s < gotShapes; ++s)
        {
            // The low byte of word0 holds the shape's layer, as the filter shader reads it.
            const PxU32 layer = shapes.data()[s]->getSimulationFilterData().word0 & 0xFF;
            if (layer == (PxU32)layer1 || layer == (PxU32)layer2)
            {
                // Refilters the actor as a whole, so one matching shape is enough and the rest
                // need no look.
                gPhysicsScene->resetFiltering(*actor);
                break;
            }
        }
    }
}

bool PhysicsManager::GetIgnoreCollision(int layer1, int layer2) const
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        LogLayerError();
        return false;
    }
    // The matrix is loaded from data and may have fewer rows than there are layers; a missing row
    // counts as colliding.
    if ((size_t)layer1 >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

bool PhysicsManager::GetIgnoreCollision(const PxFilterData* a, const PxFilterData* b) const
{
    // The collider's address is split over words 1 and 3 of the filter data. If either side has no
    // collider, no pair rule can exist and the pair is not ignored.
    Collider* first = Collider::WordsToPointer(a->word1, a->word3);
    Collider* second = Collider::WordsToPointer(b->word1, b->word3);
    if (first == nullptr || second == nullptr)
        return false;
    return first->ShouldIgnoreCollision(*second);
}

// Unlike GetIgnoreCollision, a bad layer or a missing row is not logged here and yields the
// default mask.
uint32_t PhysicsManager::GetLayerCollisionMask(int layer) const
{
    if (!IsLayer(layer) || (size_t)layer >= m_LayerCollisionMatrix.size())
        return kDefaultLayerMask;
    return m_LayerCollisionMatrix[layer];
}

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (a.ShouldIgnoreCollision(b) == ignore)
        return;
    if (gPhysicsScene != nullptr)
    {
        // PhysX only marks the pairs here and filters them in the next step, so the colliders' own
        // lists may be updated afterwards.
        if (a.m_Shape != nullptr)
            gPhysicsScene->resetFiltering(*a.m_Shape->getActor());
        if (b.m_Shape != nullptr)
            gPhysicsScene->resetFiltering(*b.m_Shape->getActor());
    }
    // Recorded on both colliders because the filter shader asks only the first one of a pair, and
    // either may come first.
    a.IgnoreCollision(b, ignore);
    b.IgnoreCollision(a, ignore);
}

// Called by PhysX to decide how a pair of shapes is treated. In word0, bits 0 to 7 are the layer
// and bits 8 to 23 are extra pair flags; words 1 and 3 carry the collider pointer, and word2 holds
// further flag bits. It is static and gets no constant data, so it reaches the matrix through the
// current manager.
PxFilterFlags PhysicsManager::_SimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData a,
                                                      PxFilterObjectAttributes attributes1, PxFilterData b,
                                                      PxPairFlags& pairFlags, const void*, PxU32)
{
    // The row of the first object's layer decides.
    bool layersIgnored = false;
    // Bits 5 to 7 are set in a layer number of 32 or more, for example 0x20. Such a pair is
    // reported and skips the matrix, so the layers do not make it ignored.
    if (((a.word0 | b.word0) & 0xE0) != 0)
        LogLayerError();
    else if (const PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        const PxU32 row = a.word0 & 0xFF;
        if (row < manager->m_LayerCollisionMatrix.size())
            layersIgnored = (manager->m_LayerCollisionMatrix[row] & (1u << (b.word0 & 31))) == 0;
    }
    bool pairIgnored = false;
    Collider* first = Collider::WordsToPointer(a.word1, a.word3);
    Collider* second = Collider::WordsToPointer(b.word1, b.word3);
    if (first != nullptr && second != nullptr)
        pairIgnored = first->ShouldIgnoreCollision(*second);

    // A suppressed pair is not offered again until its filter data changes, its bounds separate or
    // its filtering is reset, which is why both IgnoreCollision setters call resetFiltering.
    if ((a.word2 & 16) != 0 || layersIgnored || pairIgnored || (b.word2 & 16) != 0)
        return PxFilterFlag::eSUPPRESS;

    // The two sides' flag bits are merged, so a flag wanted by one shape applies to the pair. With
    // word0 values 0x0408 and 0x0003, the layers are 8 and 3 and the pair starts with flag bit
    // 0x4.
    pairFlags = ((a.word0 | b.word0) >> 8) & 0xFFFF;
    // A trigger pair reports touches beginning and ending, whereas the other pairs get discrete
    // contacts that are resolved.
    if (((attributes0 | attributes1) & PxFilterObjectFlag::eTRIGGER) != 0)
        pairFlags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        pairFlags |= PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    // Bits of one side, moved down by two, must meet the same bits of the other. With word2 values
    // 4 and 1, 4 >> 2 is 1 and matches, so CCD is turned on; with 4 on both sides, 1 & 4 is 0 and
    // nothing is added.
    if ((((a.word2 >> 2) & b.word2) | ((b.word2 >> 2) & a.word2)) & 0x3FF3)
        pairFlags |= PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eDETECT_CCD_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// ---- scene ---------------------------------------------------------------------

void PhysicsManager::CreateDynamicsScene(bool adaptiveForce)
{
    if (gPhysicsSDK == nullptr)
        return;
    PxSceneDesc desc(gPhysicsSDK->getTolerancesScale());
    desc.gravity = PxVec3(0.0f, kDefaultGravityY, 0.0f);
    desc.filterShader = &PhysicsManager::_SimulationFilterShader;
    desc.filterShaderData = nullptr;
    desc.filterShaderDataSize = 0;
    desc.cpuDispatcher = &gCpuDispatcher;
    // Scene-wide CCD must be on for the per-pair CCD flag from the filter shader to have an
    // effect.
    desc.flags = PxSceneFlag::eENABLE_CCD | (adaptiveForce ? PxSceneFlag::eADAPTIVE_FORCE : 0);
    gPhysicsScene = gPhysicsSDK->createScene(desc);
    CharacterController::UpdateControllerManager();
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setGravity(PxVec3(0.0f, kDefaultGravityY, 0.0f));
    gClothingScene = nullptr;
    SetupVehicleGlobals();
}

void PhysicsManager::CleanupDynamicsScene()
{
    ReleaseVehicleGlobals();
    if (gClothingScene != nullptr)
    {
        gClothingScene->fetchResults(false);
        gClothingScene->release();
    }
    if (gPhysicsScene != nullptr)
        gPhysicsScene->release();
    // Both pointers are cleared after the release, so code that tests them sees that there is no
    // scene.
    gPhysicsScene = nullptr;
    gClothingScene = nullptr;
}

void PhysicsManager::CreateReports()
{
    if (gPhysicsScene == nullptr)
        return;
    gPhysicsScene->setSimulationEventCallback(nullptr);
    gPhysicsScene->setSimulationEventCallback(this);
}

void PhysicsManager::CleanupReports()
{
    // Removes the callback only when it is this manager's, so destroying one manager does not
    // silence another.
    if (gPhysicsScene != nullptr && gPhysicsScene->getSimulationEventCallback() == this)
        gPhysicsScene->setSimulationEventCallback(nullptr);
}

// Drops the PhysX side of each loaded physic material and hands the list to the caller, which can
// then rebuild them through AwakeFromLoad.
void PhysicsManager::ReleasePxMaterials(dynamic_array<PhysicMaterial*>& materials)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_PhysicMaterial::kClassID, objects, false);
    for (Object* object : objects)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        materials.push_back(material);
        material->ReleasePxMaterial();
    }
}

// Replaces the scene with a fresh one between worlds. The order matters: materials and callback
// are let go, the old scene is released, the new one is built, and then the callback, the
// materials and finally the manager's own settings are put back.
void PhysicsManager::RecreateScene()
{
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    ClearTriggerStates();
    // Waits for a step still in progress, since the scene must not be examined or released while
    // it is being simulated.
    gPhysicsScene->fetchResults(true);
    if (gPhysicsScene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC) != 0 ||
        gPhysicsScene->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        return;  // objects that survived the load keep the scene
    dynamic_array<PhysicMaterial*> materials(kMemTempAlloc);
    ReleasePxMaterials(materials);
    CleanupReports();
    CleanupDynamicsScene();
    // Adaptive force is passed as a creation flag, so a changed setting reaches the simulation
    // only through a rebuilt scene.
    CreateDynamicsScene(m_EnableAdaptiveForce);
    CreateReports();
    for (PhysicMaterial* material : materials)
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Comes after the materials are awake again, so the default values are written when a first
    // material exists.
    AwakeFromLoad(kDefaultAwakeFromLoad);
}

void PhysicsManager::InitializeClass()
{
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    PhysXRaycast::InitializeClass();

    gFoundation = PxCreateFoundation(PX_PHYSICS_VERSION, gAllocator, gErrorStream);
    if (gFoundation == nullptr)
        ErrorString("Couldn't load physics");
    else
    {
        // Applied before the SDK is created, so the muted message kinds are quiet during its
        // start-up too.
        gFoundation->setErrorLevel(kErrorLevel);
        // The same scale goes to the SDK and to cooking, so that meshes are cooked with the
        // tolerances they are simulated with.
        PxTolerancesScale scale;
        scale.length = 1.0f;
        scale.mass = 1000.0f;
        scale.speed = 10.0f;
        PxPhysics* sdk = PxCreateBasePhysics(PX_PHYSICS_VERSION, *gFoundation, scale, false, nullptr);
        if (sdk != nullptr)
        {
            // The base SDK comes without these features, so each is registered before the first
            // scene is created.
            PxRegisterArticulations(*sdk);
            PxRegisterHeightFields(*sdk);
            PxRegisterCloth(*sdk);
            PxRegisterParticles(*sdk);
        }
        else
            ErrorString("Couldn't load physics");
        // Assigned even when creation failed, because a null here is what the other methods test.
        gPhysicsSDK = sdk;
        if (gPhysicsSDK != nullptr)
        {
            if (!PxInitExtensions(*gPhysicsSDK))
                ErrorString("PxInitExtensions failed!");
            gCooking = PxCreateCooking(PX_PHYSICS_VERSION, *gFoundation, PxCookingParams(scale));
            PxInitVehicleSDK(*gPhysicsSDK, nullptr);
            // The manager's settings are not consulted at this point; its adaptive-force value
            // comes in when RecreateScene runs.
            CreateDynamicsScene(false);
            CharacterController::CreateControllerManager();
        }
    }

    // Installed even if physics failed to load; the hooks accept a missing manager, and the
    // manager's methods return without an SDK or scene.
    gPlayerLoopCallbacks.PhysicsFixedUpdate = &PhysicsFixedUpdateHook;
    gPlayerLoopCallbacks.PhysicsUpdate = &PhysicsUpdateHook;
    gPlayerLoopCallbacks.PhysicsRefreshWhenPaused = &PhysicsRefreshWhenPausedHook;
    gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition = &PhysicsResetInterpolatedTransformPositionHook;
    gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate = &PhysicsSkinnedClothUpdateHook;
    GlobalCallbacks::Get().didDestroyWorld.Register(&RecreatePhysicsSceneAfterWorldDestroyed);
}

// Tears down in reverse dependency order: controllers and materials before the scene, the scene
// before cooking and extensions, then the SDK and last the foundation, which PhysX requires to
// outlive everything made from it.
void PhysicsManager::CleanupClass()
{
    PhysXRaycast::CleanupClass();
    if (gPhysicsSDK != nullptr)
    {
        CharacterController::CleanupControllerManager();
        dynamic_array<PhysicMaterial*> materials(kMemTempAlloc);
        ReleasePxMaterials(materials);
        if (gPhysicsScene != nullptr)
            gPhysicsScene->setSimulationEventCallback(nullptr);
        CleanupDynamicsScene();
        FreeVehicleListsStorage();
        if (gCooking != nullptr)
            gCooking->release();
        gCooking = nullptr;
        PxCloseExtensions();
        PxCloseVehicleSDK(nullptr);
        gPhysicsSDK->release();  // its materials go with it
        gPhysicsSDK = nullptr;
        // These materials were released together with the SDK, so the pointers would dangle after
        // a restart.
        s_HoleMaterial = nullptr;
        s_WheelMaterial = nullptr;
    }
    // A foundation without an SDK is released too, so that physics can start again.
    if (gFoundation != nullptr)
        gFoundation->release();
    gFoundation = nullptr;
    // The process's world-destroyed list does not keep a callback of a torn-down physics.
    GlobalCallbacks::Get().didDestroyWorld.Unregister(&RecreatePhysicsSceneAfterWorldDestroyed);
}

// ---- the fixed step and interpolation ----------------------------------------------

void PhysicsManager::RefreshWhenPaused() {}
// ---- the cloth scene ---------------------------------------------------------------

void PhysicsManager::SkinnedClothUpdate()
{
    UpdateCloths();
    FinishUpdatingCloths();
}

PxScene* PhysicsManager::GetClothingScene()
{
    // Returns the existing scene, or null when there is no SDK; a failed creation also gives null,
    // so callers must test the result.
    if (gClothingScene != nullptr || gPhysicsSDK == nullptr)
        return gClothingScene;
    PxSceneDesc desc(gPhysicsSDK->getTolerancesScale());
    desc.gravity = PxVec3(0.0f, 0.0f, 0.0f);
    // Uses the stock PhysX filter, so the layer matrix and the ignored collider pairs play no part
    // in the cloth scene.
    desc.filterShader = &PxDefaultSimulationFilterShader;
    desc.cpuDispatcher = &gCpuDispatcher;
    desc.flags = 0;
    gClothingScene = gPhysicsSDK->createScene(desc);
    if (gClothingScene != nullptr)
        gClothingScene->setGravity(PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    return gClothingScene;
}

void PhysicsManager::UpdateCloths()
{
    if (gClothingScene == nullptr)
        return;
    // Runs before the actor count is taken, and the mesh list passed in is used by
    // FinishUpdatingCloths after the simulation.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &m_ClothSkinnedMeshes);
    // The last cloth is gone, so the scene is freed; GetClothingScene makes a new one when cloth
    // appears again.
    if (gClothingScene->getNbActors(PxActorTypeSelectionFlag::eCLOTH) == 0)
    {
        gClothingScene->release();
        gClothingScene = nullptr;
        return;
    }
    SimulateClothingScene(gClothingScene);
}

void PhysicsManager::SimulateClothingScene(PxScene* scene)
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // When the world is not playing or no time has passed, the step is skipped, but the cloth
    // buffers below are still read back.
    if (IsWorldPlaying() && dt > 0.0f)
    {
        s_ClothCompletionTask.Reset(scene);
        scene->simulate(dt, &s_ClothCompletionTask, nullptr, 0, true);
        // Blocks until the completion task has run, so the results can be fetched without the
        // scene still working.
        s_ClothCompletionTask.RemoveReferenceAndWait();
    }
    scene->fetchResults(true);

    const PxU32 count = scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH);
    PointerBuffer<PxActor> actors(count);
    const PxU32 fetched = scene->getActors(PxActorTypeSelectionFlag::eCLOTH, actors.data(), count);
    // Each cloth actor's userData must be its Cloth or null; a null one is passed over.
    for (PxU32 i = 0; i < fetched; ++i)
        if (Orvel::Cloth* cloth = static_cast<Orvel::Cloth*>(actors.data()[i]->userData))
            cloth->ReadBackSkinnedBuffers();
}

void PhysicsManager::FinishUpdatingCloths()
{
    SkinnedMeshRenderer::UploadCloths(m_ClothSkinnedMeshes);
    // Frees the storage as well as the entries, so no mesh from this frame is kept until the next.
    m_ClothSkinnedMeshes.clear_dealloc();
}

// Files a body under its nesting depth, which lets the fixed step visit parents before children by
// walking the lists in order. A negative depth counts as 0. With 64 lists, depth 63 and anything
// deeper share the last list and log an error, since order inside one list says nothing about
// nesting.
void PhysicsManager::AddBody(int depth, ListNode<Rigidbody>& node)
{
    if (depth < 0)
        depth = 0;
    if (depth >= kBodyListCount - 1)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kBodyListCount - 1;
    }
    // A node can be in one list only, so a body whose depth changed leaves its old list first.
    if (node.IsInList())
        node.RemoveFromList();
    m_BodyLists[depth].push_back(node);
    m_BodiesMayBeFiled = true;
}

void PhysicsManager::AddPendingWarning(PendingColliderWarning& warning)
{
    // A warning that is already queued moves to the end instead of appearing twice.
    if (warning.node.IsInList())
        warning.node.RemoveFromList();
    m_PendingWarnings.push_back(warning.node);
}

// Switches the transform-changed message for every collider class at once. It is a plain switch,
// not a counter: one call with true undoes any number of calls with false.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    if (Orvel::GameObject::GetMessageHandlerPtr() != nullptr)
    {
        MessageHandler& handler = Orvel::GameObject::GetMessageHandler();
        for (int classID : m_ColliderClassIDs)
            handler.SetMessageSupported(classID, kTransformChanged.messageID, enabled);
    }
    m_TransformMessageEnabled = enabled;
}

bool PhysicsManager::HasBodies() const
{
    // Bodies are filed only by AddBody: until it runs again after a walk that
    // found none, there are none (the 64 list heads are not read every step).
    if (!m_BodiesMayBeFiled)
        return false;
    for (const BodyList& list : m_BodyLists)
        if (!list.empty())
            return true;
    // Reached only when the walk found all lists empty, so the next calls can answer at once until
    // AddBody sets the flag.
    m_BodiesMayBeFiled = false;
    return false;
}

void PhysicsManager::WakeUpScene()
{
    for (BodyList& list : m_BodyLists)
        for (BodyList::iterator it = list.begin(); it != list.end(); ++it)
        {
            // A body may have no actor yet, and only a true dynamic actor is woken.
            PxRigidDynamic* actor = it->GetData()->GetActor();
            if (actor != nullptr && actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC)
                actor->wakeUp();
        }
}

void PhysicsManager::FixedUpdate()
{
    // Warnings queued since the last step, each logged once.
    for (PendingWarningList::iterator it = m_PendingWarnings.begin(); it != m_PendingWarnings.end(); ++it)
    {
        // Warnings are logged before the SDK test below, so they come out even when physics is not
        // running.
        const PendingColliderWarning& warning = *it->GetData();
        std::string message = warning.text;
        std::string path = GetSceneHierarchyPathDescriptive(warning.collider);
        // A mesh collider's message names its mesh too.
        if (warning.collider != nullptr && warning.collider->IsDerivedFrom(ClassTraits_MeshCollider::kClassID))
        {
            if (Mesh* mesh = static_cast<MeshCollider*>(warning.collider)->GetSharedMesh())
            {
                // For a path "Level/Rock" and a mesh "Stone", the two joins give: Level/Rock, Mesh
                // asset path "" Mesh name "Stone".
                path = ConcatWithSeparator(OrvelStr(path.c_str()), OrvelStr(", "), OrvelStr("Mesh asset path \"\"")).c_str();
                const std::string name = std::string("Mesh name \"") + mesh->GetName() + "\"";
                path = ConcatWithSeparator(OrvelStr(path.c_str()), OrvelStr(" "), OrvelStr(name.c_str())).c_str();
            }
        }
        if (!message.empty() && !path.empty())
            message += " ";
        message += path;
        ErrorStringObject(message, warning.collider != nullptr ? warning.collider->GetInstanceID() : 0);
    }
    // Emptying the list after the walk lets the same warning be queued again later.
    m_PendingWarnings.UnlinkAll();

    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float step = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;

    // The poses the per-frame interpolation starts from.
    for (InterpolationList::iterator it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        RigidbodyInterpolationInfo& info = *it->GetData();
        // Update skips a body while this is set, so a body disabled between steps is smoothed
        // again from this step on.
        info.disabled = 0;
        // Only interpolation needs the pose from before the step; extrapolation works from the
        // current pose and velocity.
        if (info.body->GetInterpolation() == kInterpolate)
        {
            info.position = info.body->GetPosition();
            info.rotation = info.body->GetRotation();
        }
    }

    // Vehicles are updated before the simulation, so that what they apply to their bodies counts
    // in this same step.
    UpdateVehicles(step);

    // The main thread helps run the step's tasks until the completion task ran.
    s_SceneCompletionTask.Reset(gPhysicsScene);
    gPhysicsScene->simulate(step, &s_SceneCompletionTask, nullptr, 0, true);
    s_SceneCompletionTask.RemoveReferenceAndWait();
    // PhysX publishes the new poses and calls the event callback from within this call, so neither
    // poses nor reports are complete before it.
    gPhysicsScene->fetchResults(true);
    m_SimulationTime += (double)step;

    // Poses back to the transforms, parents before their nested bodies; the
    // colliders already sit where the simulation put them. Without a body the
    // muting would be undone before anything could see it.
    const bool hasBodies = HasBodies();
    // Also true when the messages were already off, so that they are switched back on at the end
    // of the walk.
    const bool muteColliders = !m_TransformMessageEnabled || hasBodies;
    if (muteColliders)
        SetTransformMessageEnabled(false);
    for (BodyList& list : m_BodyLists)
    {
        if (!hasBodies)
            break;
        for (BodyList::iterator it = list.begin(); it != list.end(); ++it)
        {
            Rigidbody& body = *it->GetData();
            PxRigidDynamic* actor = body.GetActor();
            // A sleeping body has not moved, so its transform already matches.
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Constraints are applied first because they can alter the pose and velocity that are
            // read below.
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            // The transform is the source of this body's pose, so it must not be overwritten from
            // the simulation.
            if (body.m_TransformDrivesPose)
                continue;
            Orvel::GameObject& go = body.GetGameObject();
            go.GetComponentTransform().SetPositionAndRotationSafe(body.GetPosition(), body.GetRotation());
            if (go.GetSupportedMessages() & 0x20)
            {
                Vector3f velocity = body.GetVelocity();
                MessageData data;
                // The message carries the address of a local variable, so the velocity is valid
                // only while the message is being handled.
                data.SetData(&velocity, kDidVelocityChange.parameterClassID);
                go.SendMessageAny(kDidVelocityChange, data);
            }
        }
    }
    // Switched on before the events are delivered, so that objects moved by a script callback do
    // move their colliders.
    if (muteColliders)
        SetTransformMessageEnabled(true);

    // Scripts run here, after all poses are written, so a callback sees every body where the step
    // left it. The postponed trigger removals wait until the records have been walked.
    ProcessRecordedReports();
    ExecuteDeferredTriggerErase();
}

void PhysicsManager::ProcessRecordedReports()
{
    // Scripts destroy objects deferred while the records are being walked.
    SetDisableImmediateDestruction(true);
    ProcessTriggerEnterExits();
    ProcessTriggerStays();
    ProcessContacts();
    ProcessJointBreaks();
    SetDisableImmediateDestruction(false);
}

void PhysicsManager::Update()
{
    if (!m_RigidbodyClassRegistered)
        return;
    // Nothing to interpolate: muting and unmuting around an empty walk leaves
    // every message where it was.
    if (m_TransformMessageEnabled && m_InterpolationList.empty())
        return;
    // The smoothed poses are for display only; if colliders or bodies heard about them, they would
    // be fed back into the simulation.
    SetTransformMessageEnabled(false);
    MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    if (handler != nullptr)
        handler->SetMessageSupported(ClassTraits_Rigidbody::kClassID, kTransformChanged.messageID, false);

    TimeManager* time = GetTimeManagerPtr();
    const float fixedDelta = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    // Time since the last fixed step. At time 1.05 with the fixed time at 1.04 and a step of 0.02,
    // dt is 0.01 and t is 0.5. A step length of zero gives t = 1, the current pose.
    const float dt = time != nullptr ? (float)time->GetCurTime() - (float)time->GetFixedTime() : 0.0f;
    float t = fixedDelta > 0.0f ? dt / fixedDelta : 1.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);

    for (InterpolationList::iterator it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        RigidbodyInterpolationInfo& info = *it->GetData();
        Rigidbody& body = *info.body;
        // A disabled entry keeps the pose it was given until the next fixed step clears the flag.
        if (info.disabled != 0 || body.IsSleeping())
            continue;
        const Vector3f p = body.GetPosition();
        const Quaternionf r = body.GetRotation();
        Transform& transform = body.GetGameObject().GetComponentTransform();
        if (body.GetInterpolation() == kExtrapolate)
        {
            const Vector3f omega = body.GetAngularVelocity();
            const float w = Magnitude(omega);
            Quaternionf q = Quaternionf::identity();
            // Guards the division by w below; a body that hardly spins keeps the identity
            // rotation.
            if (w > Vector3f::epsilon)
            {
                // Half the angle turned in dt, as a quaternion needs. For a spin of 2 rad/s about
                // y and dt 0.01, half is 0.01 and q is (0, sin 0.01, 0, cos 0.01), a turn of 0.02
                // radians.
                const float half = dt * w * 0.5f;
                const Vector3f axis = omega * (std::sin(half) / w);
                q = NormalizeSafe(Quaternionf(axis.x, axis.y, axis.z, std::cos(half)));
            }
            transform.SetPositionAndRotationSafe(p + body.GetVelocity() * dt, q * r);
        }
        else if (body.GetInterpolation() == kInterpolate)
            transform.SetPositionAndRotationSafe(p * t + info.position * (1.0f - t), Slerp(info.rotation, r, t));
    }

    // Restores both switches, for the colliders here and the rigidbodies below; each return above
    // happens before they are turned off.
    SetTransformMessageEnabled(true);
    if (handler != nullptr)
        handler->SetMessageSupported(ClassTraits_Rigidbody::kClassID, kTransformChanged.messageID, true);
}

// Puts the transforms of smoothed bodies back to their simulated poses. Listeners are not
// notified, so nothing has to be muted; sleeping bodies are left out, as in Update.
void PhysicsManager::ResetInterpolatedTransformPosition()
{
    for (InterpolationList::iterator it = m_InterpolationList.begin(); it != m_InterpolationList.end(); ++it)
    {
        Rigidbody& body = *it->GetData()->body;
        if (body.IsSleeping())
            continue;
        body.GetGameObject().GetComponentTransform().SetPositionAndRotationSafeWithoutNotification(body.GetPosition(),
                                                                                                 body.GetRotation());
    }
}

// ---- transfer --------------------------------------------------------------------

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 1 stored the trigger query setting under another name, which the reading branch
    // still accepts.
    transfer.SetVersion(2);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The default material is the only object reference here, so a remapping pass needs
        // nothing more.
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        return;
    }
    if constexpr (TransferFunction::IsReading())
    {
        // Read into a local first, so a gravity that is not finite is reported and the previous
        // value stays.
        Vector3f gravity = m_Gravity;
        transfer.Transfer(gravity, "m_Gravity");
        if (IsFinite(gravity))
            m_Gravity = gravity;
        else
            ErrorString(kGravityMustBeFinite);
    }
    else
        transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    if constexpr (TransferFunction::IsReading())
    {
        // Read through the setters, and with a type tree only when present.
        float sleepThreshold = m_SleepThreshold;
        float contactOffset = m_DefaultContactOffset;
        int iterations = m_SolverIterationCount;
        transfer.Transfer(sleepThreshold, "m_SleepThreshold");
        bool present = true;
        // With a type tree a property can be absent, and then its setter is not called. Otherwise
        // the setters apply their usual limits, so a stored iteration count of 0 is loaded as 1.
        if constexpr (TransferFunction::NeedsTypeTree())
            present = transfer.DidReadLastProperty();
        if (present)
            SetSleepThreshold(sleepThreshold);
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        if constexpr (TransferFunction::NeedsTypeTree())
            present = transfer.DidReadLastProperty();
        if (present)
            SetDefaultContactOffset(contactOffset);
        transfer.Transfer(iterations, "m_SolverIterationCount");
        if constexpr (TransferFunction::NeedsTypeTree())
            present = transfer.DidReadLastProperty();
        if (present)
            SetSolverIterationCount(iterations);
        if (transfer.IsOldVersion(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    }
    else
    {
        // The order must match the reading branch, because data without a type tree is read by
        // position and not by name.
        float sleepThreshold = GetSleepThreshold();
        float contactOffset = GetDefaultContactOffset();
        int iterations = GetSolverIterationCount();
        transfer.Transfer(sleepThreshold, "m_SleepThreshold");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    }
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // The flags above are single bytes, so the stream is padded before the matrix follows.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}

// Returns a reference and so cannot report a missing manager; code that may run without one uses
// GetPhysicsManagerPtr.
PhysicsManager& GetPhysicsManager()
{
    return *static_cast<PhysicsManager*>(GetManagerFromContext(ManagerContext::kPhysicsManager));
}

PxPhysics* GetDynamicsSDK()
{
    return gPhysicsSDK;
}

// RecreateScene can replace the scene between worlds, so callers should ask again instead of
// keeping the pointer.
PxScene* GetDynamicsScene()
{
    return gPhysicsScene;
}

PxCooking* GetCooking()
{
    return gCooking;
}

IMPLEMENT_OBJECT_CLASS(PhysicsManager, PhysicsManager)
IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

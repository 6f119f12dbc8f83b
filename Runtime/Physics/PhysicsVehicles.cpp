/*
 * Keeps the list of simulated vehicles and advances them in UpdateVehicles, suspension raycasts
 * first and the vehicle update after. AddVehicle and RemoveVehicle keep the list dense and flag
 * each index whose vehicle changed. The next update turns these flags into numbers in the filter
 * data of shapes and wheels, which the raycast filter compares so that a wheel ignores its own
 * vehicle. The raycasts write into one memory block that grows with the wheel total.
 * SetupVehicleGlobals has to run before the first update.
 */
#include "Runtime/Physics/PhysicsVehicles.h"

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

using namespace physx;

// Index i means the same vehicle here and in gVehicleWheelQueryResults. PxVehicleUpdates takes
// both arrays with one count, so they must grow, shrink and swap together.
std::vector<PxVehicleWheels*> gVehicles;
std::vector<PxVehicleWheelQueryResult> gVehicleWheelQueryResults;
// May hold an index twice or one whose flag is gone; the bitset decides whether an entry still
// counts.
std::vector<uint32_t> gDirtyVehicles;
dynamic_bitset gDirtyVehiclesBitset;
// Stays a multiple of four, because each vehicle counts with its wheels rounded up to a block of
// four.
uint32_t gNumVehicleWheels = 0;
void* gVehicleSceneQueryData = nullptr;
PxBatchQuery* gVehicleBatchedSceneQuery = nullptr;
PxVehicleDrivableSurfaceToTireFrictionPairs* gVehicleFrictionPairs = nullptr;

PxMaterial* PhysicsManager::s_HoleMaterial = nullptr;
PxMaterial* PhysicsManager::s_WheelMaterial = nullptr;

// The block is read as the header, the results and the hits; these are the
// layer's record sizes (a result with its blocking hit, and a hit).
static_assert(sizeof(VehicleSceneQueryHeader) == 40, "the query block's header is 40 bytes");
static_assert(sizeof(PxRaycastHit) == 64, "a raycast hit of the layer is 64 bytes");
static_assert(sizeof(PxRaycastQueryResult) == 96, "a batched raycast result of the layer is 96 bytes");
static_assert(sizeof(VehicleSceneQueryHeader) % alignof(PxRaycastQueryResult) == 0, "results follow the header aligned");
static_assert(sizeof(PxRaycastQueryResult) % alignof(PxRaycastHit) == 0, "hits follow the results aligned");

namespace
{
const uint32_t kVehicleListReserve = 256;
const PxU32 kVehicleShapeBatch = 8;
const uint32_t kVehicleNumberShift = 16;
const uint32_t kVehicleLowBitsMask = 0xFFFFu;
// A bit in the lower half of the word, so writing the vehicle number into the upper half leaves it
// alone.
const uint32_t kVehicleCollisionsDisabled = 16u;
const float kHoleFriction = 1.0f;
const float kHoleRestitution = 0.01f;
const float kWheelRestitution = 1.0f;

uint32_t RoundDownToFour(uint32_t value)
{
    return value & ~3u;
}

uint32_t VehicleWheelCount(const PxVehicleWheels& vehicle)
{
    return vehicle.mWheelsSimData.getNbWheels();
}

VehicleSceneQueryHeader* VehicleQueryHeader()
{
    return static_cast<VehicleSceneQueryHeader*>(gVehicleSceneQueryData);
}

// Both pointers become null, so GetVehicleRaycastCapacity returns 0 until a new block exists.
void FreeVehicleQueryBlock()
{
    if (gVehicleSceneQueryData != nullptr)
        ORVEL_FREE(kMemPhysics, gVehicleSceneQueryData);
    gVehicleSceneQueryData = nullptr;
    if (gVehicleBatchedSceneQuery != nullptr)
        gVehicleBatchedSceneQuery->release();
    gVehicleBatchedSceneQuery = nullptr;
}

/// A new block for capacity raycasts and a batched query of the dynamics
/// scene over it (no query without a scene).
void AllocateVehicleQueryBlock(uint32_t capacity)
{
    // One block holds the header, then all results, then one hit per raycast. For a capacity of 4
    // that is 40 + (96 + 64) * 4 = 680 bytes, with the results at offset 40 and the hits at 40 +
    // 96 * 4 = 424.
    const size_t bytes = sizeof(VehicleSceneQueryHeader) + (sizeof(PxRaycastQueryResult) + sizeof(PxRaycastHit)) * capacity;
    char* block = static_cast<char*>(ORVEL_MALLOC_ALIGNED(kMemPhysics, bytes, 16));
    VehicleSceneQueryHeader* header = new (block) VehicleSceneQueryHeader;
    header->results = reinterpret_cast<PxRaycastQueryResult*>(block + sizeof(VehicleSceneQueryHeader));
    header->hits = reinterpret_cast<PxRaycastHit*>(block + sizeof(VehicleSceneQueryHeader) +
                                                   sizeof(PxRaycastQueryResult) * capacity);
    header->preFilter = &VehicleWheelRaycastPreFilter;
    header->postFilter = nullptr;
    header->reserved = 0;
    header->capacity = capacity;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        new (header->results + i) PxRaycastQueryResult;
        new (header->hits + i) PxRaycastHit;
    }
    gVehicleSceneQueryData = block;

    PxScene* scene = GetDynamicsScene();
    if (scene == nullptr)
        return;
    PxBatchQueryDesc desc(capacity);
    desc.queryMemory.userRaycastResultBuffer = header->results;
    desc.queryMemory.userRaycastTouchBuffer = header->hits;
    desc.queryMemory.raycastTouchBufferSize = capacity;
    desc.preFilterShader = header->preFilter;
    // The filter takes the layer matrix from the physics manager, so the query needs no shared
    // filter data.
    desc.filterShaderData = nullptr;
    desc.filterShaderDataSize = 0;
    gVehicleBatchedSceneQuery = scene->createBatchQuery(desc);
}

/// Flags an index the bitset holds.
void FlagVehicleIndex(unsigned index)
{
    // The bit keeps an index from being listed again while it is still pending.
    if (gDirtyVehiclesBitset.test(index))
        return;
    gDirtyVehicles.push_back(index);
    gDirtyVehiclesBitset.set(index);
}

PxFilterData WithVehicleNumber(PxFilterData data, uint32_t number)
{
    // The number replaces the upper 16 bits and the lower ones are kept: 0x0010 with number 3
    // becomes 0x00030010. Numbers above 65535 would not fit.
    data.word2 = (data.word2 & kVehicleLowBitsMask) | (number << kVehicleNumberShift);
    return data;
}

/// Writes the vehicle number into the query filter data of the actor's
/// shapes and of the wheels' rays.
void StampVehicleNumber(PxVehicleWheels& vehicle, uint32_t number)
{
    if (PxRigidDynamic* actor = vehicle.getRigidDynamicActor())
    {
        PxShape* shapes[kVehicleShapeBatch];
        const PxU32 total = actor->getNbShapes();
        // Reads the shapes in groups of eight through a small stack array: 20 shapes are read as
        // 8, 8 and 4.
        for (PxU32 start = 0; start < total; start += kVehicleShapeBatch)
        {
            const PxU32 count = actor->getShapes(shapes, kVehicleShapeBatch, start);
            for (PxU32 i = 0; i < count; ++i)
                shapes[i]->setQueryFilterData(WithVehicleNumber(shapes[i]->getQueryFilterData(), number));
            if (count == 0)
                break;
        }
    }
    PxVehicleWheelsSimData& wheels = vehicle.mWheelsSimData;
    for (PxU32 wheel = 0; wheel < wheels.getNbWheels(); ++wheel)
        wheels.setSceneQueryFilterData(wheel, WithVehicleNumber(wheels.getSceneQueryFilterData(wheel), number));
}

void ProcessDirtyVehicles()
{
    // Every bit set is listed: with none listed (every step without a
    // vehicle added, removed or changed) the bitset is clear already.
    if (gDirtyVehicles.empty())
        return;
    for (uint32_t index : gDirtyVehicles)
    {
        if (!gDirtyVehiclesBitset.test(index))
            continue;  // removed since it was flagged
        gDirtyVehiclesBitset.reset(index);
        // The index may lie beyond the list, since InvalidateVehicle checks only the bitset's
        // size. The number is the index plus one because the raycast filter takes zero as no
        // vehicle.
        if (index < gVehicles.size() && gVehicles[index] != nullptr)
            StampVehicleNumber(*gVehicles[index], index + 1);
    }
    gDirtyVehicles.clear();
    const size_t bits = gDirtyVehiclesBitset.size();
    // Shrinking to zero and growing back clears the bits but keeps the size, which AddVehicle and
    // InvalidateVehicle use as their bound.
    gDirtyVehiclesBitset.resize(0);
    gDirtyVehiclesBitset.resize(bits);
}

PxMaterial* RefreshVehicleMaterial(PxMaterial* material, float friction, float restitution)
{
    if (material == nullptr)
        return GetDynamicsSDK()->createMaterial(friction, friction, restitution);
    // An existing material is changed in place, so whatever already refers to it keeps a valid
    // pointer.
    material->setStaticFriction(friction);
    material->setDynamicFriction(friction);
    material->setRestitution(restitution);
    return material;
}
} // namespace

unsigned AddVehicle(PxVehicleNoDrive* vehicle, unsigned nbWheels, PxWheelQueryResult* results)
{
    const uint32_t wheels = VehicleWheelCount(*vehicle);
    // Adding 3 before rounding down rounds the new total up: from 0, six wheels give 9 and then 8.
    gNumVehicleWheels = RoundDownToFour(gNumVehicleWheels + wheels + 3);
    const unsigned index = (unsigned)gVehicles.size();
    gVehicles.push_back(vehicle);
    PxVehicleWheelQueryResult entry;
    entry.wheelQueryResults = results;
    entry.nbWheelQueryResults = nbWheels;
    gVehicleWheelQueryResults.push_back(entry);
    // A new index can lie just past the bitset, where it must not be tested, so the bitset grows
    // first.
    if (index >= gDirtyVehiclesBitset.size())
    {
        gDirtyVehicles.push_back(index);
        gDirtyVehiclesBitset.resize(index + 1);
        gDirtyVehiclesBitset.set(index);
    }
    else
        FlagVehicleIndex(index);
    return index;
}

// Fills the gap with the last vehicle instead of shifting the list, so at most one other index
// changes. Removing index 1 of four moves the vehicle at 3 to 1. The removed vehicle is not freed
// here.
void RemoveVehicle(PxVehicleNoDrive* vehicle, unsigned index)
{
    if (index >= gVehicles.size())
        return;
    const uint32_t wheels = vehicle != nullptr ? VehicleWheelCount(*vehicle) : 0;
    // Undoes the rounding of AddVehicle: 8 minus six wheels is 2, which rounds down to 0. This
    // holds only if the vehicle still has the wheel count it was added with. A null vehicle leaves
    // the total as it is.
    gNumVehicleWheels = RoundDownToFour(gNumVehicleWheels >= wheels ? gNumVehicleWheels - wheels : 0);
    const unsigned last = (unsigned)gVehicles.size() - 1;
    if (index < last)
    {
        gVehicles[index] = gVehicles[last];
        gVehicleWheelQueryResults[index] = gVehicleWheelQueryResults[last];
        // The moved vehicle still carries its old number in the filter data, so it has to be
        // stamped again. Its body must learn the new index too, or it would later name the wrong
        // vehicle.
        FlagVehicleIndex(index);
        if (PxVehicleWheels* moved = gVehicles[index])
            if (PxRigidDynamic* actor = moved->getRigidDynamicActor())
                if (Rigidbody* body = static_cast<Rigidbody*>(actor->userData))
                    body->m_VehicleIndex = (int32_t)index;
        gVehicles[last] = nullptr;
        gVehicleWheelQueryResults[last] = PxVehicleWheelQueryResult();
    }
    // The last slot disappears, so its pending flag goes as well. An entry left in the dirty list
    // is then skipped.
    gDirtyVehiclesBitset.reset(last);
    gVehicles.pop_back();
    gVehicleWheelQueryResults.pop_back();
}

// A negative index from the manager's hook arrives here as a huge unsigned value and fails the
// range test.
void InvalidateVehicle(unsigned index)
{
    DebugAssert(index < gDirtyVehiclesBitset.size());
    if (index >= gDirtyVehiclesBitset.size())
        return;
    FlagVehicleIndex(index);
}

// Decides for each shape a wheel's ray meets whether it blocks the ray or is ignored. Number zero
// is left out of the first test, otherwise shapes and rays without a vehicle would count as one
// vehicle. Words 1 and 3 together hold the collider pointer.
PxQueryHitType::Enum VehicleWheelRaycastPreFilter(PxFilterData query, PxFilterData shape, const void*, PxU32, PxHitFlags&)
{
    const uint32_t queryVehicle = query.word2 >> kVehicleNumberShift;
    if (queryVehicle != 0 && queryVehicle == (shape.word2 >> kVehicleNumberShift))
        return PxQueryHitType::eNONE;
    if (query.word1 == 0 && query.word3 == 0)
        return PxQueryHitType::eNONE;
    Collider* shapeCollider = Collider::WordsToPointer(shape.word1, shape.word3);
    if (shapeCollider != nullptr && shapeCollider->SupportsTrigger() && shapeCollider->GetIsTrigger())
        return PxQueryHitType::eNONE;
    // Any of bits 5 to 7 means a layer of 32 or more. That is reported and skips the matrix test,
    // but the tests after it still run.
    if (((query.word0 | shape.word0) & 0xE0u) != 0)
        ErrorString(Format("layer numbers must be between 0 and %d", PhysicsManager::kNumLayers - 1));
    else if (const PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        const uint32_t row = query.word0 & 0xFFu;
        // The query's layer picks the row and the shape's layer the bit: for layers 8 and 3, row 8
        // is tested with 1 << 3. A cleared bit means that the two layers do not collide.
        if (row < manager->m_LayerCollisionMatrix.size() &&
            (manager->m_LayerCollisionMatrix[row] & (1u << (shape.word0 % 32))) == 0)
            return PxQueryHitType::eNONE;
    }
    Collider* queryCollider = Collider::WordsToPointer(query.word1, query.word3);
    if (queryCollider != nullptr && shapeCollider != nullptr && queryCollider->ShouldIgnoreCollision(*shapeCollider))
        return PxQueryHitType::eNONE;
    if ((query.word2 & kVehicleCollisionsDisabled) != 0 || (shape.word2 & kVehicleCollisionsDisabled) != 0)
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

uint32_t GetVehicleRaycastCapacity()
{
    return gVehicleSceneQueryData != nullptr ? VehicleQueryHeader()->capacity : 0;
}

void SetupVehicleGlobals()
{
    // Without the SDK no materials can be made, so all vehicle globals stay as they were.
    if (GetDynamicsSDK() == nullptr)
        return;
    PhysicsManager::s_HoleMaterial = RefreshVehicleMaterial(PhysicsManager::s_HoleMaterial, kHoleFriction, kHoleRestitution);
    PhysicsManager::s_WheelMaterial = RefreshVehicleMaterial(PhysicsManager::s_WheelMaterial, 0.0f, kWheelRestitution);
    // Adds the flag to those already set, so the material's other flags are kept.
    if (PhysicsManager::s_WheelMaterial != nullptr)
        PhysicsManager::s_WheelMaterial->setFlags(PhysicsManager::s_WheelMaterial->getFlags() |
                                                 PxMaterialFlag::eDISABLE_FRICTION);

    gVehicles.reserve(kVehicleListReserve);
    gVehicleWheelQueryResults.reserve(kVehicleListReserve);
    gDirtyVehicles.reserve(kVehicleListReserve);
    gDirtyVehiclesBitset.resize(kVehicleListReserve);
    // The total restarts at zero but the lists are not cleared, so they must be empty at this
    // point for the total to match them.
    gNumVehicleWheels = 0;
    FreeVehicleQueryBlock();
    AllocateVehicleQueryBlock(kVehicleFirstRaycastCapacity);

    if (gVehicleFrictionPairs != nullptr)
        gVehicleFrictionPairs->release();
    gVehicleFrictionPairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    // The table has one tire type and one surface type, and that surface is listed with a null
    // material.
    const PxMaterial* surfaceMaterials[1] = {nullptr};
    PxVehicleDrivableSurfaceType surfaceTypes[1];
    surfaceTypes[0].mType = 0;
    if (gVehicleFrictionPairs != nullptr)
        gVehicleFrictionPairs->setup(1, 1, surfaceMaterials, surfaceTypes);
}

void ReleaseVehicleGlobals()
{
    FreeVehicleQueryBlock();
    if (gVehicleFrictionPairs != nullptr)
        gVehicleFrictionPairs->release();
    gVehicleFrictionPairs = nullptr;
    // Vehicles still in the list are freed here, so pointers to them held elsewhere are invalid
    // afterwards.
    for (PxVehicleWheels* vehicle : gVehicles)
        if (vehicle != nullptr)
            vehicle->free();
    gVehicles.clear();
    gVehicleWheelQueryResults.clear();
    gDirtyVehicles.clear();
    gDirtyVehiclesBitset.clear();
    gNumVehicleWheels = 0;
}

void FreeVehicleListsStorage()
{
    // Swapping with an empty vector gives the memory back, which clear alone would not do. Listed
    // vehicles are not freed, so ReleaseVehicleGlobals has to come first.
    std::vector<PxVehicleWheels*>().swap(gVehicles);
    std::vector<PxVehicleWheelQueryResult>().swap(gVehicleWheelQueryResults);
    std::vector<uint32_t>().swap(gDirtyVehicles);
    gDirtyVehiclesBitset.clear();
}

// ---- the manager's hooks ---------------------------------------------------------

void PhysicsManager::InvalidateVehicle(int vehicleIndex)
{
    ::InvalidateVehicle((unsigned)vehicleIndex);
}

void PhysicsManager::UpdateVehicles(float step)
{
    // Must come before the raycasts, or a newly added or moved vehicle's wheels would be filtered
    // by outdated numbers.
    ProcessDirtyVehicles();

    // The block only grows here. The slack leaves room for a few more wheels before the next
    // reallocation.
    if (GetVehicleRaycastCapacity() < gNumVehicleWheels)
    {
        FreeVehicleQueryBlock();
        AllocateVehicleQueryBlock(gNumVehicleWheels + kVehicleRaycastCapacitySlack);
    }

    PxScene* scene = GetDynamicsScene();
    if (gVehicles.empty() || scene == nullptr || gVehicleFrictionPairs == nullptr)
        return;
    // Fetched after the possible reallocation, which frees the old header. The raycasts must
    // precede the update, which uses the ground hits they found.
    VehicleSceneQueryHeader* header = VehicleQueryHeader();
    PxVehicleSuspensionRaycasts(gVehicleBatchedSceneQuery, (PxU32)gVehicles.size(), gVehicles.data(), header->capacity,
                                header->results);
    PxVehicleUpdates(step, scene->getGravity(), *gVehicleFrictionPairs, (PxU32)gVehicles.size(), gVehicles.data(),
                     gVehicleWheelQueryResults.data());
}

// Makes wheels forget a collider's shape, so that no wheel result keeps pointing to it. It
// compares shape pointers and so must be called while the collider still has its shape.
void PhysicsManager::ResetWheelQueriesTouchingCollider(Collider* collider)
{
    if (collider == nullptr || collider->m_Shape == nullptr)
        return;
    const PxShape* shape = collider->m_Shape;
    for (PxVehicleWheelQueryResult& vehicle : gVehicleWheelQueryResults)
    {
        if (vehicle.wheelQueryResults == nullptr)
            continue;
        for (PxU32 wheel = 0; wheel < vehicle.nbWheelQueryResults; ++wheel)
        {
            PxWheelQueryResult& result = vehicle.wheelQueryResults[wheel];
            if (result.tireContactShape != shape)
                continue;
            result.tireContactShape = nullptr;
            result.tireContactActor = nullptr;
            // With no contact left the wheel has to count as airborne, to agree with the cleared
            // pointers.
            result.isInAir = true;
        }
    }
}

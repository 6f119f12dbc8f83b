#pragma once

// The process-wide list of vehicles (one per rigid body with wheel colliders)
// and their update before every simulation step: the wheels' suspension rays
// go out in one batched query whose pre-filter applies the engine's collision
// rules, then the layer's vehicle update runs for all vehicles. The physics
// manager's scene creation and clean-up set the globals up and release them.

#include <cstdint>
#include <vector>

#include "Platform/PhysX/PxVehicle.h"
#include "Runtime/Core/Containers/dynamic_bitset.h"

class Collider;

/// The vehicles; a vehicle's index is its position here.
extern std::vector<physx::PxVehicleWheels*> gVehicles;
/// Per vehicle, where the update writes its wheel results (parallel to gVehicles).
extern std::vector<physx::PxVehicleWheelQueryResult> gVehicleWheelQueryResults;
/// Indices flagged since the last update, in order of flagging.
extern std::vector<uint32_t> gDirtyVehicles;
/// Bit i set while index i is in gDirtyVehicles.
extern dynamic_bitset gDirtyVehiclesBitset;
/// The wheel capacity the raycasts need: each vehicle's wheel count, rounded to multiples of 4.
extern uint32_t gNumVehicleWheels;
/// The batched query's buffers: a VehicleSceneQueryHeader, then the raycast
/// results, then the hits (memory label Physics, 16-byte aligned).
extern void* gVehicleSceneQueryData;
extern physx::PxBatchQuery* gVehicleBatchedSceneQuery;
extern physx::PxVehicleDrivableSurfaceToTireFrictionPairs* gVehicleFrictionPairs;

/// The head of gVehicleSceneQueryData, followed by capacity results and
/// capacity hits.
struct VehicleSceneQueryHeader
{
    physx::PxRaycastQueryResult* results;
    physx::PxRaycastHit* hits;
    physx::PxBatchQueryPreFilterShader preFilter;
    void* postFilter;  // none
    uint32_t reserved;  // 0
    uint32_t capacity;
};

/// Raycasts the first query block holds.
const uint32_t kVehicleFirstRaycastCapacity = 128;
/// Slack added to the wheel total when the block grows.
const uint32_t kVehicleRaycastCapacitySlack = 32;

/// Appends a vehicle and its wheel results and flags it; returns its index.
unsigned AddVehicle(physx::PxVehicleNoDrive* vehicle, unsigned nbWheels, physx::PxWheelQueryResult* results);
/// Removes the vehicle at index: the last vehicle moves into its slot (its
/// body learns the new index) and is flagged. The caller frees the vehicle.
void RemoveVehicle(physx::PxVehicleNoDrive* vehicle, unsigned index);
/// Flags a vehicle changed, once until the next update. An index not below
/// the bitset's size is refused (nothing written).
void InvalidateVehicle(unsigned index);
/// The batched query's pre-filter: the wheel's query filter data against the
/// shape's; none (0) or block (2).
physx::PxQueryHitType::Enum VehicleWheelRaycastPreFilter(physx::PxFilterData queryFilterData,
                                                         physx::PxFilterData objectFilterData,
                                                         const void* constantBlock, physx::PxU32 constantBlockSize,
                                                         physx::PxHitFlags& hitFlags);

/// The raycast capacity of the current query block (0 without one).
uint32_t GetVehicleRaycastCapacity();

/// Scene creation: the hole and wheel materials, and the lists, query block,
/// batched query and friction table made afresh.
void SetupVehicleGlobals();
/// Scene clean-up: the query block, batched query, friction table and every
/// vehicle freed, the lists emptied.
void ReleaseVehicleGlobals();
/// Class clean-up: the lists' storage freed.
void FreeVehicleListsStorage();

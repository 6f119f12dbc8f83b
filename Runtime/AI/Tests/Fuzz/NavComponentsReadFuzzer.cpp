// Fuzz entry of the stored navigation components and the area table
// (classes 195, 208, 191, 126). The first byte picks the class (its value
// mod 4) and the form (its value / 4 mod 3): streamed native, streamed
// byte-swapped, or through the type tree the class generates. What was read
// is made consistent (the ranges must then hold), written, read into a second
// object and written once more: the two written forms must match.
// Properties: no crash, no read outside the bytes, a stable result.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/AI/NavMeshAgent.h"
#include "Runtime/AI/NavMeshAreas.h"
#include "Runtime/AI/NavMeshObstacle.h"
#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"

namespace
{
using namespace FuzzEntrySupport;

template<class T>
T* NewNavFuzzObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        done = true;
    }
    return true;
}

void Require(bool condition)
{
    if (!condition)
        abort();
}

void CheckRanges(NavMeshAgent& agent)
{
    Require(agent.m_Radius >= 1e-5f && agent.m_Height >= 1e-5f);
    Require(agent.m_Speed >= 0.0f && agent.m_Speed <= 1e15f);
    Require(agent.m_Acceleration >= 0.0f && agent.m_AngularSpeed >= 0.0f && agent.m_StoppingDistance >= 0.0f);
    Require(agent.avoidancePriority >= 0 && agent.avoidancePriority <= 99);
    Require(std::isfinite(agent.m_BaseOffset));
}

void CheckRanges(NavMeshObstacle& obstacle)
{
    Require(obstacle.m_Shape == kObstacleShapeCapsule || obstacle.m_Shape == kObstacleShapeBox);
    Require(obstacle.m_Extents.x >= 1e-5f && obstacle.m_Extents.y >= 1e-5f && obstacle.m_Extents.z >= 1e-5f);
    Require(obstacle.m_MoveThreshold >= 0.0f && obstacle.m_TimeToStationary >= 0.0f);
    Require(IsFinite(obstacle.m_Center));
}

void CheckRanges(OffMeshLink&) {}

void CheckRanges(NavMeshAreas& areas)
{
    Require(areas.GetArea(0).name != "Default");
}

template<class T>
void FuzzOne(StoredForm form, dynamic_array<uint8_t>& bytes)
{
    T* object = NewNavFuzzObject<T>();
    ReadStoredForm(form, bytes, *object, GeneratedTypeTree(&NewNavFuzzObject<T>));
    object->CheckConsistency();
    CheckRanges(*object);
    CheckStableWrittenForm(*object, &NewNavFuzzObject<T>);
    DestroySingleObject(object);
}

template<class T>
void WriteNavSeeds(const char* folder, const char* name, T& object, int classIndex)
{
    const dynamic_array<uint8_t> native = WriteStreamed<false>(object);
    const std::string base(name);
    WriteFormSeed(folder, (base).c_str(), (uint8_t)(classIndex + 4 * kStoredStreamed), native);
    WriteFormSeed(folder, (base + "-swapped").c_str(), (uint8_t)(classIndex + 4 * kStoredStreamedSwapped),
                  WriteStreamed<true>(object));
    WriteFormSeed(folder, (base + "-tree").c_str(), (uint8_t)(classIndex + 4 * kStoredTypeTree), native);
}
} // namespace

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    // The sample game's objects: the walker, the blocker, the link and the project's areas.
    NavMeshAgent* walker = NewNavFuzzObject<NavMeshAgent>();
    walker->m_StoppingDistance = 0.5f;
    WriteNavSeeds(folder, "walker", *walker, 0);
    DestroySingleObject(walker);
    NavMeshObstacle* blocker = NewNavFuzzObject<NavMeshObstacle>();
    blocker->m_Shape = kObstacleShapeBox;
    blocker->m_Extents = Vector3f(1.0f, 0.5f, 1.0f);
    blocker->m_Carve = true;
    blocker->m_CarveOnlyStationary = false;
    WriteNavSeeds(folder, "blocker", *blocker, 1);
    DestroySingleObject(blocker);
    OffMeshLink* link = NewNavFuzzObject<OffMeshLink>();
    link->m_AreaIndex = 2;
    link->m_CostOverride = 3.0f;
    link->m_BiDirectional = false;
    WriteNavSeeds(folder, "link", *link, 2);
    DestroySingleObject(link);
    NavMeshAreas* areas = NewNavFuzzObject<NavMeshAreas>();
    areas->Reset();
    areas->SetAreaName(4, "Water");
    WriteNavSeeds(folder, "areas", *areas, 3);
    DestroySingleObject(areas);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    const int classIndex = data[0] % 4;
    const StoredForm form = (StoredForm)((data[0] / 4) % kStoredFormCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    switch (classIndex)
    {
        case 0: FuzzOne<NavMeshAgent>(form, bytes); break;
        case 1: FuzzOne<NavMeshObstacle>(form, bytes); break;
        case 2: FuzzOne<OffMeshLink>(form, bytes); break;
        default: FuzzOne<NavMeshAreas>(form, bytes); break;
    }
    return 0;
}

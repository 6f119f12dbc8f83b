// Fuzz entry of the stored particle system: bit 0 of the first byte picks the
// byte order, the rest is the streamed form of one ParticleSystem (main
// settings and the 17 module blocks; the game-object link is left out). With
// bit 1 set the rest is instead read by the type-tree reader as old
// (version 1) collision and sub-emitter blocks; their settings must come out
// checked and one plane-collision step runs over 16 particles. The system
// read is written again and read back, and the emission estimate and the
// start of a few particles run on the result. A mesh or mesh-renderer shape
// (types 6 and 13; the stored links are skipped) is given a fixture mesh of a
// triangle list and a strip, with vertex colours when bit 2 of the first byte
// is set and with its second sub-mesh a line list (not emitted from) when
// bit 3 is; 16 particles then start from it.
// Properties: no crash, hang or read outside the input; after the read the
// main settings, the birth modules' settings (main, emission, shape,
// colour by speed) and the motion and render-time modules lie in their
// ranges (a NaN included) and a second write gives the bytes of the first;
// 16 particles start from whatever shape the input selects, and one
// simulation step and one render-time pass run over 16 particles; a mesh
// shape's triangle table holds only the fixture's emitted triangles, largest
// first, its material index is clamped to the sub-meshes, and the emission
// gives the mesh data back; one 50 ms emission step at the stored rate leaves
// no more particles alive than the engine's bound, whatever the stored
// maximum count and rate.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/Modules/ClampVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/ForceModule.h"
#include "Runtime/ParticleSystem/Modules/ColorBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/InheritVelocityModule.h"
#include "Runtime/ParticleSystem/Modules/RotationBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/RotationModule.h"
#include "Runtime/ParticleSystem/Modules/SizeBySpeedModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/ParticleSystem/Tests/Fuzz/ParticleFuzzObjects.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

ParticleSystem* NewSystem()
{
    return static_cast<ParticleSystem*>(
        Object::Produce(ClassTraits_ParticleSystem::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

void ExerciseMotionModules(ParticleSystem& system)
{
    const ClampVelocityModule& limit = system.GetClampVelocityModule();
    Check(limit.dampen >= 0.0f && limit.dampen <= 1.0f);
    for (const MinMaxCurve* curve : { &limit.x, &limit.y, &limit.z, &limit.magnitude })
        Check(curve->scalar >= 0.0f);
    const RotationBySpeedModule& rotation = system.GetRotationBySpeedModule();
    Check(!(rotation.range.y < rotation.range.x + 0.001f));
    const SizeBySpeedModule& size = system.GetSizeBySpeedModule();
    Check(!(size.range.x > size.range.y - 0.001f));
    const UVModule& uv = system.GetUVModule();
    Check(uv.animationType >= 0 && uv.animationType <= 1 && uv.tilesX >= 1 && uv.tilesY >= 1);
    Check(uv.rowIndex >= 0 && uv.rowIndex < uv.tilesY);
    Check(uv.cycles == 1.0f || (uv.cycles >= 2.0f && uv.cycles == std::trunc(uv.cycles)));
    Check(uv.frameOverTime.scalar >= 0.0f && uv.frameOverTime.scalar <= 1.0f);

    // One step and one render-time pass over 16 particles of the read settings.
    if (system.GetInitialModule().maxNumParticles < 16)
        return;
    ParticleSystem::AllocateParticleArrays(system);
    system.Emit(16);
    ParticleSystemParticles& ps = system.GetParticles();
    const unsigned long count = (unsigned long)ps.array_size();
    if (count == 0)
        return;
    ParticleSystem::UpdateModulesPreSimulationIncremental(system, system.GetReadOnlyState(), system.GetState(), ps, 0,
                                                          count, 0.02f);
    ParticleSystemParticlesTempData values((uint32_t)count, true);
    ParticleSystem::UpdateModulesNonIncremental(system.GetNonIncrementalModules(), ps, values, 0, count);
    for (unsigned long i = 0; i < count; ++i)
        Check(!(values.size[i] < 0.0f));
}

bool Within(float value, float low, float high)
{
    return value >= low && value <= high;
}

void CheckBirthModules(const ParticleSystem& system)
{
    const InitialModule& initial = system.GetInitialModule();
    Check(Within(initial.startLifetime.scalar, 0.05f, 100000.0f));
    Check(initial.startSize.scalar >= 0.0f);
    Check(Within(initial.randomizeRotationDirection, 0.0f, 1.0f));
    Check(initial.maxNumParticles >= 0);

    const ParticleSystemEmissionData& emission = system.GetEmissionModule().GetEmissionDataRef();
    Check(emission.rate.scalar >= 0.0f);
    Check(emission.m_BurstCount <= ParticleSystemEmissionData::kMaxNumBursts);
    for (int i = 0; i < emission.m_BurstCount; ++i)
        Check(emission.time[i] >= 0.0f && emission.cntmax[i] >= emission.cnt[i]);

    const ShapeModule& shape = system.GetShapeModule();
    Check(shape.type >= 0 && shape.type < ShapeModule::kMaxShapeTypes);
    Check(shape.placementMode >= 0 && shape.placementMode <= 2);
    Check(Within(shape.angle, 0.0f, 90.0f) && Within(shape.arc, 0.0f, 360.0f));
    Check(shape.radius >= 0.01f && shape.length >= 0.0f);
    Check(shape.boxX >= 0.0f && shape.boxY >= 0.0f && shape.boxZ >= 0.0f);

    const Vector2f& range = system.GetColorBySpeedModule().range;
    Check(!(range.x > range.y - 0.001f));
}

/// The fuzz mesh: sub-mesh 0 a list of two triangles (areas 2 and 0.5),
/// sub-mesh 1 a strip of two triangles of area 1.5 or, as lines, nothing.
Mesh* NewFuzzEmitterMesh(bool colours, bool lines)
{
    static const Vector3f vertices[] = {
        Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1),
        Vector3f(0, 1, 1), Vector3f(0, 0, 2), Vector3f(1, 0, 2), Vector3f(0, 3, 2), Vector3f(1, 3, 2),
    };
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->SetVertices(vertices, 10);
    Vector3f normals[10];
    ColorRGBA32 tints[10];
    for (int i = 0; i < 10; ++i)
    {
        normals[i] = Vector3f(0.0f, (float)(i % 3) - 1.0f, 1.0f);
        tints[i] = ColorRGBA32((uint8_t)(i * 25), 255, (uint8_t)(255 - i * 25), 255);
    }
    mesh->SetNormals(normals, 10);
    if (colours)
        mesh->SetColors(tints, 10);
    mesh->SetSubMeshCount(2);
    const uint16_t list[] = { 0, 1, 2, 3, 4, 5 };
    const uint16_t strip[] = { 6, 7, 8, 9 };
    mesh->SetIndices(list, 6, 0, kPrimitiveTriangles);
    mesh->SetIndices(strip, 4, 1, lines ? kPrimitiveLines : kPrimitiveTriangleStrip);
    return mesh;
}

/// Types 6 and 13 get the fuzz mesh (through a mesh renderer for 13), and
/// 16 particles start from it.
void ExerciseMeshShape(ParticleSystem& system, uint8_t flags)
{
    ShapeModule& shape = system.GetShapeModule();
    if (shape.type != ShapeModule::kMesh && shape.type != ShapeModule::kMeshRenderer)
        return;
    const bool lines = (flags & 8) != 0;
    Mesh* mesh = NewFuzzEmitterMesh((flags & 4) != 0, lines);
    Orvel::GameObject* holder = nullptr;
    if (shape.type == ShapeModule::kMeshRenderer)
    {
        holder = &CreateGameObject("FuzzMeshRenderer", "Transform", "MeshRenderer", nullptr);
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(holder->QueryComponentExactTypeImplementation(ClassTraits_MeshRenderer::kClassID));
        Check(renderer != nullptr);
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
        shape.m_MeshRenderer = PPtr<MeshRenderer>(renderer);
    }
    else
    {
        shape.m_Mesh = PPtr<Mesh>(mesh);
    }
    shape.UpdateCachedMesh();

    // A line list among the selected sub-meshes forgets the mesh; otherwise the
    // table holds the selected triangles of the fixture, largest first.
    const dynamic_array<MeshTriangleData>& table = shape.GetTriangleTable();
    Check(shape.m_MeshMaterialIndex >= 0 && shape.m_MeshMaterialIndex <= 1);
    const bool selectsLines = lines && (!shape.m_UseMeshMaterialIndex || shape.m_MeshMaterialIndex == 1);
    Check(selectsLines ? shape.GetCachedMesh() == nullptr && table.empty() : shape.GetCachedMesh() == mesh);
    Check(table.size() <= 4 && shape.GetTotalArea() <= 5.5f + 1e-4f);
    for (size_t i = 0; i < table.size(); ++i)
    {
        Check(table[i].indices[0] < 10 && table[i].indices[1] < 10 && table[i].indices[2] < 10);
        Check(i == 0 || !(table[i].area > table[i - 1].area));
    }

    const int references = mesh->GetSharedData().GetRefCount();
    // The earlier steps may have filled the store to its maximum.
    system.Clear(false);
    if (system.GetInitialModule().maxNumParticles > 0)
        system.Emit(16);
    Check(shape.GetMeshData() == nullptr && mesh->GetSharedData().GetRefCount() == references);

    shape.MainThreadCleanup();
    if (holder != nullptr)
        DestroyObjectHighLevel(holder, true);
    DestroySingleObject(mesh);
    // The system is destroyed after its mesh: nothing of it may be read again.
    shape.DidDeleteMesh(nullptr);
}

void Exercise(ParticleSystem& system, uint8_t flags)
{
    const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    Check(settings.lengthInSec >= 0.1f && settings.lengthInSec <= 100000.0f);
    Check(settings.speed >= 0.0f);
    Check(settings.startDelay.scalar >= 0.0f);
    Check(system.GetState().invalidateProcedural);
    CheckBirthModules(system);

    dynamic_array<uint8_t> first = WriteStreamed(system, kSkipObjectLinks);
    ParticleSystem* copy = NewSystem();
    ReadStreamed(first, *copy, kSkipObjectLinks);
    dynamic_array<uint8_t> second = WriteStreamed(*copy, kSkipObjectLinks);
    Check(first.size() == second.size() && std::memcmp(first.data(), second.data(), first.size()) == 0);
    DestroySingleObject(copy);

    // A short step of estimation and a handful of started particles.
    if (std::isfinite(settings.speed) && settings.speed < 1000.0f)
    {
        (void)ParticleSystem::CalculateMaximumSubEmitterEmitCount(system, system.GetState(), 0.05f, false);
        if (system.GetInitialModule().maxNumParticles > 0)
            system.Emit(16);
    }
    ExerciseMotionModules(system);
    ExerciseMeshShape(system, flags);

    // One emission step of 50 ms at the stored rate: whatever the stored
    // maximum and rate, no more than the engine's bound of particles lives.
    if (system.GetInitialModule().maxNumParticles > 0)
    {
        ParticleSystem::AllocateParticleArrays(system);
        size_t continuous = 0;
        const size_t amount =
            ParticleSystem::EmitFromModules(system, system.GetReadOnlyState(), system.GetState().emissionState,
                                            continuous, Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 0.05f, 0.05f);
        ParticleSystem::StartParticles(system, system.GetParticles(), 0.0f, 0.0f, 0.05f, std::min(continuous, amount),
                                       amount, 0.0f);
        Check(system.GetParticles().array_size() <= (size_t)ParticleSystem::kMaxLiveParticles);
    }
}
}

namespace
{
/// A stored system whose collision and sub-emitter blocks are of version 1:
/// plain dampen, bounce and lifetime-loss numbers and a version-1 layer mask.
const TypeTree& OldBlocksTree()
{
    static const TypeTree tree = [] {
        TypeTree t;
        SetTypeTreeRoot(t, "ParticleSystem", "Base", 2);
        TypeTreeIterator collision = AddTypeTreeNode(t, t.Root(), "CollisionModule", "CollisionModule", -1, 0, false, 1);
        AddTypeTreeNode(t, collision, "bool", "enabled", 1, kAlignBytesFlag);
        AddTypeTreeNode(t, collision, "int", "type", 4);
        for (const char* name : { "plane0", "plane3" })
        {
            TypeTreeIterator plane = AddTypeTreeNode(t, collision, "PPtr<Transform>", name, -1);
            AddTypeTreeNode(t, plane, "int", "m_FileID", 4);
            AddTypeTreeNode(t, plane, "SInt64", "m_PathID", 8);
        }
        AddTypeTreeNode(t, collision, "float", "minKillSpeed", 4);
        AddTypeTreeNode(t, collision, "float", "radiusScale", 4);
        TypeTreeIterator mask = AddTypeTreeNode(t, collision, "BitField", "collidesWith", -1, 0, false, 1);
        AddTypeTreeNode(t, mask, "unsigned int", "m_Bits", 4);
        AddTypeTreeNode(t, collision, "float", "dampen", 4);
        AddTypeTreeNode(t, collision, "float", "bounce", 4);
        AddTypeTreeNode(t, collision, "float", "energyLossOnCollision", 4);
        TypeTreeIterator sub = AddTypeTreeNode(t, t.Root(), "SubModule", "SubModule", -1, 0, false, 1);
        AddTypeTreeNode(t, sub, "bool", "enabled", 1, kAlignBytesFlag);
        for (const char* name : { "subEmitterBirth", "subEmitterDeath1" })
        {
            TypeTreeIterator reference = AddTypeTreeNode(t, sub, "PPtr<ParticleSystem>", name, -1);
            AddTypeTreeNode(t, reference, "int", "m_FileID", 4);
            AddTypeTreeNode(t, reference, "SInt64", "m_PathID", 8);
        }
        FinishTypeTree(t);
        return t;
    }();
    return tree;
}

void ExerciseOldBlocks(ParticleSystem& system)
{
    CollisionModule& collision = system.GetCollisionModule();
    Check(Within(collision.m_Dampen.scalar, 0.0f, 1.0f));
    Check(Within(collision.m_Bounce.scalar, 0.0f, 2.0f));
    Check(Within(collision.m_EnergyLossOnCollision.scalar, 0.0f, 1.0f));
    Check(collision.radiusScale >= 0.01f);

    // One plane-collision step of 16 particles against two planes.
    if (system.GetInitialModule().maxNumParticles < 16)
        return;
    ParticleSystem::AllocateParticleArrays(system);
    system.Emit(16);
    ParticleSystemParticles& ps = system.GetParticles();
    ParticleSystemState& state = system.GetState();
    for (size_t i = 0; i < ps.array_size(); ++i)
        ps.position[i] = Vector3f(0.0f, (float)i * 0.1f - 0.8f, 0.0f);
    collision.type = 0;
    collision.FreeCache(state);
    state.collisionPlanes = (Plane*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, 2 * sizeof(Plane), 16);
    state.collisionPlanes[0] = Plane(Vector3f(0.0f, 1.0f, 0.0f), 0.0f);
    state.collisionPlanes[1] = Plane(Vector3f(1.0f, 0.0f, 0.0f), 0.5f);
    state.numCollisionPlanes = 2;
    collision.Update(system.GetReadOnlyState(), state, ps, 0, 0.02f);
    collision.FreeCache(state);
    Check(ps.array_size() <= 16);
}

void ReadOldBlocks(const dynamic_array<uint8_t>& input)
{
    dynamic_array<uint8_t> bytes = input;
    ParticleSystem* system = NewSystem();
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        transfer.Init(OldBlocksTree().Root(), 0, (int)bytes.size(), kSkipObjectLinks, kMemDefault)
            .InitRead(source, 0, bytes.size());
        system->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    ExerciseOldBlocks(*system);
    DestroySingleObject(system);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeParticleFuzzObjects();
    (void)initialized;
    if (size < 1 || size > (1u << 16))
        return 0;
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    if (data[0] & 2)
    {
        ReadOldBlocks(bytes);
        return 0;
    }
    ParticleSystem* system = NewSystem();
    if (data[0] & 1)
        ReadStreamed<true>(bytes, *system, kSkipObjectLinks);
    else
        ReadStreamed<false>(bytes, *system, kSkipObjectLinks);
    Exercise(*system, data[0]);
    DestroySingleObject(system);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    static const bool initialized = InitializeParticleFuzzObjects();
    (void)initialized;
    auto write = [folder](const char* name, uint8_t order, ParticleSystem& system) {
        dynamic_array<uint8_t> bytes;
        bytes.push_back(order);
        dynamic_array<uint8_t> stored =
            (order & 1) ? WriteStreamed<true>(system, kSkipObjectLinks) : WriteStreamed<false>(system, kSkipObjectLinks);
        for (uint8_t b : stored)
            bytes.push_back(b);
        FuzzEntrySupport::WriteSeed(folder, name, bytes);
    };
    ParticleSystem* system = NewSystem();
    write("defaults", 0, *system);
    system->GetReadOnlyState().lengthInSec = 2.0f;
    system->GetReadOnlyState().looping = false;
    system->GetEmissionModule().m_EmissionData.m_BurstCount = 2;
    system->GetInitialModule().maxNumParticles = 12;
    write("bursts-swapped", 1, *system);
    // Every analytic shape once, some with random directions.
    for (int type : { 0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 12 })
    {
        ShapeModule& shape = system->GetShapeModule();
        shape.type = type;
        shape.randomDirection = (type & 1) != 0;
        shape.arc = 90.0f * (float)(type % 4);
        char name[32];
        snprintf(name, sizeof(name), "shape-%d", type);
        write(name, (uint8_t)(type & 1), *system);
    }
    // The mesh shapes over the fuzz mesh: every placement, with and without
    // vertex colours and the material index, and one over the line list.
    struct MeshSeed
    {
        const char* name;
        int type, placement;
        uint8_t flags;
        bool useIndex, useColours;
        int index;
    };
    for (const MeshSeed& m : { MeshSeed{ "mesh-vertex", 6, 0, 0, false, false, 0 },
                               MeshSeed{ "mesh-edge-colours", 6, 1, 4 | 1, false, true, 0 },
                               MeshSeed{ "mesh-triangle-strip-only", 6, 2, 0, true, false, 1 },
                               MeshSeed{ "mesh-lines", 6, 2, 8, false, false, 0 },
                               MeshSeed{ "mesh-lines-unselected", 6, 0, 8 | 1, true, true, 0 },
                               MeshSeed{ "mesh-renderer-triangle", 13, 2, 4, false, true, 0 },
                               MeshSeed{ "mesh-renderer-index-past-end", 13, 1, 1, true, true, 7 } })
    {
        ShapeModule& shape = system->GetShapeModule();
        shape.type = m.type;
        shape.placementMode = m.placement;
        shape.m_UseMeshMaterialIndex = m.useIndex;
        shape.m_UseMeshColors = m.useColours;
        shape.m_MeshMaterialIndex = m.index;
        shape.randomDirection = m.placement == 1;
        system->GetInitialModule().maxNumParticles = 16;
        write(m.name, m.flags, *system);
    }
    DestroySingleObject(system);

    // A maximum count and a rate of 10^8: one step would start 5 million.
    system = NewSystem();
    system->GetInitialModule().maxNumParticles = 100000000;
    system->GetEmissionModule().enabled = true;
    system->GetEmissionModule().m_EmissionData.rate.scalar = 1e8f;
    system->GetEmissionModule().m_EmissionData.rate.BuildCurves();
    write("huge-count-and-rate", 0, *system);
    DestroySingleObject(system);

    // The motion and render-time modules switched on with curves and ranges.
    system = NewSystem();
    system->GetInitialModule().maxNumParticles = 32;
    system->GetVelocityModule().enabled = true;
    system->GetVelocityModule().y.minMaxState = kMMCTwoConstants;
    system->GetForceModule().enabled = true;
    system->GetForceModule().randomizePerFrame = true;
    system->GetClampVelocityModule().enabled = true;
    system->GetClampVelocityModule().separateAxis = true;
    system->GetRotationModule().enabled = true;
    system->GetRotationModule().separateAxes = true;
    system->GetRotationBySpeedModule().enabled = true;
    system->GetSizeModule().enabled = true;
    system->GetSizeBySpeedModule().enabled = true;
    system->GetSizeBySpeedModule().range = Vector2f(1.0f, 4.0f);
    system->GetUVModule().enabled = true;
    system->GetUVModule().animationType = 1;
    system->GetUVModule().tilesY = 4;
    system->GetInheritVelocityModule().enabled = true;
    system->GetExternalForcesModule().enabled = true;
    system->GetReadOnlyState().moveWithTransform = false;
    write("motion-modules", 0, *system);
    write("motion-modules-swapped", 1, *system);
    DestroySingleObject(system);

    // Old collision and sub-emitter blocks, in range and out of it.
    struct OldBlocks
    {
        const char* name;
        float dampen, bounce, energy, radius;
        uint32_t mask;
    };
    for (const OldBlocks& old : { OldBlocks{ "old-blocks", 0.2f, 0.5f, 0.1f, 1.0f, 0x21u },
                                  OldBlocks{ "old-blocks-clamped", -1.0f, 3.0f, 2.0f, 0.0f, 0x1u },
                                  OldBlocks{ "old-blocks-clamped", -1.0f, 3.0f, 2.0f, 0.0f, 0x1u } })
    {
        dynamic_array<uint8_t> bytes;
        bytes.push_back(2);
        TypeTreeValueWriter(OldBlocksTree())
            .Set("CollisionModule.enabled", 1)
            .Set("CollisionModule.radiusScale", old.radius)
            .Set("CollisionModule.collidesWith.m_Bits", (int64_t)old.mask)
            .Set("CollisionModule.dampen", old.dampen)
            .Set("CollisionModule.bounce", old.bounce)
            .Set("CollisionModule.energyLossOnCollision", old.energy)
            .Set("SubModule.enabled", 1)
            .Write(bytes, 1);
        FuzzEntrySupport::WriteSeed(folder, old.name, bytes);
    }
    // Old blocks whose stored energy loss is a NaN, as this target found them:
    // the clamp kept the NaN, for min and max compare false with it.
    const uint8_t nanEnergy[] = {
        0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x80, 0x3f, 0x21, 0x00, 0x00, 0x00, 0xcd, 0xcc, 0x4c, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x32, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0x7a, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00
    };
    dynamic_array<uint8_t> found;
    found.assign(nanEnergy, nanEnergy + sizeof(nanEnergy));
    FuzzEntrySupport::WriteSeed(folder, "old-blocks-nan-energy", found);
}

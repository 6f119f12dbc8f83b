// Fuzz entry of tome loading: the input is the tome's bytes. A loaded tome is
// read through every accessor and queried in two jobs with all gates closed,
// its occlusion buffer asked about each object's box, then freed.
// Properties: nothing crashes or reads outside the bytes given; a refused tome
// reports no objects, gates or clusters; a query's lists stay within their
// capacities.

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/Umbra/Tests/TomeWriter.h"
#include "Platform/Umbra/Umbra.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    // The tome's bytes in a block of exactly their size, so over-reads are caught.
    std::vector<uint8_t> bytes(data, data + size);
    const Umbra::Tome* tome = Umbra::TomeLoader::loadFromBuffer(bytes.data(), bytes.size());
    if (tome == nullptr)
        abort();
    if (tome->getStatus() != 0)
    {
        if (tome->getObjectCount() != 0 || tome->getGateCount() != 0 || tome->getClusterCount() != 0 ||
            tome->getOccluderCount() != 0)
            abort();
        Umbra::TomeLoader::freeTome(tome);
        return 0;
    }
    const int objects = tome->getObjectCount();
    const int clusters = tome->getClusterCount();
    for (int i = 0; i < tome->getGateCount(); ++i)
        (void)tome->getGateUserID(i);
    for (int i = 0; i < tome->getOccluderCount(); ++i)
    {
        Umbra::Vector3 min, max;
        tome->getOccluderBounds(i, min, max);
    }
    std::vector<int> objectStorage((size_t)objects + 1);
    std::vector<int> clusterStorage((size_t)clusters + 1);
    std::vector<uint8_t> gates((size_t)tome->getGateStateSize() + 4, 0);
    Umbra::GateStateVector states(gates.data(), tome->getGateCount());
    for (int job = 0; job < 2; ++job)
    {
        Umbra::IndexList objectList(objectStorage.data(), objects);
        Umbra::IndexList clusterList(clusterStorage.data(), clusters);
        Umbra::OcclusionBuffer buffer;
        Umbra::Visibility visibility(&objectList, &buffer);
        visibility.setOutputClusters(&clusterList);
        Umbra::CameraTransform camera;
        const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        camera.set(identity, Umbra::Vector3{ { 0, 0, 0 } });
        Umbra::QueryExt query(tome);
        query.setGateStates(&states);
        query.queryPortalVisibility(2, visibility, camera, 0.0f, -1.0f, nullptr, job, 2, 0);
        if (objectList.getSize() > objects || clusterList.getSize() > clusters)
            abort();
        for (int i = 0; i < objectList.getSize(); ++i)
            (void)tome->getObjectUserID(objectList.getPtr()[i]);
        for (int i = 0; i < objects; ++i)
        {
            Umbra::Vector3 min, max;
            tome->getObjectBounds(i, min, max);
            (void)buffer.testAABBVisibility(min, max);
        }
    }
    Umbra::TomeLoader::freeTome(tome);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Umbra::TestTome tome;
    tome.clusterCount = 2;
    tome.objects = { { 0, { -0.5f, -0.5f, -0.5f }, { 0.5f, 0.5f, 0.5f }, 0 },
                     { 1, { 0.1f, 0.1f, 0.1f }, { 0.2f, 0.2f, 0.2f }, 1 },
                     { 7, { 3, 3, 3 }, { 4, 4, 4 }, 1 } };
    const std::vector<uint8_t> plain = Umbra::WriteTestTome(tome);
    FuzzEntrySupport::WriteSeed(folder, "objects", plain.data(), plain.size());
    tome.gates = { { 3, { 0, 0, 0 }, { 1, 1, 1 } } };
    const std::vector<uint8_t> gated = Umbra::WriteTestTome(tome);
    FuzzEntrySupport::WriteSeed(folder, "gated", gated.data(), gated.size());
    // A wall between the camera at the origin and the last object.
    tome.occluders = { { { 2, 2, 2.5f }, { 5, 5, 2.6f } } };
    const std::vector<uint8_t> occluded = Umbra::WriteTestTome(tome);
    FuzzEntrySupport::WriteSeed(folder, "occluded", occluded.data(), occluded.size());
    FuzzEntrySupport::WriteSeed(folder, "truncated", gated.data(), gated.size() - 5);
    FuzzEntrySupport::WriteSeed(folder, "empty", gated.data(), 0);
}

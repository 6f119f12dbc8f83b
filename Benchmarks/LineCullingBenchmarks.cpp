/*
 * Times sphere banding, culling and ribbon building on generated data, with the setup kept outside
 * the timed loops. Both halves of a pair take their input from the same generator, so their times
 * differ by the code under test or, for the cull, by the worker count. The two cull benchmarks
 * share one function that builds the groups, culls them through the global group manager and
 * deletes them again. It starts a job queue only when none is running, so a queue that already
 * exists decides the worker count instead.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"
#include "Runtime/RenderRecords/CullingTypes.h"

// Culling groups and ribbons, each as a pair read as a ratio:
// - the distance bands of 1 000 000 spheres against 3 distances, four spheres
//   at a time, against a hand-written scalar loop computing the same bands;
// - the cull of 1 000 000 spheres in 10 groups on all workers against the same
//   with one worker;
// - the ribbon of 100 000 points against a hand-written loop writing the same
//   24-byte vertices without the camera-space side vector (the cost of facing).

namespace
{
const int kSphereCount = 1000000;

// Derives each sphere from its index alone, so repeated calls give the same data: x runs from 0 to
// 99.9, y from 0 to 9.9, z from 10 to 46, and w, the radius, is 0.5. Sphere 123456 gets x 45.6, y
// 2.3 and z 10 + 24 = 34.
std::vector<Vector4f> MakeSpheres(int count)
{
    std::vector<Vector4f> spheres((size_t)count);
    for (int i = 0; i < count; ++i)
        spheres[(size_t)i] = Vector4f((float)(i % 1000) * 0.1f, (float)(i / 1000 % 100) * 0.1f,
                                      10.0f + (float)(i % 37), 0.5f);
    return spheres;
}

void BM_CalculateDistanceIndices(benchmark::State& state)
{
    const std::vector<Vector4f> spheres = MakeSpheres(kSphereCount);
    // One squared distance fills all four lanes of a vector, so it can be compared with four
    // spheres at once; these are the squares of 10, 20 and 30.
    const Vector4f squares[3] = { Vector4f(100, 100, 100, 100), Vector4f(400, 400, 400, 400),
                                  Vector4f(900, 900, 900, 900) };
    std::vector<uint8_t> states((size_t)kSphereCount);
    for (auto _ : state)
    {
        CalculateDistanceIndices(spheres.data(), 0, kSphereCount, Vector3f(0, 0, 0), squares, 3, states.data());
        benchmark::DoNotOptimize(states.data());
    }
}
BENCHMARK(BM_CalculateDistanceIndices)->Unit(benchmark::kMillisecond);

void BM_DistanceBandsScalarReference(benchmark::State& state)
{
    const std::vector<Vector4f> spheres = MakeSpheres(kSphereCount);
    const float squares[3] = { 100, 400, 900 };
    std::vector<uint8_t> states((size_t)kSphereCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kSphereCount; ++i)
        {
            const Vector4f& s = spheres[(size_t)i];
            // Works on squares and so needs no square root. Sphere 0 at (0, 0, 10) gives 100 -
            // 0.25 = 99.75 and band 0; sphere 1 at (0.1, 0, 11) gives 120.76 and band 1.
            const float v = s.x * s.x + s.y * s.y + s.z * s.z - s.w * s.w;
            uint8_t band = 0;
            // The band is the number of squared distances below v, 0 to 3; the strict comparison
            // leaves an equal value in the lower band.
            for (float d : squares)
                band += d < v;
            states[(size_t)i] = band;
        }
        benchmark::DoNotOptimize(states.data());
    }
}
BENCHMARK(BM_DistanceBandsScalarReference)->Unit(benchmark::kMillisecond);

void CullTenGroups(benchmark::State& state, unsigned workers)
{
    // The benchmark library may call this function several times while it settles the iteration
    // count, so the flag keeps the initialisation to one run.
    static bool initialized = false;
    if (!initialized)
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        initialized = true;
    }
    // Remembers whether the queue was made here, so that one owned by other code is left running
    // at the end.
    const bool ownQueue = !JobQueueCreated();
    if (ownQueue)
        CreateJobQueueWithWorkerCountForTests(workers);
    std::vector<Vector4f> spheres = MakeSpheres(kSphereCount);
    std::vector<CullingGroup*> groups;
    const int perGroup = kSphereCount / 10;
    const float distances[3] = { 10, 20, 30 };
    for (int g = 0; g < 10; ++g)
    {
        CullingGroup* group = new CullingGroup();
        // Each group takes its own slice of 100,000 spheres; group 3 starts at sphere 300,000.
        group->UseBoundingSphereStorage(spheres.data() + (size_t)g * perGroup, perGroup);
        group->SetBoundingDistances(distances, 3);
        group->SetTargetCamera(1);
        groups.push_back(group);
    }
    SceneCullingParameters parameters;
    const float s = std::sqrt(0.5f);
    // The four side planes lean at 45 degrees and bound |x| and |y| by z, and the last two keep z
    // between 0 and 100. A sphere at (45.6, 2.3, 34) lies about 8.2 outside the second plane, far
    // more than its radius.
    const Plane planes[6] = { Plane(Vector3f(s, 0, s), 0),  Plane(Vector3f(-s, 0, s), 0), Plane(Vector3f(0, s, s), 0),
                              Plane(Vector3f(0, -s, s), 0), Plane(Vector3f(0, 0, 1), 0),  Plane(Vector3f(0, 0, -1), 100) };
    SetCullingPlanes(parameters, planes, 6);
    CullingOutput output;
    for (auto _ : state)
    {
        s_CullingGroupManager->CullAndSendEvents(parameters, 1, output, JobFence());
        benchmark::DoNotOptimize(groups[0]->GetCurrentStates().data());
    }
    for (CullingGroup* group : groups)
        delete group;
    if (ownQueue)
        DestroyJobQueue();
}

void BM_CullAndSendEventsAllWorkers(benchmark::State& state)
{
    unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0, which gives one worker here. Eight cores give seven
    // workers; with two cores or fewer this matches the one-worker benchmark.
    CullTenGroups(state, cores > 1 ? cores - 1 : 1);
}
// Wall time is reported because the CPU time of the calling thread would leave out what the
// workers do.
BENCHMARK(BM_CullAndSendEventsAllWorkers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CullAndSendEventsOneWorker(benchmark::State& state)
{
    CullTenGroups(state, 1);
}
BENCHMARK(BM_CullAndSendEventsOneWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

const int kLinePoints = 100000;

std::vector<Vector3f> MakeLinePoints()
{
    std::vector<Vector3f> points((size_t)kLinePoints);
    for (int i = 0; i < kLinePoints; ++i)
        points[(size_t)i] = Vector3f((float)i * 0.01f, std::sin((float)i * 0.01f), 0.0f);
    return points;
}

void BM_Build3DLine(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakeLinePoints();
    std::vector<LineVertex> vertices(2 * (size_t)kLinePoints);
    float box[6];
    LineParameters parameters;
    // Sets the z translation to 10, the same shift the reference loop adds to each point by hand.
    parameters.cameraMatrix.Get(2, 3) = 10.0f;
    parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    parameters.m_EndColor = ColorRGBA32(0, 0, 255, 255);
    parameters.outVertices = vertices.data();
    parameters.outAABB = box;
    for (auto _ : state)
    {
        Build3DLine(&parameters, points.data(), kLinePoints, false);
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_Build3DLine)->Unit(benchmark::kMillisecond);

void BM_LineVerticesWithoutFacingReference(benchmark::State& state)
{
    const std::vector<Vector3f> points = MakeLinePoints();
    std::vector<LineVertex> vertices(2 * (size_t)kLinePoints);
    const ColorRGBA32 start(255, 0, 0, 255), end(0, 0, 255, 255);
    for (auto _ : state)
    {
        for (int i = 0; i < kLinePoints; ++i)
        {
            // Dividing by the last index makes t run from exactly 0 to exactly 1.
            const float t = (float)i / (float)(kLinePoints - 1);
            const Vector3f v(points[(size_t)i].x, points[(size_t)i].y, points[(size_t)i].z + 10.0f);
            const float h = 0.5f;
            // Only red and blue are blended, since both end colours have green 0 and alpha 255.
            const ColorRGBA32 c(LineColorChannelToByte((start.r * (1 - t) + end.r * t) / 255.0f), 0,
                                LineColorChannelToByte((start.b * (1 - t) + end.b * t) / 255.0f), 255);
            // The two vertices sit half a unit below and above the point along y, whatever the
            // line's direction, so no side vector is computed.
            vertices[2 * (size_t)i] = LineVertex{ Vector3f(v.x, v.y - h, v.z), c.GetUInt32(), t, 1.0f };
            vertices[2 * (size_t)i + 1] = LineVertex{ Vector3f(v.x, v.y + h, v.z), c.GetUInt32(), t, 0.0f };
        }
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_LineVerticesWithoutFacingReference)->Unit(benchmark::kMillisecond);
}

// CPU skinning: the vector kernels against the scalar reference, sparse
// blend-shape application against a dense per-vertex loop over the same
// deltas, and the frame pass over many skinned renderers by worker count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Measures CPU skinning at three levels: two kernels over the same SkinFixture, two ways of adding
// the same blend-shape deltas from BlendFixture, and the frame pass over many renderer objects.
// The fixtures own their buffers and pass raw pointers to them through SkinMeshInfo, so a fixture
// must not be copied, nor its vectors resized, while its info is in use. Inputs are built outside
// the timed loops and stay unchanged, so every iteration does the same work.
const int kVertexCount = 65535;
/// Position, normal, four-float tangent.
const int kStride = 40;

struct SkinFixture
{
    std::vector<uint8_t> in, out;
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> poses;
    SkinMeshInfo info;

    // out takes its size from in, which works because in is declared first. Both hold 65,535 * 40
    // = 2,621,400 bytes.
    SkinFixture() : in((size_t)kVertexCount * kStride), out(in.size()), skin(kVertexCount), poses(32)
    {
        // The fixed seed gives both kernels the same vertices, matrices and bone choices, in every
        // run.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        // Fills the whole buffer as floats, so normals and tangents are random too and not of unit
        // length.
        for (size_t i = 0; i < in.size() / 4; ++i)
            reinterpret_cast<float*>(in.data())[i] = value(random);
        // Only the upper three rows are randomised; the last one stays as the matrix constructor
        // left it.
        for (Matrix4x4f& m : poses)
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    m.Get(row, column) = value(random);
        for (BoneInfluence& b : skin)
            for (int k = 0; k < 4; ++k)
            {
                // Four weights of 0.25 add up to 1. The bones are drawn independently from 0 to
                // 31, so a vertex may name the same bone twice.
                b.weight[k] = 0.25f;
                b.boneIndex[k] = (int)(random() % poses.size());
            }
        info.inVertices = in.data();
        info.outVertices = out.data();
        info.inStride = info.outStride = kStride;
        // Byte offsets within the 40-byte vertex: the position takes 12 bytes, the normal starts
        // at 12 and the tangent at 24.
        info.normalOffset = 12;
        info.tangentOffset = 24;
        info.skinNormals = info.skinTangents = true;
        info.vertexCount = kVertexCount;
        info.bonesPerVertex = 4;
        info.compactSkin = skin.data();
        info.cachedPose = poses.data();
        info.boneCount = (int)poses.size();
    }
};

void BM_Skin4BonesVector(benchmark::State& state)
{
    SkinFixture f;
    for (auto _ : state)
    {
        // Reads in and writes out, so results don't build up from one iteration to the next.
        SkinMeshMathLib(f.info);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_Skin4BonesVector);

void BM_Skin4BonesScalar(benchmark::State& state)
{
    SkinFixture f;
    for (auto _ : state)
    {
        SkinMesh(f.info);
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_Skin4BonesScalar);

/// One channel with one frame moving 1 % of the vertices.
struct BlendFixture
{
    std::vector<uint8_t> in, out;
    // Three blocks of kVertexCount deltas each: positions, then normals, then tangents.
    std::vector<Vector3f> dense;
    BlendShapeData data;
    float weight = 50.0f;
    SkinMeshInfo info;

    BlendFixture() : in((size_t)kVertexCount * kStride, 0), out(in.size()), dense(kVertexCount * 3, Vector3f(0, 0, 0))
    {
        // Moves vertices 0, 100 and so on up to 65,500, which makes 656 of them. Vertex 100 has
        // its deltas at 100, 65,635 and 131,170, one in each block.
        for (int i = 0; i < kVertexCount; i += 100)
            dense[i] = dense[kVertexCount + i] = dense[2 * kVertexCount + i] = Vector3f(0.1f, 0.2f, 0.3f);
        BlendShape frame;
        // Derives the sparse form from the dense arrays, so both benchmarks apply the same deltas.
        SetBlendShapeVertices(dense.data(), dense.data() + kVertexCount, dense.data() + 2 * kVertexCount,
                              data.vertices, frame, kVertexCount);
        data.shapes.push_back(frame);
        // The frame counts in full at weight 100, so the fixture's weight of 50 applies half of
        // each delta: 0.1 becomes 0.05.
        data.fullWeights.push_back(100.0f);
        BlendShapeChannel channel;
        InitializeChannel("c", 0, 1, channel);
        data.channels.push_back(channel);
        // No output pointer is set in info, since ApplyBlendShapes is handed its destination as an
        // argument.
        info.inVertices = in.data();
        info.inStride = info.outStride = kStride;
        info.normalOffset = 12;
        info.tangentOffset = 24;
        info.skinNormals = info.skinTangents = true;
        info.vertexCount = kVertexCount;
        info.blendshapes = &data;
        info.blendshapeWeights = &weight;
        info.blendshapeCount = 1;
    }
};

void BM_ApplyBlendShapesSparse(benchmark::State& state)
{
    BlendFixture f;
    for (auto _ : state)
    {
        ApplyBlendShapes(f.info, f.out.data());
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_ApplyBlendShapesSparse);

void BM_ApplyBlendShapesDenseLoop(benchmark::State& state)
{
    BlendFixture f;
    const float w = f.weight / 100.0f;
    for (auto _ : state)
    {
        // Starts again from the base vertices. The loop below adds in place, so without the copy
        // the deltas would pile up over the iterations.
        std::memcpy(f.out.data(), f.in.data(), f.in.size());
        for (int i = 0; i < kVertexCount; ++i)
        {
            float* v = reinterpret_cast<float*>(f.out.data() + (size_t)i * kStride);
            const Vector3f& p = f.dense[i];
            const Vector3f& n = f.dense[kVertexCount + i];
            const Vector3f& t = f.dense[2 * kVertexCount + i];
            // Visits all vertices, including those whose deltas are zero; that is the cost the
            // sparse form is compared with. The fourth tangent float, v[9], is only copied.
            v[0] += p.x * w; v[1] += p.y * w; v[2] += p.z * w;
            v[3] += n.x * w; v[4] += n.y * w; v[5] += n.z * w;
            v[6] += t.x * w; v[7] += t.y * w; v[8] += t.z * w;
        }
        benchmark::DoNotOptimize(f.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_ApplyBlendShapesDenseLoop);
}

// The frame pass over 1,000 visible skinned renderers (one shared 300-vertex
// mesh, two bones) on a recording device, all jobs waited for: one worker
// against every worker.

namespace
{
const int kSkinnedRenderers = 1000;
const int kSkinnedVertices = 300;

// The argument is the worker count. Creating the mesh and the 1,000 objects isn't timed; the loop
// holds just the update and the end of each renderer's skinning instance.
void BM_SkinnedMeshes_UpdateAll(benchmark::State& state)
{
    EnsureObjectModelForBenchmarks();
    CreateJobQueueWithWorkerCountForTests((unsigned)state.range(0));
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<Vector3f> positions(kSkinnedVertices);
        std::vector<BoneInfluence> skin(kSkinnedVertices);
        for (int i = 0; i < kSkinnedVertices; ++i)
        {
            positions[i] = Vector3f((float)i, 0, 0);
            skin[i].weight[0] = 0.5f;
            skin[i].weight[1] = 0.5f;
            skin[i].boneIndex[1] = 1;
        }
        mesh->SetVertices(positions.data(), positions.size());
        const uint32_t triangle[3] = { 0, 1, 2 };
        mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles);
        const Matrix4x4f bindPoses[2];
        mesh->SetBindposes(bindPoses, 2);
        mesh->SetBoneWeights(skin.data(), kSkinnedVertices);

        std::vector<Orvel::GameObject*> objects;
        std::vector<SkinnedMeshRenderer*> renderers;
        for (int i = 0; i < kSkinnedRenderers; ++i)
        {
            Orvel::GameObject& go = CreateGameObject("Body", "Transform", "SkinnedMeshRenderer", nullptr);
            SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(
                go.QueryComponentImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
            dynamic_array<PPtr<Transform> > bones;
            // Both bones are the object's own transform, so a two-bone skin needs no further
            // objects.
            bones.push_back(PPtr<Transform>(&go.GetComponentTransform()));
            bones.push_back(PPtr<Transform>(&go.GetComponentTransform()));
            r->Setup(mesh, bones);
            r->SetQuality(2);
            // No camera culls in this benchmark, so each renderer is told by hand that it is
            // visible.
            r->BecameVisible();
            objects.push_back(&go);
            renderers.push_back(r);
        }
        for (auto _ : state)
        {
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
            // Ends the instance started by the update, so that the next iteration begins a new
            // one.
            for (SkinnedMeshRenderer* r : renderers)
                r->EndCurrentSkinningInstance();
        }
        // The objects go before the mesh they share, and both before the device is uninstalled
        // below.
        for (Orvel::GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        DestroySingleObject(mesh);
    }
    SetGfxDevice(nullptr);
    DestroyJobQueue();
    state.SetItemsProcessed(state.iterations() * kSkinnedRenderers);
}
// Uses wall time because the skinning is spread over worker threads, whose work the main thread's
// CPU time would not show.
BENCHMARK(BM_SkinnedMeshes_UpdateAll)
    ->Arg(1)
    ->Arg((int)std::max(1u, std::thread::hardware_concurrency() - 1))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
}

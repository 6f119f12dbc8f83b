// Dynamic batching's vertex transform of one small mesh (position, normal,
// tangent) against a plain loop of the same matrix multiplies.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
const uint32_t kVertices = 300;
const uint32_t kStride = 40; // position 12, normal 12, tangent 16

// data points into source, so a copied fixture would still read the original's vertices, and
// source must not be resized after construction.
struct TransformFixture
{
    std::vector<float> source;
    std::vector<uint8_t> destination;
    VertexBufferData data;
    Matrix4x4f matrix;

    TransformFixture() : source(kVertices * kStride / 4), destination(kVertices * kStride)
    {
        // Values from 0 to 4 in steps of 0.25, repeating every 17 floats; as a vertex has 10,
        // neighbouring vertices differ.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = (float)(i % 17) * 0.25f;
        // Zeroed first, so the channels and streams not filled in below stay empty.
        std::memset(&data, 0, sizeof(data));
        data.data = reinterpret_cast<const uint8_t*>(source.data());
        data.vertexCount = kVertices;
        // The second number is the byte offset in the vertex and the last the component count: 0,
        // 12 and 24 with 3, 3 and 4 floats.
        data.channels.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        data.channels.channels[kShaderChannelNormal] = ChannelInfo{0, 12, 0, 3};
        data.channels.channels[kShaderChannelTangent] = ChannelInfo{0, 24, 0, 4};
        data.streamCount = 1;
        data.streamStrides[0] = kStride;
        matrix.Get(0, 0) = 2.0f;
        matrix.Get(1, 2) = 0.5f;
        matrix.Get(2, 3) = 3.0f;
    }
};

void BM_TransformVerticesNormalsTangents(benchmark::State& state)
{
    TransformFixture f;
    const uint32_t mask = 1u | 2u | 128u;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(TransformVertices(f.destination.data(), f.matrix, f.data, 0, kVertices, mask, 0));
        // Makes the compiler treat the vertices written as observed, so the writes stay.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kVertices);
}
BENCHMARK(BM_TransformVerticesNormalsTangents);

// The baseline: the same three multiplies per vertex written directly.
void BM_TransformVerticesPlainLoop(benchmark::State& state)
{
    TransformFixture f;
    for (auto _ : state)
    {
        const float* in = f.source.data();
        float* out = reinterpret_cast<float*>(f.destination.data());
        // Ten floats are the 40 bytes of kStride.
        for (uint32_t i = 0; i < kVertices; ++i, in += 10, out += 10)
        {
            const Vector3f p = f.matrix.MultiplyPoint3(Vector3f(in[0], in[1], in[2]));
            const Vector3f n = f.matrix.MultiplyVector3(Vector3f(in[3], in[4], in[5]));
            const Vector3f t = f.matrix.MultiplyVector3(Vector3f(in[6], in[7], in[8]));
            out[0] = p.x, out[1] = p.y, out[2] = p.z;
            out[3] = n.x, out[4] = n.y, out[5] = n.z;
            // Only the tangent's first three components are transformed; the fourth is copied
            // unchanged.
            out[6] = t.x, out[7] = t.y, out[8] = t.z, out[9] = in[9];
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kVertices);
}
BENCHMARK(BM_TransformVerticesPlainLoop);
}

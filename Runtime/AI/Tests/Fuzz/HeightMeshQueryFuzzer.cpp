// Fuzz entry of the height mesh query over baked height meshes as a
// navigation data asset stores them. The input is read as: vertex count,
// index count and node count (one byte each), the vertices (3 floats), the
// indices (int32), the nodes (min, max, i, n), the bounds (centre, extent),
// a query position (3 floats) and a sampling size; bytes past the end read
// as zero.
// Properties: no crash, hang or access outside the arrays whatever the
// indices and node offsets; when a tree can be built over the triangles the
// tree walk finds exactly the heights the triangle-by-triangle search finds.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/AI/HeightMeshQuery.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size), m_At(0) {}
    template <class T>
    T Read()
    {
        T value;
        memset(&value, 0, sizeof(T));
        const size_t n = m_At < m_Size ? std::min(sizeof(T), m_Size - m_At) : 0;
        if (n)
            memcpy(&value, m_Data + m_At, n);
        m_At += sizeof(T);
        return value;
    }
    Vector3f ReadVector()
    {
        const float x = Read<float>(), y = Read<float>(), z = Read<float>();
        return Vector3f(x, y, z);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At;
};

/// The input format above, written from a mesh (the seeds).
std::vector<uint8_t> Encode(const HeightMeshData& mesh, const Vector3f& q, float samplingSize)
{
    std::vector<uint8_t> out;
    auto put = [&out](const void* p, size_t n) { out.insert(out.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
    const uint8_t counts[3] = { (uint8_t)mesh.m_Vertices.size(), (uint8_t)mesh.m_Indices.size(),
                                (uint8_t)mesh.m_Nodes.size() };
    put(counts, 3);
    for (const Vector3f& v : mesh.m_Vertices)
        put(&v, sizeof(v));
    for (int32_t i : mesh.m_Indices)
        put(&i, sizeof(i));
    for (const HeightMeshBVNode& node : mesh.m_Nodes)
    {
        put(&node.min, sizeof(Vector3f));
        put(&node.max, sizeof(Vector3f));
        put(&node.i, 4);
        put(&node.n, 4);
    }
    put(&mesh.m_Bounds.GetCenter(), sizeof(Vector3f));
    put(&mesh.m_Bounds.GetExtent(), sizeof(Vector3f));
    put(&q, sizeof(q));
    put(&samplingSize, 4);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    Reader in(data, size);
    const int nv = in.Read<uint8_t>(), ni = in.Read<uint8_t>(), nn = in.Read<uint8_t>();
    dynamic_array<HeightMeshData> meshes;
    meshes.push_back(HeightMeshData());
    HeightMeshData& mesh = meshes[0];
    for (int k = 0; k < nv; ++k)
        mesh.m_Vertices.push_back(in.ReadVector());
    for (int k = 0; k < ni; ++k)
        mesh.m_Indices.push_back(in.Read<int32_t>());
    for (int k = 0; k < nn; ++k)
    {
        HeightMeshBVNode node;
        node.min = in.ReadVector();
        node.max = in.ReadVector();
        node.i = in.Read<int32_t>();
        node.n = in.Read<int32_t>();
        mesh.m_Nodes.push_back(node);
    }
    const Vector3f centre = in.ReadVector();
    const Vector3f extent = in.ReadVector();
    mesh.m_Bounds = AABB(centre, extent);
    const Vector3f q = in.ReadVector();
    const float samplingSize = in.Read<float>();

    HeightMeshQuery query;
    query.Init(1.0f, samplingSize);
    query.AddHeightData(1, &meshes, nullptr);
    Vector3f p = q;
    query.SetPositionHeight(&p);
    float withNodes;
    query.GetGeometryHeight(q, &withNodes);

    // The same triangles with a tree built over them, and without any tree.
    dynamic_array<HeightMeshData> rebuilt;
    rebuilt.push_back(mesh);
    rebuilt[0].m_Nodes.clear();
    bool finite = true;
    for (const Vector3f& v : mesh.m_Vertices)
        finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    const int leafSize = 1 + (nn & 3);
    if (finite && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
        HeightMeshQuery::BuildBVTree(rebuilt[0].m_Vertices, rebuilt[0].m_Indices, rebuilt[0].m_Nodes, leafSize))
    {
        HeightMeshQuery flat, tree;
        flat.Init(1.0f, samplingSize);
        tree.Init(1.0f, samplingSize);
        dynamic_array<HeightMeshData> plain;
        plain.push_back(rebuilt[0]);
        plain[0].m_Nodes.clear();
        flat.AddHeightData(1, &plain, nullptr);
        tree.AddHeightData(1, &rebuilt, nullptr);
        float a, b;
        const bool fa = flat.GetGeometryHeight(q, &a);
        const bool fb = tree.GetGeometryHeight(q, &b);
        Check(fa == fb);
        Check(!fa || a == b);
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    HeightMeshData strip;
    for (int t = 0; t < 6; ++t)
    {
        const float x = 2.0f * t;
        strip.m_Vertices.push_back(Vector3f(x, 0.5f * t, 0));
        strip.m_Vertices.push_back(Vector3f(x, 0.5f * t, 1));
        strip.m_Vertices.push_back(Vector3f(x + 1, 0.5f * t + 0.25f, 0));
        for (int k = 0; k < 3; ++k)
            strip.m_Indices.push_back(t * 3 + k);
    }
    strip.m_Bounds = AABB(Vector3f(5.5f, 1.5f, 0.5f), Vector3f(5.5f, 1.5f, 0.5f));
    std::vector<uint8_t> plain = Encode(strip, Vector3f(4.25f, 3.0f, 0.25f), 0.2f);
    FuzzEntrySupport::WriteSeed(folder, "strip-plain", plain.data(), plain.size());
    HeightMeshData tree = strip;
    HeightMeshQuery::BuildBVTree(tree.m_Vertices, tree.m_Indices, tree.m_Nodes, 2);
    std::vector<uint8_t> withTree = Encode(tree, Vector3f(8.5f, 3.0f, 0.5f), 0.0f);
    FuzzEntrySupport::WriteSeed(folder, "strip-tree", withTree.data(), withTree.size());
}

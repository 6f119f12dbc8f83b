// Fuzz entry of compressed-mesh decoding: the input is read as a stored
// compressed mesh (streamed, native byte order) and decompressed into a fresh
// mesh. Properties: no crash or hang, and either the mesh is left as it was
// (no vertices) or it has m_Vertices / 3 vertices, a skin of as many entries
// when it has one, and every index below the vertex count. Decoding never
// allocates more than the packed bytes can describe: every vertex count is
// bounded by the mesh limit and every other count by the vertex count.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// Turns arbitrary bytes into a CompressedMesh record, lets Decompress rebuild a new mesh from it,
// and aborts when that mesh contradicts the value Decompress returned. The seed writer goes the
// other way: it builds one four-vertex mesh, compresses it several times and stores the records as
// starting inputs. Both entries run the shared one-time set-up before they produce a mesh, and
// both destroy their mesh at the end.
Mesh* NewFuzzMesh()
{
    return static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

void InitializeCompressedMeshFuzz()
{
    // The fuzzing engine calls the entry many times in one process, so this flag keeps the object
    // model and the manager double from being set up again for each input.
    static bool initialized = false;
    if (initialized)
        return;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    initialized = true;
}

void CheckCompressed(bool condition, const char* what)
{
    // abort() ends the process, which the fuzzing engine reports as a crash and so keeps the
    // input. Unlike assert, it still works in builds that define NDEBUG.
    if (condition)
        return;
    fprintf(stderr, "Compressed mesh property broken: %s\n", what);
    abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitializeCompressedMeshFuzz();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    CompressedMesh compressed;
    // Nothing checks how the read went: empty or truncated input goes on to Decompress too, which
    // must cope with counts and packed data that disagree.
    ReadStreamed(bytes, compressed, kNoTransferInstructionFlags, kMemTempAlloc);
    Mesh* mesh = NewFuzzMesh();
    const bool rebuilt = compressed.Decompress(*mesh);
    const uint32_t vertexCount = mesh->GetVertexData().GetVertexCount();
    if (!rebuilt)
    {
        // The mesh was produced just above and had no content, so "unchanged" can be tested as no
        // vertices and no index data.
        CheckCompressed(vertexCount == 0 && !mesh->HasIndexData(), "a refused mesh is unchanged");
    }
    else
    {
        // m_Vertices counts single components, so 12 items mean 4 vertices. The division drops a
        // remainder: 14 items also mean 4.
        CheckCompressed(vertexCount == compressed.m_Vertices.m_NumItems / 3, "m_Vertices / 3 vertices");
        const size_t skin = mesh->GetSharedData().m_Skin.size();
        CheckCompressed(skin == 0 || skin == vertexCount, "one influence per vertex");
        const dynamic_array<uint8_t>& indexBytes = mesh->GetSharedData().m_IndexBuffer;
        // Writing the bound as i + 1 < size keeps an empty buffer from wrapping below zero and
        // skips an odd last byte: 7 bytes give indices at 0, 2 and 4.
        for (size_t i = 0; i + 1 < indexBytes.size(); i += 2)
        {
            uint16_t index;
            // Copying the two bytes avoids reading a uint16_t through a byte pointer.
            memcpy(&index, indexBytes.data() + i, 2);
            CheckCompressed(index < vertexCount, "indices below the vertex count");
        }
    }
    DestroySingleObject(mesh);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    InitializeCompressedMeshFuzz();
    Mesh* mesh = NewFuzzMesh();
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, -2)};
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Vector3f(0.6f, 0.8f, 0), Vector3f(0, 1, 0)};
    const Vector4f tangents[4] = {Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, -1), Vector4f(0, 0, 1, 1), Vector4f(0, 0, -1, -1)};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 3)};
    const ColorRGBA32 colours[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                    ColorRGBA32(0, 0, 255, 255), ColorRGBA32(9, 9, 9, 9)};
    BoneInfluence skin[4];
    // Each row sums to 1 and uses one, two, three or four bones in turn.
    const float weights[4][4] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.6f, 0.3f, 0.1f, 0}, {0.25f, 0.25f, 0.25f, 0.25f}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            skin[i].weight[j] = weights[i][j];
            skin[i].boneIndex[j] = i + j;
        }
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetTangents(tangents, 4);
    mesh->SetUv(0, uvs, 4);
    mesh->SetUv(1, uvs, 4);
    mesh->SetColors(colours, 4);
    mesh->SetBoneWeights(skin, 4);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);

    auto write = [folder](const std::string& name, CompressedMesh& record) {
        FuzzEntrySupport::WriteSeed(folder, name, WriteStreamed(record));
    };
    for (int level = 1; level <= 3; ++level)
    {
        CompressedMesh record;
        record.Compress(*mesh, CompressedMesh::GetQuality((uint8_t)level));
        write("level" + std::to_string(level), record);
        // The edits build on each other: the "short-weights" record still has m_UVInfo at 0, and
        // its weight count is now one below what Compress stored.
        if (level == 2)
        {
            record.m_UVInfo = 0;
            write("no-uvinfo", record);
            record.m_Weights.m_NumItems -= 1;
            write("short-weights", record);
        }
    }
    const ColorRGBAf bright[4] = {ColorRGBAf(1.5f, 0, 0, 1), ColorRGBAf(0, -0.5f, 0, 1), ColorRGBAf(0, 0, 1, 1),
                                  ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)};
    // This replaces the byte colours on the shared mesh, so it has to follow the level loop. The
    // values 1.5 and -0.5 lie outside the 0 to 1 range.
    mesh->SetColors(bright, 4);
    CompressedMesh floatColours;
    floatColours.Compress(*mesh, CompressedMesh::GetQuality(1));
    write("float-colours", floatColours);
    CompressedMesh empty;
    write("empty", empty);
    DestroySingleObject(mesh);
}

// Fuzz entry of the stored legacy particle components: byte 0 picks the byte
// order (bit 0), the emitter kind (bit 1, ellipsoid or mesh) and the mesh
// topology (bit 2, triangles or a strip); bytes 1-4 hold the lengths of the
// emitter's and the animator's streamed forms (16 bits each, little end
// first), which follow; the collider's form is the rest. With bit 3 set,
// bytes 5-6 hold the collider's length as well and the rest is a particle
// renderer's form. The components are read into one game object (the
// game-object links left out), each written again and read back, then the
// emitter runs a few updates against a raycast that always hits. The
// renderer builds its frames from what it read, then takes the renderer
// bytes as script-given frames (16 bytes each) and particles (60 bytes each).
// Properties: no crash, hang or read outside the input; the damping lies in
// 0..1 after the read; a second write gives the bytes of the first; the
// emitter never holds more than 16250 particles; given frames are kept as given.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/MeshParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/ParticlesLegacy/WorldParticleCollider.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

/// A floor at y = 0 under every ray.
class FloorRaycast : public IRaycast
{
public:
    bool Raycast(const Ray& ray, float, int, int, RaycastHit& hit) override
    {
        hit.point = Vector3f(ray.GetOrigin().x, 0.0f, ray.GetOrigin().z);
        hit.normal = Vector3f(0.0f, 1.0f, 0.0f);
        return true;
    }
};

// The start-up, once per process for both entries (the seed replay runs the
// seed writer, then the reads).
bool StartLegacyFuzzObjectsOnce()
{
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    Orvel::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
    // The floor answers in place of the start-up's raycast module, which goes.
    delete GetRaycastInterface();
    static FloorRaycast raycast;
    SetRaycastInterface(&raycast);
    return true;
}

void StartLegacyFuzzObjects()
{
    static const bool started = StartLegacyFuzzObjectsOnce();
    (void)started;
}

/// A four-vertex mesh: two triangles, or a strip of them with a repeated index.
Mesh* FuzzMesh(bool strip)
{
    static Mesh* meshes[2] = {nullptr, nullptr};
    Mesh*& mesh = meshes[strip ? 1 : 0];
    if (mesh != nullptr)
        return mesh;
    mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 1)};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(positions, 4);
    mesh->SetSubMeshCount(1);
    const uint16_t triangles[6] = {0, 1, 2, 1, 3, 2};
    const uint16_t stripIndices[6] = {0, 0, 1, 2, 3, 3};
    mesh->SetIndices(strip ? stripIndices : triangles, 6, 0, strip ? kPrimitiveTriangleStrip : kPrimitiveTriangles);
    return mesh;
}

template<bool kSwap, class T>
void ReadAndRoundTrip(dynamic_array<uint8_t>& bytes, T& component, T& copy)
{
    ReadStreamed<kSwap>(bytes, component, kSkipObjectLinks);
    dynamic_array<uint8_t> first = WriteStreamed<kSwap>(component, kSkipObjectLinks);
    ReadStreamed<kSwap>(first, copy, kSkipObjectLinks);
    dynamic_array<uint8_t> second = WriteStreamed<kSwap>(copy, kSkipObjectLinks);
    Check(first.size() == second.size() && std::memcmp(first.data(), second.data(), first.size()) == 0);
}

template<class T>
T* Loose(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}

template<bool kSwap>
void FuzzRenderer(dynamic_array<uint8_t>& bytes, ParticleEmitter& emitter)
{
    ParticleRenderer* renderer = Loose<ParticleRenderer>(ClassTraits_ParticleRenderer::kClassID);
    ParticleRenderer* copy = Loose<ParticleRenderer>(ClassTraits_ParticleRenderer::kClassID);
    ReadAndRoundTrip<kSwap>(bytes, *renderer, *copy);
    renderer->GenerateUVFrames();
    Check(renderer->GetUVAnimationXTile() >= 1 && renderer->GetUVAnimationYTile() >= 1);
    Check(renderer->GetNumUVFrames() >= 0 && (renderer->GetNumUVFrames() == 0) == (renderer->GetUVFrames() == nullptr));
    // The same bytes as script-given arrays.
    std::vector<RectT<float> > frames(bytes.size() / sizeof(RectT<float>));
    if (!frames.empty())
        std::memcpy(static_cast<void*>(frames.data()), bytes.data(), frames.size() * sizeof(RectT<float>));
    renderer->SetUVFrames(frames.data(), (int)frames.size());
    Check(renderer->GetNumUVFrames() == (int)frames.size());
    Check(frames.empty() || std::memcmp(renderer->GetUVFrames(), frames.data(), frames.size() * sizeof(RectT<float>)) == 0);
    std::vector<SimpleParticle> particles(bytes.size() / sizeof(SimpleParticle));
    if (!particles.empty())
        std::memcpy(static_cast<void*>(particles.data()), bytes.data(), particles.size() * sizeof(SimpleParticle));
    emitter.WriteParticles(particles.data(), (int)particles.size());
    Check(emitter.GetParticles().size() <= particles.size() && emitter.GetParticles().size() <= (size_t)kMaxParticleCount);
    DestroySingleObject(copy);
    DestroySingleObject(renderer);
}

template<bool kSwap>
void RunLegacyEntry(const uint8_t* data, size_t size)
{
    const bool mesh = (data[0] & 2) != 0;
    const bool withRenderer = (data[0] & 8) != 0 && size >= 7;
    size_t emitterSize = (size_t)data[1] | (size_t)data[2] << 8;
    size_t animatorSize = (size_t)data[3] | (size_t)data[4] << 8;
    size_t colliderSize = withRenderer ? ((size_t)data[5] | (size_t)data[6] << 8) : size;
    size_t offset = withRenderer ? 7 : 5;
    emitterSize = std::min(emitterSize, size - offset);
    dynamic_array<uint8_t> emitterBytes;
    emitterBytes.assign(data + offset, data + offset + emitterSize);
    offset += emitterSize;
    animatorSize = std::min(animatorSize, size - offset);
    dynamic_array<uint8_t> animatorBytes;
    animatorBytes.assign(data + offset, data + offset + animatorSize);
    offset += animatorSize;
    colliderSize = std::min(colliderSize, size - offset);
    dynamic_array<uint8_t> colliderBytes;
    colliderBytes.assign(data + offset, data + offset + colliderSize);
    offset += colliderSize;
    dynamic_array<uint8_t> rendererBytes;
    rendererBytes.assign(data + offset, data + size);

    Orvel::GameObject& go = CreateGameObject("Fuzz", "Transform", mesh ? "MeshParticleEmitter" : "EllipsoidParticleEmitter",
                                             "ParticleAnimator", "WorldParticleCollider", nullptr);
    ParticleEmitter& emitter = *static_cast<ParticleEmitter*>(go.QueryComponentImplementation(ClassTraits_ParticleEmitter::kClassID));
    ParticleAnimator& animator = *go.QueryComponent<ParticleAnimator>();
    WorldParticleCollider& collider = *go.QueryComponent<WorldParticleCollider>();

    if (mesh)
    {
        MeshParticleEmitter* copy = Loose<MeshParticleEmitter>(ClassTraits_MeshParticleEmitter::kClassID);
        ReadAndRoundTrip<kSwap>(emitterBytes, static_cast<MeshParticleEmitter&>(emitter), *copy);
        DestroySingleObject(copy);
        // The stored reference names no object of this process.
        static_cast<MeshParticleEmitter&>(emitter).m_Mesh = PPtr<Mesh>(FuzzMesh((data[0] & 4) != 0));
    }
    else
    {
        EllipsoidParticleEmitter* copy = Loose<EllipsoidParticleEmitter>(ClassTraits_EllipsoidParticleEmitter::kClassID);
        ReadAndRoundTrip<kSwap>(emitterBytes, static_cast<EllipsoidParticleEmitter&>(emitter), *copy);
        DestroySingleObject(copy);
    }
    ParticleAnimator* animatorCopy = Loose<ParticleAnimator>(ClassTraits_ParticleAnimator::kClassID);
    ReadAndRoundTrip<kSwap>(animatorBytes, animator, *animatorCopy);
    Check(animator.m_Damping >= 0.0f && animator.m_Damping <= 1.0f);
    DestroySingleObject(animatorCopy);
    WorldParticleCollider* colliderCopy = Loose<WorldParticleCollider>(ClassTraits_WorldParticleCollider::kClassID);
    ReadAndRoundTrip<kSwap>(colliderBytes, collider, *colliderCopy);
    DestroySingleObject(colliderCopy);

    emitter.m_Enabled = true;
    for (int frame = 0; frame < 4; ++frame)
    {
        emitter.UpdateParticleSystem(0.1f);
        Check(emitter.GetParticles().size() <= (size_t)kMaxParticleCount);
    }
    if (withRenderer)
        FuzzRenderer<kSwap>(rendererBytes, emitter);
    DestroyObjectHighLevel(&go, true);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartLegacyFuzzObjects();
    if (size < 5 || size > (1u << 16))
        return 0;
    if (data[0] & 1)
        RunLegacyEntry<true>(data, size);
    else
        RunLegacyEntry<false>(data, size);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    StartLegacyFuzzObjects();
    auto write = [folder](const std::string& name, uint8_t mode) {
        const bool swap = (mode & 1) != 0;
        Orvel::GameObject& go = CreateGameObject("Seed", "Transform",
                                                 (mode & 2) ? "MeshParticleEmitter" : "EllipsoidParticleEmitter",
                                                 "ParticleAnimator", "WorldParticleCollider", nullptr);
        ParticleEmitter& emitter = *static_cast<ParticleEmitter*>(go.QueryComponentImplementation(ClassTraits_ParticleEmitter::kClassID));
        ParticleAnimator& animator = *go.QueryComponent<ParticleAnimator>();
        WorldParticleCollider& collider = *go.QueryComponent<WorldParticleCollider>();
        emitter.m_RndVelocity = Vector3f(1.0f, 2.0f, 3.0f);
        emitter.m_WorldVelocity = Vector3f(0.0f, -3.0f, 0.0f);
        emitter.m_MaxEmission = 400.0f;
        emitter.m_OneShot = (mode & 4) != 0;
        emitter.m_RndRotation = true;
        if (mode & 2)
            static_cast<MeshParticleEmitter&>(emitter).m_InterpolateTriangles = true;
        animator.m_Force = Vector3f(0.0f, 1.0f, 0.0f);
        animator.m_Damping = 0.5f;
        animator.SetAutoDestruct(true);
        collider.m_SendCollisionMessage = true;
        collider.m_MinKillVelocity = 0.5f;
        ParticleRenderer* renderer = Loose<ParticleRenderer>(ClassTraits_ParticleRenderer::kClassID);
        renderer->m_StretchParticles = kStretched;
        renderer->SetUVAnimationXTile(4);
        renderer->SetUVAnimationYTile(2);
        std::vector<dynamic_array<uint8_t> > parts;
        if (swap)
        {
            parts.push_back((mode & 2) ? WriteStreamed<true>(static_cast<MeshParticleEmitter&>(emitter), kSkipObjectLinks)
                                       : WriteStreamed<true>(static_cast<EllipsoidParticleEmitter&>(emitter), kSkipObjectLinks));
            parts.push_back(WriteStreamed<true>(animator, kSkipObjectLinks));
            parts.push_back(WriteStreamed<true>(collider, kSkipObjectLinks));
            if (mode & 8)
                parts.push_back(WriteStreamed<true>(*renderer, kSkipObjectLinks));
        }
        else
        {
            parts.push_back((mode & 2) ? WriteStreamed<false>(static_cast<MeshParticleEmitter&>(emitter), kSkipObjectLinks)
                                       : WriteStreamed<false>(static_cast<EllipsoidParticleEmitter&>(emitter), kSkipObjectLinks));
            parts.push_back(WriteStreamed<false>(animator, kSkipObjectLinks));
            parts.push_back(WriteStreamed<false>(collider, kSkipObjectLinks));
            if (mode & 8)
                parts.push_back(WriteStreamed<false>(*renderer, kSkipObjectLinks));
        }
        DestroySingleObject(renderer);
        dynamic_array<uint8_t> bytes;
        bytes.push_back(mode);
        for (int i = 0; i < ((mode & 8) ? 3 : 2); ++i)
        {
            bytes.push_back((uint8_t)(parts[i].size() & 0xFF));
            bytes.push_back((uint8_t)(parts[i].size() >> 8));
        }
        for (const dynamic_array<uint8_t>& part : parts)
            bytes.insert(bytes.end(), part.begin(), part.end());
        FuzzEntrySupport::WriteSeed(folder, name, bytes);
        DestroyObjectHighLevel(&go, true);
    };
    write("ellipsoid", 0);
    write("ellipsoid-swapped-oneshot", 5);
    write("mesh-triangles", 2);
    write("mesh-strip-swapped", 7);
    write("ellipsoid-renderer", 8);
    write("mesh-renderer-swapped", 11);
}

// Fuzz entry of the stored particle system renderer: the first byte picks
// the byte order, the rest is the streamed form of one ParticleSystemRenderer
// (the base renderer's fields, then its own; the game-object link is left
// out). The renderer read is checked, written again and read back.
// Properties: no crash, hang or read outside the input; after the read's
// check the size limits and the normal direction lie in their ranges (a NaN
// included) and a second write gives the bytes of the first.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/ParticleSystem/Tests/Fuzz/ParticleFuzzObjects.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

ParticleSystemRenderer* NewRenderer()
{
    return static_cast<ParticleSystemRenderer*>(
        Object::Produce(kParticleSystemRendererClassID, 0, kMemBaseObject, kCreateObjectDefault));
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
    ParticleSystemRenderer* renderer = NewRenderer();
    if (data[0] & 1)
        ReadStreamed<true>(bytes, *renderer, kSkipObjectLinks);
    else
        ReadStreamed<false>(bytes, *renderer, kSkipObjectLinks);
    renderer->CheckConsistency();
    const ParticleSystemRendererData& settings = renderer->GetData();
    Check(settings.minParticleSize >= 0.0f);
    Check(settings.maxParticleSize >= settings.minParticleSize);
    Check(settings.normalDirection >= 0.0f && settings.normalDirection <= 1.0f);

    dynamic_array<uint8_t> first = WriteStreamed(*renderer, kSkipObjectLinks);
    ParticleSystemRenderer* copy = NewRenderer();
    ReadStreamed(first, *copy, kSkipObjectLinks);
    dynamic_array<uint8_t> second = WriteStreamed(*copy, kSkipObjectLinks);
    Check(first.size() == second.size() && std::memcmp(first.data(), second.data(), first.size()) == 0);
    DestroySingleObject(copy);
    DestroySingleObject(renderer);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    static const bool initialized = InitializeParticleFuzzObjects();
    (void)initialized;
    auto write = [folder](const char* name, uint8_t order, ParticleSystemRenderer& renderer) {
        dynamic_array<uint8_t> bytes;
        bytes.push_back(order);
        dynamic_array<uint8_t> stored = order ? WriteStreamed<true>(renderer, kSkipObjectLinks)
                                              : WriteStreamed<false>(renderer, kSkipObjectLinks);
        for (uint8_t b : stored)
            bytes.push_back(b);
        FuzzEntrySupport::WriteSeed(folder, name, bytes);
    };
    ParticleSystemRenderer* renderer = NewRenderer();
    write("defaults", 0, *renderer);
    renderer->SetRenderMode(kParticleRenderModeMesh);
    renderer->SetSortMode(kParticleSortModeDistance);
    renderer->SetPivot(Vector3f(0.5f, -1.0f, 2.0f));
    renderer->SetMinParticleSize(0.25f);
    renderer->SetMaxParticleSize(0.1f);
    write("mesh-swapped", 1, *renderer);
    DestroySingleObject(renderer);
}

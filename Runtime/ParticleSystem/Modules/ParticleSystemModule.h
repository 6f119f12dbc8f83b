#pragma once

// The base of the particle system's modules; the random-using modules keep the
// engine's four-word xorshift generator (Rand).

#include <cstdint>

#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"

class ParticleSystem;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
class Matrix4x4f;

/// Declares a module's serialized type name (its class name) and its Transfer.
#define DECLARE_PARTICLE_MODULE_TRANSFER(name)                 \
    static const char* GetTypeString() { return #name; }       \
    template<class TransferFunction>                           \
    void Transfer(TransferFunction& transfer);

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool inEnabled) : enabled(inEnabled) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return enabled; }

    /// "enabled", then alignment in the streamed forms.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void SetEnabled(bool value) { enabled = value; }

    bool enabled;
};

/// The seed the random-using modules take: the system's randomSeed, or a fresh
/// global seed when that is 0.
uint32_t GetModuleSeed(const ParticleSystemReadOnlyState& roState);

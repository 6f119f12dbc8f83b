// The legacy particle animator's step over a full emitter (16250 particles)
// against a hand-written structure-of-arrays loop doing the same arithmetic
// (three draws, damping, force, axis turn, integration, growth and the packed
// colour blend), and the same loop without the colour blend and the draws, to
// show their share. The particles never die here: their energy outlasts the run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/PhysicsModuleSetup.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"

namespace
{
// Both sides start from the same particle set and the same animator settings, and the items
// processed are iterations times this count. The particles are built once per benchmark and
// carried from step to step, so each iteration continues from the state the last one left.
const int kLegacyBenchParticles = 16250;
const float kLegacyBenchStep = 0.001f;

ParticleArray MakeLegacyBenchParticles()
{
    ParticleArray particles(kLegacyBenchParticles, ZeroParticle());
    for (int i = 0; i < kLegacyBenchParticles; ++i)
    {
        Particle& p = particles[i];
        p.position = Vector3f((float)(i % 100), (float)(i / 100), 0.0f);
        p.velocity = Vector3f(1.0f, 0.5f, -0.25f);
        p.size = 0.1f;
        // At 1e9 neighbouring floats are 64 apart, so subtracting a step of 0.001 rounds back to
        // the same value. The energy therefore stays put however long the benchmark runs.
        p.energy = 1e9f;
        // The slightly larger start energies keep energy / startEnergy at or just below 1, so all
        // particles blend between the same two colour keys.
        p.startEnergy = 1e9f + (float)i;
        p.angularVelocity = 1.0f;
        p.color = ColorRGBA32(255, 255, 255, 255);
    }
    return particles;
}

ParticleAnimator* MakeLegacyBenchAnimator()
{
    // The benchmark program installs no module table: the module's classes are registered here.
    EnsureModuleClassesForBenchmarks(&RegisterModuleClasses_ParticlesLegacy, ClassTraits_ParticleAnimator::kClassID);
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(
        Object::Produce(ClassTraits_ParticleAnimator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Production gives null when the class isn't available; both callers turn that into a skipped
    // benchmark.
    if (animator == nullptr)
        return nullptr;
    animator->m_Damping = 0.9f;
    animator->m_Force = Vector3f(0.0f, -1.0f, 0.0f);
    animator->m_RndForce = Vector3f(0.5f, 0.5f, 0.5f);
    animator->m_WorldRotationAxis = Vector3f(0.0f, 1.0f, 0.0f);
    animator->m_SizeGrow = 0.1f;
    return animator;
}

/// The particles as separate arrays, as a hand-written loop would keep them.
struct LegacyBenchArrays
{
    std::vector<float> px, py, pz, vx, vy, vz, size, rotation, angular, energy, startEnergy;
    std::vector<uint32_t> color;

    // Every array gets one entry per particle, so index i means the same particle in all of them.
    // The loop relies on the equal lengths and takes its count from px alone.
    explicit LegacyBenchArrays(const ParticleArray& particles)
    {
        for (const Particle& p : particles)
        {
            px.push_back(p.position.x);
            py.push_back(p.position.y);
            pz.push_back(p.position.z);
            vx.push_back(p.velocity.x);
            vy.push_back(p.velocity.y);
            vz.push_back(p.velocity.z);
            size.push_back(p.size);
            rotation.push_back(p.rotation);
            angular.push_back(p.angularVelocity);
            energy.push_back(p.energy);
            startEnergy.push_back(p.startEnergy);
            color.push_back(p.color.GetUInt32());
        }
    }
};

// The flag is a compile-time choice: the false version contains neither the colour blend nor the
// draws, and no branch is left in the loop.
template<bool kColourAndDraws>
void LegacyBenchHandWritten(LegacyBenchArrays& a, const ParticleAnimator& settings, Rand& rand, MinMaxAABB& bounds)
{
    const float dt = kLegacyBenchStep;
    const Vector3f force = settings.m_Force * dt;
    const Vector3f random = settings.m_RndForce * dt;
    const Vector3f axis = settings.m_WorldRotationAxis * dt;
    // Damping is a factor per second, raised to the step length to get the factor per step:
    // 0.9^0.001 is about 0.999895, and a thousand such steps give 0.9 again. The growth below is
    // scaled the same way, from 1.1.
    const float keep = powf(settings.m_Damping, dt);
    const float grow = powf(1.0f + settings.m_SizeGrow, dt);
    uint32_t keys[5];
    for (int k = 0; k < 5; ++k)
        keys[k] = settings.m_ColorAnimation[k].GetUInt32();
    const size_t n = a.px.size();
    for (size_t i = 0; i < n; ++i)
    {
        a.energy[i] -= dt;
        float vx = a.vx[i] * keep + force.x, vy = a.vy[i] * keep + force.y, vz = a.vz[i] * keep + force.z;
        if constexpr (kColourAndDraws)
        {
            // The clamp keeps t under 4, so index is at most 3 and 3 - index stays within the
            // keys. A full-energy particle gets t = 3.99999, index 3, and blends from keys[1]
            // almost fully to keys[0]; at half energy t = 2 gives exactly keys[2].
            float t = std::min(4.0f - 1e-5f, a.energy[i] * 4.0f / a.startEnergy[i]);
            const int index = (int)t;
            const uint32_t f = (uint32_t)((t - (float)index) * 255.0f + 0.5f);
            const uint32_t c0 = keys[4 - index], c1 = keys[3 - index];
            // Two 8-bit channels are blended in one word, with the gap between them taking the
            // product. Differences may wrap below zero; unsigned arithmetic and the final mask
            // bring the right bytes back. From 0 to 255 with f = 255: 65025 >> 8 = 254.
            const uint32_t lo = ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * f >> 8) + (c0 & 0x00FF00FFu)) & 0x00FF00FFu;
            // The upper channels are shifted down before multiplying, so the product already lands
            // in their own bytes and needs no shift back.
            const uint32_t hi = ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * f + (c0 & 0xFF00FF00u)) & 0xFF00FF00u;
            a.color[i] = lo | hi;
            const float r1 = rand.GetFloat(), r2 = rand.GetFloat(), r3 = rand.GetFloat();
            // This equals random.x * (1 - 2 * r1), which spreads a draw from 0 to 1 over +random.x
            // to -random.x; a draw of 0.25 gives half the positive force.
            vx += (1.0f - r1) * random.x - random.x * r1;
            vy += (1.0f - r2) * random.y - random.y * r2;
            vz += (1.0f - r3) * random.z - random.z * r3;
        }
        // The turn adds the cross product of axis and velocity. It reads the locals, not the
        // arrays, so all three components use the velocity from before the turn. With the axis
        // along y, x gains 0.001 * vz and z loses 0.001 * vx.
        a.vx[i] = axis.y * vz - axis.z * vy + vx;
        a.vy[i] = axis.z * vx - axis.x * vz + vy;
        a.vz[i] = axis.x * vy - axis.y * vx + vz;
        // Positions move by the velocity just computed, and the bounds below take the moved
        // position.
        a.px[i] += a.vx[i] * dt;
        a.py[i] += a.vy[i] * dt;
        a.pz[i] += a.vz[i] * dt;
        a.size[i] *= grow;
        bounds.Encapsulate(Vector3f(a.px[i], a.py[i], a.pz[i]));
        a.rotation[i] += a.angular[i] * dt;
    }
}
}

static void BM_LegacyAnimatorUpdateParticles(benchmark::State& state)
{
    ParticleAnimator* animator = MakeLegacyBenchAnimator();
    if (animator == nullptr)
    {
        state.SkipWithError("no animator class");
        return;
    }
    ParticleArray particles = MakeLegacyBenchParticles();
    PrivateParticleInfo info;
    info.useWorldSpace = true;
    for (auto _ : state)
    {
        // The box is emptied before each step; otherwise it would keep the extent of all earlier
        // steps.
        info.aabb.Init();
        animator->UpdateParticles(particles, info, kLegacyBenchStep);
        benchmark::DoNotOptimize(info.aabb);
    }
    state.SetItemsProcessed(state.iterations() * kLegacyBenchParticles);
    DestroySingleObject(animator);
}
BENCHMARK(BM_LegacyAnimatorUpdateParticles);

template<bool kColourAndDraws>
static void BM_LegacyAnimatorHandWritten(benchmark::State& state)
{
    // The animator only supplies settings here; its own update is not called.
    ParticleAnimator* animator = MakeLegacyBenchAnimator();
    if (animator == nullptr)
    {
        state.SkipWithError("no animator class");
        return;
    }
    LegacyBenchArrays arrays(MakeLegacyBenchParticles());
    Rand rand(2);
    MinMaxAABB bounds;
    for (auto _ : state)
    {
        bounds.Init();
        LegacyBenchHandWritten<kColourAndDraws>(arrays, *animator, rand, bounds);
        benchmark::DoNotOptimize(bounds);
    }
    state.SetItemsProcessed(state.iterations() * kLegacyBenchParticles);
    DestroySingleObject(animator);
}
BENCHMARK_TEMPLATE(BM_LegacyAnimatorHandWritten, true);
BENCHMARK_TEMPLATE(BM_LegacyAnimatorHandWritten, false);

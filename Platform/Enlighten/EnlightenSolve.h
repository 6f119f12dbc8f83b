#pragma once
// The solver's working data per system and its three steps (input lighting,
// solve, probe interpolation), as the update manager's phases run them.

#include <cmath>

#include "Platform/Enlighten/EnlightenUpdateManager.h"

namespace Enlighten
{
// One block per system; every array lies inside it.
struct SystemSolveState
{
    uint32_t clusterCount;
    uint32_t pointCount;
    uint32_t outputWidth;
    uint32_t outputHeight;
    int solveCount;
    float* albedo;         // 3 per cluster
    float* emission;       // 3 per cluster
    float* direct;         // D, 3 per cluster
    float* bounce;         // B of the last solve, 3 per cluster
    float* irradiance;     // H of the last solve, 3 per cluster
    float* nextIrradiance; // H being made, 3 per cluster
    float* directionSums;  // the arriving light's direction being summed, 3 per cluster
    float* visibility;     // environment visibility per cluster (0 when not finite)
    float* pointLight;     // the input lighting being made, 3 per point
    uint32_t* clusterPoints; // input points per cluster
    float* transferDirections; // per transfer the unit vector from receiver to sender
    uint8_t* clusterBytes;   // per cluster its irradiance and directional texel
    uint8_t* outputScratch;  // 4 bytes per output texel

    static SystemSolveState* Create(const RadSystemCore* core, const InputWorkspace* inputWorkspace, const float* visibility);
    static void Destroy(SystemSolveState* state);
    // Restarts every radiance from zero.
    void ClearRadiance();
};

inline float SolverFiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

inline float SolverLuminance(const float* colour)
{
    return 0.2126f * colour[0] + 0.7152f * colour[1] + 0.0722f * colour[2];
}

// 8-bit RGBM with range 5: m = ceil(min(1, max(r, g, b) ÷ 5) × 255); each
// channel min(255, trunc(c × 255 ÷ (5 × m ÷ 255) + 0.5)); all 0 when m is 0.
inline void EncodeRGBM(const float* colour, uint8_t* texel)
{
    const float r = colour[0] > 0.0f ? colour[0] : 0.0f;
    const float g = colour[1] > 0.0f ? colour[1] : 0.0f;
    const float b = colour[2] > 0.0f ? colour[2] : 0.0f;
    float largest = r > g ? r : g;
    largest = largest > b ? largest : b;
    const float scaled = largest / 5.0f < 1.0f ? largest / 5.0f : 1.0f;
    const float m = std::ceil(scaled * 255.0f);
    if (!(m > 0.0f))
    {
        texel[0] = texel[1] = texel[2] = texel[3] = 0;
        return;
    }
    const float multiplier = 255.0f / (5.0f * m / 255.0f);
    const float channels[3] = { r, g, b };
    for (int k = 0; k < 3; ++k)
    {
        const float value = channels[k] * multiplier + 0.5f;
        texel[k] = value >= 255.0f ? (uint8_t)255 : (uint8_t)value;
    }
    texel[3] = (uint8_t)m;
}

inline uint8_t EncodeUnitByte(float value)
{
    const float v = value * 255.0f + 0.5f;
    return v >= 255.0f ? (uint8_t)255 : (v > 0.0f ? (uint8_t)v : (uint8_t)0);
}

namespace Solver
{
// Phase 1: the system's input lighting buffer and per-cluster direct light.
void LightSystem(BaseWorker& worker, BaseSystem& system);
// Phase 2: bounce and irradiance, then the outputs through the updaters.
void SolveSystem(BaseWorker& worker, BaseSystem& system);
// Phase 3: the probe set's coefficients.
void InterpolateProbeSet(BaseWorker& worker, BaseProbeSet& probeSet);
// The environment's light for a unit normal; 0 without environment.
void EnvironmentLight(const SolverEnvironment* environment, const float* normal, float* out);
// A light's colour at a point with a normal.
void LightAtPoint(const SolverLight& light, const float* position, const float* normal, float* out);
// Converts a record; false for an unknown type code.
bool ConvertLight(const void* record, SolverLight& out);
} // namespace Solver
} // namespace Enlighten

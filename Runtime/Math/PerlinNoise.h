#pragma once

/// Smooth two-dimensional gradient noise in [-1, 1]: improved gradient noise
/// at z = 0, mirror-symmetric about both axes, 0 at integer points, period 256.
class PerlinNoise
{
public:
    static float Noise(float x, float y);
};

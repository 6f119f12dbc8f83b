#pragma once

// Baking the ambient probe from a skybox material, in its least form until the
// baker is built: the probe stays as given and nothing is baked.

class SphericalHarmonicsL2;
class Object;

class AmbientProbeBaker
{
public:
    /// Bakes the skybox into probe scaled by intensity; false when nothing was baked.
    static bool BakeAmbientProbe(Object* skyboxMaterial, SphericalHarmonicsL2& probe, float intensity);
};

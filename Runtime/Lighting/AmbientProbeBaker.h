#pragma once

// Baking the ambient probe from a skybox material: the skybox is drawn into the
// six faces of a small cube, each face is read back and projected onto the nine
// SH bands per colour.

#include <functional>

#include "Runtime/Math/Vector3.h"

class SphericalHarmonicsL2;
class ImageReference;
namespace Orvel
{
class Material;
}

/// Per cube face (+X, -X, +Y, -Y, +Z, -Z): the horizontal axis a, the vertical axis b
/// and c, the opposite of the face's centre direction (the view's rows).
extern const Vector3f kCubemapOrthoBases[6][3];

/// Called with each face's read-back image (ARGBFloat, or ARGB32 without half-float
/// targets), its index and its three basis vectors.
typedef std::function<void(const ImageReference& image, int face, const Vector3f* basis)> SkyboxFaceCallback;

/// Draws the skybox material into each face of a size x size cube (one pass per
/// face for six-pass skyboxes, sides 2, 3, 4, 5, 0, 1; all faces otherwise), lit by
/// the sun's direction, and hands every face to onFace. False without render
/// textures, a valid device or a target. Ends only a frame it began; the camera
/// render state is restored.
bool RenderSkyboxCubeFaces(Orvel::Material& material, int size, const SkyboxFaceCallback& onFace);

class AmbientProbeBaker
{
public:
    /// Zeroes probe, then bakes the skybox material into it scaled by intensity; false
    /// (probe zero) without a material, render textures, a valid device or a target.
    /// Ends only a frame it began.
    static bool BakeAmbientProbe(Orvel::Material* skyboxMaterial, SphericalHarmonicsL2& probe, float intensity);
};

/// Adds one cube face's projection onto the SH bands to output: the face is the
/// square -1..1 spanned by a (horizontal) and b (vertical) around centre, every
/// texel weighted by its solid angle, each face normalised to 4π / 6. Only
/// images of format 5 (ARGB32) and 6 (ARGBFloat) contribute.
class CalculateAmbientFaceProcessor
{
public:
    CalculateAmbientFaceProcessor(SphericalHarmonicsL2* output, float intensity)
        : m_Output(output), m_Intensity(intensity)
    {
    }
    void operator()(const ImageReference& image, int face, const Vector3f& a, const Vector3f& b,
                    const Vector3f& centre) const;

private:
    SphericalHarmonicsL2* m_Output;
    float m_Intensity;
};

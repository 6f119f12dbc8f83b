#pragma once
// The environment the GI solver lights the scene with: six faces of res × res
// linear colours (four floats each, faces +X, −X, +Y, −Y, +Z, −Z) made from the
// scene's ambient settings.

class ImageReference;
class Vector3f;

// Writes one face of an ARGB32 (5) or ARGB float (6) image into the
// environment data; other formats are ignored. The multiplier is applied in
// gamma space.
struct CalculateEnlightenEnvironmentFaceProcessor
{
    float* output;
    float multiplier;
    void operator()(const ImageReference& image, int face, const Vector3f* basis) const;
};

// Fills 6 × res² texels; false without an output or when the skybox cannot be
// rendered.
bool GenerateEnvironmentData(int res, float* output);

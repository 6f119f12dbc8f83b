#pragma once
// Change detection of what feeds the GI solver: 128-bit hashes of the
// environment, the lights and the materials, with positions and directions
// quantised to thousandths so that floating-point jitter is no change.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Light;
class LightProbeGroup;
struct TextureST;
namespace Orvel
{
class Material;
}

typedef int LightmappingMask;

// Feeds the bytes into the hash: SpookyHash with the hash's two words as seeds.
void FeedHash(Hash128& hash, const void* bytes, size_t size);
template <typename T>
inline void FeedHashValue(Hash128& hash, const T& value)
{
    FeedHash(hash, &value, sizeof(value));
}

// trunc(x × 1000 + 0.5); NaN gives 0, products beyond the 32-bit range its bounds.
int32_t QuantiseForHash(float x);
Hash128 QuantisedVectorHash(const Vector3f& v);
Hash128 QuantisedMatrixHash(const Matrix4x4f& m);
// From a, feeding the others in order.
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c);
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d);
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e);
Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e, const Hash128& f);
// From zero, feeding each element in order.
Hash128 CombineHashesOrderDependent(const dynamic_array<Hash128>& hashes);
bool SortByHash(const Hash128& a, const Hash128& b);
// The scale and offset; not the texture.
Hash128 ComputeHash(const TextureST& texture);

// The render settings' ambient colours times the ambient intensity, linear
// (r, g, b converted) or as set.
ColorRGBAf GetEnvironmentColorFromGuiLinear();
ColorRGBAf GetEnvironmentEquatorColorFromGuiLinear();
ColorRGBAf GetEnvironmentGroundColorFromGuiLinear();
ColorRGBAf GetEnvironmentColorFromGuiGamma();
ColorRGBAf GetEnvironmentEquatorColorFromGuiGamma();
ColorRGBAf GetEnvironmentGroundColorFromGuiGamma();

enum { kEnvironmentHashVersion = 201507210 };
Hash128 ComputeEnvironmentLightingHash();
// Everything ComputeEnvironmentLightingHash reads when no skybox material
// lights the scene, byte for byte (no padding): equal inputs, equal hashes.
// GetEnvironmentHashInputs answers false when a skybox material does (its
// properties are hashed too); the inputs are then not filled.
struct EnvironmentHashInputs
{
    int32_t hasSettings;
    float intensity;
    int32_t mode;
    ColorRGBAf sky;
    ColorRGBAf equator;
    ColorRGBAf ground;
    int32_t linear;
};
bool GetEnvironmentHashInputs(EnvironmentHashInputs& inputs);
// The same with a skybox material lighting the scene: the inputs and, in
// skybox, what the skybox's part of the hash is computed from (the saved
// property names and values, the GI flags, the keywords, the quantised sun
// direction), byte for byte: equal inputs and bytes, equal hashes. Always
// true.
bool GetEnvironmentHashInputs(EnvironmentHashInputs& inputs, dynamic_array<uint8_t>& skybox);
// What the call below last read the skybox's saved properties from: the
// material, its property sheet, the sheet's write count and the shader, and
// how many bytes the properties took at the front of skybox.
struct SkyboxPropertiesSeen
{
    const void* sheet = nullptr;
    int32_t materialID = 0;
    int32_t shaderID = 0;
    uint32_t writes = 0;
    uint32_t bytes = 0;
};
// The same, except that while seen names the skybox's material, sheet, write
// count and shader, the properties' bytes at the front of skybox (left there
// by the previous call with this seen) are kept instead of read again; seen
// is brought up to date. Answers how many leading bytes were kept (0 when
// every byte was written again).
size_t GetEnvironmentHashInputs(EnvironmentHashInputs& inputs, dynamic_array<uint8_t>& skybox, SkyboxPropertiesSeen& seen);
Hash128 ComputeSkyboxHash(Orvel::Material* material);
Hash128 ComputeSkyboxProbeHash();
Hash128 ComputeAmbientProbeHash();

// Appends the scene lights that are enabled and active and whose lightmapping
// bits lie within the mask (an area light's bits are 2); answers how many.
int ExtractLights(dynamic_array<Light*>& lights, LightmappingMask mask);
// The same whatever the lightmapping mode.
int ExtractLights(dynamic_array<Light*>& lights);
Hash128 ComputeHashForLight(const Light& light);
// Everything ComputeHashForLight reads of a light, byte for byte (no padding):
// lights with equal inputs have equal hashes.
struct LightHashInputs
{
    int32_t type;
    Matrix4x4f worldToLocal;
    float range;
    float spotAngle;
    ColorRGBAf color;
    float intensity;
    float bounceIntensity;
    int32_t shadowType;
};
void GetLightHashInputs(const Light& light, LightHashInputs& inputs);
Hash128 ComputeHashForLightInputs(const LightHashInputs& inputs);

namespace gi
{
// The light-probe groups whose game objects are active, in the order of the
// engine's list of groups.
void ExtractLightProbeGroupsRuntime(dynamic_array<LightProbeGroup*>& groups);
// Over the saved properties in any order, the GI flags and the keywords.
Hash128 ComputeAllPropsHash(const Orvel::Material* material);
// The same over the properties the material's meta pass uses; zero without one.
Hash128 ComputeMetaPassHash(const Orvel::Material* material);
} // namespace gi

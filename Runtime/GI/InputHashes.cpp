/*
 * Computes 128-bit hashes, and byte snapshots of their inputs, that tell whether the environment,
 * the lights or the materials have changed. Hashes grow through FeedHash, which seeds each step
 * with the last result, so the order and grouping of the feeds are part of the value. Render
 * settings flow through SkyboxMaterialOf and SunDirection into the hash functions and, in
 * parallel, into EnvironmentHashInputsOf, which records what those functions read; the two paths
 * have to change together. Lights avoid the double path by hashing LightHashInputs itself. The
 * last skybox material and sun direction are cached per thread.
 */
#include "Runtime/GI/InputHashes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Fed beside colours and intensities so that a switch of colour space alone changes the hash. It
// is a fixed 32-bit value because the hash covers its raw bytes.
int32_t LinearFlagForHash()
{
    return GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
}

// The intensity is multiplied in before the conversion; the curve is not linear, so converting
// first would give another colour. Alpha is scaled but not converted.
ColorRGBAf AmbientLinear(const ColorRGBAf& colour, float intensity)
{
    return ColorRGBAf(GammaToLinearSpace(colour.r * intensity), GammaToLinearSpace(colour.g * intensity), GammaToLinearSpace(colour.b * intensity),
                      colour.a * intensity);
}

ColorRGBAf AmbientGamma(const ColorRGBAf& colour, float intensity)
{
    return ColorRGBAf(colour.r * intensity, colour.g * intensity, colour.b * intensity, colour.a * intensity);
}

// The skybox is read every frame: a material is answered from its own class
// ID, without the class table's cache line, which the frame touches nowhere
// else; any other object gets the table's test. The material found is kept
// with its ID while no object has left the instance-ID map (its entry is
// then still the same object), which saves the frame's look-up of it.
struct SkyboxFound
{
    // The three fields are one cache entry and are written together. A null material means nothing
    // is cached, so a look-up that finds no material is repeated on the next call.
    int instanceID = 0;
    uint64_t removals = 0;
    Orvel::Material* material = nullptr;
};
thread_local SkyboxFound t_SkyboxFound;

Orvel::Material* SkyboxMaterialOf(const RenderSettings& settings)
{
    const int instanceID = settings.GetSkyboxMaterialInstanceID();
    SkyboxFound& found = t_SkyboxFound;
    // Read before the look-up: if an object leaves the map meanwhile, the entry is stored with the
    // older count and the next call looks the ID up again.
    const uint64_t removals = Object::GetIDMapRemovalCount();
    if (found.material != nullptr && found.instanceID == instanceID && found.removals == removals)
        return found.material;
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    Orvel::Material* material = CastObjectByClassTable<Orvel::Material>(reference);
    found.instanceID = instanceID;
    found.removals = removals;
    found.material = material;
    return material;
}

// The sun's world rotation and the direction it turns "down" to, from the
// last call on this thread: the direction is a function of the rotation's
// bits, and the sun seldom turns.
struct SunTurn
{
    // Needed because rotation starts as zeros: without the flag, a rotation whose bits are all
    // zero would match an entry whose direction was never computed.
    bool valid = false;
    uint32_t rotation[4] = {};
    Vector3f direction;
};
thread_local SunTurn t_SunTurn;

// Gives (0, 0, -1) when there is no sun, or the sun has no game object or transform; otherwise
// that vector turned by the sun's transform. The cache is keyed by the rotation alone, so two suns
// with the same rotation share the entry.
Vector3f SunDirection(const RenderSettings& settings)
{
    const Vector3f down(0.0f, 0.0f, -1.0f);
    Light* sun = settings.GetSun();
    if (sun == nullptr || sun->GetGameObjectPtr() == nullptr)
        return down;
    Transform* transform = sun->GetGameObject().QueryComponentTransform();
    if (transform == nullptr)
        return down;
    const Quaternionf rotation = transform->GetRotation();
    uint32_t bits[4];
    // The bits are compared, not the floats: 0.0 and -0.0 count as different and merely cost a
    // recomputation, while a NaN matches itself.
    std::memcpy(bits, &rotation, sizeof(bits));
    SunTurn& turn = t_SunTurn;
    if (!turn.valid || std::memcmp(bits, turn.rotation, sizeof(bits)) != 0)
    {
        turn.direction = transform->TransformDirection(down);
        std::memcpy(turn.rotation, bits, sizeof(bits));
        turn.valid = true;
    }
    return turn.direction;
}

void FeedText(Hash128& hash, const char* text, size_t length)
{
    // Empty text leaves the hash as it was, with no hashing step at all.
    if (length > 0)
        FeedHash(hash, text, length);
}
} // namespace

void FeedHash(Hash128& hash, const void* bytes, size_t size)
{
    // The two words go in as seeds and come back as the result. Chaining makes the split matter:
    // feeding eight bytes at once does not give the same hash as feeding them as two fours.
    uint64_t words[2] = {hash.hashData.u64[0], hash.hashData.u64[1]};
    SpookyHash::Hash128(bytes, size, &words[0], &words[1]);
    hash.hashData.u64[0] = words[0];
    hash.hashData.u64[1] = words[1];
}

int32_t QuantiseForHash(float x)
{
    // Worked in double so that the limits below compare exactly. 1.2344 gives 1234.9 and so 1234;
    // 1.2346 gives 1235.1 and so 1235. The cast drops the fraction toward zero, so -1 gives -999.5
    // and then -999.
    const double product = (double)x * 1000.0 + 0.5;
    if (std::isnan(product))
        return 0;
    // Converting a double outside the int32_t range is undefined in C++, so large products and
    // infinities are pinned to the limits before the cast.
    if (product >= 2147483647.0)
        return 2147483647;
    if (product <= -2147483648.0)
        return (int32_t)-2147483647 - 1;
    return (int32_t)product;
}

Hash128 QuantisedVectorHash(const Vector3f& v)
{
    // The three integers are fed as one 12-byte block. AppendSkyboxOtherBytes writes the same
    // three for the sun direction, so its bytes change exactly when this input does.
    const int32_t q[3] = {QuantiseForHash(v.x), QuantiseForHash(v.y), QuantiseForHash(v.z)};
    Hash128 hash;
    FeedHash(hash, q, sizeof(q));
    return hash;
}

Hash128 QuantisedMatrixHash(const Matrix4x4f& m)
{
    int32_t q[16];
    for (int i = 0; i < 16; ++i)
        q[i] = QuantiseForHash(m.m_Data[i]);
    Hash128 hash;
    FeedHash(hash, q, sizeof(q));
    return hash;
}

Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c)
{
    // Starts from a itself instead of feeding it into an empty hash, so a acts as the seed and
    // swapping arguments changes the result. The longer overloads extend this chain by one feed
    // each, so they share its prefix.
    Hash128 hash = a;
    FeedHashValue(hash, b);
    FeedHashValue(hash, c);
    return hash;
}

Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d)
{
    Hash128 hash = CombineHashes(a, b, c);
    FeedHashValue(hash, d);
    return hash;
}

Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e)
{
    Hash128 hash = CombineHashes(a, b, c, d);
    FeedHashValue(hash, e);
    return hash;
}

Hash128 CombineHashes(const Hash128& a, const Hash128& b, const Hash128& c, const Hash128& d, const Hash128& e, const Hash128& f)
{
    Hash128 hash = CombineHashes(a, b, c, d, e);
    FeedHashValue(hash, f);
    return hash;
}

Hash128 CombineHashesOrderDependent(const dynamic_array<Hash128>& hashes)
{
    // An empty array gives the default hash. The first element is fed, not used as the start, so
    // the result for a, b, c differs in construction from CombineHashes(a, b, c).
    Hash128 hash;
    for (const Hash128& h : hashes)
        FeedHashValue(hash, h);
    return hash;
}

// Orders by the first word, then by the second: (1, 9) comes before (2, 0), and (1, 2) before (1,
// 9). Equal hashes compare false both ways, as std::sort requires.
bool SortByHash(const Hash128& a, const Hash128& b)
{
    return a.hashData.u64[0] < b.hashData.u64[0] || (a.hashData.u64[0] == b.hashData.u64[0] && a.hashData.u64[1] < b.hashData.u64[1]);
}

Hash128 ComputeHash(const TextureST& texture)
{
    Hash128 hash;
    FeedHashValue(hash, texture.scale);
    FeedHashValue(hash, texture.offset);
    return hash;
}

ColorRGBAf GetEnvironmentColorFromGuiLinear()
{
    // The settings are taken by reference with no null test here. ComputeEnvironmentLightingHash
    // calls this family of functions only after checking GetRenderSettingsPtr.
    const RenderSettings& s = GetRenderSettings();
    return AmbientLinear(s.GetAmbientSkyColor(), s.GetAmbientIntensity());
}

ColorRGBAf GetEnvironmentEquatorColorFromGuiLinear()
{
    const RenderSettings& s = GetRenderSettings();
    return AmbientLinear(s.GetAmbientEquatorColor(), s.GetAmbientIntensity());
}

ColorRGBAf GetEnvironmentGroundColorFromGuiLinear()
{
    const RenderSettings& s = GetRenderSettings();
    return AmbientLinear(s.GetAmbientGroundColor(), s.GetAmbientIntensity());
}

ColorRGBAf GetEnvironmentColorFromGuiGamma()
{
    const RenderSettings& s = GetRenderSettings();
    return AmbientGamma(s.GetAmbientSkyColor(), s.GetAmbientIntensity());
}

ColorRGBAf GetEnvironmentEquatorColorFromGuiGamma()
{
    const RenderSettings& s = GetRenderSettings();
    return AmbientGamma(s.GetAmbientEquatorColor(), s.GetAmbientIntensity());
}

ColorRGBAf GetEnvironmentGroundColorFromGuiGamma()
{
    const RenderSettings& s = GetRenderSettings();
    return AmbientGamma(s.GetAmbientGroundColor(), s.GetAmbientIntensity());
}

Hash128 ComputeEnvironmentLightingHash()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Written as a negated comparison so that a NaN intensity takes this exit along with zero and
    // negative ones. All of them give the same default hash, whatever the colours or skybox.
    if (settings == nullptr || !(settings->GetAmbientIntensity() > 0.0f))
        return Hash128();
    const float intensity = settings->GetAmbientIntensity();
    Hash128 hash;
    // Mode 0 without a skybox material leaves this null and ends in the last branch, where it is
    // hashed by its sky colour like the modes other than 0 and 1.
    Orvel::Material* skybox = settings->GetAmbientMode() == 0 ? SkyboxMaterialOf(*settings) : nullptr;
    if (skybox != nullptr)
    {
        hash = ComputeSkyboxHash(skybox);
        FeedHashValue(hash, LinearFlagForHash());
        FeedHashValue(hash, intensity);
    }
    else if (settings->GetAmbientMode() == 1)
    {
        // Mode 1 is the one case in which the equator and ground colours count. They already
        // contain the intensity, which is still fed by itself below.
        FeedHashValue(hash, GetEnvironmentColorFromGuiLinear());
        FeedHashValue(hash, GetEnvironmentEquatorColorFromGuiLinear());
        FeedHashValue(hash, GetEnvironmentGroundColorFromGuiLinear());
        FeedHashValue(hash, LinearFlagForHash());
        FeedHashValue(hash, intensity);
    }
    else
    {
        const ColorRGBAf colour = GetEnvironmentColorFromGuiLinear();
        // With a black sky colour neither the colour nor the colour-space flag is fed, so the hash
        // then depends on the intensity and the version alone. Alpha plays no part in the test.
        if (colour.r != 0.0f || colour.g != 0.0f || colour.b != 0.0f)
        {
            FeedHashValue(hash, colour);
            FeedHashValue(hash, LinearFlagForHash());
        }
        FeedHashValue(hash, intensity);
    }
    const int32_t version = kEnvironmentHashVersion;
    // Fed last in all three branches, so raising the version changes every hash except the default
    // one returned early above.
    FeedHashValue(hash, version);
    return hash;
}

// The 16 stands for the four 4-byte fields: hasSettings, intensity, mode and linear. A new field
// has to be counted here and filled in EnvironmentHashInputsOf.
static_assert(sizeof(EnvironmentHashInputs) == 16 + 3 * sizeof(ColorRGBAf),
              "EnvironmentHashInputs is compared byte for byte: no padding");

namespace
{
// Writes each value's bytes at a cursor into room made for all of them.
class ByteWriter
{
public:
    // Holds no end pointer and checks no bounds: the caller must have sized the buffer for exactly
    // what it will put.
    explicit ByteWriter(uint8_t* at) : m_At(at) {}
    template<class T>
    void Put(const T& value)
    {
        // Copied with memcpy because the cursor can stand at an unaligned address, for instance
        // after keyword text of odd length.
        std::memcpy(m_At, &value, sizeof(T));
        m_At += sizeof(T);
    }
    void PutBytes(const char* bytes, size_t count)
    {
        if (count != 0)
            std::memcpy(m_At, bytes, count);
        m_At += count;
    }

private:
    uint8_t* m_At;
};

// What ComputeSkyboxHash reads of the material and the sun, in a fixed
// layout: each map's size, then its names and values in the map's order
// (the properties' bytes), then the GI flags, the keywords and the quantised
// sun direction. Read every frame: the room is made once for each part and
// filled in one pass.
void AppendSkyboxPropertyBytes(const OrvelPropertySheet& saved, dynamic_array<uint8_t>& out)
{
    // The operand of sizeof is not evaluated, so begin() is not dereferenced and an empty map does
    // no harm.
    const size_t nameBytes = sizeof(saved.m_Floats.begin()->first.index);
    const size_t texEnvBytes = nameBytes + sizeof(Vector2f) + sizeof(Vector2f);
    const size_t floatBytes = nameBytes + sizeof(float);
    const size_t colorBytes = nameBytes + sizeof(ColorRGBAf);
    // Has to match the Puts below byte for byte. Too small a size would write past the buffer, and
    // too large a one would leave uninitialised bytes that differ between equal materials. An
    // empty sheet takes 12 bytes, the three counts.
    const size_t size = 3 * sizeof(uint32_t) + saved.m_TexEnvs.size() * texEnvBytes + saved.m_Floats.size() * floatBytes +
                        saved.m_Colors.size() * colorBytes;
    const size_t at = out.size();
    out.resize_uninitialized(at + size);
    ByteWriter writer(out.data() + at);
    // Each count goes ahead of its map's entries and marks where that section ends, so entries of
    // one map cannot be mistaken for those of the next.
    writer.Put((uint32_t)saved.m_TexEnvs.size());
    for (const auto& entry : saved.m_TexEnvs)
    {
        writer.Put(entry.first.index);
        writer.Put(entry.second.m_Scale);
        writer.Put(entry.second.m_Offset);
    }
    writer.Put((uint32_t)saved.m_Floats.size());
    for (const auto& entry : saved.m_Floats)
    {
        writer.Put(entry.first.index);
        writer.Put(entry.second);
    }
    writer.Put((uint32_t)saved.m_Colors.size());
    for (const auto& entry : saved.m_Colors)
    {
        writer.Put(entry.first.index);
        writer.Put(entry.second);
    }
}

void AppendSkyboxOtherBytes(const Orvel::Material& material, const RenderSettings& settings, dynamic_array<uint8_t>& out)
{
    const OrvelStr& keywords = material.GetShaderKeywords();
    const uint32_t flags = material.GetGlobalIlluminationFlags();
    // Length, flags, text and three integers: ten characters of keywords take 4 + 4 + 10 + 12 = 30
    // bytes.
    const size_t size = sizeof(uint32_t) + sizeof(flags) + keywords.size() + 3 * sizeof(int32_t);
    const size_t at = out.size();
    out.resize_uninitialized(at + size);
    ByteWriter writer(out.data() + at);
    writer.Put(flags);
    // The length precedes the text so that the boundary between the keywords and the direction is
    // fixed by the bytes themselves.
    writer.Put((uint32_t)keywords.size());
    writer.PutBytes(keywords.c_str(), keywords.size());
    const Vector3f direction = SunDirection(settings);
    // Quantised as in ComputeSkyboxHash, so a turn of the sun too small to alter the hash does not
    // alter the bytes either.
    const int32_t q[3] = {QuantiseForHash(direction.x), QuantiseForHash(direction.y), QuantiseForHash(direction.z)};
    writer.Put(q);
}

// Writes the skybox's bytes into out (emptied first), the properties' bytes
// kept from last time while seen names this material, its sheet, the sheet's
// write count and the shader; answers how many leading bytes were kept.
size_t WriteSkyboxHashInputs(const Orvel::Material& material, const RenderSettings& settings, dynamic_array<uint8_t>& out,
                             SkyboxPropertiesSeen* seen)
{
    const OrvelPropertySheet& saved = material.GetSavedProperties();
    // The bytes field stays 0 until the properties are written. Written properties take at least
    // 12 bytes, so 0 can stand for an entry not yet filled.
    SkyboxPropertiesSeen now;
    now.sheet = &saved;
    now.materialID = material.GetInstanceID();
    now.shaderID = material.GetShaderPPtr().GetInstanceID();
    now.writes = saved.GetWriteCount();
    size_t kept = 0;
    // The size test catches a buffer that was cut shorter than the kept part. It cannot see
    // changed contents, so the caller must leave the buffer alone between calls with the same
    // seen.
    if (seen != nullptr && seen->bytes != 0 && seen->sheet == now.sheet && seen->materialID == now.materialID &&
        seen->shaderID == now.shaderID && seen->writes == now.writes && out.size() >= seen->bytes)
    {
        kept = seen->bytes;
        // Cuts off the previous flags, keywords and direction and keeps the properties in front of
        // them.
        out.resize_uninitialized(kept);
    }
    else
    {
        out.resize_uninitialized(0);
        AppendSkyboxPropertyBytes(saved, out);
        if (seen != nullptr)
        {
            // Taken before the other bytes are appended, so it counts the properties alone.
            now.bytes = (uint32_t)out.size();
            *seen = now;
        }
    }
    // Rewritten on every call: the sun can turn and the keywords or flags can change without the
    // sheet's write count showing it.
    AppendSkyboxOtherBytes(material, settings, out);
    return kept;
}

// Serves the three public overloads. With a skybox material in use it fills the buffer, or sets
// filled to false if there is none; otherwise it records the ambient colours. The return value is
// the number of leading buffer bytes kept.
size_t EnvironmentHashInputsOf(EnvironmentHashInputs& inputs, dynamic_array<uint8_t>* skybox, SkyboxPropertiesSeen* seen,
                               bool* filled)
{
    // Zeroes the fields that a path does not set, such as the colours when a skybox is used, so
    // that equal states compare equal byte for byte.
    inputs = EnvironmentHashInputs{};
    *filled = true;
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings != nullptr)
    {
        inputs.hasSettings = 1;
        inputs.intensity = settings->GetAmbientIntensity();
        inputs.mode = settings->GetAmbientMode();
        // The same conditions under which ComputeEnvironmentLightingHash takes its skybox branch.
        // If they drifted apart, the snapshot would describe other inputs than the hash reads.
        if (inputs.intensity > 0.0f && inputs.mode == 0)
        {
            if (const Orvel::Material* material = SkyboxMaterialOf(*settings))
            {
                if (skybox == nullptr)
                {
                    *filled = false;
                    return 0;
                }
                inputs.linear = LinearFlagForHash();
                return WriteSkyboxHashInputs(*material, *settings, *skybox, seen);
            }
        }
    }
    // Without a skybox material the buffer is emptied, and seen is reset with it: the property
    // bytes it described are gone and must be written afresh when a skybox returns.
    if (skybox != nullptr)
        skybox->resize_uninitialized(0);
    if (seen != nullptr)
        *seen = SkyboxPropertiesSeen{};
    if (settings == nullptr)
        return 0;
    // Stored as set, not converted or scaled. The intensity and the colour-space flag are recorded
    // beside them, which together determine the colours the hash uses.
    inputs.sky = settings->GetAmbientSkyColor();
    inputs.equator = settings->GetAmbientEquatorColor();
    inputs.ground = settings->GetAmbientGroundColor();
    inputs.linear = LinearFlagForHash();
    return 0;
}
} // namespace

bool GetEnvironmentHashInputs(EnvironmentHashInputs& inputs)
{
    bool filled = true;
    // No buffer is passed, so false comes back exactly when a skybox material lights the scene.
    EnvironmentHashInputsOf(inputs, nullptr, nullptr, &filled);
    return filled;
}

bool GetEnvironmentHashInputs(EnvironmentHashInputs& inputs, dynamic_array<uint8_t>& skybox)
{
    bool filled = true;
    EnvironmentHashInputsOf(inputs, &skybox, nullptr, &filled);
    return filled;
}

size_t GetEnvironmentHashInputs(EnvironmentHashInputs& inputs, dynamic_array<uint8_t>& skybox, SkyboxPropertiesSeen& seen)
{
    bool filled = true;
    // The flag is dropped because it can turn false only when there is no buffer, and here there
    // is one.
    return EnvironmentHashInputsOf(inputs, &skybox, &seen, &filled);
}

Hash128 ComputeSkyboxHash(Orvel::Material* material)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Without render settings the direction is the one SunDirection uses when there is no sun, so
    // both cases hash alike.
    const Vector3f direction = settings != nullptr ? SunDirection(*settings) : Vector3f(0.0f, 0.0f, -1.0f);
    // A null material contributes the default hash and the direction is still fed, so the result
    // is not the default hash. ComputeAmbientProbeHash relies on null being accepted.
    Hash128 hash = gi::ComputeAllPropsHash(material);
    FeedHashValue(hash, QuantisedVectorHash(direction));
    return hash;
}

Hash128 ComputeSkyboxProbeHash()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    Orvel::Material* skybox = settings != nullptr ? SkyboxMaterialOf(*settings) : nullptr;
    if (skybox == nullptr)
        return Hash128();
    Hash128 resolution;
    // The resolution is hashed by itself first and that 16-byte hash is fed below, which gives
    // another value than feeding the integer directly. The cast fixes its width at four bytes.
    FeedHashValue(resolution, (int32_t)settings->GetDefaultReflectionResolution());
    Hash128 hash = ComputeSkyboxHash(skybox);
    FeedHashValue(hash, resolution);
    return hash;
}

Hash128 ComputeAmbientProbeHash()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    Hash128 hash = ComputeSkyboxHash(settings != nullptr ? SkyboxMaterialOf(*settings) : nullptr);
    FeedHashValue(hash, LinearFlagForHash());
    // Missing settings count as intensity 0, so there is a hash in that case too. Unlike
    // ComputeEnvironmentLightingHash, an intensity of zero does not end the work early.
    FeedHashValue(hash, settings != nullptr ? settings->GetAmbientIntensity() : 0.0f);
    return hash;
}

namespace
{
// Appends to the list without clearing it, and counts just the lights added by this call. Without
// a light manager the list stays as it is and the answer is 0.
int ExtractLightsWithMask(dynamic_array<Light*>& lights, LightmappingMask mask, bool anyMode)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return 0;
    int count = 0;
    manager->ForEachLight([&](Light& light) {
        // The game object pointer is tested before GetGameObject is used, so the order of these
        // conditions matters.
        if (light.IsPersistent() || !light.GetEnabled() || light.GetGameObjectPtr() == nullptr || !light.GetGameObject().IsActive())
            return;
        if (!anyMode)
        {
            // All of the light's bits must be in the mask, not just one: bits 6 with mask 4 leaves
            // 4, which is not 6, and the light is skipped. Type 3 counts as 2 whatever its mode,
            // and a mode of 0 passes any mask.
            const int bits = light.GetType() == 3 ? 2 : light.GetLightmappingMode();
            if ((bits & mask) != bits)
                return;
        }
        lights.push_back(&light);
        ++count;
    });
    return count;
}
} // namespace

int ExtractLights(dynamic_array<Light*>& lights, LightmappingMask mask)
{
    return ExtractLightsWithMask(lights, mask, false);
}

int ExtractLights(dynamic_array<Light*>& lights)
{
    // The mask is not looked at when anyMode is true, so the 0 has no effect.
    return ExtractLightsWithMask(lights, 0, true);
}

// The 4 is the type, the 8 the range and spot angle, and the 12 the intensity, bounce intensity
// and shadow type.
static_assert(sizeof(LightHashInputs) == 4 + sizeof(Matrix4x4f) + 8 + sizeof(ColorRGBAf) + 12,
              "LightHashInputs is compared byte for byte: no padding");

// Sets every field, so the caller may pass an uninitialised struct and still compare the bytes.
// The bounce intensity comes from the light itself, the rest from its shared data.
void GetLightHashInputs(const Light& light, LightHashInputs& inputs)
{
    const SharedLightData& data = *light.GetSharedLightData();
    inputs.type = data.m_Type;
    inputs.worldToLocal = data.m_WorldToLocalMatrix;
    inputs.range = data.m_Range;
    inputs.spotAngle = data.m_SpotAngle;
    inputs.color = data.m_Color;
    inputs.intensity = data.m_Intensity;
    inputs.bounceIntensity = light.GetBounceIntensity();
    inputs.shadowType = data.m_Shadows.m_Type;
}

Hash128 ComputeHashForLight(const Light& light)
{
    // Going through the inputs struct guarantees that the hash depends on nothing a comparison of
    // LightHashInputs would miss.
    LightHashInputs inputs;
    GetLightHashInputs(light, inputs);
    return ComputeHashForLightInputs(inputs);
}

Hash128 ComputeHashForLightInputs(const LightHashInputs& inputs)
{
    Hash128 hash;
    FeedHashValue(hash, inputs.type);
    Matrix4x4f matrix = inputs.worldToLocal;
    if (inputs.type == 1)
    {
        // Elements 12 to 14 hold the translation. Type 1 is a directional light, for which
        // position has no meaning: moving it leaves the hash alone, while turning it still changes
        // the first twelve elements.
        matrix.m_Data[12] = 0.0f;
        matrix.m_Data[13] = 0.0f;
        matrix.m_Data[14] = 0.0f;
        matrix.m_Data[15] = 1.0f;
    }
    // Only the matrix is quantised; the other fields are fed with their exact bits, so the
    // slightest change of colour or range gives a new hash.
    FeedHashValue(hash, QuantisedMatrixHash(matrix));
    FeedHashValue(hash, inputs.range);
    FeedHashValue(hash, inputs.spotAngle);
    FeedHashValue(hash, inputs.color);
    FeedHashValue(hash, inputs.intensity);
    FeedHashValue(hash, inputs.bounceIntensity);
    FeedHashValue(hash, inputs.shadowType);
    const int32_t zero32 = 0;
    const int64_t zero64 = 0;
    // These constant feeds are part of the hash's layout: each one mixes the state again, so
    // dropping or merging them would change the hash of every light.
    FeedHashValue(hash, zero32);
    FeedHashValue(hash, zero32);
    FeedHashValue(hash, zero64);
    return hash;
}

void gi::ExtractLightProbeGroupsRuntime(dynamic_array<LightProbeGroup*>& groups)
{
    groups.clear();
    const LightProbeGroupNode& root = GetLightProbeGroups();
    // The list is circular, with root as a sentinel that carries no group: the walk ends on coming
    // back to it. A null link ends it as well.
    for (const LightProbeGroupNode* node = root.next; node != nullptr && node != &root; node = node->next)
    {
        LightProbeGroup* group = node->owner;
        if (group == nullptr)
            continue;
        const Orvel::GameObject* go = group->GetGameObjectPtr();
        if (go != nullptr && go->IsActive())
            groups.push_back(group);
    }
}

namespace
{
// The property hashes (name text, then the value; a texture's scale and
// offset, not the texture), sorted and fed as one block, then the GI flags
// and the keywords. With uses, only the properties it names count.
Hash128 MaterialPropertiesHash(const Orvel::Material& material, const PropertyNamesSet* uses)
{
    const OrvelPropertySheet& saved = material.GetSavedProperties();
    // The binary search needs the set sorted by name index in ascending order.
    auto counts = [&](const Lumora::FastPropertyName& name) {
        return uses == nullptr || std::binary_search(uses->begin(), uses->end(), name.index);
    };
    dynamic_array<Hash128> properties(kMemTempAlloc);
    properties.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    auto add = [&](const Lumora::FastPropertyName& name, const void* value, size_t size) {
        if (!counts(name))
            return;
        // Each property starts from a fresh hash, so its value does not depend on the properties
        // before it. That is what allows the sorting below.
        Hash128 h;
        const char* text = name.GetName();
        FeedText(h, text, strlen(text));
        FeedHash(h, value, size);
        properties.push_back(h);
    };
    for (const auto& entry : saved.m_TexEnvs)
    {
        const Vector2f st[2] = {entry.second.m_Scale, entry.second.m_Offset};
        add(entry.first, st, sizeof(st));
    }
    for (const auto& entry : saved.m_Floats)
        add(entry.first, &entry.second, sizeof(entry.second));
    for (const auto& entry : saved.m_Colors)
        add(entry.first, &entry.second, sizeof(entry.second));
    // Sorting removes the influence of the maps' order: the same properties met in another order
    // give the same block.
    std::sort(properties.begin(), properties.end(), SortByHash);
    Hash128 hash;
    // With no properties left the block is skipped, and the hash starts with the flags.
    if (!properties.empty())
        FeedHash(hash, properties.data(), properties.size() * sizeof(Hash128));
    FeedHashValue(hash, material.GetGlobalIlluminationFlags());
    const OrvelStr& keywords = material.GetShaderKeywords();
    FeedText(hash, keywords.c_str(), keywords.size());
    return hash;
}
} // namespace

Hash128 gi::ComputeAllPropsHash(const Orvel::Material* material)
{
    return material != nullptr ? MaterialPropertiesHash(*material, nullptr) : Hash128();
}

Hash128 gi::ComputeMetaPassHash(const Orvel::Material* material)
{
    if (material == nullptr)
        return Hash128();
    // Stays null if no meta pass is found, and the answer is then the default hash. The index is
    // required by the call but not used here.
    Lumora::Pass* pass = nullptr;
    int index = -1;
    GetMetaShaderPass(*material, pass, index);
    return pass != nullptr ? MaterialPropertiesHash(*material, &pass->GetPropertyNames()) : Hash128();
}

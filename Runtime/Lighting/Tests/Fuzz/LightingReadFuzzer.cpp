// Fuzz entry of the Light and RenderSettings readers. The first input byte
// picks the reader and the stored layout: the streamed form of either class,
// the type-tree reader with the current layout of either class, a version-5
// light whose culling mask is a version-1 BitField, and a version-1 render
// settings layout with "m_AmbientLight". The rest is the stored data.
// Properties: no crash or hang; after CheckConsistency the light's type,
// lightmapping mode, spot angle and shadow biases and the settings' bounces,
// reflection resolution, fog density, halo strength and fog range are in
// range, and the derived values and the final ambient probe can be computed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The values are both the selector byte and the index into Fixture::trees. The light layouts must
// stay ahead of the settings layouts, because the fuzz entry separates the classes with one
// comparison against kLightOldTree.
enum Layout
{
    kLightStreamed,
    kLightTree,
    kLightOldTree,
    kSettingsStreamed,
    kSettingsTree,
    kSettingsOldTree,
    kLayoutCount
};

struct Fixture
{
    Light* light;
    RenderSettings* settings;
    // The two streamed slots keep default-constructed trees; GetFixture fills the other four.
    TypeTree trees[kLayoutCount];
};

/// The direct child of the root named name.
TypeTreeIterator Field(const TypeTree& tree, const char* name)
{
    // Compares names by content among the root's direct children and does not descend into them.
    // Without a match the result is a default iterator, so callers must pass a name that the tree
    // has.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (std::string(child.Name()) == name)
            return child;
    }
    return TypeTreeIterator();
}

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    Light::InitializeClass();
    RenderSettings::InitializeClass();
    new PersistentManagerDouble();
    fixture.light = static_cast<Light*>(Object::Produce(108, 0, kMemBaseObject, kCreateObjectDefault));
    fixture.settings = static_cast<RenderSettings*>(Object::Produce(104, 0, kMemBaseObject, kCreateObjectDefault));
    // The objects are put into their default state before their trees are generated from them.
    fixture.light->Reset();
    fixture.settings->Reset();
    GenerateTypeTree(*fixture.light, &fixture.trees[kLightTree]);
    // The old layouts are edited copies, so the current tree stays intact for kLightTree. Only
    // version numbers change here; the fields keep their order and types.
    fixture.trees[kLightOldTree] = fixture.trees[kLightTree];
    fixture.trees[kLightOldTree].GetNode(0).m_Version = 5;
    fixture.trees[kLightOldTree].GetNode(Field(fixture.trees[kLightOldTree], "m_CullingMask").GetIndex()).m_Version = 1;
    GenerateTypeTree(*fixture.settings, &fixture.trees[kSettingsTree]);
    TypeTree& old = fixture.trees[kSettingsOldTree];
    old = fixture.trees[kSettingsTree];
    old.GetNode(0).m_Version = 1;
    // The rename makes the stored sky colour appear under the old name. The field is looked up by
    // its current name, which no longer matches afterwards.
    old.AssignNameString(Field(old, "m_AmbientSkyColor"), "m_AmbientLight");
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Lighting read property broken: %s\n", what);
    abort();
}

/// Within [low, high], or NaN (which no clamp changes).
bool InRangeOrNaN(float value, float low, float high)
{
    // Both comparisons are false for NaN, so the negation accepts it. Writing this as value >= low
    // && value <= high would reject NaN.
    return !(value < low || value > high);
}

void Read(Object& object, Layout layout, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    FuzzEntrySupport::ReadObject(object, layout == kLightStreamed || layout == kSettingsStreamed, tree, bytes);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size == 0)
        return 0;
    // The remainder makes every byte a valid layout: with six layouts, 7 selects 1, which is
    // kLightTree.
    const Layout layout = (Layout)(data[0] % kLayoutCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (layout <= kLightOldTree)
    {
        Light& light = *fixture.light;
        // Clears what the previous input left, so fields that this input does not supply start
        // from their defaults.
        light.Reset();
        Read(light, layout, fixture.trees[layout], bytes);
        // The stored values may be anything; the ranges below are promised only after this call,
        // so the checks must follow it.
        light.CheckConsistency();
        const SharedLightData& d = light.GetLightData();
        Check(d.m_Type >= kLightSpot && d.m_Type <= kLightArea, "light type in range");
        // Exactly one of three values is accepted. A mixed value such as the 12 in the version-5
        // seed, which is 8 + 4, must have been replaced by now.
        Check(d.m_Lightmapping == 1 || d.m_Lightmapping == 2 || d.m_Lightmapping == 4, "one lightmapping bit");
        Check(InRangeOrNaN(d.m_SpotAngle, 1.0f, 179.0f), "spot angle in range");
        Check(InRangeOrNaN(d.m_Shadows.m_Bias, 0.0f, 10.0f), "bias in range");
        Check(InRangeOrNaN(d.m_Shadows.m_NearPlane, 0.1f, 10.0f), "near plane in range");
        // No result is checked; the point is that the derived values can be computed from whatever
        // was loaded.
        light.Precalc();
        return 0;
    }
    RenderSettings& settings = *fixture.settings;
    settings.Reset();
    Read(settings, layout, fixture.trees[layout], bytes);
    settings.CheckConsistency();
    Check(settings.GetReflectionBounces() >= 1 && settings.GetReflectionBounces() <= 5, "bounces in range");
    Check(settings.GetDefaultReflectionResolution() >= 2, "resolution at least 2");
    Check(InRangeOrNaN(settings.GetFogDensity(), 0.0f, 1.0f), "fog density in range");
    Check(InRangeOrNaN(settings.GetHaloStrength(), 0.0f, 1.0f), "halo strength in range");
    // The negated form lets NaN through, as in InRangeOrNaN. With a start of 40 the end must be at
    // least about 40.01.
    Check(!(settings.GetLinearFogStart() + 0.01f > settings.GetLinearFogEnd()), "fog end after start");
    settings.UpdateFinalAmbientProbe();
    settings.CalcFogFactor(10.0f);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    auto write = [folder](const std::string& name, Layout layout, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        // Seeds store the enum value itself. It is below kLayoutCount, so the remainder taken by
        // the fuzz entry leaves it unchanged.
        seed.push_back((uint8_t)layout);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    fixture.light->Reset();
    fixture.light->SetType(kLightSpot);
    fixture.light->SetIntensity(3.0f);
    const dynamic_array<uint8_t> light = FuzzEntrySupport::WriteStreamed(*fixture.light);
    write("light-streamed", kLightStreamed, light);
    // The current tree matches the streamed layout, so one set of bytes feeds both readers.
    write("light-tree", kLightTree, light);
    dynamic_array<uint8_t> cut(light);
    cut.resize_uninitialized(cut.size() / 2);
    write("light-truncated", kLightTree, cut);
    // Writes values by field name in the layout of the old tree, since a live Light can no longer
    // be streamed in that form.
    TypeTreeValueWriter old(fixture.trees[kLightOldTree]);
    // Several values lie outside what the fuzz entry accepts: a spot angle of 500 against a
    // maximum of 179, and a bias of -4 against a minimum of 0. The seed thus leads straight to the
    // corrections in CheckConsistency.
    old.Set("m_Type", 9).Set("m_SpotAngle", 500.0f).Set("m_Intensity", 0.4f).Set("m_Lightmapping", 12)
        .Set("m_CullingMask.m_Bits", 0x20).Set("m_Shadows.m_Bias", -4.0f);
    write("light-v5", kLightOldTree, old.Write());

    fixture.settings->Reset();
    fixture.settings->SetFogDensity(3.0f);
    const dynamic_array<uint8_t> settings = FuzzEntrySupport::WriteStreamed(*fixture.settings);
    write("settings-streamed", kSettingsStreamed, settings);
    write("settings-tree", kSettingsTree, settings);
    TypeTreeValueWriter v1(fixture.trees[kSettingsOldTree]);
    // The name m_AmbientLight exists only in the renamed tree. The -7 bounces and the resolution
    // of 1 are below the accepted minimums of 1 and 2.
    v1.Set("m_AmbientLight.r", 0.5f).Set("m_ReflectionBounces", -7).Set("m_LinearFogStart", 40.0f)
        .Set("m_DefaultReflectionResolution", 1);
    write("settings-v1", kSettingsOldTree, v1.Write());
}

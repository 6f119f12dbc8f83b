/*
 * Exercises the Light component and the managers that track it: limits, cookies, derived values,
 * the light list, halo and flare records, and the stored form. A light's settings live in
 * reference-counted SharedLightData, so tests that write a field directly call UnshareLightData
 * first, then Precalc or CheckConsistency where derived values or limits matter. Managers are
 * reached through global accessors, so handles and list contents depend on what is registered
 * before. The serialization tests generate a type tree from a light, write bytes that fit it and
 * read them into new lights.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Math/Quaternion.h"

using namespace lightingtests;

namespace
{
class LightTest : public LightingTest
{
};

TEST_F(LightTest, SettersAndConsistencyClampIntoRange)
{
    Light& light = NewLight(kLightSpot);
    // The setter itself keeps intensity within 0 to 8; the fields in the table below are written
    // past their setters and rely on CheckConsistency.
    light.SetIntensity(12.5f);
    EXPECT_EQ(8.0f, light.GetIntensity());
    light.SetIntensity(-0.25f);
    EXPECT_EQ(0.0f, light.GetIntensity());

    // Type is held to 0 to 3, spot angle to 1 to 179 and near plane to 0.1 to 10; range and normal
    // bias stop at 0 from below, bias at 10 from above. Shadow strength 3 stays 3, so it is not
    // cut to 1. Lightmapping is matched, not clamped: 1, 2 and 4 pass, while 0, 6, 12 and 16
    // become 4.
    const struct
    {
        const char* what;
        std::function<void(SharedLightData&)> write;
        std::function<float(const SharedLightData&)> read;
        float expected;
    } cases[] = {
        {"spot angle 180.5", [](SharedLightData& d) { d.m_SpotAngle = 180.5f; }, [](const SharedLightData& d) { return d.m_SpotAngle; }, 179.0f},
        {"spot angle 0.2", [](SharedLightData& d) { d.m_SpotAngle = 0.2f; }, [](const SharedLightData& d) { return d.m_SpotAngle; }, 1.0f},
        {"type -2", [](SharedLightData& d) { d.m_Type = -2; }, [](const SharedLightData& d) { return (float)d.m_Type; }, 0.0f},
        {"type 7", [](SharedLightData& d) { d.m_Type = 7; }, [](const SharedLightData& d) { return (float)d.m_Type; }, 3.0f},
        {"lightmapping 0", [](SharedLightData& d) { d.m_Lightmapping = 0; }, [](const SharedLightData& d) { return (float)d.m_Lightmapping; }, 4.0f},
        {"lightmapping 6", [](SharedLightData& d) { d.m_Lightmapping = 6; }, [](const SharedLightData& d) { return (float)d.m_Lightmapping; }, 4.0f},
        {"lightmapping 16", [](SharedLightData& d) { d.m_Lightmapping = 16; }, [](const SharedLightData& d) { return (float)d.m_Lightmapping; }, 4.0f},
        {"lightmapping 12", [](SharedLightData& d) { d.m_Lightmapping = 12; }, [](const SharedLightData& d) { return (float)d.m_Lightmapping; }, 4.0f},
        {"lightmapping 1", [](SharedLightData& d) { d.m_Lightmapping = 1; }, [](const SharedLightData& d) { return (float)d.m_Lightmapping; }, 1.0f},
        {"lightmapping 2", [](SharedLightData& d) { d.m_Lightmapping = 2; }, [](const SharedLightData& d) { return (float)d.m_Lightmapping; }, 2.0f},
        {"lightmapping 4", [](SharedLightData& d) { d.m_Lightmapping = 4; }, [](const SharedLightData& d) { return (float)d.m_Lightmapping; }, 4.0f},
        {"range -3", [](SharedLightData& d) { d.m_Range = -3.0f; }, [](const SharedLightData& d) { return d.m_Range; }, 0.0f},
        {"bias 12", [](SharedLightData& d) { d.m_Shadows.m_Bias = 12.0f; }, [](const SharedLightData& d) { return d.m_Shadows.m_Bias; }, 10.0f},
        {"normal bias -1", [](SharedLightData& d) { d.m_Shadows.m_NormalBias = -1.0f; }, [](const SharedLightData& d) { return d.m_Shadows.m_NormalBias; }, 0.0f},
        {"near plane 0.05", [](SharedLightData& d) { d.m_Shadows.m_NearPlane = 0.05f; }, [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane; }, 0.1f},
        {"near plane 20", [](SharedLightData& d) { d.m_Shadows.m_NearPlane = 20.0f; }, [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane; }, 10.0f},
        {"shadow strength 3", [](SharedLightData& d) { d.m_Shadows.m_Strength = 3.0f; }, [](const SharedLightData& d) { return d.m_Shadows.m_Strength; }, 3.0f},
    };
    // One light serves the whole table; a case looks at its own field alone, so values left by
    // earlier cases do not matter.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        light.UnshareLightData();
        c.write(light.GetWritableLightData());
        light.CheckConsistency();
        EXPECT_EQ(c.expected, c.read(light.GetLightData()));
    }
}

TEST_F(LightTest, CookiesOfTheWrongKindAreDropped)
{
    Light& point = NewLight(kLightPoint, "Point");
    Light& spot = NewLight(kLightSpot, "Spot");
    Texture2D& square = NewTexture(64, 64);
    Texture* cubemap = NewObject<Texture>(89);
    Texture2D& wide = NewTexture(256, 128);

    // A point light takes a cubemap and a spot light a square 2D texture. The wrong kind ends as
    // no cookie, without a log entry.
    LogRecorder log;
    point.SetCookie(&square);
    EXPECT_EQ(nullptr, point.GetLightData().GetCookie());
    spot.SetCookie(cubemap);
    EXPECT_EQ(nullptr, spot.GetLightData().GetCookie());
    point.SetCookie(cubemap);
    EXPECT_EQ(cubemap, point.GetLightData().GetCookie());
    EXPECT_TRUE(point.GetLightData().m_HasCookie);
    spot.SetCookie(&square);
    EXPECT_EQ(&square, spot.GetLightData().GetCookie());
    EXPECT_TRUE(log.entries().empty());

    // The square cookie from above is still set: refusing the wide texture clears it instead of
    // keeping it. Unlike a wrong kind, a wrong shape is logged, against the light's instance ID.
    spot.SetCookie(&wide);
    EXPECT_EQ(nullptr, spot.GetLightData().GetCookie());
    EXPECT_FALSE(spot.GetLightData().m_HasCookie);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Spotlight cookies must be square (width and height must be equal)", log.entries()[0].text);
    EXPECT_EQ(1, log.entries()[0].mode);
    EXPECT_EQ(spot.GetInstanceID(), log.entries()[0].instanceID);
}

TEST_F(LightTest, DerivedValues)
{
    Light& spot = NewLight(kLightSpot);
    // The default spot angle is 30 degrees, so the half angle is 15: cot(15°) = 3.73205 and 1 /
    // cos(15°) = 1.03528.
    EXPECT_NEAR(3.7320507f, spot.GetLightData().m_CotanHalfSpotAngle, 1e-5f);
    EXPECT_NEAR(1.0352762f, spot.GetLightData().m_InvCosHalfSpotAngle, 1e-6f);
    EXPECT_EQ(30.0f, spot.GetLightData().m_VertexLight.spotAngle);

    Light& point = NewLight(kLightPoint);
    point.UnshareLightData();
    point.GetWritableLightData().m_Range = 4.0f;
    // A direct write to m_Range does not refresh the derived record, so Precalc has to follow;
    // range 4 then gives 25 / 16 = 1.5625.
    point.Precalc();
    EXPECT_EQ(25.0f / 16.0f, point.GetLightData().m_VertexLight.quadAtten);
    EXPECT_EQ(-1.0f, point.GetLightData().m_VertexLight.spotAngle);

    Light& sun = NewLight(kLightDirectional, "Sun");
    // Turned 90° about y: forward (z) becomes +x.
    sun.GetGameObject().QueryComponentTransform()->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    // No Precalc call is needed here: turning the transform brings the record up to date. For a
    // directional light both position and spotDirection hold its forward axis, with w = 0.
    const GfxVertexLight& record = sun.GetLightData().m_VertexLight;
    ExpectVectorNear(Vector4f(1.0f, 0.0f, 0.0f, 0.0f), record.position);
    ExpectVectorNear(Vector4f(1.0f, 0.0f, 0.0f, 0.0f), record.spotDirection);
    EXPECT_EQ(0.0f, record.quadAtten);

    // Colour and intensity are multiplied before the conversion: 0.25 * 2 = 0.5, which becomes
    // 0.21404. Converting 0.25 first and doubling afterwards would give about 0.1018.
    const float linearQuarterTimesTwo = 0.21404114f; // GammaToLinearSpace(0.5)
    for (ColorSpace space : {kGammaColorSpace, kLinearColorSpace})
    {
        SCOPED_TRACE(space);
        ScopedColorSpace colorSpace(space);
        // The setters run after the colour space is switched, so the colours they derive belong to
        // the space under test.
        point.SetIntensity(2.0f);
        point.SetColor(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
        const float v = linearQuarterTimesTwo;
        // This colour is linear in both spaces, while the vertex light colour below follows the
        // active one: 0.5 in gamma, 0.21404 in linear. Alpha, 1 * 2, is not converted.
        ExpectColorNear(ColorRGBAf(v, v, v, 2.0f), point.GetLightData().m_LinearFinalColor);
        const float expected = space == kLinearColorSpace ? v : 0.5f;
        ExpectColorNear(ColorRGBAf(expected, expected, expected, 2.0f), point.GetLightData().m_VertexLight.color);
    }
}

TEST_F(LightTest, AnUnsupportedTypeIsLoggedAndKeepsThePosition)
{
    Light& light = NewLight(kLightPoint);
    light.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    LogRecorder log;
    light.SetType((LightType)5);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Unsupported light type", log.entries()[0].text);
    EXPECT_EQ(light.GetInstanceID(), log.entries()[0].instanceID);
    // The position is still filled in for an unknown type, with w = 1 as for a point light.
    ExpectVectorNear(Vector4f(1.0f, 2.0f, 3.0f, 1.0f), light.GetLightData().m_VertexLight.position);
}

TEST_F(LightTest, CopyOnWriteKeepsASnapshotUnchanged)
{
    Light& light = NewLight(kLightPoint);
    const int before = SharedLightData::GetLiveCountForTests();
    light.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(before, SharedLightData::GetLiveCountForTests()) << "no copy without a second holder";

    // The getter adds no reference, so the snapshot needs its own AddRef; without it the light
    // would stay the sole holder and the next setter would write into the same data.
    SharedLightData* snapshot = light.GetSharedLightData();
    snapshot->AddRef();
    light.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(snapshot, light.GetSharedLightData());
    EXPECT_EQ(ColorRGBAf(0.1f, 0.2f, 0.3f, 1.0f), snapshot->m_Color);
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), light.GetColor());
    // Each side has one holder now: the light owns the new copy and the test the old one.
    EXPECT_EQ(1, light.GetSharedLightData()->GetRefCount());
    EXPECT_EQ(before + 1, SharedLightData::GetLiveCountForTests());
    snapshot->Release();
    EXPECT_EQ(before, SharedLightData::GetLiveCountForTests()) << "the last holder destroys the old data";
}

TEST_F(LightTest, TheManagerListsActiveEnabledLightsInOrder)
{
    LightManager& manager = GetLightManager();
    // The lists below are compared whole, so a light still registered from elsewhere would spoil
    // them.
    ASSERT_TRUE(manager.IsEmpty());
    Light& a = NewLight(kLightSpot, "A");
    Light& b = NewLight(kLightSpot, "B");
    Light& c = NewLight(kLightSpot, "C");
    EXPECT_EQ((LightManager::Lights{&a, &b, &c}), manager.GetLights(kLightSpot, 0));

    b.SetEnabled(false);
    EXPECT_FALSE(b.IsListed());
    EXPECT_EQ((LightManager::Lights{&a, &c}), manager.GetLights(kLightSpot, 0));
    // The light is already listed; {a, c} becomes {c, a} without a duplicate.
    manager.AddLight(&a);
    EXPECT_EQ((LightManager::Lights{&c, &a}), manager.GetLights(kLightSpot, 0)) << "re-adding moves to the tail";

    c.UnshareLightData();
    c.GetWritableLightData().m_CullingMask = 1u << 5;
    a.UnshareLightData();
    a.GetWritableLightData().m_CullingMask = 1u << 4;
    // The layer wraps at 32: 37 - 32 = 5 matches the mask of c, while a has just bit 4.
    EXPECT_EQ((LightManager::Lights{&c}), manager.GetLights(kLightSpot, 37));
    EXPECT_TRUE(manager.GetLights(kLightPoint, 5).empty());
    // Disabling already took b out of the list; deactivating the game objects has to remove the
    // other two.
    c.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    a.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    EXPECT_TRUE(manager.IsEmpty());
}

TEST_F(LightTest, HaloRecordsFollowTheLights)
{
    NewRenderSettings();
    Light& a = NewLight(kLightPoint, "A");
    Light& b = NewLight(kLightPoint, "B");
    for (Light* light : {&a, &b})
    {
        light->UnshareLightData();
        light->GetWritableLightData().m_DrawHalo = true;
        // Precalc picks up the flag and creates the halo record; a goes first and so gets handle
        // 1.
        light->Precalc();
    }
    EXPECT_EQ(1, a.GetHaloHandle());
    EXPECT_EQ(2, b.GetHaloHandle());
    // This reference points into the manager's list and must not be read once a is disabled below,
    // as that removes the record.
    const HaloManager::Halo& halo = GetHaloManager()->GetHalos()[0];
    EXPECT_EQ(ColorRGBA32(188, 188, 188, 188), halo.color);
    EXPECT_EQ(5.0f, halo.size);
    EXPECT_EQ(1u, halo.layerMask);

    a.SetEnabled(false);
    // 0 means no halo.
    EXPECT_EQ(0, a.GetHaloHandle());
    ASSERT_EQ(1u, GetHaloManager()->GetHalos().size());
    // The record of b is now at index 0 but keeps handle 2: a halo handle is an identity, not an
    // index.
    EXPECT_EQ(2, GetHaloManager()->GetHalos()[0].handle);
    a.SetEnabled(true);
    // Enabling again gives a new handle; the freed 1 is not reused.
    EXPECT_EQ(3, a.GetHaloHandle());

    HaloManager& halos = *GetHaloManager();
    halos.UpdateHalo(99, Vector3f(1.0f, 1.0f, 1.0f), ColorRGBA32(1, 2, 3, 4), 7.0f, 8u, nullptr);
    halos.DeleteHalo(99, nullptr);
    EXPECT_EQ(2u, halos.GetHalos().size()) << "an unknown handle changes nothing";
}

TEST_F(LightTest, FlareRecordsAreReusedAfterRemoval)
{
    NewRenderSettings();
    Object* flare = NewObject(121);
    Light& a = NewLight(kLightPoint, "A");
    Light& b = NewLight(kLightDirectional, "B");
    FlareManager& flares = GetFlareManager();
    // The manager lives for the process: take every free record, then free one new
    // record at the end, so that the handles below are known. The records taken
    // are given back at the end: left in use, each would keep the position an
    // earlier test wrote there and cast its ray in every later update.
    const auto inUse = [&flares] {
        // Counts by the used flag, because DeleteFlare leaves the record in the list.
        return std::count_if(flares.GetFlares().begin(), flares.GetFlares().end(),
                             [](const FlareManager::FlareEntry& entry) { return entry.used; });
    };
    const auto usedBefore = inUse();
    std::vector<int> taken;
    for (;;)
    {
        // A flare handle is an index. When AddFlare returns the old size, no record was free and
        // the list grew; that new record is released and the loop ends. With four records of which
        // index 1 is free, the first call gives 1 and the second gives 4; 4 is freed and first
        // becomes 4, so a gets 4 and b gets 5.
        const size_t before = flares.GetFlares().size();
        const int handle = flares.AddFlare();
        if ((size_t)handle == before)
        {
            flares.DeleteFlare(handle);
            break;
        }
        taken.push_back(handle);
    }
    const int first = (int)flares.GetFlares().size() - 1;
    a.SetFlare(flare);
    b.SetFlare(flare);
    EXPECT_EQ(first, a.GetFlareHandle());
    EXPECT_EQ(first + 1, b.GetFlareHandle());

    // Taken after both flares are added, as a growing list may move its records. For a directional
    // light the stored position is its forward axis, not a place.
    const FlareManager::FlareEntry& directional = flares.GetFlares()[first + 1];
    ExpectVectorNear(Vector4f(0.0f, 0.0f, 1.0f, 0.0f),
                     Vector4f(directional.position.x, directional.position.y, directional.position.z, 0.0f));
    EXPECT_TRUE(directional.directional);
    EXPECT_EQ(6u, directional.ignoreLayers);
    EXPECT_EQ(flare->GetInstanceID(), directional.flare);
    EXPECT_EQ(3.0f, directional.fadeSpeed);

    a.SetEnabled(false);
    // -1 means no flare, since 0 is a valid index; halos use 0 for that.
    EXPECT_EQ(-1, a.GetFlareHandle());
    EXPECT_FALSE(flares.GetFlares()[first].used);
    a.SetEnabled(true);
    EXPECT_EQ(first, a.GetFlareHandle()) << "the unused record is handed out again";
    EXPECT_TRUE(flares.GetFlares()[first].used);
    a.SetFlare(nullptr);
    b.SetFlare(nullptr);
    for (int handle : taken)
        flares.DeleteFlare(handle);
    EXPECT_EQ(usedBefore, inUse()) << "every record this test took is free again";
}

/// A light's stored form at a version, with the fields set.
dynamic_array<uint8_t> StoredLight(TypeTree& tree, int version, const std::function<void(TypeTreeValueWriter&)>& set)
{
    // The version goes into the caller's tree, so the same tree must be given to the reader, and a
    // caller that still needs the original passes a copy.
    tree.GetNode(0).m_Version = (uint16_t)version;
    TypeTreeValueWriter writer(tree);
    // These are the common values; set runs after them, so a case can replace one, such as spot
    // angle 30 by 25.
    writer.Set("m_Type", 2).Set("m_Color.r", 1.0f).Set("m_Color.g", 1.0f).Set("m_Color.b", 1.0f)
        .Set("m_Color.a", 1.0f).Set("m_Intensity", 1.0f).Set("m_Range", 10.0f).Set("m_SpotAngle", 30.0f)
        .Set("m_CookieSize", 10.0f).Set("m_Lightmapping", 4).Set("m_CullingMask.m_Bits", (int64_t)0xFFFFFFFF)
        .Set("m_Enabled", 1);
    set(writer);
    return writer.Write();
}

TEST_F(LightTest, SafeReadsConvertOlderData)
{
    Light& source = NewLight(kLightPoint);
    TypeTree current;
    GenerateTypeTree(source, &current);

    const struct
    {
        const char* what;
        // At version 2 the cookie size is taken from the spot angle: 2 * 25 = 50 replaces the
        // stored 10. At version 6 the intensity 0.25 stays as stored.
        int version;
        // Version 5 intensities are doubled, so 0.3 becomes 0.6 in gamma space. In linear space
        // the doubled value also goes through the linear-to-gamma curve, and the three cases land
        // on its three pieces: 0.002 * 12.92 = 0.02584, 1.055 * 0.2^(1/2.4) - 0.055 = 0.48453, and
        // above 1 the plain power 1.5^(1/2.2) = 1.20238.
        ColorSpace space;
        std::function<void(TypeTreeValueWriter&)> set;
        std::function<float(Light&)> read;
        float expected;
        float tolerance;
    } cases[] = {
        {"v2 cookie size", 2, kGammaColorSpace, [](TypeTreeValueWriter& w) { w.Set("m_SpotAngle", 25.0f); },
         [](Light& l) { return l.GetLightData().m_CookieSize; }, 50.0f, 0.0f},
        {"v5 gamma", 5, kGammaColorSpace, [](TypeTreeValueWriter& w) { w.Set("m_Intensity", 0.3f); },
         [](Light& l) { return l.GetIntensity(); }, 0.6f, 1e-6f},
        {"v5 linear 0.1", 5, kLinearColorSpace, [](TypeTreeValueWriter& w) { w.Set("m_Intensity", 0.1f); },
         [](Light& l) { return l.GetIntensity(); }, 0.48453f, 1e-4f},
        {"v5 linear 0.75", 5, kLinearColorSpace, [](TypeTreeValueWriter& w) { w.Set("m_Intensity", 0.75f); },
         [](Light& l) { return l.GetIntensity(); }, 1.20238f, 1e-4f},
        {"v5 linear 0.001", 5, kLinearColorSpace, [](TypeTreeValueWriter& w) { w.Set("m_Intensity", 0.001f); },
         [](Light& l) { return l.GetIntensity(); }, 0.02584f, 1e-5f},
        {"v6 linear", 6, kLinearColorSpace, [](TypeTreeValueWriter& w) { w.Set("m_Intensity", 0.25f); },
         [](Light& l) { return l.GetIntensity(); }, 0.25f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Must be in place before the read, because the version 5 conversion depends on the active
        // colour space.
        ScopedColorSpace space(c.space);
        TypeTree tree(current);
        dynamic_array<uint8_t> bytes = StoredLight(tree, c.version, c.set);
        Light* light = NewObject<Light>(ClassTraits_Light::kClassID);
        Fields<Light> fields{light};
        // The reader has to consume the whole buffer, converted fields included.
        EXPECT_EQ(bytes.size(), ReadSafe(tree, bytes, fields));
        EXPECT_NEAR(c.expected, c.read(*light), c.tolerance);
    }

    const struct
    {
        // The light is stored at version 6 here, so the version of the m_CullingMask node alone
        // decides. At version 1 the stored 0x123 gains the upper 16 bits and becomes 0xFFFF0123,
        // while 0x1F is kept; at version 2 even 0x123 is kept.
        int bitFieldVersion;
        uint32_t stored, expected;
    } masks[] = {{1, 0x123u, 0xFFFF0123u}, {1, 0x1Fu, 0x1Fu}, {2, 0x123u, 0x123u}};
    for (const auto& m : masks)
    {
        SCOPED_TRACE(m.stored);
        TypeTree tree(current);
        tree.GetNode(FindField(tree, "m_CullingMask").GetIndex()).m_Version = (uint16_t)m.bitFieldVersion;
        dynamic_array<uint8_t> bytes =
            StoredLight(tree, 6, [&](TypeTreeValueWriter& w) { w.Set("m_CullingMask.m_Bits", (int64_t)m.stored); });
        Light* light = NewObject<Light>(ClassTraits_Light::kClassID);
        Fields<Light> fields{light};
        ReadSafe(tree, bytes, fields);
        EXPECT_EQ(m.expected, light->GetCullingMask());
    }

    TypeTree renamed(current);
    // The value is stored under the name m_IndirectIntensity, and the reader must still put 0.7
    // into the bounce intensity.
    renamed.AssignNameString(FindField(renamed, "m_BounceIntensity"), "m_IndirectIntensity");
    dynamic_array<uint8_t> bytes =
        StoredLight(renamed, 6, [](TypeTreeValueWriter& w) { w.Set("m_IndirectIntensity", 0.7f); });
    Light* light = NewObject<Light>(ClassTraits_Light::kClassID);
    Fields<Light> fields{light};
    ReadSafe(renamed, bytes, fields);
    EXPECT_FLOAT_EQ(0.7f, light->GetBounceIntensity());
}

TEST_F(LightTest, StreamedFormRoundTripsAndTheTypeTreeMatches)
{
    Light& source = NewLight(kLightSpot);
    source.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source.SetIntensity(2.5f);
    source.SetShadowType(kShadowSoft);
    source.UnshareLightData();
    source.GetWritableLightData().m_CullingMask = 0x123u;
    source.GetWritableLightData().m_DrawHalo = true;
    source.GetWritableLightData().m_Lightmapping = 2;

    const dynamic_array<uint8_t> native = WriteStreamed<false>(source);
    const dynamic_array<uint8_t> swapped = WriteStreamed<true>(source);
    Light* copy = NewObject<Light>(ClassTraits_Light::kClassID);
    dynamic_array<uint8_t> nativeIn = native;
    EXPECT_EQ(native.size(), ReadStreamed<false>(nativeIn, *copy));
    // Writing the copy again and comparing bytes covers the streamed fields without listing them.
    EXPECT_EQ(Bytes(native), Bytes(WriteStreamed<false>(*copy)));
    Light* swappedCopy = NewObject<Light>(ClassTraits_Light::kClassID);
    dynamic_array<uint8_t> swappedIn = swapped;
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swappedIn, *swappedCopy));
    EXPECT_EQ(Bytes(swapped), Bytes(WriteStreamed<true>(*swappedCopy)));
    // Checked by value too, since a mistake made alike in writing and reading could still give
    // equal bytes.
    EXPECT_EQ(0x123u, swappedCopy->GetCullingMask());
    EXPECT_EQ(2.5f, swappedCopy->GetIntensity());

    TypeTree tree;
    GenerateTypeTree(source, &tree);
    EXPECT_EQ(6, tree.Root().GetNode().m_Version);
    // Name, type, size, flags and order make up the layout, so changing one of them shows here.
    // The 24 bytes of m_Shadows are the six fields listed at the end, 4 bytes each.
    const struct
    {
        const char* name;
        const char* type;
        int size;
        uint32_t flags;
    } fields[] = {
        {"m_Type", "int", 4, 0x800},
        {"m_Color", "ColorRGBA", 16, 0x800 | 0x200000},
        {"m_Intensity", "float", 4, 0},
        {"m_Range", "float", 4, 0x800},
        {"m_SpotAngle", "float", 4, 0x800},
        {"m_CookieSize", "float", 4, 0},
        {"m_Shadows", "ShadowSettings", 24, 0},
        {"m_Cookie", "PPtr<Texture>", 12, 0},
        {"m_DrawHalo", "bool", 1, 0x800},
        {"m_ActuallyLightmapped", "bool", 1, 0x800001 | kAlignBytesFlag},
        {"m_Flare", "PPtr<Flare>", 12, 0},
        {"m_RenderMode", "int", 4, 0},
        {"m_CullingMask", "BitField", 4, 0},
        {"m_Lightmapping", "int", 4, 0},
        {"m_BounceIntensity", "float", 4, 0},
    };
    // The walk starts at m_Type and follows its siblings; fields ahead of it in the tree are not
    // compared.
    TypeTreeIterator field = FindField(tree, "m_Type");
    for (const auto& f : fields)
    {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(f.name, field.Name());
        EXPECT_STREQ(f.type, field.Type());
        EXPECT_EQ(f.size, field.GetNode().m_ByteSize);
        EXPECT_EQ(f.flags, field.GetNode().m_MetaFlag);
        field = field.Next();
    }
    // Nothing may follow m_BounceIntensity, so a field added after it needs a row in the table.
    EXPECT_TRUE(field.IsNull());
    const TypeTreeIterator mask = FindField(tree, "m_CullingMask");
    // Version 2 is the one that the mask cases above read without conversion.
    EXPECT_EQ(2, mask.GetNode().m_Version);
    EXPECT_STREQ("m_Bits", mask.Children().Name());
    EXPECT_STREQ("unsigned int", mask.Children().Type());
    EXPECT_EQ(0x400001u, mask.Children().GetNode().m_MetaFlag);
    std::vector<std::string> shadowFields;
    for (TypeTreeIterator child = FindField(tree, "m_Shadows").Children(); !child.IsNull(); child = child.Next())
        shadowFields.push_back(child.Name());
    EXPECT_EQ((std::vector<std::string>{"m_Type", "m_Resolution", "m_Strength", "m_Bias", "m_NormalBias",
                                        "m_NearPlane"}),
              shadowFields);
}

TEST_F(LightTest, ReadsUnshareAndTheWriterDoesNot)
{
    Light& light = NewLight(kLightPoint);
    SharedLightData* snapshot = light.GetSharedLightData();
    // The second reference makes the data shared, so any write access would have to copy it;
    // writing the stream must not cause that copy.
    snapshot->AddRef();
    dynamic_array<uint8_t> bytes = WriteStreamed<false>(light);
    EXPECT_EQ(snapshot, light.GetSharedLightData()) << "writing leaves the data shared";
    // The bytes are the light's own, so its values stay the same. What counts is that reading
    // moves the light to separate data, so that another holder does not see the fields change.
    ReadStreamed<false>(bytes, light);
    EXPECT_NE(snapshot, light.GetSharedLightData());
    snapshot->Release();
}
}

/*
 * Checks the helpers that carry engine values into the kit's types and back, the emission flag
 * queries, and the lookups from an instance id or object to a typed object. The value tests need
 * no set-up and mostly compare a table of inputs with expected results. The lookups need live
 * objects, so they run on a fixture that makes objects by class id and then asks for them by
 * instance id.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"

TEST(EnlightenHelpers, InstanceIdsRoundTripThroughGuids)
{
    const struct
    {
        int id;
        // The id is stored as sign and magnitude: the low 32 bits hold the absolute value and the
        // high 32 bits are all ones for a negative id. So -17 has 0x11 in the low half, where sign
        // extension would give 0xFFFFFFEF.
        uint64_t word1;
    } cases[] = { { 0, 0 }, { 17, 17 }, { -17, 0xFFFFFFFF00000011ull }, { INT_MAX, 0x7FFFFFFFull }, { INT_MIN, 0xFFFFFFFF80000000ull } };
    for (const auto& c : cases)
    {
        const Geo::GeoGuid guid = InstanceIdToGuid(c.id);
        EXPECT_EQ(0u, guid.A) << c.id;
        EXPECT_EQ(c.word1, guid.B) << c.id;
        EXPECT_EQ(c.id, GuidToInstanceId(guid)) << c.id;
    }
}

TEST(EnlightenHelpers, ValueConversions)
{
    Geo::GeoGuid guid;
    guid.A = 0x1122334455667788ull;
    guid.B = 0x99aabbccddeeff00ull;
    const Hash128 hash = GuidToHash128(guid);
    // Byte 0 of the hash is the lowest byte of A, 0x88 of 0x1122334455667788, so A is laid down
    // little-endian.
    EXPECT_EQ(0x88, hash.hashData.bytes[0]);
    EXPECT_EQ(guid, Hash128ToGuid(hash));

    Geo::Matrix m;
    float* floats = &m.v[0].x;
    for (int i = 0; i < 16; ++i)
        floats[i] = (float)(i + 1);
    const Matrix4x4f converted = EnlightenToOrvelMatrix(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((float)(i + 1), converted.m_Data[i]) << i;
    EXPECT_EQ(5.0f, converted.Get(0, 1)) << "the second kit vector is the second column";

    const Geo::v128 v = Vector3fToV128(Vector3f(1, 2, 3), 4);
    EXPECT_EQ(4.0f, v.w);
    EXPECT_EQ(3.0f, V128ToVector3f(v).z);
    EXPECT_EQ(4.0f, V128ToVector4f(v).w);
    EXPECT_EQ(std::wstring(L"A\u00e9"), StringToWideString("A\xc3\xa9").GetCString());
}

TEST(EnlightenHelpers, EmissionFlags)
{
    // Bit 0 means realtime and bit 1 baked, but bit 2 cancels both: 3 answers yes to both queries,
    // 7 to neither. With true as its second argument the baked query also accepts realtime, as for
    // flags 1.
    const struct
    {
        uint32_t flags;
        bool realtime, baked, bakedOrRealtime;
    } cases[] = { { 0, false, false, false }, { 1, true, false, true }, { 2, false, true, true },
                  { 3, true, true, true },    { 7, false, false, false }, { 5, false, false, false }, { 6, false, false, false } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.realtime, gi::HasRealtimeEmissive(c.flags)) << c.flags;
        EXPECT_EQ(c.baked, gi::HasBakedEmissive(c.flags, false)) << c.flags;
        EXPECT_EQ(c.bakedOrRealtime, gi::HasBakedEmissive(c.flags, true)) << c.flags;
    }
}

TEST(EnlightenHelpers, Colours)
{
    // The mix is the mean of the two colours: red (255 / 255 + 0) / 2 = 0.5, blue (51 / 255 + 0.2)
    // / 2 = 0.2. The input alphas, 7 and 0, are dropped for 1.
    const ColorRGBAf mixed = GenerateMixedColor(ColorRGBA32(255, 0, 51, 7), ColorRGBAf(0.0f, 1.0f, 0.2f, 0.0f));
    EXPECT_FLOAT_EQ(0.5f, mixed.r);
    EXPECT_FLOAT_EQ(0.5f, mixed.g);
    EXPECT_FLOAT_EQ(0.2f, mixed.b);
    EXPECT_EQ(1.0f, mixed.a);

    // Equal seeds give equal sequences, so b replays the draws and pins their order as red, green,
    // blue.
    Rand a(42), b(42);
    const ColorRGBAf random = GenerateRandomColor(a, nullptr);
    EXPECT_EQ(b.GetFloat(), random.r);
    EXPECT_EQ(b.GetFloat(), random.g);
    EXPECT_EQ(b.GetFloat(), random.b);
    EXPECT_EQ(1.0f, random.a);
    const ColorRGBAf half(1.0f, 1.0f, 1.0f, 0.0f);
    Rand c(42);
    const ColorRGBAf withMix = GenerateRandomColor(c, &half);
    EXPECT_FLOAT_EQ((random.g + 1.0f) / 2.0f, withMix.g);
}

class GIObjectLookupTest : public ObjectModelTest
{
protected:
    Object* Make(int classID) { return Track(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault)); }
};

TEST_F(GIObjectLookupTest, ExactClassesOnly)
{
    Object* meshRenderer = Make(23);
    Object* skinned = Make(137);
    Object* light = Make(108);
    Orvel::Material* material = static_cast<Orvel::Material*>(Make(21));
    ASSERT_TRUE(meshRenderer && skinned && light && material);
    EXPECT_EQ(meshRenderer, GetRendererFromInstanceId(meshRenderer->GetInstanceID()));
    // A skinned mesh renderer (137) is turned away, because the lookup accepts the exact class 23
    // and not its relatives.
    EXPECT_EQ(nullptr, GetRendererFromInstanceId(skinned->GetInstanceID()));
    EXPECT_EQ(light, GetLightFromInstanceId(light->GetInstanceID()));
    EXPECT_EQ(nullptr, GetLightFromInstanceId(meshRenderer->GetInstanceID()));
    EXPECT_EQ(nullptr, GetTerrainFromInstanceId(light->GetInstanceID()));
    EXPECT_EQ(nullptr, GetLightProbeGroupFromInstanceId(light->GetInstanceID()));
    EXPECT_EQ(skinned, GetObjectFromInstanceId(skinned->GetInstanceID()));
    EXPECT_EQ(nullptr, GetObjectFromInstanceId(0x3ffffff1));
    EXPECT_EQ(meshRenderer, GetRendererFromObject(meshRenderer));
    EXPECT_EQ(nullptr, GetRendererFromObject(skinned));
    EXPECT_EQ(nullptr, GetRendererFromObject(nullptr));

    material->SetGlobalIlluminationFlags(3);
    EXPECT_TRUE(gi::HasRealtimeEmissive(*material));
    EXPECT_TRUE(gi::HasBakedEmissive(*material));
    // The next query leaves out the second argument, which acts as false, so a material with just
    // the realtime bit is refused.
    material->SetGlobalIlluminationFlags(1);
    EXPECT_FALSE(gi::HasBakedEmissive(*material));
    EXPECT_TRUE(gi::HasBakedEmissive(*material, true));
}

TEST_F(GIObjectLookupTest, MaterialsOfARenderer)
{
    Renderer* renderer = static_cast<Renderer*>(Make(23));
    Orvel::Material* a = static_cast<Orvel::Material*>(Make(21));
    Orvel::Material* b = static_cast<Orvel::Material*>(Make(21));
    // Slot 1 is empty and a fills two slots: the empty one is skipped and the repeat is kept, so 3
    // are added behind the b already in the array.
    renderer->SetMaterialCount(4);
    renderer->SetMaterial(a, 0);
    renderer->SetMaterial(PPtr<Orvel::Material>(), 1);
    renderer->SetMaterial(b, 2);
    renderer->SetMaterial(a, 3);
    dynamic_array<Orvel::Material*> materials;
    materials.push_back(b);
    EXPECT_EQ(3, gi::GetMaterials(renderer, materials));
    ASSERT_EQ(4u, materials.size()) << "appended, not cleared";
    EXPECT_EQ(a, materials[1]);
    EXPECT_EQ(b, materials[2]);
    EXPECT_EQ(a, materials[3]);
    EXPECT_EQ(0, gi::GetMaterials((Renderer*)nullptr, materials));
    EXPECT_EQ(nullptr, GetMeshFromObject(renderer)) << "no mesh yet";
    EXPECT_EQ(nullptr, GetMeshFromObject(a));
}

TEST(EnlightenHelpers, ChannelsToBytes)
{
    // Values are clamped to 0..1, scaled by 255 and rounded: 0.25 gives 63.75 and so 64, 0.75
    // gives 191.25 and so 191. NaN has to end as 0.
    const struct
    {
        float value;
        int byte;
    } cases[] = { { 2.0f, 255 }, { -0.5f, 0 }, { 0.25f, 64 }, { 0.75f, 191 }, { 1.0f, 255 }, { 0.5f, 128 }, { NAN, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(c.byte, ChannelToByte(c.value)) << c.value;
}

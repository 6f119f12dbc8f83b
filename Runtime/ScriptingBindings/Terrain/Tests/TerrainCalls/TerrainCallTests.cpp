// The terrain asset's, terrain component's and terrain collider's calls as
// scripts make them: registration in table order, the height arrays with their
// argument tests (before and after the object test), the null tests, the
// component's heights and the static calls with and without a manager.

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Terrain/TerrainScriptingClasses.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/SplatDatabase.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/TerrainPhysics/TerrainCollider.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"

namespace
{
// The recorder reports each call as "type::method", so the expected lists are built in that same
// form. The order of the input is kept, because the comparisons below are on whole vectors and so
// check order as well as content.
std::vector<std::string> Prefixed(const char* type, const std::vector<const char*>& methods)
{
    std::vector<std::string> out;
    for (const char* m : methods)
        out.push_back(std::string(type) + "::" + m);
    return out;
}

/// The first count names and the rest.
std::pair<std::vector<std::string>, std::vector<std::string> > Split(const std::vector<std::string>& names, size_t count)
{
    // The clamp keeps both iterator ranges valid when fewer names were recorded than asked for.
    // With 40 names and a count of 59, at is 40 and the second half is empty, so the caller's
    // comparison fails with a readable difference and does not walk past the end.
    const size_t at = std::min(count, names.size());
    return {std::vector<std::string>(names.begin(), names.begin() + (long)at),
            std::vector<std::string>(names.begin() + (long)at, names.end())};
}

// Vector equality makes a missing, extra, repeated or moved name fail here, so a call added to one
// of the binding tables needs its name at the same place in these lists. The terrain group
// registers two types in one run: 59 Terrain names, then 3 Tree names, which gives the total of
// 62.
TEST(TerrainCallRegistration, EachGroupRegistersItsNamesOnceInTableOrder)
{
    EXPECT_EQ(Prefixed("OrvelEngine.TerrainData",
                       {"Internal_Create", "HasUser", "AddUser", "RemoveUser", "get_heightmapWidth", "get_heightmapHeight", "get_heightmapResolution", "set_heightmapResolution",
                        "INTERNAL_get_heightmapScale", "INTERNAL_get_size", "INTERNAL_set_size", "get_thickness",
                        "set_thickness", "GetHeight", "GetInterpolatedHeight", "GetSteepness",
                        "INTERNAL_CALL_GetInterpolatedNormal", "GetAdjustedSize", "GetHeights", "Internal_SetHeights",
                        "Internal_SetHeightsDelayLOD", "get_wavingGrassStrength",
                        "set_wavingGrassStrength", "get_wavingGrassAmount", "set_wavingGrassAmount",
                        "get_wavingGrassSpeed", "set_wavingGrassSpeed", "INTERNAL_get_wavingGrassTint",
                        "INTERNAL_set_wavingGrassTint", "get_detailWidth", "get_detailHeight", "get_detailResolution",
                        "get_detailResolutionPerPatch", "SetDetailResolution", "ResetDirtyDetails", "RefreshPrototypes",
                        "get_detailPrototypes", "set_detailPrototypes", "GetSupportedLayers", "GetDetailLayer",
                        "Internal_SetDetailLayer", "get_treeInstances", "set_treeInstances",
                        "INTERNAL_CALL_GetTreeInstance", "INTERNAL_CALL_SetTreeInstance", "get_treeInstanceCount",
                        "get_treePrototypes", "set_treePrototypes", "RemoveTreePrototype", "RemoveDetailPrototype",
                        "RecalculateTreePositions", "NeedUpgradeScaledTreePrototypes", "UpgradeScaledTreePrototype",
                        "get_alphamapLayers", "GetAlphamaps", "Internal_SetAlphamaps", "get_alphamapResolution",
                        "get_alphamapWidth", "get_alphamapHeight", "set_alphamapResolution", "get_baseMapResolution",
                        "set_baseMapResolution", "RecalculateBasemapIfDirty", "SetBasemapDirty", "GetAlphamapTexture",
                        "get_alphamapTextureCount", "get_splatPrototypes", "set_splatPrototypes", "AddTree",
                        "INTERNAL_CALL_RemoveTrees"}),
              registrationtests::RecordRegistration(&ExportTerrainDataBindings));
    EXPECT_EQ(Prefixed("OrvelEngine.Terrain",
                       {"get_editorRenderFlags", "set_editorRenderFlags", "get_terrainData", "set_terrainData",
                        "get_treeDistance", "set_treeDistance", "get_treeBillboardDistance", "set_treeBillboardDistance",
                        "get_treeCrossFadeLength", "set_treeCrossFadeLength", "get_treeMaximumFullLODCount",
                        "set_treeMaximumFullLODCount", "get_detailObjectDistance", "set_detailObjectDistance",
                        "get_heightmapPixelError", "set_heightmapPixelError", "get_heightmapMaximumLOD",
                        "set_heightmapMaximumLOD", "get_basemapDistance", "set_basemapDistance",
                        "get_collectDetailPatches", "set_collectDetailPatches", "get_castShadows", "set_castShadows",
                        "get_reflectionProbeUsage", "set_reflectionProbeUsage", "get_drawHeightmap", "set_drawHeightmap",
                        "get_drawTreesAndFoliage", "set_drawTreesAndFoliage", "get_legacyShininess", "get_materialType",
                        "get_detailObjectDensity", "set_detailObjectDensity", "get_lightmapIndex",
                        "get_realtimeLightmapIndex", "set_lightmapIndex", "set_realtimeLightmapIndex",
                        "INTERNAL_get_lightmapScaleOffset", "INTERNAL_get_realtimeLightmapScaleOffset",
                        "INTERNAL_set_lightmapScaleOffset", "INTERNAL_set_realtimeLightmapScaleOffset",
                        "GetClosestReflectionProbesInternal", "set_materialType", "get_materialTemplate",
                        "set_materialTemplate", "INTERNAL_get_legacySpecular", "INTERNAL_set_legacySpecular",
                        "set_legacyShininess", "INTERNAL_CALL_SampleHeight", "ApplyDelayedHeightmapModification",
                        "INTERNAL_CALL_AddTreeInstance", "SetNeighbors", "INTERNAL_CALL_GetPosition", "Flush",
                        "INTERNAL_CALL_RemoveTrees", "get_activeTerrain", "get_activeTerrains", "CreateTerrainGameObject"}),
              Split(registrationtests::RecordRegistration(&ExportTerrainsBindings), 59).first);
    // The split at 59 is the length of the Terrain list above. When a Terrain call is added or
    // removed, this number and the total of 62 have to change with it, or Tree names end up in the
    // wrong half.
    EXPECT_EQ(Prefixed("OrvelEngine.Tree", {"get_data", "set_data", "get_hasSpeedTreeWind"}),
              Split(registrationtests::RecordRegistration(&ExportTerrainsBindings), 59).second);
    EXPECT_EQ(70u, registrationtests::RecordRegistration(&ExportTerrainDataBindings).size());
    EXPECT_EQ(62u, registrationtests::RecordRegistration(&ExportTerrainsBindings).size());
    EXPECT_EQ(Prefixed("OrvelEngine.TerrainCollider", {"get_terrainData", "set_terrainData"}),
              registrationtests::RecordRegistration(&ExportTerrainPhysicsBindings));
}

// Runs each test with a recording graphics device and both terrain modules started on top of the
// physics fixture. The helpers build assets of a known size and wrap the script calls that several
// tests share. Engine makes the call by class and method name: a call on an instance gets its
// wrapper as self, while the INTERNAL_CALL_ entries take the wrapper as their first argument.
class TerrainCallTest : public PhysicsCallFakeTest
{
protected:
    // The device is installed before the terrain modules start, so that it is there for whatever
    // they create. The terrain manager is read before the terrain module starts, since TearDown
    // has to put back the one from before this test.
    void SetUp() override
    {
        PhysicsCallFakeTest::SetUp();
        SetGfxDevice(&m_Device);
        m_PreviousTerrains = GetITerrainManager();
        // The physics module is the base fixture's (started and cleaned up there).
        InitializeModule_Terrain();
        SetupTerrainPhysicsModule();
    }
    // The base fixture is torn down while the terrain modules are still running, then the modules
    // are closed in the reverse of their starting order. The device goes last and is replaced by
    // null, because m_Device is a member of this fixture and a pointer to it would dangle once the
    // fixture is destroyed.
    void TearDown() override
    {
        PhysicsCallFakeTest::TearDown();
        CleanupTerrainPhysicsModule();
        CleanupModule_Terrain();
        SetITerrainManager(m_PreviousTerrains);
        SetGfxDevice(nullptr);
    }

    // Gives a flat asset with easy numbers: 33 samples a side are 32 intervals, so a width of 64
    // puts samples 2 units apart, and a stored height of 1.0 stands for 10 units. The result
    // refers to an engine object, so it must not be used after a test destroys that object.
    TerrainData& NewAsset(int resolution = 33)
    {
        TerrainData& data = *NewObject<TerrainData>(TerrainData::GetClassIDStatic());
        data.GetHeightmap().SetResolution(resolution);
        data.GetHeightmap().SetSize(Vector3f(64, 10, 64));
        return data;
    }

    // Returns the managed message as a copy in UTF-8. A null exception and an exception without a
    // message both give an empty string, so a test that expects "" also has to check the
    // exception's class to know that something was raised.
    static std::string Message(MonoObject* exception)
    {
        if (exception == nullptr)
            return "";
        MonoObject* text = InvokeInstance(exception, "get_Message");
        char* utf8 = text != nullptr ? mono_string_to_utf8((MonoString*)text) : nullptr;
        const std::string result = utf8 != nullptr ? utf8 : "";
        // The string from mono_string_to_utf8 belongs to the caller. It may be freed here only
        // because result already holds its own copy of the characters.
        mono_free(utf8);
        return result;
    }

    /// GetHeights on self: the array, or null with the exception.
    static MonoArray* GetHeights(MonoObject* self, int x, int y, int w, int h, MonoObject** exception)
    {
        // Value arguments are passed to a managed call by address. The parameters of this helper
        // are its own copies and live until the call returns, so taking their addresses is enough.
        return (MonoArray*)Engine("TerrainData", "GetHeights", {&x, &y, &w, &h}, exception, self);
    }

    // Builds a managed float[rows, columns] with one value throughout. Rows come first because the
    // height arrays are indexed [y, x]; callers therefore pass (height, width), the reverse of the
    // order in which the calls take a rectangle.
    static MonoArray* FloatGrid(int rows, int columns, float value)
    {
        MonoArray* array = scripting_array_new_2d(mono_get_single_class(), sizeof(float), (uint32_t)rows, (uint32_t)columns);
        // A two-dimensional managed array is one contiguous block, row after row, so the address
        // of element 0 reaches all rows * columns values.
        float* f = static_cast<float*>(scripting_array_element_ptr(array, 0, sizeof(float)));
        for (int i = 0; i < rows * columns; ++i)
            f[i] = value;
        return array;
    }

private:
    // The device is held by value, so it lives exactly as long as the fixture and is a fresh one
    // for each test.
    RecordingGfxDevice m_Device;
    ITerrainManager* m_PreviousTerrains = nullptr;
};

// Checks the layout of the returned array first, then the rectangles that are refused, and last
// the order of the argument tests relative to the object test.
TEST_F(TerrainCallTest, GetHeightsGivesARowPerYAndRefusesRectanglesOutsideTheHeightmap)
{
    TerrainData& data = NewAsset(33);
    std::vector<float> ramp(33 * 33);
    // The heights depend on x alone, which makes a swap of rows and columns visible: element [2,
    // 5] has to be 5/64, about 0.078, whereas a transposed array would give 2/64, about 0.031.
    // Dividing by 64 keeps the ramp between 0 and 0.5.
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            ramp[x + y * 33] = (float)x / 64.0f;
    data.GetHeightmap().SetHeights(0, 0, 33, 33, ramp.data(), false);
    MonoObject* self = Wrap(&data);
    MonoObject* exception = nullptr;
    MonoArray* all = GetHeights(self, 0, 0, 33, 33, &exception);
    ASSERT_EQ(nullptr, exception) << Message(exception);
    ASSERT_NE(nullptr, all);
    EXPECT_EQ(2, mono_class_get_rank(mono_object_get_class((MonoObject*)all)));
    EXPECT_EQ(33u * 33u, mono_array_length(all));
    const float* values = static_cast<const float*>(scripting_array_element_ptr(all, 0, sizeof(float)));
    // The tolerance of 1e-4 is far below the 1/64 step between neighbouring columns, so reading
    // one column off still fails.
    EXPECT_NEAR(5.0f / 64.0f, values[2 * 33 + 5], 1e-4f);  // [y 2, x 5]

    // The full 33 x 33 rectangle at the origin was accepted above, so moving it by one sample,
    // where 1 + 33 = 34 exceeds 33, is the smallest overrun in each direction. The others have a
    // negative corner or a negative width.
    const struct { int x, y, w, h; } refused[] = {{1, 0, 33, 33}, {0, 1, 33, 33}, {-1, 0, 1, 1}, {0, -1, 1, 1}, {5, 5, -2, 1}};
    for (const auto& r : refused)
    {
        EXPECT_EQ(nullptr, GetHeights(self, r.x, r.y, r.w, r.h, &exception)) << r.x << " " << r.y << " " << r.w << " " << r.h;
        EXPECT_EQ("ArgumentException", ExceptionClass(exception));
        EXPECT_EQ("Trying to access out-of-bounds terrain height information.", Message(exception));
    }
    // The signs are tested before the object; the bounds after it.
    DestroySingleObject(&data);
    GetHeights(self, -1, 0, 1, 1, &exception);
    EXPECT_EQ("ArgumentException", ExceptionClass(exception));
    // This rectangle has no negative value, so the call gets as far as looking for the native
    // object, which is gone, and raises the other exception.
    GetHeights(self, 0, 0, 1, 1, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
}

// Values cross in both directions here. Single results come back boxed and are unboxed, while
// vectors are written through a pointer that the caller supplies as the last argument.
TEST_F(TerrainCallTest, TheHeightmapsSizeThicknessAndSurfaceReachScripts)
{
    TerrainData& data = NewAsset(33);
    MonoObject* self = Wrap(&data);
    EXPECT_EQ(33, Unbox<int>(Engine("TerrainData", "get_heightmapResolution", {}, self)));
    float thickness = 4.0f;
    Engine("TerrainData", "set_thickness", {&thickness}, self);
    EXPECT_EQ(4.0f, data.GetHeightmap().GetThickness());
    EXPECT_EQ(4.0f, Unbox<float>(Engine("TerrainData", "get_thickness", {}, self)));
    int size = 100;
    // Called without a self, since it needs no asset. The size goes up to the next power of two
    // plus one: 65 is too small for 100, so the answer is 128 + 1 = 129.
    EXPECT_EQ(129, Unbox<int>(Engine("TerrainData", "GetAdjustedSize", {&size})));
    float x = 0.5f, y = 0.5f;
    // The new heightmap is flat, so the slope in the middle is exactly 0 and the normal read below
    // points straight up.
    EXPECT_EQ(0.0f, Unbox<float>(Engine("TerrainData", "GetSteepness", {&x, &y}, self)));
    Vector3f normal;
    Engine("TerrainData", "INTERNAL_CALL_GetInterpolatedNormal", {self, &x, &y, &normal});
    EXPECT_EQ(Vector3f(0, 1, 0), normal);
    Vector3f scale;
    Engine("TerrainData", "INTERNAL_get_heightmapScale", {&scale}, self);
    // The scale is the distance between samples along x and z, 64 / (33 - 1) = 2, with the full
    // height of 10 in the middle.
    EXPECT_EQ(Vector3f(2, 10, 2), scale);
}

// Covers the size of the detail grid, including its upper limit, and the grass values, which are
// stored without any range check. The same calls are then made on the destroyed asset.
TEST_F(TerrainCallTest, DetailSizesAgreeAndTheGrassValuesAreStoredAsGiven)
{
    TerrainData& data = NewAsset(33);
    MonoObject* self = Wrap(&data);
    int resolution = 100, perPatch = 16;
    Engine("TerrainData", "SetDetailResolution", {&resolution, &perPatch}, self);
    const DetailDatabase& details = data.GetDetailDatabase();
    // The expected size is taken from the grid itself, patches a side times samples a side, and
    // not from the request: 100 is not a multiple of 16, so the two need not be equal.
    const int expected = details.GetPatchCount() * details.GetPatchSamples();
    EXPECT_GT(expected, 0);
    for (const char* getter : {"get_detailWidth", "get_detailHeight", "get_detailResolution"})
        EXPECT_EQ(expected, Unbox<int>(Engine("TerrainData", getter, {}, self))) << getter;
    EXPECT_EQ(details.GetPatchSamples(), Unbox<int>(Engine("TerrainData", "get_detailResolutionPerPatch", {}, self)));

    // A patch grid of 10^8 patches (8 GB) is no grid: at most 1024 a side.
    resolution = 2000000000;
    perPatch = 8;
    Engine("TerrainData", "SetDetailResolution", {&resolution, &perPatch}, self);
    EXPECT_EQ(1024, details.GetPatchCount());
    // The limit applies to the patches, not to the samples in each, so scripts read back 1024 * 8
    // = 8192 and not the two thousand million they asked for.
    EXPECT_EQ(1024 * 8, Unbox<int>(Engine("TerrainData", "get_detailResolution", {}, self)));
    resolution = 100;
    perPatch = 16;
    // Returns to a small grid, so that the calls further down do not work on 1024 x 1024 patches.
    Engine("TerrainData", "SetDetailResolution", {&resolution, &perPatch}, self);

    // Out-of-range values are kept: these fields are not checked on the way in.
    const struct { const char* name; float value; } grass[] = {
        {"wavingGrassStrength", -2.0f}, {"wavingGrassAmount", 7.5f}, {"wavingGrassSpeed", 0.0f}};
    // The accessor names are put together from the field's name. The temporary string they come
    // from lives until the end of the full expression, which covers the whole call.
    for (const auto& g : grass)
    {
        float value = g.value;
        Engine("TerrainData", (std::string("set_") + g.name).c_str(), {&value}, self);
        EXPECT_EQ(g.value, Unbox<float>(Engine("TerrainData", (std::string("get_") + g.name).c_str(), {}, self))) << g.name;
    }
    // A getter and setter that agreed with each other but used the wrong place would pass the loop
    // above. Reading the native fields shows that the values arrived in the detail database.
    EXPECT_EQ(-2.0f, details.m_WavingGrassStrength);
    EXPECT_EQ(7.5f, details.m_WavingGrassAmount);
    ColorRGBAf tint(0.1f, 0.2f, 0.3f, 0.4f), read;
    Engine("TerrainData", "INTERNAL_set_wavingGrassTint", {&tint}, self);
    Engine("TerrainData", "INTERNAL_get_wavingGrassTint", {&read}, self);
    EXPECT_EQ(tint, read);
    Engine("TerrainData", "ResetDirtyDetails", {}, self);
    Engine("TerrainData", "RefreshPrototypes", {}, self);

    DestroySingleObject(&data);
    // The wrapper in self outlives the native asset. Each of these calls has to notice that and
    // raise, whether it reads a value or only triggers work.
    for (const char* call : {"get_detailWidth", "get_wavingGrassSpeed", "ResetDirtyDetails", "RefreshPrototypes"})
    {
        MonoObject* exception = nullptr;
        Engine("TerrainData", call, {}, &exception, self);
        EXPECT_EQ("NullReferenceException", ExceptionClass(exception)) << call;
    }
}

// Follows detail prototypes from native storage to managed objects and back, then shows that a
// null element leaves the stored list unchanged while a null array empties it.
TEST_F(TerrainCallTest, DetailPrototypesTravelAsManagedRecordsWithoutTheirLightmapFactor)
{
    TerrainData& data = NewAsset(33);
    Orvel::GameObject& mesh = NewGameObject("Grass mesh");
    std::vector<DetailPrototype> stored(2);
    stored[0].prototype = PPtr<Orvel::GameObject>(&mesh);
    stored[0].usePrototypeMesh = 1;
    stored[0].minWidth = 3.0f;
    stored[1].renderMode = kDetailRenderBillboard;
    stored[1].healthyColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    stored[1].noiseSpread = 4.0f;
    // 0.3 differs from the factor of 1 that new records carry, so its loss on the way back can be
    // seen further down.
    for (DetailPrototype& p : stored)
        p.lightmapFactor = 0.3f;
    data.GetDetailDatabase().SetDetailPrototypes(stored);
    MonoObject* self = Wrap(&data);

    MonoArray* array = (MonoArray*)Engine("TerrainData", "get_detailPrototypes", {}, self);
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(2u, mono_array_length(array));
    EXPECT_EQ(GetTerrainScriptingClasses().detailPrototype, mono_class_get_element_class(mono_object_get_class((MonoObject*)array)));
    MonoDetailPrototype first, second;
    // Each array element is a reference to a managed object whose fields start right after the
    // object header. Copying from there into MonoDetailPrototype works only while that struct has
    // the managed class's fields in the same order and sizes.
    std::memcpy(&first, (char*)mono_array_get(array, MonoObject*, 0) + kScriptingObjectHeaderSize, sizeof(first));
    std::memcpy(&second, (char*)mono_array_get(array, MonoObject*, 1) + kScriptingObjectHeaderSize, sizeof(second));
    // Comparing pointers is enough, because wrapping the same native object again gives the same
    // managed wrapper.
    EXPECT_EQ(Wrap(&mesh), first.prototype);
    EXPECT_EQ(nullptr, first.prototypeTexture);
    EXPECT_EQ(1, first.usePrototypeMesh);
    EXPECT_EQ(3.0f, first.minWidth);
    EXPECT_EQ(kDetailRenderBillboard, second.renderMode);
    EXPECT_EQ(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), second.healthyColor);
    EXPECT_EQ(4.0f, second.noiseSpread);

    // Back again: the same values, a light-map factor of 1 everywhere.
    Engine("TerrainData", "set_detailPrototypes", {array}, self);
    const std::vector<DetailPrototype>& back = data.GetDetailDatabase().GetDetailPrototypes();
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(mesh.GetInstanceID(), back[0].prototype.GetInstanceID());
    // The managed reference was null, and a null wrapper becomes instance ID 0.
    EXPECT_EQ(0, back[0].prototypeTexture.GetInstanceID());
    EXPECT_EQ(3.0f, back[0].minWidth);
    EXPECT_EQ(4.0f, back[1].noiseSpread);
    // The managed record has no place for the factor and the conversion leaves the destination's
    // own value alone. The 0.3 stored at the start is therefore gone, and the newly built entries
    // keep their initial 1.
    for (const DetailPrototype& p : back)
        EXPECT_EQ(1.0f, p.lightmapFactor);

    // A null element: its index in the message, the prototypes as they were.
    mono_array_setref(array, 1, nullptr);
    // Element 0 is altered as well, with the default maximum width of the other prototype. If the
    // setter stored elements one by one before it met the null, the first minimum width would no
    // longer have to be the 3 that is checked below.
    std::memcpy((char*)mono_array_get(array, MonoObject*, 0) + offsetof(MonoDetailPrototype, minWidth) + kScriptingObjectHeaderSize,
                &stored[1].maxWidth, sizeof(float));
    MonoObject* exception = nullptr;
    Engine("TerrainData", "set_detailPrototypes", {array}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("Element 1 is null", Message(exception));
    ASSERT_EQ(2u, data.GetDetailDatabase().GetDetailPrototypes().size());
    EXPECT_EQ(3.0f, data.GetDetailDatabase().GetDetailPrototypes()[0].minWidth);

    // A null array clears them; an empty asset gives an empty array.
    Engine("TerrainData", "set_detailPrototypes", {nullptr}, &exception, self);
    // The variable still held the exception of the refused call, so this also relies on Engine
    // writing null to it when a call succeeds.
    EXPECT_EQ(nullptr, exception);
    EXPECT_TRUE(data.GetDetailDatabase().GetDetailPrototypes().empty());
    MonoArray* none = (MonoArray*)Engine("TerrainData", "get_detailPrototypes", {}, self);
    // No prototypes means an array of length 0, never null, so a script can loop over the result
    // without a test.
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, mono_array_length(none));
}

// Checks that the lookup finds the right classes and that clearing and filling the table again
// leads to the same ones.
TEST_F(TerrainCallTest, TheScriptingClassTableFindsItsFiveClassesAgainAfterAClear)
{
    // This has to be a copy. GetTerrainScriptingClasses returns a reference to the shared table,
    // so holding that reference would make the comparisons at the end compare the table with
    // itself.
    const TerrainScriptingClasses before = GetTerrainScriptingClasses();
    // The names are in the order of the pointers in found, and the loops below pair the two arrays
    // by index, so a class added to one must be added at the same place in the other.
    const char* const names[] = {"DetailPrototype", "SplatPrototype", "Terrain", "TreeInstance", "TreePrototype"};
    MonoClass* const found[] = {before.detailPrototype, before.splatPrototype, before.terrain, before.treeInstance,
                                before.treePrototype};
    for (size_t i = 0; i < 5; ++i)
    {
        // Each class is optional in the table, so the name is read only when there is a class. The
        // loop after this one then reports every missing class by its name.
        if (found[i] != nullptr)
        {
            EXPECT_STREQ(names[i], mono_class_get_name(found[i]));
        }
    }
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NE(nullptr, found[i]) << names[i];
    CleanupTerrainScriptingClasses();
    // The table is filled again right away, which also leaves it ready for whatever runs later in
    // the same process.
    InitializeTerrainScriptingClasses();
    EXPECT_EQ(before.detailPrototype, GetTerrainScriptingClasses().detailPrototype);
    EXPECT_EQ(before.terrain, GetTerrainScriptingClasses().terrain);
}

// Writes one block into layer 1 and reads it back whole, through the list of supported layers, and
// through a rectangle that runs off the terrain. The limits on the sizes a script may ask for come
// last.
TEST_F(TerrainCallTest, DetailLayersAreZeroWhereAbsentAndReadBackWhatWasWritten)
{
    TerrainData& data = NewAsset(33);
    DetailDatabase& details = data.GetDetailDatabase();
    // 32 samples with 8 to a patch make 4 patches a side, with patch borders at 8, 16 and 24. The
    // two prototypes set next are what makes layers 0 and 1 exist.
    details.SetDetailResolution(32, 8);
    details.SetDetailPrototypes(std::vector<DetailPrototype>(2));
    MonoObject* self = Wrap(&data);
    MonoObject* exception = nullptr;
    // The arguments are taken by value so that their addresses can be handed on. Every call goes
    // through the exception variable captured by reference, so a test of it always concerns the
    // latest call.
    auto layer = [&](int x, int y, int w, int h, int index) {
        return (MonoArray*)Engine("TerrainData", "GetDetailLayer", {&x, &y, &w, &h, &index}, &exception, self);
    };
    // Gives direct access to the array's ints, row after row. The pointer leads into the managed
    // array and carries no length, so each use below supplies the count itself.
    auto cells = [](MonoArray* array) { return static_cast<int*>(scripting_array_element_ptr(array, 0, sizeof(int))); };

    MonoArray* absent = layer(2, 3, 10, 6, 1);
    ASSERT_EQ(nullptr, exception) << Message(exception);
    EXPECT_EQ(2, mono_class_get_rank(mono_object_get_class((MonoObject*)absent)));
    ASSERT_EQ(60u, mono_array_length(absent));
    EXPECT_EQ(std::vector<int>(60, 0), std::vector<int>(cells(absent), cells(absent) + 60));
    // The block covers columns 6 to 9 and rows 5 to 7. Columns 6 and 7 lie in the first patch and
    // 8 and 9 in the next, so one write has to touch two patches.
    int x = 6, y = 5, w = 4, h = 3, index = 1;
    // A layer counts as supported in a rectangle only once it has something there, so before the
    // first write the list is empty although two prototypes exist.
    EXPECT_EQ(0u, mono_array_length((MonoArray*)Engine("TerrainData", "GetSupportedLayers", {&x, &y, &w, &h}, self)));

    // A 4 x 3 block across a patch border, values past a byte clamped.
    MonoArray* block = scripting_array_new_2d(mono_get_int32_class(), sizeof(int), 3, 4);
    // The rows of the block become 1 to 4, 5 to 8, and 9, 10, 11, 400. All values differ, so a
    // cell that lands in the wrong place shows.
    for (int i = 0; i < 12; ++i)
        cells(block)[i] = i == 11 ? 400 : i + 1;
    Engine("TerrainData", "Internal_SetDetailLayer", {&x, &y, &w, &h, &index, block}, &exception, self);
    ASSERT_EQ(nullptr, exception) << Message(exception);
    MonoArray* read = layer(x, y, w, h, index);
    std::vector<int> expected(12);
    // Only the last cell changes on the way: 400 does not fit in a byte and is stored as 255.
    for (int i = 0; i < 12; ++i)
        expected[i] = i == 11 ? 255 : i + 1;
    EXPECT_EQ(expected, std::vector<int>(cells(read), cells(read) + 12));
    MonoArray* supported = (MonoArray*)Engine("TerrainData", "GetSupportedLayers", {&x, &y, &w, &h}, self);
    ASSERT_EQ(1u, mono_array_length(supported));
    EXPECT_EQ(1, cells(supported)[0]);
    // Layer 0 shares the rectangle but was never written, so it has to be all zero still.
    EXPECT_EQ(std::vector<int>(12, 0), [&] { MonoArray* other = layer(x, y, w, h, 0); return std::vector<int>(cells(other), cells(other) + 12); }());

    // A rectangle partly past the edge: the cells inside read, the rest zero.
    MonoArray* edge = layer(8, 6, 1000, 2, index);
    ASSERT_EQ(nullptr, exception) << Message(exception);
    ASSERT_EQ(2000u, mono_array_length(edge));
    // The rectangle starts at x 8, y 6, so its first row begins with the third and fourth cells of
    // the block's second row, 7 and 8. Its second row starts at index 1000 and begins with 11 and
    // the clamped 255. The remaining cells were either never written or lie beyond column 31.
    std::vector<int> edgeExpected(2000, 0);
    edgeExpected[0] = 7;
    edgeExpected[1] = 8;
    edgeExpected[1000] = 11;
    edgeExpected[1001] = 255;
    EXPECT_EQ(edgeExpected, std::vector<int>(cells(edge), cells(edge) + 2000));

    // Refused: a negative size before the object, a side longer than the
    // detail layers hold (their resolution, at least one patch of 1000 cells)
    // as a negative one, and an array of the wrong length after it.
    const struct { int w, h; } refusedSizes[] = {{-1, 2}, {2, -1}, {1001, 1}, {1, 1001}, {30000, 30000}, {INT_MAX, INT_MAX}};
    // Each side is tested by itself, so the refusal does not depend on a product that could
    // overflow. With 32 samples the limit is 1000 a side: a width of 1000 was accepted above and
    // 1001 is the first one refused.
    for (const auto& n : refusedSizes)
    {
        EXPECT_EQ(nullptr, layer(0, 0, n.w, n.h, 0));
        EXPECT_EQ("OverflowException", ExceptionClass(exception)) << n.w << " x " << n.h;
    }
    // A terrain whose detail resolution is larger answers as far as it reaches.
    details.SetDetailResolution(2048, 8);
    // With 2048 samples the limit follows the resolution instead of the minimum of 1000, so a
    // whole row can be read at once and 2049 is one too many.
    MonoArray* fullRow = layer(0, 0, 2048, 1, 0);
    ASSERT_EQ(nullptr, exception) << Message(exception);
    EXPECT_EQ(2048u, mono_array_length(fullRow));
    EXPECT_EQ(nullptr, layer(0, 0, 2049, 1, 0));
    EXPECT_EQ("OverflowException", ExceptionClass(exception));
    int wide = 5;
    // 5 x 3 asks for 15 cells and the block has 12, so the length test refuses the call.
    Engine("TerrainData", "Internal_SetDetailLayer", {&x, &y, &wide, &h, &index, block}, &exception, self);
    EXPECT_EQ("ArgumentException", ExceptionClass(exception));
    DestroySingleObject(&data);
    // The details reference died with the asset, so from here on only the wrapper is used. The
    // negative width is reported before the missing object, and the valid 1 x 1 after it reaches
    // the object test.
    layer(0, 0, -1, 1, 0);
    EXPECT_EQ("OverflowException", ExceptionClass(exception));
    layer(0, 0, 1, 1, 0);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
}

// One valid write and four that are refused because the array and the rectangle do not agree.
TEST_F(TerrainCallTest, SetHeightsTakesExactlyTheRectanglesSamplesAndRaysSeeThem)
{
    TerrainData& data = NewAsset(33);
    MonoObject* self = Wrap(&data);
    MonoObject* exception = nullptr;
    int x = 4, y = 6, w = 3, h = 2;
    // The grid is built as height by width, 2 rows of 3, to match the [y, x] order that the call
    // reads.
    MonoArray* grid = FloatGrid(h, w, 0.5f);
    Engine("TerrainData", "Internal_SetHeights", {&x, &y, &w, &h, grid}, &exception, self);
    ASSERT_EQ(nullptr, exception) << Message(exception);
    // Sample (6, 7) is the last corner of the rectangle, which covers columns 4 to 6 and rows 6 to
    // 7. A stored 0.5 times the height of 10 gives 5, and its neighbour in column 7 has to stay at
    // 0.
    EXPECT_NEAR(5.0f, data.GetHeightmap().GetHeight(6, 7), 1e-3f);
    EXPECT_NEAR(0.0f, data.GetHeightmap().GetHeight(7, 7), 1e-6f);

    // The grid has 6 values. 3 x 3 needs more and 2 x 2 fewer, and both are refused, so a longer
    // array is not cut down to fit. For -3 x -2 the product is 6 as well, which is why the signs
    // need a test of their own. A null array cannot even fill 1 x 1.
    const struct { int w, h; MonoArray* array; } wrong[] = {{3, 3, grid}, {2, 2, grid}, {-3, -2, grid}, {1, 1, nullptr}};
    for (const auto& c : wrong)
    {
        int cw = c.w, ch = c.h;
        Engine("TerrainData", "Internal_SetHeights", {&x, &y, &cw, &ch, c.array}, &exception, self);
        EXPECT_EQ("ArgumentException", ExceptionClass(exception)) << c.w << " x " << c.h;
        EXPECT_EQ("The array's length does not match the rectangle.", Message(exception));
    }
    EXPECT_NEAR(0.0f, data.GetHeightmap().GetHeight(7, 7), 1e-6f);
}

// Looks at a terrain component through its wrapper, then at the static calls, which answer from
// the installed terrain manager and need to cope when there is none.
TEST_F(TerrainCallTest, TheComponentSamplesItsAssetAndTheStaticCallsFollowTheManager)
{
    TerrainData& data = NewAsset(33);
    std::vector<float> flat(33 * 33, 0.25f);
    data.GetHeightmap().SetHeights(0, 0, 33, 33, flat.data(), false);
    Orvel::GameObject& go = NewGameObject("Terrain");
    // The terrain is moved off the origin so that the sampling below has to deal with a position.
    // The asset is flat at 0.25 * 10 = 2.5, so any point over the terrain gives the same height.
    go.GetComponentTransform().SetPosition(Vector3f(1, 2, 3));
    Terrain& terrain = *static_cast<Terrain*>(AddComponentUnchecked(go, Terrain::GetClassIDStatic(), nullptr, nullptr));
    terrain.SetTerrainData(PPtr<TerrainData>(&data));
    MonoObject* self = Wrap(&terrain);
    EXPECT_EQ(Wrap(&data), Engine("Terrain", "get_terrainData", {}, self));
    Vector3f at(10, 100, 10);
    // The result is the height above the terrain's own base: neither the terrain's y of 2 nor the
    // point's y of 100 goes into it.
    EXPECT_NEAR(2.5f, Unbox<float>(Engine("Terrain", "INTERNAL_CALL_SampleHeight", {self, &at})), 1e-3f);
    EXPECT_EQ(self, Engine("Terrain", "get_activeTerrain"));
    MonoArray* active = (MonoArray*)Engine("Terrain", "get_activeTerrains");
    ASSERT_NE(nullptr, active);
    ASSERT_EQ(1u, mono_array_length(active));
    // The array holds the existing wrapper of the component, not a new one, so scripts can compare
    // the entries with references they already have.
    EXPECT_EQ(self, mono_array_get(active, MonoObject*, 0));
    // Neighbours by native pointer, a null one allowed; then a flush drops the renderers.
    Engine("Terrain", "SetNeighbors", {nullptr, self, nullptr, nullptr}, self);
    // The terrain is made its own neighbour, passed as the second argument. The component keeps
    // instance IDs and not pointers, so the null given first is stored as 0.
    EXPECT_EQ(terrain.GetInstanceID(), terrain.m_TopNeighbor);
    EXPECT_EQ(0, terrain.m_LeftNeighbor);
    Engine("Terrain", "ApplyDelayedHeightmapModification", {}, self);
    Engine("Terrain", "Flush", {}, self);
    EXPECT_TRUE(terrain.GetRenderers().empty());

    MonoObject* created = Engine("Terrain", "CreateTerrainGameObject", {Wrap(&data)});
    ASSERT_NE(nullptr, created);
    // The call returns a managed wrapper; the native object behind it is needed to inspect the
    // components. The null tests on both are ASSERTs because the steps after them dereference the
    // pointer.
    Orvel::GameObject* made = ReadOnlyScriptingObjectOfType<Orvel::GameObject>(created).GetPtr();
    ASSERT_NE(nullptr, made);
    // This object was made by the script call and not by NewGameObject, so it is handed to the
    // fixture explicitly.
    Track(made);
    // The new object comes with a terrain collider as well as the terrain.
    EXPECT_NE(nullptr, made->QueryComponentImplementation(ClassTraits_TerrainCollider::kClassID));

    ITerrainManager* manager = GetITerrainManager();
    // Without a manager the calls give null or an empty array and do not raise. The checks in
    // between are EXPECTs, which do not leave the function, so the manager is always put back; an
    // ASSERT returning early here would leave TearDown without it.
    SetITerrainManager(nullptr);
    EXPECT_EQ(nullptr, Engine("Terrain", "CreateTerrainGameObject", {Wrap(&data)}));
    EXPECT_EQ(nullptr, Engine("Terrain", "get_activeTerrain"));
    EXPECT_EQ(0u, mono_array_length((MonoArray*)Engine("Terrain", "get_activeTerrains")));
    SetITerrainManager(manager);
}

// Sets each property through scripts and compares both the script's getter and the native field.
// Only the detail density is limited on its way in.
TEST_F(TerrainCallTest, TheComponentsSettingsAreStoredAsGivenExceptTheClampedDensity)
{
    Orvel::GameObject& go = NewGameObject("Terrain");
    Terrain& terrain = *static_cast<Terrain*>(AddComponentUnchecked(go, Terrain::GetClassIDStatic(), nullptr, nullptr));
    MonoObject* self = Wrap(&terrain);
    // Sets a property and returns what its getter then gives, still boxed. value points to the raw
    // argument, whose type has to match the property, since nothing here can check it.
    auto roundTrip = [&](const char* name, void* value) {
        Engine("Terrain", (std::string("set_") + name).c_str(), {value}, self);
        return Engine("Terrain", (std::string("get_") + name).c_str(), {}, self);
    };
    // No range checks: negative distances and counts stay as given.
    const struct { const char* name; float value; const float* field; } floats[] = {
        {"treeDistance", -5.0f, &terrain.m_TreeDistance},
        {"treeBillboardDistance", 12.5f, &terrain.m_TreeBillboardDistance},
        {"treeCrossFadeLength", 0.0f, &terrain.m_TreeCrossFadeLength},
        {"detailObjectDistance", 1e6f, &terrain.m_DetailObjectDistance},
        {"heightmapPixelError", -1.0f, &terrain.m_HeightmapPixelError},
        {"basemapDistance", 333.0f, &terrain.m_SplatMapDistance}};
    // The table is const, while arguments are passed as non-const pointers, so each value is
    // copied into a local first.
    for (const auto& f : floats)
    {
        float value = f.value;
        EXPECT_EQ(f.value, Unbox<float>(roundTrip(f.name, &value))) << f.name;
        EXPECT_EQ(f.value, *f.field) << f.name;
    }
    // The values include a negative count and a render flag of 0. That last one stays in effect
    // for the rest of the test, which is what switches off the drawing checked after the loop.
    const struct { const char* name; int value; const int* field; } ints[] = {
        {"treeMaximumFullLODCount", -3, &terrain.m_TreeMaximumFullLODCount},
        {"heightmapMaximumLOD", 9, &terrain.m_HeightmapMaximumLOD},
        {"reflectionProbeUsage", 3, &terrain.m_ReflectionProbeUsage},
        {"editorRenderFlags", 0, &terrain.m_EditorRenderFlags}};
    for (const auto& i : ints)
    {
        int value = i.value;
        EXPECT_EQ(i.value, Unbox<int>(roundTrip(i.name, &value))) << i.name;
        EXPECT_EQ(i.value, *i.field) << i.name;
    }
    EXPECT_FALSE(terrain.DrawsHeightmap()); // the render flags are off
    const struct { const char* name; const bool* field; } bools[] = {
        {"collectDetailPatches", &terrain.m_CollectDetailPatches}, {"castShadows", &terrain.m_CastShadows},
        {"drawHeightmap", &terrain.m_DrawHeightmap}, {"drawTreesAndFoliage", &terrain.m_DrawTreesAndFoliage}};
    for (const auto& b : bools)
    {
        // A managed bool arrives as a byte, and any byte other than 0 has to count as true. The 2
        // shows that the value is turned into a proper bool and not copied bit for bit.
        for (unsigned char raw : {(unsigned char)0, (unsigned char)2})
        {
            EXPECT_EQ(raw != 0, Unbox<bool>(roundTrip(b.name, &raw))) << b.name << " " << (int)raw;
            EXPECT_EQ(raw != 0, *b.field) << b.name;
        }
    }
    terrain.SetLegacyShininess(0.25f);
    // Compared with the native getter and not with 0.25, so the test makes no claim that the
    // setter keeps the value unrounded.
    EXPECT_EQ(terrain.GetLegacyShininess(), Unbox<float>(Engine("Terrain", "get_legacyShininess", {}, self)));
    terrain.SetMaterialType(Terrain::kMaterialLegacySpecular);
    EXPECT_EQ((int)Terrain::kMaterialLegacySpecular, Unbox<int>(Engine("Terrain", "get_materialType", {}, self)));

    // The density is held between 0 and 1: 0.5 passes unchanged, -1 becomes 0 and 3 becomes 1.
    const struct { float given, stored; } densities[] = {{0.5f, 0.5f}, {-1.0f, 0.0f}, {3.0f, 1.0f}};
    for (const auto& d : densities)
    {
        float value = d.given;
        EXPECT_EQ(d.stored, Unbox<float>(roundTrip("detailObjectDensity", &value))) << d.given;
    }
    // Destroying the game object takes its component with it. The tables above hold pointers to
    // the component's fields, so they must not be read from here on; only the wrapper is still
    // usable.
    DestroyObjectHighLevel(&go, true);
    MonoObject* exception = nullptr;
    Engine("Terrain", "get_treeDistance", {}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
}

// Covers the two light-map slots and the legacy colour, which loses precision because it is stored
// in bytes.
TEST_F(TerrainCallTest, LightmapsReadNoneAsMinusOneAndTheLegacySpecularIsRoundedToBytes)
{
    Orvel::GameObject& go = NewGameObject("Terrain");
    Terrain& terrain = *static_cast<Terrain*>(AddComponentUnchecked(go, Terrain::GetClassIDStatic(), nullptr, nullptr));
    MonoObject* self = Wrap(&terrain);
    for (const char* index : {"lightmapIndex", "realtimeLightmapIndex"})
    {
        EXPECT_EQ(-1, Unbox<int>(Engine("Terrain", (std::string("get_") + index).c_str(), {}, self))) << index;
        int value = 3;
        Engine("Terrain", (std::string("set_") + index).c_str(), {&value}, self);
        EXPECT_EQ(3, Unbox<int>(Engine("Terrain", (std::string("get_") + index).c_str(), {}, self))) << index;
    }
    // Slot 0 is the one behind lightmapIndex; slot 1 belongs to the realtime light map, as the
    // table below pairs them.
    EXPECT_EQ(3, terrain.GetLightmapIndex(0));
    const struct { const char* set; const char* get; int type; } offsets[] = {
        {"INTERNAL_set_lightmapScaleOffset", "INTERNAL_get_lightmapScaleOffset", 0},
        {"INTERNAL_set_realtimeLightmapScaleOffset", "INTERNAL_get_realtimeLightmapScaleOffset", 1}};
    for (const auto& o : offsets)
    {
        // The third value differs between the slots, 0.125 and 1.125, so a call that used the
        // other slot would be noticed. All of these fractions are exact in a float, which allows
        // the comparison for equality.
        Vector4f given(0.5f, 0.25f, 0.125f + o.type, 0.0625f), read;
        Engine("Terrain", o.set, {&given}, self);
        Engine("Terrain", o.get, {&read}, self);
        EXPECT_EQ(given, read) << o.get;
        EXPECT_EQ(given, terrain.GetLightmapST(o.type)) << o.get;
    }

    // Each channel is limited to 0 to 1, multiplied by 255 and rounded to the nearest whole
    // number. -0.5 becomes 0, 0.5 gives 127.5 and becomes 128, 2.0 becomes 255; 0.998 gives 254.49
    // and becomes 254, and 0.001 gives 0.255 and becomes 0.
    const struct { ColorRGBAf given; ColorRGBA32 stored; } speculars[] = {
        {ColorRGBAf(-0.5f, 0.5f, 2.0f, 1.0f), ColorRGBA32(0, 128, 255, 255)},
        {ColorRGBAf(0.0f, 1.0f / 255.0f, 0.998f, 0.001f), ColorRGBA32(0, 1, 254, 0)}};
    for (const auto& c : speculars)
    {
        ColorRGBAf given = c.given, read;
        Engine("Terrain", "INTERNAL_set_legacySpecular", {&given}, self);
        EXPECT_EQ(c.stored, terrain.GetLegacySpecular());
        Engine("Terrain", "INTERNAL_get_legacySpecular", {&read}, self);
        // Scripts read the stored bytes divided by 255 and not the colour they set, so 0.5 comes
        // back as 128 / 255, about 0.502.
        EXPECT_EQ(ColorRGBAf(c.stored.r / 255.0f, c.stored.g / 255.0f, c.stored.b / 255.0f, c.stored.a / 255.0f), read);
    }
    float shininess = 0.75f;
    Engine("Terrain", "set_legacyShininess", {&shininess}, self);
    EXPECT_EQ(terrain.GetLegacyShininess(), Unbox<float>(Engine("Terrain", "get_legacyShininess", {}, self)));
    int type = Terrain::kMaterialLegacyDiffuse;
    Engine("Terrain", "set_materialType", {&type}, self);
    EXPECT_EQ(Terrain::kMaterialLegacyDiffuse, terrain.GetMaterialType());
    Engine("Terrain", "set_materialTemplate", {nullptr}, self);
    // A null material is a valid setting that reads back as null.
    EXPECT_EQ(nullptr, Engine("Terrain", "get_materialTemplate", {}, self));
    MonoObject* exception = nullptr;
    Engine("Terrain", "GetClosestReflectionProbesInternal", {nullptr}, &exception, self);
    // A null list is accepted without an exception.
    EXPECT_EQ(nullptr, exception);
}

// The collider has a shape only while it has an asset, so setting the asset also creates or drops
// the shape.
TEST_F(TerrainCallTest, TheCollidersAssetGoesBothWaysAndANullColliderRaises)
{
    TerrainData& data = NewAsset(33);
    Orvel::GameObject& go = NewGameObject("Terrain");
    TerrainCollider& collider =
        *static_cast<TerrainCollider*>(AddComponentUnchecked(go, ClassTraits_TerrainCollider::kClassID, nullptr, nullptr));
    MonoObject* self = Wrap(&collider);
    EXPECT_EQ(nullptr, Engine("TerrainCollider", "get_terrainData", {}, self));
    Engine("TerrainCollider", "set_terrainData", {Wrap(&data)}, self);
    EXPECT_EQ(&data, collider.GetTerrainData());
    EXPECT_NE(nullptr, collider.m_Shape);
    EXPECT_EQ(Wrap(&data), Engine("TerrainCollider", "get_terrainData", {}, self));
    Engine("TerrainCollider", "set_terrainData", {nullptr}, self);
    EXPECT_EQ(nullptr, collider.GetTerrainData());
    // Taking the asset away has to drop the shape too, or the collider would go on describing a
    // terrain it no longer refers to.
    EXPECT_EQ(nullptr, collider.m_Shape);
    // A destroyed collider behind its wrapper.
    Orvel::GameObject& gone = NewGameObject("Gone");
    // The component has to be wrapped while it is still alive. Once its game object is destroyed,
    // the wrapper is all that is left of it.
    MonoObject* stale = Wrap(AddComponentUnchecked(gone, ClassTraits_TerrainCollider::kClassID, nullptr, nullptr));
    DestroyObjectHighLevel(&gone, true);
    for (const char* call : {"get_terrainData", "set_terrainData"})
    {
        MonoObject* exception = nullptr;
        // The getter takes no argument and the setter takes one. The asset passed is alive, so the
        // exception can only come from the collider.
        std::vector<void*> arguments;
        if (std::string(call) == "set_terrainData")
            arguments.push_back(Wrap(&data));
        Engine("TerrainCollider", call, arguments, &exception, stale);
        EXPECT_EQ("NullReferenceException", ExceptionClass(exception)) << call;
    }
}
// Tree instances cross as raw bytes, both one at a time and as whole arrays. The test covers
// reading, the changes that are allowed and refused, validation of a whole array, and adding and
// removing through the asset and through a terrain.
TEST_F(TerrainCallTest, TreeInstancesTravelAsRawRecordsAndOnlyTheirLooksMayChange)
{
    TerrainData& data = NewAsset(33);
    Orvel::GameObject& prefab = NewGameObject("Tree prefab");
    std::vector<TreePrototype> prototypes(2);
    prototypes[0].prefab = PPtr<Orvel::GameObject>(&prefab);
    prototypes[1].bendFactor = 0.5f;
    TreeDatabase& trees = data.GetTreeDatabase();
    trees.SetTreePrototypes(prototypes);
    TreeInstance first;
    first.position = Vector3f(0.25f, 0.0f, 0.5f);
    first.widthScale = 2.0f;
    first.heightScale = 3.0f;
    first.color = ColorRGBA32(10, 20, 30, 255);
    TreeInstance second = first;
    second.position = Vector3f(0.75f, 0.0f, 0.75f);
    second.index = 1;
    // The instances go straight into the database's own vector, so the later checks on trees look
    // at the same storage that the script calls work on.
    trees.GetInstances() = {first, second};
    MonoObject* self = Wrap(&data);
    MonoObject* exception = nullptr;

    EXPECT_EQ(2, Unbox<int>(Engine("TerrainData", "get_treeInstanceCount", {}, self)));
    MonoArray* all = (MonoArray*)Engine("TerrainData", "get_treeInstances", {}, self);
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(2u, mono_array_length(all));
    EXPECT_EQ(GetTerrainScriptingClasses().treeInstance, mono_class_get_element_class(mono_object_get_class((MonoObject*)all)));
    // The managed array has to match the native records byte for byte. Any difference in field
    // order, size or padding between the two types would break this and the raw copies further
    // down.
    EXPECT_EQ(0, std::memcmp(trees.GetInstances().data(), scripting_array_element_ptr(all, 0, sizeof(TreeInstance)),
                             2 * sizeof(TreeInstance)));

    // Looks may change; the prototype, the position (NaN included) and bad indices are refused.
    int index = 0;
    TreeInstance read;
    // The last argument receives a copy, so changing read would not affect the stored tree.
    Engine("TerrainData", "INTERNAL_CALL_GetTreeInstance", {self, &index, &read});
    EXPECT_EQ(0, std::memcmp(&first, &read, sizeof(TreeInstance)));
    TreeInstance recoloured = first;
    recoloured.color = ColorRGBA32(200, 100, 50, 255);
    recoloured.heightScale = 5.0f;
    Engine("TerrainData", "INTERNAL_CALL_SetTreeInstance", {self, &index, &recoloured});
    EXPECT_EQ(ColorRGBA32(200, 100, 50, 255), trees.GetInstances()[0].color);
    EXPECT_EQ(5.0f, trees.GetInstances()[0].heightScale);
    // The three variants start from the tree as it is now stored, so each differs from it in
    // exactly one respect and only that can be the reason for the refusal.
    TreeInstance moved = recoloured, nanMoved = recoloured, otherPrototype = recoloured;
    moved.position.x += 0.001f;
    // NaN compares unequal to everything, while tests such as "distance greater than a limit" are
    // false for it. The position check has to be one that still refuses it.
    nanMoved.position.y = std::numeric_limits<float>::quiet_NaN();
    otherPrototype.index = 1;
    // Even a shift of 0.001 counts as a move. With two trees stored, -1 and 2 are the nearest
    // indices outside the list on either side.
    const struct { TreeInstance* instance; int index; const char* exception; const char* message; } refused[] = {
        {&moved, 0, "ArgumentException", "Cannot change the tree position."},
        {&nanMoved, 0, "ArgumentException", "Cannot change the tree position."},
        {&otherPrototype, 0, "ArgumentException", "Cannot change the tree prototype."},
        {&recoloured, -1, "IndexOutOfRangeException", "index"},
        {&recoloured, 2, "IndexOutOfRangeException", "index"}};
    for (const auto& r : refused)
    {
        int at = r.index;
        Engine("TerrainData", "INTERNAL_CALL_SetTreeInstance", {self, &at, r.instance}, &exception);
        EXPECT_EQ(r.exception, ExceptionClass(exception)) << r.message << " " << r.index;
        EXPECT_EQ(r.message, Message(exception)) << r.index;
    }
    // After all five refusals the tree is still exactly the recoloured one, so a refused call does
    // not store part of its record.
    EXPECT_EQ(0, std::memcmp(&recoloured, &trees.GetInstances()[0], sizeof(TreeInstance)));
    for (int bad : {-1, 2})
    {
        Engine("TerrainData", "INTERNAL_CALL_GetTreeInstance", {self, &bad, &read}, &exception);
        EXPECT_EQ("IndexOutOfRangeException", ExceptionClass(exception)) << bad;
    }

    // The array back: a raw copy, validated (an instance of no prototype is dropped).
    TreeInstance* elements = static_cast<TreeInstance*>(scripting_array_element_ptr(all, 0, sizeof(TreeInstance)));
    // There are only two prototypes, so index 7 refers to none and the setter drops that tree. The
    // array was fetched before the recolouring, so element 0 still has the old looks and storing
    // it undoes the earlier change.
    elements[1].index = 7;
    Engine("TerrainData", "set_treeInstances", {all}, self);
    ASSERT_EQ(1u, trees.GetInstances().size());
    EXPECT_EQ(0, std::memcmp(&first, &trees.GetInstances()[0], sizeof(TreeInstance)));
    Engine("TerrainData", "set_treeInstances", {nullptr}, &exception, self);
    // Unlike the prototype setters, which take null as an empty list, this one raises and leaves
    // the remaining tree in place.
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ(1u, trees.GetInstances().size());

    // Added and removed by scripts, on the asset and through a terrain.
    TreeInstance added = second;
    Engine("TerrainData", "AddTree", {&added}, self);
    EXPECT_EQ(2u, trees.GetInstances().size());
    // The point holds the x and z of the second tree, both 0.75. The other tree at (0.25, 0.5) is
    // far outside the radius of 0.01.
    Vector2f at(0.75f, 0.75f);
    float radius = 0.01f;
    // -1 stands for every prototype, so only the distance decides which trees go.
    int anyPrototype = -1;
    EXPECT_EQ(1, Unbox<int>(Engine("TerrainData", "INTERNAL_CALL_RemoveTrees", {self, &at, &radius, &anyPrototype})));
    // The call returns the number of trees removed. The first run took the only one in reach, so
    // the same call now finds none.
    EXPECT_EQ(0, Unbox<int>(Engine("TerrainData", "INTERNAL_CALL_RemoveTrees", {self, &at, &radius, &anyPrototype})));
    Orvel::GameObject& go = NewGameObject("Terrain");
    Terrain& terrain = *static_cast<Terrain*>(AddComponentUnchecked(go, Terrain::GetClassIDStatic(), nullptr, nullptr));
    terrain.SetTerrainData(PPtr<TerrainData>(&data));
    MonoObject* component = Wrap(&terrain);
    TreeInstance planted = second;
    Engine("Terrain", "INTERNAL_CALL_AddTreeInstance", {component, &planted});
    EXPECT_EQ(2u, trees.GetInstances().size());
    // The terrain passes both calls on to its asset, so the count changes in the same database as
    // before.
    Engine("Terrain", "INTERNAL_CALL_RemoveTrees", {component, &at, &radius, &anyPrototype});
    EXPECT_EQ(1u, trees.GetInstances().size());
    DestroyObjectHighLevel(&go, true);
    MonoObject* gone = nullptr;
    Engine("Terrain", "INTERNAL_CALL_AddTreeInstance", {component, &planted}, &gone);
    EXPECT_EQ("NullReferenceException", ExceptionClass(gone));
    Engine("Terrain", "INTERNAL_CALL_RemoveTrees", {component, &at, &radius, &anyPrototype}, &gone);
    EXPECT_EQ("NullReferenceException", ExceptionClass(gone));
    // The asset is still alive and still has its tree: calls through the destroyed component raise
    // before they reach it.
    EXPECT_EQ(1u, trees.GetInstances().size());

    DestroySingleObject(&data);
    Engine("TerrainData", "get_treeInstanceCount", {}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    // The index and record would be valid, so the missing asset is the only thing left to complain
    // about. The exception then has an empty message, unlike the ones that name an element.
    Engine("TerrainData", "INTERNAL_CALL_SetTreeInstance", {self, &index, &recoloured}, &exception);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("", Message(exception));
}

// The managed record holds a prefab reference and a bend factor. The order of the list matters,
// because tree instances refer to prototypes by index.
TEST_F(TerrainCallTest, TreePrototypesTravelAsManagedRecordsAndANullElementChangesNothing)
{
    TerrainData& data = NewAsset(33);
    Orvel::GameObject& prefab = NewGameObject("Tree prefab");
    std::vector<TreePrototype> stored(2);
    stored[0].prefab = PPtr<Orvel::GameObject>(&prefab);
    stored[0].bendFactor = 0.25f;
    data.GetTreeDatabase().SetTreePrototypes(stored);
    MonoObject* self = Wrap(&data);
    MonoArray* array = (MonoArray*)Engine("TerrainData", "get_treePrototypes", {}, self);
    ASSERT_NE(nullptr, array);
    ASSERT_EQ(2u, mono_array_length(array));
    EXPECT_EQ(GetTerrainScriptingClasses().treePrototype, mono_class_get_element_class(mono_object_get_class((MonoObject*)array)));
    MonoTreePrototype record;
    std::memcpy(&record, (char*)mono_array_get(array, MonoObject*, 0) + kScriptingObjectHeaderSize, sizeof(record));
    EXPECT_EQ(Wrap(&prefab), record.prefab);
    EXPECT_EQ(0.25f, record.bendFactor);
    std::memcpy(&record, (char*)mono_array_get(array, MonoObject*, 1) + kScriptingObjectHeaderSize, sizeof(record));
    // The second prototype was left at its defaults, which reach scripts as no prefab and a bend
    // factor of 1.
    EXPECT_EQ(nullptr, record.prefab);
    EXPECT_EQ(1.0f, record.bendFactor);

    // Reversed through scripts, then refused with a null element.
    MonoObject* firstElement = mono_array_get(array, MonoObject*, 0);
    // References are stored through mono_array_setref and not by a plain write, so that the
    // garbage collector learns of them.
    mono_array_setref(array, 0, mono_array_get(array, MonoObject*, 1));
    mono_array_setref(array, 1, firstElement);
    Engine("TerrainData", "set_treePrototypes", {array}, self);
    const std::vector<TreePrototype>& back = data.GetTreeDatabase().GetTreePrototypes();
    ASSERT_EQ(2u, back.size());
    EXPECT_EQ(0, back[0].prefab.GetInstanceID());
    EXPECT_EQ(prefab.GetInstanceID(), back[1].prefab.GetInstanceID());
    EXPECT_EQ(0.25f, back[1].bendFactor);
    mono_array_setref(array, 1, nullptr);
    MonoObject* exception = nullptr;
    Engine("TerrainData", "set_treePrototypes", {array}, &exception, self);
    // The null sits at index 1, after a valid element, so the checks below show that nothing from
    // the array was stored before it was noticed.
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
    EXPECT_EQ("Element 1 is null", Message(exception));
    ASSERT_EQ(2u, data.GetTreeDatabase().GetTreePrototypes().size());
    EXPECT_EQ(prefab.GetInstanceID(), data.GetTreeDatabase().GetTreePrototypes()[1].prefab.GetInstanceID());

    // Scaled prototypes of older records: the question, then the flag cleared.
    EXPECT_FALSE(Unbox<bool>(Engine("TerrainData", "NeedUpgradeScaledTreePrototypes", {}, self)));
    // The flag is set on the database directly, to put the asset in the state that the upgrade
    // call is meant to clear.
    data.GetTreeDatabase().m_IgnorePrototypeScale = true;
    Engine("TerrainData", "UpgradeScaledTreePrototype", {}, self);
    EXPECT_FALSE(data.GetTreeDatabase().m_IgnorePrototypeScale);
    // Removing prototypes is for the editor: each database logs it and keeps its prototypes.
    int index = 0;
    Engine("TerrainData", "RemoveTreePrototype", {&index}, self);
    Engine("TerrainData", "RemoveDetailPrototype", {&index}, self);
    EXPECT_EQ(2u, data.GetTreeDatabase().GetTreePrototypes().size());
    Engine("TerrainData", "set_treePrototypes", {nullptr}, self);
    EXPECT_TRUE(data.GetTreeDatabase().GetTreePrototypes().empty());
}

// Alphamap weights cross as a [y, x, layer] array. The test checks a round trip, the refused
// rectangles with their messages, the splat prototypes with their limit, and the order of the
// tests on a destroyed asset.
TEST_F(TerrainCallTest, AlphamapsAreReadAndWrittenInsideTheirTexelsOnly)
{
    TerrainData& data = NewAsset(33);
    MonoObject* self = Wrap(&data);
    MonoObject* exception = nullptr;
    int resolution = 16;
    Engine("TerrainData", "set_alphamapResolution", {&resolution}, self);
    SplatDatabase& splats = data.GetSplatDatabase();
    // The resolution is read back from the database, so everything below works with the size it
    // actually took and not with the one requested.
    resolution = splats.GetAlphamapResolution();
    ASSERT_GT(resolution, 2);
    std::vector<SplatPrototype> layers(2);
    layers[1].tileSize = Vector2f(4.0f, 8.0f);
    layers[1].smoothness = 0.5f;
    splats.SetSplatPrototypes(layers);
    for (const char* getter : {"get_alphamapResolution", "get_alphamapWidth", "get_alphamapHeight"})
        EXPECT_EQ(resolution, Unbox<int>(Engine("TerrainData", getter, {}, self))) << getter;
    EXPECT_EQ(2, Unbox<int>(Engine("TerrainData", "get_alphamapLayers", {}, self)));
    // One alphamap texture has room for four layers, so two layers need a single texture.
    EXPECT_EQ(1, Unbox<int>(Engine("TerrainData", "get_alphamapTextureCount", {}, self)));
    int zero = 0, one = 1;
    EXPECT_EQ(Wrap(splats.GetAlphaTexture(0)), Engine("TerrainData", "GetAlphamapTexture", {&zero}, self));
    // An index past the last texture gives null and not an exception.
    EXPECT_EQ(nullptr, Engine("TerrainData", "GetAlphamapTexture", {&one}, self));

    int x = 1, y = 2, w = 3, h = 2;
    MonoArray* weights = (MonoArray*)Engine("TerrainData", "GetAlphamaps", {&x, &y, &w, &h}, self);
    ASSERT_NE(nullptr, weights);
    EXPECT_EQ(3, mono_class_get_rank(mono_object_get_class((MonoObject*)weights)));
    // 3 columns times 2 rows times 2 layers make 12 weights. The layer varies fastest, so the even
    // indices belong to layer 0 and the odd ones to layer 1.
    ASSERT_EQ(12u, mono_array_length(weights));
    float* f = static_cast<float*>(scripting_array_element_ptr(weights, 0, sizeof(float)));
    EXPECT_EQ(1.0f, f[0]);  // [y 0, x 0, layer 0]: a new asset is all first layer
    EXPECT_EQ(0.0f, f[1]);
    // The weights of each texel still add up to 1 after the swap.
    for (int i = 0; i < 12; ++i)
        f[i] = i % 2 == 0 ? 0.0f : 1.0f;  // all second layer
    Engine("TerrainData", "Internal_SetAlphamaps", {&x, &y, &w, &h, weights}, self);
    MonoArray* again = (MonoArray*)Engine("TerrainData", "GetAlphamaps", {&x, &y, &w, &h}, self);
    const float* g = static_cast<const float*>(scripting_array_element_ptr(again, 0, sizeof(float)));
    EXPECT_EQ(std::vector<float>(f, f + 12), std::vector<float>(g, g + 12));
    // Writing weights marks the base map as out of date. The flag is then cleared by hand, which
    // shows that scripts can set it in both directions.
    EXPECT_TRUE(splats.IsBasemapDirty());
    bool dirty = false;
    Engine("TerrainData", "SetBasemapDirty", {&dirty}, self);
    EXPECT_FALSE(splats.IsBasemapDirty());

    // Refused rectangles: negatives before the object, the texels' edges and the array's length after it.
    const int edge = resolution;
    // edge - 1 with a width of 2 ends one texel too far. For the largest int, x + w would overflow
    // and could look like a small number, so the bounds have to be tested in a way that does not
    // depend on that sum.
    const struct { int x, y, w, h; } outside[] = {{-1, 0, 1, 1}, {0, -1, 1, 1}, {0, 0, -1, 1}, {edge - 1, 0, 2, 1},
                                                 {0, edge, 1, 1}, {edge, edge, 0, 0}, {2147483647, 0, 1, 1}};
    for (const auto& r : outside)
    {
        int rx = r.x, ry = r.y, rw = r.w, rh = r.h;
        if (r.x == edge && r.w == 0)
            continue;  // an empty rectangle at the far corner is inside
        EXPECT_EQ(nullptr, Engine("TerrainData", "GetAlphamaps", {&rx, &ry, &rw, &rh}, &exception, self));
        EXPECT_EQ("ArgumentException", ExceptionClass(exception)) << r.x << " " << r.y << " " << r.w << " " << r.h;
        EXPECT_EQ("Invalid argument for GetAlphaMaps", Message(exception));
        // Only the class is checked, because the 12 weights do not fit these rectangles either and
        // the length test raises the same class. The messages are told apart below.
        Engine("TerrainData", "Internal_SetAlphamaps", {&rx, &ry, &rw, &rh, weights}, &exception, self);
        EXPECT_EQ("ArgumentException", ExceptionClass(exception)) << r.x << " " << r.y;
    }
    // 3 x 2 texels with two layers need exactly the 12 weights given, so only the bounds can be
    // the reason here: the last column plus 3 runs past the edge.
    int ex = edge - 1, ey = 0, ew = 3, eh = 2;
    Engine("TerrainData", "Internal_SetAlphamaps", {&ex, &ey, &ew, &eh, weights}, &exception, self);
    EXPECT_EQ("Invalid argument for SetAlphaMaps", Message(exception));
    // 4 x 2 texels lie inside the map but need 16 weights, which leaves the length as the only
    // reason.
    int wide = 4;
    Engine("TerrainData", "Internal_SetAlphamaps", {&x, &y, &wide, &h, weights}, &exception, self);
    EXPECT_EQ("The array's length does not match the rectangle.", Message(exception));

    // Layers: the managed records, a null element refused with nothing changed.
    MonoArray* prototypes = (MonoArray*)Engine("TerrainData", "get_splatPrototypes", {}, self);
    ASSERT_EQ(2u, mono_array_length(prototypes));
    EXPECT_EQ(GetTerrainScriptingClasses().splatPrototype, mono_class_get_element_class(mono_object_get_class((MonoObject*)prototypes)));
    MonoSplatPrototype record;
    std::memcpy(&record, (char*)mono_array_get(prototypes, MonoObject*, 1) + kScriptingObjectHeaderSize, sizeof(record));
    EXPECT_EQ(Vector2f(4.0f, 8.0f), record.tileSize);
    EXPECT_EQ(0.5f, record.smoothness);
    mono_array_setref(prototypes, 0, nullptr);
    Engine("TerrainData", "set_splatPrototypes", {prototypes}, &exception, self);
    EXPECT_EQ("Element 0 is null", Message(exception));
    EXPECT_EQ(2u, splats.GetSplatPrototypes().size());
    // Both slots now hold the same managed object. The setter copies the fields out of each
    // element, so this gives two native layers with equal values.
    mono_array_setref(prototypes, 0, mono_array_get(prototypes, MonoObject*, 1));
    Engine("TerrainData", "set_splatPrototypes", {prototypes}, self);
    EXPECT_EQ(Vector2f(4.0f, 8.0f), splats.GetSplatPrototypes()[0].tileSize);
    // Each four layers make an alphamap: more than 32 (the eight passes' worth) are refused.
    MonoArray* many = mono_array_new(mono_domain_get(), GetTerrainScriptingClasses().splatPrototype, 33);
    // All 33 elements of the new array are null. The message about the limit, and not one about
    // element 0, shows that the count is tested before any element is looked at.
    Engine("TerrainData", "set_splatPrototypes", {many}, &exception, self);
    EXPECT_EQ("A terrain asset holds at most 32 splat prototypes.", Message(exception));
    EXPECT_EQ(2u, splats.GetSplatPrototypes().size());
    EXPECT_EQ(1, splats.GetAlphaTextureCount());

    int base = 64;
    Engine("TerrainData", "set_baseMapResolution", {&base}, self);
    // Compared with the database and not with 64, since the test does not rely on the setter
    // keeping the requested size.
    EXPECT_EQ(splats.GetBaseMapResolution(), Unbox<int>(Engine("TerrainData", "get_baseMapResolution", {}, self)));
    Engine("TerrainData", "RecalculateBasemapIfDirty", {}, self);

    DestroySingleObject(&data);
    int mx = -1, my = 0, mw = 1, mh = 1;
    // The asset is gone, yet the negative x is reported first. With x at 0 the same rectangle gets
    // as far as the object test.
    Engine("TerrainData", "GetAlphamaps", {&mx, &my, &mw, &mh}, &exception, self);
    EXPECT_EQ("Invalid argument for GetAlphaMaps", Message(exception));
    mx = 0;
    Engine("TerrainData", "GetAlphamaps", {&mx, &my, &mw, &mh}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
}

// Goes through the steps by which a script gets a new asset, then registers and removes a user of
// it.
TEST_F(TerrainCallTest, ScriptsMakeAssetsWithASmallHeightmapAndNameTheirUsers)
{
    MonoClass* klass = TestClass("OrvelEngine", "TerrainData");
    ASSERT_NE(nullptr, klass);
    // mono_object_new allocates the object without running its constructor, so made has no native
    // object until Internal_Create is called on it below.
    MonoObject* made = mono_object_new(mono_domain_get(), klass);
    Engine("TerrainData", "Internal_Create", {made});
    TerrainData* data = ReadOnlyScriptingObjectOfType<TerrainData>(made).GetPtr();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(33, data->GetHeightmap().GetWidth());
    EXPECT_EQ(33, data->GetHeightmap().GetHeight());
    // The link works in both directions: wrapping the native asset gives back the very object that
    // was passed in, not a second wrapper.
    EXPECT_EQ(made, Wrap(data));
    Orvel::GameObject& user = NewGameObject("User");
    EXPECT_FALSE(Unbox<bool>(Engine("TerrainData", "HasUser", {Wrap(&user)}, made)));
    Engine("TerrainData", "AddUser", {Wrap(&user)}, made);
    EXPECT_TRUE(data->HasUser(&user));
    EXPECT_TRUE(Unbox<bool>(Engine("TerrainData", "HasUser", {Wrap(&user)}, made)));
    Engine("TerrainData", "RemoveUser", {Wrap(&user)}, made);
    EXPECT_FALSE(data->HasUser(&user));
    // The asset was created through the script call and not by NewAsset, so the test destroys it
    // itself.
    DestroySingleObject(data);
}

// The data property accepts a value but keeps none. The wind property depends on whether the
// reference resolves to an asset, not on whether one was set.
TEST_F(TerrainCallTest, ATreesDataIsNoneInThePlayerAndItsWindNeedsALoadableAsset)
{
    Orvel::GameObject& go = NewGameObject("Tree");
    Tree& tree = *static_cast<Tree*>(AddComponentUnchecked(go, Tree::GetClassIDStatic(), nullptr, nullptr));
    MonoObject* self = Wrap(&tree);
    EXPECT_EQ(nullptr, Engine("Tree", "get_data", {}, self));
    Engine("Tree", "set_data", {Wrap(&go)}, self);
    EXPECT_EQ(nullptr, Engine("Tree", "get_data", {}, self));
    EXPECT_FALSE(Unbox<bool>(Engine("Tree", "get_hasSpeedTreeWind", {}, self)));
    // A reference to an object that is gone and cannot be loaded.
    Orvel::GameObject& gone = NewGameObject("Gone");
    // The ID has to be read before the object is destroyed. It then serves as a reference that is
    // not 0 but leads nowhere.
    const int goneID = gone.GetInstanceID();
    DestroyObjectHighLevel(&gone, true);
    PPtr<SpeedTreeWindAsset> missing;
    missing.SetInstanceID(goneID);
    tree.SetSpeedTreeWindAsset(missing);
    // A test for a non-zero ID alone would answer true here; the reference has to be resolved to
    // get false.
    EXPECT_FALSE(Unbox<bool>(Engine("Tree", "get_hasSpeedTreeWind", {}, self)));
    // A live asset.
    SpeedTreeWindAsset* wind = NewObject<SpeedTreeWindAsset>(SpeedTreeWindAsset::GetClassIDStatic());
    ASSERT_NE(nullptr, wind);
    tree.SetSpeedTreeWindAsset(PPtr<SpeedTreeWindAsset>(wind));
    EXPECT_TRUE(Unbox<bool>(Engine("Tree", "get_hasSpeedTreeWind", {}, self)));
    DestroyObjectHighLevel(&go, true);
    MonoObject* exception = nullptr;
    Engine("Tree", "get_hasSpeedTreeWind", {}, &exception, self);
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));
}
// Calls on a destroyed asset have to raise with an empty message. The arguments are chosen so that
// none of them could be the cause, which leaves the missing asset as the only one.
TEST_F(TerrainCallTest, TheAssetsTreeAndLayerCallsOnADestroyedAssetRaiseAnEmptyNullReference)
{
    TerrainData& data = NewAsset(33);
    MonoObject* self = Wrap(&data);
    DestroySingleObject(&data);
    // One block of zeros serves as tree record, position and output buffer. The alignment and the
    // 64 bytes let it be passed wherever a call expects a pointer to a small struct.
    alignas(16) unsigned char zeros[64] = {};
    int zero = 0, one = 1;
    float radius = 1.0f;
    bool flag = true;
    // An empty array and not null, because set_treeInstances raises the same exception for a null
    // array even on a live asset, and the test could not tell the two apart.
    MonoArray* noTrees = EngineArray("TreeInstance", 0);
    // Instance calls on self; the INTERNAL_CALL_ ones take it as their first argument.
    const struct { const char* name; std::vector<void*> arguments; bool selfFirst; } calls[] = {
        {"HasUser", {nullptr}, false}, {"AddUser", {nullptr}, false}, {"RemoveUser", {nullptr}, false},
        {"get_treeInstances", {}, false}, {"set_treeInstances", {noTrees}, false},
        {"INTERNAL_CALL_GetTreeInstance", {self, &zero, zeros}, true},
        {"INTERNAL_CALL_SetTreeInstance", {self, &zero, zeros}, true}, {"get_treeInstanceCount", {}, false},
        {"get_treePrototypes", {}, false}, {"set_treePrototypes", {nullptr}, false},
        {"RemoveTreePrototype", {&zero}, false}, {"RemoveDetailPrototype", {&zero}, false},
        {"RecalculateTreePositions", {}, false}, {"NeedUpgradeScaledTreePrototypes", {}, false},
        {"UpgradeScaledTreePrototype", {}, false}, {"get_alphamapLayers", {}, false},
        {"GetAlphamaps", {&zero, &zero, &one, &one}, false},
        {"Internal_SetAlphamaps", {&zero, &zero, &one, &one, nullptr}, false},
        {"get_alphamapResolution", {}, false}, {"get_alphamapWidth", {}, false}, {"get_alphamapHeight", {}, false},
        {"set_alphamapResolution", {&one}, false}, {"get_baseMapResolution", {}, false},
        {"set_baseMapResolution", {&one}, false}, {"RecalculateBasemapIfDirty", {}, false},
        {"SetBasemapDirty", {&flag}, false}, {"GetAlphamapTexture", {&zero}, false},
        {"get_alphamapTextureCount", {}, false}, {"get_splatPrototypes", {}, false},
        {"set_splatPrototypes", {nullptr}, false}, {"AddTree", {zeros}, false},
        {"INTERNAL_CALL_RemoveTrees", {self, zeros, &radius, &zero}, true}};
    for (const auto& call : calls)
    {
        MonoObject* exception = nullptr;
        // Calls that take the wrapper as their first argument are static, so they get no self in
        // addition.
        Engine("TerrainData", call.name, call.arguments, &exception, call.selfFirst ? nullptr : self);
        EXPECT_EQ("NullReferenceException", ExceptionClass(exception)) << call.name;
        // The empty message tells this exception from the ones of the same class that name a null
        // element of an array.
        EXPECT_EQ("", Message(exception)) << call.name;
    }
}
} // namespace

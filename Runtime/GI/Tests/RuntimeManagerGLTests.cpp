/*
 * Sends a floor that emits and a wall that receives through the GI runtime and checks the light
 * that comes out. The fixture installs lightmap settings, a black environment and a probe asset;
 * MapRoom writes the solver's files to memory and stores the scene mapping that names them;
 * NewManager makes the manager that reads both. Each test keeps that order and calls
 * SyncRuntimeData before it updates, because the sync turns files and mapping into systems. One
 * test then reads texels and probe coefficients, the other follows the overlay's cached texture
 * through a change of emission.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/OverlayManager.h"
#include "Runtime/GI/Tests/GILlvmpipeTest.h"
#include "Runtime/GI/Tests/GITestFiles.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Textures/Texture2D.h"

// The whole runtime on the GL core device over Mesa's software rasteriser:
// a scene's GI data read from files, its renderers' albedo and emission drawn
// with their meta pass, the solver run until the lighting settles, and the
// results in the irradiance atlas and the light probes.

using namespace Enlighten::TestData;

namespace
{
// kGLFolder has to begin with this mount name, because m_Files is mounted under it and the manager
// is given only the folder path.
const char kGLMount[] = "gigl:";
const std::string kGLFolder = "gigl:/Scenes/GI/Room";

// The meta pass: a unit quad placed by the realtime-lightmap scale and offset;
// the albedo as is, the emission as RGBM of range 97.
const char* const kRoomMetaGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nuniform vec4 orvel_DynamicLightmapST;\n"
    "void main() { gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xy * orvel_DynamicLightmapST.xy + "
    "orvel_DynamicLightmapST.zw, 0.0, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Color;\nuniform vec4 _EmissionColor;\nuniform vec4 orvel_MetaFragmentControl;\n"
    "out vec4 color;\nvoid main() {\n"
    "  if (orvel_MetaFragmentControl.x > 0.5) { color = vec4(_Color.rgb, 1.0); return; }\n"
    "  vec3 e = _EmissionColor.rgb / 97.0; float m = ceil(max(max(e.r, e.g), max(e.b, 1e-6)) * 255.0) / 255.0;\n"
    "  color = vec4(e / m, m); }\n#endif\n";

// Owns the settings objects and the manager for one test. The global manager pointer and two
// manager context slots are redirected to them in SetUp and put back or cleared in TearDown.
class GIRuntimeLlvmpipeTest : public GILlvmpipeTest
{
protected:
    void SetUp() override
    {
        GILlvmpipeTest::SetUp();
        // Without a device nothing below is created and the pointers stay null. TearDown tests the
        // same condition, so the two have to change together.
        if (m_Device == nullptr)
            return;
        m_Settings = static_cast<LightmapSettings*>(Object::Produce(LightmapSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, m_Settings);
        m_Environment = static_cast<RenderSettings*>(Object::Produce(RenderSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Environment->Reset();
        // No skybox and a flat black ambient leave the quads' emission as the only light. That is
        // what lets the first test demand exactly zero green and blue.
        m_Environment->SetSkyboxMaterial(nullptr);
        m_Environment->SetAmbientMode(RenderSettings::kAmbientModeFlat);
        m_Environment->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
        SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Environment);
        m_Probes = static_cast<LightProbes*>(Object::Produce(LightProbes::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // Read before NewManager overwrites the global pointer, so that TearDown can restore it.
        m_SavedManager = gRuntimeManagerPtr;
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The manager goes first, while the settings and the probe asset it worked with still
            // exist. The global pointer is replaced straight afterwards, so it does not keep the
            // address of a deleted manager.
            m_Manager.reset();
            gRuntimeManagerPtr = m_SavedManager;
            // The context slots are cleared before the objects are destroyed; otherwise they would
            // point at dead objects in between.
            SetManagerPtrInContext(ManagerContext::kLightmapSettings, nullptr);
            SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
            DestroySingleObject(m_Settings);
            DestroySingleObject(m_Environment);
            DestroySingleObject(m_Probes);
        }
        GILlvmpipeTest::TearDown();
    }

    Orvel::Material* MetaMaterial(const ColorRGBAf& albedo, const ColorRGBAf& emission, uint32_t flags)
    {
        // The shader is built on the first call and shared by the later materials of the same
        // test; only colours and flags differ between them.
        if (m_Shader == nullptr)
            m_Shader = GLSLShader("Shader \"Test/GIRoom\" {\nProperties { _Color (\"Color\", Color) = (1, 1, 1, 1) "
                                  "_EmissionColor (\"Emission\", Color) = (0, 0, 0, 0) }\nSubShader {\n"
                                  "Pass { Tags { \"LightMode\"=\"Meta\" } Cull Off ZTest Always ZWrite Off "
                                  "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n"
                                  "}\n}\n",
                                  kRoomMetaGLSL);
        return GIMaterial(m_Shader, albedo, emission, flags);
    }

    /// The system's files, a scene mapping with one record per quad (its
    /// output rectangle as realtime scale and offset) and the probe asset.
    void MapRoom(const SystemDescription& system, const std::vector<MeshRenderer*>& renderers, const ProbeSetDescription& probeSet)
    {
        PutSystemFiles(m_Files, kGLFolder, system);
        // The probe set is stored as two files named from the same guid, one with its core data
        // and one with its positions. The set's hash in the probe asset below comes from that guid
        // too.
        m_Files.Put(kGLFolder + "/" + HashedFileName(probeSet.guid, "rpc", true), WriteProbeSetCoreFile(probeSet));
        m_Files.Put(kGLFolder + "/" + HashedFileName(probeSet.guid, "pos", false), WriteProbePositionsFile(probeSet));

        dynamic_array<EnlightenRendererInformation> records;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            // Renderers and quads are paired by index, so the list must follow the order of
            // system.quads and must not be longer than it.
            const TexelRect& rect = system.quads[i].output;
            EnlightenRendererInformation record;
            record.renderer = PPtr<Object>(renderers[i]);
            // Scale in x and y, then offset in z and w, as fractions of the system's output. A 4
            // by 4 rectangle at (4, 0) in an 8 by 8 output gives (0.5, 0.5, 0.5, 0). The casts
            // keep the divisions from being done in integers, where 4 / 8 would be 0.
            record.dynamicLightmapSTInSystem = Vector4f((float)rect.width / system.outputWidth, (float)rect.height / system.outputHeight,
                                                        (float)rect.x / system.outputWidth, (float)rect.y / system.outputHeight);
            record.instanceHash = GuidToHash128(system.quads[i].instance);
            records.push_back(record);
        }
        dynamic_array<EnlightenSystemInformation> systems;
        EnlightenSystemInformation systemRecord;
        // The one system covers all the records pushed above; its other index fields keep their
        // defaults.
        systemRecord.rendererSize = (unsigned)renderers.size();
        systemRecord.inputSystemHash = GuidToHash128(system.guid);
        // Input and radiosity hash are made equal, so the tests can look the system's textures up
        // by the guid of its description.
        systemRecord.radiositySystemHash = systemRecord.inputSystemHash;
        systems.push_back(systemRecord);
        dynamic_array<EnlightenSystemAtlasInformation> atlases;
        EnlightenSystemAtlasInformation atlas;
        // An atlas has a single size, taken here from the output width. The one system fills it
        // from the origin.
        atlas.atlasSize = system.outputWidth;
        atlas.atlasHash.hashData.u64[0] = 0xa71a5;
        atlases.push_back(atlas);
        EnlightenSceneMapping mapping;
        mapping.SetData(records, systems, atlases, dynamic_array<EnlightenTerrainChunksInformation>(), dynamic_array<Hash128>());
        m_Settings->SetEnlightenSceneMapping(mapping);

        LightProbes::LightProbeData data;
        for (const Vec3& p : probeSet.positions)
            data.m_Positions.push_back(Vector3f(p.x, p.y, p.z));
        ProbeSetIndex set;
        set.m_Hash = GuidToHash128(probeSet.guid);
        // The set spans the whole position list, so its offset keeps the default. The count has to
        // agree with the positions written to the files.
        set.m_Size = (int)probeSet.positions.size();
        data.m_ProbeSets.push_back(set);
        m_Probes->SetLightProbeData(data);
        m_Settings->SetLightProbes(m_Probes);
    }

    EnlightenRuntimeManager& NewManager()
    {
        // reset stores the new manager before it deletes an earlier one, and the global pointer is
        // moved afterwards.
        m_Manager.reset(new EnlightenRuntimeManager());
        // A fixed processor count keeps the solver's thread setup independent of the machine that
        // runs the test.
        m_Manager->SetProcessorCountForTests(2);
        gRuntimeManagerPtr = m_Manager.get();
        return *m_Manager;
    }

    CountingMemoryFileSystem m_Files{ kGLMount };
    LightmapSettings* m_Settings = nullptr;
    RenderSettings* m_Environment = nullptr;
    LightProbes* m_Probes = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
    // Not owned: whatever manager was installed before the test.
    EnlightenRuntimeManager* m_SavedManager = nullptr;
    QuietConsole m_Quiet;

private:
    Shader* m_Shader = nullptr;
};
} // namespace

TEST_F(GIRuntimeLlvmpipeTest, AnEmittingQuadLightsTheOtherQuadAndTheProbesInItsColour)
{
    // The floor emits red; the wall standing on its far edge faces it.
    const SystemDescription system = TwoQuadSystem();
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 1.0f);
    // Traced through the fragment shader, red 2.0 becomes 2 / 97 = 0.0206. Times 255 that is 5.26,
    // rounded up to 6, so the multiplier is 6 / 255 = 0.0235 and the stored red is 0.876.
    // Multiplying 0.876 by 0.0235 and 97 gives 2.0 again.
    MeshRenderer& floor = QuadRenderer(MetaMaterial(grey, ColorRGBAf(2.0f, 0.0f, 0.0f, 1.0f), 1));
    // Black emission relies on the shader's floor of 1e-6: the multiplier rounds up to 1 / 255
    // instead of 0, so the division gives black and not 0 / 0.
    MeshRenderer& wall = QuadRenderer(MetaMaterial(grey, ColorRGBAf(0, 0, 0, 0), 0));
    const ProbeSetDescription probeSet = FourProbeSet(system);
    MapRoom(system, { &floor, &wall }, probeSet);

    EnlightenRuntimeManager& manager = NewManager();
    static_cast<IEnlighten&>(manager).SyncRuntimeData(kGLFolder);
    // Files that failed to load would show up here as a missing system or probe set, before any
    // lighting is judged.
    ASSERT_EQ(1u, manager.GetSystemCount());
    ASSERT_EQ(1u, manager.GetProbeSetCount());
    manager.UpdateUntilLightingHasConverged();
    EXPECT_TRUE(manager.IsConverged());
    EXPECT_TRUE(manager.GetScheduledMaterialUpdates().empty()) << "the albedo was rendered and handed over";

    Texture2D* irradiance = manager.GetSystemTexture(GuidToHash128(system.guid), kDynamicTextureIrradiance);
    ASSERT_NE(nullptr, irradiance);
    // The texel index below uses outputWidth as the row length, so the texture has to be exactly
    // that wide.
    ASSERT_EQ(system.outputWidth, irradiance->GetDataWidth());
    const ColorRGBA32* texels = reinterpret_cast<const ColorRGBA32*>(irradiance->GetRawImageData());
    ASSERT_NE(nullptr, texels);
    // Quad 1 is the wall, the second renderer passed to MapRoom.
    const TexelRect& wallRect = system.quads[1].output;
    int red = 0;
    for (int y = wallRect.y; y < wallRect.y + wallRect.height; ++y)
        for (int x = wallRect.x; x < wallRect.x + wallRect.width; ++x)
        {
            const ColorRGBA32& t = texels[y * system.outputWidth + x];
            // Exact zero is a fair demand: the only light has no green or blue, and the grey
            // albedo scales each channel without mixing them.
            EXPECT_EQ(0, t.g) << x << "," << y;
            EXPECT_EQ(0, t.b) << x << "," << y;
            // Counts a texel only when both red and alpha are non-zero. The sum is compared with
            // the area of the rectangle, so one dark texel is enough to fail.
            red += t.r > 0 && t.a > 0 ? 1 : 0;
        }
    EXPECT_EQ(wallRect.width * wallRect.height, red) << "every wall texel is lit red";

    const dynamic_array<SphericalHarmonicsL1>& probes = manager.GetProbeCoefficients();
    ASSERT_EQ(probeSet.positions.size(), probes.size());
    // Compares addresses: the probe asset must point at the manager's own array, not at an equal
    // copy.
    EXPECT_EQ(&probes, m_Probes->GetRealtimeCoefficients());
    for (size_t i = 0; i < probes.size(); ++i)
    {
        // Only the first coefficient of each channel is checked. Red must be positive at every
        // probe and the other two exactly zero.
        EXPECT_GT(probes[i].GetPtr(SphericalHarmonics::kColorChannelRed)[0], 0.0f) << "probe " << i;
        EXPECT_EQ(0.0f, probes[i].GetPtr(SphericalHarmonics::kColorChannelGreen)[0]) << "probe " << i;
        EXPECT_EQ(0.0f, probes[i].GetPtr(SphericalHarmonics::kColorChannelBlue)[0]) << "probe " << i;
    }
}

// The overlay's cached texture of the shown system is made again only when
// the runtime texture's hash moved: after the output changed.
TEST_F(GIRuntimeLlvmpipeTest, TheOverlaysCachedTextureFollowsTheRuntimeTextureHash)
{
    const SystemDescription system = TwoQuadSystem();
    const ColorRGBAf grey(0.5f, 0.5f, 0.5f, 1.0f);
    MeshRenderer& floor = QuadRenderer(MetaMaterial(grey, ColorRGBAf(2.0f, 0.0f, 0.0f, 1.0f), 1));
    MeshRenderer& wall = QuadRenderer(MetaMaterial(grey, ColorRGBAf(0, 0, 0, 0), 0));
    MapRoom(system, { &floor, &wall }, FourProbeSet(system));
    EnlightenRuntimeManager& manager = NewManager();
    static_cast<IEnlighten&>(manager).SyncRuntimeData(kGLFolder);
    manager.UpdateUntilLightingHasConverged();

    OverlayManager overlay;
    overlay.SetSceneMappingForTests(&m_Settings->GetEnlightenSceneMapping());
    // The cycle has to land on the floor, the first record of the mapping, so that the overlay has
    // an instance whose system it can show.
    overlay.DoCycleSkipInstances(0);
    ASSERT_EQ(floor.GetInstanceID(), overlay.GetInstanceID());
    ASSERT_EQ(3, overlay.GetTextureType()) << "the irradiance output by default";
    overlay.UpdateCachedTexture();
    Texture2D* first = overlay.GetCachedTexture();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(system.outputWidth, first->GetDataWidth());
    // The ID is kept because the texture behind first is destroyed by a later update. A new
    // texture could also reuse the old address, so comparing pointers would prove nothing.
    const int firstID = first->GetInstanceID();
    overlay.UpdateCachedTexture();
    EXPECT_EQ(first, overlay.GetCachedTexture()) << "nothing changed: the same texture";

    // The floor turns green without rendering: the wall's irradiance follows.
    ASSERT_TRUE(static_cast<IEnlighten&>(manager).FastUpdateEmissive(&floor, ColorRGBAf(0.0f, 2.0f, 0.0f, 1.0f)));
    // The new emission has to be solved and uploaded before the overlay looks again; until then
    // the runtime texture still holds the red result.
    manager.UpdateUntilLightingHasConverged();
    overlay.UpdateCachedTexture();
    ASSERT_NE(nullptr, overlay.GetCachedTexture());
    EXPECT_NE(firstID, overlay.GetCachedTexture()->GetInstanceID()) << "made again for the new output";
    EXPECT_EQ(nullptr, Object::IDToPointer(firstID)) << "the old one is destroyed";
    overlay.Clear();
    EXPECT_EQ(nullptr, overlay.GetCachedTexture());
}

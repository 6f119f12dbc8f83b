#include <algorithm>
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/RenderTraceTestSupport.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
/// A renderer whose materials, bounds and shadow mode the test sets.
class SlotRenderer : public BaseRenderer
{
public:
    SlotRenderer() : BaseRenderer(kRendererMesh) {}
    // Draws nothing, because the tests look at the records the loop collects and not at pixels.
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    // The vector decides the slot count, so an empty vector gives a renderer without slots, while
    // a null entry still counts as one.
    int GetMaterialCount() const override { return (int)materials.size(); }
    // The index is not checked; it must be below GetMaterialCount().
    PPtr<Orvel::Material> GetMaterial(int index) const override { return materials[index]; }
    void UpdateTransformInfo() override {}
    std::vector<PPtr<Orvel::Material> > materials;
};

// Builds a shader with one SubShader and one Pass. The tags text is pasted in as it stands, so
// callers supply the quoted name and value themselves. The single pass matters to the graphics
// settings test, which needs a shader with fewer than two.
std::string QueueShaderText(const std::string& name, const std::string& tags)
{
    return "Shader \"" + name + "\" {\nSubShader { Tags { " + tags + " } Pass {" + MaterialTests::Programs() +
           "} }\n}\n";
}

class RenderLoopTest : public CameraTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so what it provides outlives the
        // shaders and materials made on top of it.
        CameraTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
        // The call record is shared by all tests, and one of them compares it as a whole, so
        // entries from earlier work would make that comparison fail.
        GetRenderStandInCalls().clear();
    }
    void TearDown() override
    {
        // Materials go before shaders: each was created from a Shader that lives inside one of the
        // objects the next loop deletes.
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        for (ShaderTests::ShaderObject* shader : m_Shaders)
            delete shader;
        GetRenderStandInCalls().clear();
        CameraTest::TearDown();
    }

    Shader* MakeShader(const std::string& text)
    {
        // Every ShaderObject has its own allocation, so growing the vector moves only pointers and
        // a Shader* returned earlier stays valid until TearDown.
        m_Shaders.push_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(text.c_str()));
        return shader;
    }
    Orvel::Material* MakeMaterial(Shader* shader)
    {
        // Recorded for TearDown, which destroys it; a test must not destroy such a material
        // itself.
        m_Materials.push_back(Orvel::Material::CreateMaterial(shader, 0));
        return m_Materials.back();
    }

    /// A visible node of renderer whose bounds are centred at center.
    void AddVisible(SlotRenderer& renderer, const Vector3f& center)
    {
        VisibleNode node;
        // Only the address is kept, so the renderer has to stay alive for every later Run of the
        // test.
        node.renderer = &renderer;
        node.transformInfo.worldAABB = AABB(center, Vector3f(1, 1, 1));
        node.lodFade = 0.0f;
        // Nodes pile up over the test and are not consumed by Run, so a second Run processes the
        // same objects again.
        results.nodes.push_back(node);
    }

    void Run(Camera& camera, int path = kRenderPathForward)
    {
        // A new cache for each run keeps shadow map state from passing between runs; the culling
        // results, in contrast, are reused.
        ShadowMapCache cache;
        DoRenderLoop(camera.GetRenderLoop(), path, results, cache, false);
    }

    // Filled by AddVisible and by the tests directly, then handed to the loop by Run.
    CullResults results;
    ShaderTests::ProgramFactory factory;

private:
    // Owning pointers, released in TearDown.
    std::vector<ShaderTests::ShaderObject*> m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
};
}

TEST_F(RenderLoopTest, OneRecordPerDrawableSlotSplitAtTheOpaqueQueue)
{
    Camera& camera = NewCamera();
    Shader* shader = MakeShader(QueueShaderText("Test/Opaque", "\"Queue\"=\"Geometry\""));
    Orvel::Material* opaque = MakeMaterial(shader);
    // 2500 and 2501 sit on either side of the split: 2500 is still opaque and 2501 is already
    // transparent, so a comparison off by one would move a record to the other list. The custom
    // queue also wins over the shader's Geometry tag.
    opaque->SetCustomRenderQueue(2500);
    Orvel::Material* transparent = MakeMaterial(shader);
    transparent->SetCustomRenderQueue(2501);

    SlotRenderer three, shadowsOnly, none;
    three.materials = { PPtr<Orvel::Material>(opaque), PPtr<Orvel::Material>(), PPtr<Orvel::Material>(transparent) };
    shadowsOnly.materials = { PPtr<Orvel::Material>(opaque) };
    // With shadow mode 3 the renderer's opaque slot yields no record in either list.
    shadowsOnly.m_CastShadows = 3;
    AddVisible(three, Vector3f(0, 0, 5));
    AddVisible(shadowsOnly, Vector3f(0, 0, 6));
    AddVisible(none, Vector3f(0, 0, 7));
    Run(camera);

    RenderLoop& loop = camera.GetRenderLoop();
    // Slot 0 (queue 2500) and the empty slot 1 land in the opaque list and slot 2 (queue 2501) in
    // the transparent one; the other two renderers add nothing. These are assertions that stop the
    // test, since the lines below index into both lists.
    ASSERT_EQ(2u, loop.m_OpaqueObjects.size());
    ASSERT_EQ(1u, loop.m_TransparentObjects.size());
    EXPECT_EQ(0, loop.m_OpaqueObjects[0].sourceMaterialIndex);
    EXPECT_EQ(1, loop.m_OpaqueObjects[1].sourceMaterialIndex);
    EXPECT_EQ(Orvel::Material::GetDefault(), loop.m_OpaqueObjects[1].material) << "an empty slot draws the default";
    EXPECT_EQ(2, loop.m_TransparentObjects[0].sourceMaterialIndex);
    EXPECT_EQ(2500, loop.m_OpaqueObjects[0].renderQueue);
    EXPECT_EQ(2501, loop.m_TransparentObjects[0].renderQueue);
    // Both records come from one renderer with one bounding box, so their distances must agree
    // even across the two lists.
    EXPECT_EQ(loop.m_OpaqueObjects[0].sortDistance, loop.m_TransparentObjects[0].sortDistance);
    EXPECT_EQ(0, loop.m_OpaqueObjects[0].subShaderIndex) << "the forward loop writes back its choice";
    EXPECT_EQ(0x80008000u, loop.m_OpaqueObjects[0].sortingKey);
    // Both 16-bit halves are 0xFFFF, the index for which the lightmap test below expects the
    // static and the dynamic lightmap keywords to be off.
    EXPECT_EQ(0xFFFFFFFFu, loop.m_OpaqueObjects[0].lightmapIndices);
    // The loop may refer to the caller's results only while it runs; a pointer kept longer could
    // outlive them.
    EXPECT_EQ(nullptr, loop.m_CullResults) << "cleared at the end";

    // The opaque image filters run between the phases, inside their two camera events;
    // the forward loop runs events 10/11 around the opaque phase and 16/17 around the transparent one.
    EXPECT_EQ((std::vector<std::string>{ "ExecuteCommandBuffers 10", "ExecuteCommandBuffers 11",
                                         "ExecuteCommandBuffers 12", "ExecuteCommandBuffers 13",
                                         "ExecuteCommandBuffers 16", "ExecuteCommandBuffers 17" }),
              GetRenderStandInCalls());
}

TEST_F(RenderLoopTest, ReplacementShaderChoosesSubShadersByTag)
{
    Camera& camera = NewCamera();
    Shader* tagged = MakeShader(QueueShaderText("Test/Tagged", "\"RenderType\"=\"Opaque\""));
    Shader* untagged = MakeShader(QueueShaderText("Test/Untagged", "\"Queue\"=\"Geometry\""));
    Shader* replacement = MakeShader(QueueShaderText("Test/Replacement", "\"RenderType\"=\"Opaque\""));
    SlotRenderer a, b;
    // The two objects differ in one respect: the shader of a carries a RenderType tag and the
    // shader of b does not.
    a.materials = { PPtr<Orvel::Material>(MakeMaterial(tagged)) };
    b.materials = { PPtr<Orvel::Material>(MakeMaterial(untagged)) };
    AddVisible(a, Vector3f(0, 0, 5));
    AddVisible(b, Vector3f(0, 0, 6));

    results.replacement.replacementShader = replacement;
    // A tag ID of -1 switches matching off, so both objects are drawn with the replacement's
    // SubShader 0, whatever their own tags say.
    results.replacement.replacementTagID = -1;
    Run(camera);
    RenderLoop& loop = camera.GetRenderLoop();
    // The two lists are summed, so this count does not depend on which queue the objects end up
    // in.
    ASSERT_EQ(2u, loop.m_OpaqueObjects.size() + loop.m_TransparentObjects.size());
    for (const RenderObjectData& record : loop.m_OpaqueObjects)
    {
        EXPECT_EQ(0, record.subShaderIndex);
        EXPECT_EQ(replacement, record.shader);
    }

    // Now the object's own RenderType value has to match one in the replacement. For a, Opaque
    // meets Opaque and gives SubShader 0; b has no value to match, so it gets -1 and is dropped.
    results.replacement.replacementTagID = shadertag::GetShaderTagID("RenderType");
    Run(camera);
    // The same two nodes are processed again, so a count of one also shows that the previous run's
    // records were discarded and not added to.
    ASSERT_EQ(1u, loop.m_OpaqueObjects.size()) << "the object whose shader lacks the tag is not drawn";
    EXPECT_EQ(&a, loop.m_OpaqueObjects[0].visibleNode->renderer);

    // The same choice asked of the function directly: without a tag the untagged shader gets
    // SubShader 0, with the tag it gets -1.
    EXPECT_EQ(0, CalculateSubShaderIndexToUse(untagged, replacement, -1, -1));
    EXPECT_EQ(-1, CalculateSubShaderIndexToUse(untagged, replacement, results.replacement.replacementTagID, -1));
}

TEST_F(RenderLoopTest, SortModesAndDistances)
{
    Shader* shader = MakeShader(QueueShaderText("Test/Plain", "\"Queue\"=\"Geometry\""));
    SlotRenderer renderer;
    renderer.materials = { PPtr<Orvel::Material>(MakeMaterial(shader)) };
    // This centre tells the two measures apart: the squared distance is 9 + 0 + 16 = 25, while the
    // depth along the view axis is 4.
    AddVisible(renderer, Vector3f(3, 0, 4));

    Camera& ortho = NewCamera();
    ortho.SetOrthographic(true);
    // The explicit sort mode outranks the projection: this orthographic camera still sorts by
    // distance, and the perspective one below sorts by depth.
    ortho.SetTransparencySortMode(1);
    Run(ortho);
    EXPECT_FLOAT_EQ(-25.0f, ortho.GetRenderLoop().m_OpaqueObjects[0].sortDistance) << "squared distance";

    Camera& perspective = NewCamera();
    perspective.SetTransparencySortMode(2);
    Run(perspective);
    const RenderObjectData& record = perspective.GetRenderLoop().m_OpaqueObjects[0];
    EXPECT_FLOAT_EQ(-4.0f, record.sortDistance) << "view depth: the camera looks down -z";
    // The same magnitude as sortDistance with the opposite sign: the sort value is negated, the
    // view distance is not.
    EXPECT_FLOAT_EQ(4.0f, record.distanceAlongView);
}

TEST_F(RenderLoopTest, PathsDispatchAndLinearSpaceWritesSRGB)
{
    Camera& camera = NewCamera();
    // The deferred paths take the opaque phase: the forward loop's opaque event 10 never runs.
    auto ranForwardOpaque = [] {
        // The list is read afresh at each call and covers everything since the last clear, so it
        // must be cleared between runs.
        const std::vector<std::string>& calls = GetRenderStandInCalls();
        return std::find(calls.begin(), calls.end(), "ExecuteCommandBuffers 10") != calls.end();
    };
    // The forward path goes first to show that the lambda can find the event; without that, the
    // two negative checks below would prove little.
    Run(camera, kRenderPathForward);
    EXPECT_TRUE(ranForwardOpaque());
    // Otherwise event 10 of the forward run would still be listed and the deferred run would
    // appear to have executed it.
    GetRenderStandInCalls().clear();
    Run(camera, kRenderPathDeferred);
    EXPECT_FALSE(ranForwardOpaque());
    GetRenderStandInCalls().clear();
    Run(camera, kRenderPathPrePass);
    EXPECT_FALSE(ranForwardOpaque());

    // Path resolution is the camera's.
    camera.SetRenderingPath(3);
    // An orthographic camera does not get path 3 and falls back to 1.
    camera.SetOrthographic(true);
    EXPECT_EQ(1, camera.CalculateRenderingPath());
    camera.SetOrthographic(false);
    // Without this capability path 2 is not available, and a camera asking for it also falls back
    // to 1.
    GetGraphicsCaps().hasPrePassRenderLoop = false;
    camera.SetRenderingPath(2);
    EXPECT_EQ(1, camera.CalculateRenderingPath());
    camera.SetRenderingPath(-1);
    // Path -1 defers to the player setting. The capability is still off here, so a player setting
    // of 2 turns into 1 as well, and other values are expected unchanged.
    EXPECT_EQ(GetPlayerSettings().GetRenderingPathRuntime() == 2 ? 1 : GetPlayerSettings().GetRenderingPathRuntime(),
              camera.CalculateRenderingPath());

    // Remembers the last sRGB write state set on it, so the test can see what the loop left
    // behind.
    struct SRGBDevice : MatrixKeepingGfxDevice
    {
        void SetSRGBWrite(bool enable) override { srgb = enable; }
        bool GetSRGBWrite() override { return srgb; }
        bool srgb = false;
    } srgbDevice;
    srgbDevice.MakeBackBuffers();
    SetGfxDevice(&srgbDevice);
    GetGraphicsCaps().hasSRGBReadWrite = true;
    GetPlayerSettings().SetDesiredColorSpace(kLinearColorSpace);
    Run(camera);
    // The flag starts out false, so true can only come from a write during the linear run.
    EXPECT_TRUE(srgbDevice.srgb);
    GetPlayerSettings().SetDesiredColorSpace(kGammaColorSpace);
    Run(camera);
    // The linear run left the flag true, so the loop has to write false actively; merely not
    // enabling it would fail here.
    EXPECT_FALSE(srgbDevice.srgb);
    // srgbDevice is a local, so the fixture's device must be current again before it goes out of
    // scope.
    SetGfxDevice(&device);
}

TEST_F(RenderLoopTest, TempBuffersGoBackToThePool)
{
    Camera& camera = NewCamera();
    RenderLoop& loop = camera.GetRenderLoop();
    // The pool is created here only if none exists, and the end of the test removes it only in
    // that case, so a pool set up elsewhere survives.
    const bool ownPool = GetRenderBufferManagerPtr() == nullptr;
    if (ownPool)
        RenderBufferManager::InitRenderBufferManager();
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormat24, kRTFormatColor32, 0, kRTReadWriteDefault, 1);
    ASSERT_NE(nullptr, texture);
    AddRenderLoopTempBuffer(&loop, (BuiltinRenderTextureType)5, texture);
    // The same texture now sits in two slots, yet only the lookup for type 5 returns it from
    // there.
    AddRenderLoopTempBuffer(&loop, kBuiltinRTCurrentActive, texture);
    EXPECT_EQ(texture, GetRenderLoopTempBuffer(&loop, (BuiltinRenderTextureType)5));
    EXPECT_EQ(RenderTexture::GetActive(0), GetRenderLoopTempBuffer(&loop, kBuiltinRTCurrentActive))
        << "type 1 is the active texture, whatever its slot holds";
    // Empties one of the two slots by hand, so the cleanup below finds the texture once and
    // releases it once.
    loop.m_TempBuffers[kBuiltinRTCurrentActive] = nullptr;
    CleanupAfterRenderLoop(loop);
    for (RenderTexture* slot : loop.m_TempBuffers)
        EXPECT_EQ(nullptr, slot);
    // An identical request returning the same pointer shows that the cleanup gave the texture back
    // and did not just forget it.
    EXPECT_EQ(texture, GetRenderBufferManager().GetTempBuffer(16, 16, kDepthFormat24, kRTFormatColor32, 0,
                                                              kRTReadWriteDefault, 1))
        << "the pool hands the released texture out again";
    // The check above took the texture out of the pool again, so it has to be returned before the
    // pool may be removed.
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    if (ownPool)
        RenderBufferManager::CleanupRenderBufferManager();
}

TEST_F(RenderLoopTest, GraphicsSettingsMakeThePathMaterials)
{
    GraphicsSettings* settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
    settings->Reset();
    // Addresses are compared, not contents: index 7 leads to the very entry of index 0, whereas 0
    // and 1, and 1 and 2, are separate entries.
    EXPECT_EQ(&settings->GetBuiltinShaderSettings(0), &settings->GetBuiltinShaderSettings(7));
    EXPECT_NE(&settings->GetBuiltinShaderSettings(0), &settings->GetBuiltinShaderSettings(1));
    EXPECT_NE(&settings->GetBuiltinShaderSettings(1), &settings->GetBuiltinShaderSettings(2));
    BuiltinShaderSettings& deferred = settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading);
    EXPECT_EQ(1, deferred.m_Mode);

    // Starts as null because CreateMaterialIfNeeded works through this pointer: it creates a
    // material when there is none and keeps using the one it finds.
    Orvel::Material* material = nullptr;
    // The second argument is the number of passes the shader must have at least.
    deferred.CreateMaterialIfNeeded(&material, 2);
    EXPECT_EQ(nullptr, material) << "no shader: nothing";

    // Two passes just meet the minimum of 2 asked for below, while the shader from
    // QueueShaderText, with one, falls short of it.
    const std::string twoPasses = "Shader \"Test/Two\" {\nSubShader { Pass {" + MaterialTests::Programs() +
                                  "} Pass {" + MaterialTests::Programs() + "} }\n}\n";
    Shader* first = MakeShader(twoPasses);
    Shader* second = MakeShader(twoPasses);
    Shader* onePass = MakeShader(QueueShaderText("Test/One", "\"Queue\"=\"Geometry\""));
    deferred.m_Shader = first;
    deferred.CreateMaterialIfNeeded(&material, 2);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(first, material->GetShader());
    EXPECT_EQ(61, material->GetHideFlags());
    // Kept so that the later calls can be shown to reuse this object and not to replace it.
    Orvel::Material* made = material;

    deferred.m_Shader = second;
    deferred.CreateMaterialIfNeeded(&material, 2);
    EXPECT_EQ(made, material) << "a shader change keeps the material";
    EXPECT_EQ(second, material->GetShader());

    // Installed only now, so that it holds nothing but the output of the refused call below.
    LogRecorder log;
    // One pass is fewer than the required 2, so the call logs the message and leaves both the
    // material and its previous shader in place.
    deferred.m_Shader = onePass;
    deferred.CreateMaterialIfNeeded(&material, 2);
    EXPECT_EQ(made, material);
    EXPECT_EQ(second, material->GetShader());
    EXPECT_EQ((std::vector<std::string>{ "This custom render path shader needs to have at least 2 passes." }),
              log.texts());
    // This material was not made through MakeMaterial, so TearDown does not know it. It has to go
    // here, while its shader still exists.
    DestroySingleObject(made);

    settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(first));
    EXPECT_TRUE(settings->IsAlwaysIncludedShader(PPtr<Shader>(first)));
    EXPECT_FALSE(settings->IsAlwaysIncludedShader(PPtr<Shader>(second)));
    EXPECT_FALSE(settings->GetUseScreenSpaceShadows());
    DestroySingleObject(settings);
}

// ---------------------------------------------------------------------------
// Lightmaps

TEST_F(RenderLoopTest, ObjectLightmapKeywordsAndTextures)
{
    // The lookups by name below need the table of built-in names to be filled first.
    InitializeBuiltinShaderParamNames();
    LightmapSettings settings;
    // The IDs are plain numbers chosen to be distinct, so a bound value identifies its source: 21
    // is the first texture of pair 1 and 22 its second.
    const LightmapTextureIDPair pairs[2] = { { 11, 12 }, { 21, 22 } };
    settings.SetLightmapTextures(pairs, 2);
    const RealtimeLightmapIDData records[1] = { { 31, 32, 33 } };
    settings.SetDynamicGILightmapTextures(records, 1);
    auto texture = [this](const char* name) {
        int slot = -1;
        EXPECT_TRUE(IsTexEnvBuiltinParam(name, &slot)) << name;
        // Reads back what the device holds in the slot after the call under test.
        return device.GetBuiltinParamValues().GetTexEnvParam(slot).textureID;
    };

    struct Case
    {
        const char* what;
        int mode;
        LightmapSettings::GIWorkflowMode workflow;
        // Each index takes 16 bits of one packed word. 0xFFFF stands for no lightmap, and a static
        // index of 0xFFFE likewise leaves LIGHTMAP_OFF set.
        uint32_t staticIndex, dynamicIndex;
        // One keyword from each of the three groups; the loop expects every other listed keyword
        // to be disabled.
        const char* on[3];
        TextureID lightmap, dynamicLightmap;
    } cases[] = {
        { "baked entry 1, combined", 1, LightmapSettings::kGIWorkflowIterative, 1, 0xFFFF,
          { "DIRLIGHTMAP_COMBINED", "LIGHTMAP_ON", "DYNAMICLIGHTMAP_OFF" }, 21, 0 },
        { "no lightmaps", 2, LightmapSettings::kGIWorkflowIterative, 0xFFFF, 0xFFFF,
          { "DIRLIGHTMAP_OFF", "LIGHTMAP_OFF", "DYNAMICLIGHTMAP_OFF" }, 0, 0 },
        { "the legacy workflow keeps directional lightmaps off", 2, LightmapSettings::kGIWorkflowLegacy, 0, 0xFFFF,
          { "DIRLIGHTMAP_OFF", "LIGHTMAP_ON", "DYNAMICLIGHTMAP_OFF" }, 11, 0 },
        { "realtime only, separate", 2, LightmapSettings::kGIWorkflowIterative, 0xFFFE, 0,
          { "DIRLIGHTMAP_SEPARATE", "LIGHTMAP_OFF", "DYNAMICLIGHTMAP_ON" }, 0, 31 },
        { "indices past the tables take the defaults", 0, LightmapSettings::kGIWorkflowIterative, 7, 5,
          { "DIRLIGHTMAP_OFF", "LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON" }, 0, 0 },
    };
    const char* all[] = { "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_COMBINED", "DIRLIGHTMAP_SEPARATE", "LIGHTMAP_OFF",
                          "LIGHTMAP_ON",     "DYNAMICLIGHTMAP_OFF",  "DYNAMICLIGHTMAP_ON" };
    // Shared by all cases on purpose: a keyword that an earlier case enabled and the next one
    // failed to disable shows up as a mismatch.
    ShaderPassContext context;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings.SetLightmapsMode(c.mode);
        settings.SetGIWorkflowMode(c.workflow);
        int slot = -1;
        IsTexEnvBuiltinParam("orvel_Lightmap", &slot);
        // Resets the slot, so that a case expecting ID 0 cannot pick up the texture bound by the
        // case before it.
        device.GetBuiltinParamValues().SetTexEnvParam(slot, Lumora::TexEnv());
        IsTexEnvBuiltinParam("orvel_DynamicLightmap", &slot);
        device.GetBuiltinParamValues().SetTexEnvParam(slot, Lumora::TexEnv());
        // Static index in the low half, dynamic index in the high half: for the first case, 1 and
        // 0xFFFF give 0xFFFF0001.
        SetupObjectLightmaps(settings, c.staticIndex | (c.dynamicIndex << 16), context);
        for (const char* keyword : all)
        {
            const bool expected = std::string(keyword) == c.on[0] || std::string(keyword) == c.on[1] ||
                                  std::string(keyword) == c.on[2];
            EXPECT_EQ(expected, context.keywords.IsEnabled(keywords::Create(keyword))) << keyword;
        }
        EXPECT_EQ(c.lightmap, texture("orvel_Lightmap"));
        EXPECT_EQ(c.dynamicLightmap, texture("orvel_DynamicLightmap"));
    }
    // The mode is still 0 from the last case, so the second texture is bound even with directional
    // lightmaps off.
    SetupObjectLightmaps(settings, 1 | (0xFFFFu << 16), context);
    EXPECT_EQ(22u, texture("orvel_LightmapInd")) << "the pair's second texture";

    // The active colour space is fixed before SetupLightmaps, so the decode values checked below
    // do not depend on earlier tests.
    SetActiveColorSpaceForTests(kGammaColorSpace);
    SetupLightmaps(settings, context);
    const int offset = context.properties.FindPropertyOffset(Lumora::FastPropertyName("orvel_DynamicLightmap_HDR").index,
                                                             ShaderPropertySheet::kVector);
    // A negative offset means the property was not set; the test must stop then, because the
    // offset is used to read the vector.
    ASSERT_GE(offset, 0);
    const Vector4f decode = *context.properties.GetVectorAt(offset);
    EXPECT_EQ(5.0f, decode.x);
    EXPECT_EQ(0.45454547f, decode.y);
    EXPECT_GE(context.properties.FindPropertyOffset(Lumora::FastPropertyName("orvel_Lightmap_HDR").index,
                                                    ShaderPropertySheet::kVector),
              0);
    // Puts back the uninitialised state so that the forced colour space does not reach later
    // tests.
    SetActiveColorSpaceForTests(kUninitializedColorSpace);
}

TEST_F(RenderLoopTest, GraphicsSettingsWithoutShaderSettingsLoadWithoutScreenSpaceShadows)
{
    GraphicsSettings* source = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
    source->Reset();
    // Reset leaves this option off, so reading back true can only come from the serialized bytes.
    source->SetUseScreenSpaceShadows(true);
    source->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode = 0;
    const std::vector<uint8_t> bytes = WriteObject(*source);

    GraphicsSettings* current = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
    current->Reset();
    // The control case: with a matching type tree the option survives the round trip, so the later
    // loss is due to the renamed field alone.
    ReadObjectSafe(GenerateTypeTree(*source), bytes, *current);
    EXPECT_TRUE(current->GetUseScreenSpaceShadows());

    // Older data has no platform shader settings: the field is renamed away, the bytes keep their layout.
    TypeTree older = GenerateTypeTree(*source);
    for (size_t i = 0; i < older.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&older, i);
        if (std::string(node.Name()) == "m_ShaderSettings")
            older.AssignNameString(node, "m_Unknown");
    }
    GraphicsSettings* old = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
    old->Reset();
    ReadObjectSafe(older, bytes, *old);
    // The bytes still contain true, but no field of the expected name leads to it, so the option
    // ends up off.
    EXPECT_FALSE(old->GetUseScreenSpaceShadows());
    EXPECT_EQ(0, old->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode) << "the rest is read";
}

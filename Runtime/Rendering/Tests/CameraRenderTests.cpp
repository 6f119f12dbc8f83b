/*
 * Checks how a camera clears, in what order it renders, and when it makes depth textures, by
 * reading the calls, clears and messages that the fixtures record instead of pixels. The clear
 * tests call Clear and ClearNoSkybox directly. The sequence tests go through StandaloneRender,
 * RenderOnce or single steps such as UpdateDepthTextures, which need the current camera set by
 * hand. Several tests change process-wide callbacks, hooks or settings and put them back
 * themselves.
 */
#include "Runtime/Rendering/Tests/CameraSequenceTestSupport.h"
#include "Runtime/Rendering/IntermediateRenderer.h"

// The colour-only cases keep just bit 1 of the normal mask: flags 2 give 7 & 1 = 1, while flags 3
// give 6 & 1 = 0, so no clear is issued at all. Flags 9 stand for a value outside 1 to 4 and clear
// like 1 and 2.
TEST_F(CameraClearTest, ClearNoSkyboxMasksByClearFlags)
{
    Camera& camera = NewCamera();
    struct Case
    {
        int clearFlags;
        bool colourOnly;
        int mask; // -1: no clear
    } cases[] = { { 1, false, 7 }, { 2, false, 7 }, { 3, false, 6 }, { 4, false, -1 },
                  { 9, false, 7 }, { 2, true, 1 },  { 4, true, -1 },  { 3, true, -1 } };
    for (const Case& c : cases)
    {
        // Emptied for each case, since the size check below expects exactly the clear of this
        // case.
        recorder.clears.clear();
        camera.SetClearFlags(c.clearFlags);
        camera.ClearNoSkybox(c.colourOnly);
        if (c.mask < 0)
        {
            EXPECT_TRUE(recorder.clears.empty()) << "flags " << c.clearFlags;
            continue;
        }
        ASSERT_EQ(1u, recorder.clears.size()) << "flags " << c.clearFlags;
        EXPECT_EQ((unsigned)c.mask, recorder.clears[0].flags) << "flags " << c.clearFlags;
    }
}

TEST_F(CameraClearTest, ClearWithSkyboxClearsDepthAndDrawsBetweenItsEvents)
{
    Camera& camera = NewCamera();
    camera.SetClearFlags(1);
    camera.Clear();
    ASSERT_EQ(1u, recorder.clears.size());
    EXPECT_EQ(7u, recorder.clears[0].flags) << "no skybox material: everything is cleared";
    EXPECT_EQ(-1, FindCall("skybox projection"));

    GiveSkybox(camera);
    recorder.clears.clear();
    Calls().clear();
    camera.Clear();
    ASSERT_EQ(1u, recorder.clears.size());
    // With a material the colour bit drops out of the mask, 7 becoming 6, because the skybox
    // covers the colours itself. The call list also fixes the order: clear first, then the skybox
    // between events 14 and 15.
    EXPECT_EQ(6u, recorder.clears[0].flags);
    EXPECT_EQ((std::vector<std::string>{ "Clear 6", "ExecuteCommandBuffers 14", "skybox projection",
                                         "ExecuteCommandBuffers 15" }),
              Calls());

    // This capability puts the colour bit back, so the mask is 7 again although the skybox is
    // still there.
    GetGraphicsCaps().requiresFullClear = true;
    recorder.clears.clear();
    camera.Clear();
    ASSERT_EQ(1u, recorder.clears.size());
    EXPECT_EQ(7u, recorder.clears[0].flags);

    camera.SetClearFlags(4);
    recorder.clears.clear();
    Calls().clear();
    camera.Clear();
    EXPECT_TRUE(recorder.clears.empty());
    EXPECT_TRUE(Calls().empty()) << "no skybox for a camera that does not clear";
}

TEST_F(CameraClearTest, SkyboxComponentWithoutMaterialFallsBackToNone)
{
    Camera& camera = NewCamera();
    Orvel::Material* material = GiveSkybox(camera);
    EXPECT_EQ(material, camera.GetSkyboxMaterial());
    // The cast is unchecked and relies on GiveSkybox having added a component of class 45 to the
    // game object.
    Skybox* skybox = static_cast<Skybox*>(camera.GetGameObject().QueryComponentExactTypeImplementation(45));
    skybox->SetMaterial(nullptr);
    EXPECT_EQ(nullptr, camera.GetSkyboxMaterial()) << "the render settings have no skybox here";
}

// The three channels take different branches of the conversion. 0.2 uses the sRGB power curve and
// becomes 0.0331; 0.04 lies just below the curve's linear limit of 0.04045 and becomes 0.04 /
// 12.92 = 0.003096; 1.5 is above 1 and becomes 1.5 ^ 2.2 = 2.44006.
TEST_F(CameraClearTest, OnlyClearNoSkyboxConvertsTheBackgroundToLinear)
{
    Camera& camera = NewCamera();
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBAf(0.2f, 0.04f, 1.5f, 0.5f));
    for (ColorSpace space : { kLinearColorSpace, kGammaColorSpace })
    {
        GetGraphicsCaps().hasSRGBReadWrite = true;
        GetPlayerSettingsPtr()->SetDesiredColorSpace(space);
        recorder.clears.clear();
        // The order of these two calls matters: clears[0] is read below as the converted colour
        // and clears[1] as the plain one.
        camera.ClearNoSkybox(false);
        camera.Clear();
        ASSERT_EQ(2u, recorder.clears.size());
        const ColorRGBAf& converted = recorder.clears[0].color;
        const ColorRGBAf& plain = recorder.clears[1].color;
        if (space == kLinearColorSpace)
        {
            EXPECT_NEAR(0.033105f, converted.r, 1e-5f);
            EXPECT_NEAR(0.0030960f, converted.g, 1e-6f);
            EXPECT_NEAR(2.44006f, converted.b, 1e-4f);
        }
        else
        {
            EXPECT_FLOAT_EQ(0.2f, converted.r);
            EXPECT_FLOAT_EQ(1.5f, converted.b);
        }
        // Alpha is not a colour value, so it stays 0.5 in both colour spaces.
        EXPECT_FLOAT_EQ(0.5f, converted.a);
        EXPECT_FLOAT_EQ(0.2f, plain.r);
        EXPECT_FLOAT_EQ(0.04f, plain.g);
        EXPECT_FLOAT_EQ(1.5f, plain.b);
    }
}

TEST_F(CameraClearTest, ClearUsesTheRenderRectangleAsScissor)
{
    GetHeadlessScreenManagerPtr()->SetSize(64, 64);
    Camera& camera = NewCamera();
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    camera.SetClearFlags(2);
    camera.ClearNoSkybox(false);
    // 0.25 * 64 = 16 for the origin and 0.5 * 64 = 32 for the size. The scissor must be switched
    // off again after the clear, or it would go on clipping later drawing.
    EXPECT_EQ(RectT<int>(16, 16, 32, 32), recorder.scissor);
    EXPECT_EQ(1, recorder.CountCalls("DisableScissor"));
}

// ---------------------------------------------------------------------------
// The render sequence



TEST_F(CameraSequenceTest, StandaloneRenderRunsItsHooksAndCallbacksInOrder)
{
    Camera& camera = NewCamera();
    Listen(camera);
    // The player loop callbacks are process-wide, so the whole struct is copied here and put back
    // before the check.
    const PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    gPlayerLoopCallbacks.AlignCanvasRectTransformWithCamera = &CanvasHook;
    gPlayerLoopCallbacks.WillRenderCanvases = &CanvasHook;
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Register(&BeforeStandalone);
    GlobalCallbacks::Get().beforeCameraRender.Register(&BeforeCamera);
    camera.StandaloneRender(2, nullptr, "");
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Unregister(&BeforeStandalone);
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&BeforeCamera);
    gPlayerLoopCallbacks = saved;
    // CanvasHook serves two callbacks and therefore appears twice. Canvases are updated before
    // culling begins, and the general camera callback comes after OnPreCull, between culling and
    // the render messages.
    EXPECT_EQ((std::vector<std::string>{ "canvas hook", "canvas hook", "before stand-alone", "OnPreCull",
                                         "before camera", "OnPreRender", "OnPostRender" }),
              HeardMessages());
}

TEST_F(CameraSequenceTest, TheManagedCameraHearsARenderAfterEachMessageWhenTheRuntimeIsInstalled)
{
    Camera& camera = NewCamera();
    Listen(camera);
    const ManagedCameraCallbacks saved = GetManagedCameraCallbacks();
    // An empty set of callbacks stands for a runtime that is not installed; the camera then sends
    // just its component messages.
    SetManagedCameraCallbacks(ManagedCameraCallbacks());
    camera.StandaloneRender(2, nullptr, "");
    EXPECT_EQ((std::vector<std::string>{ "OnPreCull", "OnPreRender", "OnPostRender" }), HeardMessages());

    HeardMessages().clear();
    ManagedCameraCallbacks managed;
    managed.onPreRender = [](Camera&) { HeardMessages().push_back("managed pre-render"); };
    managed.onPostRender = [](Camera&) { HeardMessages().push_back("managed post-render"); };
    SetManagedCameraCallbacks(managed);
    camera.StandaloneRender(2, nullptr, "");
    SetManagedCameraCallbacks(saved);
    // Each managed callback follows the component message of the same stage. OnPreCull has no
    // partner because the test sets no callback for it.
    EXPECT_EQ((std::vector<std::string>{ "OnPreCull", "OnPreRender", "managed pre-render", "OnPostRender",
                                         "managed post-render" }),
              HeardMessages());
}

TEST_F(CameraSequenceTest, RenderObjectCallbacksGoThroughTheScriptsHook)
{
    const RenderObjectScriptsHook saved = GetRenderObjectScriptsHook();
    // Without a hook the call must do nothing, which is why the first half expects an empty list.
    SetRenderObjectScriptsHook(nullptr);
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    EXPECT_TRUE(HeardMessages().empty());
    SetRenderObjectScriptsHook([]() { HeardMessages().push_back("render object scripts"); });
    GetRenderManager().InvokeOnRenderObjectCallbacks();
    SetRenderObjectScriptsHook(saved);
    EXPECT_EQ((std::vector<std::string>{ "render object scripts" }), HeardMessages());
}

TEST_F(CameraSequenceTest, StandaloneRenderSendsMessagesThenRunsFilters)
{
    Camera& camera = NewCamera();
    Listen(camera);
    camera.AddImageFilter(RecordingFilter::Make(&camera));
    camera.StandaloneRender(2, nullptr, "");
    // The filter runs after OnPostRender, so a listener hears that message before the image has
    // been filtered.
    EXPECT_EQ((std::vector<std::string>{ "OnPreCull", "OnPreRender", "OnPostRender", "filter" }), HeardMessages());
    EXPECT_EQ(0u, TakenTextures()) << "both camera targets went back to the pool";

    HeardMessages().clear();
    Shader* replacement = NewObject<Shader>(Shader::GetClassIDStatic());
    // The replacement shader drops OnPreRender and OnPostRender but not the image filter, which
    // still runs.
    camera.StandaloneRender(2, replacement, "RenderType");
    EXPECT_EQ((std::vector<std::string>{ "OnPreCull", "filter" }), HeardMessages())
        << "a replacement shader silences the render messages (culling still sends its own)";
}

TEST_F(CameraSequenceTest, FilterDestinationIsTheBackBufferAndSourceAPoolTexture)
{
    Camera& camera = NewCamera();
    camera.SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    camera.AddImageFilter(RecordingFilter::Make(&camera));
    camera.StandaloneRender(2, nullptr, "");
    ASSERT_EQ(1u, RecordingFilter::Calls().size());
    const RecordingFilter::Call& call = RecordingFilter::Calls()[0];
    ASSERT_NE(nullptr, call.source);
    // The source is as large as the viewport, 0.5 * 64 = 32, and not as large as the screen. The
    // null destination stands for the back buffer.
    EXPECT_EQ(32, call.source->GetWidth());
    EXPECT_EQ(32, call.source->GetHeight());
    EXPECT_EQ(nullptr, call.destination);
    EXPECT_EQ(0u, TakenTextures());
}

TEST_F(CameraSequenceTest, ReentryIsRefusedWithAWarningAndTheOuterRenderCompletes)
{
    Camera& camera = NewCamera();
    // A filter callback receives just the component, source and destination, so the camera and the
    // pass context reach RenderAgain through globals.
    g_ReenteredCamera = &camera;
    g_ReentryContext = &context;
    ImageFilter filter = RecordingFilter::Make(&camera);
    filter.callback = &RenderAgain;
    camera.AddImageFilter(filter);
    LogCapture log;
    RenderOnce(camera, 2);
    EXPECT_EQ(1, log.Count("")) << Joined(log);
    EXPECT_EQ(1, log.Count("Attempting to render from a camera that is currently rendering. Create a copy of the "
                           "camera (Camera.CopyFrom) if you wish to do this."));
    // A failed EXPECT does not end the test, so an empty log is handled before the first message
    // is indexed; the 0 then fails against 512.
    EXPECT_EQ(512, log.Messages().empty() ? 0 : log.Messages()[0].second);
    // The refused inner render must not disturb the outer one, which has to clear its rendering
    // mark when it ends.
    EXPECT_FALSE(camera.IsCurrentlyRendering());
    EXPECT_EQ(1, (int)std::count(HeardMessages().begin(), HeardMessages().end(), "filter"));
}


// The renderer belongs to this camera through the last argument of AddMeshIntermediateRenderer.
// The render with flag 64 has to come first: the plain render empties the list, and nothing would
// be left to keep.
TEST_F(CameraSequenceTest, IntermediateRenderersSurviveOnlyWithFlag64)
{
    Camera& camera = NewCamera();
    AddMeshIntermediateRenderer(Matrix4x4f::identity, nullptr, PPtr<Orvel::Material>(), 0, kShadowCastingOn, true, 0,
                                &camera);
    RenderOnce(camera, 2 | 64);
    EXPECT_EQ(1u, camera.GetIntermediateRenderers().GetSceneNodeCount());
    RenderOnce(camera, 2);
    EXPECT_EQ(0u, camera.GetIntermediateRenderers().GetSceneNodeCount());
}

TEST_F(CameraSequenceTest, DontRestoreFlagLeavesTheRenderState)
{
    Camera& other = NewCamera();
    Camera& camera = NewCamera();
    RenderTexture* target = NewRenderTexture(16, 16);
    camera.SetTargetTexture(target);
    // Another current camera, an odd viewport and the back buffer give each piece of state a value
    // that the render is sure to change, so restored and unrestored state can be told apart.
    GetRenderManager().SetCurrentCamera(&other);
    recorder.SetViewport(RectT<int>(1, 2, 3, 4));
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);

    // With flag 8 the camera, its 16 x 16 viewport and its target all stay in place after the
    // render.
    camera.StandaloneRender(2 | 8, nullptr, "");
    EXPECT_EQ(&camera, GetRenderManager().GetCurrentCameraPtr());
    EXPECT_EQ(RectT<int>(0, 0, 16, 16), recorder.GetViewport());
    EXPECT_EQ(target, RenderTexture::GetActive(0));

    // The render above left its own state behind, so the starting state is built again before the
    // run that restores it.
    GetRenderManager().SetCurrentCamera(&other);
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    recorder.SetViewport(RectT<int>(1, 2, 3, 4));
    // A copy, because the render overwrites recorder.view.
    const Matrix4x4f view = recorder.view;
    camera.StandaloneRender(2, nullptr, "");
    EXPECT_EQ(&other, GetRenderManager().GetCurrentCameraPtr());
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
    // Restoring the other camera sets it up again, then puts back the stored viewport and matrices.
    EXPECT_EQ(RectT<int>(1, 2, 3, 4), recorder.GetViewport());
    // Compared exactly and not within a tolerance, since the stored matrix is put back as it was.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(view.m_Data[i], recorder.view.m_Data[i]);
}

// Culling comes before the device check, so OnPreCull is still heard while the later messages are
// not. The early exit has to end the frame it began, hence one BeginFrame and one EndFrame.
TEST_F(CameraSequenceTest, InvalidDeviceRendersNothingAndEndsItsFrame)
{
    Camera& camera = NewCamera();
    Listen(camera);
    recorder.valid = false;
    recorder.SetViewport(RectT<int>(1, 2, 3, 4));
    GetRenderManager().SetCurrentCamera(nullptr);
    camera.StandaloneRender(2, nullptr, "");
    EXPECT_EQ((std::vector<std::string>{ "OnPreCull" }), HeardMessages());
    EXPECT_EQ(1, recorder.CountCalls("BeginFrame"));
    EXPECT_EQ(1, recorder.CountCalls("EndFrame"));
    EXPECT_FALSE(RenderLoopRan());
    EXPECT_EQ(&camera, GetRenderManager().GetCurrentCameraPtr()) << "the stored state is not restored";
}

// Pairs of cases mark the limits. A viewport height of 0.00001 is refused and 0.0000102 is
// accepted. A viewport that starts at the right edge, or ends at the bottom edge, has no area on
// the screen. A negative near plane is fine for an orthographic camera but not for a perspective
// one, and equal near and far planes are refused.
TEST_F(CameraSequenceTest, ValidityDecidesWhetherAnythingRenders)
{
    struct Case
    {
        Rectf viewport;
        bool orthographic;
        float nearClip, farClip, orthographicSize;
        bool renders;
    } cases[] = {
        { Rectf(0, 0, 1, 0.00001f), false, 0.3f, 1000, 5, false },
        { Rectf(0, 0, 1, 0.0000102f), false, 0.3f, 1000, 5, true },
        { Rectf(1, 0, 1, 1), false, 0.3f, 1000, 5, false },
        { Rectf(0, -1, 1, 1), false, 0.3f, 1000, 5, false },
        { Rectf(0, 0, 1, 1), true, -2, 3, 5, true },
        { Rectf(0, 0, 1, 1), false, -0.1f, 3, 5, false },
        { Rectf(0, 0, 1, 1), false, 3, 3, 5, false },
        { Rectf(0, 0, 1, 1), true, 0.3f, 1000, 0.0000005f, false },
    };
    for (const Case& c : cases)
    {
        // A fresh camera for each case keeps the settings of one case out of the next.
        Camera& camera = NewCamera();
        Listen(camera);
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetOrthographic(c.orthographic);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetOrthographicSize(c.orthographicSize);
        // Both lists are emptied after the setup, so that what is in them afterwards comes from
        // this render.
        HeardMessages().clear();
        Calls().clear();
        RenderOnce(camera, 2);
        EXPECT_EQ(c.renders, RenderLoopRan()) << c.viewport.y << " " << c.viewport.height;
        EXPECT_EQ(c.renders, !HeardMessages().empty()) << "no message from an invalid camera";
    }
}

// Setup, unlike a plain StandaloneRender, leaves its state in place: the camera stays current, and
// the viewport is the full 16 x 16 of its target.
TEST_F(CameraSequenceTest, StandaloneSetupMakesTheCameraCurrentWithItsTarget)
{
    Camera& camera = NewCamera();
    RenderTexture* target = NewRenderTexture(16, 16);
    camera.SetTargetTexture(target);
    GetRenderManager().SetCurrentCamera(nullptr);
    camera.StandaloneSetup(context);
    EXPECT_EQ(&camera, GetRenderManager().GetCurrentCameraPtr());
    EXPECT_EQ(target, RenderTexture::GetActive(0));
    EXPECT_EQ(RectT<int>(0, 0, 16, 16), recorder.GetViewport());
}

TEST_F(CameraSequenceTest, IncompleteCullResultsRenderNothing)
{
    Camera& camera = NewCamera();
    Listen(camera);
    // Nothing has marked these results complete, so Render must return before its first message
    // and before any drawing.
    CullResults results;
    camera.Render(results, context, 2);
    EXPECT_TRUE(HeardMessages().empty());
    EXPECT_FALSE(RenderLoopRan());
}

// ---------------------------------------------------------------------------
// Depth textures

TEST_F(CameraSequenceTest, DepthTextureModeOneRendersAClearedDepthTextureBetweenItsEvents)
{
    Camera& camera = NewCamera();
    camera.SetRenderingPath(1);
    camera.SetDepthTextureMode(1);
    RenderTexture* target = NewRenderTexture(64, 64);
    camera.SetTargetTexture(target);
    // UpdateDepthTextures is called directly here, without the render sequence that would make the
    // camera current.
    GetRenderManager().SetCurrentCamera(&camera);
    CullResults results;
    camera.UpdateDepthTextures(results);
    RenderTexture* depth = camera.GetDepthTexture();
    ASSERT_NE(nullptr, depth);
    EXPECT_STREQ("Camera DepthTexture", depth->GetName());
    const int before = FindCall("ExecuteCommandBuffers 0");
    const int clear = FindCall("Clear 7");
    const int after = FindCall("ExecuteCommandBuffers 1");
    // FindCall gives -1 for a missing call, and -1 is less than any index. The order checks alone
    // would therefore accept a missing clear; the count of one recorded clear below rules that
    // out.
    ASSERT_NE(-1, before);
    EXPECT_LT(clear, before);
    EXPECT_LT(before, FindCall("RenderSceneDepthPass"));
    EXPECT_LT(FindCall("RenderSceneDepthPass"), after);
    ASSERT_EQ(1u, recorder.clears.size());
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), recorder.clears[0].color);
    // The depth texture is published under two names, and both must refer to the same texture ID.
    for (const Lumora::FastPropertyName* name : { &kSLPropCameraDepthTexture, &kSLPropLastCameraDepthTexture })
    {
        const int offset = g_SharedPassContext->properties.FindPropertyOffset(name->index, ShaderPropertySheet::kTexture);
        // A negative offset means that the property is absent, so this has to hold before
        // GetTextureAt uses it.
        ASSERT_GE(offset, 0);
        EXPECT_EQ(depth->GetTextureID(), g_SharedPassContext->properties.GetTextureAt(offset)->textureID);
    }
    EXPECT_EQ(target, RenderTexture::GetActive(0)) << "OpenGL Core binds the camera's own target again";
    // The camera holds its depth texture until this call; after it the pool counts no texture as
    // taken.
    camera.CleanupDepthTextures();
    EXPECT_EQ(0u, TakenTextures());
}

TEST_F(CameraSequenceTest, DeferredPathsAndMissingShadersSkipDepthTextures)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    // Turned on so that a missing capability cannot be the reason why the deferred path makes no
    // textures.
    GetGraphicsCaps().supportsDepthStencilTexture = true;
    camera.SetRenderingPath(3);
    // Mode 3 combines modes 1 and 2, so both textures are asked for and both must be left out.
    camera.SetDepthTextureMode(3);
    CullResults results;
    camera.UpdateDepthTextures(results);
    EXPECT_EQ(nullptr, camera.GetDepthTexture());
    EXPECT_EQ(nullptr, camera.GetDepthNormalsTexture());

    // Back on the path that does make depth textures, so the missing shader is what leaves this
    // one out.
    camera.SetRenderingPath(1);
    camera.SetDepthTextureMode(2);
    LogCapture log;
    camera.UpdateDepthTextures(results);
    EXPECT_EQ(nullptr, camera.GetDepthNormalsTexture()) << "no depth-normals shader";
    EXPECT_EQ(0, log.Count(""));
}

// The camera sets no depth texture mode, so a depth texture can come only from the shadows of the
// main light. The first case meets every condition, and each later case changes one of them.
TEST_F(CameraSequenceTest, ScreenSpaceShadowsOfTheMainLightAddTheDepthTexture)
{
    Camera& camera = NewCamera();
    camera.SetRenderingPath(1);
    GetRenderManager().SetCurrentCamera(&camera);
    GraphicsSettings* settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
    settings->Reset();
    settings->SetUseScreenSpaceShadows(true);
    // The settings object is installed in a global slot, which is emptied again at the end of the
    // test.
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
    Quality().shadows = 2;
    GetGraphicsCaps().hasNativeDepthTexture = true; // the device can draw shadow maps
    GetGraphicsCaps().hasRenderToCubemap = true;
    GetGraphicsCaps().npotRenderTextureSupport = 2;

    Orvel::GameObject& go = NewGameObject("Sun");
    Light* sun = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
    sun->SetType(kLightDirectional);
    sun->SetShadowType(kShadowHard);
    CullResults results;
    Light* lights[] = { sun };
    AddDirectionalLights(lights, 1, results.activeLights);

    struct Case
    {
        const char* what;
        bool setting;
        int qualityShadows;
        ShadowType shadows;
        float oblique;
        bool depth;
    } cases[] = {
        { "a shadowed main light", true, 2, kShadowHard, 0.0f, true },
        { "the setting off", false, 2, kShadowHard, 0.0f, false },
        { "no shadows in the quality level", true, 0, kShadowHard, 0.0f, false },
        { "an oblique near plane", true, 2, kShadowHard, 0.25f, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        settings->SetUseScreenSpaceShadows(c.setting);
        Quality().shadows = c.qualityShadows;
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // This element is 0 in a symmetric perspective matrix, so the first three cases leave it
        // unchanged. The value 0.25 makes the near plane oblique, and the depth texture is then
        // left out.
        projection.Get(2, 0) = c.oblique;
        camera.SetProjectionMatrix(projection);
        camera.UpdateDepthTextures(results);
        EXPECT_EQ(c.depth, camera.GetDepthTexture() != nullptr);
        // Given back after each case, so that the next one does not find the texture of the one
        // before.
        camera.CleanupDepthTextures();
    }

    sun->SetShadowType(kShadowNone);
    // The last case left an oblique projection, which rules out the depth texture by itself.
    // Without this reset the check below would pass whatever the light's shadow type.
    camera.ResetProjectionMatrix();
    settings->SetUseScreenSpaceShadows(true);
    Quality().shadows = 2;
    // Fresh results hold the light once, added after its shadow type changed; the earlier results
    // already contain it.
    CullResults plain;
    AddDirectionalLights(lights, 1, plain.activeLights);
    camera.UpdateDepthTextures(plain);
    EXPECT_EQ(nullptr, camera.GetDepthTexture()) << "the main light casts no shadows";
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}

TEST_F(CameraSequenceTest, StoreRenderStateKeepsTheNoTextureRecordWithoutProperties)
{
    ShaderPassContext empty;
    CameraRenderOldState state;
    StoreRenderState(state, empty);
    // Restoring writes the properties even though the context had none before, so both names can
    // be found below, each with the stored record for no texture: ID 0, dimension 0 and declared
    // dimension 5.
    RestoreRenderState(state, empty);
    for (int name : { kSLPropCameraDepthTexture.index, kSLPropCameraDepthNormalsTexture.index })
    {
        const int offset = empty.properties.FindPropertyOffset(name, ShaderPropertySheet::kTexture);
        ASSERT_GE(offset, 0);
        const ShaderPropertySheet::TextureProperty& record = *empty.properties.GetTextureAt(offset);
        EXPECT_EQ(0u, record.textureID);
        EXPECT_EQ(0, record.dimension);
        EXPECT_EQ(5, record.declaredDimension);
    }
}

// The camera still has its implicit projection when the state is saved. Restoring must therefore
// bring that back, so the result is compared with a newly computed implicit matrix instead of a
// saved copy.
TEST_F(CameraSequenceTest, MatrixStateRestoresAsSaved)
{
    Camera& camera = NewCamera();
    Camera::MatrixState state;
    camera.SaveMatrixState(state);
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
    camera.SetProjectionMatrix(projection);
    camera.RestoreMatrixState(state);
    Matrix4x4f implicit;
    camera.GetImplicitProjectionMatrix(camera.GetNear(), implicit);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(implicit.m_Data[i], camera.GetProjectionMatrix().m_Data[i]);
}

TEST_F(CameraClearTest, ClearTimeGoesToTheFrameStatisticsOnlyInsideAFrame)
{
    Camera& camera = NewCamera();
    camera.SetClearFlags(2);
    GfxDeviceStats& stats = recorder.GetFrameStats();
    // Starts the total at zero, because the check after the first clear expects exactly 0.
    stats.ResetFrame();
    camera.ClearNoSkybox(false);
    EXPECT_EQ(0.0f, stats.GetClearTime()) << "outside a statistics frame nothing is counted";

    stats.BeginFrameStats();
    // A known amount goes in first. The clear on the recording device may take next to no time, so
    // the check asks for at least 0.25 and not for more.
    stats.AddClearTime(0.25f);
    camera.ClearNoSkybox(false);
    // Both clears reached the device, so the first one was left out of the total because of when
    // it ran and not because it did not happen.
    ASSERT_EQ(2u, recorder.clears.size());
    EXPECT_GE(stats.GetClearTime(), 0.25f) << "the clear's time is added";
    stats.EndClientFrameStats();
    // Added after the frame has ended, so it must be ignored: the total stays near 0.25, whereas
    // counting it would give at least 1.25.
    stats.AddClearTime(1.0f);
    EXPECT_LT(stats.GetClearTime(), 1.0f);
    stats.ResetFrame();
    EXPECT_EQ(0.0f, stats.GetClearTime());
}

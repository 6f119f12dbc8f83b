/*
 * Drives the deferred shading and pre-pass loops without a GPU and keeps what they did for a test
 * to inspect. A test makes a camera, adds objects and lights, calls RunDeferred or RunPrePass and
 * then reads the device's draws, the renderers' stencil references and the global call list. State
 * setters on the device overwrite its current-state fields, and each draw copies those fields, so
 * a check sees the state at the draw and not at the end of the frame. Draw records point at nodes
 * and renderers held by the fixture, which must stay where they are until the run is over.
 */
#pragma once

// A fixture for the deferred shading and pre-pass loops on the recording
// device: the built-in path shaders in the graphics settings, a camera with a
// target texture, draw records of counting renderers, lights, and a device that
// keeps the device state of every draw.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/DeferredRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/PrePassRenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/ShadowMapCache.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Rendering/Tests/RenderTraceTestSupport.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

/// One draw as the device saw it: what was drawn, the stencil, cull and depth
/// states and two built-in vectors at that moment.
struct RecordedDraw
{
    // "quad" for an immediate-mode draw, "mesh" for a draw from buffers.
    std::string what;
    GfxStencilState stencil;
    int stencilRef;
    int cull;
    int depthFunc;
    // Write mask of the bound blend state. 0 means the draw changes no colour, which is how the
    // tests tell a volume marking from a shading draw.
    uint32_t colorMask;
    // The built-in vectors are copied at the draw because the loops change them between passes; a
    // read after the run shows just the last values.
    Vector4f lightmapFade;
    Vector4f lightShadowData;
    // The last of these is read from orvel_SpecCube1_ProbePosition, whose w carries the probe's
    // blend distance.
    Vector4f probeHDR, probeBoxMin, probeBoxMax, probeBlend;
};

// Turns state changes into fields that AddDraw can copy. The Create calls wrap the requested
// description unchanged, so a later Set call can read it back through sourceState. Equal
// descriptions are not merged: each Create call gives a new object.
class LoopRecordingDevice : public ClearRecordingGfxDevice
{
public:
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        m_Stencils.push_back(DeviceStencilState{ state });
        return &m_Stencils.back();
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        m_Rasters.push_back(DeviceRasterState{ state });
        return &m_Rasters.back();
    }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        m_Depths.push_back(DeviceDepthState{ state });
        return &m_Depths.back();
    }
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        m_Blends.push_back(DeviceBlendState{ state });
        return &m_Blends.back();
    }
    // A null state leaves the tracked stencil description as it was, but the reference is taken
    // over either way. This setter also writes to the call list; the raster, depth and blend
    // setters do not.
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        Record("SetStencilState");
        if (state != nullptr)
            stencil = state->sourceState;
        stencilRef = ref;
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        if (state != nullptr)
            cull = state->sourceState.cullMode;
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        if (state != nullptr)
            depthFunc = state->sourceState.depthFunc;
    }
    void SetBlendState(const DeviceBlendState* state) override
    {
        if (state != nullptr)
            colorMask = state->sourceState.renderTargetWriteMask;
    }
    void ImmediateBegin(GfxPrimitiveType, const ChannelAssigns*) override {}
    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    // The draw is counted at the end of the primitive, so the four corners of a quad give one
    // record and not four.
    void ImmediateEnd() override { AddDraw("quad"); }
    // One call counts as one draw, however many ranges it carries.
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        AddDraw("mesh");
    }

    // Adds one record and one "Draw" line together, so the n-th "Draw" line of the call list
    // belongs to draws[n]. Tests that pair the two must clear both lists at the same time.
    void AddDraw(const std::string& what)
    {
        RecordedDraw draw;
        draw.what = what;
        draw.stencil = stencil;
        draw.stencilRef = stencilRef;
        draw.cull = cull;
        draw.depthFunc = depthFunc;
        draw.colorMask = colorMask;
        draw.lightmapFade = Vector("orvel_LightmapFade");
        draw.lightShadowData = Vector("_LightShadowData");
        draw.probeHDR = Vector("orvel_SpecCube0_HDR");
        draw.probeBoxMin = Vector("orvel_SpecCube0_BoxMin");
        draw.probeBoxMax = Vector("orvel_SpecCube0_BoxMax");
        draw.probeBlend = Vector("orvel_SpecCube1_ProbePosition");
        draws.push_back(draw);
        GetRenderStandInCalls().push_back("Draw " + what);
    }
    // Reads the current value of a built-in vector by its shader name. IsVectorBuiltinParam fills
    // slot when it knows the name; any other name gives a default Vector4f and no error, so a
    // misspelt name shows up as a wrong value.
    Vector4f Vector(const char* name)
    {
        int slot = -1;
        return IsVectorBuiltinParam(name, &slot) ? GetBuiltinParamValues().GetVectorParam(slot) : Vector4f();
    }

    std::vector<RecordedDraw> draws;
    GfxStencilState stencil = {};
    int stencilRef = 0;
    // -1 in cull and depthFunc shows that no such state was bound before a draw.
    int cull = -1;
    int depthFunc = -1;
    // Starts with the four channel bits set (1 + 2 + 4 + 8), so a draw made before any blend state
    // is bound does not pass for a marking.
    uint32_t colorMask = 15;

private:
    // Deques, because push_back on a deque leaves the existing elements in place. The Create calls
    // return addresses into these containers, and a growing vector would leave the earlier ones
    // dangling.
    std::deque<DeviceStencilState> m_Stencils;
    std::deque<DeviceRasterState> m_Rasters;
    std::deque<DeviceDepthState> m_Depths;
    std::deque<DeviceBlendState> m_Blends;
};

/// A renderer that keeps the stencil reference and the SH constants of each of its draws.
class StencilRecordingRenderer : public BaseRenderer
{
public:
    explicit StencilRecordingRenderer(LoopRecordingDevice& device) : BaseRenderer(kRendererMesh), m_Device(device) {}
    // Samples what the loop has set on the device for this object. It issues no device draw, so
    // objects appear as "Render" lines and in refs and shc, while m_Device.draws is left to the
    // quads and meshes the loops draw themselves.
    void Render(int, const ChannelAssigns&) override
    {
        refs.push_back(m_Device.stencilRef);
        shc.push_back(m_Device.Vector("orvel_SHC"));
        GetRenderStandInCalls().push_back("Render " + name);
    }
    int GetLayer() const override { return layer; }
    // No materials here: the draw record made by AddObject carries the material and shader itself.
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvel::Material> GetMaterial(int) const override { return PPtr<Orvel::Material>(); }
    void UpdateTransformInfo() override {}

    std::vector<int> refs;
    /// The SH constant "orvel_SHC" (the third-band red, green and blue terms) at each draw.
    std::vector<Vector4f> shc;
    std::string name;
    // Matters when a light leaves this layer out: the object's stencil reference then carries a
    // lighting-layer bit.
    int layer = 0;

private:
    LoopRecordingDevice& m_Device;
};

// Owns the shaders, materials, light data, nodes and renderers of a test, and lends them to the
// loops through raw pointers. Lists such as m_Objects, m_Remaining and the global call list are
// not cleared by a run, so a test that runs twice clears the ones it checks.
class DeferredLoopTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_Device.MakeBackBuffers();
        SetGfxDevice(&m_Device);
        // No hardware reports limits here, so the caps are filled in by hand: the default colour
        // format counts as renderable and textures may be up to 4096 wide.
        GetGraphicsCaps().supportsRenderTextureFormat[m_Device.GetDefaultRTFormat()] = true;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        m_Factory.Install();
        // Materials built by the loops outlive a test. They are dropped so that the next run
        // builds them from the shaders set below.
        DeferredPrivate::ResetMaterials();
        CleanupPrepassRenderLoop(nullptr);
        m_Settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
        m_Settings->Reset();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_Settings);
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredShading).m_Shader =
            MakeShader(TwoPassShader("Hidden/Test-DeferredShading"));
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Shader =
            MakeShader(TwoPassShader("Hidden/Test-PrePassLighting"));
        // Mode 0 turns deferred reflections off, so camera events 21 and 22 do not occur unless a
        // test sets mode 1.
        m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections).m_Mode = 0;
        m_Cache = CreateShadowMapCache();
        // Records hold the address of an element of m_Nodes, so this vector must not reallocate: a
        // test may add at most 64 objects. m_Renderers holds owning pointers, and the renderers
        // stay put even if it grows.
        m_Nodes.reserve(64);
        m_Renderers.reserve(64);
    }
    void TearDown() override
    {
        // Temporaries go back first, while the device and the settings they were made with are
        // still in place.
        for (Camera* camera : m_Cameras)
            CleanupAfterRenderLoop(camera->GetRenderLoop());
        DeferredPrivate::ResetMaterials();
        CleanupPrepassRenderLoop(nullptr);
        // The records only borrow their data from m_LightData. They are detached before that data
        // is deleted below.
        for (ActiveLight& light : m_Results.activeLights.lights)
            light.lightData = nullptr;
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
        // Materials are destroyed before the shaders they were created from.
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        for (ShaderTests::ShaderObject* shader : m_Shaders)
            delete shader;
        DestroyShadowMapCache(m_Cache);
        for (SharedLightData* data : m_LightData)
            ORVEL_DELETE(data, kMemVertexData);
        CameraRenderTest::TearDown();
    }

    // Both passes hold the same programs; what counts is that two exist. The reflection path, for
    // one, adds its buffer to the light buffer with pass 1 and leaves that step out when the
    // shader has one pass.
    static std::string TwoPassShader(const std::string& name)
    {
        const std::string programs = MaterialTests::Programs();
        return "Shader \"" + name + "\" {\nSubShader { Pass {" + programs + "} Pass {" + programs + "} }\n}\n";
    }
    /// One sub-shader with the forward, deferred and pre-pass passes of one lighting model.
    static std::string LambertShader()
    {
        const std::string programs = MaterialTests::Programs();
        std::string text = "Shader \"Test/Lambert\" {\nSubShader { Tags { \"Queue\"=\"Geometry\" }\n";
        for (const char* mode : { "ForwardBase", "ForwardAdd", "Deferred", "PrePassBase", "PrePassFinal" })
            text += std::string("Pass { Tags { \"LightMode\"=\"") + mode + "\" }" + programs + "}\n";
        return text + "}\n}\n";
    }
    // Has no "Deferred" and no "PrePassBase" pass, so an object with this shader ends up in
    // m_Remaining.
    static std::string ForwardOnlyShader()
    {
        return "Shader \"Test/ForwardOnly\" {\nSubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" }" +
               MaterialTests::Programs() + "} }\n}\n";
    }

    // The fixture keeps the shader object until TearDown, so the returned pointer is good for the
    // whole test.
    Shader* MakeShader(const std::string& text)
    {
        m_Shaders.push_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(text.c_str()));
        return shader;
    }
    Orvel::Material* MakeMaterial(Shader* shader)
    {
        m_Materials.push_back(Orvel::Material::CreateMaterial(shader, 0));
        return m_Materials.back();
    }

    /// A camera rendering into a 64 x 64 target with depth.
    Camera& TargetCamera()
    {
        Camera& camera = NewCamera();
        RenderTexture* target = NewRenderTexture(64, 64, kDepthFormat24);
        camera.SetCurrentTargetTexture(target);
        // With flags 2 the loop clears colour, depth and stencil ("Clear 7" in the call list);
        // with 4 it leaves depth and stencil alone.
        camera.SetClearFlags(2);
        return camera;
    }

    /// A draw record of a new renderer with material, at view distance 5.
    RenderObjectData& AddObject(Orvel::Material* material, const std::string& name, float distance = 5.0f)
    {
        m_Renderers.emplace_back(new StencilRecordingRenderer(m_Device));
        StencilRecordingRenderer& renderer = *m_Renderers.back();
        renderer.name = name;
        renderer.m_ReceiveShadows = 1;
        VisibleNode node = {};
        node.renderer = &renderer;
        node.transformInfo.worldAABB = AABB(Vector3f(0, 0, -distance), Vector3f(0.5f, 0.5f, 0.5f));
        node.transformInfo.worldMatrix = Matrix4x4f::identity;
        m_Nodes.push_back(node);
        RenderObjectData record;
        // Fields not set below must not hold stack garbage, since the loops sort and classify by
        // the record's contents.
        std::memset(&record, 0, sizeof(record));
        record.material = material;
        record.shader = material->GetShader();
        record.renderQueue = 2000;
        record.subShaderIndex = kActiveSubShader;
        // Two 16-bit indices, 0xFFFF meaning no lightmap. 0xFFFF0001 is an object with lightmap 1
        // in the low half and nothing in the high half.
        record.lightmapIndices = 0xFFFFFFFFu;
        record.staticBatchIndex = 0;
        // Negated, so a nearer object has the greater value: distance 2 gives -2 and distance 8
        // gives -8.
        record.sortDistance = -distance;
        record.distanceAlongView = distance;
        record.visibleNode = &m_Nodes.back();
        record.sortingKey = 0x80008000u;
        m_Objects.push_back(record);
        // Change the record through this reference before the next AddObject, which may move the
        // records.
        return m_Objects.back();
    }
    // The index counts AddObject calls over the whole test, because clearing m_Objects does not
    // remove the renderers.
    StencilRecordingRenderer& RendererOf(size_t index) { return *m_Renderers[index]; }

    /// An active light record; its data lives until the test ends.
    ActiveLight& AddLight(LightType type, const Vector3f& position = Vector3f(0, 0, -5), float range = 10.0f)
    {
        SharedLightData* data = ORVEL_NEW(SharedLightData, kMemVertexData)();
        m_LightData.push_back(data);
        data->m_Type = type;
        data->m_Range = range;
        data->m_SpotAngle = 60.0f;
        // The cotangent of half the spot angle: 60 / 2 = 30 degrees, whose cotangent is 1.7320508.
        // Change it together with m_SpotAngle.
        data->m_CotanHalfSpotAngle = 1.7320508f;
        data->m_CookieSize = 10.0f;
        data->m_LinearFinalColor = ColorRGBAf(1, 1, 1, 1);
        data->m_WorldMatrix.SetTranslate(position);
        // The inverse of the matrix above. There is no rotation or scale, so negating the
        // translation is enough: a light at (0, 0, -5) gets (0, 0, 5).
        data->m_WorldToLocalMatrix.SetTranslate(-position);
        data->m_Shadows.m_Strength = 1.0f;
        ActiveLight record = {};
        record.lightData = data;
        record.lightType = type;
        // By default the light reaches all layers; a test narrows the mask on the returned record.
        record.cullingMask = 0xFFFFFFFFu;
        record.isVisible = true;
        record.screenRect = RectT<float>(0, 0, 1, 1);
        m_Results.activeLights.lights.push_back(record);
        return m_Results.activeLights.lights.back();
    }

    // Must come before each run: it points the loop at the fixture's cull results and shadow data,
    // which therefore have to outlive the loop's use of them.
    void PrepareLoop(Camera& camera)
    {
        RenderLoop& loop = camera.GetRenderLoop();
        CleanupAfterRenderLoop(loop); // the previous run's temporaries go back to the pool
        // A camera may run several times in a test, but is listed once for the clean-up in
        // TearDown.
        if (std::find(m_Cameras.begin(), m_Cameras.end(), &camera) == m_Cameras.end())
            m_Cameras.push_back(&camera);
        loop.m_CullResults = &m_Results;
        loop.m_ShadowCache = m_Cache;
        loop.PrepareFrame(false, false);
        loop.m_ShadowCullData = &m_ShadowCullData;
        GetRenderManager().SetCurrentCamera(&camera); // full-size temporaries take its size
    }
    // The loop appends the objects it does not draw to m_Remaining. The two textures belong to the
    // loop and are good until the next run, whose PrepareLoop gives them back.
    void RunDeferred(Camera& camera)
    {
        PrepareLoop(camera);
        RenderTexture* depth = nullptr;
        RenderTexture* depthNormals = nullptr;
        bool copied = false;
        DoDeferredRenderLoop(camera.GetRenderLoop(), m_Objects, m_Remaining, depth, depthNormals, copied,
                             m_Results.activeLights);
        m_DepthTexture = depth;
        m_DepthNormalsTexture = depthNormals;
    }
    // Stores the depth texture alone; m_DepthNormalsTexture keeps what the last RunDeferred put
    // there.
    void RunPrePass(Camera& camera)
    {
        PrepareLoop(camera);
        RenderTexture* depth = nullptr;
        RenderTexture* depthNormals = nullptr;
        bool copied = false;
        DoPrePassRenderLoop(camera.GetRenderLoop(), m_Objects, m_Remaining, depth, depthNormals, copied,
                            m_Results.activeLights);
        m_DepthTexture = depth;
    }

    /// The recorded camera events ("ExecuteCommandBuffers n") as their numbers, in order.
    static std::vector<int> Events()
    {
        std::vector<int> events;
        const std::string prefix = "ExecuteCommandBuffers ";
        // A call matches when it starts with the prefix, and the rest is parsed as the number:
        // "ExecuteCommandBuffers 21" gives 21.
        for (const std::string& call : GetRenderStandInCalls())
            if (call.compare(0, prefix.size(), prefix) == 0)
                events.push_back(std::stoi(call.substr(prefix.size())));
        return events;
    }

    LoopRecordingDevice m_Device;
    GraphicsSettings* m_Settings = nullptr;
    ShadowMapCache* m_Cache = nullptr;
    // Its shadowDistance decides which objects get the stencil bit for lying beyond the shadows.
    ShadowCullData m_ShadowCullData;
    CullResults m_Results;
    RenderObjectDataContainer m_Objects;
    RenderObjectDataContainer m_Remaining;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    std::vector<VisibleNode> m_Nodes;
    std::vector<std::unique_ptr<StencilRecordingRenderer> > m_Renderers;
    ShaderTests::ProgramFactory m_Factory;

private:
    std::vector<Camera*> m_Cameras;
    std::vector<ShaderTests::ShaderObject*> m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
    std::vector<SharedLightData*> m_LightData;
};

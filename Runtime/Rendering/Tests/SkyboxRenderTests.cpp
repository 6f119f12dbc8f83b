/*
 * Renders skyboxes on a device that logs draws instead of executing them, then checks the log. A
 * test builds shader text from a list of light modes, makes a material from it and passes it to
 * the skybox code with a camera view; the device keeps the vertex range and the matrices of each
 * draw. The sun tests skip drawing and read the shader values that were left on the device.
 * Settings, shaders and the device itself are global, so the fixture installs them in SetUp and
 * takes them down in reverse dependency order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Lighting/SkyboxGenerator.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

// The skybox renderer on a recording device: which passes draw which vertex
// ranges, the infinite projection, and the sun's shader values.

namespace
{
/// Keeps every draw (the buffer, stride and range) and the matrices in force at the draw.
class SkyboxRecordingDevice : public MatrixKeepingGfxDevice
{
public:
    struct Draw
    {
        GfxBuffer* buffer;
        uint32_t stride;
        uint32_t firstVertex;
        uint32_t vertexCount;
        // Copies, because the renderer puts the previous matrices back after drawing and a later
        // look at the device would show those.
        Matrix4x4f world;
        Matrix4x4f projection;
    };
    std::vector<Draw> draws;

    // Logs the call and then passes it on, as the base class has to keep the current matrix for
    // GetWorldMatrix.
    void SetWorldMatrix(const Matrix4x4f& matrix) override
    {
        worldSets.push_back(matrix);
        MatrixKeepingGfxDevice::SetWorldMatrix(matrix);
    }
    // Replaces the base draw and keeps only the first stream. The assertions return early, so a
    // draw with no stream, or with a range count other than one, fails the test and is not added
    // to the list.
    void DrawBuffers(GfxBuffer*, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*, const ChannelAssigns&) override
    {
        Record("DrawBuffers");
        ASSERT_GE(streamCount, 1);
        ASSERT_EQ(1, rangeCount);
        draws.push_back({ streams[0].buffer, streams[0].stride, ranges[0].firstVertex, ranges[0].vertexCount,
                          GetWorldMatrix(), projection });
    }
    // Grows with each set, even one that repeats the current matrix, which is how a test can show
    // that nothing was touched.
    std::vector<Matrix4x4f> worldSets;
};

// An empty light mode leaves the tag out altogether, which makes the pass an unlit one for the
// face-by-face rule.
std::string Pass(const std::string& lightMode)
{
    const std::string tags = lightMode.empty() ? "" : "Tags { \"LightMode\"=\"" + lightMode + "\" } ";
    return "Pass { " + tags + MaterialTests::Programs() + "}\n";
}

std::string SkyShader(const std::string& name, const std::vector<std::string>& passes)
{
    std::string text = "Shader \"" + name + "\" {\nSubShader {\n";
    // "GRAB" is a marker of this helper and not a light mode; it becomes a grab pass, which has no
    // program of its own.
    for (const std::string& pass : passes)
        text += pass == "GRAB" ? "GrabPass { }\n" : Pass(pass);
    return text + "}\n}\n";
}

class SkyboxRenderTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        InitializeBuiltinShaderParamNames();
        factory.Install();
        GetGraphicsCaps().npotRenderTextureSupport = 2; // grab passes are supported
        sky.MakeBackBuffers();
        // Takes the place of the device from the base fixture, so the drawing code and the checks
        // look at the same log.
        SetGfxDevice(&sky);
        SetRealGfxDevice(&sky);
        // Materials whose shader is gone fall back to this one instead of loading the built-in.
        m_Shaders.push_back(new ShaderTests::ShaderObject());
        m_Shaders.back()->get()->SetScript(OrvelStr(MaterialTests::PlainShaderText("Hidden/Error").c_str()));
        Shader::SetDefault(m_Shaders.back()->get());
    }
    void TearDown() override
    {
        // The vertex buffers were made on this fixture's device, so they are released while it is
        // still installed.
        SkyboxGenerator::ReleaseSkyboxVertexBuffers();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
        // Materials refer to their shaders, so they are destroyed before the shaders below.
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        for (ShaderTests::ShaderObject* shader : m_Shaders)
            delete shader;
        if (Shader::GetDefaultLumoraShader() != nullptr)
            Shader::DeleteDefaultLumoraShader();
        Shader::SetDefault(nullptr);
        SetRealGfxDevice(nullptr);
        CameraTest::TearDown();
    }

    // Makes a material whose shader has one pass per list entry. The fixture keeps both and
    // destroys them in TearDown. The shader name carries the list size to stay unique: the
    // fallback shader is already number 1, so the first call makes "Test/Sky2".
    Orvel::Material* SkyMaterial(const std::vector<std::string>& passes)
    {
        m_Shaders.push_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(SkyShader("Test/Sky" + std::to_string(m_Shaders.size()), passes).c_str()));
        m_Materials.push_back(Orvel::Material::CreateMaterial(shader, 0));
        return m_Materials.back();
    }

    Vector4f BuiltinVector(const char* name)
    {
        int slot = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &slot)) << name;
        return sky.GetBuiltinParamValues().GetVectorParam(slot);
    }

    // Installs settings for one test. Until it is called the fixture has none, and the sun test
    // uses that state for its first check.
    RenderSettings& NewRenderSettings()
    {
        RenderSettings* settings = NewObject<RenderSettings>(ClassTraits_RenderSettings::kClassID);
        settings->Reset();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
        return *settings;
    }

    SkyboxRecordingDevice sky;
    ShaderTests::ProgramFactory factory;

private:
    std::vector<ShaderTests::ShaderObject*> m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
};

// Compares with a tolerance, since a direction that went through a rotation carries rounding
// error.
void ExpectVector(const Vector4f& expected, const Vector4f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}
} // namespace

TEST_F(SkyboxRenderTest, SixUnlitPassesDrawFaceByFaceAndEverythingElseTheSphere)
{
    Camera& camera = NewCamera();
    // Faces are drawn one by one only for exactly six passes that all lack a light mode. One lit
    // pass, or a different count, switches to the sphere.
    const std::vector<std::string> six(6, "");
    Skybox::RenderSkybox(SkyMaterial(six), camera.GetSkyboxCameraView());
    ASSERT_EQ(6u, sky.draws.size());
    for (uint32_t face = 0; face < 6; ++face)
    {
        // The faces share one layout of six vertices each, so the last one starts at 30.
        EXPECT_EQ(6u * face, sky.draws[face].firstVertex) << face;
        EXPECT_EQ(6u, sky.draws[face].vertexCount) << face;
        EXPECT_EQ(24u, sky.draws[face].stride) << face;
    }

    struct Case
    {
        const char* what;
        std::vector<std::string> passes;
        // One draw for each pass that isn't skipped. In the last case four of the five passes are
        // skipped and ForwardAdd alone draws.
        size_t sphereDraws;
    } cases[] = {
        { "six passes, one lit", { "", "", "ForwardBase", "", "", "" }, 6 },
        { "five passes", std::vector<std::string>(5, "Always"), 5 },
        { "seven passes", std::vector<std::string>(7, ""), 7 },
        { "skipped light modes and a grab pass", { "Vertex", "ShadowCaster", "Meta", "GRAB", "ForwardAdd" }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sky.draws.clear();
        Skybox::RenderSkybox(SkyMaterial(c.passes), camera.GetSkyboxCameraView());
        ASSERT_EQ(c.sphereDraws, sky.draws.size());
        for (const SkyboxRecordingDevice::Draw& draw : sky.draws)
        {
            EXPECT_EQ(0u, draw.firstVertex);
            // Each pass draws the whole sphere from vertex 0. The stride of 28 also tells it from
            // the face vertices, which take 24 bytes.
            EXPECT_EQ(5040u, draw.vertexCount);
            EXPECT_EQ(28u, draw.stride);
        }
    }

    // Both logs are cleared first, so whatever appears in them would come from the null call.
    sky.draws.clear();
    sky.worldSets.clear();
    Skybox::RenderSkybox(nullptr, camera.GetSkyboxCameraView());
    EXPECT_TRUE(sky.draws.empty());
    EXPECT_TRUE(sky.worldSets.empty()) << "a null material touches nothing";
}

TEST_F(SkyboxRenderTest, ProjectionPutsTheFarPlaneAtInfinityAndMatricesAreRestored)
{
    Camera& camera = NewCamera(Vector3f(1, 2, 3));
    camera.SetNear(0.5f);
    camera.SetFar(200.0f);
    Orvel::Material* material = SkyMaterial({ "" });

    Matrix4x4f world, view, projection;
    // The three matrices differ from each other and from what the skybox sets, so a missed or
    // swapped restore is noticed.
    world.SetTranslate(Vector3f(7, 8, 9));
    view.SetTranslate(Vector3f(-1, 0, 0));
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 200.0f);
    sky.SetWorldMatrix(world);
    sky.SetViewMatrix(view);
    sky.SetProjectionMatrix(projection);

    Skybox::RenderSkybox(material, camera.GetSkyboxCameraView());
    ASSERT_EQ(1u, sky.draws.size());
    const SkyboxRecordingDevice::Draw& draw = sky.draws[0];
    EXPECT_NEAR(-0.0099999951f, draw.projection.Get(2, 3), 1e-9f);
    // At distance d the depth is 0.999999 - 0.01 / d, which stays below 1 however large d gets, so
    // the sky is not clipped at the far end. An ordinary projection with these planes would have
    // about -1.005 here.
    EXPECT_FLOAT_EQ(-0.999999f, draw.projection.Get(2, 2));
    EXPECT_FLOAT_EQ(-1.0f, draw.projection.Get(3, 2));
    // Ten times the far plane of 200. That works because the projection no longer cuts anything
    // off at that distance.
    EXPECT_FLOAT_EQ(2000.0f, draw.world.Get(0, 0));
    EXPECT_FLOAT_EQ(2000.0f, draw.world.Get(2, 2));
    EXPECT_FLOAT_EQ(3.0f, draw.world.Get(2, 3)) << "translated to the camera";

    // Exact comparison, because the old matrices must be put back as they were and not
    // recalculated.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(world.m_Data[i], sky.GetWorldMatrix().m_Data[i]) << i;
        EXPECT_EQ(view.m_Data[i], sky.GetViewMatrix().m_Data[i]) << i;
        EXPECT_EQ(projection.m_Data[i], sky.GetProjectionMatrix().m_Data[i]) << i;
    }

    camera.SetOrthographic(true);
    sky.draws.clear();
    Skybox::RenderSkybox(material, camera.GetSkyboxCameraView());
    ASSERT_EQ(1u, sky.draws.size());
    EXPECT_EQ(1.0f, sky.draws[0].projection.Get(3, 3)) << "the orthographic start is the identity";
    // An orthographic camera still gets a perspective sky: -1 here makes w grow with distance.
    EXPECT_FLOAT_EQ(-1.0f, sky.draws[0].projection.Get(3, 2));
    camera.SetOrthographic(false);

    // In stereo only the world matrix is set: the eyes' view and projection stay.
    SetIVRDevice(&vr);
    ASSERT_TRUE(camera.GetStereoEnabled());
    sky.draws.clear();
    Skybox::RenderSkybox(material, camera.GetSkyboxCameraView());
    ASSERT_EQ(1u, sky.draws.size());
    // Here the far plane still applies, so the sky has to fit inside it. A cube of this half-size
    // has its corners at 114.3154 x 1.73205 = 198, just short of 200.
    EXPECT_NEAR(114.3154f, sky.draws[0].world.Get(0, 0), 1e-3f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection.m_Data[i], sky.draws[0].projection.m_Data[i]) << i;
}

TEST_F(SkyboxRenderTest, SunDirectionAndColourForTheSkyboxShader)
{
    Camera& camera = NewCamera();
    // In gamma space the colour is multiplied by the intensity without conversion, which keeps the
    // expected values simple.
    GetPlayerSettingsPtr()->SetDesiredColorSpace(kGammaColorSpace);

    // No render settings and no sun.
    Skybox::SetupSun(camera, sky);
    // The fallback direction along negative z is set even without a sun, together with a black
    // colour.
    ExpectVector(Vector4f(0, 0, -1, 0), BuiltinVector("_WorldSpaceLightPos0"));
    ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector("_LightColor0"));

    RenderSettings& settings = NewRenderSettings();
    Orvel::GameObject& go = NewGameObject("Sun");
    go.GetComponentTransform().SetRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f)); // 90° about y
    Light* sun = static_cast<Light*>(AddComponentUnchecked(go, ClassTraits_Light::kClassID, nullptr, nullptr));
    sun->SetType(kLightDirectional);
    sun->SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    sun->SetIntensity(2.0f);
    settings.SetSunInstanceID(sun->GetInstanceID());

    Skybox::SetupSun(camera, sky);
    // The rotation turns the light's forward axis from z to x. The shader gets the direction
    // towards the light, hence -1, and w is 0 because it is a direction and not a position.
    ExpectVector(Vector4f(-1, 0, 0, 0), BuiltinVector("_WorldSpaceLightPos0"));
    // Intensity 2 scales all four components, so alpha becomes 2 as well.
    ExpectVector(Vector4f(2, 1, 0.5f, 2), BuiltinVector("_LightColor0"));
    ExpectVector(Vector4f(0, 0, 1, 0), BuiltinVector("orvel_VertexLightParams"));

    Skybox::m_DisableSun = 1;
    Skybox::SetupSun(camera, sky);
    // The flag is static and would carry over into other tests, so it is reset before anything is
    // checked.
    Skybox::m_DisableSun = 0;
    ExpectVector(Vector4f(0, 0, 0, 0), BuiltinVector("_LightColor0"));
    ExpectVector(Vector4f(-1, 0, 0, 0), BuiltinVector("_WorldSpaceLightPos0")); // still along the sun
}

TEST_F(SkyboxRenderTest, TestRunsReleaseTheSkyboxBuffersAfterTheSphere)
{
    Orvel::Material* material = SkyMaterial({ "" });
    // Its only pass is skipped, so nothing is drawn, yet the sphere is still built and released.
    Orvel::Material* passless = SkyMaterial({ "GRAB" });
    const char* args[] = { "tests", "-runNativeTests" };
    // The command line is global. The flag makes the skybox code release its buffers after each
    // call, and the line is emptied again before the checks.
    SetupArgv(2, args);
    ASSERT_TRUE(IsRunningUnitTests());
    const int deletesBefore = sky.CountCalls("DeleteBuffer");
    Skybox::RenderAllFaces(material);
    Skybox::RenderAllFaces(passless);
    SetupArgv(0, nullptr);
    EXPECT_EQ(1u, sky.draws.size());
    // Each of the two calls builds the sphere and deletes it again, so the second call can't reuse
    // the first one's buffer.
    EXPECT_EQ(deletesBefore + 2, sky.CountCalls("DeleteBuffer")) << "the sphere twice, nothing else was made";
    // The count outlives the buffer, so it can't be taken as a sign that the buffer exists.
    EXPECT_EQ(5040, SkyboxGenerator::GetCubemapSkyboxVertexCount()) << "the count stays";
}

/*
 * Checks the image filter chain and the blits under it through recorded callbacks, log messages
 * and device calls rather than pixels. In the chain tests, filters are added, Prepare takes camera
 * targets from the render texture pool, and DoRender runs the callbacks, which append to the
 * global g_Chain. The count of taken pool textures shows whether a render gave back what it held.
 * The blit tests extend the same fixture with a device that keeps quad corners and texture
 * coordinates, and with small shaders built from text.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
struct ChainCall
{
    RenderTexture* source;
    RenderTexture* destination;
    RenderTextureFormat sourceFormat;
    size_t taken;
};
// Filter callbacks are plain function pointers without a place for test state, so the calls are
// gathered in this global. SetUp empties it, and a test that renders twice has to clear it in
// between.
std::vector<ChainCall> g_Chain;

void RecordChain(Object*, void* source, void* destination)
{
    RenderTexture* from = static_cast<RenderTexture*>(source);
    // The source may be null, in which case the format is stored as -1 instead of being read. The
    // number of taken textures is sampled during the call, because by the end of DoRender the
    // intermediates have gone back to the pool.
    g_Chain.push_back({ from, static_cast<RenderTexture*>(destination),
                        from != nullptr ? from->GetColorFormat() : (RenderTextureFormat)-1,
                        GetRenderBufferManager().GetTakenTextures().size() });
}

void OtherFilter(Object*, void*, void*)
{
    HeardMessages().push_back("other");
}

class ImageFilterTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GetHeadlessScreenManagerPtr()->SetSize(64, 64);
        g_Chain.clear();
        // The default HDR format renders here.
        GetGraphicsCaps().supportsRenderTextureFormat[recorder.GetDefaultHDRRTFormat()] = true;
    }
    // Makes a filter that is recorded but draws nothing: the ready-made test filter keeps its
    // component and flags, and just its callback is replaced.
    static ImageFilter Chain(Object* component, bool transformsToLDR = false)
    {
        ImageFilter filter = RecordingFilter::Make(component, false, transformsToLDR);
        filter.callback = &RecordChain;
        return filter;
    }
};
}

TEST_F(ImageFilterTest, FiltersRunInComponentOrderAndEqualsInInsertionOrder)
{
    Camera& camera = NewCamera();
    Orvel::GameObject& go = camera.GetGameObject();
    // The extra components make index 4 valid below, so that two filters can sit on components
    // with a known order.
    for (int i = 0; i < 3; ++i)
        Listen(camera);
    Object* second = &go.GetComponentAtIndex(2);
    Object* fourth = &go.GetComponentAtIndex(4);
    ImageFilters filters;
    // Added against component order on purpose: the fourth component goes in before the second,
    // yet the second must be listed first. The two filters on the fourth component tie, and their
    // different callbacks show that the earlier insertion stays ahead.
    filters.AddImageFilter(RecordingFilter::Make(fourth));
    filters.AddImageFilter(RecordingFilter::Make(second));
    ImageFilter other = RecordingFilter::Make(fourth);
    other.callback = &OtherFilter;
    filters.AddImageFilter(other);
    const std::vector<ImageFilter>& list = filters.GetAfterEverythingFilters();
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(second, list[0].behaviour);
    EXPECT_EQ(fourth, list[1].behaviour);
    EXPECT_EQ(&RecordingFilter::Render, list[1].callback);
    EXPECT_EQ(&OtherFilter, list[2].callback);

    // The list grows from three to four entries here, and the next line puts one filter into the
    // opaque list. Removing the filter of the second component then takes both of its entries from
    // the first list, 4 - 2 = 2, and the one from the opaque list, although the filter passed in
    // was made without the opaque flag.
    filters.AddImageFilter(RecordingFilter::Make(second));
    filters.AddImageFilter(RecordingFilter::Make(second, true));
    filters.RemoveImageFilter(RecordingFilter::Make(second));
    EXPECT_EQ(2u, filters.GetAfterEverythingFilters().size()) << "every copy goes, from both lists";
    EXPECT_TRUE(filters.GetOpaqueFilters().empty());
}

TEST_F(ImageFilterTest, TransformToLDRInTheMiddleSwitchesTheChain)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    const RenderTextureFormat hdr = recorder.GetDefaultHDRRTFormat();
    const RenderTextureFormat ldr = recorder.GetDefaultRTFormat();
    // The format checks below would prove nothing if both defaults were the same format.
    ASSERT_NE(hdr, ldr);
    {
        ImageFilters filters;
        // All three filters sit on the same component, so they run in the order they are added and
        // the switching one is really in the middle.
        filters.AddImageFilter(Chain(&camera));
        filters.AddImageFilter(Chain(&camera, true));
        filters.AddImageFilter(Chain(&camera));
        filters.Prepare(true, true, 1);
        filters.DoRender(nullptr, true, false, false, true);
        ASSERT_EQ(3u, g_Chain.size());
        EXPECT_EQ(hdr, g_Chain[0].sourceFormat);
        // The switching filter still reads HDR. The change shows in what it writes: its
        // destination is the LDR texture that the third filter reads, with no separate conversion
        // step in between.
        EXPECT_EQ(hdr, g_Chain[1].sourceFormat);
        EXPECT_EQ(ldr, g_Chain[2].sourceFormat);
        EXPECT_EQ(g_Chain[1].destination, g_Chain[2].source);
        // The HDR intermediate and the HDR camera target went back; the LDR texture
        // and the after-opaque target are held.
        EXPECT_EQ(2u, g_Chain[2].taken);
        // The last filter writes straight to the final target, which was passed as null, so no
        // further copy follows it.
        EXPECT_EQ(nullptr, g_Chain[2].destination);
        EXPECT_EQ(0u, TakenTextures());
    }
    // The second round moves the switching filter to the end. It then has no following filter to
    // hand an LDR texture to, so its source stays HDR.
    g_Chain.clear();
    {
        ImageFilters filters;
        filters.AddImageFilter(Chain(&camera));
        filters.AddImageFilter(Chain(&camera));
        filters.AddImageFilter(Chain(&camera, true));
        filters.Prepare(true, true, 1);
        filters.DoRender(nullptr, true, false, false, true);
        ASSERT_EQ(3u, g_Chain.size());
        EXPECT_EQ(hdr, g_Chain[2].sourceFormat) << "a switching filter at the end switches nothing";
        EXPECT_EQ(0u, TakenTextures());
    }
}

TEST_F(ImageFilterTest, NoPoolTextureMeansTheBackBuffer)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(nullptr); // the pool cannot size -1 textures
    ImageFilters filters;
    filters.AddImageFilter(Chain(&camera));
    filters.AddImageFilter(Chain(&camera));
    // Prepare is not called. Two filters need an intermediate texture between them, and when the
    // pool cannot supply one the first filter is handed a null destination; the chain goes on and
    // the second filter is still called.
    filters.DoRender(nullptr, false, false, false, false);
    ASSERT_EQ(2u, g_Chain.size());
    EXPECT_EQ(nullptr, g_Chain[0].destination);
}

TEST_F(ImageFilterTest, RenderingIntoATextureWithoutFiltersStillCopies)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    RenderTexture* final = NewRenderTexture(64, 64);
    ImageFilters filters;
    // Prepare takes two camera targets even though no filter was added.
    filters.Prepare(true, false, 1);
    EXPECT_EQ(2u, TakenTextures());
    LogCapture log;
    // With no filter to write the result into the given texture, DoRender has to copy it there
    // itself. The blit shader does not exist in this fixture, so the attempt shows up as a log
    // message; the targets must go back to the pool even though the copy failed.
    filters.DoRender(final, true, false, false, false);
    EXPECT_EQ(1, log.Count("Unable to use Blit. Shader is not yet initialized!")) << "the copy asked for the blit";
    EXPECT_EQ(final, filters.GetTargetFinal());
    EXPECT_EQ(0u, TakenTextures());
    // The same log capture stays open, so the count rises from 1 to 2. A failed attempt must not
    // be remembered, or a shader that arrives later would never be used.
    filters.Prepare(true, false, 1);
    filters.DoRender(final, true, false, false, false);
    EXPECT_EQ(2, log.Count("Unable to use Blit. Shader is not yet initialized!")) << "tried again";
}

TEST_F(ImageFilterTest, MissingNPOTSupportIsReportedOnce)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    ImageFilters filters;
    LogCapture log;
    filters.Prepare(true, false, 1);
    filters.Prepare(true, false, 1);
    // At most one, not exactly one: the bound also holds if the message was already reported
    // before this test ran.
    EXPECT_LE(log.Count("can't use image filters (npot-RT are not supported or RT are disabled completely)"), 1);
    EXPECT_EQ(nullptr, filters.GetTargetBeforeOpaque());
    EXPECT_EQ(0u, TakenTextures());
}

TEST_F(ImageFilterTest, BlitWithAnInvalidPassLogsAndDrawsNothing)
{
    Orvel::Material* material = NewObject<Orvel::Material>(Orvel::Material::GetClassIDStatic());
    material->SetName("Plain");
    LogCapture log;
    ImageFilters::Blit(nullptr, nullptr, material, 3, false, (CubemapFace)-1, Vector2f(1, 1), Vector2f(0, 0));
    // The expected pass count is read from the material, because this material was given no shader
    // of the test's own and the number is not what is being checked.
    EXPECT_EQ(1, log.Count("Invalid pass number (3) for Graphics.Blit. Material=Plain, npasses=" +
                           std::to_string(material->GetPassCount())));
    EXPECT_EQ(0, recorder.CountCalls("ImmediateEnd"));
}

TEST_F(ImageFilterTest, CameraTargetsHeldByASkippedChainAreReturnedAfterTheRender)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    // These filters belong to the camera's render loop, not to the test, so the camera can reach
    // them in its cleanup. Prepare without DoRender stands for a chain that was skipped while it
    // held its two targets.
    ImageFilters& filters = GetRenderLoopImageFilters(camera.GetRenderLoop());
    filters.Prepare(true, false, 1);
    EXPECT_EQ(2u, TakenTextures());
    camera.CleanupAfterRendering(nullptr);
    EXPECT_EQ(0u, TakenTextures());
}

// ---------------------------------------------------------------------------
// Blits with materials

namespace
{
/// A recording device that also keeps the immediate quads' first texture coordinate.
class QuadRecordingGfxDevice : public ClearRecordingGfxDevice
{
public:
    // Arms the flag for a new quad, so that firstV receives one entry per quad: the V of its first
    // corner. A value of 0 means the quad starts upright, 1 that it starts flipped.
    void ImmediateBegin(GfxPrimitiveType, const ChannelAssigns*) override { m_FirstCoordinate = true; }
    void ImmediateTexCoordAll(float, float y, float) override
    {
        if (m_FirstCoordinate)
            firstV.push_back(y);
        m_FirstCoordinate = false;
    }
    // Recorded by name, so CountCalls("ImmediateEnd") gives the number of quads finished.
    void ImmediateEnd() override { Record("ImmediateEnd"); }
    // The unit is stored as a float so that a tap is one flat list of unit, x and y that can be
    // compared in a single check.
    void ImmediateTexCoord(int unit, float x, float y, float) override { taps.push_back({ (float)unit, x, y }); }
    void ImmediateVertex(float x, float y, float z) override { vertices.push_back({ x, y, z }); }

    std::vector<float> firstV;
    std::vector<std::vector<float> > taps;
    std::vector<std::vector<float> > vertices;

private:
    bool m_FirstCoordinate = false;
};

class BlitTest : public ImageFilterTest
{
protected:
    void SetUp() override
    {
        ImageFilterTest::SetUp();
        quads.MakeBackBuffers();
        // Replaces the device set up by the base fixture before any shader or material is made, so
        // that what they create belongs to quads.
        SetGfxDevice(&quads);
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        factory.Install();
    }
    void TearDown() override
    {
        // The order matters: the filters' global objects go first, then the base fixture's
        // objects, then the cached passes of the materials, and the shaders last, since the
        // earlier ones may still refer to them.
        CleanupImageFilterGlobals(nullptr);
        ImageFilterTest::TearDown();
        Orvel::Material::ResetAllMaterialsCachedPasses();
        // The shaders' programs go back to the device that made them.
        SetGfxDevice(&quads);
        for (ShaderTests::ShaderObject* shader : m_Shaders)
            delete shader;
        m_Shaders.clear();
        // The global device pointer must be dropped here, because quads is a member and dies with
        // the fixture.
        SetGfxDevice(nullptr);
        Shader::GetShadersWithErrors().clear();
        Shader::GetShadersWithUnsupportedState().clear();
    }
    /// A shader of passCount plain passes with a _MainTex property.
    Shader* MakeShader(const std::string& name, int passCount)
    {
        const std::string programs = " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";
        std::string text = "Shader \"" + name + "\" {\nProperties { _MainTex (\"Tex\", 2D) = \"white\" {} }\nSubShader {";
        for (int i = 0; i < passCount; ++i)
            text += " Pass {" + programs + "}";
        text += " }\n}\n";
        // The fixture owns the shader object and deletes it in TearDown; callers get a plain
        // pointer that is valid until then.
        m_Shaders.push_back(new ShaderTests::ShaderObject());
        Shader* shader = m_Shaders.back()->get();
        shader->SetScript(OrvelStr(text.c_str()));
        return shader;
    }
    Orvel::Material* MakeMaterial(Shader* shader)
    {
        Orvel::Material* material = Orvel::Material::CreateMaterial(shader, 0);
        Track(material);
        return material;
    }
    static void Blit(Texture* source, Orvel::Material* material, int pass)
    {
        ImageFilters::Blit(source, nullptr, material, pass, false, (CubemapFace)-1, Vector2f(1, 1), Vector2f(0, 0));
    }

    QuadRecordingGfxDevice quads;
    ShaderTests::ProgramFactory factory;

private:
    std::vector<ShaderTests::ShaderObject*> m_Shaders;
};
}

TEST_F(BlitTest, PassesDrawOnceEachOrNotAtAll)
{
    Orvel::Material* one = MakeMaterial(MakeShader("Test/OnePass", 1));
    Orvel::Material* two = MakeMaterial(MakeShader("Test/TwoPass", 2));
    ASSERT_EQ(1, one->GetPassCount());
    ASSERT_EQ(2, two->GetPassCount());

    LogCapture log;
    Blit(nullptr, one, 3);
    EXPECT_EQ(1, log.Count("Invalid pass number (3) for Graphics.Blit. Material=Test/OnePass, npasses=1"))
        << Joined(log);
    EXPECT_EQ(0, quads.CountCalls("ImmediateEnd"));

    // Pass -1 means all passes, so the two-pass material draws two quads. Naming pass 1 afterwards
    // adds a single one, which makes three.
    Blit(nullptr, two, -1);
    EXPECT_EQ(2, quads.CountCalls("ImmediateEnd"));
    Blit(nullptr, two, 1);
    EXPECT_EQ(3, quads.CountCalls("ImmediateEnd"));
    EXPECT_EQ(1, log.Count(""));
}

TEST_F(BlitTest, AFlippedSourceDrawsTheQuadFlipped)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    Orvel::Material* material = MakeMaterial(MakeShader("Test/OnePass", 1));
    RenderTexture* source = NewRenderTexture(16, 16);
    source->CorrectVerticalTexelSize(true);
    // The same texture is drawn twice, first with a positive and then with a negative vertical
    // texel size. The first quad starts at V = 0 and the second at V = 1, which gives the recorded
    // pair { 0, 1 }.
    Blit(source, material, 0);
    source->CorrectVerticalTexelSize(false);
    ASSERT_LT(source->GetTexelSizeY(), 0.0f);
    Blit(source, material, 0);
    EXPECT_EQ((std::vector<float>{ 0.0f, 1.0f }), quads.firstV);
    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    EXPECT_EQ(nullptr, material->GetTexture(mainTex)) << "the source is unset after the blit";
}

TEST_F(BlitTest, TheCopyUsesBlitCopyOnceItExists)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    RenderTexture* source = NewRenderTexture(16, 16);
    RenderTexture* destination = NewRenderTexture(16, 16);
    {
        LogCapture log;
        ImageFilters::Blit(source, destination);
        EXPECT_EQ(1, log.Count("Unable to use Blit. Shader is not yet initialized!"));
        EXPECT_EQ(0, quads.CountCalls("ImmediateEnd"));
    }
    // The copy looks its shader up by this name. The failed attempt above must not block it: once
    // the shader is registered, the same call draws one quad.
    GetScriptMapper().AddShader(*MakeShader("Hidden/BlitCopy", 1));
    LogCapture log;
    ImageFilters::Blit(source, destination);
    EXPECT_EQ(0, log.Count("")) << Joined(log);
    EXPECT_EQ(1, quads.CountCalls("ImmediateEnd"));
    Orvel::Material* copy = ImageFilters::GetBlitCopyMaterial();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(61, (int)copy->GetHideFlags());
}

TEST_F(BlitTest, MultiTapOffsetsEachCornerPerTap)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    Orvel::Material* material = MakeMaterial(MakeShader("Test/OnePass", 1));
    // Width and height differ, so mixing up the two texel sizes would change the results: one
    // texel is 1/16 across but 1/8 down.
    RenderTexture* source = NewRenderTexture(16, 8);
    source->CorrectVerticalTexelSize(true);
    const Vector2f offsets[2] = { Vector2f(1, 2), Vector2f(-1, 0) };
    ImageFilters::BlitMultiTap(source, nullptr, material, 2, offsets, (CubemapFace)-1);

    // Both taps go into one quad, with a texture unit for each tap. Four corners times two taps
    // give eight entries, stored corner by corner, so tap t of corner c is at index 2 * c + t.
    EXPECT_EQ(1, quads.CountCalls("ImmediateEnd"));
    ASSERT_EQ(4u, quads.vertices.size());
    EXPECT_EQ((std::vector<float>{ 0.0f, 1.0f, 0.1f }), quads.vertices[1]);
    ASSERT_EQ(8u, quads.taps.size());
    // The first corner (0, 0): tap 0 moves by (1/16, 2/8), tap 1 by (-1/16, 0).
    EXPECT_EQ((std::vector<float>{ 0.0f, 1.0f / 16.0f, 0.25f }), quads.taps[0]);
    EXPECT_EQ((std::vector<float>{ 1.0f, -1.0f / 16.0f, 0.0f }), quads.taps[1]);
    // The third corner (1, 1).
    EXPECT_EQ((std::vector<float>{ 0.0f, 1.0f + 1.0f / 16.0f, 1.25f }), quads.taps[4]);
    // The material also receives the first offset, (1, 2), in whole texels and not scaled by the
    // texture size.
    const ColorRGBAf blur = material->GetColor(Lumora::FastPropertyName("_BlurOffsets").index);
    EXPECT_EQ(1.0f, blur.r);
    EXPECT_EQ(2.0f, blur.g);
    EXPECT_EQ(0.0f, blur.a);
    EXPECT_EQ(nullptr, material->GetTexture(Lumora::FastPropertyName("_MainTex").index));
}

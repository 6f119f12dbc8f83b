#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"
#include "Runtime/Shaders/Material.h"

namespace
{
struct ChainCall
{
    RenderTexture* source;
    RenderTexture* destination;
    RenderTextureFormat sourceFormat;
    size_t taken;
};
std::vector<ChainCall> g_Chain;

void RecordChain(Object*, void* source, void* destination)
{
    RenderTexture* from = static_cast<RenderTexture*>(source);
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
        GetScreenManager().SetSize(64, 64);
        g_Chain.clear();
        // The default HDR format renders here.
        GetGraphicsCaps().supportsRenderTextureFormat[recorder.GetDefaultHDRRTFormat()] = true;
    }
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
    for (int i = 0; i < 3; ++i)
        Listen(camera);
    Object* second = &go.GetComponentAtIndex(2);
    Object* fourth = &go.GetComponentAtIndex(4);
    ImageFilters filters;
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
    ASSERT_NE(hdr, ldr);
    {
        ImageFilters filters;
        filters.AddImageFilter(Chain(&camera));
        filters.AddImageFilter(Chain(&camera, true));
        filters.AddImageFilter(Chain(&camera));
        filters.Prepare(true, true, 1);
        filters.DoRender(nullptr, true, false, false, true);
        ASSERT_EQ(3u, g_Chain.size());
        EXPECT_EQ(hdr, g_Chain[0].sourceFormat);
        EXPECT_EQ(hdr, g_Chain[1].sourceFormat);
        EXPECT_EQ(ldr, g_Chain[2].sourceFormat);
        EXPECT_EQ(g_Chain[1].destination, g_Chain[2].source);
        // The HDR intermediate and the HDR camera target went back; the LDR texture
        // and the after-opaque target are held.
        EXPECT_EQ(2u, g_Chain[2].taken);
        EXPECT_EQ(nullptr, g_Chain[2].destination);
        EXPECT_EQ(0u, TakenTextures());
    }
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
    filters.Prepare(true, false, 1);
    EXPECT_EQ(2u, TakenTextures());
    MessageLog log;
    filters.DoRender(final, true, false, false, false);
    EXPECT_EQ(1, log.Count("Unable to use Blit. Shader is not yet initialized!")) << "the copy asked for the blit";
    EXPECT_EQ(final, filters.GetTargetFinal());
    EXPECT_EQ(0u, TakenTextures());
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
    MessageLog log;
    filters.Prepare(true, false, 1);
    filters.Prepare(true, false, 1);
    EXPECT_LE(log.Count("can't use image filters (npot-RT are not supported or RT are disabled completely)"), 1);
    EXPECT_EQ(nullptr, filters.GetTargetBeforeOpaque());
    EXPECT_EQ(0u, TakenTextures());
}

TEST_F(ImageFilterTest, BlitWithAnInvalidPassLogsAndDrawsNothing)
{
    Orvel::Material* material = NewObject<Orvel::Material>(Orvel::Material::GetClassIDStatic());
    material->SetName("Plain");
    MessageLog log;
    ImageFilters::Blit(nullptr, nullptr, material, 3, false, (CubemapFace)-1, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(1, log.Count("Invalid pass number (3) for Graphics.Blit. Material=Plain, npasses=" +
                           std::to_string(material->GetPassCount())));
    EXPECT_EQ(0, recorder.CountCalls("ImmediateEnd"));
}

TEST_F(ImageFilterTest, CameraTargetsHeldByASkippedChainAreReturnedAfterTheRender)
{
    Camera& camera = NewCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    ImageFilters& filters = GetRenderLoopImageFilters(camera.GetRenderLoop());
    filters.Prepare(true, false, 1);
    EXPECT_EQ(2u, TakenTextures());
    camera.CleanupAfterRendering(nullptr);
    EXPECT_EQ(0u, TakenTextures());
}

/*
 * Applies four grab passes of one shader with a real camera, screen and texture pool, then checks
 * what they leave behind: textures taken from the pool, copies counted by the device, and texture
 * IDs written into the pass context. A single long test carries this state from step to step, so
 * its counts are relative to values read earlier, and an extra grab in the middle would shift the
 * later ones. The passes find the camera through the render manager, which outlives the test, so
 * that pointer has to be cleared before the camera is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

// Grab passes under a real camera: the render manager's current camera tells
// the pass how large a copy to take, in which format, and from where.

using namespace ShaderTests;
using Lumora::IntShader;

namespace
{
class ShaderRuntime : public ShaderRuntimeFixture
{
protected:
    // A failed ASSERT leaves the test body before its own cleanup, so the camera pointer is
    // cleared here as well, ahead of the base teardown.
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        ShaderRuntimeFixture::TearDown();
    }
};
}

TEST_F(ShaderRuntime, GrabPassesTakeAndPublishFrameCopies)
{
    Built built;
    // Two unnamed and two equally named passes separate two rules: an unnamed grab copies again
    // for the second pass, a named one is shared by both.
    Build(ShaderText("Test/Grab", "SubShader { GrabPass { } GrabPass { } GrabPass { \"_Named\" } GrabPass { \"_Named\" } }"),
          built);
    ASSERT_NE(nullptr, built.shader);
    const Lumora::SubShader& sub = *built.shader->GetSubShaders()[0];
    ASSERT_EQ(4, sub.GetValidPassCount());
    ShaderPassContext context;

    EnsureObjectModel();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 4096;
    caps.halfRenderTextureFilterable = true;
    for (bool& format : caps.supportsRenderTextureFormat)
        format = true;
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool is global and its counter need not start at zero, so later checks add to this
    // value.
    const int made = pool.GetTempBufferCounter();
    sub.GetPass(0)->ApplyPass(0, nullptr, context, nullptr, 0);
    EXPECT_TRUE(pool.GetTakenTextures().empty()) << "no camera, nothing taken";

    // A camera over a 100 x 50 screen rendering into a 30 x 40 intermediate texture.
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    InitScreenManager();
    GetHeadlessScreenManagerPtr()->SetSize(100, 50);
    Camera& camera = *static_cast<Camera*>(
        Object::Produce(ClassTraits_Camera::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    camera.Reset();
    RenderTexture* intermediate =
        static_cast<RenderTexture*>(Object::Produce(84, 0, kMemBaseObject, kCreateObjectDefault));
    intermediate->SetWidth(30);
    intermediate->SetHeight(40);
    intermediate->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The 30 x 40 target differs from the screen in both dimensions, so the 100 x 50 expected of
    // the grab below can't have come from it.
    camera.SetCurrentTargetTexture(intermediate);
    camera.SetUsingHDR(true);
    GetRenderManager().SetCurrentCamera(&camera);
    const size_t grabsBefore = (size_t)device.CountCalls("GrabIntoRenderTexture");
    sub.GetPass(0)->ApplyPass(0, nullptr, context, nullptr, 0);
    // Reuse shows in the pool, not in the device calls: one texture made, one taken and none free,
    // yet two copies issued.
    sub.GetPass(1)->ApplyPass(0, nullptr, context, nullptr, 0);
    // The second default grab released the first and took it back.
    EXPECT_EQ(made + 1, pool.GetTempBufferCounter());
    ASSERT_EQ(1u, pool.GetTakenTextures().size());
    EXPECT_TRUE(pool.GetFreeTextures().empty());
    RenderTexture* grabbed = *pool.GetTakenTextures().begin();
    EXPECT_EQ(100, grabbed->GetWidth());
    EXPECT_EQ(50, grabbed->GetHeight());
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), grabbed->GetColorFormat());
    EXPECT_EQ(kDepthFormat24, grabbed->GetDepthFormat());
    EXPECT_STREQ("GrabPass Temp", grabbed->GetName());
    EXPECT_EQ(grabsBefore + 2, (size_t)device.CountCalls("GrabIntoRenderTexture"));
    EXPECT_EQ(1, grabbed->GetSettings().m_FilterMode);
    // The texture ID published under a name; -1 when the name has no texture.
    auto published = [&](const char* name) -> int64_t {
        const ShaderPropertySheet& sheet = context.properties;
        const int index = Lumora::GetFastPropertyIndexByName(name);
        // Names and value offsets run in parallel; the begin and end of the type keep the search
        // to texture entries.
        for (int i = sheet.GetTypeBegin(ShaderPropertySheet::kTexture); i < sheet.GetTypeEnd(ShaderPropertySheet::kTexture); ++i)
            if (sheet.GetNames()[i] == index)
                return sheet.GetTextureAt(sheet.GetValueOffsets()[i])->textureID;
        return -1;
    };
    EXPECT_EQ((int64_t)grabbed->GetTextureID(), published("_GrabTexture"));

    // Pass 2 takes a second texture while the unnamed one stays taken, and pass 3 adds nothing: 2
    // + 1 = 3 copies.
    sub.GetPass(2)->ApplyPass(0, nullptr, context, nullptr, 0);
    sub.GetPass(3)->ApplyPass(0, nullptr, context, nullptr, 0);
    // The named grab is taken and grabbed once for both passes.
    EXPECT_EQ(2u, pool.GetTakenTextures().size());
    EXPECT_EQ(made + 2, pool.GetTempBufferCounter());
    EXPECT_EQ(grabsBefore + 3, (size_t)device.CountCalls("GrabIntoRenderTexture"));
    RenderTexture* named = nullptr;
    for (RenderTexture* texture : pool.GetTakenTextures())
        if (texture != grabbed)
            named = texture;
    ASSERT_NE(nullptr, named);
    EXPECT_EQ((int64_t)named->GetTextureID(), published("_Named"));

    // Both textures go back to the pool as free ones, so the free count has to be read before
    // Cleanup.
    Lumora::ClearGrabPassFrameState();
    EXPECT_TRUE(pool.GetTakenTextures().empty());
    EXPECT_EQ(2u, pool.GetFreeTextures().size());
    pool.Cleanup();
    // The render manager lets go of the camera first, then the camera is destroyed before the
    // texture it renders into.
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroySingleObject(&camera);
    DestroySingleObject(intermediate);
    if (ownScreen)
        ReleaseScreenManager();
}


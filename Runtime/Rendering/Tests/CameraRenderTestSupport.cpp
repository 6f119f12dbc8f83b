#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/Tests/CameraRenderTestSupport.h"

#include <cstring>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/GameObject.h"

// Message handlers and RecordingFilter::Render append to this one list, so its order shows how
// messages and filters interleave.
std::vector<std::string>& HeardMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

namespace
{
void HearPreCull(void*, int, MessageData&)
{
    HeardMessages().push_back("OnPreCull");
}
void HearPreRender(void*, int, MessageData&)
{
    HeardMessages().push_back("OnPreRender");
}
void HearPostRender(void*, int, MessageData&)
{
    HeardMessages().push_back("OnPostRender");
}
}

void CameraRenderTest::SetUp()
{
    CameraTest::SetUp();
    m_SavedColorSpace = GetCachedActiveColorSpace();
    recorder.MakeBackBuffers();
    SetGfxDevice(&recorder);
    RenderTextureMap::Initialize();
    // The device is only a recorder, so the capabilities that the render textures depend on are
    // set by hand.
    GetGraphicsCaps().npotRenderTextureSupport = 2;
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth] = true;
    GetGraphicsCaps().supportsRenderTextureFormat[recorder.GetDefaultRTFormat()] = true;
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatColor32] = true;
    // The lists outlive a test, so entries from the one before are dropped here.
    HeardMessages().clear();
    Calls().clear();
    RecordingFilter::Calls().clear();
    // The handlers are registered from within the rebuild; TearDown rebuilds with nullptr so that
    // they do not stay on for later tests.
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(kListenerClass, kPreCull, &HearPreCull, 0);
        Orvel::GameObject::RegisterMessageHandler(kListenerClass, kPreRender, &HearPreRender, 0);
        Orvel::GameObject::RegisterMessageHandler(kListenerClass, kPostRender, &HearPostRender, 0);
    });
}

void CameraRenderTest::TearDown()
{
    Orvel::GetRendererScene().ClearIntermediateRenderers();
    GetRenderBufferManager().Cleanup();
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    // A test that chose a colour space leaves the one it found.
    SetActiveColorSpaceForTests(m_SavedColorSpace);
    CameraTest::TearDown();
    RebuildMessageTables(nullptr);
    Calls().clear();
}

void CameraRenderTest::Listen(Camera& camera)
{
    EXPECT_NE(nullptr, AddComponentUnchecked(camera.GetGameObject(), kListenerClass, nullptr, nullptr));
}

RenderTexture* CameraRenderTest::NewRenderTexture(int width, int height, DepthBufferFormat depth)
{
    RenderTexture* texture = NewObject<RenderTexture>(RenderTexture::GetClassIDStatic());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetDepthFormat(depth);
    // Size and depth format are set first because Create makes the device surfaces from them.
    texture->Create();
    return texture;
}

int CameraRenderTest::FindCall(const std::string& name, int from)
{
    const std::vector<std::string>& calls = Calls();
    // The search includes index from itself and wants the whole string to match, so "Clear 7" does
    // not find "Clear 6". A from at or past the end gives -1.
    for (size_t i = (size_t)from; i < calls.size(); ++i)
        if (calls[i] == name)
            return (int)i;
    return -1;
}

// Compares prefixes, so text after the event number does not matter. The skybox events 14 and 15
// match none of the three, so drawing a skybox alone does not count as a render loop.
bool CameraRenderTest::RenderLoopRan()
{
    // The loops show themselves by the command-buffer events of their opaque phase
    // (forward 10, the deferred paths 4) and of the transparent phase (16).
    for (const std::string& call : Calls())
        for (const char* loop : { "ExecuteCommandBuffers 10", "ExecuteCommandBuffers 4", "ExecuteCommandBuffers 16" })
            if (call.compare(0, std::strlen(loop), loop) == 0)
                return true;
    return false;
}

std::vector<RecordingFilter::Call>& RecordingFilter::Calls()
{
    static std::vector<Call> calls;
    return calls;
}

void RecordingFilter::Render(Object* component, void* source, void* destination)
{
    Calls().push_back({ component, static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination) });
    HeardMessages().push_back("filter");
}

ImageFilter RecordingFilter::Make(Object* component, bool afterOpaque, bool transformsToLDR)
{
    ImageFilter filter;
    filter.behaviour = component;
    filter.callback = &RecordingFilter::Render;
    filter.afterOpaque = afterOpaque;
    filter.transformsToLDR = transformsToLDR;
    return filter;
}

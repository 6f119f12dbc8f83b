#pragma once

// A camera fixture for the legacy GUI: a 640 x 480 screen, a recording device
// that keeps its sRGB-write switch and counts set-pass statistics, whose
// dynamic buffer keeps every GUI chunk (and can run a callback while an
// element draws), and helpers for GUI layers, GUI textures and their textures.

#include <functional>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/legacy-gui/GUILayer.h"
#include "Runtime/legacy-gui/GUITexture.h"
#include "Runtime/legacy-gui/Tests/GUIDrawTestSupport.h"

namespace guitests
{
/// Keeps the chunks like CapturingVBO, noting the device's sRGB switch at each, and calls onChunk after each.
class LayerChunkVBO : public CapturingVBO
{
public:
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        sRGBWhileDrawn.push_back(GetGfxDevice().GetSRGBWrite());
        CapturingVBO::ReleaseChunk(handle, vertexCount, indexCount);
        if (onChunk)
            onChunk();
    }
    std::vector<bool> sRGBWhileDrawn;
    std::function<void()> onChunk;
};

class LayerDevice : public MatrixKeepingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return vbo = ORVEL_NEW(LayerChunkVBO, kMemGfxDevice)(); }
    void SetSRGBWrite(bool enable) override
    {
        Record("SetSRGBWrite");
        sRGBWrite = enable;
    }
    bool GetSRGBWrite() override
    {
        Record("GetSRGBWrite");
        return sRGBWrite;
    }
    void AddSetPassStat() override { ++setPasses; }
    LayerChunkVBO& Chunks() { return static_cast<LayerChunkVBO&>(GetDynamicVBO()); }

    LayerChunkVBO* vbo = nullptr;
    bool sRGBWrite = false;
    int setPasses = 0;
};

class LegacyGUITest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        GetHeadlessScreenManagerPtr()->SetSize(640, 480);
        layerDevice.MakeBackBuffers();
        SetGfxDevice(&layerDevice);
        // Elements of earlier tests that are gone leave the set at its next draw.
        GUIElementSet& elements = *GUILayer::ms_GUIElements;
        std::vector<PPtr<GUIElement> > left(elements.begin(), elements.end());
        for (const PPtr<GUIElement>& element : left)
            elements.remove_delayed(element);
        elements.apply_delayed();
        layerDevice.Chunks();
        layerDevice.calls.clear();
    }

    /// A camera on the whole screen with an enabled GUI layer.
    GUILayer& NewLayerCamera()
    {
        Camera& camera = NewCamera();
        GUILayer* layer = static_cast<GUILayer*>(
            AddComponentUnchecked(camera.GetGameObject(), ClassTraits_GUILayer::kClassID, nullptr, nullptr));
        EXPECT_NE(nullptr, layer);
        return *layer;
    }
    static Camera& CameraOf(GUILayer& layer) { return *layer.GetGameObject().QueryComponent<Camera>(); }

    /// A width x height RGBA texture (no mip maps unless flags say so), pixel i filled with colours(i).
    Texture2D* NewImage(int width, int height, int flags = 0)
    {
        Texture2D* texture = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, flags));
        return texture;
    }

    /// A GUI texture on its own game object at position (viewport units and local z), lossy scale (0, 0),
    /// with pixel inset and layer.
    GUITexture& NewElement(Texture* texture, const Vector3f& position, const Rectf& inset, int layer = 0)
    {
        Orvel::GameObject& go = NewGameObject("Element");
        go.SetLayer(layer);
        Transform& transform = go.GetComponentTransform();
        transform.SetPosition(position);
        transform.SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
        GUITexture* element =
            static_cast<GUITexture*>(AddComponentUnchecked(go, ClassTraits_GUITexture::kClassID, nullptr, nullptr));
        EXPECT_NE(nullptr, element);
        element->SetTexture(texture);
        element->SetPixelInset(inset);
        return *element;
    }

    LayerDevice layerDevice;
};
}

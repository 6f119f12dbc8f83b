#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Tests/UITestSupport.h"

using namespace UI;

namespace
{
class CanvasRenderingTest : public UITest
{
protected:
    /// Batches of the canvas: a nested placeholder where nested[i] is set.
    static void SetBatches(Canvas& canvas, std::initializer_list<bool> nested)
    {
        canvas.GetBatches().batches.clear();
        for (bool isNested : nested)
        {
            Batch batch;
            batch.isNestedCanvas = isNested;
            canvas.GetBatches().batches.push_back(batch);
        }
    }
};
}

TEST(CanvasRendering, SortKeysPackLayerValueAndOrder)
{
    EXPECT_EQ(0x80027FFBu, CanvasBatchSortKey(2, -5));
    EXPECT_EQ(0x80008000u, CanvasBatchSortKey(0, 0));
    EXPECT_EQ(0x7FFF800Au, CanvasBatchSortKey(-1, 10));
}

TEST_F(CanvasRenderingTest, EmissionWalksNestedCanvasesInBatchOrder)
{
    Orvel::GameObject& rootGo = NewCanvasObject("Root");
    Orvel::GameObject& nestedGo = NewCanvasObject("Nested", &rootGo);
    Canvas& root = CanvasOf(rootGo);
    Canvas& nested = CanvasOf(nestedGo);
    ASSERT_EQ(1u, root.m_NestedCanvases.size());
    // Empty geometry bounds: the batches are counted but no renderer is added.
    SetBatches(root, {false, true, false, true});
    SetBatches(nested, {false, false});
    uint16_t index = 0;
    root.EmitWorldGeometry(nullptr, index, false);
    // 1 for the first batch, 2 and 3 in the nested canvas, 4 for the third;
    // the surplus placeholder is emitted as an ordinary batch: 5.
    EXPECT_EQ(5, index);

    // A canvas without batches emits nothing, nested canvases included.
    SetBatches(root, {});
    index = 0;
    root.EmitWorldGeometry(nullptr, index, false);
    EXPECT_EQ(0, index);
}

TEST_F(CanvasRenderingTest, DisabledCameraGetsNothingUnlessForced)
{
    Orvel::GameObject& cameraGo = NewGameObject("Camera");
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(cameraGo, ClassTraits_Camera::kClassID, nullptr, nullptr));
    camera->SetEnabled(false);
    Orvel::GameObject& rootGo = NewCanvasObject("Root");
    Canvas& root = CanvasOf(rootGo);
    SetBatches(root, {false});
    uint16_t index = 0;
    root.EmitWorldGeometry(camera, index, false);
    EXPECT_EQ(0, index);
    root.EmitWorldGeometry(camera, index, true);
    EXPECT_EQ(1, index);
}

TEST_F(CanvasRenderingTest, DefaultMaterialIsMadeOnce)
{
    Orvel::Material* material = GetDefaultUIMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(material, GetDefaultUIMaterial());
    EXPECT_STREQ("Default UI Material", material->GetName());
}

namespace
{
/// A recording device that keeps every projection matrix it is given.
class ProjectionKeepingDevice : public RecordingGfxDevice
{
public:
    void SetProjectionMatrix(const Matrix4x4f& matrix) override
    {
        Record("SetProjectionMatrix");
        projections.push_back(matrix);
    }
    std::vector<Matrix4x4f> projections;
};

class CanvasOverlayTest : public CanvasRenderingTest
{
protected:
    void SetUp() override
    {
        CanvasRenderingTest::SetUp();
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(1280, 720);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        CanvasRenderingTest::TearDown();
        SetGfxDevice(nullptr);
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    /// An overlay canvas with one ordinary batch, placed at x so that its projection tells it apart.
    Canvas& NewOverlay(const char* name, float x, int order)
    {
        Orvel::GameObject& go = NewCanvasObject(name);
        Canvas& canvas = CanvasOf(go);
        canvas.m_RenderMode = Canvas::kScreenSpaceOverlay;
        canvas.SetSortingOrder(order);
        SetBatches(canvas, {false});
        go.GetComponentTransform().SetPosition(Vector3f(x, 0, 0));
        return canvas;
    }

    /// The x offset in clip space of each projection drawn with, in order.
    std::vector<float> DrawnOffsets() const
    {
        std::vector<float> offsets;
        for (const Matrix4x4f& m : device.projections)
            offsets.push_back(std::round(m.Get(0, 3) * 640.0f + 640.0f));
        return offsets;
    }

    ProjectionKeepingDevice device;
    bool m_OwnScreen = false;
};
}

TEST_F(CanvasOverlayTest, OverlaysDrawInSortingOrderPerDisplay)
{
    NewOverlay("One", 100, 1);
    NewOverlay("Zero", 200, 0);
    Canvas& second = NewOverlay("Display1", 300, 0);
    second.SetTargetDisplay(1);
    // A camera canvas whose camera is missing draws as an overlay.
    Canvas& cameraless = NewOverlay("Cameraless", 400, 2);
    cameraless.m_RenderMode = Canvas::kScreenSpaceCamera;
    GetCanvasManager()->SortList();

    GetCanvasManager()->RenderOverlays(0);
    EXPECT_EQ((std::vector<float>{200, 100, 400}), DrawnOffsets());
    EXPECT_EQ(1, device.CountCalls("SetViewport"));

    device.projections.clear();
    GetCanvasManager()->RenderOverlays(1);
    EXPECT_EQ((std::vector<float>{300}), DrawnOffsets());
    // Without a material nothing reaches the device's draw.
    EXPECT_EQ(0, device.CountCalls("DrawBuffers"));
}

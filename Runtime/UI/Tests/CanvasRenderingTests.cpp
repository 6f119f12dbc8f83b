#include <gtest/gtest.h>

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

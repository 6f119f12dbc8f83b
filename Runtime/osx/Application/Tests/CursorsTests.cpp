/*
 * Checks the cursor code through its visible results: the pixels of the cursors it makes, how many
 * it makes, which one is current, and what is drawn for a software cursor. The fixture puts a
 * fresh input manager and screen manager in place, since software drawing takes the mouse position
 * from one and the shown flag from the other. Cursors keeps its state across calls, so it is
 * cleaned up before and after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Platform/AppKit/NSCursor.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Cursors.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Cursors without an X display: platform cursors keep their pixels.
class CursorsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        Cursors::CleanupCursors();
        m_PreviousInput = GetManagerPtrFromContext(ManagerContext::kInputManager);
        input = static_cast<InputManager*>(Produce(InputManager::GetClassIDStatic()));
        SetInputManagerPtr(input);
        InitScreenManager();
    }
    void TearDown() override
    {
        Cursors::CleanupCursors();
        ReleaseScreenManager();
        // Put back before the base TearDown, so the context no longer points at this test's input
        // manager while the base cleans up.
        SetManagerPtrInContext(ManagerContext::kInputManager, m_PreviousInput);
        ObjectModelTest::TearDown();
    }
    /// A width x height RGBA texture, row r filled with colour (r * 100, 0, 255 - r * 100, 255).
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1));
        std::vector<ColorRGBA32> pixels;
        // Values wrap at 256: row 3 gets red 44 (300 - 256) and blue 211 (-45 + 256), so only rows
        // 0 to 2 follow the plain formula.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(ColorRGBA32((uint8_t)(y * 100), 0, (uint8_t)(255 - y * 100), 255));
        texture->SetPixels32(0, pixels.data(), (int)pixels.size());
        return texture;
    }
    InputManager* input = nullptr;

private:
    Object* m_PreviousInput = nullptr;
};
} // namespace

TEST_F(CursorsTest, CreateNSCursorReversesTheRows)
{
    Texture2D* texture = NewTexture(2, 2);
    std::shared_ptr<NSCursor> cursor = Cursors::CreateNSCursor(texture, Vector2f(1, 0));
    ASSERT_EQ(cursor->width(), 2);
    ASSERT_EQ(cursor->height(), 2);
    EXPECT_EQ(cursor->hotSpotX(), 1);
    // Four bytes a pixel and two pixels a row put the second row at byte 8. Row 1 of the texture
    // has red 100 and blue 255 - 100 = 155, row 0 has red 0 and blue 255.
    const std::vector<uint8_t>& p = cursor->pixels();
    EXPECT_EQ(p[0], 100) << "the cursor's top row is the texture's row 1";
    EXPECT_EQ(p[2], 155);
    EXPECT_EQ(p[8], 0) << "its bottom row is the texture's row 0";
    EXPECT_EQ(p[10], 255);
    EXPECT_EQ(p[11], 255);
}

TEST_F(CursorsTest, CacheReuseRules)
{
    Texture2D* texture = NewTexture(32, 32);
    // The counter is not tied to one test, so the checks compare it with its value at the start.
    const int made = NSCursor::imageCursorsMadeForTests();
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 1) << "same texture, hotspot and mode: one cursor";
    // Floats near 3 lie about 2.4e-7 apart, so 3.000002f really differs from 3 and the comparison
    // has to notice it.
    Cursors::SetCursor(texture, Vector2f(3.000002f, 4), kCursorModeAuto);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 2) << "a hotspot moved by 2e-6 rebuilds it";
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);

    // Software mode keeps the texture for RenderSoftwareCursor and gives the system a cursor 4
    // pixels wide whose bytes are all zero, alpha included.
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeForceSoftware);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 3);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), texture);
    const std::vector<uint8_t>& invisible = Cursors::GetHardwareCursor()->pixels();
    EXPECT_EQ(Cursors::GetHardwareCursor()->width(), 4);
    for (uint8_t byte : invisible)
        EXPECT_EQ(byte, 0) << "the system shows an invisible cursor";
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 4) << "software, then hardware: rebuilt";
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeForceSoftware);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 5) << "and back";
    // 7 is neither of the two modes used above, and the entry left by the software call is
    // accepted for it: no sixth cursor is made. The cache holds one entry after five builds, so
    // old entries do not pile up.
    Cursors::SetCursor(texture, Vector2f(3, 4), (CursorMode)7);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 5) << "other modes reuse any entry";
    EXPECT_EQ(Cursors::GetCursorManager().cache.size(), 1u);
}

TEST_F(CursorsTest, DefaultsAndANullTexture)
{
    Cursors::InitializeCursors(nullptr, Vector2f(0, 0));
    ASSERT_TRUE(Cursors::GetHardwareCursor());
    EXPECT_TRUE(Cursors::GetHardwareCursor()->isArrow()) << "no default texture: the arrow";

    Texture2D* fallback = NewTexture(8, 8);
    Cursors::InitializeCursors(fallback, Vector2f(2, 5));
    EXPECT_FALSE(Cursors::GetHardwareCursor()->isArrow());
    // Kept to show below that a null texture brings back this very object, not an equal copy.
    std::shared_ptr<NSCursor> byDefault = Cursors::GetHardwareCursor();
    EXPECT_EQ(NSCursor::currentCursor(), byDefault.get());
    Cursors::SetCursor(NewTexture(4, 4), Vector2f(1, 1), kCursorModeForceSoftware);
    EXPECT_NE(Cursors::GetSoftwareCursor(), nullptr);
    // With a null texture the hotspot argument is ignored too: the default's (2, 5) applies
    // instead of (9, 9), and the software cursor is cleared.
    Cursors::SetCursor(nullptr, Vector2f(9, 9), kCursorModeAuto);
    EXPECT_EQ(Cursors::GetHardwareCursor(), byDefault);
    EXPECT_EQ(Cursors::GetCursorHotspot().x, 2);
    EXPECT_EQ(Cursors::GetCursorHotspot().y, 5);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    // ResetCursor makes the current one the system's again.
    Cursors::SetCursor(NewTexture(4, 4), Vector2f(0, 0), kCursorModeAuto);
    std::shared_ptr<NSCursor> current = Cursors::GetHardwareCursor();
    // Changes the system's cursor without telling Cursors, whose own current cursor stays the 4 x
    // 4 one.
    byDefault->set();
    Cursors::ResetCursor();
    EXPECT_EQ(NSCursor::currentCursor(), current.get());
}

TEST_F(CursorsTest, SoftwareCursorIsDrawnAtTheMouseWhileShown)
{
    Texture2D* texture = NewTexture(16, 24);
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeForceSoftware);
    // The hotspot moves the rectangle left and up: x is 100.7 - 3 = 97.7, cut to 97, and y,
    // counted upward, is 50.2 + 4 = 54.2, cut to 54.
    input->SetMousePosition(Vector2f(100.7f, 50.2f));
    GUITextureDrawRecord& record = GetGUITextureDrawRecordForTests();
    const int before = record.count;
    Cursors::RenderSoftwareCursor();
    ASSERT_EQ(record.count, before + 1);
    EXPECT_EQ(record.texture, texture);
    EXPECT_EQ(record.rect.x, 97);
    EXPECT_EQ(record.rect.y, 54);
    EXPECT_EQ(record.rect.width, texture->GetGLWidth());
    EXPECT_EQ(record.rect.height, -texture->GetGLHeight()) << "drawn downward from y";
    EXPECT_EQ(record.color.r, 128);
    EXPECT_EQ(record.color.a, 128);

    GetScreenManager().SetShowCursor(false);
    Cursors::RenderSoftwareCursor();
    EXPECT_EQ(record.count, before + 1) << "hidden: not drawn";
    GetScreenManager().SetShowCursor(true);
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    Cursors::RenderSoftwareCursor();
    EXPECT_EQ(record.count, before + 1) << "a hardware cursor draws nothing";
}

namespace
{
// Keeps the view and projection it is given.
class MatrixDevice : public RecordingGfxDevice
{
public:
    // The getters return what was last set, which lets the test see whether drawing put the
    // earlier matrices back.
    void SetViewMatrix(const Matrix4x4f& matrix) override { m_View = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { m_Projection = matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }

private:
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
} // namespace

TEST_F(CursorsTest, SoftwareCursorIsDrawnInScreenPixelsWithTheMatricesRestored)
{
    Texture2D* texture = NewTexture(8, 8); // made before the device: nothing is uploaded
    MatrixDevice device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    Matrix4x4f projection;
    // Neither matrix is the identity or the screen's pixel matrix, so a missed restore would show
    // in the comparisons at the end.
    projection.SetOrtho(-3.0f, 3.0f, -2.0f, 2.0f, 0.5f, 10.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);

    Cursors::SetCursor(texture, Vector2f(0, 0), kCursorModeForceSoftware);
    GUITextureDrawRecord& record = GetGUITextureDrawRecordForTests();
    const int before = record.count;
    Cursors::RenderSoftwareCursor();
    ASSERT_EQ(record.count, before + 1);
    // The screen's pixel matrix: (0, 0) to the bottom-left corner, (width, height) to the top right.
    const ScreenManager& screen = GetScreenManager();
    const Vector3f corner = record.projection.MultiplyPoint3(Vector3f((float)screen.GetWidth(), (float)screen.GetHeight(), 0));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    const Vector3f origin = record.projection.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_NEAR(origin.x, -1.0f, 1e-5f);
    EXPECT_NEAR(origin.y, -1.0f, 1e-5f);
    EXPECT_TRUE(CompareApproximately(device.GetProjectionMatrix(), projection)) << "restored";
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), view)) << "restored";

    // Cleaned up while the device is still installed; then both global pointers are cleared,
    // because device is a local that ends with this test.
    Cursors::CleanupCursors();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}

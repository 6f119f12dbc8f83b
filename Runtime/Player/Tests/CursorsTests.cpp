/*
 * Exercises making platform cursors from textures, reusing the cached one, falling back to the
 * default, and drawing the software cursor. The cursor state and the managers are global, so the
 * fixture empties the cursor cache before and after a test, puts in its own input and screen
 * managers and gives the previous input manager back. The drawing tests also put a CursorDevice on
 * the stack, which is the current graphics device for as long as it lives. RenderSoftwareCursor
 * then writes its quad into the device's CursorVBO, where the test reads the vertices, the indices
 * and the projection in use at that moment.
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
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Cursors.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/legacy-gui/Tests/GUIDrawTestSupport.h"

namespace
{
// Cursors without an X display: platform cursors keep their pixels.
class CursorsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        // A cursor left by an earlier test could otherwise answer a SetCursor here, and the counts
        // of made cursors would be off.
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
        // Pixel (x, y) lands at index y * width + x. From row 3 on the casts wrap modulo 256: 300
        // becomes red 44 and 255 - 300 = -45 becomes blue 211, so taller textures hold no steady
        // gradient.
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
    // Four bytes a pixel make a row of two pixels 8 bytes long, so p[0] starts the top row and
    // p[8] the bottom one. Texture row 1 is (100, 0, 155, 255) and row 0 is (0, 0, 255, 255).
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
    // The counter is static and may already have run in earlier tests, so the checks compare
    // against this starting value.
    const int made = NSCursor::imageCursorsMadeForTests();
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    Cursors::SetCursor(texture, Vector2f(3, 4), kCursorModeAuto);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 1) << "same texture, hotspot and mode: one cursor";
    // Floats near 3 lie about 2.4e-7 apart, so this literal is a distinct value some eight steps
    // above 3: the hotspot is compared without a tolerance that wide.
    Cursors::SetCursor(texture, Vector2f(3.000002f, 4), kCursorModeAuto);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 2) << "a hotspot moved by 2e-6 rebuilds it";
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);

    // Hotspot and mode both differ from the call before, so this step alone does not show which of
    // them forces the rebuild. The switches further down keep the hotspot fixed and change just
    // the mode.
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
    // 7 is neither of the two modes used above. The entry at this point is a software one, and it
    // is taken as it is.
    Cursors::SetCursor(texture, Vector2f(3, 4), (CursorMode)7);
    EXPECT_EQ(NSCursor::imageCursorsMadeForTests(), made + 5) << "other modes reuse any entry";
    // Five cursors were made for one texture, yet one entry remains: a rebuild replaces the
    // texture's entry instead of adding another.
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
    // Held for the rest of the test because the later checks compare by identity: if the cursor
    // were freed, a new one could turn up at the same address.
    std::shared_ptr<NSCursor> byDefault = Cursors::GetHardwareCursor();
    EXPECT_EQ(NSCursor::currentCursor(), byDefault.get());
    Cursors::SetCursor(NewTexture(4, 4), Vector2f(1, 1), kCursorModeForceSoftware);
    EXPECT_NE(Cursors::GetSoftwareCursor(), nullptr);
    // The hotspot passed with a null texture is ignored: (2, 5) from InitializeCursors applies,
    // not (9, 9). The software texture of the call before is cleared too.
    Cursors::SetCursor(nullptr, Vector2f(9, 9), kCursorModeAuto);
    EXPECT_EQ(Cursors::GetHardwareCursor(), byDefault);
    EXPECT_EQ(Cursors::GetCursorHotspot().x, 2);
    EXPECT_EQ(Cursors::GetCursorHotspot().y, 5);
    EXPECT_EQ(Cursors::GetSoftwareCursor(), nullptr);
    // ResetCursor makes the current one the system's again.
    Cursors::SetCursor(NewTexture(4, 4), Vector2f(0, 0), kCursorModeAuto);
    std::shared_ptr<NSCursor> current = Cursors::GetHardwareCursor();
    // Changes the system's cursor without going through Cursors, so that the two disagree and
    // ResetCursor has something to put right.
    byDefault->set();
    Cursors::ResetCursor();
    EXPECT_EQ(NSCursor::currentCursor(), current.get());
}

namespace
{
// A GUI chunk's vertices together with the device's projection when it was written.
class CursorVBO : public guitests::CapturingVBO
{
public:
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        // Taken at release because the draw puts the caller's matrices back afterwards; read after
        // the draw, the device would show those instead.
        projections.push_back(GetGfxDevice().GetProjectionMatrix());
        CapturingVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    std::vector<Matrix4x4f> projections;
};

// Keeps the view and projection it is given and the GUI chunks written to it;
// the shared GUI material is a bare one of the test's, which the draw hands
// the cursor's texture.
class CursorDevice : public RecordingGfxDevice
{
public:
    CursorDevice()
    {
        SetRealGfxDevice(this);
        SetGfxDevice(this);
        material = static_cast<Orvel::Material*>(Object::Produce(21, 0, kMemBaseObject, kCreateObjectDefault));
        gGUI2DMaterial = material;
    }
    ~CursorDevice() override
    {
        // Cleared before the material is destroyed, so that the global does not point at a dead
        // object in between.
        gGUI2DMaterial = nullptr;
        DestroySingleObject(material);
        Cursors::CleanupCursors();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    DynamicVBO* CreateDynamicVBO() override { return vbo = ORVEL_NEW(CursorVBO, kMemGfxDevice)(); }
    CursorVBO& Chunks() { return static_cast<CursorVBO&>(GetDynamicVBO()); }
    void SetViewMatrix(const Matrix4x4f& matrix) override { m_View = matrix; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { m_Projection = matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    /// The texture the draw set on the shared GUI material.
    TextureID DrawnTexture()
    {
        static Lumora::FastPropertyName mainTex("_MainTex");
        ShaderPropertySheet& properties = material->GetWritableProperties();
        const int offset = properties.FindPropertyOffset(mainTex.index, ShaderPropertySheet::kTexture);
        return offset >= 0 ? properties.GetTextureAt(offset)->textureID : TextureID();
    }

    CursorVBO* vbo = nullptr;
    Orvel::Material* material = nullptr;

private:
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
} // namespace

TEST_F(CursorsTest, SoftwareCursorIsDrawnAtTheMouseWhileShown)
{
    // (texture size, hotspot, mouse) and the quad's top left corner, the mouse
    // less the hotspot in whole pixels: the texture's GPU size drawn downward from it.
    const struct
    {
        // Screen y grows upward while the hotspot is measured down from the cursor's top, so its y
        // is added. In the first case left is 100.7 - 3 = 97.7, cut to 97, and top is 50.2 + 4 =
        // 54.2, cut to 54.
        int width, height;
        Vector2f hotspot, mouse;
        float left, top;
    } cases[] = {
        {16, 24, Vector2f(3, 4), Vector2f(100.7f, 50.2f), 97, 54},
        {32, 32, Vector2f(0, 0), Vector2f(100, 100), 100, 100},
    };
    for (const auto& c : cases)
    {
        Texture2D* texture = NewTexture(c.width, c.height); // made before the device: nothing is uploaded
        // A new device for each case starts with no chunks, and its destructor empties the cursor
        // cache before the next case.
        CursorDevice device;
        Cursors::SetCursor(texture, c.hotspot, kCursorModeForceSoftware);
        input->SetMousePosition(c.mouse);
        Cursors::RenderSoftwareCursor();
        CursorVBO& vbo = device.Chunks();
        ASSERT_EQ(1u, vbo.chunks.size()) << "one GUI quad";
        ASSERT_EQ(4u, vbo.vertices.size());
        EXPECT_EQ((std::vector<uint16_t>{0, 2, 1, 1, 2, 3}), vbo.indices);
        // The two triangles share the edge between vertices 1 and 2, so 0 and 3 are opposite
        // corners, bottom left and top right, and together they fix the rectangle.
        const GUIVertex& first = vbo.vertices[0];
        const GUIVertex& last = vbo.vertices[3];
        EXPECT_EQ(c.left, first.x);
        EXPECT_EQ(c.top - texture->GetGLHeight(), first.y) << "the texture's first row at the bottom: drawn downward";
        EXPECT_EQ(c.left + texture->GetGLWidth(), last.x);
        EXPECT_EQ(c.top, last.y);
        EXPECT_EQ(ColorRGBA32(128, 128, 128, 128).GetUInt32(), first.color);
        EXPECT_EQ(texture->GetTextureID(), device.DrawnTexture()) << "drawn with the cursor's texture";

        GetScreenManager().SetShowCursor(false);
        Cursors::RenderSoftwareCursor();
        EXPECT_EQ(1u, vbo.chunks.size()) << "hidden: not drawn";
        // Shown again first, so that the missing draw below is due to the hardware mode and not to
        // hiding, and the next case starts with a visible cursor.
        GetScreenManager().SetShowCursor(true);
        Cursors::SetCursor(texture, c.hotspot, kCursorModeAuto);
        Cursors::RenderSoftwareCursor();
        EXPECT_EQ(1u, vbo.chunks.size()) << "a hardware cursor draws nothing";
    }
}

TEST_F(CursorsTest, SoftwareCursorIsDrawnInScreenPixelsWithTheMatricesRestored)
{
    Texture2D* texture = NewTexture(8, 8); // made before the device: nothing is uploaded
    CursorDevice device;
    // Both matrices differ from the pixel matrix the cursor is drawn with, so finding them
    // unchanged at the end shows that the draw put them back.
    Matrix4x4f projection;
    projection.SetOrtho(-3.0f, 3.0f, -2.0f, 2.0f, 0.5f, 10.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);

    Cursors::SetCursor(texture, Vector2f(0, 0), kCursorModeForceSoftware);
    Cursors::RenderSoftwareCursor();
    CursorVBO& vbo = device.Chunks();
    ASSERT_EQ(1u, vbo.projections.size());
    // The screen's pixel matrix: (0, 0) to the bottom-left corner, (width, height) to the top right.
    const ScreenManager& screen = GetScreenManager();
    const Matrix4x4f& drawn = vbo.projections[0];
    const Vector3f corner = drawn.MultiplyPoint3(Vector3f((float)screen.GetWidth(), (float)screen.GetHeight(), 0));
    EXPECT_NEAR(corner.x, 1.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-5f);
    const Vector3f origin = drawn.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_NEAR(origin.x, -1.0f, 1e-5f);
    EXPECT_NEAR(origin.y, -1.0f, 1e-5f);
    EXPECT_TRUE(CompareApproximately(device.GetProjectionMatrix(), projection)) << "restored";
    EXPECT_TRUE(CompareApproximately(device.GetViewMatrix(), view)) << "restored";
}

TEST_F(CursorsTest, SoftwareCursorWithoutADeviceDrawsNothing)
{
    Cursors::SetCursor(NewTexture(4, 4), Vector2f(0, 0), kCursorModeForceSoftware);
    Cursors::RenderSoftwareCursor();
    SUCCEED() << "no device: nothing to draw on";
}

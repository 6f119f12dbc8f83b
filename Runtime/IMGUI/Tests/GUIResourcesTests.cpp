/*
 * Checks the GUI's built-in resources: the clip texture, the default font with its fallback, and
 * the skin. Fonts and skins are found through a global resource table that maps a type number and
 * a name to an instance ID. A test points a row at its own object, or at none, and then asks the
 * GUI for the resource.
 */
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/TextRendering/Tests/FontTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using TextRendering::Font;

class GUIResourcesTest : public fonttests::FontTest
{
protected:
    void TearDown() override
    {
        // The default font and the skin's row are global and would outlive the test, so they are
        // reset before the base fixture takes its own objects down.
        GUIStyle::SetDefaultFont(nullptr);
        GetBuiltinResourceManager().RegisterResource(114, "GameSkin/GameSkin.guiskin", 0);
        fonttests::FontTest::TearDown();
    }
};

TEST_F(GUIResourcesTest, ClipTextureIsOpaqueInsideItsBorder)
{
    InitializeGUIClipTexture();
    Texture2D* texture = GUIStyle::GetClipTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_STREQ("OrvelGUIClip", texture->GetName());
    EXPECT_EQ(16, texture->GetDataWidth());
    EXPECT_EQ(16, texture->GetDataHeight());
    EXPECT_EQ(1, (int)texture->GetDataFormat());
    const uint8_t* texels = texture->GetRawImageData();
    ASSERT_NE(nullptr, texels);
    const struct
    {
        // The border is one texel wide: 0 at index 0 and 15, 255 from 1 to 14. One of 16 texels is
        // 0.0625, the margin that the clip matrix keeps on either side of the visible rectangle.
        int x, y, value;
    } cases[] = {{0, 9, 0}, {15, 15, 0}, {0, 0, 0}, {15, 7, 0}, {7, 1, 255}, {1, 14, 255}, {1, 1, 255}, {14, 14, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, texels[c.y * 16 + c.x]) << c.x << "," << c.y;

    InitializeGUIClipTexture(); // once only
    EXPECT_EQ(texture, GUIStyle::GetClipTexture());
    static Lumora::FastPropertyName name("_GUIClipTexture");
    EXPECT_NE(-1, g_SharedPassContext->properties.FindPropertyIndex(name.index, ShaderPropertySheet::kTexture));
}

TEST_F(GUIResourcesTest, DefaultFontFallsBackToArial)
{
    Font* arial = NewFont();
    Font* other = NewFont();
    GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", arial->GetInstanceID());
    GUIStyle::SetDefaultFont(other);
    EXPECT_EQ(other, GUIStyle::GetDefaultFont());
    GUIStyle::SetDefaultFont(nullptr);
    EXPECT_EQ(arial, GUIStyle::GetDefaultFont());
    EXPECT_EQ(arial, GUIStyle::GetBuiltinFont());

    GUIStyle style;
    // A style stores its font as an instance ID, where 0 means the default font. No default is set
    // at this point, so the lookup ends at Arial.
    style.m_Font = other->GetInstanceID();
    EXPECT_EQ(other, style.GetCurrentFont());
    style.m_Font = 0;
    EXPECT_EQ(arial, style.GetCurrentFont());
}

TEST_F(GUIResourcesTest, MissingBuiltinFontIsLogged)
{
    LogCapture log;
    // An ID of 0 leaves the row without an object, so the fallback fails: null is returned and the
    // error logged.
    GetBuiltinResourceManager().RegisterResource(128, "Arial.ttf", 0);
    GUIStyle::SetDefaultFont(nullptr);
    EXPECT_EQ(nullptr, GUIStyle::GetBuiltinFont());
    EXPECT_EQ(1, log.Count("Couldn't load default font or font material!"));
    for (const auto& message : log.Messages())
        if (message.first.find("Couldn't load default font") != std::string::npos)
        {
            EXPECT_EQ(4, message.second);
        }
}

TEST_F(GUIResourcesTest, EverySkinModeGivesTheGameSkin)
{
    Object* skin = Produce(114);
    ASSERT_NE(nullptr, skin);
    GetBuiltinResourceManager().RegisterResource(114, "GameSkin/GameSkin.guiskin", skin->GetInstanceID());
    EXPECT_EQ(skin, GetBuiltinSkin(0));
    // GetBuiltinSkin gives null for mode 2, while GetDefaultSkin below finds the skin for 3 as
    // well as 0.
    EXPECT_EQ(nullptr, GetBuiltinSkin(2));
    EXPECT_EQ(skin, GetDefaultSkin(3));
    EXPECT_EQ(skin, GetDefaultSkin(0));
}
}

// The managed GUI asks for the skin around every OnGUI: a table row whose
// skin is gone (a resource file without it) gives null without a message.
TEST_F(GUIResourcesTest, AMissingSkinGivesNullQuietly)
{
    // Made outside the fixture's list: the test destroys it itself.
    Object* skin = Object::Produce(114, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, skin);
    // The ID is read before the object is destroyed, since the pointer is no longer valid
    // afterwards.
    const int gone = skin->GetInstanceID();
    DestroySingleObject(skin);
    GetBuiltinResourceManager().RegisterResource(114, "GameSkin/GameSkin.guiskin", gone);
    LogCapture log;
    EXPECT_EQ(nullptr, GetBuiltinSkin(0));
    EXPECT_EQ(nullptr, GetDefaultSkin(0));
    EXPECT_EQ(0, log.Count(""));
}

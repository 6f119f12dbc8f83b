// What the player settings take from the device and the shell: the colour space
// the device can write and the default cursors the player installs.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/AppKit/NSCursor.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/Cursors.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace
{
class PlayerSettingsTest : public ObjectModelTest
{
protected:
    PlayerSettings* NewSettings() { return static_cast<PlayerSettings*>(Produce(PlayerSettings::GetClassIDStatic())); }
};
}

TEST_F(PlayerSettingsTest, ColorSpaceAndCursorsFollowTheDevice)
{
    PlayerSettings* s = NewSettings();
    s->m_ActiveColorSpace = kLinearColorSpace;
    const bool hadSRGB = GetGraphicsCaps().hasSRGBReadWrite;
    GetGraphicsCaps().hasSRGBReadWrite = false;
    EXPECT_EQ(kGammaColorSpace, s->GetValidatedColorSpace());
    GetGraphicsCaps().hasSRGBReadWrite = true;
    EXPECT_EQ(kLinearColorSpace, s->GetValidatedColorSpace());
    GetGraphicsCaps().hasSRGBReadWrite = hadSRGB;

    s->cursorHotspot = Vector2f(3.0f, 4.0f);
    unsetenv("DISPLAY"); // platform cursors without any X server
    Cursors::InitializeCursors(nullptr, Vector2f());
    s->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(Vector2f(), Cursors::GetDefaultCursorHotspot()) << "mode 4 installs nothing";
    s->InitDefaultCursors();
    EXPECT_EQ(Vector2f(), Cursors::GetDefaultCursorHotspot()) << "no cursor image: the hotspot stays";
    EXPECT_EQ(nullptr, Cursors::GetDefaultCursorTexture()) << "no cursor image: the system arrow";
    ASSERT_TRUE(Cursors::GetHardwareCursor());
    EXPECT_TRUE(Cursors::GetHardwareCursor()->isArrow());
}

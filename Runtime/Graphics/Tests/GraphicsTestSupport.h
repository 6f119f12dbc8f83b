#pragma once

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

/// Textures and sprites made in tests, destroyed after each test.
class GraphicsObjectTest : public ObjectModelTest
{
protected:
    // Textures upload to a recording device.
    void SetUp() override
    {
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }

    Texture2D* NewTexture(const char* name = "")
    {
        Texture2D* texture = static_cast<Texture2D*>(Produce(ClassTraits_Texture2D::kClassID));
        texture->SetName(name);
        return texture;
    }

    /// A texture of the size and format whose pixel bytes are all value.
    Texture2D* NewFilledTexture(int width, int height, TextureFormat format, int flags = 0, uint8_t value = 0,
                                const char* name = "")
    {
        Texture2D* texture = NewTexture(name);
        EXPECT_TRUE(texture->InitTexture(width, height, format, flags, 1, -1, 0));
        memset(texture->GetRawImageData(), value, texture->GetRawImageDataSize());
        return texture;
    }

    Sprite* NewSprite(Texture2D* texture, float width, float height)
    {
        Sprite* sprite = static_cast<Sprite*>(Produce(ClassTraits_Sprite::kClassID));
        sprite->m_Texture = texture;
        sprite->m_Rect = RectT<float>(0.0f, 0.0f, width, height);
        sprite->m_PixelsToUnits = 1.0f;
        return sprite;
    }

    RecordingGfxDevice m_Device;
};

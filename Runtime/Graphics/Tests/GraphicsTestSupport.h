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

    /// A quad sprite of the texture's rectangle from (0, 0), one pixel per unit, pivot as a fraction.
    Sprite* NewSprite(Texture2D* texture, float width, float height, const Vector2f& pivot = Vector2f(0.0f, 0.0f))
    {
        Sprite* sprite = static_cast<Sprite*>(Produce(ClassTraits_Sprite::kClassID));
        sprite->Initialize(texture, Rectf(0.0f, 0.0f, width, height), pivot, 1.0f, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0.0f, 0.0f, 0.0f, 0.0f), false);
        return sprite;
    }

    RecordingGfxDevice m_Device;
};

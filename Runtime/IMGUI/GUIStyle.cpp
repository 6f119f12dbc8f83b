// The operations of GUI styles and the drawing resources they share.

#include "Runtime/IMGUI/GUIStyle.h"

#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

using TextRendering::Font;

namespace
{
RectT<float> s_GUIClipRect(0.0f, 0.0f, 1.0f, 1.0f);
Texture2D* s_ClipTexture = nullptr;
Orvel::Material* kBlitMaterial = nullptr;
Orvel::Material* kBlendMaterial = nullptr;
Orvel::Material* kGUITextMaterial = nullptr;
int s_SkinObject[4] = {0, 0, 0, 0};

enum
{
    kShaderClassID = 48,
    kFontClassID = 128,
    kDizoDadurizedClassID = 114,
    kGUIMaterialHideFlags = 61
};

/// The object of the instance ID (loaded when needed), or null.
template<class T>
T* Resolve(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return dynamic_cast<T*>(static_cast<Object*>(reference));
}

const char* const kBuiltinMatrixNames[] = {
#define BUILTIN_MATRIX(name) name,
#include "Runtime/GfxDevice/BuiltinShaderParams.inc"
};

/// The built-in matrix slot of "_GUIClipTextureMatrix".
int GUIClipTextureMatrixSlot()
{
    static const int slot = [] {
        for (int i = 0; i < (int)(sizeof(kBuiltinMatrixNames) / sizeof(kBuiltinMatrixNames[0])); ++i)
            if (std::strcmp(kBuiltinMatrixNames[i], "_GUIClipTextureMatrix") == 0)
                return i;
        return -1;
    }();
    return slot;
}
}

void GUIStyle::SetGUIClipRect(const RectT<float>& rect)
{
    s_GUIClipRect = rect;
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f matrix;
    matrix.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    matrix.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    matrix.Get(0, 3) = 0.0625f - matrix.Get(0, 0) * rect.x;
    matrix.Get(1, 3) = 0.0625f - matrix.Get(1, 1) * rect.y;
    matrix.Get(2, 2) = 1.0f;
    matrix.Get(3, 3) = 1.0f;
    const int slot = GUIClipTextureMatrixSlot();
    if (slot >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(slot, matrix);
}

RectT<float> GUIStyle::GetGUIClipRect()
{
    return s_GUIClipRect;
}

namespace GUIStyle_Static
{
int s_DefaultFont = 0;
int s_BuiltinFont = 0;
}

// The clip texture and the GUI materials.

void GUIClipTexture(Texture2D*, uint8_t* texel, int x, int y, int width, int height)
{
    *texel = (x != 0 && y != 0 && x != width - 1 && y != height - 1) ? 255 : 0;
}

void InitializeGUIClipTexture()
{
    if (s_ClipTexture != nullptr)
        return;
    s_ClipTexture = builtintex::BuildTexture("OrvelGUIClip", 16, 16, kTexFormatAlpha8, GUIClipTexture, kTexColorSpaceLinear, false);
    s_ClipTexture->SetFilterMode(0);
    s_ClipTexture->SetWrapMode(1);
    static Lumora::FastPropertyName clipTextureName("_GUIClipTexture");
    g_SharedPassContext->properties.SetTexture(clipTextureName.index, s_ClipTexture);
}

Texture2D* GUIStyle::GetClipTexture()
{
    return s_ClipTexture;
}

namespace
{
Orvel::Material* GetGUIMaterial(Orvel::Material*& material, const char* shaderName)
{
    if (material == nullptr)
    {
        Shader* shader = dynamic_cast<Shader*>(GetBuiltinResourceManager().GetResource(kShaderClassID, shaderName));
        if (shader != nullptr)
            material = Orvel::Material::CreateMaterial(shader, kGUIMaterialHideFlags);
        InitializeGUIClipTexture();
    }
    return material;
}

int BuiltinResourceID(int classID, const char* name)
{
    Object* object = GetBuiltinResourceManager().GetResource(classID, name);
    return object != nullptr ? object->GetInstanceID() : 0;
}
}

Orvel::Material* GetGUIBlitMaterial()
{
    return GetGUIMaterial(kBlitMaterial, "Internal-GUITextureBlit.shader");
}

Orvel::Material* GetGUIBlendMaterial()
{
    return GetGUIMaterial(kBlendMaterial, "Internal-GUITextureClip.shader");
}

Orvel::Material* GetGUITextMaterial()
{
    return GetGUIMaterial(kGUITextMaterial, "Internal-GUITextureClipText.shader");
}

// Fonts and skins.

void GUIStyle::SetDefaultFont(Font* font)
{
    GUIStyle_Static::s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

Font* GUIStyle::GetDefaultFont()
{
    if (GUIStyle_Static::s_DefaultFont == 0 || Resolve<Font>(GUIStyle_Static::s_DefaultFont) == nullptr)
        GUIStyle_Static::s_DefaultFont = BuiltinResourceID(kFontClassID, "Arial.ttf");
    return Resolve<Font>(GUIStyle_Static::s_DefaultFont);
}

Font* GUIStyle::GetBuiltinFont()
{
    if (Font* font = Resolve<Font>(GUIStyle_Static::s_BuiltinFont))
        return font;
    GUIStyle_Static::s_BuiltinFont = BuiltinResourceID(kFontClassID, "Arial.ttf");
    Font* font = Resolve<Font>(GUIStyle_Static::s_BuiltinFont);
    if (font == nullptr)
        DebugStringToFile("Couldn't load default font or font material!", 0, __FILE__, __LINE__, 4);
    return font;
}

Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = Resolve<Font>(m_Font))
        return font;
    if (Font* font = Resolve<Font>(GUIStyle_Static::s_DefaultFont))
        return font;
    return GetBuiltinFont();
}

DizoDadurized* GetBuiltinSkin(int skinMode)
{
    if (s_SkinObject[0] == 0 || Resolve<DizoDadurized>(s_SkinObject[0]) == nullptr)
        s_SkinObject[0] = BuiltinResourceID(kDizoDadurizedClassID, "GameSkin/GameSkin.guiskin");
    if (skinMode < 0 || skinMode >= 4)
        return nullptr;
    return Resolve<DizoDadurized>(s_SkinObject[skinMode]);
}

DizoDadurized* GetDefaultSkin(int)
{
    return GetBuiltinSkin(0);
}

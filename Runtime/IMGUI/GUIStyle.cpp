// The operations of GUI styles and the drawing resources they share.

#include "Runtime/IMGUI/GUIStyle.h"

#include <cstring>

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIStyleHelpers.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/TextureFormats/TextureFormat.h"

using TextRendering::Font;

namespace
{
// Draws a GUI style as a background texture, text and an image, clipped by a small texture that a
// matrix stretches over the clip rectangle. Draw works out hover, active and focus,
// GetGUIStyleState turns them into one look, and DrawBackground and DrawContent draw with it;
// DrawContent gets a text mesh from IMGUI::GetGenerator and lets CalcContentRects place the parts.
// The clip rectangle is shared by whatever is drawn next, so it must be set before drawing and put
// back after narrowing. Materials are made on first use, and fonts and skins are held as instance
// IDs that are resolved at each use.
RectT<float> s_GUIClipRect(0.0f, 0.0f, 1.0f, 1.0f);
Texture2D* s_ClipTexture = nullptr;
Orvel::Material* kBlitMaterial = nullptr;
Orvel::Material* kBlendMaterial = nullptr;
Orvel::Material* kGUITextMaterial = nullptr;
// Instance IDs of the skins, with 0 for one not loaded; GetBuiltinSkin fills entry 0.
int s_SkinObject[4] = {0, 0, 0, 0};

enum
{
    kShaderClassID = 48,
    kFontClassID = 128,
    kDizoDadurizedClassID = 114,
    kMonoScriptClassID = 115,
    kGUIMaterialHideFlags = 61
};

using IMGUI::Resolve;

// The position of a name in the included list is used as its matrix slot, so the list's order
// matters as much as its names.
const char* const kBuiltinMatrixNames[] = {
#define BUILTIN_MATRIX(name) name,
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
};

/// The built-in matrix slot of "_GUIClipTextureMatrix".
int GUIClipTextureMatrixSlot()
{
    // The search runs once and its result is kept, including the -1 for a name that is not in the
    // list; SetGUIClipRect then skips the upload.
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
    // An axis of no size shows nothing: every point maps to -1, outside the
    // clip texture's opaque part. (An infinite scale would give NaN, not
    // "outside", for the points on the rectangle's edge and at 0.)
    Matrix4x4f matrix;
    // Maps the rectangle onto the 14 inner texels of the 16-texel clip texture, from 1/16 = 0.0625
    // to 15/16 = 0.9375. For origin 100 and size 200 the scale is 0.004375 and the offset 0.0625 -
    // 0.4375 = -0.375, so 100 gives 0.0625 and 300 gives 0.9375.
    const auto axis = [&](int row, float origin, float size) {
        matrix.Get(row, row) = size > 0.0f ? 0.875f / size : 0.0f;
        matrix.Get(row, 3) = size > 0.0f ? 0.0625f - matrix.Get(row, row) * origin : -1.0f;
    };
    axis(0, rect.x, rect.width);
    axis(1, rect.y, rect.height);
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
    // The callback writes 0 to the outermost ring of texels and 255 to the 14 x 14 inside. The
    // size of 16 and the one-texel ring are what the constants in SetGUIClipRect are based on, so
    // they must change together.
    s_ClipTexture = builtintex::BuildTexture("OrvelGUIClip", 16, 16, kTexFormatAlpha8, GUIClipTexture, kTexColorSpaceLinear, false);
    s_ClipTexture->SetFilterMode(0);
    s_ClipTexture->SetWrapMode(1);
    static Lumora::FastPropertyName clipTextureName("_GUIClipTexture");
    // Set in the shared pass properties and not in a material, so one call serves the GUI
    // materials together.
    g_SharedPassContext->properties.SetTexture(clipTextureName.index, s_ClipTexture);
}

Texture2D* GUIStyle::GetClipTexture()
{
    return s_ClipTexture;
}

namespace
{
// The cache variable is passed by reference and filled on first use. When the shader cannot be
// found it stays null, the next call tries again, and the caller has to cope with a null material.
Orvel::Material* GetGUIMaterial(Orvel::Material*& material, const char* shaderName)
{
    if (material == nullptr)
    {
        Shader* shader = dynamic_cast<Shader*>(GetBuiltinResourceManager().GetResource(kShaderClassID, shaderName));
        if (shader != nullptr)
            material = Orvel::Material::CreateMaterial(shader, kGUIMaterialHideFlags);
        // Done here so that the clip texture exists before a GUI material is first used; later
        // calls return at once.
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
    // An ID is kept in place of the pointer, so a font destroyed later resolves to null and
    // GetDefaultFont can fall back. A null font resets the setting.
    GUIStyle_Static::s_DefaultFont = font != nullptr ? font->GetInstanceID() : 0;
}

Font* GUIStyle::GetDefaultFont()
{
    // Covers both a font that was never set and one that has gone. The built-in font's ID is
    // stored as the new default, so GetCurrentFont finds it there as well.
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
    // Nothing marks the failure, so each later call looks the font up and logs again until it can
    // be loaded.
    if (font == nullptr)
        DebugStringToFile("Couldn't load default font or font material!", 0, __FILE__, __LINE__, 4);
    return font;
}

// The style's own font wins, then the default font, then the built-in one. Unlike GetDefaultFont,
// this leaves the stored default untouched.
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
    // A cached ID is checked again on each call, because the skin object may have been destroyed
    // since.
    if (s_SkinObject[0] == 0 || Resolve<DizoDadurized>(s_SkinObject[0]) == nullptr)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        // The skin's fields are read with its script's class, which a script
        // only knows once it is loaded itself: a script reached while the skin
        // is being read would come too late. The built-in skin script comes
        // first.
        Resolve<Object>(resources.GetResourceInstanceID(kMonoScriptClassID, "GUISkin"));
        // Looked up quietly: a missing skin gives null without a message (the
        // managed GUI asks for it around every OnGUI).
        const int skin = resources.GetResourceInstanceID(kDizoDadurizedClassID, "GameSkin/GameSkin.guiskin");
        // Storing 0 for a skin that does not resolve makes the next call try the load again.
        s_SkinObject[0] = Resolve<DizoDadurized>(skin) != nullptr ? skin : 0;
    }
    // Tested after the load, so even a call with an index out of range loads skin 0 before it
    // returns null.
    if (skinMode < 0 || skinMode >= 4)
        return nullptr;
    return Resolve<DizoDadurized>(s_SkinObject[skinMode]);
}

DizoDadurized* GetDefaultSkin(int)
{
    return GetBuiltinSkin(0);
}

// Colours.

ColorRGBA32 GUIColorToRGBA32(const ColorRGBAf& color)
{
    // Clamps before the conversion, since a value outside 0 to 255 would not fit the byte. Adding
    // 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    auto channel = [](float value) -> uint8_t {
        value = std::max(value, 0.0f);
        if (value > 1.0f)
            return 255;
        return (uint8_t)(int)(value * 255.0f + 0.5f);
    };
    return ColorRGBA32(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

namespace
{
using IMGUI::MultiplyColors;
using IMGUI::RectContains;

// A look without a resolvable background counts as not defined when GetGUIStyleState chooses, even
// if it has a text colour.
bool HasBackground(const GUIStyleState& state)
{
    return Resolve<Texture2D>(state.m_Background) != nullptr;
}

/// The drawn rectangle: fixed sizes applied, corners snapped to whole pixels.
RectT<float> SnapRect(const GUIStyle& style, const RectT<float>& rect)
{
    const float width = style.m_FixedWidth != 0.0f ? style.m_FixedWidth : rect.width;
    const float height = style.m_FixedHeight != 0.0f ? style.m_FixedHeight : rect.height;
    // The edges are rounded and the size follows from them, so neighbours that share an edge still
    // meet. With x = 10.4 and width 20.3 the edges become 10 and 31, giving width 21, and a
    // rectangle starting at 30.7 also begins at 31.
    const float x0 = std::floor(rect.x + 0.5f), y0 = std::floor(rect.y + 0.5f);
    const float x1 = std::floor(rect.x + width + 0.5f), y1 = std::floor(rect.y + height + 0.5f);
    return RectT<float>(x0, y0, x1 - x0, y1 - y0);
}

/// Whether the rectangle reaches into the visible rows of the clip stack (no horizontal test).
bool VerticallyVisible(GUIState& state, const RectT<float>& rect)
{
    const RectT<float>& visible = state.m_ClipState.GetVisibleRect();
    // Both comparisons include equality, so a rectangle that merely touches the visible area still
    // counts as visible.
    return visible.y <= rect.y + rect.height && rect.y <= visible.y + visible.height;
}

}

// Drawing.

void GUIStyle::Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, int controlID, bool on) const
{
    const int hotControl = state.m_EternalGUIState->m_HotControl;
    const bool enabled = state.m_OnGUIState.m_Enabled != 0;
    // Tests the rectangle as passed in, before fixed sizes and snapping, so the area that reacts
    // can differ from the one drawn.
    const bool inside = RectContains(rect, state.m_CurrentEvent->mousePosition);
    bool hover = false, mouseOver = false;
    if (inside && state.m_ClipState.GetEnabled())
    {
        // While another control is hot, this one does not light up: with control 5 held down,
        // control 7 under the mouse gets no hover. The mouse still counts as used and the tooltip
        // still applies.
        hover = hotControl == 0 || hotControl == controlID;
        state.m_MouseUsed = 1;
        mouseOver = true;
    }
    const bool active = hotControl == controlID && enabled && inside;
    const bool focus = state.m_MultiFrameGUIState.m_KeyboardControl == controlID && enabled &&
                       state.m_OnGUIState.m_ShowKeyboardControl != 0;

    const RectT<float> drawn = SnapRect(*this, rect);
    if (VerticallyVisible(state, drawn))
    {
        // m_AllowHover affects the look alone; the tooltip code below uses mouseOver, which
        // ignores it.
        const GUIStyleState* styleState =
            GetGUIStyleState(state, hover && state.m_EternalGUIState->m_AllowHover != 0, active, on, focus);
        DrawBackground(state, drawn, styleState);
        DrawContent(state, drawn, content, styleState);
    }

    // Handled outside the visibility test, so a control scrolled out of view can still set a
    // tooltip. The hot control sets its tooltip even after the mouse has left it, and the focused
    // one sets the keyboard tooltip.
    if (content.m_Tooltip.length > 0)
    {
        if (hotControl == controlID || mouseOver || active)
            SetMouseTooltip(state, content.m_Tooltip, rect);
        if (focus)
            state.m_OnGUIState.SetKeyTooltip(content.m_Tooltip);
    }
}

void GUIStyle::Draw(GUIState& state, const RectT<float>& rect, GUIContent& content, bool hover, bool active, bool on,
                    bool hasKeyboardFocus) const
{
    // This overload trusts the caller's flags: it does not look at the mouse or the hot control,
    // marks no mouse use and sets no tooltip.
    const RectT<float> drawn = SnapRect(*this, rect);
    if (!VerticallyVisible(state, drawn))
        return;
    const GUIStyleState* styleState =
        GetGUIStyleState(state, hover && state.m_EternalGUIState->m_AllowHover != 0, active, on, hasKeyboardFocus);
    DrawBackground(state, drawn, styleState);
    DrawContent(state, drawn, content, styleState);
}

// Later tests override earlier ones, so active beats focus and focus beats hover, but a look
// without a background never displaces one that has it. The result is never null, which
// DrawContent depends on when it reads the text colour.
const GUIStyleState* GUIStyle::GetGUIStyleState(GUIState& state, bool hover, bool active, bool on,
                                                bool hasKeyboardFocus) const
{
    const GUIStyleState& hoverState = on ? m_OnHover : m_Hover;
    const GUIStyleState& focusedState = on ? m_OnFocused : m_Focused;
    const GUIStyleState& activeState = on ? m_OnActive : m_Active;
    const bool enabled = state.m_OnGUIState.m_Enabled != 0;

    const GUIStyleState* taken = nullptr;
    if (hover && HasBackground(hoverState))
        taken = &hoverState;
    // A focused control without a focused look borrows the hover look, even when the mouse is
    // elsewhere.
    if (hasKeyboardFocus)
    {
        if (HasBackground(focusedState))
            taken = &focusedState;
        else if (HasBackground(hoverState))
            taken = &hoverState;
    }
    // Active also needs hover, so a pressed control drops this look when the mouse moves off it,
    // and also while m_AllowHover is 0.
    if (hover && active && HasBackground(activeState))
        taken = &activeState;

    if (!on)
    {
        if (!enabled)
            taken = &m_Normal;
        return taken != nullptr && HasBackground(*taken) ? taken : &m_Normal;
    }
    // A switched-on control falls back in two steps, first to m_OnNormal and then to m_Normal.
    // When m_OnNormal is the only "on" look with a background, hovering therefore still shows
    // m_OnNormal.
    if (!enabled || taken == nullptr || !HasBackground(*taken))
        return HasBackground(m_OnNormal) ? &m_OnNormal : &m_Normal;
    return taken;
}

void GUIStyle::DrawBackground(GUIState& state, const RectT<float>& rect, const GUIStyleState* styleState) const
{
    // Set before the early return, so the clip rectangle matches the clip stack even when there is
    // no background to draw.
    SetGUIClipRect(state.m_ClipState.GetVisibleRect());
    Texture2D* background = styleState != nullptr ? Resolve<Texture2D>(styleState->m_Background) : nullptr;
    if (background == nullptr)
        return;
    ColorRGBAf color = MultiplyColors(state.m_OnGUIState.m_Color, state.m_OnGUIState.m_BackgroundColor);
    if (state.m_OnGUIState.m_Enabled == 0)
        color.a *= 0.5f;
    // Overflow enlarges the drawn area without affecting the content: x = 10 and width 100 with 2
    // on the left and 3 on the right become x = 8 and width 105.
    const RectT<float> grown(rect.x - m_Overflow.m_Left, rect.y - m_Overflow.m_Top,
                             rect.width + m_Overflow.m_Left + m_Overflow.m_Right,
                             rect.height + m_Overflow.m_Top + m_Overflow.m_Bottom);
    DrawGUITexture(grown, background, m_Border.m_Left, m_Border.m_Right, m_Border.m_Top, m_Border.m_Bottom,
                   GUIColorToRGBA32(color), GetGUIBlendMaterial());
}

void GUIStyle::DrawContent(GUIState& state, const RectT<float>& rect, GUIContent& content,
                           const GUIStyleState* styleState) const
{
    // The text is tinted by the style's text colour on top of this, while the image gets the
    // content colour alone. Disabled controls halve the alpha of both, for example from 0.8 to
    // 0.4.
    ColorRGBAf contentColor = MultiplyColors(state.m_OnGUIState.m_ContentColor, state.m_OnGUIState.m_Color);
    ColorRGBAf textColor = MultiplyColors(styleState->m_TextColor, contentColor);
    if (state.m_OnGUIState.m_Enabled == 0)
    {
        contentColor.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    const RectT<float> padded = IMGUI::PaddedRect(m_Padding, rect);

    TextRenderingPrivate::TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    // Position 2 shows the image alone and position 3 the text alone. A part left out keeps size
    // zero, and CalcContentRects then writes no rectangle for it.
    if (m_ImagePosition != 2 && content.m_Text.length > 0)
    {
        generator = IMGUI::GetGenerator(padded, content, GetCurrentFont(), m_Alignment, m_WordWrap, m_RichText,
                                        GUIColorToRGBA32(textColor), state.m_PixelsPerPoint, m_FontSize, m_FontStyle,
                                        m_ImagePosition);
        if (generator != nullptr)
            textSize = Vector2f(generator->m_Bounds.width, generator->m_Bounds.height);
    }
    Texture2D* image = Resolve<Texture2D>(content.m_Image);
    Vector2f imageSize(0.0f, 0.0f);
    if (image != nullptr && m_ImagePosition != 3)
        imageSize = Vector2f((float)image->GetDataWidth(), (float)image->GetDataHeight());

    RectT<float> imageRect, textRect;
    float contentWidth = 0.0f, contentHeight = 0.0f;
    CalcContentRects(padded, imageSize, textSize, imageRect, textRect, contentWidth, contentHeight, m_ImagePosition,
                     m_Alignment, m_ContentOffset);

    const RectT<float>& visible = state.m_ClipState.GetVisibleRect();
    bool clipped = false;
    // Content is cut only when clipping is on and it overflows in at least one direction;
    // otherwise the visible rectangle is the sole limit.
    if (m_TextClipping == 0 || (contentWidth <= padded.width && contentHeight <= padded.height))
        SetGUIClipRect(visible);
    else
    {
        const float x = padded.x + m_ContentOffset.x + m_ClipOffset.x;
        const float y = padded.y + m_ContentOffset.y + m_ClipOffset.y;
        // The clip area is intersected with what is already visible, so it can shrink but not
        // grow: visible 0 to 100 and an area from 80 to 140 leave 80 to 100, a width of 20.
        const float x0 = std::max(visible.x, x), x1 = std::min(visible.x + visible.width, x + padded.width);
        const float y0 = std::max(visible.y, y), y1 = std::min(visible.y + visible.height, y + padded.height);
        const float width = std::max(0.0f, x1 - x0), height = std::max(0.0f, y1 - y0);
        // Nothing could show, and the clip rectangle has not been narrowed yet, so there is
        // nothing to put back.
        if (width == 0.0f || height == 0.0f)
            return;
        SetGUIClipRect(RectT<float>(x0, y0, width, height));
        clipped = true;
    }
    if (generator != nullptr && textRect.width != 0.0f)
        RenderText(textRect, *generator);
    // A width here implies that the image resolved, because its size stays zero otherwise. Drawn
    // after the text, so it covers the text where the two overlap.
    if (imageRect.width != 0.0f)
        DrawGUITexture(imageRect, image, 0, 0, 0, 0, GUIColorToRGBA32(contentColor), GetGUIBlendMaterial());
    if (clipped)
        SetGUIClipRect(visible);
}

// Writes a rectangle only for a part that has a width, so the caller must pass rectangles whose
// width starts at zero. Positions 0 to 3 place the image left of the text, above the text, alone,
// or leave it out.
void GUIStyle::CalcContentRects(const RectT<float>& r, Vector2f imageSize, Vector2f textSize, RectT<float>& imageRect,
                                RectT<float>& textRect, float& contentWidth, float& contentHeight, int imagePosition,
                                int alignment, const Vector2f& contentOffset)
{
    contentWidth = contentHeight = 0.0f;
    if (imagePosition >= 0 && imagePosition <= 2 && imageSize.x > 0.0f)
    {
        // The text takes its space first and the image is scaled into the rest, never above its
        // own size. In a 100 x 20 area with 30-wide text, a 64 x 64 image has 70 x 20 left, so the
        // scale is 20 / 64 = 0.3125 and the image becomes 20 x 20.
        Vector2f available(r.width, r.height);
        if (imagePosition == 0)
            available.x -= textSize.x;
        else if (imagePosition == 1)
            available.y -= textSize.y;
        float scale = std::min(available.x / imageSize.x, available.y / imageSize.y);
        scale = std::min(scale, 1.0f);
        // Text wider than the area leaves a negative rest. A scale of 0 then removes the image and
        // the text is placed as if there were none.
        if (imagePosition != 2)
            scale = std::max(scale, 0.0f);
        imageSize = Vector2f(std::floor(imageSize.x * scale + 0.5f), std::floor(imageSize.y * scale + 0.5f));
    }
    switch (imagePosition)
    {
        case 0:
            contentWidth = imageSize.x + textSize.x;
            contentHeight = std::max(imageSize.y, textSize.y);
            break;
        case 1:
            contentWidth = std::max(textSize.x, imageSize.x);
            contentHeight = imageSize.y + textSize.y;
            break;
        case 2:
            contentWidth = imageSize.x;
            contentHeight = imageSize.y;
            break;
        case 3:
            contentWidth = textSize.x;
            contentHeight = textSize.y;
            break;
        // An unknown position leaves both rectangles as they were, so DrawContent draws neither
        // part.
        default:
            return;
    }
    float fx = 0.0f, fy = 0.0f;
    if (alignment >= 0 && alignment <= 8)
    {
        // The remainder gives the column and the quotient the row, each as 0, 0.5 or 1. Alignment
        // 5 gives 5 % 3 = 2 and 5 / 3 = 1, which is the right edge at middle height; values
        // outside 0 to 8 act as top left.
        fx = (float)(alignment % 3) / 2.0f;
        fy = (float)(alignment / 3) / 2.0f;
    }
    // Content wider than the area makes the difference negative, so centred content sticks out
    // equally on both sides: 140 in 100 starts 20 to the left. Rounding puts the origin on a whole
    // pixel.
    const float x = std::floor((r.width - contentWidth) * fx + r.x + contentOffset.x + 0.5f);
    const float y = std::floor((r.height - contentHeight) * fy + r.y + contentOffset.y + 0.5f);
    switch (imagePosition)
    {
        case 0:
            if (imageSize.x > 0.0f)
                imageRect = RectT<float>(x, y + (contentHeight - imageSize.y) * 0.5f, imageSize.x, imageSize.y);
            // The text starts one pixel after the image, and that pixel is not counted in
            // contentWidth. A 20-wide image at x = 25 puts the text at 46.
            if (textSize.x > 0.0f)
                textRect = RectT<float>(imageSize.x > 0.0f ? x + imageSize.x + 1.0f : x,
                                        y + (contentHeight - textSize.y) * 0.5f, textSize.x, textSize.y);
            break;
        case 1:
            if (imageSize.x > 0.0f)
                imageRect = RectT<float>(std::floor((contentWidth - imageSize.x) * 0.5f + x + 0.5f), y, imageSize.x,
                                         imageSize.y);
            // The narrower part is centred within the wider one, and each x is rounded on its own
            // so that both stay on whole pixels.
            if (textSize.x > 0.0f)
                textRect = RectT<float>(std::floor(x + (contentWidth - textSize.x) * 0.5f + 0.5f), y + imageSize.y,
                                        textSize.x, textSize.y);
            break;
        case 2:
            if (imageSize.x > 0.0f)
                imageRect = RectT<float>(std::floor(x + (contentWidth - imageSize.x) * 0.5f + 0.5f), y, imageSize.x,
                                         imageSize.y);
            break;
        case 3:
            if (textSize.x > 0.0f)
                textRect = RectT<float>(x, y, textSize.x, textSize.y);
            break;
    }
}

RectT<float> GUIStyle::ClampRect(const RectT<float>& rect) const
{
    RectT<float> clamped = rect;
    if (m_FixedWidth != 0.0f)
        clamped.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        clamped.height = m_FixedHeight;
    return clamped;
}

void GUIStyle::SetMouseTooltip(GUIState& state, const UTF16String& tooltip, const RectT<float>&)
{
    state.m_OnGUIState.SetMouseTooltip(tooltip);
}

// Text.

TextRenderingPrivate::TextMeshGenerator* GUIStyle::GetGenerator(const RectT<float>& rect, GUIContent& content) const
{
    // For callers that have no state at hand: it takes the display on top of the display-index
    // stack. The colour comes from m_Normal whatever the control's look, while DrawContent uses
    // the look it was given.
    GUIState& state = GetGUIState();
    ColorRGBAf color = MultiplyColors(MultiplyColors(state.m_OnGUIState.m_Color, state.m_OnGUIState.m_ContentColor),
                                m_Normal.m_TextColor);
    if (state.m_OnGUIState.m_Enabled == 0)
        color.a *= 0.5f;
    return GetGenerator(rect, content, GUIColorToRGBA32(color));
}

TextRenderingPrivate::TextMeshGenerator* GUIStyle::GetGenerator(const RectT<float>& rect, GUIContent& content,
                                                                ColorRGBA32 color) const
{
    // The colour is used exactly as passed, with no dimming for a disabled GUI. Scale still comes
    // from the current display's state.
    const RectT<float> padded = IMGUI::PaddedRect(m_Padding, rect);
    return IMGUI::GetGenerator(padded, content, GetCurrentFont(), m_Alignment, m_WordWrap, m_RichText, color,
                               GetGUIState().m_PixelsPerPoint, m_FontSize, m_FontStyle, m_ImagePosition);
}

TextRenderingPrivate::TextMeshGenerator* IMGUI::GetGenerator(const RectT<float>& rect, const GUIContent& content,
                                                             Font* font, int anchor, bool wordWrap, bool richText,
                                                             ColorRGBA32 color, float pixelsPerPoint, int fontSize,
                                                             int fontStyle, int imagePosition)
{
    // There is no interface without the text module; the null result then makes DrawContent treat
    // the text as having no size.
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return nullptr;
    // Stays 0 when word wrap is off; otherwise it is the width that lines may fill.
    float wrapWidth = 0.0f;
    if (wordWrap)
    {
        if (imagePosition == 2)
            return nullptr;
        wrapWidth = rect.width;
        Texture2D* image = Resolve<Texture2D>(content.m_Image);
        // An image on the left takes its scaled width away from the lines: in a 200 x 32 area a 64
        // x 64 image is scaled by 0.5 to 32, leaving 168. The text's own width is not known yet,
        // so the image is fitted to the whole area here. An image above the text costs no width.
        if (imagePosition == 0 && image != nullptr)
        {
            const float width = (float)image->GetDataWidth(), height = (float)image->GetDataHeight();
            float scale = std::min(rect.width / width, rect.height / height);
            scale = std::max(0.0f, std::min(scale, 1.0f));
            wrapWidth -= std::floor(width * scale + 0.5f);
        }
    }
    return text->TMGenGet(content.m_Text, font, anchor, 3, wrapWidth, 16.0f, 1.0f, richText, true, color,
                          pixelsPerPoint, fontSize, fontStyle);
}

void GUIStyle::RenderText(const RectT<float>& textRect, TextRenderingPrivate::TextMeshGenerator& generator) const
{
    Orvel::Material* material = GetGUITextMaterial();
    // Without the text shader or a mesh there is nothing to draw, and returning here leaves the
    // device untouched.
    if (material == nullptr || generator.m_Mesh == nullptr)
        return;
    static Lumora::FastPropertyName colorName("_Color");
    static Lumora::FastPropertyName mainTexName("_MainTex");
    // Neutral tint, because the text colour has already been given to the generator.
    material->SetColor(colorName.index, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // Set on each call because styles with different fonts share this one material.
    if (Font* font = GetCurrentFont())
        material->SetTexture(mainTexName.index, font->GetTexture());

    GfxDevice& device = GetGfxDevice();
    // Both matrices are saved because the drawing below works with its own view, and whatever is
    // drawn next expects the old ones.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Vector2f offset = generator.GetTextOffset(textRect);
    Matrix4x4f view;
    // Places the text by moving the view and not the mesh, so the generator's mesh stays
    // unchanged. This view replaces the current one and is not combined with it.
    view.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    device.SetViewMatrix(view);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext);
        // A pass that yields no channels is skipped and the remaining passes are still drawn.
        if (channels != nullptr)
            DrawUtil::DrawTextMeshRaw(*channels, *generator.m_Mesh, 13);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

#pragma once

// The GUI element that draws one texture in screen space (class 131). Its
// transform places it in viewport units (world position: centre, lossy world
// scale: size), the pixel inset adds a fixed offset and size in pixels, and
// the borders keep the texture's edges unscaled (a nine-slice grid).

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/legacy-gui/GUIElement.h"

class ShaderPropertySheet;
class Texture;

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUITexture() override;

    static void InitializeClass() {}
    /// Forgets the shared GUI material and shader (shut-down destroys them with every other object).
    static void CleanupClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// Colour 0.5 grey at half alpha, no inset, no borders.
    void Reset() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override { return CalculateDrawBox(cameraRect); }

    /// Stores the texture (null for none), notes its size and mip shift and builds the sheet.
    void SetTexture(Texture* texture);
    /// The texture, loaded on demand; null when none or when it does not resolve.
    Texture* GetTexture() const;
    /// Stores the tint and builds the sheet.
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }

    /// A new property sheet for the shared GUI shader with the texture and the scale that hides the padding of
    /// a padded upload. Without a resolvable texture the old sheet stays.
    void BuildSheet();
    /// The element's rectangle in pixels from the origin of cameraRect (whose x and y are not used).
    Rectf CalculateDrawBox(const Rectf& cameraRect) const;
    /// The nine-slice grid over box, in the device's current pixel space (y up), drawn with the sheet.
    void DrawGUITexture(const Rectf& box);
    /// The element's property sheet, or null before the first build.
    const ShaderPropertySheet* GetSheet() const { return m_Sheet; }

private:
    /// Drops the sheet reference (may run on the thread that finishes destruction).
    void ThreadedCleanup();
    /// Notes the texture's data size and mip shift as the sheet is built for them.
    void CacheTextureSize(const Texture& texture);

    int m_LeftBorder;
    int m_RightBorder;
    int m_TopBorder;
    int m_BottomBorder;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color;
    Rectf m_PixelInset;
    ShaderPropertySheet* m_Sheet;
    int m_PrevTextureWidth;
    int m_PrevTextureHeight;
    int m_PrevTextureBaseLevel;
};

#pragma once

// The flare asset (class 121): a texture cut into images and the row of quads
// (elements) drawn along the line from the flare's screen point through the
// centre of the view. Records of the flare manager name it by instance ID and
// resolve it each time they draw.

#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Texture;

/// An image of the flare texture in a frame whose y runs down from the top edge
/// (0) to the bottom edge (1); (x, y) is sampled at texture coordinate (x, 1 - y).
struct FlareImageRect
{
    float xMin, yMin, xMax, yMax;
};

/// The rectangle of image index of layout, inset by (hx, hy), half a texel of the
/// texture; indices past the layout give rectangles outside the unit square.
FlareImageRect ComputeFlareImageRect(int layout, int index, float hx, float hy);

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    struct FlareElement
    {
        unsigned int m_ImageIndex = 0;
        float m_Position = 0.0f;
        float m_Size = 0.5f;
        ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
        bool m_UseLightColor = true;
        bool m_Rotate = false;
        bool m_Zoom = true;
        bool m_Fade = true;

        static const char* GetTypeString() { return "FlareElement"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    Flare(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Flare() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    /// One default element (spare capacity released), layout 0, fog on; the texture stays.
    void Reset() override;

    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    bool m_UseFog;
};

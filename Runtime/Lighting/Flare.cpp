/*
 * Cuts a flare texture into image rectangles and gives the flare asset its defaults and serialized
 * form. The flare manager copies the elements into geometry jobs, which call ComputeFlareImageRect
 * for each quad and flip y for sampling.
 */
#include "Runtime/Lighting/Flare.h"

#include "Runtime/Lighting/LightingTransfer.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/Texture.h"

FlareImageRect ComputeFlareImageRect(int layout, int index, float hx, float hy)
{
    // Image 0 fills the upper half; the others lie below it, two to a row. Index 3 gives j = 2,
    // column 0, row 1: x 0 to 0.5, y 0.75 to 1 before the inset.
    if (layout == 0)
    {
        if (index == 0)
            return FlareImageRect{hx, hy, 1.0f - hx, 0.5f - hy};
        const long long j = (long long)index - 1, c = j % 2, row = j / 2;
        return FlareImageRect{0.5f * (float)c + hx, 0.5f + 0.25f * (float)row + hy, 0.5f * (float)(c + 1) - hx,
                              0.5f + 0.25f * (float)(row + 1) - hy};
    }
    if (layout == 1)
    {
        if (index == 0)
            return FlareImageRect{0.0f, 0.0f, 1.0f - hx, 0.5f - hy};
        if (index == 1)
            return FlareImageRect{0.0f, 0.5f, 0.5f - hx, 0.75f - hy};
        if (index == 2)
            return FlareImageRect{0.0f, 0.75f, 0.5f - hx, 1.0f - hy};
        // The lower right quarter holds two columns of four: index 6 gives j = 3, column 1, row 1,
        // so x 0.75 to 1, y 0.625 to 0.75 before the inset.
        const long long j = (long long)index - 3, c = j % 2, row = j / 2;
        return FlareImageRect{0.5f + 0.25f * (float)c + hx, 0.5f + 0.125f * (float)row + hy,
                              0.5f + 0.25f * (float)(c + 1) - hx, 0.5f + 0.125f * (float)(row + 1) - hy};
    }
    // 64-bit arithmetic: any stored index or layout divides without overflow.
    const long long n = (long long)layout - 1;
    // n is never 0 here, as layout 1 has returned above. Layout 3 makes a 2 by 2 grid.
    const float s = 1.0f / (float)n;
    const long long c = (long long)index % n, row = (long long)index / n;
    return FlareImageRect{(float)c * s + hx, (float)row * s + hy, (float)(c + 1) * s - hx, (float)(row + 1) * s - hy};
}

Flare::Flare(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_TextureLayout(0), m_UseFog(true)
{
}

Flare::~Flare()
{
}

void Flare::Reset()
{
    Super::Reset();
    std::vector<FlareElement>(1).swap(m_Elements);
    m_TextureLayout = 0;
    m_UseFog = true;
}

template<class TransferFunction>
void Flare::FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", (TransferMetaFlags)0x800);
    transfer.Transfer(m_Position, "m_Position", (TransferMetaFlags)0x800);
    transfer.Transfer(m_Size, "m_Size", (TransferMetaFlags)0x800);
    transfer.Transfer(m_Color, "m_Color", (TransferMetaFlags)0x800);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    // Matters only with m_UseLightColor set; without it the geometry job scales the colour by the
    // brightness in either case.
    transfer.Transfer(m_Fade, "m_Fade");
}

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", (TransferMetaFlags)0x800);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", (TransferMetaFlags)0x800);
    transfer.Transfer(m_Elements, "m_Elements", (TransferMetaFlags)0x800);
    // Drops spare capacity left by the read. The swap moves the elements, so pointers to them do
    // not outlive a read.
    if (transfer.IsReading() && m_Elements.capacity() != m_Elements.size())
        std::vector<FlareElement>(m_Elements.begin(), m_Elements.end()).swap(m_Elements);
    transfer.Transfer(m_UseFog, "m_UseFog");
}

IMPLEMENT_OBJECT_CLASS(Flare, Flare)
IMPLEMENT_OBJECT_SERIALIZE(Flare)

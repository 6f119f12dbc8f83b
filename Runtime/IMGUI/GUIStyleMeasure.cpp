// The measuring side of GUI styles: sizes, heights, widths, the line height
// and cursor positions inside laid-out text.

#include <algorithm>
#include <cmath>

#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleHelpers.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

using IMGUI::MultiplyColors;
using IMGUI::Resolve;

namespace
{
enum
{
    // Style font sizes above this count as 500 when GetLineHeight scales the line spacing.
    kMaxLineHeightFontSize = 500,
    // Cap on the minimum width of wrapped text: text narrower than this keeps its own width as the
    // minimum.
    kWordWrapMinWidth = 32
};
// Layout height for CalcHeight, which reads the height from the generator's bounds and not from
// the rectangle it passed in.
const float kHeightProbe = 1000.0f;

// A null generator measures as zero, so the measuring methods can add up text and image sizes
// without testing for one.
Vector2f TextSize(TextRenderingPrivate::TextMeshGenerator* generator)
{
    return generator != nullptr ? Vector2f(generator->m_Bounds.width, generator->m_Bounds.height)
                                : Vector2f(0.0f, 0.0f);
}
}

// Measuring.

float GUIStyle::GetLineHeight() const
{
    TextRendering::Font* font = GetCurrentFont();
    if (font == nullptr)
        return 0.0f;
    // Size 0 on the style means the font's own size, so its spacing applies unscaled. The test of
    // the font's size also keeps the division below from dividing by zero.
    if (m_FontSize == 0 || font->m_FontSize == 0)
        return font->m_LineSpacing;
    // Scales the spacing in proportion: a font of size 16 with spacing 18 gives 32 * 18 / 16 = 36
    // at style size 32.
    return std::min(m_FontSize, (int)kMaxLineHeightFontSize) * font->m_LineSpacing / font->m_FontSize;
}

void GUIStyle::ComputeImageSizeBoundedWidth(const Vector2f& bound, Vector2f& size, const Vector2f& subtracted)
{
    const float width = bound.x - subtracted.x;
    // The height must come first, since it needs the old width. With bound 100, subtracted 40 and
    // a 120 x 60 image, the width becomes 60 and the height 60 * 60 / 120 = 30. The old width must
    // not be 0.
    size.y = size.y * width / size.x;
    size.x = width;
}

void GUIStyle::ComputeImageSizeBoundedHeight(const Vector2f& bound, Vector2f& size, const Vector2f& subtracted)
{
    const float height = bound.y - subtracted.y;
    size.x = size.x * height / size.y;
    size.y = height;
}

Vector2f GUIStyle::CalcSize(GUIContent& content) const
{
    // Zero in both directions switches off every shrinking branch, because each one first tests
    // that its limit is above 0.
    return DoCalcSize(content, Vector2f(0.0f, 0.0f));
}

Vector2f GUIStyle::CalcSizeWithConstraints(GUIContent& content, const Vector2f& limit) const
{
    return DoCalcSize(content, limit);
}

// Only the image shrinks to meet the limit; the text keeps its measured size. The limit is
// compared with the content before padding is added.
Vector2f GUIStyle::DoCalcSize(GUIContent& content, const Vector2f& c) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);

    Vector2f text(0.0f, 0.0f);
    if (content.m_Text.length > 0 && m_ImagePosition != 2)
        text = TextSize(GetGenerator(RectT<float>(0.0f, 0.0f, 0.0f, 0.0f), content));

    Texture* image = Resolve<Texture>(content.m_Image);
    Vector2f img(0.0f, 0.0f);
    if (image != nullptr && m_ImagePosition != 3)
        img = Vector2f((float)image->GetDataWidth(), (float)image->GetDataHeight());

    Vector2f size(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
        case 0: // image left of the text
            // An image without width skips the shrinking, which would divide by that width.
            if (img.x > 0.0f)
            {
                const bool tooWide = c.x > 0.0f && img.x + text.x > c.x;
                if (c.y > 0.0f && img.y > c.y)
                {
                    // When both directions are exceeded, the smaller ratio of limit to image
                    // decides. With limit 100 x 50, a 200 x 80 image and text 20 wide, 0.5 <=
                    // 0.625 picks the width: the image becomes 80 x 32 and the row is 100 wide.
                    if (tooWide && c.x / img.x <= c.y / img.y)
                        ComputeImageSizeBoundedWidth(c, img, text);
                    else
                        ComputeImageSizeBoundedHeight(c, img);
                }
                else if (tooWide)
                    ComputeImageSizeBoundedWidth(c, img, text);
            }
            size = Vector2f(img.x + text.x, std::max(img.y, text.y));
            break;
        case 1: // image above the text
            if (img.y > 0.0f)
            {
                // Stacked content shares the height instead of the width, so here the text counts
                // against the vertical limit only. With limit 100 x 50, text 10 high and an 80 x
                // 80 image, the image becomes 40 x 40.
                const bool tooWide = c.x > 0.0f && img.x > c.x;
                if (c.y > 0.0f && text.y + img.y > c.y)
                {
                    if (tooWide && c.x / img.x <= c.y / img.y)
                        ComputeImageSizeBoundedWidth(c, img);
                    else
                        ComputeImageSizeBoundedHeight(c, img, text);
                }
                else if (tooWide)
                    ComputeImageSizeBoundedWidth(c, img);
            }
            size = Vector2f(std::max(img.x, text.x), img.y + text.y);
            break;
        case 2:
            size = img;
            break;
        case 3:
            size = text;
            break;
        default:
            break;
    }

    // Content with neither text nor image still gets one line of height, so an empty element
    // doesn't collapse to its padding.
    if (m_ImagePosition != 2 && image == nullptr && content.m_Text.length == 0)
        size.y = GetLineHeight();

    // A fixed dimension replaces the sum and takes no padding on top: content 50 wide with padding
    // 4 and 4 gives 58, but a fixed width of 80 gives 80.
    return Vector2f(m_FixedWidth != 0.0f ? m_FixedWidth : size.x + m_Padding.m_Left + m_Padding.m_Right,
                    m_FixedHeight != 0.0f ? m_FixedHeight : size.y + m_Padding.m_Top + m_Padding.m_Bottom);
}

float GUIStyle::CalcHeight(GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    Texture* image = Resolve<Texture>(content.m_Image);
    // The image counts at its full height, whatever width was passed in.
    const float imageHeight = image != nullptr ? (float)image->GetDataHeight() : 0.0f;
    const float textHeight = TextSize(GetGenerator(RectT<float>(0.0f, 0.0f, width, kHeightProbe), content)).y;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
        case 0: height = std::max(imageHeight, textHeight); break;
        case 1: height = imageHeight + textHeight; break;
        case 2: height = imageHeight; break;
        case 3: height = textHeight; break;
        default: break;
    }
    return height + m_Padding.m_Top + m_Padding.m_Bottom;
}

void GUIStyle::CalcMinMaxWidth(GUIContent& content, float* minWidth, float* maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        *minWidth = *maxWidth = m_FixedWidth;
        return;
    }
    // Without the text module neither output is written, even if there is an image, so callers
    // must set both beforehand.
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return;
    // The text on one line, whatever the word wrap and the image position say.
    const float textWidth =
        TextSize(text->TMGenGet(content.m_Text, GetCurrentFont(), m_Alignment, 3, 0.0f, 16.0f, 1.0f, m_RichText, true,
                                ColorRGBA32(255, 255, 255, 255), GetGUIState().m_PixelsPerPoint, m_FontSize,
                                m_FontStyle))
            .x;
    *maxWidth = textWidth;
    *minWidth = m_WordWrap ? std::min(textWidth, (float)kWordWrapMinWidth) : textWidth;
    if (content.m_Image != 0)
    {
        if (Texture* image = Resolve<Texture>(content.m_Image))
        {
            const float imageWidth = (float)image->GetDataWidth();
            // Wrapped text 100 wide starts with minimum 32 and maximum 100. A 20 wide image beside
            // it makes them 52 and 120; above it, they stay 32 and 100. Padding is added
            // afterwards in each case.
            switch (m_ImagePosition)
            {
                case 0:
                    *minWidth += imageWidth;
                    *maxWidth += imageWidth;
                    break;
                case 1:
                    *minWidth = std::max(*minWidth, imageWidth);
                    *maxWidth = std::max(*maxWidth, imageWidth);
                    break;
                case 2:
                    *minWidth = *maxWidth = imageWidth;
                    break;
                default:
                    break;
            }
        }
    }
    *minWidth += m_Padding.m_Left + m_Padding.m_Right;
    *maxWidth += m_Padding.m_Left + m_Padding.m_Right;
}

int GUIStyle::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width) const
{
    TextRendering::ITextRendering* rendering = TextRendering::GetITextRendering();
    if (rendering == nullptr)
        return 0;
    // The width is that of the whole element, so padding comes off first: 100 with padding 5 and 5
    // leaves 90 for characters.
    return rendering->FontGetNumCharactersThatFitWithinWidth(
        GetCurrentFont(), text, width - m_Padding.m_Left - m_Padding.m_Right, m_FontSize, m_FontStyle);
}

Vector2f GUIStyle::GetCursorPixelPosition(const RectT<float>& rect, GUIContent& content, int index) const
{
    TextRenderingPrivate::TextMeshGenerator* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    // GetGenerator took the full rectangle, but this call needs the padded one. The generator was
    // not null, so the text module is present.
    const Vector2f position = TextRendering::GetITextRendering()->TMGenGetCursorPosition(
        generator, IMGUI::PaddedRect(m_Padding, rect), index);
    return position + m_ContentOffset + m_ClipOffset;
}

int GUIStyle::GetCursorStringIndex(const RectT<float>& rect, GUIContent& content, const Vector2f& position) const
{
    TextRenderingPrivate::TextMeshGenerator* generator = GetGenerator(rect, content);
    if (generator == nullptr)
        return 0;
    // Undoes the offsets that GetCursorPixelPosition adds, so the two must change together. With
    // content offset 5 and clip offset -10, text position 40 is reported as 35, and 35 maps back
    // to 40 here.
    return TextRendering::GetITextRendering()->TMGenGetCursorIndexAtPosition(
        generator, IMGUI::PaddedRect(m_Padding, rect), position - m_ContentOffset - m_ClipOffset);
}

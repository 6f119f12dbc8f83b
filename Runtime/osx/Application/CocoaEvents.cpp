/*
 * Turns a window-system event into the engine's input event in two stages. The raw fields are
 * first copied into a plain record, with the text converted to UTF-8. That record then goes to the
 * input layer, with a view when the event has a window. No state is kept between events.
 */
#include "Runtime/osx/Application/CocoaEvents.h"

#include "Platform/AppKit/NSWindow.h"

namespace
{
// Expects a whole code point, with pairs joined and lone surrogates removed by the caller. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void AppendUTF8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out += (char)c;
    else if (c < 0x800)
    {
        out += (char)(0xC0 | (c >> 6));
        out += (char)(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += (char)(0xE0 | (c >> 12));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
    else
    {
        out += (char)(0xF0 | (c >> 18));
        out += (char)(0x80 | ((c >> 12) & 0x3F));
        out += (char)(0x80 | ((c >> 6) & 0x3F));
        out += (char)(0x80 | (c & 0x3F));
    }
}
} // namespace

std::string UTF8FromUTF16(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint32_t c = text[i];
        // The size test comes before the look at the next unit, so a high surrogate at the end of
        // the text falls through and is dropped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUTF8(out, 0x10000 + ((c - 0xD800) << 10) + ((uint32_t)text[i + 1] - 0xDC00));
            ++i;
        }
        else if (c < 0xD800 || c > 0xDFFF)
            AppendUTF8(out, c);
    }
    return out;
}

CocoaEventFields CocoaFieldsFromNSEvent(const NSEvent& event)
{
    CocoaEventFields fields;
    fields.type = event.type;
    fields.modifierFlags = event.modifierFlags;
    fields.keyCode = event.keyCode;
    fields.characters = UTF8FromUTF16(event.characters);
    fields.buttonNumber = event.buttonNumber;
    fields.clickCount = event.clickCount;
    fields.deltaX = event.deltaX;
    fields.deltaY = event.deltaY;
    return fields;
}

InputEvent InputEventFromNSEvent(const NSEvent& event)
{
    InputEvent result;
    const CocoaEventFields fields = CocoaFieldsFromNSEvent(event);
    if (event.window != nullptr)
    {
        CocoaEventView view;
        view.location = Vector2f((float)event.locationInWindow.x, (float)event.locationInWindow.y);
        view.height = (float)event.window->contentRect().size.height;
        InitInputEventFromCocoa(result, fields, &view, false);
    }
    else
        InitInputEventFromCocoa(result, fields, nullptr, false);
    return result;
}

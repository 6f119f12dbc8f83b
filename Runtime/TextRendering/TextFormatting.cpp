/*
 * Turns tagged UTF-16 text into a list of format changes, and applies such a change to a format.
 * GetFormatString walks the text and asks GetTag at each position; an opening tag's value then
 * goes through GetParameter, or through ParseImageParameters for a quad. These scanners share one
 * position passed by reference, each stopping on the character where the next begins. The finished
 * list must pass ValidateFormat or it is emptied.
 */
#include "Runtime/TextRendering/TextFormatting.h"

#include <cstdio>

#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/TextRendering/Font.h"

namespace TextRenderingPrivate
{
// Names must be lower case, as only the text's letters are folded before comparing.
const char* const kFormattingTagStrings[kFormattingTagCount] = {"b",    "i",    "color", "size",  "material",
                                                                "quad", "x",    "y",     "width", "height"};
}

using namespace TextRenderingPrivate;

namespace
{
// The values index both the name table and the flag table, so the three must keep the same order.
// The last four must also stay adjacent, because ParseImageParameters turns them into rectangle
// fields by subtraction.
enum
{
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight
};

/// A unit's low byte with ASCII upper case folded to lower case.
inline char FoldedLowByte(uint16_t unit)
{
    char c = (char)(unit & 0xFF);
    if (c >= 'A' && c <= 'Z')
        c = (char)(c - 'A' + 'a');
    return c;
}

/// Whether the name lies at position (letters compared on folded low bytes);
/// end receives the position after it.
bool NameAt(const UTF16String& text, int position, const char* name, int& end)
{
    // On a mismatch end is left unset, so callers may read it only after a true result.
    int p = position;
    for (const char* letter = name; *letter != '\0'; ++letter, ++p)
    {
        if (p >= text.length || FoldedLowByte(text.text[p]) != *letter)
            return false;
    }
    end = p;
    return true;
}

ColorRGBA32 ParseColor(const std::string& value)
{
    ColorRGBA32 color;
    // An unreadable colour becomes opaque white instead of an error, so the tag still gets its
    // record and can be matched by its closing tag.
    if (!TryParseHtmlColor(value, color))
        color = ColorRGBA32(255, 255, 255, 255);
    return color;
}

// What each tag sets; the quad parameter names are closing records of nothing.
const int kTagFlags[kFormattingTagCount] = {kFormatBold,    kFormatItalic,  kFormatColor,   kFormatSize,
                                            kFormatMaterial, kFormatImage,  kFormatClosing, kFormatClosing,
                                            kFormatClosing, kFormatClosing};
}

int GetTag(const UTF16String& text, int& position, bool& closing)
{
    if (position < 0 || position + 1 >= text.length || text.text[position] != '<')
        return -1;
    const bool isClosing = text.text[position + 1] == '/';
    const int nameStart = position + (isClosing ? 2 : 1);
    for (int tag = 0; tag < kFormattingTagCount; ++tag)
    {
        int end;
        if (!NameAt(text, nameStart, kFormattingTagStrings[tag], end) || end >= text.length)
            continue;
        const uint16_t next = text.text[end];
        // The character after the name decides: "<bold>" matches "b" but is refused at "o". An
        // opening tag may also continue with "=", while "</size=5>" stays ordinary text.
        bool accepted = next == '>' || (tag == kTagQuad && next == ' ');
        if (!isClosing)
            accepted = accepted || next == '=';
        if (accepted)
        {
            position = end;
            closing = isClosing;
            return tag;
        }
    }
    return -1;
}

std::string GetParameter(const UTF16String& text, int& position, bool stopAtSpace)
{
    std::string value;
    // Without "=" the value is empty and position stays put, so "<size>" leaves the scan on its
    // ">".
    if (position < 0 || position >= text.length || text.text[position] != '=')
        return value;
    ++position;
    // Quad parameters are separated by spaces and stop there; the value of a tag such as
    // "<color=...>" runs on to ">", spaces included.
    while (position < text.length && text.text[position] != '>' && !(stopAtSpace && text.text[position] == ' '))
    {
        value.push_back((char)(text.text[position] & 0xFF));
        ++position;
    }
    const size_t n = value.size();
    // A quoted 5 has three characters and becomes 5; an empty pair of quotes has two and is kept
    // as it is.
    if (n >= 3 && value[0] == value[n - 1] && (value[0] == '"' || value[0] == '\''))
        value = value.substr(1, n - 2);
    return value;
}

int GetImageTag(const UTF16String& text, int& position)
{
    for (int tag = 0; tag < kFormattingTagCount; ++tag)
    {
        int end;
        if (NameAt(text, position, kFormattingTagStrings[tag], end) && end < text.length && text.text[end] == '=')
        {
            position = end;
            return tag;
        }
    }
    return -1;
}

namespace TextRenderingPrivate
{
void ParseImageParameters(const UTF16String& text, int& position, TextFormatChange& change)
{
    // Each pass moves forward, which ends the loop: GetParameter steps over the "=" that
    // GetImageTag found, and the default case steps over one character.
    while (position < text.length && text.text[position] != '>')
    {
        const int tag = GetImageTag(text, position);
        switch (tag)
        {
            case kTagColor:
                change.flags |= kFormatColor;
                change.format.color = ParseColor(GetParameter(text, position, true));
                break;
            case kTagSize:
                change.flags |= kFormatSize;
                change.format.size = StringToInt(GetParameter(text, position, true).c_str());
                break;
            case kTagMaterial:
                change.flags |= kFormatMaterial;
                change.format.material = StringToInt(GetParameter(text, position, true).c_str());
                break;
            case kTagX:
            case kTagY:
            case kTagWidth:
            case kTagHeight:
            {
                const std::string value = GetParameter(text, position, true);
                float number;
                // A value that is not a number leaves its field at the default, so a quad without
                // usable parameters keeps the full 0, 0, 1, 1 rectangle.
                if (std::sscanf(value.c_str(), "%f", &number) == 1)
                {
                    Rectf& rect = change.format.imageRect;
                    // Listed in tag order: "width" is tag 8, and 8 - 6 = 2 selects rect.width.
                    float* fields[] = {&rect.x, &rect.y, &rect.width, &rect.height};
                    *fields[tag - kTagX] = number;
                }
                break;
            }
            default:
                // No name here, or "b", "i" or "quad" with "=": go on after this character.
                ++position;
                break;
        }
    }
}

TextFormat ApplyFormatChange(const TextFormat& base, const TextFormatChange& change)
{
    // Styles add up, so italic inside bold gives 1 | 2 = 3, while colour, size and material
    // replace the outer value. The image rectangle stays that of base. kFormatClosing is not
    // tested here, so going back to the outer format is left to the caller.
    TextFormat format = base;
    if ((change.flags & kFormatBold) != 0)
        format.style |= kStyleBold;
    if ((change.flags & kFormatItalic) != 0)
        format.style |= kStyleItalic;
    if ((change.flags & kFormatColor) != 0)
        format.color = change.format.color;
    if ((change.flags & kFormatSize) != 0)
        format.size = change.format.size;
    if ((change.flags & kFormatMaterial) != 0)
        format.material = change.format.material;
    return format;
}

bool ValidateFormat(const std::vector<TextFormatChange>& changes)
{
    // A stack of the kinds still open. "<b><i></b></i>" fails at "</b>", because italic (2) is on
    // top and not bold (1).
    std::vector<int> open;
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClosing) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        // The empty test must come first, as back() needs an element. A stray "<x>" also fails
        // here: its kind is 0, which no opening record has.
        if (open.empty() || open.back() != (change.flags & ~kFormatClosing))
            return false;
        open.pop_back();
    }
    return open.empty();
}

void GetFormatString(const UTF16String& text, std::vector<TextFormatChange>& changes)
{
    int position = 0;
    while (position < text.length)
    {
        // The scan runs ahead on a copy while position keeps the "<" for startPosition. A "<" that
        // starts no tag is passed over as one ordinary character.
        int scan = position;
        bool closing = false;
        const int tag = GetTag(text, scan, closing);
        if (tag < 0)
        {
            ++position;
            continue;
        }
        TextFormatChange change;
        change.startPosition = position;
        change.flags = kTagFlags[tag] | (closing ? kFormatClosing : 0);
        if (!closing)
        {
            if (tag == kTagColor)
                change.format.color = ParseColor(GetParameter(text, scan, false));
            else if (tag == kTagSize)
                change.format.size = StringToInt(GetParameter(text, scan, false).c_str());
            else if (tag == kTagMaterial)
                change.format.material = StringToInt(GetParameter(text, scan, false).c_str());
            else if (tag == kTagQuad)
                ParseImageParameters(text, scan, change);
        }
        // For "<size=20>" at 0 the scan goes from "=" at 5 to ">" at 8, giving 9 characters, and
        // the walk resumes at 9.
        change.skipCharacters = scan - change.startPosition + 1;
        changes.push_back(change);
        // A quad has no content, so it is closed at once. The copy is made after parsing and
        // carries the same kinds: with a size, 32 | 8 = 40 opens and 40 | 32768 closes. A written
        // "</quad>" then finds no open quad and unbalances the text.
        if (tag == kTagQuad && !closing)
        {
            TextFormatChange close = change;
            close.flags |= kFormatClosing;
            close.skipCharacters = 0;
            changes.push_back(close);
        }
        position = scan + 1;
    }
    // The check covers the whole list, including records the caller passed in, so the list should
    // arrive empty.
    if (!ValidateFormat(changes))
        changes.clear();
}
}

#pragma once

// Rich-text tags: a UTF-16 text becomes the ordered list of its format
// changes (where each tag starts, how many characters it covers, what it sets
// and whether it closes). Unbalanced tagging gives no list at all: the text is
// then drawn plainly, tags included.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

class UTF16String;

namespace TextRenderingPrivate
{
/// What a tag sets; kFormatClosing marks the record that closes the kind given by the other bits.
enum TextFormatFlags
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 16,
    kFormatImage = 32,
    kFormatClosing = 32768
};

/// The format in force at a point of the text.
struct TextFormat
{
    int style = 0;                                 ///< bit 0 bold, bit 1 italic
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int size = 0;                                  ///< 0: the generator's base size
    int material = 0;                              ///< sub-mesh slot 0 to 7
    Rectf imageRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f); ///< UV rectangle of an inline image
};

/// One record per tag (two for a quad), in text order.
struct TextFormatChange
{
    int startPosition = 0;  ///< index of the tag's "<"
    int skipCharacters = 0; ///< characters the tag covers, "<" through the character its scan stopped at
    TextFormat format;
    int flags = 0;
};

/// The tag names, in search order; a name's place is the tag index the scanners return.
enum { kFormattingTagCount = 10 };
extern const char* const kFormattingTagStrings[kFormattingTagCount];

/// Appends the records of every tag of text; empties the list when the tagging is unbalanced.
void GetFormatString(const UTF16String& text, std::vector<TextFormatChange>& changes);
/// The format a record that opens a tag puts in force over base: what the
/// record's flags set (style bits, colour, size, material), the rest as in base.
TextFormat ApplyFormatChange(const TextFormat& base, const TextFormatChange& change);
/// True when the records nest properly and every opened kind is closed.
bool ValidateFormat(const std::vector<TextFormatChange>& changes);
/// Reads the parameters of a "quad" tag, from just after its name to the first ">".
void ParseImageParameters(const UTF16String& text, int& position, TextFormatChange& change);
}

/// The tag index (0 to 9) of a tag starting at position, or -1. On success
/// position is on the character after the name and closing tells whether the
/// tag began with "</".
int GetTag(const UTF16String& text, int& position, bool& closing);
/// The value after the "=" at position, each unit as its low byte, matching
/// quotes removed from values of 3 or more characters; position ends on the
/// character that stopped the scan.
std::string GetParameter(const UTF16String& text, int& position, bool stopAtSpace);
/// The index of the table name at position that is followed directly by "=",
/// with position moved onto that "="; -1 (position unchanged) when none.
int GetImageTag(const UTF16String& text, int& position);

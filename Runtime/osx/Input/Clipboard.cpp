/*
 * Reads and writes a pasteboard as UTF-8 text. The two functions without a pasteboard argument
 * work on one shared general pasteboard. A null pasteboard reads as empty and makes writing do
 * nothing, and bytes read must pass a strict UTF-8 check before they are returned.
 */
#include "Runtime/osx/Input/Clipboard.h"

#include <cstring>

#include "Runtime/Core/Strings/ConvertUTF.h"

namespace
{
bool IsValidUTF8(const std::string& bytes)
{
    if (bytes.empty())
        return true;
    // Every character writes one unit, so one unit per byte is room enough.
    std::vector<UTF16> units(bytes.size());
    const UTF8* source = reinterpret_cast<const UTF8*>(bytes.data());
    UTF16* target = units.data();
    // The units are thrown away; the result code is the answer. A sequence cut off at the end
    // gives a code other than conversionOK too.
    return ConvertUTF8toUTF16(&source, source + bytes.size(), &target, units.data() + units.size(),
                              strictConversion) == conversionOK;
}
}

PasteboardRef GetPasteboard()
{
    static PasteboardRef pasteboard = [] {
        PasteboardRef created = nullptr;
        PasteboardCreate(kPasteboardClipboard, &created);
        return created;
    }();
    return pasteboard;
}

std::string GetCopyBufferFrom(PasteboardRef pasteboard)
{
    if (pasteboard == nullptr)
        return std::string();
    // Brings this reference up to date with what other processes have put on the clipboard.
    PasteboardSynchronize(pasteboard);
    uint32_t count = 0;
    if (PasteboardGetItemCount(pasteboard, &count) != noErr)
        return std::string();
    for (uint32_t index = 1; index <= count; ++index)
    {
        PasteboardItemID item = 0;
        std::vector<std::string> flavors;
        if (PasteboardGetItemIdentifier(pasteboard, index, &item) != noErr ||
            PasteboardCopyItemFlavors(pasteboard, item, &flavors) != noErr)
            continue;
        for (const std::string& flavor : flavors)
        {
            if (!UTTypeConformsTo(flavor, kUTTypeUTF8PlainText))
                continue;
            std::string data;
            // The first UTF-8 flavor decides: if it can't be read or is malformed, the search ends
            // empty without trying later items.
            if (PasteboardCopyItemFlavorData(pasteboard, item, flavor.c_str(), &data) != noErr || !IsValidUTF8(data))
                return std::string();
            return std::string(data.c_str());
        }
    }
    return std::string();
}

void SetCopyBufferOn(PasteboardRef pasteboard, const std::string& text)
{
    if (pasteboard == nullptr)
        return;
    // Clearing makes this process the owner, which adding a flavor requires.
    PasteboardClear(pasteboard);
    PasteboardSynchronize(pasteboard);
    const char* bytes = text.c_str();
    PasteboardPutItemFlavor(pasteboard, 1, kUTTypeUTF8PlainText, bytes, std::strlen(bytes), kPasteboardFlavorNoFlags);
}

std::string GetCopyBuffer()
{
    return GetCopyBufferFrom(GetPasteboard());
}

void SetCopyBuffer(const std::string& text)
{
    SetCopyBufferOn(GetPasteboard(), text);
}

// Fuzz entry of the clipboard reader: the input describes pasteboard items as
// (item byte, flavor byte, length byte, data) groups; the text read back must
// be valid UTF-8 without zero bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/ConvertUTF.h"
#include "Runtime/osx/Input/Clipboard.h"

namespace
{
// The second byte of a group picks an entry modulo 4, so the table's length and that divisor must
// change together.
const char* const kFlavors[] = {"public.utf8-plain-text", "public.png", "public.rtf", "public.utf16-plain-text"};

void Abort(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// A file that cannot be opened is skipped without a message.
void WriteFile(const char* folder, const char* name, const std::string& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PasteboardRef pasteboard = nullptr;
    PasteboardCreateInProcess(&pasteboard);
    size_t offset = 0;
    // A group needs its three leading bytes; one or two bytes left at the end are ignored.
    while (offset + 3 <= size)
    {
        const PasteboardItemID item = data[offset] % 8;
        const char* flavor = kFlavors[data[offset + 1] % 4];
        size_t length = data[offset + 2];
        offset += 3;
        // The loop condition and the step above keep offset at or below size, so the subtraction
        // cannot wrap. A group that claims 9 bytes with 3 left gets 3.
        if (length > size - offset)
            length = size - offset;
        PasteboardPutItemFlavor(pasteboard, item, flavor, data + offset, length, kPasteboardFlavorNoFlags);
        offset += length;
    }
    const std::string text = GetCopyBufferFrom(pasteboard);
    PasteboardRelease(pasteboard);
    // A zero byte is valid UTF-8, so the conversion below would accept it.
    if (text.find('\0') != std::string::npos)
        Abort("clipboard text holds a zero byte");
    // UTF-16 needs no more units than UTF-8 has bytes, so the target cannot run out and a failure
    // means bad source bytes. The extra unit keeps the buffer non-empty for empty text.
    std::vector<UTF16> units(text.size() + 1);
    const UTF8* source = reinterpret_cast<const UTF8*>(text.data());
    UTF16* target = units.data();
    if (ConvertUTF8toUTF16(&source, source + text.size(), &target, units.data() + units.size(), strictConversion) !=
        conversionOK)
        Abort("clipboard text is not valid UTF-8");
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // Lengths are passed explicitly because the flavor byte 0 would end a C string.
    WriteFile(folder, "utf8", std::string("\x01\x00\x06gr\xC3\xBC\xC3\x9F", 9));
    WriteFile(folder, "second-item", std::string("\x01\x01\x02\x89P\x02\x00\x03" "abc", 11));
    // These three bytes encode the surrogate U+D800, which strict UTF-8 forbids.
    WriteFile(folder, "invalid", std::string("\x01\x00\x03\xED\xA0\x80", 6));
    WriteFile(folder, "zero-byte", std::string("\x03\x00\x03" "a\0b", 6));
    WriteFile(folder, "cut", std::string("\x01\x00\x09" "abc", 6));
}

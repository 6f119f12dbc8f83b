// Rich-text tags as any text may carry them: the bytes become UTF-16 units
// (two bytes each, little-endian) and are parsed; the records must lie in
// text order and balance, or there must be none.

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/TextRendering/TextFormatting.h"

using namespace TextRenderingPrivate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    // An odd last byte is dropped: five bytes make two units. The pair 0x62, 0x00 becomes 0x0062,
    // the letter b.
    std::vector<uint16_t> units(size / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = (uint16_t)(data[2 * i] | (data[2 * i + 1] << 8));
    UTF16String text;
    text.text = units.data();
    text.length = (int)units.size();
    std::vector<TextFormatChange> changes;
    GetFormatString(text, changes);
    int previous = -1;
    for (const TextFormatChange& change : changes)
    {
        // Starting from -1 lets the first record begin at 0, and equal starts are accepted. A skip
        // may reach one unit past the end: in a text of 6, start 5 with skip 2 passes and skip 3
        // aborts. An empty text admits no record.
        if (change.startPosition < previous || change.startPosition >= text.length || change.skipCharacters < 0 ||
            change.startPosition + change.skipCharacters > text.length + 1)
            std::abort();
        previous = change.startPosition;
    }
    if (!changes.empty() && !ValidateFormat(changes))
        std::abort();
    // The units belong to the vector, so text lets go of them before either is destroyed.
    text.text = nullptr; // borrowed
    text.length = 0;
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const char* const seeds[] = {
        "<b>x</b> <i>y</i>",
        "<color=#ff000080>red</color><size=12px>s</size><material=2>m</material>",
        "<quad material=1 size=20 x=0.1 y=0.1 width=0.5 height=0.5>",
        "<i><color='red'>a</i></color>",
        "<B>upper</B><bold>no</bold><b=1>",
        "<quad x=0.25 width=0.5",
        "text <",
    };
    int index = 0;
    for (const char* seed : seeds)
    {
        std::string bytes;
        // Each ASCII character gets a zero high byte, the form the fuzz entry reassembles: "<b>"
        // becomes six bytes.
        for (const char* c = seed; *c != '\0'; ++c)
        {
            bytes.push_back(*c);
            bytes.push_back('\0');
        }
        FuzzEntrySupport::WriteSeed(folder, "rich" + std::to_string(index++), bytes.data(), bytes.size());
    }
}

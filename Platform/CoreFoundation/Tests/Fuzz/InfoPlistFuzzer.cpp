// A bundle's Info.plist as it may be found on disk: any bytes are read as its
// XML text. Properties: no crash or hang, and every value read is a value of
// the text (each string is no longer than the input).

#include "Platform/CoreFoundation/CFBundle.h"
#include "Tests/Support/Fuzz/FuzzInput.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string xml(reinterpret_cast<const char*>(data), size);
    for (const auto& entry : CFBundleParseInfoPlistUTF8(xml))
    {
        if (entry.first.size() > size || entry.second.size() > size)
            std::abort();
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // The two whole documents, each written over several lines.
    const char kFullPlist[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>CFBundleIdentifier</key>\n\t<string>com.example.game</string>\n"
        "\t<key>CFBundleName</key>\n\t<string>A &amp; B &lt;game&gt;</string>\n</dict>\n</plist>\n";
    const char kNestedPlist[] =
        "<plist><dict><key>Empty</key><string/><key>Flag</key><true/><key>List</key><array/>"
        "<key>Inner</key><dict><key>Deep</key><string>no</string></dict><key>After</key><string>yes</string></dict></plist>";
    const char* const seeds[] = {
        kFullPlist,
        kNestedPlist,
        "<plist><dict><key>Unclosed</key><string>text",
        "<dict><key>k</key><integer>3</integer><key>s</key><string>&quot;&apos;&unknown;</string></dict>",
        "</dict></dict><dict><key>a</key><string>b</string>",
        "<<<>>><>",
        "",
    };
    int index = 0;
    for (const char* seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "plist" + std::to_string(index++), seed, std::char_traits<char>::length(seed));
}

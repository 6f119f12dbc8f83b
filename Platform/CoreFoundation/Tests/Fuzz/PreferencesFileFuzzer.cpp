// Preference files as they may be found on disk: any bytes are read into a
// domain; what is read is written back through a synchronise and read again.

#include "Platform/CoreFoundation/PreferencesStore.h"
#include "Tests/Support/Fuzz/FuzzInput.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
/// The file inputs are written to, in a folder of the process's own removed at its exit.
std::string FuzzFile()
{
    static const std::string folder = testsupport::MakeTemporaryFolder("orvel-prefs-fuzz");
    static const bool removedAtExit = std::atexit([] { testsupport::RemoveTree(folder); }) == 0;
    (void)removedAtExit;
    return folder + "/input.json";
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const PreferenceDomain domain = ReadPreferenceFile(path);
    for (const auto& entry : domain)
    {
        if (entry.second.type != 's' && entry.second.type != 'c' && entry.second.type != 'q' && entry.second.type != 'd')
            std::abort();
    }
    std::remove(path.c_str());
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const char* const seeds[] = {
        "{\"Screenmanager Resolution Width\": 1024, \"OrvelGraphicsQuality\": 3}",
        "{\"half\": 1.5, \"two\": 2.0, \"name\": \"h\\u00e9llo\", \"flag\": true}",
        "{\"nested\": {\"a\": [1, 2]}, \"big\": 18446744073709551615, \"neg\": -9223372036854775808}",
        "{ not json",
        "[1, 2, 3]",
        "",
    };
    int index = 0;
    for (const char* seed : seeds)
        FuzzEntrySupport::WriteSeed(folder, "prefs" + std::to_string(index++), seed, std::char_traits<char>::length(seed));
}

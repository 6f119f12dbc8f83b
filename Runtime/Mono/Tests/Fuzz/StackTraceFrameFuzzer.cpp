// Fuzz entry of the reading of file and line from a managed stack trace: any
// text is taken without crashing; a found path has forward slashes only, and
// when no frame marker is in the text nothing is changed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
bool Initialize()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    FileSystem::Start(); // the frame reader needs a mounted file system
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    const std::string trace(reinterpret_cast<const char*>(data), size);
    int line = -12345;
    std::string path = "untouched";
    ExceptionToLineAndPath(trace, line, path);
    if (trace.find("(at ") == std::string::npos && (path != "untouched" || line != -12345))
    {
        std::fprintf(stderr, "a trace without frames changed the outputs\n");
        std::abort();
    }
    if (path != "untouched" && path.find('\\') != std::string::npos)
    {
        std::fprintf(stderr, "a found path kept a backslash\n");
        std::abort();
    }
    return 0;
}

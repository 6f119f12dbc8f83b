// Stored GLSL sources of the legacy device get their defines inserted for any
// bytes: each stage text is the input with the defines inserted once, and
// everything before the insertion point is kept as it was.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/opengl/GlslSourceGL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* code = reinterpret_cast<const char*>(data);
    const GlslStageSourcesGL texts = PrepareGlslStageSourcesGL(code, size);
    static const char kVertexDefines[] = "#define highp\n#define mediump\n#define lowp\n#define VERTEX\n";
    static const char kFragmentDefines[] = "#define highp\n#define mediump\n#define lowp\n#define FRAGMENT\n";
    if (texts.vertex.size() != size + std::strlen(kVertexDefines) || texts.fragment.size() != size + std::strlen(kFragmentDefines))
        __builtin_trap();
    // The two texts first differ at the stage name; the defines begin a fixed
    // distance before it, and the input must surround them unchanged.
    size_t differ = 0;
    while (differ < texts.vertex.size() && texts.vertex[differ] == texts.fragment[differ])
        ++differ;
    const size_t common = std::strlen(kVertexDefines) - std::strlen("VERTEX\n");
    if (differ < common)
        __builtin_trap();
    const size_t at = differ - common;
    const std::string input(code, size);
    if (at > size || texts.vertex.compare(0, at, input, 0, at) != 0 ||
        texts.vertex.compare(at, std::strlen(kVertexDefines), kVertexDefines) != 0 ||
        texts.vertex.compare(at + std::strlen(kVertexDefines), std::string::npos, input, at, std::string::npos) != 0)
        __builtin_trap();
    return 0;
}

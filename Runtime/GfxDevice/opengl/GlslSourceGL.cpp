/*
 * Builds the vertex and fragment texts of one combined source, which differ only in the stage
 * define placed ahead of the shared code.
 */
#include "Runtime/GfxDevice/opengl/GlslSourceGL.h"

GlslStageSourcesGL PrepareGlslStageSourcesGL(const char* code, size_t size)
{
    const std::string source = code != nullptr ? std::string(code, size) : std::string();
    size_t insertAt = 0;
    const size_t version = source.find("#version ");
    if (version != std::string::npos)
    {
        const size_t lineEnd = source.find('\n', version);
        // GLSL wants #version ahead of other code, so "#version 120\n" at the start gives
        // insertion offset 13.
        insertAt = lineEnd != std::string::npos ? lineEnd + 1 : source.size();
    }
    static const char kPrecisionDefines[] = "#define highp\n#define mediump\n#define lowp\n";
    GlslStageSourcesGL texts;
    texts.vertex = source.substr(0, insertAt) + kPrecisionDefines + "#define VERTEX\n" + source.substr(insertAt);
    texts.fragment = source.substr(0, insertAt) + kPrecisionDefines + "#define FRAGMENT\n" + source.substr(insertAt);
    return texts;
}

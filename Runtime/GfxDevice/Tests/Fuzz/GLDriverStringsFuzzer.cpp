// Fuzz entry of the GL capability set-up: the driver's answers (version,
// renderer and vendor strings, extension names and the integer limits) come
// from the input and go through ApiGLES::Init on the recording GL.
// Properties: no crash, no undefined behaviour; the level in force is a valid
// level no higher than the one asked for.
//
// Input: the first byte picks the level asked for; then lines: version,
// renderer, vendor, then one extension name per line.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGL.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    SetLogEntryHandler(&Quiet);
    static const GfxDeviceLevelGL kLevels[] = {kGfxLevelES2, kGfxLevelES3, kGfxLevelES31, kGfxLevelES31AEP, kGfxLevelCore32,
                                               kGfxLevelCore33, kGfxLevelCore40, kGfxLevelCore41, kGfxLevelCore42, kGfxLevelCore43,
                                               kGfxLevelCore44, kGfxLevelCore45};
    const GfxDeviceLevelGL asked = kLevels[data[0] % (sizeof(kLevels) / sizeof(kLevels[0]))];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    gGraphicsCaps = GraphicsCaps();
    {
        RecordingGL gl;
        gl.extensions.clear();
        size_t start = 0;
        int line = 0;
        while (start <= text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string value = text.substr(start, end - start);
            if (line == 0)
                gl.version = value;
            else if (line == 1)
                gl.renderer = value;
            else if (line == 2)
                gl.vendor = value;
            else if (!value.empty())
                gl.extensions.push_back(value);
            ++line;
            start = end + 1;
        }
        // Limits and the version integers follow from the text's bytes.
        int major = 0, minor = 0;
        std::sscanf(gl.version.c_str(), "%*[^0-9]%d.%d", &major, &minor);
        if (major == 0)
            std::sscanf(gl.version.c_str(), "%d.%d", &major, &minor);
        gl.integers[GL_MAJOR_VERSION] = major;
        gl.integers[GL_MINOR_VERSION] = minor;
        const unsigned limits[] = {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, GL_MAX_VERTEX_ATTRIBS, GL_MAX_COLOR_ATTACHMENTS,
                                   GL_MAX_UNIFORM_BUFFER_BINDINGS, GL_MAX_TRANSFORM_FEEDBACK_BUFFERS,
                                   GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS};
        for (size_t i = 0; i < sizeof(limits) / sizeof(limits[0]); ++i)
            gl.integers[limits[i]] = (int)(int8_t)(i + 1 < size ? data[i + 1] : 0) * 3;

        ApiGLES api;
        GfxDeviceLevelGL level = asked;
        api.Init(nullptr, level);
        api.Invalidate();
        if (level > asked || level < kGfxLevelES2 || level == kGfxLevelLegacy)
            std::abort();
        gGL = nullptr;
    }
    gGraphicsCaps = GraphicsCaps();
    SetLogEntryHandler(nullptr);
    return 0;
}

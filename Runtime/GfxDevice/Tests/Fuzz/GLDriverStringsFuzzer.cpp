// Fuzz entry of the GL capability set-up: the driver's answers (version,
// renderer and vendor strings, extension names and the integer limits) come
// from the input and go through ApiGLES::Init on the recording GL, then
// through the legacy device's GraphicsCaps::InitGL on a scripted driver.
// Properties: no crash, no undefined behaviour; the level in force is a valid
// level no higher than the one asked for; the legacy version number lies in
// 0-999 and its device version text fits 200 bytes.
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
#include "Runtime/GfxDevice/Tests/ScriptedCapsGL.h"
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

        // The same answers for the legacy capability set-up; the compressed
        // formats and limits come from the input's bytes too.
        gGraphicsCaps = GraphicsCaps();
        ScriptedCapsGL legacy;
        legacy.version = gl.version;
        legacy.renderer = gl.renderer;
        legacy.vendor = gl.vendor;
        for (const std::string& name : gl.extensions)
            legacy.extensions += name + " ";
        const unsigned legacyLimits[] = {0x0D33, 0x851C, 0x8869, 0x84E2, 0x8872, 0x8871, 0x84FF, 0x8D57, 0x8824};
        for (size_t i = 0; i < sizeof(legacyLimits) / sizeof(legacyLimits[0]); ++i)
            legacy.integers[legacyLimits[i]] = (int)(int8_t)(i + 1 < size ? data[size - 1 - i] : 0) * 5;
        for (size_t i = 1; i < size && i < 9; ++i)
            legacy.compressedFormats.push_back(0x83F0 + (data[i] & 3));
        legacy.timerBits = data[0] & 63;
        legacy.stereo = (data[0] & 64) != 0;
        GetGraphicsCaps().InitGL();
        if (gGraphicsCaps.glVersion < 0 || gGraphicsCaps.glVersion > 999 || gGraphicsCaps.versionString.size() >= 200)
            std::abort();
    }
    gGraphicsCaps = GraphicsCaps();
    SetLogEntryHandler(nullptr);
    return 0;
}

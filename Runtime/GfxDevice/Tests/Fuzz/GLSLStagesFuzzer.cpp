// Program texts come from shader assets: cutting them into stages and reading
// uniform names must hold for any bytes.

#include <cstddef>
#include <cstdint>
#include <algorithm>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/gles/GpuProgramsGLES.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const gles::ProgramStageTexts texts = gles::SplitProgramStages((const char*)data, size);
    // No stage text can be longer than the shared text plus the whole input.
    if (texts.vertex.size() > 2 * size || texts.fragment.size() > 2 * size || texts.hull.size() > 2 * size)
        __builtin_trap();
    // The input read as uniform names, split at zero bytes.
    OrvelStr name((const char*)data, size);
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = std::min(name.find('\0', start), name.size());
        const OrvelStr one = name.substr(start, end - start);
        bool zero = false;
        IsShaderParameterArray(one.c_str(), one.size(), 1, &zero);
        GetGLSLPropertyNameRemapGLES(one.c_str());
        start = end + 1;
    }
    return 0;
}

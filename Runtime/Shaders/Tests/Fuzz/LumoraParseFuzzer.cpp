// Fuzz entry of the Lumora shader text parser: any bytes go through
// ParseShader for two renderers. Properties: no crash, no leak, no undefined
// behaviour; the parser-state stack is empty afterwards; a text that fails to
// parse leaves an error, and a parsed record holds only well-formed passes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

class Shader;

namespace
{
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

bool Initialize()
{
    MemoryManager::StaticInitialize();
    SetLogEntryHandler(Quiet);
    SetStackTraceLogType(kStackTraceLogNone);
    Lumora::CommonPropertyNames::StaticInitialize();
    shadertag::Initialize();
    keywords::Initialize();
    return true;
}

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "Lumora parse: %s\n", what);
    abort();
}

void CheckRecord(const Lumora::ParserShader& shader)
{
    for (const Lumora::ParserSubShader* subShader : shader.subShaders)
    {
        if (subShader == nullptr || subShader->passes.empty())
            Fail("a sub-shader without passes");
        for (const Lumora::ParserBasePass* pass : subShader->passes)
        {
            if (pass == nullptr || pass->type < Lumora::ParserBasePass::kNormalPass ||
                pass->type > Lumora::ParserBasePass::kGrabPass)
                Fail("a pass of no known kind");
        }
    }
}

void ParseOnce(const char* text, size_t size, GfxDeviceRenderer renderer)
{
    std::vector<PPtr<Shader> > dependencies;
    ShaderErrors errors;
    Lumora::ParserShader* parsed = nullptr;
    Lumora::IntShader* runtime = ParseShader(text, size, dependencies, false, &parsed, errors, renderer, nullptr);
    ORVEL_DELETE(runtime, kMemShader);
    if (Lumora::ParserStateStackSize() != 0)
        Fail("states left on the parser-state stack");
    if (parsed == nullptr && !errors.HasErrors())
        Fail("a failed parse without an error");
    if (parsed != nullptr)
        CheckRecord(*parsed);
    Lumora::DeleteParserRecord(parsed);
}
}

#ifdef ORVEL_LUMORA_FUZZER
// Undefined behaviour stops the fuzzer.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;

    // A heap copy of exactly the input's size: reading past it is caught.
    char* text = (char*)malloc(size != 0 ? size : 1);
    if (text == nullptr)
        return 0;
    if (size != 0)
        memcpy(text, data, size);
    ParseOnce(text, size, kGfxRendererOpenGL);
    ParseOnce(text, size, kGfxRendererOpenGLCore);
    free(text);
    return 0;
}

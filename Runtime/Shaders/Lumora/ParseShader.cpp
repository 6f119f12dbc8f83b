#include "Runtime/Shaders/Lumora/ParseShader.h"

#include "Runtime/Shaders/Lumora/PreParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"

Lumora::IntShader* ParseShader(const char* text, size_t length, std::vector<PPtr<Shader> >& /*dependencies*/,
                               bool /*dependenciesGiven*/, Lumora::ParserShader** outParsed, ShaderErrors& errors,
                               GfxDeviceRenderer renderer, Shader* /*shader*/)
{
    errors.ClearNonProgramErrors();
    Lumora::ParserShader* parsed = PreParseShader(text, length, renderer, errors);
    *outParsed = parsed;
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    // The runtime shader objects are built from the record by the conversion,
    // which this tree does not have yet: the record alone is handed out.
    return nullptr;
}

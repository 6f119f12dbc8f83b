#pragma once

#include <cstddef>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Shader;
class ShaderErrors;
template<class T>
class PPtr;

namespace Lumora
{
class IntShader;
struct ParserShader;
}

/// Parses a Lumora shader text. The parsed record goes to *outParsed whenever
/// the text parsed (the caller deletes it); null there when it did not. The
/// runtime shader built from the record is returned, or null when the text
/// holds errors (the messages are in errors). shader, when given, names the
/// shader in messages.
Lumora::IntShader* ParseShader(const char* text, size_t length, std::vector<PPtr<Shader> >& dependencies,
                               bool dependenciesGiven, Lumora::ParserShader** outParsed, ShaderErrors& errors,
                               GfxDeviceRenderer renderer, Shader* shader);

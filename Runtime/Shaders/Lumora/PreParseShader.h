#pragma once

#include <cstddef>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ShaderErrors;

namespace Lumora
{
struct ParserShader;
struct ParserShaderState;
}

/// One run of the Lumora parser over text: the parsed record (owned by the
/// caller), or null when the text did not parse. Messages go to errors.
Lumora::ParserShader* PreParseShader(const char* text, size_t length, GfxDeviceRenderer renderer, ShaderErrors& errors);

/// Fills the bottom state of the parser-state stack: the defaults every pass starts from.
void CreateDefaultShaderState(Lumora::ParserShaderState& state);

/// True when a sub-program listed for the platforms in platformList is not
/// meant for renderer. A null list is never skipped.
bool ComputeIgnoreCurrentSubProgram(GfxDeviceRenderer renderer, const char* platformList);

#pragma once

#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"

class Shader;

/// True when the current device can run programs of that type.
bool IsGpuProgramUsable(ShaderGpuProgramType type, const Shader* shader);
/// Adds vector then matrix parameters to the layout (constant buffer cbIndex, -1 loose).
void AddGpuProgramParameters(GpuProgramParameters& params,
                             const std::vector<Lumora::ParserSubProgram::MatrixParameter>& matrixParams,
                             const std::vector<Lumora::ParserSubProgram::VectorParameter>& vectorParams, int cbIndex,
                             PropertyNamesSet* names);

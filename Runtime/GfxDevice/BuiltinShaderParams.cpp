/*
 * Gives the built-in parameter slots their starting values and records where a program wants each
 * per-instance matrix.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    enum { kFirstLightPosition = 8, kLightPositionCount = 8 };
    // Fills vector slots 8 to 15.
    for (int i = 0; i < kLightPositionCount; ++i)
        vectors[kFirstLightPosition + i] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    for (Matrix4x4f& matrix : matrices)
        std::memset(matrix.m_Data, 0, sizeof(matrix.m_Data));
}

bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbKey)
{
    int slot = -1;
    if (!IsShaderInstanceMatrixParam(name, &slot))
        return false;
    MatrixParamData& data = mat[slot];
    data.gpuIndex = gpuIndex;
    // Both sizes are narrowed to 16 bits, so they must lie within 0 to 65535.
    data.rows = (uint16_t)rows;
    data.cols = (uint16_t)cols;
    data.cbKey = cbKey;
    return true;
}

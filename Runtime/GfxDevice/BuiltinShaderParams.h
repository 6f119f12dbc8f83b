#pragma once

#include <cstdint>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

/// The device's current values of the built-in shader parameters, by slot.
class BuiltinShaderParamValues
{
public:
    /// Every value zero, except the light positions (1, 0, 0, 0); every texture
    /// slot empty with declared dimension "any".
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(int slot) const { return vectors[slot]; }
    const Matrix4x4f& GetMatrixParam(int slot) const { return matrices[slot]; }
    const Lumora::TexEnv& GetTexEnvParam(int slot) const { return texEnvs[slot]; }
    Vector4f& GetWritableVectorParam(int slot) { return vectors[slot]; }
    Matrix4x4f& GetWritableMatrixParam(int slot) { return matrices[slot]; }
    Lumora::TexEnv& GetWritableTexEnvParam(int slot) { return texEnvs[slot]; }
    void SetVectorParam(int slot, const Vector4f& value) { vectors[slot] = value; }
    void SetMatrixParam(int slot, const Matrix4x4f& value) { matrices[slot] = value; }
    void SetTexEnvParam(int slot, const Lumora::TexEnv& value) { texEnvs[slot] = value; }
    /// A texture slot counts as set when it holds a texture.
    bool IsTexEnvSet(int slot) const { return texEnvs[slot].textureID != 0; }

    Vector4f vectors[kBuiltinVectorParamCount];
    Matrix4x4f matrices[kBuiltinMatrixParamCount];
    Lumora::TexEnv texEnvs[kBuiltinTexEnvParamCount];
};

/// Where a program wants each per-instance matrix.
struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        int32_t gpuIndex = -1; ///< uniform location or byte offset in its constant buffer; -1 unused
        uint16_t rows = 0;
        uint16_t cols = 0;
        int32_t cbKey = 0; ///< 0 for a plain uniform, else (buffer size << 16) | buffer name code
    };

    MatrixParamData mat[kShaderInstanceMatrixCount];

    /// Records a per-instance matrix that the program declares; false (nothing
    /// changed) when the name is no per-instance matrix.
    bool CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbKey);
};

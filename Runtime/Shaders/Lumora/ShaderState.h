#pragma once

// The render state of one pass: blend, depth, raster and stencil
// descriptions whose values are constants or float property references, the
// programs of its stages and the device state objects built per state key.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

class Shader;
class ShaderPropertySheet;
class ChannelAssigns;
struct ShaderPassContext;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

namespace Lumora
{
class Pass;
class Program;
class SubProgram;

/// The value of a FloatVal: its property (local sheet, then global) or its constant.
float ResolveFloatVal(const FloatVal& value, const ShaderPropertySheet* properties,
                      const ShaderPropertySheet* globalProperties);

struct ShaderBlendStateDesc
{
    FloatVal srcBlend, destBlend, srcBlendAlpha, destBlendAlpha, blendOp, blendOpAlpha, writeMask, alphaToMask;
    void ToGfxBlendState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                         GfxBlendState& out) const;
};

struct ShaderDepthStateDesc
{
    FloatVal depthWrite, depthFunc;
    void ToGfxDepthState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                         GfxDepthState& out) const;
};

struct ShaderRasterStateDesc
{
    FloatVal cullMode, depthBias, slopeDepthBias;
    void ToGfxRasterState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                          GfxRasterState& out) const;
};

struct ShaderStencilStateDesc
{
    struct Face
    {
        FloatVal comp, pass, fail, zFail;
        bool IsDefault() const;
    };
    FloatVal readMask, writeMask;
    Face faces[3]; ///< general, front, back
    void ToGfxStencilState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                           const GfxRasterState& raster, GfxStencilState& out) const;
};

class ShaderState
{
public:
    struct StateBlock
    {
        uint32_t key;
        const DeviceBlendState* blend;
        const DeviceDepthState* depth;
        const DeviceRasterState* raster;
        const DeviceStencilState* stencil;
    };

    ShaderState();
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    /// Fills this state from a parsed state; a stencil-reference property joins names.
    void FromParsedShaderState(const ParserShaderState& parsed, PropertyNamesSet& names);

    /// The device objects of the block for key. A block made while no device
    /// existed holds none; it gets them on the first call with a device.
    void BuildDeviceStates(uint32_t key, const ShaderPropertySheet* props, const ShaderPropertySheet* globals);
    void FindPropsAffectingStateBlocks(const ShaderPropertySheet* defaultProperties, dynamic_array<int>& shaderList);
    void SetProgram(int shaderType, Program* program, Shader* shader);
    void RemoveUnsupportedPrograms(Shader* shader);
    bool IsShaderStateSupported() const;
    /// The sub-programs of the six stages for the context's keywords; falls
    /// back to the error shader's first pass when the pass cannot be drawn.
    void FindSubProgramsToUse(Shader* shader, const Pass* pass, SubProgram* out[kShaderTypeCount],
                              ShaderPassContext& context);
    const ChannelAssigns* ApplyShaderState(uint32_t stateKey, const ShaderPropertySheet* props,
                                           ShaderPassContext& context, Shader* shader, const Pass* pass);
    bool GetSupportsFullForwardShadows() const;

    const dynamic_array<StateBlock>& GetStateBlocks() const { return m_StateBlocks; }
    Program* GetProgram(int shaderType) const { return m_Programs[shaderType]; }
    bool IsUnsupported() const { return m_Unsupported; }
    void SetUnsupported(bool unsupported) { m_Unsupported = unsupported; }
    const dynamic_array<int>& GetStateProperties() const { return m_StateProperties; }
    bool DependsOnUndeclaredProperties() const { return m_DependsOnUndeclared; }
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_UnsupportedVariants; }

    FloatVal m_StencilRef;
    ShaderBlendStateDesc m_Blend;
    ShaderDepthStateDesc m_Depth;
    ShaderRasterStateDesc m_Raster;
    ShaderStencilStateDesc m_Stencil;
    int m_LightMode;
    int m_GpuProgramID;

private:
    dynamic_array<StateBlock> m_StateBlocks;
    Program* m_Programs[kShaderTypeCount];
    dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
    bool m_Unsupported;
    dynamic_array<int> m_StateProperties;
    bool m_DependsOnUndeclared;
};

namespace combiner
{
enum Operation : int32_t {};
enum Source : int32_t {};
enum Operand : int32_t {};
/// Decodes one packed combiner word; returns the operation.
Operation DecodeTextureCombinerDescriptor(uint32_t descriptor, Operation& operation, Source sources[3],
                                          Operand operands[3], int& scale);
}
}

/*
 * Turns parsed render state into device state objects and binds them, with the matching shader
 * variants, for a draw. FromParsedShaderState copies the fields and builds the block with key 0,
 * SetProgram attaches the stage programs, and ApplyShaderState picks variants, binds them, then
 * selects or builds a state block. A field is either a constant or a property name resolved
 * against property sheets, so one state can need several blocks, each found by its key. Run
 * FindPropsAffectingStateBlocks before applying when fields name properties, because it decides
 * whether keys come from the caller or from the current values.
 */
#include "Runtime/Shaders/Lumora/ShaderState.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"

namespace Lumora
{
namespace
{
/// Truncates toward zero, then clamps (NaN counts as the low end).
int TruncClamp(float value, int low, int high)
{
    // The comparison is negated because NaN fails every ordering test; a plain value < low would
    // let it reach the integer cast, which is undefined for NaN.
    if (!(value >= (float)low))
        return low;
    if (value >= (float)high)
        return high;
    return (int)value;
}

/// Truncates toward zero without a clamp, saturating where int ends.
int Trunc(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= (float)INT_MIN)
        return INT_MIN;
    // 2147483648 is the first float past INT_MAX, which has no exact float of its own. The next
    // float below it, 2147483520, still casts correctly.
    if (value >= 2147483648.0f)
        return INT_MAX;
    return (int)value;
}

uint8_t LowByte(float value)
{
    // The limit lies just under 2 to the 63rd, so the cast to int64_t is defined. The byte then
    // wraps instead of clamping: 256 gives 0, 300 gives 44 and -1 gives 255.
    if (std::isnan(value) || std::fabs(value) >= 9.2e18f)
        return 0;
    return (uint8_t)((int64_t)value & 0xFF);
}

bool IsUserName(int name)
{
    // Rejects -1, which marks a constant, and indices that carry built-in kind bits.
    return name >= 0 && (name & (int)FastPropertyName::kBuiltinKindMask) == 0;
}

bool IsConstantValue(const FloatVal& value, float constant)
{
    // A field driven by a property does not count, even if the property currently holds the same
    // number.
    return value.nameIndex == -1 && value.val == constant;
}

void ConvertFace(const ShaderStencilStateDesc::Face& face, const ShaderPropertySheet* props,
                 const ShaderPropertySheet* globals, uint8_t& comp, uint8_t& pass, uint8_t& fail, uint8_t& zFail)
{
    // Clamping comes before narrowing, so a large value ends at the top of its range and does not
    // wrap in the uint8_t.
    comp = (uint8_t)TruncClamp(ResolveFloatVal(face.comp, props, globals), 0, 8);
    pass = (uint8_t)TruncClamp(ResolveFloatVal(face.pass, props, globals), 0, 7);
    fail = (uint8_t)TruncClamp(ResolveFloatVal(face.fail, props, globals), 0, 7);
    zFail = (uint8_t)TruncClamp(ResolveFloatVal(face.zFail, props, globals), 0, 7);
}

FloatVal CopyFloatVal(const FloatVal& parsed)
{
    FloatVal copy = parsed;
    // ResolveFloatVal ignores val when a name is set, so the copy gets a fixed 0 there.
    if (copy.nameIndex != -1)
        copy.val = 0.0f;
    return copy;
}
}

float ResolveFloatVal(const FloatVal& value, const ShaderPropertySheet* properties,
                      const ShaderPropertySheet* globalProperties)
{
    if (value.nameIndex == -1)
        return value.val;
    // The lookup happens on every call, so a device state built from a named field holds the value
    // of that moment. The location is required by the call and not used afterwards.
    shaderprops::PropertyLocation location;
    return shaderprops::GetFloat(properties, globalProperties, value.nameIndex, location);
}

void ShaderBlendStateDesc::ToGfxBlendState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                                           GfxBlendState& out) const
{
    // Zeroing first gives a fixed value to any padding or field that is not set below.
    std::memset(&out, 0, sizeof(out));
    out.srcBlend = (uint8_t)TruncClamp(ResolveFloatVal(srcBlend, props, globals), 0, 10);
    out.dstBlend = (uint8_t)TruncClamp(ResolveFloatVal(destBlend, props, globals), 0, 10);
    out.srcBlendAlpha = (uint8_t)TruncClamp(ResolveFloatVal(srcBlendAlpha, props, globals), 0, 10);
    out.dstBlendAlpha = (uint8_t)TruncClamp(ResolveFloatVal(destBlendAlpha, props, globals), 0, 10);
    out.blendOp = (uint8_t)TruncClamp(ResolveFloatVal(blendOp, props, globals), 0, 35);
    out.blendOpAlpha = (uint8_t)TruncClamp(ResolveFloatVal(blendOpAlpha, props, globals), 0, 35);
    // The mask is clamped, not wrapped: 16 becomes 15, whereas keeping the low four bits would
    // give 0.
    out.renderTargetWriteMask = (uint32_t)TruncClamp(ResolveFloatVal(writeMask, props, globals), 0, 15);
    out.alphaToMask = ResolveFloatVal(alphaToMask, props, globals) != 0.0f;
}

void ShaderDepthStateDesc::ToGfxDepthState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                                           GfxDepthState& out) const
{
    // Any nonzero value enables depth writes, so 0.5 counts as on although truncation would make
    // it 0.
    out.depthWrite = ResolveFloatVal(depthWrite, props, globals) != 0.0f;
    out.depthFunc = (uint8_t)TruncClamp(ResolveFloatVal(depthFunc, props, globals), 0, 8);
}

void ShaderRasterStateDesc::ToGfxRasterState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                                             GfxRasterState& out) const
{
    out.cullMode = (CullMode)TruncClamp(ResolveFloatVal(cullMode, props, globals), 0, 2);
    // The constant bias becomes a saturated integer, so 1.9 gives 1, while the slope bias keeps
    // its fraction.
    out.depthBias = Trunc(ResolveFloatVal(depthBias, props, globals));
    out.slopeScaledDepthBias = ResolveFloatVal(slopeDepthBias, props, globals);
}

bool ShaderStencilStateDesc::Face::IsDefault() const
{
    // A face with a named field is never default. It therefore turns stencil on even if its
    // properties resolve to 8, 0, 0, 0.
    return IsConstantValue(comp, 8.0f) && IsConstantValue(pass, 0.0f) && IsConstantValue(fail, 0.0f) &&
           IsConstantValue(zFail, 0.0f);
}

void ShaderStencilStateDesc::ToGfxStencilState(const ShaderPropertySheet* props, const ShaderPropertySheet* globals,
                                               const GfxRasterState& raster, GfxStencilState& out) const
{
    std::memset(&out, 0, sizeof(out));
    out.readMask = out.writeMask = 255;
    // A face that stays default keeps comparison 8 and the zero operations from the memset, even
    // when the other face enables stencil.
    out.stencilFuncFront = out.stencilFuncBack = 8;
    const Face* front = &faces[kStencilFaceFront];
    const Face* back = &faces[kStencilFaceBack];
    // A general face that is not default replaces the specific ones, by cull mode: 0 replaces
    // both, 1 only the back, 2 only the front. The raster state must therefore be converted before
    // this call.
    if (!faces[kStencilFaceGeneral].IsDefault())
    {
        // The general face stands for the faces the cull mode leaves visible.
        if (raster.cullMode == 0 || raster.cullMode == 2)
            front = &faces[kStencilFaceGeneral];
        if (raster.cullMode == 0 || raster.cullMode == 1)
            back = &faces[kStencilFaceGeneral];
    }
    if (!front->IsDefault())
    {
        ConvertFace(*front, props, globals, out.stencilFuncFront, out.stencilPassOpFront, out.stencilFailOpFront,
                    out.stencilZFailOpFront);
        out.stencilEnable = 1;
    }
    if (!back->IsDefault())
    {
        ConvertFace(*back, props, globals, out.stencilFuncBack, out.stencilPassOpBack, out.stencilFailOpBack,
                    out.stencilZFailOpBack);
        out.stencilEnable = 1;
    }
    // The masks are set whether or not stencil was enabled. They wrap to the low byte, so 256
    // gives 0 here, where a clamp would give 255.
    out.readMask = LowByte(ResolveFloatVal(readMask, props, globals));
    out.writeMask = LowByte(ResolveFloatVal(writeMask, props, globals));
}

ShaderState::ShaderState()
    : m_LightMode(0), m_GpuProgramID(-1), m_StateBlocks(kMemShader), m_UnsupportedVariants(kMemShader),
      m_Unsupported(false), m_StateProperties(kMemShader), m_DependsOnUndeclared(false)
{
    const FloatVal zero = FloatVal::Constant(0.0f);
    m_StencilRef = zero;
    m_Blend = ShaderBlendStateDesc{ zero, zero, zero, zero, zero, zero, zero, zero };
    m_Depth = ShaderDepthStateDesc{ zero, zero };
    m_Raster = ShaderRasterStateDesc{ zero, zero, zero };
    m_Stencil.readMask = m_Stencil.writeMask = FloatVal::Constant(255.0f);
    for (ShaderStencilStateDesc::Face& face : m_Stencil.faces)
    {
        // Comparison 8 with zero operations is what Face::IsDefault tests for, so a new state
        // leaves stencil disabled.
        face.comp = FloatVal::Constant(8.0f);
        face.pass = face.fail = face.zFail = zero;
    }
    for (Program*& program : m_Programs)
        program = nullptr;
}

ShaderState::~ShaderState()
{
    for (Program*& program : m_Programs)
    {
        // Gives back the reference that SetProgram took.
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

void ShaderState::FromParsedShaderState(const ParserShaderState& parsed, PropertyNamesSet& names)
{
    m_Raster.cullMode = CopyFloatVal(parsed.culling);
    // Units feed the constant bias and factor the slope-scaled one; the two are easy to swap.
    m_Raster.depthBias = CopyFloatVal(parsed.offsetUnits);
    m_Raster.slopeDepthBias = CopyFloatVal(parsed.offsetFactor);
    m_Blend.srcBlend = CopyFloatVal(parsed.srcBlend);
    m_Blend.destBlend = CopyFloatVal(parsed.destBlend);
    m_Blend.srcBlendAlpha = CopyFloatVal(parsed.srcBlendAlpha);
    m_Blend.destBlendAlpha = CopyFloatVal(parsed.destBlendAlpha);
    m_Blend.blendOp = CopyFloatVal(parsed.blendOp);
    m_Blend.blendOpAlpha = CopyFloatVal(parsed.blendOpAlpha);
    m_Blend.writeMask = CopyFloatVal(parsed.colorMask);
    m_Blend.alphaToMask = CopyFloatVal(parsed.alphaToMask);
    m_Depth.depthWrite = CopyFloatVal(parsed.zWrite);
    m_Depth.depthFunc = CopyFloatVal(parsed.zTest);
    m_Stencil.readMask = CopyFloatVal(parsed.stencilReadMask);
    m_Stencil.writeMask = CopyFloatVal(parsed.stencilWriteMask);
    for (int f = 0; f < kStencilFaceCount; ++f)
    {
        m_Stencil.faces[f].comp = CopyFloatVal(parsed.stencilOp[f].comp);
        m_Stencil.faces[f].pass = CopyFloatVal(parsed.stencilOp[f].pass);
        m_Stencil.faces[f].fail = CopyFloatVal(parsed.stencilOp[f].fail);
        m_Stencil.faces[f].zFail = CopyFloatVal(parsed.stencilOp[f].zFail);
    }
    m_StencilRef = CopyFloatVal(parsed.stencilRef);
    m_GpuProgramID = parsed.gpuProgramID;

    // A shadow caster's Offset 1, 1 is the default bias of every caster: dropped.
    if (IsConstantValue(parsed.offsetUnits, 1.0f) && IsConstantValue(parsed.offsetFactor, 1.0f) &&
        !parsed.tags.empty())
    {
        // Only literal values reach this point. An offset taken from properties is kept, even if
        // the properties hold 1.
        ParserTagMap::const_iterator lightMode = parsed.tags.find(shadertag::kLightMode);
        if (lightMode != parsed.tags.end() && lightMode->second == shadertag::kShadowCaster)
        {
            // This has to happen before BuildDeviceStates below, which would otherwise build the
            // dropped bias into the first block.
            m_Raster.depthBias = FloatVal::Constant(0.0f);
            m_Raster.slopeDepthBias = FloatVal::Constant(0.0f);
        }
    }
    // The stencil reference is resolved at each apply and is not part of a state block, so its
    // name is recorded here and not by FindPropsAffectingStateBlocks.
    if (IsUserName(m_StencilRef.nameIndex))
        names.insert(m_StencilRef.nameIndex);

    // The shared sheet serves as both local and global source, as no material values take part
    // yet. g_SharedPassContext must exist by now.
    ShaderPropertySheet& shared = g_SharedPassContext->properties;
    BuildDeviceStates(0, &shared, &shared);
}

void ShaderState::BuildDeviceStates(uint32_t key, const ShaderPropertySheet* props, const ShaderPropertySheet* globals)
{
    StateBlock* existing = nullptr;
    for (StateBlock& block : m_StateBlocks)
        if (block.key == key)
            existing = &block;
    // A block that has its objects is final. One without them is built again only once a device
    // exists.
    if (existing != nullptr && (existing->blend != nullptr || !IsGfxDevice()))
        return;
    StateBlock block = { key, nullptr, nullptr, nullptr, nullptr };
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    m_Blend.ToGfxBlendState(props, globals, blend);
    m_Depth.ToGfxDepthState(props, globals, depth);
    m_Raster.ToGfxRasterState(props, globals, raster);
    // The stencil conversion reads the cull mode, so raster must already be filled in.
    m_Stencil.ToGfxStencilState(props, globals, raster, stencil);
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        block.blend = device.CreateBlendState(blend);
        block.depth = device.CreateDepthState(depth);
        block.raster = device.CreateRasterState(raster);
        block.stencil = device.CreateStencilState(stencil);
    }
    // Filling the block in place keeps its index and adds no second block for the key;
    // ApplyShaderState relies on the index.
    if (existing != nullptr)
    {
        *existing = block;
        return;
    }
    // Capacity grows 1, 2, 4, 8 and so on. Growing can move the blocks, so do not hold a pointer
    // to one across a call that may add another.
    if (m_StateBlocks.size() == m_StateBlocks.capacity())
        m_StateBlocks.reserve(m_StateBlocks.capacity() == 0 ? 1 : m_StateBlocks.capacity() * 2);
    m_StateBlocks.push_back(block);
}

void ShaderState::FindPropsAffectingStateBlocks(const ShaderPropertySheet* defaultProperties,
                                                dynamic_array<int>& shaderList)
{
    m_StateProperties.clear();
    m_DependsOnUndeclared = false;
    // This list must cover every field the ToGfx conversions read; with one missing, a change of
    // its property would not lead to a new block. The stencil reference is absent because it is
    // not part of a block.
    const FloatVal* fields[] = {
        &m_Blend.srcBlend, &m_Blend.destBlend, &m_Blend.srcBlendAlpha, &m_Blend.destBlendAlpha,
        &m_Blend.writeMask, &m_Blend.alphaToMask, &m_Blend.blendOp, &m_Blend.blendOpAlpha,
        &m_Depth.depthWrite, &m_Depth.depthFunc,
        &m_Raster.cullMode, &m_Raster.depthBias, &m_Raster.slopeDepthBias,
        &m_Stencil.readMask, &m_Stencil.writeMask,
        &m_Stencil.faces[0].comp, &m_Stencil.faces[0].pass, &m_Stencil.faces[0].fail, &m_Stencil.faces[0].zFail,
        &m_Stencil.faces[1].comp, &m_Stencil.faces[1].pass, &m_Stencil.faces[1].fail, &m_Stencil.faces[1].zFail,
        &m_Stencil.faces[2].comp, &m_Stencil.faces[2].pass, &m_Stencil.faces[2].fail, &m_Stencil.faces[2].zFail,
    };
    for (const FloatVal* field : fields)
    {
        const int name = field->nameIndex;
        if (!IsUserName(name))
            continue;
        bool listed = false;
        for (int existing : m_StateProperties)
            listed = listed || existing == name;
        if (!listed)
            m_StateProperties.push_back(name);
        // One name that the default sheet does not hold as a float is enough to make
        // ApplyShaderState key its blocks by a hash of current values.
        if (defaultProperties == nullptr || defaultProperties->FindPropertyOffset(name, ShaderPropertySheet::kFloat) < 0)
            m_DependsOnUndeclared = true;
    }
    // shaderList is added to and not cleared, so it can collect names over several states without
    // duplicates.
    for (int name : m_StateProperties)
    {
        bool listed = false;
        for (int existing : shaderList)
            listed = listed || existing == name;
        if (!listed)
            shaderList.push_back(name);
    }
}

void ShaderState::SetProgram(int shaderType, Program* program, Shader* shader)
{
    if (program == nullptr || shaderType < 0 || shaderType >= kShaderTypeCount)
        return;
    // An unsupported program is neither stored nor referenced; the state is flagged and a program
    // already in the slot stays.
    if (!program->IsSupported(shader))
    {
        m_Unsupported = true;
        return;
    }
    // Collected so that RemoveUnsupportedPrograms can take these keyword sets out of the other
    // stages too. Duplicates do no harm there, as the list is only searched.
    for (const ShaderKeywordSet& set : program->GetUnsupportedVariants())
        m_UnsupportedVariants.push_back(set);
    if (m_Programs[shaderType] != nullptr)
        m_Programs[shaderType]->Release();
    m_Programs[shaderType] = program;
    // The state takes a reference of its own; the caller's is untouched.
    program->AddRef();
    program->ComputeSupportsShadows();
}

void ShaderState::RemoveUnsupportedPrograms(Shader* shader)
{
    if (m_UnsupportedVariants.empty())
        return;
    // A keyword set that one stage cannot run is removed from all stages, so that they keep
    // choosing from matching sets. If this empties a program, the whole state becomes unsupported,
    // and no method here clears that flag.
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(m_UnsupportedVariants);
        if (!program->IsSupported(shader))
            m_Unsupported = true;
    }
}

bool ShaderState::IsShaderStateSupported() const
{
    if (m_Unsupported)
        return false;
    GfxBlendState blend;
    // The first block remembers the description it was built from. Without device objects the
    // fields are resolved again with no sheets.
    if (!m_StateBlocks.empty() && m_StateBlocks[0].blend != nullptr)
        blend = m_StateBlocks[0].blend->sourceState;
    else
        m_Blend.ToGfxBlendState(nullptr, nullptr, blend);
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int src = blend.srcBlend, dst = blend.dstBlend, srcA = blend.srcBlendAlpha, dstA = blend.dstBlendAlpha;
    const int op = blend.blendOp, opA = blend.blendOpAlpha;
    auto needsSquare = [](int s, int d) { return s == 3 || s == 6 || d == 2 || d == 4; };
    if (!caps.hasBlendSquare && needsSquare(src, dst))
        return false;
    // Without separate alpha blending, the alpha factors and operation must all equal the colour
    // ones.
    if (!caps.hasSeparateAlphaBlend && (srcA != src || dstA != dst || opA != op))
        return false;
    for (int o : { op, opA })
    {
        if ((o == 1 || o == 2) && !caps.hasBlendSub)
            return false;
        if ((o == 3 || o == 4) && !caps.hasBlendMinMax)
            return false;
    }
    if (op >= 5 && op <= 20 && !caps.hasBlendLogicOps)
        return false;
    // Operations 21 to 35 must be the same for colour and alpha. This catches colour 25 with alpha
    // 0, and the next test catches colour 0 with alpha 25.
    if (op >= 21 && op <= 35 && (!caps.hasBlendAdvanced || opA != op))
        return false;
    if (opA >= 21 && opA <= 35 && opA != op)
        return false;
    return true;
}

void ShaderState::FindSubProgramsToUse(Shader* shader, const Pass* pass, SubProgram* out[kShaderTypeCount],
                                       ShaderPassContext& context)
{
    // Bounds the search, since each failed variant sends all stages back to the start.
    enum { kMaxRestarts = 10 };
    int restarts = 0;
    bool failed = false;
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
        out[slot] = nullptr;
    for (int slot = 0; slot < kShaderTypeCount;)
    {
        Program* program = m_Programs[slot];
        if (program == nullptr)
        {
            out[slot++] = nullptr;
            continue;
        }
        ShaderKeywordSet used;
        int result = kShaderSnippetOK;
        out[slot] = program->GetMatchingSubProgram(shader, pass, context.keywords, used, result);
        if (result == kShaderSnippetUnsupported)
        {
            // Stages have to agree on what is excluded, so the failed sets are marked in every
            // program. Choices already made for earlier stages are thrown away: if the fragment
            // variant fails, the vertex stage is matched again as well.
            for (int s = 0; s < kShaderTypeCount; ++s)
            {
                out[s] = nullptr;
                if (m_Programs[s] != nullptr)
                {
                    m_Programs[s]->MarkVariantAsUnsupported(context.keywords);
                    m_Programs[s]->MarkVariantAsUnsupported(used);
                }
            }
            if (restarts < kMaxRestarts)
            {
                ++restarts;
                slot = 0;
                continue;
            }
            // Reached on the eleventh failure, after ten restarts.
            failed = true;
        }
        ++slot;
    }

    // Sets found unsupported during the search are now removed for good, so later draws do not
    // repeat the restarts for them. This may leave a program empty, which also counts as failure.
    if (restarts > 0)
    {
        for (Program* program : m_Programs)
        {
            if (program == nullptr)
                continue;
            for (const ShaderKeywordSet& set : program->GetUnsupportedVariants())
            {
                bool listed = false;
                for (const ShaderKeywordSet& existing : m_UnsupportedVariants)
                    listed = listed || existing == set;
                if (!listed)
                    m_UnsupportedVariants.push_back(set);
            }
        }
        RemoveUnsupportedPrograms(shader);
        if (m_Unsupported)
            failed = true;
    }

    // A fragment program without a vertex program is accepted only if its implementation covers
    // both stages.
    if (out[kShaderVertex] == nullptr && out[kShaderFragment] != nullptr)
    {
        GpuProgram* fragment = out[kShaderFragment]->GetGpuProgram();
        if (fragment != nullptr && fragment->GetImplementation() != GpuProgram::kStageVertexAndFragment)
            failed = true;
    }
    if (!failed)
        return;

    // Draw with the error shader instead and flag the shader being drawn.
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
        out[slot] = nullptr;
    Shader* errorShader = Shader::GetDefault();
    IntShader* errorRuntime = errorShader != nullptr ? errorShader->GetParsedShader() : nullptr;
    if (errorRuntime != nullptr && !errorRuntime->GetSubShaders().empty())
    {
        // Takes the first pass of the active subshader and the first variant of each stage,
        // without keyword matching. If there is no usable error shader, the slots stay null.
        const SubShader* sub = errorRuntime->GetSubShaders()[(size_t)errorRuntime->GetActiveSubShaderIndex()];
        if (sub->GetValidPassCount() > 0)
        {
            ShaderState& errorState = sub->GetPass(0)->GetState();
            for (int slot = 0; slot < kShaderTypeCount; ++slot)
            {
                Program* program = errorState.GetProgram(slot);
                if (program == nullptr || program->GetSubProgramCount() == 0)
                    continue;
                SubProgram* first = program->GetSubProgram(0);
                first->EnsureCompiled();
                out[slot] = first;
            }
        }
    }
    // Restarts mean that variants could not run on the device. Without restarts, the only way to
    // get here is the vertex and fragment check above.
    if (restarts > 0)
        Shader::MarkShaderStateNotSupported(shader);
    else
        Shader::MarkShaderHasErrors(shader);
}

const ChannelAssigns* ShaderState::ApplyShaderState(uint32_t stateKey, const ShaderPropertySheet* props,
                                                    ShaderPassContext& context, Shader* shader, const Pass* pass)
{
    SubProgram* subs[kShaderTypeCount];
    // Matching runs before the device test, so it can mark variants and flag the shader even
    // without a device.
    FindSubProgramsToUse(shader, pass, subs, context);
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const ShaderPropertySheet* globals = &context.properties;

    GfxThreadableDevice* threadable = device.IsThreadable() ? dynamic_cast<GfxThreadableDevice*>(&device) : nullptr;
    if (threadable != nullptr)
    {
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* params[kShaderTypeCount];
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
        {
            programs[slot] = subs[slot] != nullptr ? subs[slot]->GetGpuProgram() : nullptr;
            params[slot] = subs[slot] != nullptr ? &subs[slot]->GetParams() : nullptr;
        }
        const uint8_t* buffers[kShaderTypeCount];
        // The packed buffer is freed right after the call that receives it, so the pointers in
        // buffers are good only until then.
        uint8_t* packed = GraphicsHelper::PrepareShaderParameterBuffer(programs, params, props, globals, buffers);
        threadable->SetShadersThreadable(programs, params, buffers);
        if (packed != nullptr)
            ORVEL_FREE(kMemGfxDevice, packed);
    }
    else
        device.SetShadersMainThread(subs, props, globals);

    uint32_t key = stateKey;
    if (m_DependsOnUndeclared)
    {
        // Hashing the current values gives each combination a block of its own. For a combination
        // seen before, BuildDeviceStates finds the block and returns early.
        key = ComputeStateBlockValuesHash(m_StateProperties, props, globals);
        BuildDeviceStates(key, props, globals);
    }
    if (m_StateBlocks.empty())
        BuildDeviceStates(key, props, globals);
    // Taken only after the builds above, which can move the array. If no key matches, the first
    // block is used.
    const StateBlock* block = &m_StateBlocks[0];
    for (const StateBlock& candidate : m_StateBlocks)
    {
        if (candidate.key == key)
        {
            block = &candidate;
            break;
        }
    }
    // Parsed before the device existed: without its objects the device would
    // keep the previous pass's cull, depth and blend states.
    if (block->blend == nullptr)
    {
        BuildDeviceStates(block->key, props, globals);
        // The rebuild replaced the block in place, so the old index still finds it.
        block = &m_StateBlocks[(size_t)(block - m_StateBlocks.data())];
    }
    device.SetBlendState(block->blend);
    device.SetDepthState(block->depth);
    device.SetRasterState(block->raster);
    // Resolved per draw, so a changing reference value needs no new state block. It reaches the
    // device even when stencil is not allowed.
    const int stencilRef = Trunc(ResolveFloatVal(m_StencilRef, props, globals));
    if (context.stencilAllowed)
        device.SetStencilState(block->stencil, stencilRef);
    else
        device.SetStencilRefWhenStencilWasSkipped(stencilRef);
    // The result points into the chosen vertex variant and is valid only while that variant lives.
    return subs[kShaderVertex] != nullptr ? &subs[kShaderVertex]->GetChannels() : nullptr;
}

bool ShaderState::GetSupportsFullForwardShadows() const
{
    // One stage with a shadow variant is enough; the flags date from the last
    // ComputeSupportsShadows call, made in SetProgram.
    for (Program* program : m_Programs)
        if (program != nullptr && program->GetSupportsShadows())
            return true;
    return false;
}

namespace combiner
{
Operation DecodeTextureCombinerDescriptor(uint32_t descriptor, Operation& operation, Source sources[3],
                                          Operand operands[3], int& scale)
{
    // The first argument sits in bits 16 to 23, the second in bits 0 to 7 and the scale in bits 24
    // to 31. For 0x01060805, source 0 is 2 with operand 1, source 1 is 1 with operand 1, the scale
    // is 1 and the operation is 8.
    sources[0] = (Source)((descriptor >> 16) & 3);
    operands[0] = (Operand)((descriptor >> 18) & 63);
    sources[1] = (Source)(descriptor & 3);
    operands[1] = (Operand)((descriptor >> 2) & 63);
    scale = (int)(descriptor >> 24);
    // Bit 15 selects the three-argument form, where bits 8 to 14 hold the third argument and the
    // choice of operation. Otherwise bits 8 to 14 are the operation number itself, at most 127.
    if (descriptor & 0x8000u)
    {
        sources[2] = (Source)((descriptor >> 8) & 3);
        // Bits 11 and 12 choose the operand and the lowest bit is forced on, so the result is 1,
        // 3, 5 or 7.
        operands[2] = (Operand)(((descriptor >> 10) & 6) | 1);
        operation = (Operation)(((descriptor >> 13) & 3) != 0 ? 8 : 5);
    }
    else
    {
        operation = (Operation)((descriptor >> 8) & 0xFF);
        sources[2] = (Source)0;
        operands[2] = (Operand)0;
    }
    return operation;
}
}
}

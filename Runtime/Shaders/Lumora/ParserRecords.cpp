/*
 * Gives the parser's records their starting values, fills them as the text is read and frees them
 * as a tree. Constructors set neutral defaults, so a record that no statement touches is still
 * fully defined. The Bind and Add methods then append or overwrite, and some depend on call order:
 * vector and matrix parameters go to the constant buffer opened last. Destruction runs from shader
 * to sub-shaders, passes, programs and sub-programs, so a child record must hang under one parent
 * only.
 */
#include "Runtime/Shaders/Lumora/ParserRecords.h"

#include <cstdio>

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"

namespace Lumora
{
ParserShaderState::ParserShaderState()
    : lighting(false)
    , gpuProgramID(-1)
    , lod(0)
{
    const FloatVal zero = FloatVal::Constant(0.0f);
    zTest = zWrite = culling = offsetFactor = offsetUnits = alphaToMask = zero;
    srcBlend = destBlend = srcBlendAlpha = destBlendAlpha = blendOp = blendOpAlpha = colorMask = zero;
    for (ParserStencilFace& face : stencilOp)
        face.pass = face.fail = face.zFail = face.comp = zero;
    stencilReadMask = stencilWriteMask = stencilRef = zero;
}

ParserBindChannels::ParserBindChannels()
    : targetMap(0)
    , sourceMap(0)
{
    // MergeWith reads this marker as "not bound here", so a target must hold it until something is
    // bound.
    for (int& channel : channels)
        channel = kShaderChannelNone;
}

bool CheckChannelBinding(int source, int target, ShaderErrors* errors)
{
    // Generic attribute targets and kVertexCompNone take any source. Vertex, normal and color
    // targets each take only their own source, while sources from TexCoord0 through Tangent may go
    // to any of the eight texture coordinate targets.
    const bool valid = (source == kShaderChannelVertex && target == kVertexCompVertex) || target == kVertexCompNone ||
                       (target >= kVertexCompAttrib0 && target <= kVertexCompAttrib15) ||
                       (source == kShaderChannelNormal && target == kVertexCompNormal) ||
                       (source == kShaderChannelColor && target == kVertexCompColor) ||
                       (source >= kShaderChannelTexCoord0 && source <= kShaderChannelTangent &&
                        target >= kVertexCompTexCoord && target <= kVertexCompTexCoord7);
    // Without an error sink the verdict is still returned, just with no message.
    if (!valid && errors != nullptr)
    {
        char message[96];
        snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        errors->AddShaderError(message, 0, false, false);
    }
    return valid;
}

void ParserBindChannels::Bind(int source, int target, bool check, ShaderErrors* errors)
{
    // A refused pair leaves the channels and both masks as they were; with check false any pair
    // goes through.
    if (check && !CheckChannelBinding(source, target, errors))
        return;
    // A target outside the table gets no entry, yet its source is still marked below. Rebinding
    // replaces the channel but keeps the earlier source's bit: unchecked, Bind(2, 5) then Bind(3,
    // 5) leaves channels[5] = 3, targetMap 0x20 and sourceMap 0x0C.
    if (target >= 0 && target < kVertexCompCount)
    {
        channels[target] = source;
        targetMap |= 1u << target;
    }
    // The mask keeps the shift count within 0 to 31, since a negative or larger count is
    // undefined; a source of -1 lands on bit 31.
    sourceMap |= 1u << (source & 31);
}

void ParserBindChannels::MergeWith(const ParserBindChannels& other)
{
    // Bindings of other win, and targets it leaves unbound keep theirs. Sources are marked from
    // its channels, not its sourceMap, so a source it recorded without a table entry is not
    // carried over.
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        const int source = other.channels[target];
        if (source == kShaderChannelNone)
            continue;
        channels[target] = source;
        targetMap |= 1u << target;
        sourceMap |= 1u << (source & 31);
    }
}

ParserSubProgram::ParserSubProgram()
    : type(0)
    , code(kMemDynamicArray)
    , gpuProgramIndex(-1)
{
    vectorParams.reserve(8);
    matrixParams.reserve(4);
    textureParams.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // Clearing first makes each call replace the previous set instead of adding to it.
    keywords.Reset();
    for (const std::string& name : names)
        keywords.Enable(keywords::Create(name.c_str()));
}

void ParserSubProgram::SetConstBuffer(const char* name, int size)
{
    ConstantBuffer buffer;
    buffer.name = name;
    buffer.size = size;
    // From here on, vector and matrix parameters belong to this buffer, until another call opens
    // the next one.
    constantBuffers.push_back(buffer);
}

void ParserSubProgram::BindCB(const char* name, int index)
{
    constantBufferBindings.push_back(BufferBinding{name, index});
}

void ParserSubProgram::AddVectorParam(int paramType, int index, int componentCount, const char* name)
{
    VectorParameter param{name, paramType, index, componentCount};
    // Parameters added before any SetConstBuffer call stay at sub-program level; after two such
    // calls they go to the second buffer. There is no way back to the outer list.
    if (!constantBuffers.empty())
        constantBuffers.back().vectorParams.push_back(param);
    else
        vectorParams.push_back(param);
}

void ParserSubProgram::AddMatrixParam(int paramType, int index, const char* name, int rowCount)
{
    MatrixParameter param{name, paramType, index, rowCount};
    if (!constantBuffers.empty())
        constantBuffers.back().matrixParams.push_back(param);
    else
        matrixParams.push_back(param);
}

void ParserSubProgram::AddTextureParam(int index, const char* name, int dimension, int samplerIndex)
{
    // Textures, like buffers, are listed on the sub-program even while a constant buffer is open.
    textureParams.push_back(TextureParameter{name, index, samplerIndex, dimension});
}

void ParserSubProgram::AddBufferParam(int index, const char* name)
{
    bufferParams.push_back(BufferBinding{name, index});
}

ParserProgram::~ParserProgram()
{
    for (ParserSubProgram* subProgram : subPrograms)
        DeleteParserRecord(subProgram);
}

ParserProperty::ParserProperty(const std::string& propertyName, const std::string& propertyDescription, Type propertyType,
                               const std::vector<std::string>& attributeList)
    : name(propertyName)
    , description(propertyDescription)
    , type(propertyType)
    , flags(0)
    , value{0.0f, 0.0f, 0.0f, 0.0f}
    , textureDimension(kTexDimAny)
{
    // The position in this table is the flag's bit number, so reordering it changes the meaning of
    // flags: "hdr" matches index 4 and sets 0x10.
    static const char* const kFlagNames[] = {"HideInInspector", "PerRendererData", "NoScaleOffset",
                                             "Normal",          "HDR",             "Gamma"};
    for (const std::string& attribute : attributeList)
    {
        int bit = -1;
        for (int i = 0; i < 6 && bit < 0; ++i)
        {
            if (StrICmp(attribute.c_str(), kFlagNames[i]) == 0)
                bit = i;
        }
        // A second spelling for the "Gamma" bit; both set 0x20.
        if (bit < 0 && StrICmp(attribute.c_str(), "sRGB") == 0)
            bit = 5;
        // Recognised names end up only in flags, where repeats have no effect. Other names are
        // kept in their order, repeats included.
        if (bit >= 0)
            flags |= 1u << bit;
        else
            attributes.push_back(attribute);
    }
}

void ParserProperties::AddColorProperty(const std::string& name, const std::string& description,
                                        const Attributes& attributes, const float value[4])
{
    // Nothing looks for an earlier property of the same name, so a repeated name adds a second
    // entry.
    emplace_back(name, description, ParserProperty::kColor, attributes);
    for (int i = 0; i < 4; ++i)
        back().value[i] = value[i];
}

void ParserProperties::AddVectorProperty(const std::string& name, const std::string& description,
                                         const Attributes& attributes, const float value[4])
{
    emplace_back(name, description, ParserProperty::kVector, attributes);
    for (int i = 0; i < 4; ++i)
        back().value[i] = value[i];
}

void ParserProperties::AddFloatProperty(const std::string& name, const std::string& description,
                                        const Attributes& attributes, float value)
{
    emplace_back(name, description, ParserProperty::kFloat, attributes);
    back().value[0] = value;
}

void ParserProperties::AddRangeProperty(const std::string& name, const std::string& description,
                                        const Attributes& attributes, float defaultValue, float minimum, float maximum)
{
    emplace_back(name, description, ParserProperty::kRange, attributes);
    // The slots hold default, minimum and maximum, with no clamping or order check: a default of
    // 0.5 over 0 to 1 is stored as {0.5, 0, 1, 0}.
    back().value[0] = defaultValue;
    back().value[1] = minimum;
    back().value[2] = maximum;
}

void ParserProperties::AddTextureProperty(const std::string& name, const std::string& description,
                                          const Attributes& attributes, const ParserTextureProperty& texture)
{
    emplace_back(name, description, ParserProperty::kTexture, attributes);
    back().textureName = texture.name;
    back().textureDimension = texture.dimension;
}

ParserSetTexture::ParserSetTexture()
    : texture(-1)
    , colorCombiner(kDefaultColorCombiner)
    , alphaCombiner(kDefaultAlphaCombiner)
    , constantColorProperty(-1)
    , hasConstantColor(0)
    , usesLightmapMatrix(0)
{
    for (FloatVal& component : constantColor)
        component = FloatVal::Constant(0.0f);
}

ParserPass::ParserPass()
    : ParserBasePass(kNormalPass)
{
    // The destructor hands over every slot, filled or not, so none may hold an indeterminate
    // pointer.
    for (ParserProgram*& program : programs)
        program = nullptr;
}

ParserPass::~ParserPass()
{
    for (ParserProgram* program : programs)
        DeleteParserRecord(program);
}

ParserSubShader::~ParserSubShader()
{
    // The list holds base pointers, so freeing the programs of a ParserPass depends on deletion
    // reaching the derived destructor.
    for (ParserBasePass* pass : passes)
        DeleteParserRecord(pass);
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* subShader : subShaders)
        DeleteParserRecord(subShader);
}
}

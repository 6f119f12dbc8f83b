#pragma once

// The parse tree of one Lumora shader text: plain records that the parser
// fills and the conversion into runtime objects reads. Every record is made
// under the Shader memory label (NewParserRecord) and owns what it points to:
// a shader its sub-shaders, a sub-shader its passes, a pass its state copy and
// programs, a program its sub-programs.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

class ShaderErrors;

namespace Lumora
{
/// Makes a parse-tree record under the Shader label.
template<class T, class... Args>
T* NewParserRecord(Args&&... args)
{
    return ORVEL_NEW(T, kMemShader)(std::forward<Args>(args)...);
}

/// Destroys a record made by NewParserRecord; null is allowed.
template<class T>
void DeleteParserRecord(T* record)
{
    ORVEL_DELETE(record, kMemShader);
}

/// A render-state value: a constant, or (nameIndex != -1) the shader property
/// of that FastPropertyName value, read when the state is built.
struct FloatVal
{
    float val;
    int nameIndex;

    static FloatVal Constant(float value) { return FloatVal{value, -1}; }
    static FloatVal Property(int name) { return FloatVal{0.0f, name}; }
    bool IsConstant() const { return nameIndex == -1; }
};

/// Map from tag ID to tag ID (shadertag).
typedef std::map<int, int> ParserTagMap;

/// One face of the stencil state.
struct ParserStencilFace
{
    FloatVal pass;
    FloatVal fail;
    FloatVal zFail;
    FloatVal comp;
};

enum ParserStencilFaceIndex
{
    kStencilFaceGeneral = 0,
    kStencilFaceFront = 1,
    kStencilFaceBack = 2,
    kStencilFaceCount = 3
};

/// The render state of a block. The values of the commands without effect
/// (material, fog, colour, alpha test, separate specular, colour material,
/// channel bindings) are not kept: nothing reads them.
struct ParserShaderState
{
    std::string name;
    FloatVal zTest;
    FloatVal zWrite;
    FloatVal culling;
    FloatVal offsetFactor;
    FloatVal offsetUnits;
    bool lighting;
    FloatVal alphaToMask;
    FloatVal srcBlend;
    FloatVal destBlend;
    FloatVal srcBlendAlpha;
    FloatVal destBlendAlpha;
    FloatVal blendOp;
    FloatVal blendOpAlpha;
    FloatVal colorMask;
    ParserStencilFace stencilOp[kStencilFaceCount];
    FloatVal stencilReadMask;
    FloatVal stencilWriteMask;
    FloatVal stencilRef;
    int gpuProgramID;
    ParserTagMap tags;
    int lod;

    /// Every value a zero constant, no name, no tags, LOD 0, program ID -1.
    ParserShaderState();
};

/// Vertex input bindings: for each of the 28 vertex components the shader
/// channel bound to it (-1 unbound), with a bit per bound component and per used channel.
struct ParserBindChannels
{
    int channels[kVertexCompCount];
    uint32_t targetMap;
    uint32_t sourceMap;

    ParserBindChannels();

    /// Binds source to target. With check set, an invalid pair (CheckChannelBinding,
    /// reported to errors when given) changes nothing. Target -1 only marks the source.
    void Bind(int source, int target, bool check, ShaderErrors* errors);
    /// Takes every binding other holds.
    void MergeWith(const ParserBindChannels& other);
};

/// Whether a shader channel may feed a vertex component; an invalid pair adds
/// the error "Invalid channel binding (%d to %d)" at line 0 to errors (when given).
bool CheckChannelBinding(int source, int target, ShaderErrors* errors);

/// One compiled variant of one shader stage.
struct ParserSubProgram
{
    struct VectorParameter
    {
        std::string name;
        int type; // ShaderParamType
        int index;
        int componentCount;
    };
    struct MatrixParameter
    {
        std::string name;
        int type; // ShaderParamType
        int index;
        int rowCount;
    };
    struct TextureParameter
    {
        std::string name;
        int index;
        int samplerIndex; // -1: none
        int dimension;    // TextureDimension
    };
    struct BufferBinding
    {
        std::string name;
        int index;
    };
    struct ConstantBuffer
    {
        std::string name;
        std::vector<MatrixParameter> matrixParams;
        std::vector<VectorParameter> vectorParams;
        int size;
    };

    int type; // ShaderGpuProgramType; 0 in records made from text
    dynamic_array<uint8_t> code;
    int gpuProgramIndex;
    ParserBindChannels channels;
    ShaderKeywordSet keywords;
    std::vector<VectorParameter> vectorParams;
    std::vector<MatrixParameter> matrixParams;
    std::vector<TextureParameter> textureParams;
    std::vector<BufferBinding> bufferParams;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<BufferBinding> constantBufferBindings;

    ParserSubProgram();

    /// The keyword set becomes exactly these names (registering new ones).
    void SetKeywords(const std::vector<std::string>& names);
    /// Starts a constant buffer; later vector and matrix parameters go into it.
    void SetConstBuffer(const char* name, int size);
    void BindCB(const char* name, int index);
    void AddVectorParam(int type, int index, int componentCount, const char* name);
    void AddMatrixParam(int type, int index, const char* name, int rowCount);
    void AddTextureParam(int index, const char* name, int dimension, int samplerIndex);
    void AddBufferParam(int index, const char* name);
};

/// The sub-programs of one stage, in text order.
struct ParserProgram
{
    std::vector<ParserSubProgram*> subPrograms;

    ParserProgram() {}
    ~ParserProgram();
    ParserProgram(const ParserProgram&) = delete;
    ParserProgram& operator=(const ParserProgram&) = delete;
};

/// One material property of the Properties block.
struct ParserProperty
{
    enum Type
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4
    };
    enum Flags
    {
        kHideInInspector = 1 << 0,
        kPerRendererData = 1 << 1,
        kNoScaleOffset = 1 << 2,
        kNormal = 1 << 3,
        kHDR = 1 << 4,
        kGamma = 1 << 5
    };

    std::string name;
    std::string description;
    std::vector<std::string> attributes;
    Type type;
    uint32_t flags;
    float value[4];
    std::string textureName;
    int textureDimension;

    /// Known attribute texts (letter case ignored) become flags; the others are kept in order.
    ParserProperty(const std::string& name, const std::string& description, Type type,
                   const std::vector<std::string>& attributes);
};

/// The default of a texture property while it is parsed.
struct ParserTextureProperty
{
    std::string name;
    int dimension;

    ParserTextureProperty() : dimension(kTexDimAny) {}
};

/// The Properties block: the property list with its add operations.
struct ParserProperties : std::vector<ParserProperty>
{
    typedef std::vector<std::string> Attributes;

    void AddColorProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                          const float value[4]);
    void AddVectorProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                           const float value[4]);
    void AddFloatProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                          float value);
    void AddRangeProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                          float defaultValue, float minimum, float maximum);
    void AddTextureProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                            const ParserTextureProperty& texture);
};

/// A fixed-function texture stage of a SetTexture command; kept, read by nothing.
struct ParserSetTexture
{
    enum : uint32_t
    {
        kDefaultColorCombiner = 0x01010000u, // the texture alone
        kDefaultAlphaCombiner = 0x01050104u, // texture alpha times previous alpha
        kAlphaCombinerBits = 0x00040004u     // turns both sources into their alpha forms
    };

    int texture;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    FloatVal constantColor[4];
    int constantColorProperty;
    uint8_t hasConstantColor;
    uint8_t usesLightmapMatrix;

    ParserSetTexture();
};

/// The base of the three pass records.
struct ParserBasePass
{
    enum Type
    {
        kNormalPass = 0,
        kUsePass = 1,
        kGrabPass = 2
    };

    int type;

    explicit ParserBasePass(int passType) : type(passType) {}
    virtual ~ParserBasePass() {}
};

struct ParserPass : ParserBasePass
{
    ParserShaderState state;
    std::vector<ParserSetTexture> setTextures;
    ParserProgram* programs[kShaderTypeCount];

    ParserPass();
    ~ParserPass() override;
    ParserPass(const ParserPass&) = delete;
    ParserPass& operator=(const ParserPass&) = delete;
};

struct ParserUsePass : ParserBasePass
{
    std::string name;

    ParserUsePass() : ParserBasePass(kUsePass) {}
};

struct ParserGrabPass : ParserBasePass
{
    std::string name;
    std::string textureName;
    ParserTagMap tags;

    ParserGrabPass() : ParserBasePass(kGrabPass) {}
};

struct ParserSubShader
{
    std::vector<ParserBasePass*> passes;
    ParserTagMap tags;
    int lod;

    ParserSubShader() : lod(0) {}
    ~ParserSubShader();
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;
};

/// The root of the parse tree.
struct ParserShader
{
    ParserProperties properties;
    std::vector<ParserSubShader*> subShaders;
    std::string name;
    std::string customEditor;
    std::string fallback;
    std::vector<std::pair<std::string, std::string> > dependencies;
    bool fallbackOff;

    ParserShader() : fallbackOff(false) {}
    ~ParserShader();
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;
};
}

// Turns the parse tree of a Lumora text into the runtime shader: sub-shaders,
// passes with their render states, programs and their keyword variants.

#include "Runtime/Shaders/Lumora/ConvertParsedShader.h"

#include <cstdio>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/PreParseShader.h"
#include "Runtime/Shaders/Lumora/Program.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace
{
// Gives the null renderer when no device exists, so that a shader can be converted without one.
// The capability checks below test for this value and then leave every variant and pass in place.
GfxDeviceRenderer CurrentRenderer()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}

/// The blob messages already given during the conversion in progress (a
/// bit per message; null outside a conversion): a damaged blob misses every
/// entry of its shader, and one line says so.
enum BlobMessage
{
    kBlobEntryMissing = 1 << 0,
    kBlobEntryUnreadable = 1 << 1,
};
// Points at the m_Given of the innermost BlobMessagesOfOneConversion on this thread. Being
// thread-local, it lets conversions on different threads keep separate records without a lock.
thread_local int* s_BlobMessagesGiven = nullptr;

/// Gives each blob message at most once per conversion; a conversion begun
/// inside another one (a shader a pass refers to) has its own.
class BlobMessagesOfOneConversion
{
public:
    // Remembers the record of the conversion around this one and installs its own; the destructor
    // puts the outer one back. Objects must therefore end in the reverse order of their creation,
    // as local variables do.
    BlobMessagesOfOneConversion() : m_Outer(s_BlobMessagesGiven) { s_BlobMessagesGiven = &m_Given; }
    ~BlobMessagesOfOneConversion() { s_BlobMessagesGiven = m_Outer; }
    // Not copyable: a copy would restore the outer pointer a second time, at the end of its own
    // life.
    BlobMessagesOfOneConversion(const BlobMessagesOfOneConversion&) = delete;
    BlobMessagesOfOneConversion& operator=(const BlobMessagesOfOneConversion&) = delete;

private:
    int m_Given = 0;
    int* m_Outer;
};

// Logs the message unless the current conversion has already given one of that kind; outside a
// conversion it logs each time. The format must hold exactly one %s, which receives the shader's
// name.
void LogBlobMessage(BlobMessage which, const char* format, Shader* shader)
{
    if (s_BlobMessagesGiven != nullptr)
    {
        if ((*s_BlobMessagesGiven & which) != 0)
            return;
        *s_BlobMessagesGiven |= which;
    }
    // A shader is known by the name in its text, which it takes once the
    // parse that converts its programs has finished: until then it has none
    // (or the name of its previous text). The text being converted names
    // itself to the parser as the parse begins.
    const char* name = "<unknown shader>";
    if (shader != nullptr)
        name = !g_LastParsedShaderName.empty() ? g_LastParsedShaderName.c_str() : shader->GetName();
    char message[1024];
    // A long name is cut at 1023 characters; the file note is added to the string afterwards and
    // so is not cut with it.
    snprintf(message, sizeof(message), format, name);
    // The blob is stored data of the shader's file: a loaded shader names it.
    std::string line = message;
    if (shader != nullptr)
        line += FileNoteOfObject(shader->GetInstanceID());
    DebugStringToFile(line.c_str(), 0, __FILE__, __LINE__, 512, shader != nullptr ? shader->GetInstanceID() : 0);
}
}

bool IsGpuProgramUsable(ShaderGpuProgramType type, const Shader*)
{
    return CheckGpuProgramUsable(type) == 0;
}

// The same cbIndex goes to every parameter of the call, so loose parameters and those of each
// constant buffer need separate calls.
void AddGpuProgramParameters(GpuProgramParameters& params,
                             const std::vector<Lumora::ParserSubProgram::MatrixParameter>& matrixParams,
                             const std::vector<Lumora::ParserSubProgram::VectorParameter>& vectorParams, int cbIndex,
                             PropertyNamesSet* names)
{
    for (const Lumora::ParserSubProgram::VectorParameter& param : vectorParams)
        params.AddVectorParam(param.index, param.type, param.componentCount, param.name.c_str(), cbIndex, names);
    for (const Lumora::ParserSubProgram::MatrixParameter& param : matrixParams)
        params.AddMatrixParam(param.index, param.type, param.name.c_str(), param.rowCount, 4, cbIndex, names);
}

namespace Lumora
{
// Works on two levels. A record with a blob index is loaded from the shader's blob, and the
// function calls itself on the loaded record. A record without an index, or one whose entry is
// missing or unreadable, is built from its own fields. Null means that the device cannot run the
// program type; the caller then leaves the variant out.
SubProgram* SubProgram::CreateFromParsedSubProgram(const ParserSubProgram& parsed, PropertyNamesSet* propertyNames,
                                                   Shader* shader)
{
    if (parsed.gpuProgramIndex != -1)
    {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (shader != nullptr && shader->GetBlobData(parsed.gpuProgramIndex, &data, &size))
        {
            // The type is read ahead of the full record, so a variant for another device is
            // dropped without decoding it. Type 0 passes this test, so an entry without a valid
            // header reaches the loader and is reported as unreadable.
            const ShaderGpuProgramType type = GetGpuProgramTypeFromData(data, data + size);
            if ((int)type != 0 && !IsGpuProgramUsable(type, shader))
                return nullptr;
            if (ParserSubProgram* loaded = LoadGpuProgramFromData(data, data + size))
            {
                SubProgram* result = CreateFromParsedSubProgram(*loaded, propertyNames, shader);
                DeleteParserRecord(loaded);
                return result;
            }
            LogBlobMessage(kBlobEntryUnreadable, "Failed to load GpuProgram from binary shader data in '%s'.", shader);
        }
        else
            LogBlobMessage(kBlobEntryMissing, "Failed to find expected binary shader data in '%s'.", shader);
    }

    if (!IsGpuProgramUsable((ShaderGpuProgramType)parsed.type, shader))
        return nullptr;
    SubProgram* sub = ORVEL_NEW(SubProgram, kMemShader)(parsed.type, parsed.code, propertyNames);
    sub->m_Keywords = parsed.keywords;
    // On this renderer the sub-program is finished here, with no channels or parameters taken from
    // the parsed record.
    if (CurrentRenderer() == kGfxRendererPSM)
        return sub;

    // The parsed channels are a second choice, used when the new sub-program has none bound. If
    // they bind nothing either, the vertex position is bound, so the target map does not stay
    // empty.
    if (sub->m_Channels.GetTargetMap() == 0)
    {
        int8_t channels[kVertexCompCount];
        for (int i = 0; i < kVertexCompCount; ++i)
            channels[i] = (int8_t)parsed.channels.channels[i];
        sub->m_Channels.SetRaw(channels, parsed.channels.targetMap, parsed.channels.sourceMap);
        if (sub->m_Channels.GetTargetMap() == 0)
            sub->m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    }

    GpuProgramParameters& params = *sub->m_Params;
    AddGpuProgramParameters(params, parsed.matrixParams, parsed.vectorParams, -1, propertyNames);
    if (!parsed.constantBuffers.empty())
    {
        std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
        // Sized once before the loop, so that position i in this list is also the cbIndex given to
        // the parameters of that buffer.
        buffers.resize(parsed.constantBuffers.size());
        for (size_t i = 0; i < parsed.constantBuffers.size(); ++i)
        {
            const ParserSubProgram::ConstantBuffer& source = parsed.constantBuffers[i];
            GpuProgramParameters::ConstantBuffer& buffer = buffers[i];
            buffer.name = GetFastPropertyIndexByName(source.name.c_str());
            // Rounds up to a multiple of 16: 20 gives 32, and 32 stays 32. The sum is made in 64
            // bits because adding 15 to a size near the int limit would overflow; the cap
            // 0x7FFFFFF0 is the largest multiple of 16 that an int holds.
            const int64_t rounded = ((int64_t)source.size + 15) & ~(int64_t)15;
            buffer.size = rounded > 0x7FFFFFF0 ? 0x7FFFFFF0 : (int)rounded;
            // Stays -1 when no binding carries the buffer's name. The search does not stop at a
            // match, so the last of several bindings with one name counts.
            buffer.bindIndex = -1;
            for (const ParserSubProgram::BufferBinding& binding : parsed.constantBufferBindings)
                if (binding.name == source.name)
                    buffer.bindIndex = binding.index;
            // Without a device there is nobody to tell the size to; it is then kept in the
            // parameters alone.
            if (IsGfxDevice())
                GetGfxDevice().SetConstantBufferInfo(buffer.name, buffer.size);
            AddGpuProgramParameters(params, source.matrixParams, source.vectorParams, (int)i, propertyNames);
        }
    }
    // Comes after the loose parameters and those of all constant buffers have been added.
    params.MakeReady();
    for (const ParserSubProgram::TextureParameter& texture : parsed.textureParams)
        params.AddTextureParam(texture.index, texture.samplerIndex, texture.name.c_str(), texture.dimension,
                               propertyNames);
    for (const ParserSubProgram::BufferBinding& buffer : parsed.bufferParams)
        params.AddBufferParam(buffer.index, buffer.name.c_str(), propertyNames, -1, -1);
    return sub;
}

// Builds the variants in their parsed order and leaves out those the device cannot use, so the
// program may hold fewer than were parsed, or none. The returned program carries a reference that
// the caller has to release.
Program* Program::CreateFromParsedProgram(const ParserProgram& parsed, ShaderType stage, int gpuProgramID,
                                          PropertyNamesSet* propertyNames, Shader* shader)
{
    Program* program = ORVEL_NEW(Program, kMemShader)((int)parsed.subPrograms.size(), stage);
    program->SetSourceIndex(gpuProgramID);
    // Native-shadow variants are skipped just when a real device lacks the feature; under the null
    // renderer they stay in.
    const bool skipNativeShadows = CurrentRenderer() != kGfxRendererNull && !GetGraphicsCaps().hasNativeShadowMap;
    for (size_t i = 0; i < parsed.subPrograms.size(); ++i)
    {
        const ParserSubProgram& parsedSub = *parsed.subPrograms[i];
        if (skipNativeShadows && parsedSub.keywords.IsEnabled(kNativeShadowsKeyword))
            continue;
        SubProgram* sub = SubProgram::CreateFromParsedSubProgram(parsedSub, propertyNames, shader);
        if (sub == nullptr)
            continue;
        // The test is on the parsed position: when variant 0 was skipped, no other one is compiled
        // here in its place.
        if (i == 0)
            sub->EnsureCompiled();
        program->AddSubProgram(sub);
    }
    return program;
}

// Builds the state first, then one program per stage that the text has. Null is returned for a
// Deferred pass on a device without the deferred loop, and the sub-shader then goes on without
// that pass.
Pass* Pass::CreateFromParsedPass(const ParserPass& parsed, ShaderErrors&, Shader* shader)
{
    // Parsed without a device (the null renderer), the pass is kept: the
    // choice is made on the device's capabilities once it exists
    // (Shader::ApplyDeviceCapabilities), as the native-shadow variants' is.
    if (CurrentRenderer() != kGfxRendererNull && !GetGraphicsCaps().hasDeferredRenderLoop)
    {
        ParserTagMap::const_iterator lightMode = parsed.state.tags.find(shadertag::kLightMode);
        if (lightMode != parsed.state.tags.end() && lightMode->second == shadertag::GetShaderTagID("Deferred"))
            return nullptr;
    }
    Pass* pass = ORVEL_NEW(Pass, kMemShader)(kPassNormal);
    // The property names gathered here and by the programs of all stages go into the one set of
    // the pass.
    pass->m_State.FromParsedShaderState(parsed.state, pass->m_PropertyNames);
    pass->m_Tags = parsed.state.tags;
    // A pass with fixed-function lighting and no LightMode tag is tagged Vertex, so that it counts
    // as a vertex-lit pass later; a tag given in the text is left as it is.
    if (parsed.state.lighting && pass->m_Tags.find(shadertag::kLightMode) == pass->m_Tags.end())
        pass->m_Tags[shadertag::kLightMode] = shadertag::kVertex;
    pass->m_Name = parsed.state.name;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (parsed.programs[stage] == nullptr)
            continue;
        Program* program = Program::CreateFromParsedProgram(*parsed.programs[stage], (ShaderType)stage,
                                                            parsed.state.gpuProgramID, &pass->m_PropertyNames, shader);
        // The reference from the creation is given up as soon as the state has the program.
        pass->m_State.SetProgram(stage, program, shader);
        program->Release();
    }
    // Done after the loop, when the programs of all stages are in the state.
    pass->m_State.RemoveUnsupportedPrograms(shader);
    return pass;
}

// The texture name is set just for a grab pass that names one; otherwise the field keeps the value
// from the constructor.
Pass* Pass::CreateFromParsedPass(const ParserGrabPass& parsed)
{
    Pass* pass = ORVEL_NEW(Pass, kMemShader)(kPassGrab);
    pass->m_Name = parsed.name;
    pass->m_Tags = parsed.tags;
    if (!parsed.textureName.empty())
        pass->m_GrabTextureName = GetFastPropertyIndexByName(parsed.textureName.c_str());
    return pass;
}

// Builds the passes in the order of the text. A normal pass that yields null is left out, but a
// UsePass that finds nothing gives up the whole sub-shader and returns null.
SubShader* SubShader::CreateFromParsedSubShader(const ParserSubShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                                bool dependenciesGiven, ShaderErrors& errors, Shader* shader)
{
    SubShader* sub = ORVEL_NEW(SubShader, kMemShader)();
    sub->m_Passes.reserve(parsed.passes.size());
    for (const ParserBasePass* base : parsed.passes)
    {
        if (base->type == ParserBasePass::kNormalPass)
        {
            if (Pass* pass = Pass::CreateFromParsedPass(*static_cast<const ParserPass*>(base), errors, shader))
                sub->AddPass(pass);
        }
        else if (base->type == ParserBasePass::kGrabPass)
            sub->AddPass(Pass::CreateFromParsedPass(*static_cast<const ParserGrabPass*>(base)));
        else if (base->type == ParserBasePass::kUsePass)
        {
            const std::string& name = static_cast<const ParserUsePass*>(base)->name;
            // The last slash splits the name, since shader names may contain slashes themselves:
            // "Effects/Glow/BLUR" means the pass BLUR of the shader "Effects/Glow". No slash, or
            // one at the very start, leaves no shader name and is an error.
            const size_t slash = name.rfind('/');
            std::vector<Pass*> found;
            if (slash == std::string::npos || slash == 0)
            {
                errors.AddShaderError(("UsePass: unable to separate shader/passname part in '" + name + "'").c_str(),
                                      -1, false, false);
            }
            else if (Shader* other = FindLumoraShader(name.substr(0, slash), dependencies, dependenciesGiven))
            {
                IntShader* runtime = other->GetParsedShader();
                // Just the first sub-shader of the other shader is searched, and each of its
                // passes with that name is taken.
                if (runtime != nullptr && !runtime->GetSubShaders().empty())
                    runtime->GetSubShaders()[0]->FindNamedPasses(name.substr(slash + 1), found);
            }
            // FindNamedPasses has already retained these passes and AddPass takes that reference
            // over, so no further Retain belongs here.
            for (Pass* pass : found)
                sub->AddPass(pass);
            if (found.empty())
            {
                // Deleting the sub-shader releases the passes added so far. A badly formed name
                // ends up here too, as its list stays empty.
                ORVEL_DELETE(sub, kMemShader);
                return nullptr;
            }
        }
    }
    sub->m_Tags = parsed.tags;
    sub->m_LOD = parsed.lod;
    return sub;
}

// Runs in a fixed order: names, default properties, own sub-shaders, fallback, linking. Linking
// needs the default properties and the complete sub-shader list, so it comes last. The result may
// have no sub-shader at all, which ParseShader deals with.
IntShader* IntShader::CreateFromParsedShader(const ParserShader& parsed, std::vector<PPtr<Shader> >& dependencies,
                                             bool dependenciesGiven, ShaderErrors& errors, Shader* shader)
{
    if (!dependenciesGiven)
        dependencies.clear();
    IntShader* runtime = ORVEL_NEW(IntShader, kMemShader)();
    // A shader that names itself gets an error and keeps an empty fallback name, which makes
    // ResolveFallback return at once; the conversion itself goes on.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
    {
        char message[1024];
        snprintf(message, sizeof(message), "can't fallback to the same shader name '%s'", parsed.name.c_str());
        errors.AddShaderError(message, 0, true, false);
    }
    else
        runtime->m_FallbackName = parsed.fallback;
    runtime->m_CustomEditorName = parsed.customEditor;
    runtime->m_Dependencies = parsed.dependencies;

    ShaderPropertySheet* sheet = ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const ParserProperty& property : parsed.properties)
    {
        const int name = GetFastPropertyIndexByName(property.name.c_str());
        const bool gamma = (property.flags & ParserProperty::kGamma) != 0;
        switch (property.type)
        {
            // Colours pass true whatever their flags say, while vectors and floats pass their own
            // kGamma flag.
            case ParserProperty::kColor: sheet->SetVector(name, property.value, true); break;
            case ParserProperty::kVector: sheet->SetVector(name, property.value, gamma); break;
            case ParserProperty::kFloat:
            case ParserProperty::kRange: sheet->SetFloat(name, property.value[0], gamma); break;
            case ParserProperty::kTexture:
            {
                ParserTextureProperty texture;
                texture.name = property.textureName;
                texture.dimension = property.textureDimension;
                sheet->AddTextureFromInfo(name, &texture);
                break;
            }
        }
    }
    // The runtime shader owns the sheet from here on and releases it in its destructor.
    runtime->SetDefaultProperties(sheet);

    // The order of the text is kept because PostLoad takes the first usable sub-shader.
    for (const ParserSubShader* parsedSub : parsed.subShaders)
        if (SubShader* sub = SubShader::CreateFromParsedSubShader(*parsedSub, dependencies, dependenciesGiven, errors, shader))
            runtime->m_SubShaders.push_back(sub);

    // Must run before LinkShader, so that the sub-shaders copied from the fallback are also
    // checked for support and searched for properties that affect state.
    runtime->ResolveFallback(parsed, shader, dependencies, dependenciesGiven, errors);
    runtime->LinkShader(dependencies, dependenciesGiven, errors);
    return runtime;
}
}

// Parses the text, converts the tree and accepts the result if at least one sub-shader is left.
// From the parse on, *outParsed holds the tree even when null is returned; it is not deleted here.
Lumora::IntShader* ParseShader(const char* text, size_t length, std::vector<PPtr<Shader> >& dependencies,
                               bool dependenciesGiven, Lumora::ParserShader** outParsed, ShaderErrors& errors,
                               GfxDeviceRenderer renderer, Shader* shader)
{
    // Has to be a named local: it must live until the function returns, to cover every blob lookup
    // of the conversion.
    const BlobMessagesOfOneConversion blobMessages;
    errors.ClearNonProgramErrors();
    Lumora::ParserShader* parsed = PreParseShader(text, length, renderer, errors);
    *outParsed = parsed;
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    Lumora::IntShader* runtime =
        Lumora::IntShader::CreateFromParsedShader(*parsed, dependencies, dependenciesGiven, errors, shader);
    if (runtime == nullptr)
        return nullptr;
    if (!runtime->GetSubShaders().empty())
        return runtime;
    // With the fallback switched off in the text, ending up without a sub-shader gives no error,
    // just the null result.
    if (!parsed->fallbackOff)
    {
        const char* message =
            shader == nullptr || shader->IsPersistent()
                ? "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
                : "Shader is not supported. Are you creating a fixed function shader using Material(string) constructor?";
        errors.AddShaderError(message, -1, true, false);
    }
    ORVEL_DELETE(runtime, kMemShader);
    return nullptr;
}

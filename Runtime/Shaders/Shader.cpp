/*
 * Turns shader text into a runtime form and keeps the pointers to that form consistent when it is
 * replaced or destroyed. Loading fills the text and the sub-program blob, Parse builds the form
 * from both and frees the blob, and PostLoad then selects sub-shaders and finds the shadow caster.
 * A shader whose parse yields nothing shares one error form held in a global, so code that deletes
 * a shader's own form first compares it with that global. Problems reported through the two static
 * ID lists are settled later by HandleShadersWithErrors, and shaders parsed without a device are
 * trimmed by ApplyDeviceCapabilities.
 */
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"

// Zero means no selection, which ForgetScriptSelection tests before it compares IDs.
int s_ScriptingCurrentShader = 0;
const ChannelAssigns* s_ScriptingCurrentChannels = nullptr;

namespace
{
// Not owned here: ThreadedCleanup nulls this and s_ClearShader when the object they point to goes
// away.
Shader* gDefaultShader = nullptr;
// Shared by every shader that fell back, so none of them may delete it; DeleteDefaultLumoraShader
// does.
Lumora::IntShader* gDefaultLumoraShader = nullptr;
Shader* s_ClearShader = nullptr;
// Both lists hold instance IDs rather than pointers, so an entry cannot dangle if its shader is
// destroyed before the lists are handled.
std::vector<int> s_ShadersWithErrors;
std::vector<int> s_ShadersWithUnsupportedStates;

void StaticInitializeShader(void*)
{
}

void StaticDestroyShader(void*)
{
    // Parse may have registered this callback.
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&Shader::ApplyDeviceCapabilities);
    // Swapping with a temporary also releases the capacity, which clear() would keep.
    std::vector<int>().swap(s_ShadersWithErrors);
    std::vector<int>().swap(s_ShadersWithUnsupportedStates);
}

RegisterRuntimeInitializeAndCleanup s_ShaderCallbacks(StaticInitializeShader, StaticDestroyShader, 0);
}

// A new shader starts on the shared error form, or on null while no error form exists.
Shader::Shader(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ParsedShader(gDefaultLumoraShader), m_ShadowCasterPass(nullptr),
      m_ShadowCasterPassIndex(0), m_SubProgramBlob(kMemDynamicArray), m_ShaderIsBaked(false), m_NeedsParsing(false),
      m_ParsedWithoutDevice(false)
{
    // The member was initialised before this body, so this object keeps its null form. Until an
    // error form exists, each construction calls InitLumora again.
    if (gDefaultLumoraShader == nullptr)
        Lumora::InitLumora();
    // An object made on the loading thread must not touch the shared form.
    if (mode != kCreateObjectFromNonMainThread && m_ParsedShader != nullptr)
        m_ParsedShader->PostLoad();
}

Shader::~Shader()
{
    // No parsed form is released here; that is the work of MainThreadCleanup, which has to run
    // first.
    ThreadedCleanup();
}

void Shader::ThreadedCleanup()
{
    if (gDefaultShader == this)
        gDefaultShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
}

void Shader::ForgetScriptSelection()
{
    // Only the channel pointer is dropped; the selected ID stays. Call this before deleting a
    // form, so that the selection does not outlive it.
    if (s_ScriptingCurrentShader != 0 && s_ScriptingCurrentShader == GetInstanceID())
        s_ScriptingCurrentChannels = nullptr;
}

void Shader::MainThreadCleanup()
{
    ForgetScriptSelection();
    // The shared form is left alone because other shaders may still point to it.
    if (m_ParsedShader != gDefaultLumoraShader)
    {
        // Materials key their recordings by these passes; none may outlive them.
        if (m_ParsedShader != nullptr)
            Orvel::Material::ResetAllMaterialsCachedPasses();
        ORVEL_DELETE(m_ParsedShader, kMemShader);
    }
    m_ParsedShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    Super::MainThreadCleanup();
}

const std::string& Shader::GetScriptClassName() const
{
    return m_ParsedName;
}

// The order of the fields is the stored format, so reading and writing have to go through the same
// sequence.
template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass visits object references only, and the dependencies are the references this
    // class adds.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        return;
    }
    else
    {
        // The compressed bytes live only for the read; a written shader carries no programs.
        unsigned int decompressedSize = 0;
        dynamic_array<uint8_t> compressed(kMemTempAlloc);
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(compressed, "m_SubProgramBlob");
        // The byte array can end at any offset, so the stream is realigned before the next field.
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            if (!compressed.empty() && decompressedSize != 0)
                DecompressSubProgramBlob(compressed.data(), compressed.size(), decompressedSize);
        }
        // Frees the compressed copy before the remaining fields are transferred.
        compressed.clear_dealloc();
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        if constexpr (TransferFunction::IsReading())
            transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        else
        {
            // Written data is marked as baked whatever the member holds, so on reading, name
            // searches stay within the dependency list written just before.
            bool baked = true;
            transfer.Transfer(baked, "m_ShaderIsBaked");
        }
        transfer.Align();
    }
}

void Shader::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // The shared form is swapped for null and a pending flag; the parse itself waits for
    // AwakeFromLoad.
    if (m_ParsedShader == gDefaultLumoraShader)
    {
        m_ParsedShader = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsParsing = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ParseAndPostLoad();
}

void Shader::ParseAndPostLoad()
{
    // The flag alone would not do: a shader constructed before the error form existed has a null
    // form with no flag set, and must be parsed too.
    if (!m_NeedsParsing && m_ParsedShader != nullptr)
        return;
    Parse();
    PostLoad();
}

void Shader::PostLoad()
{
    if (m_ParsedShader == nullptr)
    {
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        return;
    }
    // Selection comes first, then the search that caches the shadow caster and its index.
    m_ParsedShader->PostLoad();
    m_ShadowCasterPass = FindLightModePass(m_ParsedShader, Lumora::kPassShadowCaster, m_ShadowCasterPassIndex);
}

bool Shader::SetScript(const OrvelStr& text)
{
    // Must precede Parse, which deletes the passes that materials use as keys.
    Orvel::Material::ResetAllMaterialsCachedPasses();
    SetScriptDontDirty(text);
    m_NeedsParsing = true;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    Parse();
    PostLoad();
    return m_ParsedShader != gDefaultLumoraShader;
}

void Shader::Parse()
{
    const TextAssetString& text = GetScript();
    m_NeedsParsing = false;
    if (m_ParsedShader != gDefaultLumoraShader)
    {
        ForgetScriptSelection();
        ORVEL_DELETE(m_ParsedShader, kMemShader);
    }
    // Stays null during the parse, so code reached from it cannot see the deleted form.
    m_ParsedShader = nullptr;
    ShaderErrors errors;
    Lumora::ParserShader* parsed = nullptr;
    // Without a device the text is parsed for the null renderer, and the flag below marks the
    // result for a second look by ApplyDeviceCapabilities.
    const GfxDeviceRenderer renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    m_ParsedWithoutDevice = renderer == kGfxRendererNull;
    // Registering once is enough, since the callback walks all loaded shaders.
    if (m_ParsedWithoutDevice)
        GlobalCallbacks::Get().initializedEngineGraphics.RegisterOnce(&Shader::ApplyDeviceCapabilities);
    m_ParsedShader =
        ParseShader(text.data(), text.size(), m_Dependencies, m_ShaderIsBaked, &parsed, errors, renderer, this);
    Lumora::DeleteParserRecord(parsed);
    // The blob only feeds the parse. Afterwards GetBlobData finds no entry, and a later Parse
    // starts without compiled programs unless the blob is filled again.
    m_SubProgramBlob.clear_dealloc();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    // The parser leaves the name in a global, so it is copied before another parse overwrites it.
    // It is taken for a failed parse too, and the warning below prints it.
    m_ParsedName = g_LastParsedShaderName;
    if (m_ParsedShader == nullptr)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        // This can still be null when no error form is loaded, which is why the accessors test for
        // a null form.
        m_ParsedShader = gDefaultLumoraShader;
    }
}

Shader* Shader::GetDependency(const std::string& name)
{
    if (m_ParsedShader == nullptr)
        return nullptr;
    const char* shaderName = m_ParsedShader->GetDependency(name);
    if (shaderName == nullptr || shaderName[0] == '\0')
        return nullptr;
    return FindLumoraShader(shaderName, m_Dependencies, m_ShaderIsBaked);
}

ShaderPropertySheet* Shader::CreatePropertySheet(MemLabelIdentifier label) const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->CreatePropertySheet(label) : nullptr;
}

bool Shader::GetBlobData(int index, const uint8_t** data, size_t* size) const
{
    *data = nullptr;
    *size = 0;
    // The blob starts with a 32-bit count, followed by one pair of 32-bit offset and length per
    // entry; offsets count from the start of the blob. With two entries the table takes 20 bytes,
    // and index 1 has its offset at byte 12 and its length at byte 16. The outputs are cleared
    // first, so a false return leaves null and zero.
    const size_t blobSize = m_SubProgramBlob.size();
    if (index < 0 || blobSize < 4)
        return false;
    uint32_t count;
    std::memcpy(&count, m_SubProgramBlob.data(), 4);
    // The table size is computed in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32
    // bits and pass the test.
    if ((uint32_t)index >= count || (uint64_t)count * 8 + 4 > blobSize)
        return false;
    uint32_t offset, length;
    std::memcpy(&offset, m_SubProgramBlob.data() + 4 + 8 * (size_t)index, 4);
    std::memcpy(&length, m_SubProgramBlob.data() + 8 + 8 * (size_t)index, 4);
    // Also summed in 64 bits, because an offset of 0xFFFFFFFF plus a length of 2 would otherwise
    // wrap to 1.
    if ((uint64_t)offset + length > blobSize)
        return false;
    *data = m_SubProgramBlob.data() + offset;
    *size = length;
    return true;
}

void Shader::DecompressSubProgramBlob(const uint8_t* compressed, size_t compressedSize, uint32_t decompressedSize)
{
    if (compressed == nullptr || compressedSize == 0 || decompressedSize == 0)
        return;
    // Dropped before the size test, so a rejected size leaves the blob empty rather than stale.
    // For example, 10 compressed bytes allow at most 2566, and a larger claim is refused before
    // anything is allocated.
    m_SubProgramBlob.clear_dealloc();
    // An LZ4 block expands at most 255 times: a larger size is not what the bytes hold.
    if ((uint64_t)decompressedSize > (uint64_t)compressedSize * 255 + 16)
        return;
    Decompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
    if (decompressor == nullptr)
        return;
    m_SubProgramBlob.resize_uninitialized(decompressedSize);
    size_t sourceSize = compressedSize;
    size_t produced = decompressedSize;
    // Decompression runs only if the buffer really has the claimed size.
    const bool ok = m_SubProgramBlob.size() == decompressedSize &&
                    decompressor->DecompressMemory(compressed, &sourceSize, m_SubProgramBlob.data(), &produced);
    ORVEL_DELETE(decompressor, kMemTempAlloc);
    if (!ok || produced != decompressedSize)
        m_SubProgramBlob.clear_dealloc();
}

void Shader::SetParsedShader(Lumora::IntShader* shader)
{
    // Passing the current form again deletes nothing and only refreshes the cached pass.
    if (m_ParsedShader != nullptr && m_ParsedShader != shader && m_ParsedShader != gDefaultLumoraShader)
        ORVEL_DELETE(m_ParsedShader, kMemShader);
    m_ParsedShader = shader;
    m_NeedsParsing = false;
    m_ShadowCasterPass = shader != nullptr ? FindLightModePass(shader, Lumora::kPassShadowCaster, m_ShadowCasterPassIndex)
                                           : nullptr;
    // The search that would have reset the index is not run for a null form.
    if (shader == nullptr)
        m_ShadowCasterPassIndex = 0;
}

bool Shader::IsSupported() const
{
    return m_ParsedShader != gDefaultLumoraShader;
}

namespace
{
/// The built-in shader resource of that name, or null (the resource manager logs the miss).
Shader* LoadBuiltinShader(const char* name)
{
    return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(ClassTraits_Shader::kClassID, name));
}
}

Shader* Shader::GetDefault()
{
    // A failed load leaves the global null, so the next call tries again.
    if (gDefaultShader == nullptr)
        LoadDefaultShaders();
    return gDefaultShader;
}

void Shader::LoadDefaultShaders()
{
    if (gDefaultShader != nullptr)
        return;
    gDefaultShader = LoadBuiltinShader("Internal-ErrorShader.shader");
    // Borrowed from the error shader, not copied: both now point to the same form.
    if (gDefaultShader != nullptr)
        gDefaultLumoraShader = gDefaultShader->m_ParsedShader;
}

Shader* Shader::GetScreenClearShader()
{
    if (s_ClearShader == nullptr)
        s_ClearShader = LoadBuiltinShader("Internal-Clear.shader");
    return s_ClearShader;
}

void Shader::SetDefault(Shader* shader)
{
    gDefaultShader = shader;
    gDefaultLumoraShader = shader != nullptr ? shader->m_ParsedShader : nullptr;
}

Lumora::IntShader* Shader::GetDefaultLumoraShader()
{
    return gDefaultLumoraShader;
}

namespace
{
template<class Function>
void ForEachLoadedShader(Function function)
{
    // The list is gathered before the function runs on any shader.
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_Shader::kClassID, shaders, false);
    for (Object* object : shaders)
        function(*static_cast<Shader*>(object));
}
}

void Shader::DeleteDefaultLumoraShader()
{
    Lumora::IntShader* form = gDefaultLumoraShader;
    gDefaultLumoraShader = nullptr;
    // The error shader must forget the form as well. With the global now null, MainThreadCleanup
    // would no longer recognise the form as shared and would delete it a second time; the same
    // holds for the shaders reset below.
    if (gDefaultShader != nullptr)
        gDefaultShader->m_ParsedShader = nullptr;
    // Shaders that fell back must not keep the destroyed form.
    if (form != nullptr)
        ForEachLoadedShader([form](Shader& shader) {
            if (shader.m_ParsedShader == form)
            {
                shader.m_ParsedShader = nullptr;
                shader.m_ShadowCasterPass = nullptr;
                shader.m_ShadowCasterPassIndex = 0;
            }
        });
    ORVEL_DELETE(form, kMemShader);
}

void CleanupShaders()
{
    // The form has to go before the runtime it belongs to is shut down.
    Shader::DeleteDefaultLumoraShader();
    Lumora::CleanupLumora();
}

void Shader::SetGlobalMaximumShaderLOD(int lod)
{
    if (lod == Lumora::g_GlobalMaximumShaderLOD)
        return;
    Lumora::g_GlobalMaximumShaderLOD = lod;
    ForEachLoadedShader([](Shader& shader) {
        // Selects again under the new limit. The cached shadow caster needs no new search, since
        // that search goes through the sub-shaders whichever one is selected.
        if (shader.m_ParsedShader != nullptr)
            shader.m_ParsedShader->PostLoad();
    });
}

void Shader::ApplyDeviceCapabilities()
{
    // Returning here keeps the flags set, so the shaders are still handled once a real device
    // exists.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
        return;
    const bool deferred = GetGraphicsCaps().hasDeferredRenderLoop;
    const int deferredTag = shadertag::GetShaderTagID("Deferred");
    bool changed = false;
    ForEachLoadedShader([&](Shader& shader) {
        if (!shader.m_ParsedWithoutDevice)
            return;
        shader.m_ParsedWithoutDevice = false;
        // Trimming through a shader that fell back would alter the error form for all who share
        // it.
        if (deferred || shader.m_ParsedShader == nullptr || shader.m_ParsedShader == gDefaultLumoraShader)
            return;
        g_LastParsedShaderName = shader.m_ParsedName;
        if (!shader.m_ParsedShader->RemovePassesWithLightMode(deferredTag))
            return;
        changed = true;
        if (shader.m_ParsedShader->GetSubShaders().empty())
        {
            // Nothing left: the shader falls back as a failed parse does.
            printf_console("WARNING: Shader ");
            printf_console("Unsupported: '%s' - Setting to default shader.\n", shader.m_ParsedName.c_str());
            shader.ForgetScriptSelection();
            ORVEL_DELETE(shader.m_ParsedShader, kMemShader);
            shader.m_ParsedShader = gDefaultLumoraShader;
        }
        // Removing passes can shift indices or delete the cached shadow caster, so both are looked
        // up again.
        shader.PostLoad();
    });
    // One reset after the walk covers all changed shaders.
    if (changed)
        Orvel::Material::ResetAllMaterialsCachedPasses();
}

int Shader::GetGlobalMaximumShaderLOD()
{
    return Lumora::g_GlobalMaximumShaderLOD;
}

void Shader::SetMaximumShaderLOD(int lod)
{
    if (m_ParsedShader != nullptr)
        m_ParsedShader->SetMaximumShaderLOD(lod);
}

int Shader::GetMaximumShaderLOD() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetMaximumShaderLOD() : -1;
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetActiveSubShaderIndex() : 0;
}

int Shader::GetSubShaderWithTagValue(int tagID, int valueID) const
{
    if (m_ParsedShader == nullptr)
        return -1;
    const std::vector<Lumora::SubShader*>& subs = m_ParsedShader->GetSubShaders();
    // A valueID of -1 matches nothing, even where GetTag itself returns -1.
    for (size_t i = 0; i < subs.size(); ++i)
        if (subs[i]->GetTag(tagID) == valueID && valueID != -1)
            return (int)i;
    return -1;
}

Lumora::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    // A null result comes with index 0, which is also a valid index, so callers must test the
    // pointer.
    if (m_ParsedShader == nullptr || subShaderIndex < 0 ||
        (size_t)subShaderIndex >= m_ParsedShader->GetSubShaders().size())
        return nullptr;
    const Lumora::SubShader& sub = *m_ParsedShader->GetSubShaders()[(size_t)subShaderIndex];
    if (!sub.GetCanCastShadows())
        return nullptr;
    if (sub.GetShadowCasterPass() >= 0)
    {
        passIndex = sub.GetShadowCasterPass();
        return sub.GetPass(passIndex);
    }
    // This fallback was searched over the whole shader and may belong to another sub-shader. The
    // index therefore goes with the returned pass, not with subShaderIndex.
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

void Shader::MarkShaderHasErrors(Shader* shader)
{
    // A null shader is recorded as 0, which FindShader turns back into null and the handler skips.
    s_ShadersWithErrors.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::MarkShaderStateNotSupported(Shader* shader)
{
    s_ShadersWithUnsupportedStates.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

std::vector<int>& Shader::GetShadersWithErrors()
{
    return s_ShadersWithErrors;
}

std::vector<int>& Shader::GetShadersWithUnsupportedState()
{
    return s_ShadersWithUnsupportedStates;
}

Shader* Shader::FindShader(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    // An ID can name an object of any class, so the type is checked before the cast.
    if (object == nullptr || !object->IsDerivedFrom(ClassTraits_Shader::kClassID))
        return nullptr;
    return static_cast<Shader*>(object);
}

void Shader::HandleShadersWithErrors()
{
    if (s_ShadersWithErrors.empty() && s_ShadersWithUnsupportedStates.empty())
        return;
    // Unsupported states come first because trimming may leave a shader with no sub-shaders; its
    // ID then joins the error list and the second loop puts it on the error form.
    for (int id : s_ShadersWithUnsupportedStates)
    {
        Shader* shader = FindShader(id);
        if (shader == nullptr || shader->m_ParsedShader == nullptr || shader->m_ParsedShader == gDefaultLumoraShader)
            continue;
        shader->m_ParsedShader->RemoveUnsupportedSubShaders();
        // The indices must keep naming existing sub-shaders: select again.
        shader->m_ParsedShader->PostLoad();
        // The cached pass may have belonged to a removed sub-shader. A null one needs no search,
        // as removal cannot add a pass.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->m_ShadowCasterPass =
                FindLightModePass(shader->m_ParsedShader, Lumora::kPassShadowCaster, shader->m_ShadowCasterPassIndex);
        if (shader->m_ParsedShader->GetSubShaders().empty())
            s_ShadersWithErrors.push_back(id);
    }
    std::vector<int>().swap(s_ShadersWithUnsupportedStates);
    for (int id : s_ShadersWithErrors)
    {
        Shader* shader = FindShader(id);
        // Also handles duplicates: an ID listed twice is already on the shared form at its second
        // visit, and deleting there would destroy that form for everyone.
        if (shader == nullptr || shader->m_ParsedShader == gDefaultLumoraShader)
            continue;
        shader->ForgetScriptSelection();
        ORVEL_DELETE(shader->m_ParsedShader, kMemShader);
        shader->m_ParsedShader = gDefaultLumoraShader;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    std::vector<int>().swap(s_ShadersWithErrors);
    Orvel::Material::ResetAllMaterialsCachedPasses();
}

bool ShaderDisablesBatching(const Shader* shader, float lodFade)
{
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return false;
    // Mode 1 disables batching outright and mode 2 only during a fade: a lodFade of 0.5 gives
    // true, 0 gives false. Other modes allow batching.
    const int mode = shader->GetParsedShader()->GetDisableBatching();
    if (mode == 1)
        return true;
    if (mode == 2)
        return lodFade != 0.0f;
    return false;
}

Lumora::Pass* FindLightModePass(Lumora::IntShader* shader, int lightMode, int& passIndex)
{
    passIndex = 0;
    if (shader == nullptr)
        return nullptr;
    // The first match in sub-shader order wins, and the index is relative to that sub-shader. If
    // sub-shader 0 has no such pass and sub-shader 1 has it at 2, passIndex becomes 2.
    for (Lumora::SubShader* sub : shader->GetSubShaders())
    {
        const int index = Lumora::FindLightModePass(*sub, lightMode);
        if (index >= 0)
        {
            passIndex = index;
            return sub->GetPass(index);
        }
    }
    return nullptr;
}

CGProgram::CGProgram(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

CGProgram::~CGProgram()
{
}

void CGProgram::SetCGProgram(const std::string& text)
{
    // Kept in a member of its own, apart from the TextAsset script. The name comes from the text
    // itself, so "a/b" is named "b".
    m_ProgramText = text;
    m_ProgramName = GetLastPathNameComponent(text);
}

IMPLEMENT_OBJECT_CLASS(Shader, Shader)
IMPLEMENT_OBJECT_SERIALIZE(Shader)
IMPLEMENT_OBJECT_CLASS(CGProgram, CGProgram)

/*
 * Turns hand-written bytes and shader text into real shader objects and records what the runtime
 * does with them. Records from BlobWriter are packed by MakeShaderBlob and put into a shader's
 * sub-program blob, which Build then parses the text against. Program creations made on the way
 * are answered by the installed ProgramFactory, and device calls land in ShaderTestDevice. Device
 * and factory register themselves in global state, so one of each can be active at a time.
 * ShaderRuntimeFixture holds both, opens the capabilities before a test and puts the shared state
 * back afterwards.
 */
#pragma once

// Helpers of the shader runtime tests: a writer of compiled program records,
// a recording device that hands out real state objects, and a program factory
// that decides per program type what is usable and what a creation returns.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/Lumora/GpuProgramBlob.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/Shaders/Lumora/ParseShader.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace ShaderTests
{
/// The script mapper of the manager context, made when there is none.
inline ScriptMapper& EnsureScriptMapper()
{
    EnsureObjectModel();
    // The mapper stays in the manager context, so later calls find it and shaders registered by
    // one test can still be registered in the next.
    if (GetScriptMapperPtr() == nullptr)
        SetManagerPtrInContext(ManagerContext::kScriptMapper,
                               Object::Produce(ClassTraits_ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    return GetScriptMapper();
}

/// A shader object made like any engine object and destroyed with its holder;
/// a non-zero instance ID gives it that ID (one the persistent manager maps
/// to a file, for a shader as loaded).
class ShaderObject
{
public:
    explicit ShaderObject(ObjectCreationMode mode = kCreateObjectDefault, int instanceID = 0)
    {
        EnsureObjectModel();
        m_Shader =
            static_cast<Shader*>(Object::Produce(ClassTraits_Shader::kClassID, instanceID, kMemBaseObject, mode));
    }
    ~ShaderObject() { Destroy(); }
    // Copying is ruled out because two holders would destroy the same shader.
    ShaderObject(const ShaderObject&) = delete;
    ShaderObject& operator=(const ShaderObject&) = delete;

    // May be called early by a test. The pointer is cleared at the end, so the destructor's own
    // call then returns at the null check.
    void Destroy()
    {
        if (m_Shader == nullptr)
            return;
        // Deletion runs between the lock and the unlock, as it does for the text asset in
        // StoredShaderBytes. Keep the three calls together.
        LockObjectCreation();
        delete_object_internal(m_Shader);
        UnlockObjectCreation();
        m_Shader = nullptr;
    }
    Shader* operator->() const { return m_Shader; }
    Shader& operator*() const { return *m_Shader; }
    // Lets the holder stand where a Shader* is expected, as in Build(text, built, shader) or a
    // comparison with a lookup result. The holder keeps ownership.
    operator Shader*() const { return m_Shader; }
    Shader* get() const { return m_Shader; }

private:
    Shader* m_Shader;
};

/// Writes one compiled program record field by field.
class BlobWriter
{
public:
    // Padding is measured from the start of this vector, so a record has to begin in an empty
    // writer. MakeShaderBlob then puts it at a multiple of four, which keeps its fields aligned
    // inside the blob too.
    std::vector<uint8_t> bytes;

    BlobWriter& U32(uint32_t value)
    {
        // The write position is taken before the resize. The value is copied in native byte order.
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        std::memcpy(bytes.data() + at, &value, 4);
        return *this;
    }
    // The length written leaves the padding out. "E2E_KEY" takes 12 bytes: 4 for the length 7, 7
    // characters and 1 zero.
    BlobWriter& String(const std::string& text)
    {
        U32((uint32_t)text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // Laid out like String while pad is true. With pad false the next field follows the last code
    // byte directly, whatever its alignment.
    BlobWriter& Code(const std::string& code, bool pad = true)
    {
        U32((uint32_t)code.size());
        bytes.insert(bytes.end(), code.begin(), code.end());
        while (pad && bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    /// Magic, type, three reserved words and the keywords.
    BlobWriter& Header(uint32_t type, const std::vector<std::string>& keywords)
    {
        // Six words, 24 bytes, precede the first keyword. The last of them is the keyword count,
        // so it must match the strings that follow.
        U32(kGpuProgramBlobMagic).U32(type).U32(0).U32(0).U32(0).U32((uint32_t)keywords.size());
        for (const std::string& keyword : keywords)
            String(keyword);
        return *this;
    }
    struct Param
    {
        // Tests fill this by position: { "_E2ETint", 0, 1, 4, 0, 0, 0 } means type 0, 1 row, 4
        // columns and zeros for the rest. Reordering the fields would silently change those
        // records.
        std::string name;
        uint32_t type, rows, columns, isMatrix, reserved, index;
    };
    // Writes one buffer with its own parameter count. The number of buffers is not written here;
    // the caller puts it in front of the first one, and likewise the resource count before the
    // first Resource.
    BlobWriter& ConstantBuffer(const std::string& name, uint32_t size, const std::vector<Param>& params)
    {
        String(name).U32(size).U32((uint32_t)params.size());
        for (const Param& p : params)
            String(p.name).U32(p.type).U32(p.rows).U32(p.columns).U32(p.isMatrix).U32(p.reserved).U32(p.index);
        return *this;
    }
    BlobWriter& Resource(const std::string& name, uint32_t kind, uint32_t index, uint32_t extra)
    {
        return String(name).U32(kind).U32(index).U32(extra);
    }

    /// A minimal complete record: no keywords or code, no channels, buffers or resources.
    static std::vector<uint8_t> Minimal(uint32_t type, const std::vector<std::string>& keywords = {},
                                        const std::string& code = "")
    {
        BlobWriter w;
        // Of the four closing zeros the third is the buffer count and the fourth the resource
        // count. With no keywords and no code the record is 24 + 4 + 16 = 44 bytes, and cutting
        // its last four bytes removes the resource count.
        w.Header(type, keywords).Code(code).U32(0).U32(0).U32(0).U32(0);
        return w.bytes;
    }
};

/// A shader blob: the entry table followed by the entries.
inline std::vector<uint8_t> MakeShaderBlob(const std::vector<std::vector<uint8_t> >& entries)
{
    // The table is a count followed by an offset and a size per entry. Two entries need 4 + 8 * 2
    // = 20 bytes, so the first starts at 20 and, if it is 44 bytes long, the second at 64. No
    // entries give a blob of four zero bytes.
    std::vector<uint8_t> blob(4 + 8 * entries.size());
    uint32_t count = (uint32_t)entries.size();
    std::memcpy(blob.data(), &count, 4);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Padding goes in before the offset is read, so it belongs to neither the previous entry's
        // size nor this one's.
        while (blob.size() % 4 != 0)
            blob.push_back(0);
        const uint32_t offset = (uint32_t)blob.size(), size = (uint32_t)entries[i].size();
        // The table is addressed through blob.data() anew in each round, since the insert below
        // may move the storage.
        std::memcpy(blob.data() + 4 + 8 * i, &offset, 4);
        std::memcpy(blob.data() + 8 + 8 * i, &size, 4);
        blob.insert(blob.end(), entries[i].begin(), entries[i].end());
    }
    return blob;
}

/// What the test program factory answers per program type.
struct ProgramFactory
{
    enum Answer
    {
        kCreate,      ///< a supported program
        kFail,        ///< no program
        kUnsupported  ///< a program that reports it cannot run
    };
    // Just the presence of a key counts: the hook asks for count(type), so an entry set to false
    // still makes the type unusable.
    std::map<int, bool> unusable;
    // A type without an entry is answered with kCreate.
    std::map<int, Answer> answers;
    std::map<int, int> implementation; ///< implementation kind per type (default 1)
    // Counts requests, including those answered with kFail, because it is raised before the answer
    // is looked up.
    int creations = 0;
    /// Program code bytes seen by each creation.
    std::vector<std::string> createdCode;

    // The hooks capture nothing and reach the factory through this one static pointer, so a second
    // Install redirects them to the newer factory.
    static ProgramFactory*& Current()
    {
        static ProgramFactory* current = nullptr;
        return current;
    }
    void Install()
    {
        // Set before the hooks are handed over, since both of them dereference it.
        Current() = this;
        GpuProgramFactoryForTests hooks;
        hooks.isUsable = [](int type) { return Current()->unusable.count(type) == 0; };
        hooks.create = [](int type, const dynamic_array<uint8_t>& code, CreateGpuProgramOutput&) -> GpuProgram* {
            ProgramFactory& f = *Current();
            ++f.creations;
            // Built with an explicit length, so zero bytes inside the code are kept.
            f.createdCode.emplace_back((const char*)code.data(), code.size());
            // Asking count first keeps operator[] from adding entries for types the test did not
            // mention.
            const Answer answer = f.answers.count(type) ? f.answers[type] : kCreate;
            if (answer == kFail)
                return nullptr;
            const int kind = f.implementation.count(type) ? f.implementation[type] : 1;
            GpuProgram* program = ORVEL_NEW(GpuProgram, kMemGfxDevice)(kind);
            // kUnsupported yields a program that exists but is flagged, while kFail yields null
            // above, so a test can take the two failure paths apart.
            program->SetNotSupported(answer == kUnsupported);
            return program;
        };
        SetGpuProgramFactoryForTests(hooks);
    }
    ~ProgramFactory()
    {
        // The hooks go before the pointer is cleared, as a hook running after that would
        // dereference null.
        SetGpuProgramFactoryForTests(GpuProgramFactoryForTests());
        Current() = nullptr;
    }
};

/// The recording device with real state objects; sub-programs it is asked to
/// destroy are deleted.
class ShaderTestDevice : public RecordingGfxDevice
{
public:
    explicit ShaderTestDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLCore, bool threadable = true)
        : RecordingGfxDevice(renderer)
    {
        m_IsThreadable = threadable;
        // Becomes the current device on construction. The destructor sets the current device to
        // null without looking at which one is set, so lifetimes of two such devices should not
        // overlap.
        SetGfxDevice(this);
    }
    ~ShaderTestDevice() override { SetGfxDevice(nullptr); }

    // Held through pointers so that the addresses handed out stay valid while the vector grows.
    // The states live as long as the device, which keeps the last... pointers below usable during
    // a test.
    std::vector<std::unique_ptr<DeviceBlendState> > blends;
    std::vector<std::unique_ptr<DeviceDepthState> > depths;
    std::vector<std::unique_ptr<DeviceRasterState> > rasters;
    std::vector<std::unique_ptr<DeviceStencilState> > stencils;
    const DeviceBlendState* lastBlend = nullptr;
    const DeviceDepthState* lastDepth = nullptr;
    const DeviceRasterState* lastRaster = nullptr;
    const DeviceStencilState* lastStencil = nullptr;
    // Starts at -1 so that a reference of 0 set by a pass can be told from none at all.
    int lastStencilRef = -1;
    GpuProgram* lastPrograms[kShaderTypeCount] = {};
    std::vector<std::pair<int, int> > constantBuffers;
    int destroyedSubPrograms = 0;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        Record("CreateBlendState");
        // A new object per call, with no sharing of equal states. It keeps the descriptor it was
        // made from, which tests read back as sourceState.
        blends.emplace_back(new DeviceBlendState{ state });
        return blends.back().get();
    }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        Record("CreateDepthState");
        depths.emplace_back(new DeviceDepthState{ state });
        return depths.back().get();
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        Record("CreateRasterState");
        rasters.emplace_back(new DeviceRasterState{ state });
        return rasters.back().get();
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        Record("CreateStencilState");
        stencils.emplace_back(new DeviceStencilState{ state });
        return stencils.back().get();
    }
    void SetBlendState(const DeviceBlendState* state) override
    {
        Record("SetBlendState");
        lastBlend = state;
    }
    void SetDepthState(const DeviceDepthState* state) override
    {
        Record("SetDepthState");
        lastDepth = state;
    }
    void SetRasterState(const DeviceRasterState* state) override
    {
        Record("SetRasterState");
        lastRaster = state;
    }
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        Record("SetStencilState");
        lastStencil = state;
        lastStencilRef = stencilRef;
    }
    // Changes the reference alone and leaves lastStencil as it was.
    void SetStencilRefWhenStencilWasSkipped(int stencilRef) override
    {
        Record("SetStencilRefWhenStencilWasSkipped");
        lastStencilRef = stencilRef;
    }
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters**, const uint8_t* const*) override
    {
        Record("SetShadersThreadable");
        // The array is read for the full kShaderTypeCount stages; a stage without a program leaves
        // null in lastPrograms.
        for (int i = 0; i < kShaderTypeCount; ++i)
            lastPrograms[i] = programs[i];
    }
    void SetShadersMainThread(Lumora::SubProgram** programs, const ShaderPropertySheet*,
                              const ShaderPropertySheet*) override
    {
        Record("SetShadersMainThread");
        // This path receives sub-programs, so their GPU programs are looked up to make
        // lastPrograms read the same as on the threadable path.
        for (int i = 0; i < kShaderTypeCount; ++i)
            lastPrograms[i] = programs[i] != nullptr ? programs[i]->GetGpuProgram() : nullptr;
    }
    // Kept as (id, size) pairs in call order and not passed to Record, so it does not show up in
    // the recorded calls.
    void SetConstantBufferInfo(int id, int size) override { constantBuffers.emplace_back(id, size); }
    void DestroySubProgram(Lumora::SubProgram* subProgram) override
    {
        ++destroyedSubPrograms;
        // The label must be the one the sub-program was allocated with; the tests create theirs
        // with kMemShader as well.
        ORVEL_DELETE(subProgram, kMemShader);
    }
};

/// The LZ4 block of bytes, as the editor stores a shader's program blob.
inline std::vector<uint8_t> CompressBlob(const std::vector<uint8_t>& bytes)
{
    Compressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    std::vector<uint8_t> out(compressor->CalculateCompressedBufferSize(bytes.size()));
    // Goes in as the capacity of out and comes back as the number of bytes written. A failed
    // compression yields an empty vector.
    size_t size = out.size();
    if (!compressor->CompressMemory(bytes.data(), bytes.size(), out.data(), &size, (CompressionLevel)0))
        size = 0;
    out.resize(size);
    ORVEL_DELETE(compressor, kMemTempAlloc);
    return out;
}

/// The streamed form of a stored shader (native byte order): the text asset's
/// fields, then the compressed blob with its size, no dependencies and the
/// baked flag.
inline dynamic_array<uint8_t> StoredShaderBytes(const std::string& name, const std::string& script,
                                                const std::vector<uint8_t>& compressed, uint32_t decompressedSize,
                                                bool baked)
{
    // The text asset's part is written by the real serializer from a temporary object; the
    // shader's own fields are then appended by hand and must stay in the order the shader reads
    // them.
    EnsureObjectModel();
    TextAsset* text =
        static_cast<TextAsset*>(Object::Produce(ClassTraits_TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    text->SetName(name.c_str());
    text->SetScriptDontDirty(OrvelStr(script.c_str(), script.size()));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*text, &bytes);
    LockObjectCreation();
    delete_object_internal(text);
    UnlockObjectCreation();
    auto u32 = [&bytes](uint32_t value) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + 4);
    };
    auto align = [&bytes]() {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    };
    // Written as given and not checked against the data, so a test can store a size that disagrees
    // with the block. Three compressed bytes take 4 + 4 + 3 + 1 = 12 bytes here, sizes and padding
    // included.
    u32(decompressedSize);
    u32((uint32_t)compressed.size());
    bytes.insert(bytes.end(), compressed.data(), compressed.data() + compressed.size());
    align();
    u32(0); // no dependencies
    bytes.push_back(baked ? 1 : 0);
    align();
    return bytes;
}

/// Reads a shader's streamed form with Reader (native or swapped byte order).
template<class Reader>
void ReadStreamedShader(const dynamic_array<uint8_t>& bytes, Shader& shader)
{
    // The cast is there because the cache reader is given a non-const array. The array must
    // outlive the transfer.
    MemoryCacheReader source(const_cast<dynamic_array<uint8_t>&>(bytes));
    Reader transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    shader.Transfer(transfer);
    transfer.GetCachedReader().End();
}
/// A shader's text: its name around its body.
inline std::string ShaderText(const std::string& name, const std::string& body)
{
    return "Shader \"" + name + "\" {\n" + body + "}\n";
}

/// The outcome of ParseShader with the runtime shader.
struct Built
{
    // Owned by this struct. A test that gives it to a Shader with SetParsedShader must set it to
    // null afterwards, or both would delete it.
    Lumora::IntShader* shader = nullptr;
    Lumora::ParserShader* parsed = nullptr;
    ShaderErrors errors;
    std::vector<PPtr<Shader> > dependencies;

    ~Built()
    {
        ORVEL_DELETE(shader, kMemShader);
        Lumora::DeleteParserRecord(parsed);
    }
    // Text, line and severity must match together, and the text in full. Tests pass line -1 for
    // messages that belong to no line.
    bool Has(const std::string& message, int line, bool warning) const
    {
        for (const ShaderErrors::ShaderError& error : errors.GetErrors())
            if (message == error.message.c_str() && error.line == line && error.warning == warning)
                return true;
        return false;
    }
};

/// Parses text into built, with the runtime shader of shader when given.
inline void Build(const std::string& text, Built& built, Shader* shader = nullptr)
{
    // Expects a fresh Built: the assigned pointer replaces the old one without deleting it, and
    // errors would mix with those of an earlier parse.
    built.shader = ParseShader(text.data(), text.size(), built.dependencies, false, &built.parsed, built.errors,
                               kGfxRendererNull, shader);
}

/// The shader system with every blend capability and render textures, the
/// recording device and the program factory installed; a test's shaders and
/// frame copies go with it.
class ShaderRuntimeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device and factory members are constructed before SetUp runs, so a current device
        // already exists here.
        EnsureShaderSystem();
        // A whole copy, taken before the first change, so tests may alter any capability without
        // undoing it.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendSquare = caps.hasSeparateAlphaBlend = caps.hasBlendSub = caps.hasBlendMinMax = true;
        caps.hasRenderToTexture = true;
        caps.npotRenderTextureSupport = 2;
        factory.Install();
        // The largest int, meaning no limit, so a limit set by an earlier test does not change
        // which sub-shader is picked.
        Lumora::g_GlobalMaximumShaderLOD = 2147483647;
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_SavedCaps;
        if (Shader::GetDefaultLumoraShader() != nullptr)
            Shader::DeleteDefaultLumoraShader();
        // The test body's local shaders are already destroyed when TearDown runs, so a default
        // pointing at one of them must not reach the next test.
        Shader::SetDefault(nullptr);
        // The two lists are shared by all shaders and hold instance IDs, which would otherwise
        // carry over.
        Shader::GetShadersWithErrors().clear();
        Shader::GetShadersWithUnsupportedState().clear();
        Lumora::ClearGrabPassFrameState();
        GetRenderBufferManager().Cleanup();
        RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
    }

    // Declared before the factory and so destroyed after it: the hooks are removed while the
    // device is still there.
    ShaderTestDevice device;
    ProgramFactory factory;

private:
    GraphicsCaps m_SavedCaps;
};

}

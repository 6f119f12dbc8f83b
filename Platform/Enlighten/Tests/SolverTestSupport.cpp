/*
 * Gives solver tests their surroundings: thread groups that run task records, textures held in
 * plain memory, kit objects loaded from generated files, and filled-in property, light and colour
 * records. The groups and textures note their calls in records owned by the test, which must
 * outlive them. Loaded objects go through the real path, from GIDataWriter's bytes by way of a
 * MemoryGeoStream to the kit's readers, and are freed by the destructor of the structure that
 * holds them.
 */
#include "Platform/Enlighten/Tests/SolverTestSupport.h"

#include <cstring>
#include <thread>

#include "Platform/Enlighten/Tests/MemoryGeoStream.h"

namespace Enlighten
{
namespace TestData
{
void RunTaskRecord(const TaskProcessor& task)
{
    // The stop check comes first, so a stopped record takes no further task. Without a stop check
    // the loop runs until DoNextTask returns false.
    while (!(task.stopCheck != nullptr && task.stopCheck->ShouldStop()) && MultithreadCpuWorkerCommon::DoNextTask(task.worker, task.threadIndex))
    {
    }
}

void CallingThreadGroup::Release()
{
    if (m_Calls != nullptr)
    {
        ++m_Calls->release;
        m_Calls->order.push_back("Release");
    }
    // The group must come from new and must not be used after this call.
    delete this;
}

void CallingThreadGroup::Init()
{
    if (m_Calls != nullptr)
    {
        ++m_Calls->init;
        m_Calls->order.push_back("Init");
    }
}

void CallingThreadGroup::Shutdown()
{
    if (m_Calls != nullptr)
    {
        ++m_Calls->shutdown;
        m_Calls->order.push_back("Shutdown");
    }
}

// Runs the records one after another on the calling thread, which keeps the order repeatable. All
// have returned when Run does.
void CallingThreadGroup::Run(TaskProcessor* tasks, const wchar_t* phaseName)
{
    if (m_Calls != nullptr)
    {
        m_Calls->phases.push_back(phaseName != nullptr ? phaseName : L"");
        m_Calls->recordCounts.push_back(m_Threads);
        m_Calls->order.push_back("Run");
    }
    for (int i = 0; i < m_Threads; ++i)
        RunTaskRecord(tasks[i]);
}

// Uses m_Threads - 1 new threads plus the calling one. The call is noted before any thread starts,
// so the log needs no lock.
void ThreadedGroup::Run(TaskProcessor* tasks, const wchar_t* phaseName)
{
    if (m_Calls != nullptr)
    {
        m_Calls->phases.push_back(phaseName != nullptr ? phaseName : L"");
        m_Calls->recordCounts.push_back(m_Threads);
        m_Calls->order.push_back("Run");
    }
    std::vector<std::thread> threads;
    // Each thread gets its own copy of the record, so it does not depend on the loop variable.
    for (int i = 1; i < m_Threads; ++i)
        threads.emplace_back([task = tasks[i]] { RunTaskRecord(task); });
    // Record 0 runs here after the others have been started, so that they can overlap.
    if (m_Threads >= 1)
        RunTaskRecord(tasks[0]);
    // All threads must be joined before the vector goes, as destroying a running std::thread ends
    // the program. It also means no task is still running when Run returns.
    for (std::thread& thread : threads)
        thread.join();
}

ByteBlockUpdater::ByteBlockUpdater(int width, int height, int rowPitch, TextureFormat format, TextureCalls* calls, bool nullMemory)
    : m_Width(width), m_Height(height), m_RowPitch(rowPitch), m_Format(format), m_Calls(calls), m_NullMemory(nullMemory),
      m_Bytes((size_t)rowPitch * (size_t)height, 0)
{
}

void ByteBlockUpdater::Release()
{
    delete this;
}

void* ByteBlockUpdater::GetCpuAccessiblePointer(int)
{
    ++m_Calls->pointerQueries;
    // With m_NullMemory set the block exists but is withheld, so a test can see how a caller
    // handles a texture without CPU memory.
    return m_NullMemory ? nullptr : m_Bytes.data();
}

void ByteBlockUpdater::Update()
{
    ++m_Calls->updates;
}

void ByteBlockUpdater::Update(const TextureSubSection&)
{
    ++m_Calls->subSectionUpdates;
}

bool ByteBlockUpdater::IsFormat(TextureFormat format) const
{
    ++m_Calls->formatQueries;
    return format == m_Format;
}

// The texture owns its updater and releases it first; the pointer is gone once the texture is
// deleted.
void ByteBlockTexture::Release()
{
    ++m_Calls->released;
    if (m_Updater != nullptr)
        m_Updater->Release();
    m_Updater = nullptr;
    delete this;
}

// Counts the request and refuses it, as Create3D does, so a test can tell whether such a texture
// was asked for.
IGpuTexture* ByteBlockAllocator::CreateRenderable(int, int, TextureFormat)
{
    ++m_Calls->otherCreatesAsked;
    return nullptr;
}

IGpuTexture* ByteBlockAllocator::Create(int width, int height, TextureFormat format)
{
    ++m_Calls->created;
    m_Calls->createdFormats.push_back((int)format);
    // The updater reports claimedFormat, not the requested format, so a test can make the two
    // disagree. With width 8 and an extraPitch of 16 a row takes 4 * 8 + 16 = 48 bytes.
    return new ByteBlockTexture(new ByteBlockUpdater(width, height, 4 * width + extraPitch, claimedFormat, m_Calls, nullMemory), m_Calls);
}

IGpuTexture* ByteBlockAllocator::CreateCubeMap(int faceSize, TextureFormat format)
{
    ++m_Calls->cubeMapsAsked;
    if (!answerCubeMaps)
        return nullptr;
    // The six faces share one block, one face wide and six high: a face size of 8 gives 48 rows of
    // 32 bytes.
    return new ByteBlockTexture(new ByteBlockUpdater(faceSize, 6 * faceSize, 4 * faceSize, format, m_Calls, false), m_Calls);
}

IGpuTexture* ByteBlockAllocator::Create3D(int, int, int, TextureFormat)
{
    ++m_Calls->otherCreatesAsked;
    return nullptr;
}

Quad GridQuad(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, int gridX, int gridY, const TexelRect& output, const TexelRect& albedo,
              uint64_t instance)
{
    Quad quad;
    quad.corners[0] = c0;
    quad.corners[1] = c1;
    quad.corners[2] = c2;
    quad.corners[3] = c3;
    quad.gridX = gridX;
    quad.gridY = gridY;
    quad.output = output;
    quad.albedo = albedo;
    quad.instance.B = instance;
    return quad;
}

ByteBlockUpdater* OutputOf(const BaseSystem* system, OutputTextureType type)
{
    IGpuTexture* texture = system != nullptr ? system->GetGpuTexture(type) : nullptr;
    // The cast is unchecked, so the texture must come from ByteBlockAllocator. A missing system or
    // texture gives null.
    return texture != nullptr ? static_cast<ByteBlockUpdater*>(texture->GetUpdater()) : nullptr;
}

LoadedSystem::LoadedSystem(const SystemDescription& description) : built(BuildSystem(description)), guid(description.guid)
{
    // The stream copies the bytes, so the temporary vector may end with this statement.
    Geo::MemoryGeoStream coreStream(WriteRadSystemCoreFile(description));
    core = ReadRadSystemCore(&coreStream, 0);
    Geo::MemoryGeoStream workspaceStream(WriteInputWorkspaceFile(description));
    inputWorkspace = ReadInputWorkspace(&workspaceStream, 0);
    Geo::MemoryGeoStream materialStream(WriteMaterialDataFile(description));
    materialData = ReadClusterAlbedoWorkspaceMaterialData(&materialStream, 0);
    // The visibility block as the engine keeps it: the record after the length.
    const std::vector<uint8_t> file = WriteVisibilityFile(description);
    // Leaves out the four bytes of the length prefix; what remains begins with the kit header.
    void* block = Geo::AlignedMalloc(file.size() - 4, 16, "TestVisibility");
    memcpy(block, file.data() + 4, file.size() - 4);
    visibility = static_cast<PrecomputedVisibilityData*>(block);
}

// The visibility block was allocated directly and not by a reader, so it is freed directly, with
// the tag it was allocated under.
LoadedSystem::~LoadedSystem()
{
    DeleteRadSystemCore(core);
    DeleteInputWorkspace(inputWorkspace);
    DeleteClusterAlbedoWorkspaceMaterialData(materialData);
    Geo::AlignedFree(visibility, "TestVisibility");
}

LoadedProbeSet::LoadedProbeSet(const ProbeSetDescription& description)
{
    Geo::MemoryGeoStream stream(WriteProbeSetCoreFile(description));
    core = ReadRadProbeSetCore(&stream, 0);
    for (const Vec3& p : description.positions)
        positions.push_back(Geo::v128{ p.x, p.y, p.z, 0.0f });
}

LoadedProbeSet::~LoadedProbeSet()
{
    DeleteRadProbeSetCore(core);
}

UpdateManagerProperties EngineProperties(IGpuTextureAllocator* allocator, IThreadGroup* group)
{
    UpdateManagerProperties properties;
    // Fields not set below are zero.
    memset(&properties, 0, sizeof(properties));
    properties.m_TextureAllocator = allocator;
    properties.m_IrradianceOutputFormat = 6;
    properties.m_CubemapOutputFormat = 6;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_ProbeShOrder = 4;
    properties.m_ThreadGroup = group;
    properties.m_WorkerThreadAffinity = ~0ull;
    return properties;
}

UpdateManagerWorkerProperties PushedWorkerProperties(float indirectScale, float bounceScale, float temporalThreshold)
{
    UpdateManagerWorkerProperties properties;
    memset(&properties, 0, sizeof(properties));
    properties.m_Revision = 2;
    properties.m_IndirectOutputScale = indirectScale;
    properties.m_BounceScale = bounceScale;
    properties.m_TemporalCoherenceThreshold = temporalThreshold;
    properties.m_ProbeChangeThreshold = 0.2f;
    properties.m_EnvironmentScale = 1.0f;
    // m_Flags[0] stays 0 from the memset.
    properties.m_Flags[1] = properties.m_Flags[2] = properties.m_Flags[3] = 1;
    return properties;
}

PointLight MakePointLight(float x, float y, float z, float r, float g, float b, float range, const InputLightFalloffTable* table)
{
    PointLight light;
    memset(&light, 0, sizeof(light));
    light.m_Type = LightType_Point;
    light.m_Position = Geo::v128{ x, y, z, 1.0f };
    light.m_Colour = Geo::v128{ r, g, b, 1.0f };
    light.m_Range = range;
    // The light keeps the pointer, so the table has to outlive it.
    light.m_FalloffTable = table;
    return light;
}

UpdateLightInfo MakeLightInfo(uint64_t guidWord, const void* record, bool directional)
{
    UpdateLightInfo info = {};
    info.m_Guid.A = 0x11647;
    info.m_Guid.B = guidWord;
    // Stored as a pointer: the light record must stay in place while this information is used.
    info.m_Light = record;
    info.m_First = 0;
    info.m_Second = 1;
    info.m_Visibility = directional ? 1 : 0;
    info.m_Changed = 1;
    return info;
}

ColourBuffers::ColourBuffers(const InputWorkspace* inputWorkspace)
{
    // Both buffers are built inside memory allocated here, with sizes taken from the same input
    // workspace. The destructor frees those blocks.
    albedoMemory = Geo::AlignedMalloc(CalcAlbedoBufferSize(inputWorkspace), 16, "TestAlbedo");
    emissiveMemory = Geo::AlignedMalloc(CalcEmissiveBufferSize(inputWorkspace), 16, "TestEmission");
    albedo = CreateAlbedoBuffer(inputWorkspace, albedoMemory);
    emissive = CreateEmissiveBuffer(inputWorkspace, emissiveMemory);
}

ColourBuffers::~ColourBuffers()
{
    Geo::AlignedFree(albedoMemory, "TestAlbedo");
    Geo::AlignedFree(emissiveMemory, "TestEmission");
}

void ColourBuffers::SetAlbedo(uint32_t cluster, float r, float g, float b)
{
    // Colours are packed as three floats per cluster, so cluster 2 starts at float 6. The index is
    // not checked.
    float* c = albedo->GetColours() + 3 * (size_t)cluster;
    c[0] = r;
    c[1] = g;
    c[2] = b;
}

void ColourBuffers::SetEmission(uint32_t cluster, float r, float g, float b)
{
    float* c = emissive->GetColours() + 3 * (size_t)cluster;
    c[0] = r;
    c[1] = g;
    c[2] = b;
}

// The record points into these buffers and must not be used after they are destroyed.
SystemAlbedoData ColourBuffers::Record() const
{
    SystemAlbedoData data;
    memset(&data, 0, sizeof(data));
    data.m_AlbedoBuffer = albedo;
    data.m_EmissiveBuffer = emissive;
    data.m_Flag = true;
    return data;
}

std::vector<float> FlatEnvironment(int resolution, float r, float g, float b)
{
    std::vector<float> values;
    // One texel of four floats for each position on six faces: a resolution of 8 gives 384 texels
    // and 1536 floats.
    for (int i = 0; i < 6 * resolution * resolution; ++i)
    {
        values.push_back(r);
        values.push_back(g);
        values.push_back(b);
        values.push_back(1.0f);
    }
    return values;
}
} // namespace TestData
} // namespace Enlighten

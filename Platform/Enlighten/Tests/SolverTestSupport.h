#pragma once
// Test doubles of what the engine gives the update manager: thread groups (one
// that runs every task record on the calling thread, one with a thread per
// record) and texture adapters over plain byte blocks that count their calls;
// and kit objects loaded from described systems and probe sets.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Enlighten/Enlighten.h"
#include "Platform/Enlighten/Tests/GIDataWriter.h"

namespace Enlighten
{
namespace TestData
{
// What a test group was asked, kept outside the group (the kit releases it).
struct ThreadGroupCalls
{
    int init = 0;
    int shutdown = 0;
    int release = 0;
    std::vector<std::wstring> phases;
    std::vector<int> recordCounts;
    std::vector<std::string> order; // "Init", "Run", "Shutdown", "Release"
};

// Runs the tasks of one record: its worker's chunks until none is left or the
// stop check answers true.
void RunTaskRecord(const TaskProcessor& task);

// Runs every record on the calling thread, in order. Made with new; Release
// deletes it.
class CallingThreadGroup : public IThreadGroup
{
public:
    CallingThreadGroup(int threads, ThreadGroupCalls* calls) : m_Threads(threads), m_Calls(calls) {}
    void Release() override;
    void Init() override;
    void Shutdown() override;
    int GetNumThreads() const override { return m_Threads; }
    void Run(TaskProcessor* tasks, const wchar_t* phaseName) override;

protected:
    int m_Threads;
    ThreadGroupCalls* m_Calls;
};

// Runs record i on a thread of its own and joins them all.
class ThreadedGroup : public CallingThreadGroup
{
public:
    using CallingThreadGroup::CallingThreadGroup;
    void Run(TaskProcessor* tasks, const wchar_t* phaseName) override;
};

// Counted from the solver's threads as well.
struct TextureCalls
{
    std::atomic<int> created{ 0 };
    std::atomic<int> cubeMapsAsked{ 0 };
    std::atomic<int> otherCreatesAsked{ 0 };
    std::atomic<int> released{ 0 };
    std::atomic<int> updates{ 0 };
    std::atomic<int> subSectionUpdates{ 0 };
    std::atomic<int> pointerQueries{ 0 };
    std::atomic<int> formatQueries{ 0 };
    std::vector<int> createdFormats; // made on the caller's thread
};

// CPU memory of rowPitch × height bytes, zeroed.
class ByteBlockUpdater : public IGpuTextureUpdater
{
public:
    ByteBlockUpdater(int width, int height, int rowPitch, TextureFormat format, TextureCalls* calls, bool nullMemory);
    void Release() override;
    void* GetCpuAccessiblePointer(int face) override;
    int GetRowPitch() const override { return m_RowPitch; }
    int GetSlicePitch() const override { return 0; }
    int GetNumMipLevels() const override { return 1; }
    void Update() override;
    void Update(const TextureSubSection& section) override;
    bool IsFormat(TextureFormat format) const override;

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    std::vector<uint8_t>& GetBytes() { return m_Bytes; }
    // The texel's four bytes.
    const uint8_t* Texel(int x, int y) const { return m_Bytes.data() + (size_t)y * m_RowPitch + 4 * (size_t)x; }

private:
    int m_Width, m_Height, m_RowPitch;
    TextureFormat m_Format;
    TextureCalls* m_Calls;
    bool m_NullMemory;
    std::vector<uint8_t> m_Bytes;
};

class ByteBlockTexture : public IGpuTexture
{
public:
    ByteBlockTexture(IGpuTextureUpdater* updater, TextureCalls* calls) : m_Updater(updater), m_Calls(calls) {}
    void Release() override;
    IGpuTextureUpdater* GetUpdater() override { return m_Updater; }

private:
    IGpuTextureUpdater* m_Updater;
    TextureCalls* m_Calls;
};

// Makes byte-block textures for Create; the others answer null, as the
// engine's do. Options change what the textures claim.
class ByteBlockAllocator : public IGpuTextureAllocator
{
public:
    explicit ByteBlockAllocator(TextureCalls* calls) : m_Calls(calls) {}
    IGpuTexture* CreateRenderable(int width, int height, TextureFormat format) override;
    IGpuTexture* Create(int width, int height, TextureFormat format) override;
    IGpuTexture* CreateCubeMap(int faceSize, TextureFormat format) override;
    IGpuTexture* Create3D(int width, int height, int depth, TextureFormat format) override;

    int extraPitch = 0;                       // bytes added to 4 × width
    TextureFormat claimedFormat = TextureFormat_RGBM8;
    bool nullMemory = false;
    bool answerCubeMaps = false;

private:
    TextureCalls* m_Calls;
};

// A quad of gridX × gridY clusters over the given output and albedo texels.
Quad GridQuad(const Vec3& c0, const Vec3& c1, const Vec3& c2, const Vec3& c3, int gridX, int gridY, const TexelRect& output, const TexelRect& albedo,
              uint64_t instance = 0);

// The byte-block updater behind a system's output, or null.
ByteBlockUpdater* OutputOf(const BaseSystem* system, OutputTextureType type);

// A system's kit objects read from the writer's files; deleted with it.
class LoadedSystem
{
public:
    explicit LoadedSystem(const SystemDescription& description);
    ~LoadedSystem();
    LoadedSystem(const LoadedSystem&) = delete;
    LoadedSystem& operator=(const LoadedSystem&) = delete;

    RadSystemCore* core = nullptr;
    InputWorkspace* inputWorkspace = nullptr;
    PrecomputedVisibilityData* visibility = nullptr;
    ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    BuiltSystem built;
    Geo::GeoGuid guid;
};

class LoadedProbeSet
{
public:
    explicit LoadedProbeSet(const ProbeSetDescription& description);
    ~LoadedProbeSet();
    LoadedProbeSet(const LoadedProbeSet&) = delete;
    LoadedProbeSet& operator=(const LoadedProbeSet&) = delete;

    RadProbeSetCore* core = nullptr;
    std::vector<Geo::v128> positions;
};

// Properties as the engine fills them, with the given allocator and group.
UpdateManagerProperties EngineProperties(IGpuTextureAllocator* allocator, IThreadGroup* group);
// Worker properties as the engine pushes them.
UpdateManagerWorkerProperties PushedWorkerProperties(float indirectScale, float bounceScale, float temporalThreshold);

// A point light record as the engine fills one.
PointLight MakePointLight(float x, float y, float z, float r, float g, float b, float range, const InputLightFalloffTable* table);
UpdateLightInfo MakeLightInfo(uint64_t guidWord, const void* record, bool directional);

// Per-cluster colour buffers filled with one colour.
struct ColourBuffers
{
    explicit ColourBuffers(const InputWorkspace* inputWorkspace);
    ~ColourBuffers();
    ColourBuffers(const ColourBuffers&) = delete;
    ColourBuffers& operator=(const ColourBuffers&) = delete;
    void SetAlbedo(uint32_t cluster, float r, float g, float b);
    void SetEmission(uint32_t cluster, float r, float g, float b);
    SystemAlbedoData Record() const;

    void* albedoMemory = nullptr;
    void* emissiveMemory = nullptr;
    AlbedoBuffer* albedo = nullptr;
    EmissiveBuffer* emissive = nullptr;
};

// 6 × resolution² texels of one colour (alpha 1).
std::vector<float> FlatEnvironment(int resolution, float r, float g, float b);
} // namespace TestData
} // namespace Enlighten

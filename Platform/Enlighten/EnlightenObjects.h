#pragma once
// The solver's objects: systems (the engine derives its own from CpuSystem),
// probe sets and cube maps, and the input lighting buffer of a system.

#include <atomic>

#include "Platform/Enlighten/EnlightenDebug.h"
#include "Platform/Enlighten/EnlightenRecords.h"

namespace Enlighten
{
// Linear RGB light per input point of a system, after a fixed header.
class InputLightingBuffer
{
public:
    static size_t CalcSize(uint32_t pointCount) { return sizeof(InputLightingBuffer) + 12 * (size_t)pointCount; }
    // True when the last solve left the buffer bit for bit as the one before.
    bool IsStatic() const { return m_Static != 0; }
    uint32_t GetPointCount() const { return m_PointCount; }
    const Geo::GeoGuid& GetSystemGuid() const { return m_SystemGuid; }
    const float* GetColours() const { return reinterpret_cast<const float*>(this + 1); }
    float* GetColours() { return reinterpret_cast<float*>(this + 1); }

    uint32_t m_Magic;
    uint32_t m_PointCount;
    uint32_t m_Static;
    uint32_t m_Reserved;
    Geo::GeoGuid m_SystemGuid;
};
static_assert(sizeof(InputLightingBuffer) == 32, "the buffer header is 32 bytes");

// Lights the debug point of the given index with the buffer's colour of that
// point; false when the buffer is not the workspace's or the index is outside.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* inputWorkspace, const InputLightingBuffer* buffer, InputWorkspaceDebugPoint* point, int index);

// Per-cluster working data of a system's solve (see README.md).
struct SystemSolveState;

// The base of every system. Virtual slots in this order: Release, the two
// destructors, AllocateSolutionSpaces, AllocateSolutionSpace, IsStatic, ...,
// UpdateGpuTexture, ..., FreeTransparencyBuffer.
class BaseSystem
{
public:
    // Destroys the system and frees it with the description systems are
    // allocated under ("AtlasedSystem").
    virtual void Release();
    virtual ~BaseSystem();
    // AllocateSolutionSpace for the irradiance and directional outputs, format 6.
    virtual void AllocateSolutionSpaces(IGpuTextureAllocator* allocator);
    virtual bool AllocateSolutionSpace(IGpuTextureAllocator* allocator, OutputTextureType type, TextureFormat format);
    virtual bool IsStatic() const;
    virtual void DisableUpdatesAndFreeMemory();
    virtual void RemoveLightBankBuffer(int bank);
    virtual void SetGpuTexture(OutputTextureType type, IGpuTexture* texture);
    virtual void* GetOutputPointer(OutputTextureType type);
    virtual int GetOutputPitchInBytes(OutputTextureType type) const;
    virtual void MarkUpdate(OutputTextureType type);
    virtual bool AllocateCpuVisibilityData();
    virtual void FreeCpuVisibilityData();
    virtual void CacheSystemOutputInfo();
    virtual int64_t GetTextureUpdateTicks() const;
    virtual void SetAlbedoData(const SystemAlbedoData& data);
    virtual void SetUpdateCounter(int counter);
    virtual bool AllocateAlbedoHandler();
    virtual bool AllocatePersistentDataBuffers();
    virtual void UpdateGpuTexture();
    virtual bool IsUpdatePending() const;
    virtual void SetDirectionalVisibility(bool enabled);
    virtual bool AllocateInputLightingBuffers();
    virtual bool InitStaticSystem();
    virtual InputLightingBuffer* GetInputLightingBuffer();
    virtual const InputLightingBuffer* GetInputLightingBuffer() const;
    virtual void* GetLightBankBuffers();
    virtual bool AllocateProbeBounceWorkspace();
    virtual void FreeProbeBounceBuffer();
    virtual bool AllocateTransparencyBuffers();
    virtual void FreeTransparencyBuffer();

    // The environment whose light reaches the system.
    void SetEmissiveEnvironment(const Geo::GeoGuid& environment);
    const Geo::GeoGuid& GetEmissiveEnvironment() const { return m_EnvironmentGuid; }
    int GetUpdateCounter() const { return m_UpdateCounter.load(); }
    const Geo::GeoGuid& GetSystemGuid() const { return m_Guid; }
    const RadSystemCore* GetRadSystemCore() const { return m_Core; }
    const InputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }
    IGpuTexture* GetGpuTexture(OutputTextureType type) const { return (unsigned)type < OutputTextureType_Count ? m_GpuTextures[type] : nullptr; }
    bool IsOutputUpdatePending(OutputTextureType type) const { return (unsigned)type < OutputTextureType_Count && m_UpdatePending[type]; }
    // Whether the solver writes the directional output (SetDirectionalVisibility).
    bool IsDirectionalVisible() const { return m_DirectionalVisibility; }

    // Set by the update manager right after the system was made, before
    // AllocateSolutionSpaces; false when a working block cannot be had.
    bool AttachPrecomputedData(const RadSystemCore* core, const InputWorkspace* inputWorkspace, const float* visibility);
    SystemSolveState* GetSolveState() { return m_Solve; }
    const SystemSolveState* GetSolveState() const { return m_Solve; }
    // Any input changed: a system that stopped solving solves again.
    void NoteInputChanged();

protected:
    BaseSystem();
    Geo::GeoGuid m_Guid;
    const RadSystemCore* m_Core = nullptr;
    const InputWorkspace* m_InputWorkspace = nullptr;
    IGpuTexture* m_GpuTextures[OutputTextureType_Count];
    bool m_UpdatePending[OutputTextureType_Count];

private:
    void FreeWorkingData();
    Geo::GeoGuid m_EnvironmentGuid;
    std::atomic<int> m_UpdateCounter;
    std::atomic<int64_t> m_UpdateTicks;
    bool m_DirectionalVisibility = true;
    InputLightingBuffer* m_InputLighting = nullptr;
    SystemSolveState* m_Solve = nullptr;
};

class CpuSystemCommon : public BaseSystem
{
protected:
    CpuSystemCommon() = default;
};

class CpuSystem : public CpuSystemCommon
{
public:
    explicit CpuSystem(int precisionHint = 0);
    ~CpuSystem() override;
    int GetPrecisionHint() const { return m_PrecisionHint; }

private:
    int m_PrecisionHint;
};

// A set of probes the solver interpolates from the systems' light.
class BaseProbeSet
{
public:
    virtual void Release();
    virtual ~BaseProbeSet();
    // Whether the solver wrote new coefficients since the last call; clears it.
    bool GetAndClearUpdated() { return m_Updated.exchange(false); }
    void SetEmissiveEnvironment(const Geo::GeoGuid& environment) { m_EnvironmentGuid = environment; }
    const Geo::GeoGuid& GetEmissiveEnvironment() const { return m_EnvironmentGuid; }
    const Geo::GeoGuid& GetGuid() const { return m_Core->header.guid; }
    const RadProbeSetCore* GetCore() const { return m_Core; }
    const Geo::v128* GetPositions() const { return m_Positions; }
    float* GetOutput() const { return m_Output; }
    void MarkUpdated() { m_Updated.store(true); }

    // Null when the positions cannot be copied.
    static BaseProbeSet* Create(const RadProbeSetCore* core, const Geo::v128* positions, float* output);

private:
    BaseProbeSet() = default;
    const RadProbeSetCore* m_Core = nullptr;
    Geo::v128* m_Positions = nullptr;
    float* m_Output = nullptr;
    Geo::GeoGuid m_EnvironmentGuid;
    std::atomic<bool> m_Updated{ false };
};

class BaseCubeMap
{
public:
    virtual void Release();
    virtual ~BaseCubeMap();
    void SetEmissiveEnvironment(const Geo::GeoGuid& environment) { m_EnvironmentGuid = environment; }
    const Geo::GeoGuid& GetEmissiveEnvironment() const { return m_EnvironmentGuid; }
    const Geo::GeoGuid& GetGuid() const { return m_Core->header.guid; }
    // Null when the allocator gave none; the solver writes nothing into it.
    IGpuTexture* GetGpuTexture() const { return m_Texture; }
    const Geo::Matrix& GetTransform() const { return m_Transform; }

    static BaseCubeMap* Create(const RadCubeMapCore* core, IGpuTexture* texture, const Geo::Matrix& transform);

private:
    BaseCubeMap() = default;
    const RadCubeMapCore* m_Core = nullptr;
    IGpuTexture* m_Texture = nullptr;
    Geo::Matrix m_Transform;
    Geo::GeoGuid m_EnvironmentGuid;
};
} // namespace Enlighten

/*
 * Manages the lifetime and state of the runtime objects: systems, their solve state and input
 * lighting, probe sets and cube maps. A system is attached to its precomputed data first, which
 * allocates the working memory, and then gets its output textures. Albedo and emission are copied
 * into the solve state, and each change of input moves an update counter of 0 back to -1. Outputs
 * that were marked as written are passed to their texture updaters by UpdateGpuTexture. The
 * precomputed objects are only pointed to and must outlive their users, while textures handed over
 * are released here.
 */
#include "Platform/Enlighten/EnlightenSolve.h"

#include <cstring>

namespace Enlighten
{
namespace
{
// Each block is freed with the same tag it was allocated with, so these constants keep the two
// calls in step.
const char* const kSystemTag = "AtlasedSystem";
const char* const kSolveTag = "CpuSystemSolve";
const char* const kInputLightingTag = "InputLightingBuffer";
const uint32_t kInputLightingMagic = 0x42494C49; // "ILIB"

// Rounds up to a multiple of 16, so that each array in the solve block starts 16-aligned: 60
// becomes 64, and 64 stays 64.
size_t SolveRound(size_t value)
{
    return (value + 15) & ~static_cast<size_t>(15);
}
} // namespace

// The index is not compared with the point count here; the colour is copied only once
// GetInputWorkspaceDebugPoint has accepted the index. Equal point counts make an index into the
// workspace fit the lighting buffer too.
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* inputWorkspace, const InputLightingBuffer* buffer, InputWorkspaceDebugPoint* point, int index)
{
    if (buffer == nullptr || buffer->m_Magic != kInputLightingMagic || inputWorkspace == nullptr ||
        buffer->m_PointCount != inputWorkspace->pointCount || !GetInputWorkspaceDebugPoint(inputWorkspace, point, index))
        return false;
    memcpy(point->litColour, buffer->GetColours() + 3 * (size_t)index, sizeof(point->litColour));
    return true;
}

// Puts the state and all its arrays into one block, so a single free releases everything. Core and
// input workspace must not be null, and visibility must hold one float per cluster.
SystemSolveState* SystemSolveState::Create(const RadSystemCore* core, const InputWorkspace* inputWorkspace, const float* visibility)
{
    const size_t C = core->clusterCount, N = inputWorkspace->pointCount;
    const size_t texels = (size_t)core->outputWidth * core->outputHeight;
    const size_t header = SolveRound(sizeof(SystemSolveState));
    const size_t colours = SolveRound(12 * C);
    // This sum must list the same sizes as the pointer steps below; an array added to only one of
    // them would run past the block or overlap its neighbour. With 5 clusters a colour array takes
    // 64 bytes, the seven together 448.
    const size_t total = header + 7 * colours + SolveRound(4 * C) + SolveRound(12 * N) + SolveRound(4 * C) + SolveRound(8 * C) + SolveRound(12 * (size_t)core->transferCount) + SolveRound(4 * texels);
    uint8_t* block = static_cast<uint8_t*>(Geo::AlignedMalloc(total, 16, kSolveTag));
    if (block == nullptr)
        return nullptr;
    // The zero fill is the initial state: no constructor runs, the point counts below are
    // incremented from zero, and light and radiance start black.
    memset(block, 0, total);
    SystemSolveState* state = reinterpret_cast<SystemSolveState*>(block);
    uint8_t* at = block + header;
    float** arrays[7] = { &state->albedo, &state->emission, &state->direct, &state->bounce, &state->irradiance, &state->nextIrradiance, &state->directionSums };
    for (float** array : arrays)
    {
        *array = reinterpret_cast<float*>(at);
        at += colours;
    }
    state->visibility = reinterpret_cast<float*>(at);
    at += SolveRound(4 * C);
    state->pointLight = reinterpret_cast<float*>(at);
    at += SolveRound(12 * N);
    state->clusterPoints = reinterpret_cast<uint32_t*>(at);
    at += SolveRound(4 * C);
    state->clusterBytes = at;
    at += SolveRound(8 * C);
    state->transferDirections = reinterpret_cast<float*>(at);
    at += SolveRound(12 * (size_t)core->transferCount);
    state->outputScratch = at;
    state->clusterCount = (uint32_t)C;
    state->pointCount = (uint32_t)N;
    state->outputWidth = core->outputWidth;
    state->outputHeight = core->outputHeight;
    for (size_t c = 0; c < C; ++c)
    {
        // Copying the bytes avoids relying on the caller's block being aligned for float.
        float v;
        memcpy(&v, visibility + c, 4);
        state->visibility[c] = SolverFiniteOrZero(v);
    }
    // Counts the input points of each cluster: points in clusters 0, 2 and 2 give 1, 0, 2. Cluster
    // indices are used unchecked, so they must be below clusterCount.
    for (size_t i = 0; i < N; ++i)
        ++state->clusterPoints[inputWorkspace->points[i].cluster];
    for (uint32_t t = 0; t < core->transferCount; ++t)
    {
        // The direction runs from the receiver's centre to the sender's, so a receiver at the
        // origin and a sender at (0, 3, 4) give (0, 0.6, 0.8).
        const float* to = core->clusters[core->transfers[t].sender].centre;
        const float* from = core->clusters[core->transfers[t].receiver].centre;
        float* direction = state->transferDirections + 3 * (size_t)t;
        for (int k = 0; k < 3; ++k)
            direction[k] = to[k] - from[k];
        const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
        // Coincident centres have no direction and get a zero vector instead of a division by
        // zero.
        for (int k = 0; k < 3; ++k)
            direction[k] = length > 0.0f ? direction[k] / length : 0.0f;
    }
    return state;
}

void SystemSolveState::Destroy(SystemSolveState* state)
{
    Geo::AlignedFree(state, kSolveTag);
}

// Drops the accumulated light only; albedo, emission, visibility and the transfer directions stay,
// so a solve can start over without attaching again.
void SystemSolveState::ClearRadiance()
{
    memset(bounce, 0, 12 * (size_t)clusterCount);
    memset(irradiance, 0, 12 * (size_t)clusterCount);
    memset(nextIrradiance, 0, 12 * (size_t)clusterCount);
}

BaseSystem::BaseSystem() : m_UpdateCounter(-1), m_UpdateTicks(0)
{
    for (int i = 0; i < OutputTextureType_Count; ++i)
    {
        m_GpuTextures[i] = nullptr;
        m_UpdatePending[i] = false;
    }
}

BaseSystem::~BaseSystem()
{
    for (int i = 0; i < OutputTextureType_Count; ++i)
    {
        m_UpdatePending[i] = false;
        if (m_GpuTextures[i] != nullptr)
            m_GpuTextures[i]->Release();
        m_GpuTextures[i] = nullptr;
    }
    FreeWorkingData();
}

// The object's memory goes back through AlignedFree and not delete, so the destructor is called by
// hand first. The pointer is dead after this call.
void BaseSystem::Release()
{
    this->~BaseSystem();
    Geo::AlignedFree(this, kSystemTag);
}

// Clearing the pointers lets this run again, as it does when the destructor follows
// DisableUpdatesAndFreeMemory, without freeing a block twice.
void BaseSystem::FreeWorkingData()
{
    SystemSolveState::Destroy(m_Solve);
    m_Solve = nullptr;
    Geo::AlignedFree(m_InputLighting, kInputLightingTag);
    m_InputLighting = nullptr;
}

// The order matters: the GUID is set before the lighting buffer that is stamped with it, and the
// solve state before the last two steps, which only test for it. After a failure, whatever was
// allocated stays until FreeWorkingData.
bool BaseSystem::AttachPrecomputedData(const RadSystemCore* core, const InputWorkspace* inputWorkspace, const float* visibility)
{
    m_Core = core;
    m_InputWorkspace = inputWorkspace;
    m_Guid = core->header.guid;
    m_Solve = SystemSolveState::Create(core, inputWorkspace, visibility);
    return m_Solve != nullptr && AllocateInputLightingBuffers() && AllocatePersistentDataBuffers() && AllocateAlbedoHandler();
}

// Both results are dropped, so a texture that could not be created shows only as a null slot. Call
// this after attaching, since the size comes from the core.
void BaseSystem::AllocateSolutionSpaces(IGpuTextureAllocator* allocator)
{
    AllocateSolutionSpace(allocator, OutputTextureType_Irradiance, TextureFormat_RGBM8);
    AllocateSolutionSpace(allocator, OutputTextureType_Directional, TextureFormat_RGBM8);
}

bool BaseSystem::AllocateSolutionSpace(IGpuTextureAllocator* allocator, OutputTextureType type, TextureFormat format)
{
    // The unsigned cast rejects negative types with the same comparison, as -1 becomes 4294967295.
    if (allocator == nullptr || m_Core == nullptr || (unsigned)type >= OutputTextureType_Count)
        return false;
    IGpuTexture* texture = allocator->Create((int)m_Core->outputWidth, (int)m_Core->outputHeight, format);
    // A failed creation is stored as well: the slot becomes null and the texture it held before is
    // released.
    SetGpuTexture(type, texture);
    return texture != nullptr;
}

// A system without a lighting buffer, such as one whose memory was freed, counts as static.
bool BaseSystem::IsStatic() const
{
    return m_InputLighting == nullptr || m_InputLighting->IsStatic();
}

// The output textures are kept, so the last result stays available after the working memory is
// gone. SetAlbedoData then returns early and leaves the counter at 0.
void BaseSystem::DisableUpdatesAndFreeMemory()
{
    m_UpdateCounter.store(0);
    FreeWorkingData();
}

void BaseSystem::RemoveLightBankBuffer(int)
{
    // No light banks: every light reaches every system.
}

void BaseSystem::SetGpuTexture(OutputTextureType type, IGpuTexture* texture)
{
    if ((unsigned)type >= OutputTextureType_Count)
        return;
    // The slot owns its texture. Setting the same pointer again must not release it, or the slot
    // would keep a released texture.
    if (m_GpuTextures[type] != nullptr && m_GpuTextures[type] != texture)
        m_GpuTextures[type]->Release();
    m_GpuTextures[type] = texture;
}

// Gives null when the slot, its updater or the updater's memory is missing, so callers must test
// the result before writing.
void* BaseSystem::GetOutputPointer(OutputTextureType type)
{
    IGpuTexture* texture = GetGpuTexture(type);
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
    return updater != nullptr ? updater->GetCpuAccessiblePointer(0) : nullptr;
}

int BaseSystem::GetOutputPitchInBytes(OutputTextureType type) const
{
    IGpuTexture* texture = GetGpuTexture(type);
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
    return updater != nullptr ? updater->GetRowPitch() : 0;
}

// The tick count is shared by all output types and does not go back: marking two types after one
// solve adds 2.
void BaseSystem::MarkUpdate(OutputTextureType type)
{
    if ((unsigned)type >= OutputTextureType_Count)
        return;
    m_UpdatePending[type] = true;
    m_UpdateTicks.fetch_add(1);
}

bool BaseSystem::AllocateCpuVisibilityData()
{
    // The visibility block stays the caller's; its values are copied on attach.
    return m_Solve != nullptr;
}

void BaseSystem::FreeCpuVisibilityData()
{
}

void BaseSystem::CacheSystemOutputInfo()
{
    // Pointers and pitches are asked of the updaters at every solve.
}

int64_t BaseSystem::GetTextureUpdateTicks() const
{
    return m_UpdateTicks.load();
}

// Either buffer may be null, which keeps the earlier values. The colours are copied, so the caller
// may change or free the buffers afterwards.
void BaseSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    if (m_Solve == nullptr)
        return;
    const uint32_t C = m_Solve->clusterCount;
    // Buffers of another cluster count are ignored.
    if (data.m_AlbedoBuffer != nullptr && data.m_AlbedoBuffer->clusterCount == C)
        for (uint32_t i = 0; i < 3 * C; ++i)
            m_Solve->albedo[i] = SolverFiniteOrZero(data.m_AlbedoBuffer->GetColours()[i]);
    if (data.m_EmissiveBuffer != nullptr && data.m_EmissiveBuffer->clusterCount == C)
        for (uint32_t i = 0; i < 3 * C; ++i)
            m_Solve->emission[i] = SolverFiniteOrZero(data.m_EmissiveBuffer->GetColours()[i]);
    // Reached even when neither buffer was taken.
    NoteInputChanged();
}

void BaseSystem::SetUpdateCounter(int counter)
{
    m_UpdateCounter.store(counter);
}

bool BaseSystem::AllocateAlbedoHandler()
{
    // Albedo and emission live in the solve block.
    return m_Solve != nullptr;
}

// Allocates nothing; it reports whether the solve block exists.
bool BaseSystem::AllocatePersistentDataBuffers()
{
    return m_Solve != nullptr;
}

void BaseSystem::UpdateGpuTexture()
{
    for (int i = 0; i < OutputTextureType_Count; ++i)
    {
        if (!m_UpdatePending[i])
            continue;
        // A slot without a texture or updater still has its flag cleared below, otherwise
        // IsUpdatePending would stay true for an output that cannot be updated.
        IGpuTextureUpdater* updater = m_GpuTextures[i] != nullptr ? m_GpuTextures[i]->GetUpdater() : nullptr;
        if (updater != nullptr)
            updater->Update();
        m_UpdatePending[i] = false;
    }
}

bool BaseSystem::IsUpdatePending() const
{
    for (bool pending : m_UpdatePending)
        if (pending)
            return true;
    return false;
}

void BaseSystem::SetDirectionalVisibility(bool enabled)
{
    m_DirectionalVisibility = enabled;
}

// A buffer that already exists is kept with its contents, so repeated calls are harmless.
bool BaseSystem::AllocateInputLightingBuffers()
{
    if (m_InputLighting != nullptr)
        return true;
    if (m_InputWorkspace == nullptr)
        return false;
    const size_t size = InputLightingBuffer::CalcSize(m_InputWorkspace->pointCount);
    void* memory = Geo::AlignedMalloc(size, 16, kInputLightingTag);
    if (memory == nullptr)
        return false;
    memset(memory, 0, size);
    m_InputLighting = static_cast<InputLightingBuffer*>(memory);
    m_InputLighting->m_Magic = kInputLightingMagic;
    // GetInputWorkspaceLitDebugPoint compares this count and the magic before it reads a colour.
    m_InputLighting->m_PointCount = m_InputWorkspace->pointCount;
    m_InputLighting->m_SystemGuid = m_Guid;
    return true;
}

// Fails before attaching and after the working memory was freed, as there is no solve state to
// clear.
bool BaseSystem::InitStaticSystem()
{
    if (m_Solve == nullptr)
        return false;
    m_Solve->ClearRadiance();
    return true;
}

InputLightingBuffer* BaseSystem::GetInputLightingBuffer()
{
    return m_InputLighting;
}

const InputLightingBuffer* BaseSystem::GetInputLightingBuffer() const
{
    return m_InputLighting;
}

void* BaseSystem::GetLightBankBuffers()
{
    return nullptr;
}

bool BaseSystem::AllocateProbeBounceWorkspace()
{
    // Probes do not feed light back into the systems.
    return false;
}

void BaseSystem::FreeProbeBounceBuffer()
{
}

bool BaseSystem::AllocateTransparencyBuffers()
{
    // Every cluster is opaque.
    return false;
}

void BaseSystem::FreeTransparencyBuffer()
{
}

// The GUID is not compared with the old one, so setting the same environment again also counts as
// a change.
void BaseSystem::SetEmissiveEnvironment(const Geo::GeoGuid& environment)
{
    m_EnvironmentGuid = environment;
    NoteInputChanged();
}

// Only a counter of 0 becomes -1; a count of 5 stays 5. The exchange is one atomic step, so a
// value stored by another thread in between is not overwritten.
void BaseSystem::NoteInputChanged()
{
    int expected = 0;
    m_UpdateCounter.compare_exchange_strong(expected, -1);
}

CpuSystem::CpuSystem(int precisionHint) : m_PrecisionHint(precisionHint)
{
}

CpuSystem::~CpuSystem()
{
}

// The positions are copied, while the core and the output array are only pointed to and must stay
// valid as long as the probe set.
BaseProbeSet* BaseProbeSet::Create(const RadProbeSetCore* core, const Geo::v128* positions, float* output)
{
    void* memory = Geo::AlignedMalloc(sizeof(BaseProbeSet), 16, "BaseProbeSet");
    if (memory == nullptr)
        return nullptr;
    BaseProbeSet* probeSet = new (memory) BaseProbeSet();
    probeSet->m_Core = core;
    probeSet->m_Output = output;
    const size_t bytes = sizeof(Geo::v128) * (size_t)core->probeCount;
    // An empty set still gets 16 bytes, so a null pointer here means only that the allocation
    // failed.
    probeSet->m_Positions = static_cast<Geo::v128*>(Geo::AlignedMalloc(bytes == 0 ? 16 : bytes, 16, "BaseProbeSetPositions"));
    if (probeSet->m_Positions == nullptr)
    {
        // Release also works on this half-built set, whose positions pointer is null.
        probeSet->Release();
        return nullptr;
    }
    if (bytes != 0)
        memcpy(probeSet->m_Positions, positions, bytes);
    return probeSet;
}

BaseProbeSet::~BaseProbeSet()
{
    Geo::AlignedFree(m_Positions, "BaseProbeSetPositions");
}

void BaseProbeSet::Release()
{
    this->~BaseProbeSet();
    Geo::AlignedFree(this, "BaseProbeSet");
}

// Takes over the texture even on failure, so the caller must not release it after a null result.
// The texture may itself be null.
BaseCubeMap* BaseCubeMap::Create(const RadCubeMapCore* core, IGpuTexture* texture, const Geo::Matrix& transform)
{
    void* memory = Geo::AlignedMalloc(sizeof(BaseCubeMap), 16, "BaseCubeMap");
    if (memory == nullptr)
    {
        if (texture != nullptr)
            texture->Release();
        return nullptr;
    }
    BaseCubeMap* cubeMap = new (memory) BaseCubeMap();
    cubeMap->m_Core = core;
    cubeMap->m_Texture = texture;
    cubeMap->m_Transform = transform;
    return cubeMap;
}

BaseCubeMap::~BaseCubeMap()
{
    if (m_Texture != nullptr)
        m_Texture->Release();
    m_Texture = nullptr;
}

void BaseCubeMap::Release()
{
    this->~BaseCubeMap();
    Geo::AlignedFree(this, "BaseCubeMap");
}
} // namespace Enlighten

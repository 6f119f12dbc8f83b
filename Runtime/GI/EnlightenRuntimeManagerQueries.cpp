// Read-only queries of the GI runtime: debug textures of a system's inputs and
// outputs, its lit input points and its input lighting.
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Textures/Texture2D.h"

// Answers questions about a loaded system by reading its precomputed data and, for lighting, a
// copy of the solver's buffer. A system is named by its input hash, which as a GUID leads through
// m_GuidToHash to the hash its data is stored under. CreateRuntimeTexture asks for the size first,
// then takes pixels from the output atlas or from GetRuntimeTextureData, and stitches terrain
// chunks together. Lit points go through CopyInputLighting, which flushes the solver's commands,
// so those queries are not free of cost.
static const char* const kInputBufferDescription = "inputBuffer";

// Returns null for a system the solver has not been given, even if the data manager holds its
// data, because the GUID is entered in m_GuidToHash only when a system is added.
const SystemCoreData* EnlightenRuntimeManager::FindSystemDataByInputHash(const Hash128& inputSystemHash) const
{
    auto loaded = m_GuidToHash.find(Hash128ToGuid(inputSystemHash));
    return loaded != m_GuidToHash.end() ? m_RadiosityDataManager.GetSystemData(loaded->second) : nullptr;
}

bool EnlightenRuntimeManager::GetRuntimeTextureSize(const Hash128& inputSystemHash, int kind, int& width, int& height) const
{
    // Kind 0 is sized like kind 3. Only this local copy changes, so the caller still sees 0 and
    // can treat the two differently.
    if (kind == 0)
        kind = 3;
    if (kind == 3 || kind == 4 || kind == 1 || kind == 2)
    {
        const SystemCoreData* data = FindSystemDataByInputHash(inputSystemHash);
        if (data == nullptr || data->radSystemCore == nullptr)
            return false;
        if (kind == 3 || kind == 4)
        {
            width = (int)Enlighten::GetOutputWidth(data->radSystemCore);
            height = (int)Enlighten::GetOutputHeight(data->radSystemCore);
            return true;
        }
        // Both kinds use the albedo size, but the texture actually asked for must exist.
        if ((kind == 1 ? data->GetAlbedoTextureData() : data->GetEmissiveTextureData()) == nullptr)
            return false;
        return data->GetAlbedoSize(width, height);
    }
    if (kind == 7)
    {
        const int n = GetNumLitDusterPoints(inputSystemHash);
        if (n < 1)
            return false;
        // Lays the points out in a near square with room for them all. For 10 points the width is
        // 3 and the height 10 / 3 + 1 = 4, which gives 12 texels; for 9 points it is also 3 by 4,
        // with the last row spare.
        width = std::max((int)std::sqrt((double)n), 1);
        height = (int)(n / width + 1);
        return true;
    }
    return false;
}

// Fills at most count texels and handles only kinds 1, 2 and 7. Kinds 0, 3 and 4 return false here
// because CreateRuntimeTexture reads them from the atlas.
bool EnlightenRuntimeManager::GetRuntimeTextureData(const Hash128& inputSystemHash, int kind, ColorRGBA32* colours, int count)
{
    if (kind == 7)
    {
        dynamic_array<EnlightenDebugPoint> points(kMemTempAlloc);
        if (!GetLitDusterPoints(inputSystemHash, points))
            return false;
        // Clears the whole target first, since the rectangle has more texels than there are points
        // and the spare ones would otherwise keep old contents.
        for (int i = 0; i < count; ++i)
            colours[i] = ColorRGBA32(0, 0, 0, 0);
        for (size_t i = 0; i < points.size() && (int)i < count; ++i)
        {
            const ColorRGBAf& c = points[i].litColour;
            colours[i] = ColorRGBA32(ChannelToByte(c.r), ChannelToByte(c.g), ChannelToByte(c.b), ChannelToByte(c.a));
        }
        return true;
    }
    if (kind != 1 && kind != 2)
        return false;
    const SystemCoreData* data = FindSystemDataByInputHash(inputSystemHash);
    if (data == nullptr || data->radSystemCore == nullptr)
        return false;
    const uint8_t* texture = kind == 1 ? data->GetAlbedoTextureData() : data->GetEmissiveTextureData();
    if (texture == nullptr)
        return false;
    int width = 0, height = 0;
    if (!Enlighten::GetTextureSize(data->radSystemCore, Enlighten::TextureResolutionScale_Full, width, height))
        return false;
    const int texels = std::min(width * height, count);
    // Copies the smaller of the texture and the caller's array, at 4 bytes a texel. The clamp to
    // zero keeps a negative count from turning into a huge unsigned size.
    memcpy(colours, texture, (size_t)std::max(texels, 0) * 4);
    return true;
}

// Returns null as soon as any step fails, so a partly filled texture is never handed out. The size
// query comes first and already turns away unknown kinds and systems that are not loaded.
Texture2D* EnlightenRuntimeManager::CreateRuntimeTexture(const Hash128& inputSystemHash, int kind)
{
    int width = 0, height = 0;
    if (!GetRuntimeTextureSize(inputSystemHash, kind, width, height))
        return nullptr;
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->GetEnlightenSystemForInputSystemHash(inputSystemHash) : nullptr;
    if (system == nullptr)
        return nullptr;
    int nx = 0, ny = 0;
    const bool terrain = mapping->GetTerrainNumChunks(nx, ny, inputSystemHash) && nx > 0 && ny > 0;
    int fullWidth = width, fullHeight = height;
    dynamic_array<ColorRGBA32> colours(kMemTempAlloc);
    if (kind == 0 || kind == 3 || kind == 4)
    {
        Texture2D* atlas = GetSystemTexture(system->radiositySystemHash, kind == 4 ? 1 : 0);
        if (atlas == nullptr)
            return nullptr;
        if (terrain)
        {
            // Neighbouring chunks share their border texels in the atlas, so each adds one less
            // than its width: 4 chunks of 17 texels span 16 * 4 + 1 = 65.
            fullWidth = (width - 1) * nx + 1;
            fullHeight = (height - 1) * ny + 1;
        }
        colours.resize_initialized((size_t)fullWidth * fullHeight, ColorRGBA32(0, 0, 0, 0));
        atlas->GetPixels(system->atlasOffsetX, system->atlasOffsetY, fullWidth, fullHeight, 0, colours.data(), 0);
    }
    else if (!terrain)
    {
        colours.resize_initialized((size_t)width * height, ColorRGBA32(0, 0, 0, 0));
        if (!GetRuntimeTextureData(inputSystemHash, kind, colours.data(), (int)colours.size()))
            return nullptr;
    }
    else
    {
        // Input textures share no border and are laid side by side: 4 chunks of 17 texels span 68.
        fullWidth = nx * width;
        fullHeight = ny * height;
        colours.resize_initialized((size_t)fullWidth * fullHeight, ColorRGBA32(0, 0, 0, 0));
        const int first = mapping->GetSystemIdFromInputSystemHash(inputSystemHash);
        dynamic_array<ColorRGBA32> chunk(kMemTempAlloc);
        chunk.resize_initialized((size_t)width * height, ColorRGBA32(0, 0, 0, 0));
        for (int c = 0; c < nx * ny; ++c)
        {
            // The chunks' systems are expected at consecutive ids from the first one. The sign of
            // first is tested before the index is used, as a negative id would wrap to a huge
            // index.
            const size_t index = (size_t)first + c;
            if (first < 0 || index >= mapping->GetSystems().size())
                return nullptr;
            const EnlightenSystemInformation& chunkSystem = mapping->GetSystems()[index];
            const EnlightenRendererInformation* renderer = mapping->GetRenderersBegin((int)index);
            Vector4f st;
            if (!GetRuntimeTextureData(chunkSystem.inputSystemHash, kind, chunk.data(), (int)chunk.size()) || renderer == nullptr ||
                mapping->GetRenderersSize((int)index) == 0 ||
                !mapping->GetTerrainChunkUVST(st, renderer->renderer.GetInstanceID(), chunkSystem.inputSystemHash))
                return nullptr;
            // The chunk's place follows from its UV offset divided by its scale: 0.5 / 0.25 is
            // column 2. Adding a half before the floor rounds to nearest, so 1.9996 from inexact
            // floats still gives 2.
            const int column = (int)std::floor(st.z / st.x + 0.5f);
            const int row = (int)std::floor(st.w / st.y + 0.5f);
            for (int y = 0; y < height; ++y)
            {
                const int targetRow = row * height + y;
                const int targetColumn = column * width;
                // A chunk placed outside the grid is skipped row by row, as copying it would write
                // past the array or into a neighbouring row.
                if (targetRow < 0 || targetRow >= fullHeight || targetColumn < 0 || targetColumn + width > fullWidth)
                    continue;
                memcpy(&colours[(size_t)targetRow * fullWidth + targetColumn], &chunk[(size_t)y * width], (size_t)width * 4);
            }
        }
    }
    const std::string name = Format("Orvel GI textype:%d (%dx%d)", kind, fullWidth, fullHeight);
    // This is where kinds 0 and 3 part: they read the same atlas pixels, but differ in usage mode
    // here and in colour space and filter mode below.
    Texture2D* texture = BuildSystemTexture(fullWidth, fullHeight, kTexFormatRGBA32, (TextureUsageMode)(kind == 2 || kind == 3 ? 2 : 0), name.c_str());
    if (texture == nullptr)
        return nullptr;
    if (kind != 2 && kind != 3)
        texture->SetStoredColorSpace((TextureColorSpace)1);
    texture->SetPixels32(0, colours.data(), (int)colours.size());
    texture->UpdateImageDataDontTouchMipmap();
    if (kind == 0 || kind == 1 || kind == 2 || kind == 7)
        texture->SetFilterMode(0);
    return texture;
}

// Returns -1 when the system or its workspace is not there, which keeps that apart from a
// workspace with 0 points.
int EnlightenRuntimeManager::GetNumLitDusterPoints(const Hash128& inputSystemHash) const
{
    const SystemCoreData* data = FindSystemDataByInputHash(inputSystemHash);
    if (data == nullptr || data->inputWorkspace == nullptr)
        return -1;
    return Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
}

// Returns a copy that the caller owns and must free with Geo::AlignedFree, or null if none was
// made.
void* EnlightenRuntimeManager::CopyInputLighting(const Geo::GeoGuid& systemGuid)
{
    void* copy = nullptr;
    Enlighten::CopyInputLightingBufferInfo info;
    info.m_SystemGuid = systemGuid;
    info.m_Destination = &copy;
    m_UpdateManager->GetWorker()->CopyInputLightingBuffer(info);
    // Must come before the return: the request holds the address of the local copy, which has to
    // be alive when the worker writes to it.
    m_UpdateManager->FlushCommands();
    return copy;
}

// Appends to points without clearing it. All the early returns come before the copy is made, so
// only the normal end has to free it.
bool EnlightenRuntimeManager::GetLitDusterPoints(const Hash128& inputSystemHash, dynamic_array<EnlightenDebugPoint>& points)
{
    const Geo::GeoGuid guid = Hash128ToGuid(inputSystemHash);
    if (m_GuidToHash.find(guid) == m_GuidToHash.end() || m_UpdateManager == nullptr)
        return false;
    const SystemCoreData* data = FindSystemDataByInputHash(inputSystemHash);
    if (data == nullptr || data->inputWorkspace == nullptr)
        return false;
    void* copy = CopyInputLighting(guid);
    const Enlighten::InputLightingBuffer* buffer = static_cast<const Enlighten::InputLightingBuffer*>(copy);
    const int n = Enlighten::GetNumberOfPointsInInputWorkspace(data->inputWorkspace);
    for (int i = 0; i < n; ++i)
    {
        Enlighten::InputWorkspaceDebugPoint point;
        // Fills the point in two steps: this call without the lighting buffer, the next one with
        // it to add the lit colour.
        Enlighten::GetInputWorkspaceDebugPoint(data->inputWorkspace, &point, i);
        Enlighten::GetInputWorkspaceLitDebugPoint(data->inputWorkspace, buffer, &point, i);
        EnlightenDebugPoint out;
        // Packs three debug bytes from the lowest up and sets the top byte to 1: bytes 1, 2 and 3
        // give 0x01030201.
        out.flags = (uint32_t)point.debug[0] | ((uint32_t)point.debug[1] << 8) | ((uint32_t)point.debug[2] << 16) | (1u << 24);
        out.litColour = ColorRGBAf(point.litColour[0], point.litColour[1], point.litColour[2], 1.0f);
        out.position = Vector3f(point.position[0], point.position[1], point.position[2]);
        out.normal = Vector3f(point.normal[0], point.normal[1], point.normal[2]);
        points.push_back(out);
    }
    Geo::AlignedFree(copy, kInputBufferDescription);
    return true;
}

// Takes the hash the data is stored under, not the input hash used by the queries above. The
// workspace stays part of that stored data and is not the caller's to free.
bool EnlightenRuntimeManager::GetInputWorkspace(const Hash128& systemHash, const Enlighten::InputWorkspace*& workspace) const
{
    const SystemCoreData* data = m_RadiosityDataManager.GetSystemData(systemHash);
    if (data == nullptr)
        return false;
    workspace = data->inputWorkspace;
    return workspace != nullptr;
}

// The two results differ in ownership: workspace is borrowed from the stored data, while buffer is
// a fresh copy that the caller must free. On false, workspace may already have been written.
bool EnlightenRuntimeManager::GetInputLightingData(const Hash128& systemHash, const Enlighten::InputWorkspace*& workspace,
                                                   Enlighten::InputLightingBuffer*& buffer)
{
    if (m_UpdateManager == nullptr)
        return false;
    const LoadedSystemData* loaded = m_LoadedSystems.find(systemHash);
    if (loaded == nullptr)
        return false;
    const SystemCoreData* data = m_RadiosityDataManager.GetSystemData(systemHash);
    if (data == nullptr || data->inputWorkspace == nullptr)
        return false;
    workspace = data->inputWorkspace;
    // The worker knows systems by GUID, so the GUID recorded when the system was added is used
    // rather than the hash passed in.
    buffer = static_cast<Enlighten::InputLightingBuffer*>(CopyInputLighting(Hash128ToGuid(loaded->guid)));
    return buffer != nullptr;
}

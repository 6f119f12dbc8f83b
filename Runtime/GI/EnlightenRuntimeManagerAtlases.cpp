/*
 * Hands the solver the memory of the shared atlas textures and answers queries about the results.
 * GetSystemTexturePointer follows a system's GUID through the scene mapping to its atlas, makes
 * the record in m_AtlasTextures and its textures when needed and counts a user;
 * FreeAllocatedAtlases deletes the records whose count is back at 0.
 * PatchLightmapsOnLightmapSettings goes from the mapping's atlases through the loaded systems to
 * the textures and passes their IDs to the lightmap settings. The cube map and texture hash
 * queries read the manager's maps and counters.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include <cstring>

#include "Runtime/GI/AtlasedSystem.h"
#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/EnlightenHelpers.h"
#include "Runtime/GI/HLRTManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const char* const kAtlasRGBMName = "Orvel GI SystemTex RGBM";
const char* const kAtlasDirectionalityName = "Orvel GI SystemTex Directionality";

// The record keeps IDs, not pointers, so a texture that no longer exists reads as null here and
// can be made again.
Texture2D* AtlasSlotTexture(const DynamicOutputTextures& record, int slot)
{
    return LoadTexture2DFromInstanceId(record.textureIDs[slot]);
}

// Makes the slot's texture when it has none; false when it cannot be made.
bool EnsureAtlasSlotTexture(DynamicOutputTextures& record, int slot, int atlasSize, const char* name, int usageMode)
{
    if (AtlasSlotTexture(record, slot) != nullptr)
        return true;
    Texture2D* texture = BuildSystemTexture(atlasSize, atlasSize, kTexFormatRGBA32, (TextureUsageMode)usageMode, name);
    // A failed build stores 0, which reads as an empty slot, so the next call tries again.
    record.textureIDs[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
    return texture != nullptr;
}

// Copies the RGBX texels into the texture at the offset, clipped to both.
void CopyRGBXIntoAtlas(const Geo::GeoRGBXTexture& source, Texture2D& atlas, int offsetX, int offsetY)
{
    uint8_t* target = atlas.GetRawImageData();
    const int atlasWidth = atlas.GetDataWidth();
    const int atlasHeight = atlas.GetDataHeight();
    // A negative offset copies nothing at all; clipping happens only at the right and bottom
    // edges.
    if (target == nullptr || source.GetTexels() == nullptr || offsetX < 0 || offsetY < 0)
        return;
    for (int y = 0; y < source.GetHeight() && offsetY + y < atlasHeight; ++y)
    {
        // With an atlas 8 texels wide, offsetX 6 and a source 4 wide, 8 - 6 = 2 columns fit. With
        // offsetY 2 the first row lands at byte (2 * 8 + 6) * 4 = 88 and takes 8 bytes.
        const int columns = source.GetWidth() < atlasWidth - offsetX ? source.GetWidth() : atlasWidth - offsetX;
        // The column count is the same for each row, so when nothing fits in one row nothing fits
        // in the others.
        if (columns <= 0)
            return;
        memcpy(target + ((size_t)(offsetY + y) * atlasWidth + offsetX) * 4, source.GetTexels() + (size_t)y * source.GetWidth(), (size_t)columns * 4);
    }
}
} // namespace

const EnlightenSceneMapping* EnlightenRuntimeManager::GetSceneMapping() const
{
    // A mapping set for tests wins over the lightmap settings. Without either the result is null,
    // which the callers here check.
    if (m_SceneMappingForTests != nullptr)
        return m_SceneMappingForTests;
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

// Counts one user per successful look-up, so a system that asks for two output types is counted
// twice. The requested width and height are ignored: the texture's size comes from the atlas.
void* EnlightenRuntimeManager::GetSystemTexturePointer(const Geo::GeoGuid& systemGuid, DynamicOutputTextures*& atlas, Enlighten::OutputTextureType type,
                                                       int, int)
{
    atlas = nullptr;
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->GetEnlightenSystemForInputSystemHash(GuidToHash128(systemGuid)) : nullptr;
    const EnlightenSystemAtlasInformation* atlasInfo = system != nullptr ? mapping->GetSystemAtlas(system) : nullptr;
    // Returns before the record is touched, so a system without an atlas adds neither a record nor
    // a user.
    if (atlasInfo == nullptr)
        return nullptr;

    // The map's operator[] inserts a null pointer for an unknown hash, which is how a new atlas is
    // told from a held one. A new record already starts with users at 1; a second request for the
    // same atlas brings it to 2.
    DynamicOutputTextures*& slotRecord = m_AtlasTextures[atlasInfo->atlasHash];
    if (slotRecord == nullptr)
        slotRecord = ORVEL_NEW_ALIGNED(DynamicOutputTextures, kMemGI, 16)();
    else
        slotRecord->users.fetch_add(1);
    DynamicOutputTextures& record = *slotRecord;

    const int slot = GetDynamicTextureType(type);
    // Only a missing texture sets the flag here; the flag of an existing one stays as it is.
    if (AtlasSlotTexture(record, slot) == nullptr)
    {
        EnsureAtlasSlotTexture(record, slot, atlasInfo->atlasSize, kAtlasRGBMName, 2);
        record.updated[slot] = true;
    }
    // No output type maps to the directionality slot, so it is filled here, together with the
    // directional output, from the texture in the system's loaded data.
    if (slot == kDynamicTextureDirectional)
    {
        EnsureAtlasSlotTexture(record, kDynamicTextureDirectionality, atlasInfo->atlasSize, kAtlasDirectionalityName, 0);
        // GetSystemHash gives a zero hash for an unknown GUID, so SetSystemHash has to run before
        // this call for the system's data to be found.
        const SystemCoreData* data = m_RadiosityDataManager.GetSystemData(GetSystemHash(systemGuid));
        Texture2D* directionality = AtlasSlotTexture(record, kDynamicTextureDirectionality);
        if (directionality != nullptr && data != nullptr && data->rgbxTexture != nullptr)
        {
            directionality->UnshareTextureData();
            // Writes only this system's block; the blocks of other systems in the same atlas keep
            // their texels.
            CopyRGBXIntoAtlas(*data->rgbxTexture, *directionality, system->atlasOffsetX, system->atlasOffsetY);
        }
        record.updated[kDynamicTextureDirectionality] = true;
    }

    // Set before the checks below because the user is already counted: even with a null address
    // the caller receives the record it was counted in.
    atlas = &record;
    Texture2D* texture = AtlasSlotTexture(record, slot);
    // Without a texture there is no memory to write into: no address.
    if (texture == nullptr)
        return nullptr;
    // Unsharing comes before the raw pointer is taken, so that the address handed out belongs to
    // this texture's own data.
    texture->UnshareTextureData();
    uint8_t* data = texture->GetRawImageData();
    if (data == nullptr)
        return nullptr;
    const int pitch = GetRowBytesFromWidthAndFormat(atlasInfo->atlasSize, kTexFormatRGBA32);
    // For an atlas of 512 and offsets x 16, y 3, the pitch is 2048 and the address lies 3 * 2048 +
    // 16 * 4 = 6208 bytes into the data.
    return data + (size_t)system->atlasOffsetY * pitch + (size_t)system->atlasOffsetX * 4;
}

// Gives the row length of the whole atlas, not of the system's block, since a writer steps by it
// from row to row. The type plays no part: the slots share one size and format. It must agree with
// the pitch used in GetSystemTexturePointer.
int EnlightenRuntimeManager::GetSystemTexturePitch(const Geo::GeoGuid& systemGuid, Enlighten::OutputTextureType) const
{
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* system = mapping != nullptr ? mapping->GetEnlightenSystemForInputSystemHash(GuidToHash128(systemGuid)) : nullptr;
    const EnlightenSystemAtlasInformation* atlasInfo = system != nullptr ? mapping->GetSystemAtlas(system) : nullptr;
    return atlasInfo != nullptr ? GetRowBytesFromWidthAndFormat(atlasInfo->atlasSize, kTexFormatRGBA32) : 0;
}

void EnlightenRuntimeManager::MarkAtlasesForRendering()
{
    // Reset first, so records the mapping no longer names end at 0, also when there is no mapping
    // at all.
    for (auto& entry : m_AtlasTextures)
        entry.second->renderReferences.store(0);
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    if (mapping == nullptr)
        return;
    for (const EnlightenSystemAtlasInformation& info : mapping->GetSystemAtlases())
    {
        auto it = m_AtlasTextures.find(info.atlasHash);
        // Atlases not held are passed over; this count never creates a record. A hash named by two
        // mapping entries counts 2.
        if (it != m_AtlasTextures.end())
            it->second->renderReferences.fetch_add(1);
    }
}

void EnlightenRuntimeManager::FreeAllocatedAtlases()
{
    // Systems still count themselves in the other records and would give
    // their users back into freed memory; those records stay until unused.
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        if (it->second->users.load() != 0)
        {
            ++it;
            continue;
        }
        // With users at 0 the record's destructor also destroys its slot textures.
        ORVEL_DELETE(it->second, kMemGI);
        it = m_AtlasTextures.erase(it);
    }
}

Hash128 EnlightenRuntimeManager::GetSystemHash(const Geo::GeoGuid& systemGuid) const
{
    auto it = m_GuidToHash.find(systemGuid);
    return it != m_GuidToHash.end() ? it->second : Hash128();
}

// Unlike GetSystemTexturePointer this neither creates a record nor counts a user, so the pointer
// holds only until the record is freed.
const DynamicOutputTextures* EnlightenRuntimeManager::FindAtlas(const Hash128& atlasHash) const
{
    auto it = m_AtlasTextures.find(atlasHash);
    return it != m_AtlasTextures.end() ? it->second : nullptr;
}

// Goes from the hash to the loaded record, by its GUID to the solver's system, and from there to
// the atlas the system writes into. A break anywhere on this path gives null.
Texture2D* EnlightenRuntimeManager::GetSystemTexture(const Hash128& systemHash, int slot) const
{
    if (slot < 0 || slot >= kDynamicTextureTypeCount)
        return nullptr;
    const LoadedSystemData* loaded = m_LoadedSystems.find(systemHash);
    if (loaded == nullptr)
        return nullptr;
    auto system = m_Systems.find(Hash128ToGuid(loaded->guid));
    if (system == m_Systems.end() || system->second == nullptr || system->second->GetAtlas() == nullptr)
        return nullptr;
    const int instanceID = system->second->GetAtlas()->textureIDs[slot];
    return instanceID != 0 ? LoadTexture2DFromInstanceId(instanceID) : nullptr;
}

// Builds one record per atlas in the mapping's order, also for atlases without textures, so that
// record i stays with atlas i.
void EnlightenRuntimeManager::PatchLightmapsOnLightmapSettings()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const EnlightenSceneMapping* mapping = GetSceneMapping();
    dynamic_array<RealtimeLightmapIDData> records(kMemTempAlloc);
    if (mapping != nullptr)
    {
        const dynamic_array<EnlightenSystemInformation>& systems = mapping->GetSystems();
        for (const EnlightenSystemAtlasInformation& atlas : mapping->GetSystemAtlases())
        {
            Texture2D* textures[kDynamicTextureTypeCount] = {nullptr, nullptr, nullptr};
            // The first system stands for the whole atlas, whose systems share one set of
            // textures. An index out of range leaves the three slots null without a warning.
            if (atlas.firstSystemId >= 0 && (size_t)atlas.firstSystemId < systems.size())
            {
                const EnlightenSystemInformation& system = systems[atlas.firstSystemId];
                for (int slot = 0; slot < kDynamicTextureTypeCount; ++slot)
                    textures[slot] = GetSystemTexture(system.radiositySystemHash, slot);
                // Only slot 0 is reported: the other two are filled only when a directional output
                // was requested, so they may be empty in normal use.
                if (textures[0] == nullptr)
                {
                    const std::string message = Format("GI output for inputsystem: %s (%s) is missing.", Hash128ToString(system.inputSystemHash).c_str(),
                                                       Hash128ToString(system.radiositySystemHash).c_str());
                    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0);
                }
            }
            RealtimeLightmapIDData record;
            record.lightmapID = GetTextureIDOrBlackFallback(textures[0]);
            // The field names differ from the slot names: slot 1, the directional output, goes to
            // directionalityID, and slot 2, kDynamicTextureDirectionality, goes to normalID.
            record.directionalityID = GetTextureIDOrBlackFallback(textures[1]);
            record.normalID = GetTextureIDOrBlackFallback(textures[2]);
            records.push_back(record);
        }
    }
    if (settings != nullptr)
        settings->SetDynamicGILightmapTextures(records.empty() ? nullptr : records.data(), records.size());
}

bool EnlightenRuntimeManager::HasSystem(const Hash128& systemHash) const
{
    const LoadedSystemData* loaded = m_LoadedSystems.find(systemHash);
    // Being loaded is not enough; the solver must hold the system too. Reading m_UpdateManager
    // directly keeps this query from making one through Prepare.
    return loaded != nullptr && m_UpdateManager != nullptr && m_UpdateManager->HasSystem(Hash128ToGuid(loaded->guid));
}

// Chains the hashes, each step taking the previous words as its seed. Kinds 1 and 2 also take in
// the input counter and kinds 3, 4 and 7 the output counter, so when the input counter goes from 4
// to 5 the hash of kind 1 changes and that of kind 3 stays. Other kinds depend on the system hash
// and the kind alone.
Hash128 EnlightenRuntimeManager::GetRuntimeTextureHash(const Hash128& inputSystemHash, int kind) const
{
    uint64_t words[2] = {inputSystemHash.hashData.u64[0], inputSystemHash.hashData.u64[1]};
    const int32_t kindValue = kind;
    SpookyHash::Hash128(&kindValue, sizeof(kindValue), &words[0], &words[1]);
    if (kind == 1 || kind == 2)
        SpookyHash::Hash128(&m_InputUpdateCounter, sizeof(m_InputUpdateCounter), &words[0], &words[1]);
    else if (kind == 3 || kind == 4 || kind == 7)
        SpookyHash::Hash128(&m_OutputUpdateCounter, sizeof(m_OutputUpdateCounter), &words[0], &words[1]);
    Hash128 result;
    result.hashData.u64[0] = words[0];
    result.hashData.u64[1] = words[1];
    return result;
}

// Resolves the ID to a hash and the hash to the data. The pointer leads into the manager's map and
// must not be kept beyond the removal of that entry.
const CubeMapRuntimeData* EnlightenRuntimeManager::GetCubemap(int id) const
{
    auto hash = m_CubeMapIds.find(id);
    if (hash == m_CubeMapIds.end())
        return nullptr;
    auto data = m_CubeMapRuntimeData.find(hash->second);
    return data != m_CubeMapRuntimeData.end() ? &data->second : nullptr;
}

// Replaces what out held. The entries come in the map's hash order, so a position is not a cube
// map ID.
void EnlightenRuntimeManager::GetCubemaps(dynamic_array<CubeMapRuntimeData>& out) const
{
    out.clear();
    out.reserve(m_CubeMapRuntimeData.size());
    for (const auto& entry : m_CubeMapRuntimeData)
        out.push_back(entry.second);
}

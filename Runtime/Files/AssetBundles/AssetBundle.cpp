/*
 * Serializes the table of contents of an asset bundle and answers lookups in it by path and by
 * instance ID. Path queries are brought to the stored form by ToLowerBundlePath and resolved to a
 * range of entries by GetPathRange, from which GetImpl picks an object. The stored keys are not
 * converted, so they must already be in that form. Preload queries go through GetPreloadSlice,
 * which keeps damaged indices from reaching past the preload table.
 */
#include "Runtime/Files/AssetBundles/AssetBundle.h"

#include <algorithm>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectLookup.h"

// AssetBundleFileSystem.cpp spells the same root in its own constant, so a change here has to be
// made there too.
const char* const AssetBundle::kAssetBundleRootPath = "archive:/";

namespace
{
/// The hide flags every bundle object carries.
const int kAssetBundleHideFlags = 61;


/// Whether the last "/"-separated component of the key, without the
/// extension of that component unless withExtension, equals the query.
bool KeyComponentEquals(const OrvelStr& key, bool withExtension, const std::string& query)
{
    // For "assets/ui/icon.png" the component begins at 10 and the dot is at 14, so without the
    // extension "icon" is compared. In "assets/ui.v2/icon" the last dot lies before the component
    // and is ignored.
    const size_t slash = key.rfind('/');
    const size_t begin = slash == OrvelStr::npos ? 0 : slash + 1;
    size_t end = key.size();
    if (!withExtension)
    {
        const size_t dot = key.rfind('.');
        if (dot != OrvelStr::npos && dot >= begin)
            end = dot;
    }
    // The lengths are compared first, so a query that is only the start of a component does not
    // match.
    return end - begin == query.size() && key.compare(begin, end - begin, query.c_str(), query.size()) == 0;
}
}

std::string ToLowerBundlePath(const char* text, size_t length)
{
    std::string result(text, length);
    for (char& c : result)
        c = c == '\\' ? '/' : ToLowerAscii(c);
    return result;
}

AssetBundle::AssetBundle(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_RuntimeCompatibility(1)
    , m_PreloadTable(kMemDynamicArray)
    , m_ArchiveStorage(nullptr)
    , m_IsStreamedSceneAssetBundle(false)
    , m_ReportedBadSlice(false)
{
    SetHideFlags(kAssetBundleHideFlags);
}

AssetBundle::~AssetBundle()
{
}

// The order of the calls is the layout of the streamed data, so fields must not be moved. Version
// 1 has its own branch, version 2 lacks m_RuntimeCompatibility, which then stays 0, and version 3
// holds every field.
template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // Data without the field reads as built for an older runtime.
    if constexpr (TransferFunction::IsReading())
        m_RuntimeCompatibility = 0;

    // Old layouts are told apart only when reading with a type tree; for other transfers this
    // branch is not compiled at all.
    if constexpr (TransferFunction::NeedsTypeTree() && TransferFunction::IsReading())
    {
        if (transfer.IsOldVersion(1))
        {
            // The first form named each asset without a preload slice.
            std::multimap<OrvelStr, PPtr<Object> > container;
            PPtr<Object> mainAsset;
            transfer.Transfer(container, "m_Container");
            transfer.Transfer(mainAsset, "m_MainAsset");
            m_Container.clear();
            for (const auto& entry : container)
            {
                // A default AssetInfo has a preload size of 0, so GetPreloadSlice gives an empty
                // range for assets from version 1.
                AssetInfo info;
                info.asset = entry.second;
                m_Container.insert(std::make_pair(entry.first, info));
            }
            // Reset first, so that a slice from an earlier read does not stay with the new main
            // asset.
            m_MainAsset = AssetInfo();
            m_MainAsset.asset = mainAsset;
            return;
        }
    }

    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    if (!transfer.IsOldVersion(2))
        transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    TransferConstantString(m_AssetBundleName, "m_AssetBundleName", kNoTransferFlags, kMemString, transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
    transfer.Align();
}

// A bare name costs a walk over the whole map; a path with "/" goes straight to the lookup. The
// scan replaces the query with the full key it found, so the range holds every entry under that
// one key. With "a/icon.png" and "b/icon.png", "icon" finds only the one that comes first in the
// map.
AssetBundle::range AssetBundle::GetPathRange(const std::string& path) const
{
    std::string query = ToLowerBundlePath(path.c_str(), path.size());
    if (query.find('/') == std::string::npos)
    {
        // A bare file name: the first key whose last component it is.
        const bool withExtension = query.find('.') != std::string::npos;
        for (const auto& entry : m_Container)
        {
            if (KeyComponentEquals(entry.first, withExtension, query))
            {
                query.assign(entry.first.c_str(), entry.first.size());
                break;
            }
        }
    }
    return m_Container.equal_range(OrvelStr(query.c_str(), query.size()));
}

// Several entries can share a path, so the search goes on past empty references, failed loads and
// objects of another class. The class is checked on the object itself, so an entry of the wrong
// class may be loaded before it is passed over.
Object* AssetBundle::GetImpl(int classID, const std::string& path) const
{
    const range entries = GetPathRange(path);
    for (AssetMap::const_iterator it = entries.first; it != entries.second; ++it)
    {
        const int instanceID = it->second.asset.GetInstanceID();
        if (instanceID == 0)
            continue;
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            object = ReadObjectFromPersistentManager(instanceID);
        if (object != nullptr && object->IsDerivedFrom(classID))
            return object;
    }
    return nullptr;
}

std::pair<int, int> AssetBundle::GetPreloadSlice(const AssetInfo& info) const
{
    // Worked out in 64 bits, so that index plus size cannot overflow an int.
    const int64_t tableSize = (int64_t)m_PreloadTable.size();
    if (info.preloadSize <= 0)
        return std::make_pair(0, 0);
    const int64_t begin = info.preloadIndex;
    const int64_t end = begin + info.preloadSize;
    if (begin >= 0 && end <= tableSize)
        return std::make_pair((int)begin, (int)end);
    // A damaged table of contents: read only what the table holds.
    if (!m_ReportedBadSlice.exchange(true))
        ErrorStringObject(Format("The AssetBundle '%s' names a preload range (%d, %d) outside its preload table of %d "
                                 "entries; the range was cut to the table.",
                                 m_AssetBundleName.c_str(), info.preloadIndex, info.preloadSize, (int)tableSize),
                          GetInstanceID());
    // With a table of 10, index 8 and size 5 give (8, 10), and index -3 and size 5 give (0, 2). An
    // index of 20 gives (10, 10), which is empty. The end is raised to cutBegin before it is cut,
    // so the range never runs backwards.
    const int64_t cutBegin = std::min(std::max<int64_t>(begin, 0), tableSize);
    const int64_t cutEnd = std::min(std::max<int64_t>(end, cutBegin), tableSize);
    return std::make_pair((int)cutBegin, (int)cutEnd);
}

// The map is keyed by path, so every entry has to be visited. An asset listed under two paths
// appends both slices, duplicates included, and out is not cleared first. An entry with an empty
// slice still counts as found.
bool AssetBundle::GetPreloadData(int instanceID, dynamic_array<int>& out) const
{
    bool found = false;
    for (const auto& entry : m_Container)
    {
        if (entry.second.asset.GetInstanceID() != instanceID)
            continue;
        found = true;
        const std::pair<int, int> slice = GetPreloadSlice(entry.second);
        for (int i = slice.first; i < slice.second; ++i)
            out.push_back(m_PreloadTable[i].GetInstanceID());
    }
    return found;
}

void AssetBundle::DebugPrintContents() const
{
    for (const auto& entry : m_Container)
        printf_console("- %s\n", entry.first.c_str());
}

IMPLEMENT_OBJECT_CLASS(AssetBundle, AssetBundle)
IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

/*
 * Keeps the tables that turn tag, layer and sorting layer names into numbers and back, and moves
 * them to and from serialized data. Tags use two maps, layers a map and an array of names, and
 * sorting layers a vector whose order gives their sorting value, counted from the layer with ID 0.
 * Reset and a reading Transfer both start from RegisterDefaultTagsAndLayerMasks, which empties the
 * tables and puts in the built-in names; a read then adds the project's names. RegisterTag and
 * RegisterLayer keep the earlier mapping on a collision, so built-in names win over names from
 * data.
 */
#include "Runtime/Objects/TagManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"

namespace
{
// The lookups return references, so the answer for an unknown number has to be an object that
// outlives the call.
const std::string kEmptyString;

struct BuiltinName
{
    unsigned int number;
    const char* name;
};

// In the order they are registered.
const BuiltinName kBuiltinTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};
// Indices 3, 6 and 7 have no entry, and reading data skips them as well, so those layers stay
// without a name.
const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};

// Layers below this index are built in: data never renames them.
const unsigned int kFirstUserLayer = 8;
// The meta flag of the tag and layer lists.
const TransferMetaFlags kNameListFlags = (TransferMetaFlags)0x800;

// Names the entry built here and also answers for ID 0, whatever name the entry with that ID
// carries.
const char* const kDefaultSortingLayerName = "Default";
const char* const kUnknownSortingLayerName = "<unknown layer>";
}

TagManager::TagManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_StringToTag(ORVEL_NEW(StringToNumber, kMemResource)())
    , m_TagToString(ORVEL_NEW(NumberToString, kMemResource)())
    , m_StringToLayer(ORVEL_NEW(StringToNumber, kMemResource)())
    , m_DefaultSortingLayerIndex(0)
{
}

TagManager::~TagManager()
{
    ORVEL_DELETE(m_StringToTag, kMemResource);
    ORVEL_DELETE(m_TagToString, kMemResource);
    ORVEL_DELETE(m_StringToLayer, kMemResource);
}

void TagManager::Reset()
{
    Super::Reset();
    RegisterDefaultTagsAndLayerMasks();
}

void TagManager::Update()
{
}

void TagManager::RegisterDefaultTagsAndLayerMasks()
{
    // Emptying comes first because the register methods never replace an entry: with old names
    // left in place, a second read would keep them and report the new ones as duplicates.
    m_StringToTag->clear();
    m_TagToString->clear();
    m_StringToLayer->clear();
    for (std::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry(kDefaultSortingLayerName, 0));
    m_DefaultSortingLayerIndex = 0;

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

void TagManager::RegisterTag(unsigned int tag, const std::string& name)
{
    // The two directions are checked apart, so a collision in one does not stop the other. If data
    // gives "Player" the value 20003, the name still answers 6 from the built-in table, while
    // 20003 is stored and answers "Player".
    if (!m_StringToTag->insert(std::make_pair(name, tag)).second && !name.empty())
    {
        DebugStringToFile(("Default GameObject Tag: " + name + " already registered").c_str(), 0, __FILE__, __LINE__,
                          kLogModeLog, GetInstanceID());
    }
    if (!m_TagToString->insert(std::make_pair(tag, name)).second)
    {
        DebugStringToFile(("Default GameObject Tag for name: " + name + " already registered").c_str(), 0, __FILE__,
                          __LINE__, kLogModeLog, GetInstanceID());
    }
}

void TagManager::RegisterLayer(unsigned int index, const std::string& name)
{
    if (index >= (unsigned)kLayerCount)
        return;
    // Several layers may have no name. The empty name is mapped to the first index registered with
    // it, and later ones fail the insert without a message.
    if (!m_StringToLayer->insert(std::make_pair(name, index)).second && !name.empty())
    {
        DebugStringToFile(("Default GameObject BitMask: " + name + " already registered").c_str(), 0, __FILE__,
                          __LINE__, kLogModeLog, GetInstanceID());
    }
    // A named layer keeps its name, but the map entry made above stays: after registering "Sea"
    // for index 4, StringToLayer("Sea") answers 4 while LayerToString(4) still answers "Water".
    if (!m_LayerNames[index].empty())
    {
        DebugStringToFile(("Default GameObject BitMask for name: " + name + " already registered").c_str(), 0,
                          __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        return;
    }
    m_LayerNames[index] = name;
}

unsigned int TagManager::StringToTag(const std::string& name) const
{
    StringToNumber::const_iterator found = m_StringToTag->find(name);
    return found != m_StringToTag->end() ? found->second : kUnknownName;
}

const std::string& TagManager::TagToString(unsigned int tag) const
{
    NumberToString::const_iterator found = m_TagToString->find(tag);
    return found != m_TagToString->end() ? found->second : kEmptyString;
}

unsigned int TagManager::StringToLayer(const std::string& name) const
{
    StringToNumber::const_iterator found = m_StringToLayer->find(name);
    return found != m_StringToLayer->end() ? found->second : kUnknownName;
}

const std::string& TagManager::LayerToString(unsigned int index) const
{
    if (index < (unsigned)kLayerCount)
        return m_LayerNames[index];
    DebugStringToFile("Layer index out of bounds", 0, __FILE__, __LINE__, kLogModeError);
    return kEmptyString;
}

std::map<unsigned int, std::string> TagManager::GetTags() const
{
    std::map<unsigned int, std::string> tags;
    for (const NumberToString::value_type& tag : *m_TagToString)
    {
        if (!tag.second.empty())
            tags.insert(std::make_pair(tag.first, tag.second));
    }
    return tags;
}

OrvelStr TagManager::GetSortingLayerName(int index) const
{
    if (index < 0 || index >= GetSortingLayerCount())
        return OrvelStr();
    return m_SortingLayers[index].name;
}

OrvelStr TagManager::GetSortingLayerNameFromUniqueID(int id) const
{
    if (id == 0)
        return OrvelStr(kDefaultSortingLayerName);
    const int index = FindSortingLayerWithUniqueID(id);
    return index >= 0 ? m_SortingLayers[index].name : OrvelStr(kUnknownSortingLayerName);
}

int TagManager::GetSortingLayerUniqueID(int index) const
{
    return (int)m_SortingLayers[index].uniqueID;
}

int TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    // A sorting value is the distance from the default layer. With the layers Back, Default, Front
    // the default index is 1, so value -1 gives index 0 (Back) and value 1 gives index 2 (Front).
    const int index = value + m_DefaultSortingLayerIndex;
    if (index < 0 || index >= GetSortingLayerCount())
        return 0;
    return (int)m_SortingLayers[index].uniqueID;
}

int TagManager::GetSortingLayerUniqueIDFromName(const OrvelStr& name) const
{
    if (name.empty())
        return 0;
    const int index = FindSortingLayerWithName(name);
    return index >= 0 ? (int)m_SortingLayers[index].uniqueID : 0;
}

int TagManager::GetSortingLayerIndexFromValue(int value) const
{
    const int index = value + m_DefaultSortingLayerIndex;
    return index >= 0 && index < GetSortingLayerCount() ? index : 0;
}

int TagManager::GetSortingLayerValueFromUniqueID(int id) const
{
    if (id == 0)
        return 0;
    const int index = FindSortingLayerWithUniqueID(id);
    // A layer placed before the default one gets a negative value. An unknown ID gives 0, the same
    // as the default layer; IsSortingLayerUniqueIDValid tells the two apart.
    return index >= 0 ? index - m_DefaultSortingLayerIndex : 0;
}

int TagManager::GetSortingLayerValueFromName(const OrvelStr& name) const
{
    if (name.empty())
        return 0;
    const int index = FindSortingLayerWithName(name);
    return index >= 0 ? index - m_DefaultSortingLayerIndex : 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(int id) const
{
    return id == 0 || FindSortingLayerWithUniqueID(id) >= 0;
}

void TagManager::FindDefaultLayerIndex()
{
    // Has to run again whenever the order of the vector changes, since sorting values are counted
    // from this index.
    const int index = FindSortingLayerWithUniqueID(0);
    m_DefaultSortingLayerIndex = index >= 0 ? index : 0;
}

void TagManager::AddDefaultLayerIfNeeded()
{
    if (FindSortingLayerWithUniqueID(0) >= 0)
        return;
    // The new entry goes in front, so the layers from the data move up by one and get the values
    // 1, 2 and so on.
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry(kDefaultSortingLayerName, 0));
    m_DefaultSortingLayerIndex = 0;
}

int TagManager::FindSortingLayerWithUniqueID(int id) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        // IDs are stored unsigned but passed as int. The cast keeps all 32 bits, so -1 finds the
        // entry with 0xFFFFFFFF.
        if (m_SortingLayers[i].uniqueID == (unsigned int)id)
            return (int)i;
    }
    return -1;
}

int TagManager::FindSortingLayerWithName(const OrvelStr& name) const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        const OrvelStr& layerName = m_SortingLayers[i].name;
        // The lengths are compared first, so memcmp never reads past the shorter name.
        if (layerName.size() == name.size() && std::memcmp(layerName.data(), name.data(), name.size()) == 0)
            return (int)i;
    }
    return -1;
}

void TagManager::RegisterUserTags(const std::vector<OrvelStr>& tags)
{
    unsigned int next = kFirstUserTag;
    for (const OrvelStr& name : tags)
    {
        // An empty name uses up no number: {"A", "", "B"} gives A 20000 and B 20001. A name that
        // is already taken does use one up.
        if (!name.empty())
            RegisterTag(next++, std::string(name.c_str(), name.size()));
    }
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Names hold no reference.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;

    if constexpr (TransferFunction::IsReading())
    {
        // The built-in tags and layers always come from the tables above.
        RegisterDefaultTagsAndLayerMasks();

        std::vector<OrvelStr> tags;
        transfer.Transfer(tags, "tags", kNameListFlags);
        if (DidReadLastField(transfer))
            RegisterUserTags(tags);

        if (transfer.IsOldVersion(1))
        {
            // One field per layer; only the type-tree reader sees this version.
            for (unsigned int i = 0; i < (unsigned)kLayerCount; ++i)
            {
                OrvelStr name(m_LayerNames[i].c_str());
                const std::string field =
                    i < kFirstUserLayer ? Format("Builtin Layer %d", (int)i) : Format("User Layer %d", (int)i);
                transfer.Transfer(name, field.c_str());
                // The fields of the built-in layers are read too, but their names are dropped in
                // favour of the table.
                if (i >= kFirstUserLayer && DidReadLastField(transfer))
                    RegisterLayer(i, std::string(name.c_str(), name.size()));
            }
        }
        else
        {
            std::vector<OrvelStr> layers;
            for (const std::string& name : m_LayerNames)
                layers.push_back(OrvelStr(name.c_str()));
            transfer.Transfer(layers, "layers", kNameListFlags);
            if (DidReadLastField(transfer))
            {
                // Names past the 32nd are ignored, and a list of eight names or fewer registers
                // nothing, because the loop starts at index 8.
                const size_t count = std::min(layers.size(), (size_t)kLayerCount);
                for (size_t i = kFirstUserLayer; i < count; ++i)
                    RegisterLayer((unsigned)i, std::string(layers[i].c_str(), layers[i].size()));
            }
        }

        // Read into new entries, so that fields missing from the data keep a new entry's values.
        SortingLayers sortingLayers;
        transfer.Transfer(sortingLayers, "m_SortingLayers");
        if (DidReadLastField(transfer))
            m_SortingLayers.swap(sortingLayers);
        // Data may lack a layer with ID 0 or hold it at any position, so the entry is first made
        // sure of and its index then searched for.
        AddDefaultLayerIfNeeded();
        FindDefaultLayerIndex();
    }
    else
    {
        std::vector<OrvelStr> tags;
        // The lists are filled for a writer alone. Another transfer that gets here visits the same
        // fields in the same order with empty lists.
        if constexpr (TransferFunction::IsWriting())
        {
            // The map is sorted by number, so lower_bound passes over the built-in tags. Names go
            // out without their numbers, so their order in the list decides the values on the next
            // read.
            for (NumberToString::const_iterator it = m_TagToString->lower_bound(kFirstUserTag);
                 it != m_TagToString->end() && it->first <= kLastUserTag; ++it)
                tags.push_back(OrvelStr(it->second.c_str(), it->second.size()));
        }
        transfer.Transfer(tags, "tags", kNameListFlags);

        std::vector<OrvelStr> layers;
        if constexpr (TransferFunction::IsWriting())
        {
            // Empty names are written as well, because the position in the list is the layer
            // index.
            for (const std::string& name : m_LayerNames)
                layers.push_back(OrvelStr(name.c_str(), name.size()));
        }
        transfer.Transfer(layers, "layers", kNameListFlags);

        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    }
}

TagManager& GetTagManager()
{
    return *static_cast<TagManager*>(GetManagerFromContext(ManagerContext::kTagManager));
}

IMPLEMENT_OBJECT_CLASS(TagManager, TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)

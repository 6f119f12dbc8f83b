#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/GameManager.h"

/// One sorting layer: its name and the unique ID by which renderers and
/// canvases refer to it (0 is "Default"; the others come from the data).
struct SortingLayerEntry
{
    OrvelStr name;
    unsigned int uniqueID = 1;

    SortingLayerEntry() {}
    SortingLayerEntry(const char* layerName, unsigned int id) : name(layerName), uniqueID(id) {}

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    /// "name" (an aligned string), then "uniqueID", then alignment.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

/// The global manager that names the project's tags, the 32 layers and the
/// sorting layers (class 78, manager-context slot 2). Game objects keep a tag
/// as a number and a layer as an index; this turns names into numbers and back.
/// Tags 0 to 7 are built in, the project's tags take 20000 and up.
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kLayerCount = 32;
    /// The value of the project's first tag.
    static constexpr unsigned int kFirstUserTag = 20000;
    /// The highest tag value written back to data.
    static constexpr unsigned int kLastUserTag = 30000;
    /// What the name lookups answer for an unknown name.
    static constexpr unsigned int kUnknownName = 0xFFFFFFFF;

    typedef std::map<std::string, unsigned int, std::less<std::string>,
                     stl_allocator<std::pair<const std::string, unsigned int>, kMemPermanent, 16> >
        StringToNumber;
    typedef std::map<unsigned int, std::string, std::less<unsigned int>,
                     stl_allocator<std::pair<const unsigned int, std::string>, kMemPermanent, 16> >
        NumberToString;
    typedef std::vector<SortingLayerEntry> SortingLayers;

    /// No tags, 32 empty layer names, no sorting layer.
    TagManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~TagManager() override;

    /// RegisterDefaultTagsAndLayerMasks.
    void Reset() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    /// Does nothing.
    virtual void Update();

    /// Empties every table, then puts the sorting layer "Default" (ID 0) and the
    /// built-in tags and layers in place.
    void RegisterDefaultTagsAndLayerMasks();
    /// Maps name and tag to each other where each is still free; a taken
    /// mapping is kept and reported.
    void RegisterTag(unsigned int tag, const std::string& name);
    /// Maps name to index where the name is free, and names the layer unless
    /// it has a name already (reported). index is below 32.
    void RegisterLayer(unsigned int index, const std::string& name);

    /// The tag value of a name; 0xFFFFFFFF when unknown.
    unsigned int StringToTag(const std::string& name) const;
    /// The name of a tag value; the shared empty string when unknown.
    const std::string& TagToString(unsigned int tag) const;
    /// The layer index of a name; 0xFFFFFFFF when unknown.
    unsigned int StringToLayer(const std::string& name) const;
    /// The name of a layer; an index of 32 or more is reported and gives the shared empty string.
    const std::string& LayerToString(unsigned int index) const;
    /// The tag values and names, without the ones with empty names.
    std::map<unsigned int, std::string> GetTags() const;

    int GetSortingLayerCount() const { return (int)m_SortingLayers.size(); }
    /// The entry's name; empty for an index out of range.
    OrvelStr GetSortingLayerName(int index) const;
    /// "Default" for 0; else the first entry's name with that ID, or "<unknown layer>".
    OrvelStr GetSortingLayerNameFromUniqueID(int id) const;
    /// The entry's unique ID; index is below the count.
    int GetSortingLayerUniqueID(int index) const;
    /// The unique ID of the layer with that sorting value; 0 when there is none.
    int GetSortingLayerUniqueIDFromValue(int value) const;
    /// The unique ID of the first layer with that name; 0 for an empty or unknown name.
    int GetSortingLayerUniqueIDFromName(const OrvelStr& name) const;
    /// The index of the layer with that sorting value; 0 when out of range.
    int GetSortingLayerIndexFromValue(int value) const;
    /// The sorting value of the first layer with that ID; 0 for ID 0 or an unknown ID.
    int GetSortingLayerValueFromUniqueID(int id) const;
    /// The sorting value of the first layer with that name; 0 for an empty or unknown name.
    int GetSortingLayerValueFromName(const OrvelStr& name) const;
    /// True for 0; else whether a layer has that ID.
    bool IsSortingLayerUniqueIDValid(int id) const;
    /// Points the default index at the first layer with ID 0 (0 when there is none).
    void FindDefaultLayerIndex();
    /// Puts ("Default", 0) first when no layer has ID 0.
    void AddDefaultLayerIfNeeded();

    const SortingLayers& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

private:
    /// The index of the first sorting layer with that ID; -1 when there is none.
    int FindSortingLayerWithUniqueID(int id) const;
    /// The index of the first sorting layer with that name; -1 when there is none.
    int FindSortingLayerWithName(const OrvelStr& name) const;
    /// Registers the project's tags read from data, from 20000 on, skipping empty names.
    void RegisterUserTags(const std::vector<OrvelStr>& tags);

    StringToNumber* m_StringToTag;
    NumberToString* m_TagToString;
    StringToNumber* m_StringToLayer;
    std::string m_LayerNames[kLayerCount];
    SortingLayers m_SortingLayers;
    int m_DefaultSortingLayerIndex;
};

/// The tag manager of the manager context (slot 2), which must exist.
TagManager& GetTagManager();

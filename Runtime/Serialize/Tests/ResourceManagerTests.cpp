/*
 * Tests ResourceManager and PreloadData: lookup of objects by path, the lists of objects another
 * object depends on, and what survives writing and reading back. The helpers fill the manager's
 * members directly and so bypass any preparation done on loading, which lets a test store
 * mixed-case paths or unsorted dependencies. Where the state after a read matters, the manager is
 * written to a byte vector and read into a new instance.
 */
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

namespace
{
class ResourceManagerTest : public SerializedFileTest
{
protected:
    ResourceManager& NewManager() { return *NewObject<ResourceManager>(ResourceManager::GetClassIDStatic()); }

    // Sets the ID only, so a test can refer to objects that it never creates.
    static PPtr<Object> Ref(int instanceID)
    {
        PPtr<Object> ref;
        ref.SetInstanceID(instanceID);
        return ref;
    }
    static void Add(ResourceManager& resources, const char* path, int instanceID)
    {
        // The path is stored exactly as given. Lower-casing happens to the path asked for, not to
        // the stored key.
        resources.m_Container.insert(std::make_pair(OrvelStr(path), Ref(instanceID)));
    }
    static void Need(ResourceManager& resources, int instanceID, const std::vector<int>& needs)
    {
        ResourceManager::Dependency dependency;
        dependency.m_Object = Ref(instanceID);
        for (int id : needs)
            dependency.m_Dependencies.push_back(Ref(id));
        // Appends in call order. Lookup expects the entries sorted by object ID, so a test either
        // reads the manager back or sorts the list itself.
        resources.m_DependentAssets.push_back(dependency);
    }
    static std::vector<int> Found(ResourceManager::range range)
    {
        std::vector<int> ids;
        // The range is half open, so an unknown path gives two equal iterators and an empty list.
        for (ResourceManager::iterator it = range.first; it != range.second; ++it)
            ids.push_back(it->second.GetInstanceID());
        return ids;
    }
    /// Writes the manager and reads the image into a fresh one.
    ResourceManager& RoundTrip(ResourceManager& source)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        WriteObjectToVector(source, &data);
        ResourceManager& copy = NewManager();
        ReadObjectFromVector(&copy, data);
        return copy;
    }
};
}

// The query is lower-cased byte by byte for ASCII letters only. "Textures/Upper" is searched as
// "textures/upper" and so misses the key stored with capitals. In "sounds/CAF\xc3\x89" the last
// two bytes are left alone and match, while \xc3\xa9 is a different key. "textures" finds nothing,
// as whole paths are compared and not prefixes.
TEST_F(ResourceManagerTest, PathLookupLowerCasesTheQuestionOnly)
{
    ResourceManager& resources = NewManager();
    Add(resources, "textures/wall", 2);
    Add(resources, "Textures/Upper", 4);
    Add(resources, "sounds/caf\xc3\x89", 6);
    struct Case
    {
        const char* path;
        std::vector<int> found;
    };
    const Case cases[] = {
        {"textures/wall", {2}},   {"Textures/WALL", {2}}, {"Textures/Upper", {}},
        {"textures/upper", {}},   {"textures", {}},       {"sounds/CAF\xc3\x89", {6}},
        {"sounds/caf\xc3\xa9", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, Found(resources.GetPathRange(c.path))) << c.path;
    EXPECT_EQ(3u, (size_t)std::distance(resources.GetAll().first, resources.GetAll().second));
}

// Entries are ordered by path, and those with equal paths keep the order in which they were
// inserted: 10, 4, 6 are not sorted by ID. "b" was added first but comes last in the full range.
TEST_F(ResourceManagerTest, EntriesUnderOnePathKeepInsertionOrderAcrossARead)
{
    ResourceManager& resources = NewManager();
    Add(resources, "b", 8);
    Add(resources, "a", 10);
    Add(resources, "a", 4);
    Add(resources, "a", 6);
    EXPECT_EQ(std::vector<int>({10, 4, 6}), Found(resources.GetPathRange("A")));
    ResourceManager& copy = RoundTrip(resources);
    EXPECT_EQ(std::vector<int>({10, 4, 6}), Found(copy.GetPathRange("a")));
    EXPECT_EQ(std::vector<int>({10, 4, 6, 8}), Found(copy.GetAll()));
}

TEST_F(ResourceManagerTest, DependenciesReadOutOfOrderAreSortedForLookup)
{
    ResourceManager& resources = NewManager();
    Need(resources, 30, {2});
    Need(resources, 10, {4, 6});
    Need(resources, 20, {8});
    // Reading sorts the entries by object ID, from 30, 10, 20 to 10, 20, 30.
    ResourceManager& copy = RoundTrip(resources);
    ASSERT_EQ(3u, copy.m_DependentAssets.size());
    EXPECT_EQ(10, copy.m_DependentAssets[0].m_Object.GetInstanceID());
    EXPECT_EQ(20, copy.m_DependentAssets[1].m_Object.GetInstanceID());
    EXPECT_EQ(30, copy.m_DependentAssets[2].m_Object.GetInstanceID());
    dynamic_array<int> found(kMemTempAlloc);
    // The result starts with the object asked about, followed by what it needs.
    copy.FindDependencies(30, found);
    EXPECT_EQ(std::vector<int>({30, 2}), std::vector<int>(found.begin(), found.end()));
    // Without dependency data the object itself is still reported.
    copy.ClearDependencyInfo();
    found.clear();
    copy.FindDependencies(30, found);
    EXPECT_EQ(std::vector<int>({30}), std::vector<int>(found.begin(), found.end()));
}

TEST_F(ResourceManagerTest, DependencyCycleEndsAndEachObjectLoadsOnce)
{
    const std::string path = WriteChain("cycle.assets", 3, false);
    const int a = ID(path, 1), b = ID(path, 2), c = ID(path, 3);
    for (int id : {a, b, c})
        LoadedID(id);
    ResourceManager& resources = NewManager();
    Need(resources, a, {b});
    // b points back to a, so a search that did not remember visited objects would never end.
    Need(resources, b, {a, c});
    // No read takes place in this test, so the order that lookup relies on has to be made here.
    std::sort(resources.m_DependentAssets.begin(), resources.m_DependentAssets.end(),
              [](const ResourceManager::Dependency& x, const ResourceManager::Dependency& y) {
                  return x.m_Object.GetInstanceID() < y.m_Object.GetInstanceID();
              });
    dynamic_array<int> found(kMemTempAlloc);
    resources.FindDependencies(a, found);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>(found.begin(), found.end()));

    resources.PreloadDependencies(a);
    // Each object is loaded once despite the cycle. The load order is not the search order: object
    // 2 comes ahead of object 1.
    EXPECT_EQ(std::vector<std::string>({"threaded 2", "threaded 1", "threaded 3"}), Calls("threaded"));
    for (int id : {a, b, c})
        EXPECT_NE(nullptr, Object::IDToPointer(id));
}

TEST_F(ResourceManagerTest, PreloadDataKeepsAssetsAndBundleNamesThroughARead)
{
    PreloadData& data = *NewObject<PreloadData>(PreloadData::GetClassIDStatic());
    data.m_Assets.push_back(Ref(12));
    data.m_Assets.push_back(Ref(14));
    // The string is added empty and filled in place, which lets assign name the memory label for
    // its characters.
    data.m_Dependencies.push_back(ConstantString());
    data.m_Dependencies.back().assign("bundle/one", kMemString);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(data, &bytes);
    PreloadData& copy = *NewObject<PreloadData>(PreloadData::GetClassIDStatic());
    ReadObjectFromVector(&copy, bytes);
    dynamic_array<int> ids(kMemTempAlloc);
    copy.GetInstanceIDArray(ids);
    EXPECT_EQ(std::vector<int>({12, 14}), std::vector<int>(ids.begin(), ids.end()));
    ASSERT_EQ(1u, copy.m_Dependencies.size());
    EXPECT_STREQ("bundle/one", copy.m_Dependencies[0].c_str());
}

// Fuzz entry of the player and quality settings readers. The first input byte
// picks the reader and the stored layout: the streamed form of either class,
// the type-tree reader with the current layout of either class, and the
// type-tree reader with three older quality layouts (levels named by field,
// the version-4 default indices, version-1 levels with their sync flag). The
// rest is the stored data. Properties: no crash or hang; after
// CheckConsistency the quality list holds a level and the current index lies
// inside it, and the rendering path and colour space are in range.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The value is the first byte of an input, taken modulo kLayoutCount, and also the index into
// Fixture::trees. With seven layouts a byte of 9 gives 9 % 7 = 2, kQualityStreamed. Reordering the
// entries changes what saved inputs mean, and kLayoutCount has to stay last.
enum Layout
{
    kPlayerStreamed,
    kPlayerTree,
    kQualityStreamed,
    kQualityTree,
    kQualityNamedLevels,
    kQualityDefaultIndices,
    kQualityOldLevels,
    kLayoutCount
};

struct Fixture
{
    PlayerSettings* player;
    QualitySettings* quality;
    // Indexed by Layout. The slots of the two streamed layouts stay unfilled: Read passes them on
    // with the streamed flag set.
    TypeTree trees[kLayoutCount];
};

void AddLevel(TypeTree& tree, const TypeTreeIterator& level, bool syncFlag)
{
    AddStringNode(tree, level, "name");
    AddTypeTreeNode(tree, level, "int", "pixelLightCount", 4, 0x800);
    AddTypeTreeNode(tree, level, "int", "antiAliasing", 4, 0x800);
    AddTypeTreeNode(tree, level, "float", "lodBias", 4, 0x800);
    AddTypeTreeNode(tree, level, "int", "vSyncCount", 4, 0x800);
    // The flag takes one byte, and its align flag pads the stored data after it, which keeps the
    // next level's fields on a 4-byte boundary.
    if (syncFlag)
        AddTypeTreeNode(tree, level, "bool", "syncToVBL", 1, kAlignBytesFlag);
}

/// A quality layout of the given version whose levels are a list (or, when
/// named is set, six fields "Fastest".."Fantastic").
void BuildOldQualityTree(TypeTree& tree, int version, bool named, int levelVersion)
{
    SetTypeTreeRoot(tree, "QualitySettings", "Base", version);
    AddTypeTreeNode(tree, tree.Root(), "int", "m_CurrentQuality", 4, 0x800);
    if (named)
    {
        for (const char* name : {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"})
            AddLevel(tree, AddTypeTreeNode(tree, tree.Root(), "QualitySetting", name, -1, 0, false, levelVersion), false);
    }
    else
    {
        TypeTreeIterator list = AddTypeTreeNode(tree, tree.Root(), "vector", "m_QualitySettings", -1, 0x800);
        TypeTreeIterator array = AddTypeTreeNode(tree, list, "Array", "Array", -1, 0, true);
        AddTypeTreeNode(tree, array, "int", "size", 4, 0);
        // This node describes one element, and the stored size says how often it repeats. Levels
        // of version 1 or below carry the sync flag, so of the layouts built here just
        // kQualityOldLevels has it.
        AddLevel(tree, AddTypeTreeNode(tree, array, "QualitySetting", "data", -1, 0, false, levelVersion),
                 levelVersion <= 1);
    }
    // Of the versions built here, 3 and 4 store this index and 5 does not, which makes the field
    // the difference the version-4 layout is there to test.
    if (version <= 4)
        AddTypeTreeNode(tree, tree.Root(), "int", "m_DefaultStandaloneQuality", 4, 0);
    FinishTypeTree(tree);
}

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    PlayerSettings::InitializeClass();
    new PersistentManagerDouble();
    fixture.player = static_cast<PlayerSettings*>(Object::Produce(129, 0, kMemBaseObject, kCreateObjectDefault));
    fixture.quality = static_cast<QualitySettings*>(Object::Produce(47, 0, kMemBaseObject, kCreateObjectDefault));
    fixture.quality->Reset();
    // The current layouts are generated from live objects and so follow changes to the classes.
    // The older ones are built by hand, because the classes no longer write them.
    GenerateTypeTree(*fixture.player, &fixture.trees[kPlayerTree]);
    GenerateTypeTree(*fixture.quality, &fixture.trees[kQualityTree]);
    BuildOldQualityTree(fixture.trees[kQualityNamedLevels], 3, true, 2);
    BuildOldQualityTree(fixture.trees[kQualityDefaultIndices], 4, false, 2);
    BuildOldQualityTree(fixture.trees[kQualityOldLevels], 5, false, 1);
    initialized = true;
    return fixture;
}

// Aborting makes the fuzzer report the input as a crash; the message goes out first, since abort
// does not return.
void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Settings read property broken: %s\n", what);
    abort();
}

void Read(Object& object, Layout layout, const TypeTree& tree, dynamic_array<uint8_t>& bytes)
{
    FuzzEntrySupport::ReadObject(object, layout == kPlayerStreamed || layout == kQualityStreamed, tree, bytes);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size == 0)
        return 0;
    const Layout layout = (Layout)(data[0] % kLayoutCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // An input of one byte leaves this empty, so the reader has to cope with no data at all.
    bytes.assign(data + 1, data + size);
    if (layout == kPlayerStreamed || layout == kPlayerTree)
    {
        PlayerSettings& player = *fixture.player;
        // The object is shared by all inputs. Without the reset, fields that a short input does
        // not reach would keep values from the input before, and a failure could not be repeated
        // from its own bytes.
        player.Reset();
        Read(player, layout, fixture.trees[layout], bytes);
        // The read may store any value, such as the rendering path 7 of the player seeds, so the
        // ranges below hold only once this has run.
        player.CheckConsistency();
        Check(player.m_RenderingPath >= 0 && player.m_RenderingPath <= 3, "rendering path in range");
        Check(player.m_ActiveColorSpace == kGammaColorSpace || player.m_ActiveColorSpace == kLinearColorSpace,
              "colour space in range");
        // The answer is not used: the call is there to run the code on whatever width and height
        // were read.
        player.DoesSupportResolution(player.defaultScreenWidth, player.defaultScreenHeight);
        return 0;
    }
    QualitySettings& quality = *fixture.quality;
    quality.Reset();
    Read(quality, layout, fixture.trees[layout], bytes);
    quality.CheckConsistency();
    Check(quality.GetQualitySettingsCount() >= 1, "at least one level");
    Check(quality.m_CurrentQuality >= 0 && quality.m_CurrentQuality < quality.GetQualitySettingsCount(),
          "current index inside the list");
    // Written as >= so that a NaN fails as well, since comparisons with NaN are false.
    Check(quality.GetCurrent().lodBias >= 0.0f, "LOD bias not negative");
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    // Puts the layout byte in front, as LLVMFuzzerTestOneInput expects. It is below kLayoutCount,
    // so the modulo there leaves it as it is.
    auto write = [folder](const std::string& name, Layout layout, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        seed.push_back((uint8_t)layout);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    auto streamed = [](Object& object) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamedBinaryWrite<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
        object.VirtualRedirectTransfer(transfer);
        // Has to come before the return, so that what the cached writer still holds reaches bytes.
        transfer.GetCachedWriter().CompleteWriting();
        return bytes;
    };
    fixture.player->Reset();
    fixture.player->companyName = "Acme";
    fixture.player->m_RenderingPath = 7;
    const dynamic_array<uint8_t> player = streamed(*fixture.player);
    write("player-streamed", kPlayerStreamed, player);
    // The same bytes serve both readers, because the tree was generated from the class that wrote
    // them.
    write("player-tree", kPlayerTree, player);
    dynamic_array<uint8_t> cut(player);
    // Half the data makes the tree reader run out partway through the fields; an odd size rounds
    // down, 101 to 50.
    cut.resize_uninitialized(cut.size() / 2);
    write("player-truncated", kPlayerTree, cut);

    fixture.quality->Reset();
    fixture.quality->m_CurrentQuality = 9;
    const dynamic_array<uint8_t> quality = streamed(*fixture.quality);
    write("quality-streamed", kQualityStreamed, quality);
    write("quality-tree", kQualityTree, quality);

    TypeTreeValueWriter named(fixture.trees[kQualityNamedLevels]);
    named.Set("m_CurrentQuality", 2).SetString("Good.name", "x").Set("Good.antiAliasing", 6).Set("Good.lodBias", -1.0);
    write("quality-named", kQualityNamedLevels, named.Write());
    TypeTreeValueWriter indices(fixture.trees[kQualityDefaultIndices]);
    // Six levels have the indices 0 to 5, so a default of 12 points past the list.
    indices.SetArraySize("m_QualitySettings", 6).Set("m_DefaultStandaloneQuality", 12);
    write("quality-v4", kQualityDefaultIndices, indices.Write());
    TypeTreeValueWriter oldLevels(fixture.trees[kQualityOldLevels]);
    oldLevels.SetArraySize("m_QualitySettings", 2).Set("m_QualitySettings.Array[0].syncToVBL", 1);
    write("quality-v1-levels", kQualityOldLevels, oldLevels.Write());
    TypeTreeValueWriter empty(fixture.trees[kQualityOldLevels]);
    // No levels and an index of -5 break both list rules the fuzzer checks, so CheckConsistency
    // has to supply a level and move the index to it.
    empty.SetArraySize("m_QualitySettings", 0).Set("m_CurrentQuality", -5);
    write("quality-empty", kQualityOldLevels, empty.Write());
}

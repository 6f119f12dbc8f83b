#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Platform/Substance/SubstanceStandIn.h"
#include "Platform/Substance/Tests/SubstancePackageWriter.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"
#include "Runtime/Serialize/Tests/ObjectsInNamedFiles.h"

namespace
{
using namespace proceduraltests;

class SubstanceLinkingTest : public ProceduralSystemTest
{
protected:
    // The fixture owns the copies made in AddMaterial and frees them under the label they were
    // allocated with, before the base class takes down the rest.
    void TearDown() override
    {
        for (ProceduralMaterialData* data : datas)
            ORVEL_DELETE(data, kMemSubstance);
        datas.clear();
        ProceduralSystemTest::TearDown();
    }

    /// A material that waits for nothing (behaviour 0), awake, and a copy of its data to link.
    ProceduralMaterial* AddMaterial(SubstanceArchive* archive, const char* prototype = "Tiles", uint32_t uidShift = 0,
                                    uint32_t flags = 0)
    {
        // The shift goes to the output texture's UID and to the material alike, so the two must be
        // given the same value to match the graph they refer to.
        ProceduralMaterial* material = NewMaterial(archive, {NewOutputTexture(kDiffuseUID + uidShift)}, 0, CheckerInputs(), prototype, uidShift);
        material->SetFlags(flags);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        ProceduralMaterialData* data = ORVEL_NEW(ProceduralMaterialData, kMemSubstance)();
        // The copy is taken last so that it carries the flags and whatever awakening set up. Later
        // changes to the material do not belong to the linking input; tests adjust the copy
        // instead.
        data->CopyFromMaterial(material);
        datas.push_back(data);
        return material;
    }

    /// Linker objects made and released since the last ClearCallLog balance
    /// (refused creations made nothing).
    static void ExpectNoLinkerLeft(int refusedHandles = 0, int refusedContexts = 0)
    {
        // A refused creation is still logged as a call but has no matching release. With one
        // refused handle and no other, the log holds one init and no release, and 1 - 1 equals 0.
        EXPECT_EQ(CountKitCalls("substanceLinkerHandleInit(") - refusedHandles, CountKitCalls("substanceLinkerHandleRelease("));
        EXPECT_EQ(CountKitCalls("substanceLinkerContextInit(") - refusedContexts, CountKitCalls("substanceLinkerContextRelease("));
    }

    // One entry per AddMaterial call, in call order, so datas[0] is the first material added.
    // Whoever clears the list must delete the entries first.
    std::vector<ProceduralMaterialData*> datas;
};

TEST_F(SubstanceLinkingTest, APackageIsPushedOncePerInstanceOfAGraph)
{
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles", "Bricks"}, true));
    AddMaterial(archive, "Tiles");
    AddMaterial(archive, "Tiles");
    // The second graph's UIDs lie 100 above those of the first, which keeps the two graphs of the
    // package apart.
    AddMaterial(archive, "Bricks", 100);
    SubstanceStandIn::ClearCallLog();
    ProceduralMaterial::PackSubstances(datas);

    // Three materials need only two pushes: one covers the first Tiles and Bricks, and the other
    // supplies the second instance of Tiles.
    EXPECT_EQ(2, CountKitCalls("substanceLinkerHandlePushAssemblyMemory("));
    ExpectNoLinkerLeft();
    for (ProceduralMaterialData* data : datas)
    {
        EXPECT_FALSE(data->HasFlag(kProceduralBroken));
        EXPECT_TRUE(data->HasFlag(kProceduralLoading));
        // All three copies share one linked substance. This is an assertion because the loading
        // count is read through that pointer below.
        ASSERT_EQ(datas[0]->m_SubstanceData, data->m_SubstanceData);
        for (const SubstanceInput& input : data->m_Inputs)
            EXPECT_NE((unsigned)-1, input.internalIndex) << input.name.c_str();
    }
    EXPECT_EQ(3, datas[0]->m_SubstanceData->materialsLoading.load());
    // The push marks are only valid during one linking run. If they stayed set, a later run would
    // take the package as already pushed to its own new linker.
    EXPECT_FALSE(archive->GetArchiveData()->m_PushedToLinker);
    EXPECT_TRUE(archive->GetArchiveData()->m_LinkedPrototypes.empty());
}

TEST_F(SubstanceLinkingTest, CollidingUIDsOfTheSecondInstanceTakeTheLinkersNewUIDs)
{
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles"}));
    AddMaterial(archive);
    AddMaterial(archive);
    ProceduralMaterial::PackSubstances(datas);

    const ProceduralMaterialData& first = *datas[0];
    const ProceduralMaterialData& second = *datas[1];
    // The first instance keeps the package's UIDs. The second would collide with them, so its
    // current UID is a new one.
    EXPECT_EQ(kDiffuseUID, first.m_Textures[0].m_PreviousShuffledUID);
    EXPECT_NE(kDiffuseUID, second.m_Textures[0].m_PreviousShuffledUID);
    // The upper 32 bits keep the UID from the package even after the linker renames the output, so
    // the texture can still be traced to its original output; the full values differ through the
    // lower half.
    EXPECT_EQ((uint64_t)kDiffuseUID, second.m_Textures[0].m_SubstanceTextureUID >> 32);
    EXPECT_NE(first.m_Textures[0].m_SubstanceTextureUID, second.m_Textures[0].m_SubstanceTextureUID);
    for (size_t i = 0; i < first.m_Inputs.size(); ++i)
    {
        EXPECT_EQ(first.m_Inputs[i].internalIdentifier, first.m_Inputs[i].shuffledIdentifier);
        EXPECT_NE(second.m_Inputs[i].internalIdentifier, second.m_Inputs[i].shuffledIdentifier);
        // Both instances end up in the same linked substance, so equal indices would make one
        // material's setters drive the other's input.
        EXPECT_NE(first.m_Inputs[i].internalIndex, second.m_Inputs[i].internalIndex);
    }
}

TEST_F(SubstanceLinkingTest, ConstantSizeAndSeedLeaveTheLinkedInputs)
{
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles"}));
    AddMaterial(archive, "Tiles", 0, kProceduralConstSizeAndSeed);
    LogCapture log;
    SubstanceStandIn::ClearCallLog();
    ProceduralMaterial::PackSubstances(datas);

    // One call for the size input and one for the seed.
    EXPECT_EQ(2, CountKitCalls("substanceLinkerConstifyInput("));
    EXPECT_FALSE(datas[0]->HasFlag(kProceduralBroken));
    // The two inputs are missing on purpose, so their absence must not be logged as a failed
    // look-up.
    EXPECT_EQ(0, log.Count("SubstanceInputDesc"));
    // Checked in both directions: size and seed inputs have no index, and every other input still
    // has one.
    for (const SubstanceInput& input : datas[0]->m_Inputs)
        EXPECT_EQ(IsSubstanceSizeOrSeedInput(input), input.internalIndex == (unsigned)-1) << input.name.c_str();
}

TEST_F(SubstanceLinkingTest, ASingleCloneLinksOnceAndReusesTheStoredData)
{
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles"}));
    AddMaterial(archive, "Tiles", 0, kProceduralClone);
    ProceduralMaterial::PackSubstances(datas);
    ASSERT_NE(nullptr, datas[0]->m_SubstanceData);
    EXPECT_TRUE(archive->GetArchiveData()->IsCloneDataAvailable("Tiles"));
    // The buffer is the archive's stored copy, not one of the substance's own. The flag keeps the
    // substance from freeing memory that further clones will use.
    EXPECT_TRUE(datas[0]->m_SubstanceData->bufferNotOwned);
    EXPECT_EQ(archive->GetArchiveData()->GetLinkedBinaryData("Tiles"), datas[0]->m_SubstanceData->buffer);

    AddMaterial(archive, "Tiles", 0, kProceduralClone);
    // Only the new clone is packed, so a link call in the log could not come from the first one.
    std::vector<ProceduralMaterialData*> again{datas[1]};
    SubstanceStandIn::ClearCallLog();
    ProceduralMaterial::PackSubstances(again);
    EXPECT_EQ(0, CountKitCalls("substanceLinkerHandleLink("));
    ASSERT_NE(nullptr, datas[1]->m_SubstanceData);
    EXPECT_EQ(archive->GetArchiveData()->GetLinkedBinaryData("Tiles"), datas[1]->m_SubstanceData->buffer);
    EXPECT_FALSE(datas[1]->HasFlag(kProceduralBroken));
}

TEST_F(SubstanceLinkingTest, EachKitFailureIsReportedBreaksTheMaterialsAndLeavesNothingBehind)
{
    // The rows follow the linking steps from creating the context to opening the linked result.
    // Creating the context and creating the handle share one message, so the expected releases
    // tell those two apart.
    const struct { const char* call; const char* message; } cases[] = {
        {"substanceLinkerContextInit", "Failed to initialize substance linker"},
        {"substanceLinkerHandleInit", "Failed to initialize substance linker"},
        {"substanceLinkerHandlePushAssemblyMemory", "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {"substanceLinkerHandleCreateOutput", "Failed to pack substance (ShuffleOutputs, 9)"},
        {"substanceLinkerHandleSelectOutputs", "Failed to pack substances (substanceLinkerHandleSelectOutputs)"},
        {"substanceLinkerHandleLink", "Failed to pack substances (substanceLinkerHandleLink)"},
        {"substanceHandleInit", "Failed to pack substances (substanceHandleInit)"},
    };
    // One archive serves all the cases, so push state left over from a failed run would spoil the
    // retry and the cases after it.
    SubstanceArchive* archive = NewArchive(CheckerPackage({"Tiles"}));
    for (const auto& c : cases)
    {
        // Starting each case with an empty list makes datas[0] the material of that case.
        for (ProceduralMaterialData* data : datas)
            ORVEL_DELETE(data, kMemSubstance);
        datas.clear();
        AddMaterial(archive);
        SubstanceStandIn::ClearCallLog();
        // Armed after the material is set up, so that the failure hits the linking run. The 9 is
        // the error code returned, and it reappears in the ShuffleOutputs message above.
        SubstanceStandIn::FailNext(c.call, 9);
        {
            // The capture ends with this block, so the retry further down adds nothing to the
            // count.
            LogCapture log;
            ProceduralMaterial::PackSubstances(datas);
            EXPECT_EQ(1, log.Count(c.message)) << c.call;
        }
        SubstanceStandIn::ClearFailures();
        EXPECT_TRUE(datas[0]->HasFlag(kProceduralBroken)) << c.call;
        EXPECT_EQ(nullptr, datas[0]->m_SubstanceData) << c.call;
        ExpectNoLinkerLeft(std::string(c.call) == "substanceLinkerHandleInit" ? 1 : 0,
                           std::string(c.call) == "substanceLinkerContextInit" ? 1 : 0);
        EXPECT_FALSE(archive->GetArchiveData()->m_PushedToLinker) << c.call;
        EXPECT_TRUE(archive->GetArchiveData()->m_LinkedPrototypes.empty()) << c.call;

        // The next run pushes the package again and links.
        AddMaterial(archive);
        // Only the fresh material goes in, as the earlier one is already marked broken.
        std::vector<ProceduralMaterialData*> next{datas.back()};
        SubstanceStandIn::ClearCallLog();
        ProceduralMaterial::PackSubstances(next);
        EXPECT_EQ(1, CountKitCalls("substanceLinkerHandlePushAssemblyMemory(")) << c.call;
        EXPECT_FALSE(next[0]->HasFlag(kProceduralBroken)) << c.call;
    }
}

// A damaged package, read from a file, that the linker refuses is named with
// the archive's file (the material stays the line's context), once per material.
TEST_F(SubstanceLinkingTest, APackageTheLinkerRefusesIsNamedWithTheArchivesFile)
{
    ObjectsInNamedFiles files;
    const std::string path = "Data/sharedassets27.assets";
    std::vector<uint8_t> package = CheckerPackage({"Tiles"});
    ASSERT_GT(package.size(), 128u);
    // Inverts 64 bytes around the middle. With the smallest size allowed above, 129, these are
    // bytes 32 to 95, so both ends of the package stay intact. XOR with 0xFF changes every byte it
    // touches, whatever its value.
    for (size_t i = package.size() / 2 - 32; i < package.size() / 2 + 32; ++i)
        package[i] ^= 0xFF;
    // The ID is tied to the path before the archive is produced with it, which is what lets the
    // log line name the file.
    const int archiveID = files.InstanceIDIn(path, 3);
    SubstanceArchive* archive = static_cast<SubstanceArchive*>(Produce(SubstanceArchive::GetClassIDStatic(), archiveID));
    archive->SetName("Tiles");
    archive->GetArchiveData()->m_PackageData.assign(package.data(), package.data() + package.size());
    archive->AwakeFromLoad(kDefaultAwakeFromLoad);

    // The damage can surface at two points. With the identifiers known, linking gets as far as the
    // push; with one of them zero, it must first be looked up in the package, and that fails
    // earlier with a different message.
    const struct
    {
        const char* what;
        bool identifiersKnown;
        const char* line;
    } cases[] = {
        {"the push", true, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {"the input identifiers' look-up", false, "Failed to initialize substance linker"},
    };
    for (const auto& c : cases)
    {
        for (ProceduralMaterialData* data : datas)
            ORVEL_DELETE(data, kMemSubstance);
        datas.clear();
        const ProceduralMaterial* first = AddMaterial(archive);
        // The second material is a clone, so the run covers clones as well as ordinary materials,
        // and each must report the failure for itself.
        AddMaterial(archive, "Tiles", 0, kProceduralClone);
        for (ProceduralMaterialData* data : datas)
        {
            ASSERT_FALSE(data->m_Inputs.empty()) << c.what;
            if (!c.identifiersKnown)
                data->m_Inputs[0].internalIdentifier = 0;
        }
        // Capturing starts after the materials are set up, so the two messages expected below come
        // from linking alone.
        LogCapture log;
        ProceduralMaterial::PackSubstances(datas);
        ASSERT_EQ(2u, log.Messages().size()) << c.what;
        for (const auto& message : log.Messages())
            EXPECT_EQ(std::string(c.line) + " (file \"" + path + "\")\n", message.first) << c.what;
        EXPECT_TRUE(datas[0]->HasFlag(kProceduralBroken)) << c.what;
        EXPECT_TRUE(datas[1]->HasFlag(kProceduralBroken)) << c.what;
        EXPECT_EQ(first->GetInstanceID(), datas[0]->m_MaterialID) << c.what;
    }
}

// The diffuse of an ARGB texture takes its alpha from the grey mask output,
// inverted: the created output's record holds the diffuse's red, green and
// blue in slots 1 to 3 and the mask's red, levels 1 to 0, in slot 0.
TEST_F(SubstanceLinkingTest, AnARGBTextureWithAnInvertedGreyAlphaSourceIsShuffledIntoItsOwnChannelOrder)
{
    const uint32_t kGreyUID = 16;
    const uint32_t kMaskUID = 22;
    SubstancePackageWriter writer;
    writer.AddGraph("Tiles")
        .AddFloatInput(kColorAUID, "ColorA", 3, 1.0f, 0.0f, 0.0f, 1.0f)
        .AddFloatInput(kColorBUID, "ColorB", 3, 1.0f, 1.0f, 1.0f, 1.0f)
        .AddIntInput(kTilingUID, "Tiling", 4, 4)
        .AddIntInput(kSizeUID, "$outputsize", 8, 4, 4)
        .AddIntInput(kSeedUID, "$randomseed", 4, 0)
        .AddFloatInput(kGreyUID, "Grey", 3, 0.25f, 0.25f, 0.25f, 1.0f)
        .AddOutput(kDiffuseUID, "Diffuse", 1, kColorAUID, kColorBUID, kTilingUID)
        .AddOutput(kMaskUID, "Mask", 0, kGreyUID);
    SubstanceArchive* archive = NewArchive(writer.Bytes());
    AddMaterial(archive);
    // The alpha settings are made on the linking copy, since that is what PackSubstances reads;
    // the material itself keeps its defaults.
    ProceduralTextureData& texture = datas[0]->m_Textures[0];
    texture.m_RuntimeFormat = kTexFormatARGB32;
    texture.AlphaSource = 1;
    texture.AlphaSourceIsGrayscale = true;
    texture.m_AlphaSourceIsInverted = true;
    // Both halves start out equal: the upper one is the UID in the package, the lower one the UID
    // currently in use.
    texture.m_AlphaSourceUID = ((uint64_t)kMaskUID << 32) | kMaskUID;
    SubstanceStandIn::ClearCallLog();
    ProceduralMaterial::PackSubstances(datas);
    ASSERT_FALSE(datas[0]->HasFlag(kProceduralBroken));

    const std::vector<SubstanceLinkerShuffle_> records = SubstanceStandIn::CreatedOutputRecords();
    // Diffuse and mask merge into a single created output, so there is one record and not one per
    // source.
    ASSERT_EQ(1u, records.size());
    const SubstanceLinkerShuffle_& record = records[0];
    EXPECT_EQ(1u, record.applyLevels);
    for (uint32_t channel = 0; channel < 3; ++channel)
    {
        // ARGB puts alpha first, so each colour channel moves up by one: red, channel 0, lands in
        // slot 1 and blue, channel 2, in slot 3.
        const SubstanceLinkerShuffleSlot_& slot = record.slots[channel + 1];
        EXPECT_EQ(kDiffuseUID, slot.sourceUID) << channel;
        EXPECT_EQ(channel, slot.sourceChannel);
        EXPECT_EQ(0.0f, slot.levelMin);
        EXPECT_EQ(1.0f, slot.levelMax);
    }
    EXPECT_EQ(kMaskUID, record.slots[0].sourceUID);
    EXPECT_EQ(0u, record.slots[0].sourceChannel);
    // A minimum above the maximum is what expresses the inversion: black in the mask gives full
    // alpha and white gives none. It relies on applyLevels being set.
    EXPECT_EQ(1.0f, record.slots[0].levelMin);
    EXPECT_EQ(0.0f, record.slots[0].levelMax);
    // The alpha source was pushed with the package: its UID stays its own.
    EXPECT_EQ(kMaskUID, (uint32_t)texture.m_AlphaSourceUID);
}

TEST_F(SubstanceLinkingTest, AMaterialBrokenAtLinkingEndsItsWait)
{
    ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()});
    // Must be armed before AwakeFromLoad, which queues the material for linking.
    SubstanceStandIn::FailNext("substanceLinkerHandleLink", 5);
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(1, material->GetBusyCount());
    // The wait has to return although linking failed. A broken material that kept its busy count
    // would leave the caller waiting for a result that never comes.
    system->WaitFinished(material);
    EXPECT_TRUE(material->IsBroken());
    EXPECT_EQ(0, material->GetBusyCount());
    Pump();
    EXPECT_FALSE(system->IsProcessing());
    // Setters on a broken material change nothing.
    material->SetSubstanceFloat("Tiling", 8.0f);
    // Still the tiling value the material started with.
    EXPECT_EQ(4.0f, material->GetSubstanceFloat("Tiling"));
}

TEST_F(SubstanceLinkingTest, ABakedAndDiscardedMaterialIsNeverQueued)
{
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(Produce(ProceduralTexture::GetClassIDStatic()));
    ProceduralTexture::TextureParameters parameters;
    parameters.width = 2;
    parameters.height = 2;
    parameters.mipLevels = 1;
    parameters.textureFormat = kTexFormatRGBA32;
    // Two by two pixels at four bytes each make the 16 bytes; with a single mip level nothing more
    // is needed.
    texture->SetBakedData(std::vector<uint8_t>(16, 0x40), parameters);
    texture->GetProceduralData().Format = kSubstanceOutputRaw;
    texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {texture}, kProceduralBakeAndDiscard);
    // The textures already hold their final pixels, so awakening must neither raise the busy count
    // nor start the system.
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_FALSE(system->IsProcessing());
    // An explicit rebuild is ignored in the same way, and the texture stays in the baked state
    // checked at the end.
    material->RebuildTextures();
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(kProceduralTextureBaked, texture->GetGenerationState());
}
} // namespace

/*
 * Drives the calls a script makes on a procedural material and checks what they leave in its
 * inputs, flags and busy count. Setters look an input up by name, adjust the value to the input's
 * kind and mark it modified only when something changed. Tests of plain values use a material that
 * is not awake, so no generation interferes. Tests of cloning, relinking and quality changes wake
 * the material and call Pump() to let the queued work finish before looking at textures, uploads
 * and kit calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Substance/SubstanceStandIn.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"

namespace
{
using namespace proceduraltests;

class ProceduralMaterialOperationsTest : public ProceduralSystemTest
{
protected:
    /// A material of behaviour 0 (nothing generated on its own) with one input of
    /// each given kind; not awake.
    ProceduralMaterial* NewInputMaterial(const std::vector<SubstanceInput>& inputs, int behavior = kProceduralDoNothing)
    {
        ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()}, behavior, {});
        // Replaces the whole input list, so a test sees just the inputs it passed.
        material->GetSubstanceInputs() = inputs;
        return material;
    }

    // The minimum and maximum count only with kSubstanceInputHasRange in the flags: without it,
    // the default range of 0 to 0 does not clamp 2.7 to 0.
    static SubstanceInput MakeInput(const char* name, int internalType, int type = 1, uint32_t flags = 0, float minimum = 0.0f,
                                    float maximum = 0.0f)
    {
        SubstanceInput input;
        input.name = name;
        input.internalType = internalType;
        input.type = type;
        input.flags = flags;
        input.minimum = minimum;
        input.maximum = maximum;
        return input;
    }
};

TEST_F(ProceduralMaterialOperationsTest, SetValuesAreRoundedAndClampedByTheInputKind)
{
    // Integer kinds are rounded as well as clamped: 12.4 ends at 10, -3.6 at 0. The 4.5 row
    // expects 5, so a half goes up and not to the nearest even number. Float kinds are clamped but
    // not rounded.
    const struct { int internalType; uint32_t flags; float minimum, maximum, set, stored; } cases[] = {
        {kSubstanceInputInteger, kSubstanceInputHasRange, 0.0f, 10.0f, 12.4f, 10.0f},
        {kSubstanceInputInteger, kSubstanceInputHasRange, 0.0f, 10.0f, -3.6f, 0.0f},
        {kSubstanceInputInteger, kSubstanceInputHasRange, 0.0f, 10.0f, 4.5f, 5.0f},
        {kSubstanceInputInteger, 0, 0.0f, 0.0f, 2.7f, 3.0f},
        {kSubstanceInputInteger2, 0, 0.0f, 0.0f, 2.2f, 2.0f},
        {kSubstanceInputFloat1, kSubstanceInputHasRange, 0.0f, 1.0f, 1.5f, 1.0f},
        {kSubstanceInputFloat1, kSubstanceInputHasRange, 0.0f, 1.0f, -0.5f, 0.0f},
        {kSubstanceInputFloat1, 0, 0.0f, 0.0f, 2.7f, 2.7f},
    };
    for (const auto& c : cases)
    {
        ProceduralMaterial* material = NewInputMaterial({MakeInput("Value", c.internalType, 1, c.flags, c.minimum, c.maximum)});
        // No row stores 99, so every set is a real change. From the default of 0, the rows that
        // end at 0 would change nothing and leave the modified flag unset.
        material->GetSubstanceInputs()[0].value.scalar[0] = 99.0f;
        material->SetSubstanceFloat("Value", c.set);
        EXPECT_EQ(c.stored, material->GetSubstanceFloat("Value")) << c.internalType << " " << c.set;
        EXPECT_NE(0u, material->GetSubstanceInputs()[0].flags & kSubstanceInputModified);
    }
}

TEST_F(ProceduralMaterialOperationsTest, EnumerationIndicesAndUnmatchedValues)
{
    SubstanceInput input = MakeInput("Pattern", kSubstanceInputInteger, kSubstancePropertyEnum);
    input.enumValues.resize(2);
    input.enumValues[0].value = 2;
    input.enumValues[1].value = 5;
    input.value.scalar[0] = 5.0f;
    ProceduralMaterial* material = NewInputMaterial({input});

    // Enumeration calls speak in positions, the stored scalar in values: the value 5 is at
    // position 1.
    EXPECT_EQ(1, material->GetSubstanceEnum("Pattern"));
    // Position 2 is past the two entries, so the set is ignored and 5 stays.
    material->SetSubstanceEnum("Pattern", 2);
    EXPECT_EQ(5.0f, material->GetSubstanceFloat("Pattern"));
    material->SetSubstanceEnum("Pattern", 0);
    EXPECT_EQ(2.0f, material->GetSubstanceFloat("Pattern"));
    // 3 is the value of no entry, so the plain float setter refuses it too and 2 stays.
    material->SetSubstanceFloat("Pattern", 3.0f);
    EXPECT_EQ(2.0f, material->GetSubstanceFloat("Pattern"));
    // Writing the scalar directly goes round that check, which is how a value without an entry
    // gets in.
    material->GetSubstanceInputs()[0].value.scalar[0] = 3.0f;
    EXPECT_EQ(-1, material->GetSubstanceEnum("Pattern"));
    EXPECT_EQ(-1, material->GetSubstanceEnum("Missing"));
}

TEST_F(ProceduralMaterialOperationsTest, TheSameValueAgainIsNoChangeButTheSameTextureIs)
{
    ProceduralMaterial* material = NewInputMaterial({MakeInput("Roughness", kSubstanceInputFloat1), MakeInput("Image", kSubstanceInputImage, kSubstancePropertyTexture)},
                                                    kProceduralCache);
    material->SetSubstanceFloat("Roughness", 0.25f);
    std::vector<SubstanceInput>& inputs = material->GetSubstanceInputs();
    EXPECT_NE(0u, inputs[0].flags & kSubstanceInputModified);
    EXPECT_NE(0u, material->GetFlags() & kProceduralInputChangedSinceLoad);
    // Both flags are cleared by hand so that only the second set could raise them again.
    inputs[0].flags = 0;
    material->SetFlags(0);
    material->SetSubstanceFloat("Roughness", 0.25f);
    EXPECT_EQ(0u, inputs[0].flags & kSubstanceInputModified);
    EXPECT_EQ(0u, material->GetFlags() & kProceduralInputChangedSinceLoad);

    // Texture inputs are kept in a list of their own: the image is the second input but uses entry
    // 0 there.
    material->GetData().m_TextureInputs.resize(1);
    Texture2D* texture = NewFilledTexture(4, 4, kTexFormatRGBA32);
    // The second round sets the texture that is already there and must still mark the input, since
    // a texture's pixels can change while its ID stays the same.
    for (int round = 0; round < 2; ++round)
    {
        inputs[1].flags = 0;
        material->SetSubstanceTexture("Image", texture);
        EXPECT_NE(0u, inputs[1].flags & kSubstanceInputModified) << round;
        EXPECT_EQ(texture->GetInstanceID(), material->GetData().m_TextureInputs[0].textureID);
    }
}

TEST_F(ProceduralMaterialOperationsTest, GettersOfMissingNamesGiveTheDefaults)
{
    ProceduralMaterial* material = NewInputMaterial({MakeInput("Flag", kSubstanceInputFloat1)});
    material->SetSubstanceBoolean("Flag", true);
    EXPECT_TRUE(material->GetSubstanceBoolean("Flag"));
    EXPECT_FALSE(material->GetSubstanceBoolean("Missing"));
    EXPECT_EQ(0.0f, material->GetSubstanceFloat("Missing"));
    EXPECT_EQ(Vector4f(), material->GetSubstanceVector("Missing"));
    EXPECT_EQ(nullptr, material->GetSubstanceTexture("Flag"));
    // Names are compared with their case, so "flag" does not find "Flag".
    EXPECT_FALSE(material->HasSubstanceProperty("flag"));
    EXPECT_EQ((std::vector<std::string>{"Flag"}), material->GetSubstanceProperties());
    material->CacheSubstanceProperty("Flag", true);
    EXPECT_TRUE(material->IsSubstancePropertyCached("Flag"));
    material->SetSubstanceFloat("Missing", 1.0f);
}

TEST_F(ProceduralMaterialOperationsTest, AnimationRebuildsOncePerUpdatePeriodAndAfterATimeJump)
{
    SubstanceInput time = MakeInput("$time", kSubstanceInputFloat1);
    ProceduralMaterial* material = NewInputMaterial({time});
    material->SetAnimationUpdateRate(42);
    // The rate of 42 acts as milliseconds. At 1.03 only 30 ms have passed, so nothing is asked
    // for; at 1.05 it is 50 ms since the rebuild at 1.00, although just 20 ms since the last call.
    // Going back to 0.5 rebuilds at once.
    const struct { float time; int busy; } steps[] = {{1.00f, 1}, {1.03f, 1}, {1.05f, 2}, {0.5f, 3}};
    for (const auto& step : steps)
    {
        material->UpdateAnimation(step.time);
        EXPECT_EQ(step.busy, material->GetBusyCount()) << step.time;
    }
    EXPECT_EQ(0.5f, material->GetSubstanceFloat("$time"));
    // Nothing was pumped, so the three requests are still counted and the count is reset by hand.
    material->SetBusyCount(0);
}

TEST_F(ProceduralMaterialOperationsTest, SetSizeWritesTheOutputSizeInput)
{
    ProceduralMaterial* material = NewInputMaterial({MakeInput("$outputsize", kSubstanceInputInteger2)});
    material->SetSize(8, 6);
    EXPECT_EQ(8, material->GetWidth());
    EXPECT_EQ(6, material->GetHeight());
    // The input holds powers of two, not pixels: 8 and 6 stand for 256 by 64.
    EXPECT_EQ(Vector4f(8.0f, 6.0f, 0.0f, 0.0f), material->GetSubstanceVector("$outputsize"));
}

TEST_F(ProceduralMaterialOperationsTest, AMaterialWithoutTexturesOrPackageIsBroken)
{
    ProceduralMaterial* noTextures = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {});
    noTextures->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(noTextures->IsBroken());
    ProceduralMaterial* noPackage = NewMaterial(nullptr, {NewOutputTexture()});
    noPackage->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(noPackage->IsBroken());
    EXPECT_EQ(0, noPackage->GetBusyCount());
    EXPECT_FALSE(system->IsProcessing());
}

TEST_F(ProceduralMaterialOperationsTest, ARendererInstanceIsAProceduralCloneThatClonesItsTexturesAtItsFirstRebuild)
{
    ProceduralMaterial* source = NewAwakeMaterial(NewArchive(CheckerPackage({"Tiles"})));
    Pump();
    ProceduralTexture* sourceTexture = source->GetTextures()[0];
    Orvel::Material* instance = Orvel::Material::GetInstantiatedMaterial(source, *source->GetTextures()[0], true);
    ASSERT_NE(nullptr, instance);
    Track(instance);
    ProceduralMaterial* clone = dynamic_cast<ProceduralMaterial*>(instance);
    ASSERT_NE(nullptr, clone);
    // The mask 0x88 picks out the two clone flags, so any other flag the clone carries does not
    // matter here.
    EXPECT_EQ(kProceduralClone | kProceduralCloneFirstRebuild, clone->GetFlags() & 0x88u);
    ASSERT_EQ(1u, clone->GetTextures().size());
    EXPECT_EQ(sourceTexture, (ProceduralTexture*)clone->GetTextures()[0]);

    // Until this call the clone points at its source's texture. The first rebuild gives it a
    // texture of its own and clears the flag, so later rebuilds keep that texture.
    clone->RebuildTextures();
    ProceduralTexture* cloneTexture = clone->GetTextures()[0];
    ASSERT_NE(nullptr, cloneTexture);
    Track(cloneTexture);
    EXPECT_NE(sourceTexture, cloneTexture);
    EXPECT_EQ(0u, clone->GetFlags() & kProceduralCloneFirstRebuild);
    EXPECT_EQ(sourceTexture, (ProceduralTexture*)source->GetTextures()[0]);
    Pump();
    EXPECT_EQ(0, clone->GetBusyCount());
    EXPECT_EQ(kProceduralTextureGenerated, cloneTexture->GetGenerationState());
}

// Linked with a constant size and seed (0x20), the two inputs are baked into
// the linked graph. Setting either clears the flag and drops the link; a
// material generated at load is linked again at once, now with both as
// inputs of the graph; one of behaviour 0 waits for its next rebuild. Any
// other input changes nothing of the link.
TEST_F(ProceduralMaterialOperationsTest, SettingAConstantSizeOrSeedLinksTheGraphAgain)
{
    const struct
    {
        const char* input;
        Vector4f value;
        int behavior;
        bool relinks;
        int width;
    } cases[] = {
        {"$outputsize", Vector4f(5.0f, 5.0f, 0.0f, 0.0f), kProceduralGenerateAtLoad, true, 32},
        {"$randomseed", Vector4f(3.0f, 0.0f, 0.0f, 0.0f), kProceduralGenerateAtLoad, true, 16},
        {"$outputsize", Vector4f(5.0f, 5.0f, 0.0f, 0.0f), kProceduralDoNothing, false, 32},
        {"Tiling", Vector4f(2.0f, 0.0f, 0.0f, 0.0f), kProceduralGenerateAtLoad, false, 16},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.input) + " behaviour " + std::to_string(c.behavior));
        ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()}, c.behavior);
        // The flag has to be set before the first link, as it decides there whether size and seed
        // become constants.
        material->SetFlags(kProceduralConstSizeAndSeed);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        // A material of behaviour 0 does not generate when it awakes, so the first link has to be
        // asked for.
        material->RebuildTextures();
        Pump();
        ASSERT_NE(nullptr, material->GetSubstanceHandle());
        // An internal index of -1 marks an input that the linked graph does not have.
        ASSERT_EQ((unsigned)-1, material->FindSubstanceInput("$outputsize")->internalIndex);
        ASSERT_EQ((unsigned)-1, material->FindSubstanceInput("$randomseed")->internalIndex);

        // Clearing the log here keeps the first link out of the counts below.
        SubstanceStandIn::ClearCallLog();
        material->SetSubstanceVector(c.input, c.value);
        const bool sizeOrSeed = std::string(c.input) != "Tiling";
        EXPECT_EQ(!sizeOrSeed, material->HasFlag(kProceduralConstSizeAndSeed));
        Pump();
        EXPECT_EQ(c.relinks ? 1 : 0, CountKitCalls("substanceLinkerHandleLink("));
        EXPECT_EQ(0, CountKitCalls("substanceLinkerConstifyInput("));
        // The handle is gone only in the behaviour 0 row: its link was dropped and nothing has
        // asked for a new one. In the relinking rows a new handle is already in place, and
        // "Tiling" never lost the old one.
        EXPECT_EQ(sizeOrSeed && !c.relinks, material->GetSubstanceHandle() == nullptr);
        if (c.relinks)
        {
            EXPECT_NE((unsigned)-1, material->FindSubstanceInput("$outputsize")->internalIndex);
            EXPECT_NE((unsigned)-1, material->FindSubstanceInput("$randomseed")->internalIndex);
        }

        // The next generation: from the new link, or linking first.
        material->RebuildTextures();
        Pump();
        EXPECT_FALSE(material->IsBroken());
        const texturetests::TextureUpload* upload = LastUpload(material->GetTextures()[0]);
        ASSERT_NE(nullptr, upload);
        // A size of 5 gives 2^5 = 32 pixels. The behaviour 0 row reaches 32 as well, so a size set
        // while no graph was linked is kept for the later link.
        EXPECT_EQ(c.width, upload->width);
    }
}

TEST_F(ProceduralMaterialOperationsTest, ALowerTextureQualityRegeneratesGeneratedMaterials)
{
    ProceduralMaterial* material = NewAwakeMaterial(NewArchive(CheckerPackage({"Tiles"})));
    Pump();
    const size_t uploads = device.textureUploads.size();
    Texture::SetMasterTextureLimit(1, true);
    // The flag is raised within the quality change itself; the new pixels arrive only with the
    // Pump() that follows.
    EXPECT_NE(0u, material->GetFlags() & kProceduralReloaded);
    Pump();
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_GT(device.textureUploads.size(), uploads);
    EXPECT_EQ(kProceduralTextureGenerated, ((ProceduralTexture*)material->GetTextures()[0])->GetGenerationState());
}
} // namespace

#pragma once

// Procedural materials over the real procedural-texture system and kit: a
// package of one checker graph "Tiles", its archive, textures and materials
// with inputs that mirror the graph, and a pump that steps the system the way
// the player loop does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Substance/SubstanceStandIn.h"
#include "Platform/Substance/Tests/SubstancePackageWriter.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Tests/TextureObjectTestSupport.h"

namespace proceduraltests
{
// UIDs of the checker graph.
const uint32_t kColorAUID = 11;
const uint32_t kColorBUID = 12;
const uint32_t kTilingUID = 13;
const uint32_t kSizeUID = 14;
const uint32_t kSeedUID = 15;
const uint32_t kDiffuseUID = 21;

/// One input of a fixture material, mirroring a graph input.
struct FixtureInput
{
    std::string name;
    int internalType;
    uint32_t uid;
    float value[4];
};

/// The inputs of the checker graph in package order: red and white, tiling,
/// a 2^log x 2^log output, seed 0.
inline std::vector<FixtureInput> CheckerInputs(int tiling = 4, int sizeLog = 4)
{
    return {
        {"ColorA", 3, kColorAUID, {1.0f, 0.0f, 0.0f, 1.0f}},
        {"ColorB", 3, kColorBUID, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"Tiling", 4, kTilingUID, {(float)tiling, 0.0f, 0.0f, 0.0f}},
        {"$outputsize", 8, kSizeUID, {(float)sizeLog, (float)sizeLog, 0.0f, 0.0f}},
        {"$randomseed", 4, kSeedUID, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
}

/// A package of graphs named after prototypes, each the checker graph with
/// its UIDs shifted by 100 per graph when shiftUIDs is set.
inline std::vector<uint8_t> CheckerPackage(const std::vector<std::string>& prototypes, bool shiftUIDs = false)
{
    SubstancePackageWriter writer;
    uint32_t shift = 0;
    for (const std::string& prototype : prototypes)
    {
        writer.AddGraph(prototype)
            .AddFloatInput(kColorAUID + shift, "ColorA", 3, 1.0f, 0.0f, 0.0f, 1.0f)
            .AddFloatInput(kColorBUID + shift, "ColorB", 3, 1.0f, 1.0f, 1.0f, 1.0f)
            .AddIntInput(kTilingUID + shift, "Tiling", 4, 4)
            .AddIntInput(kSizeUID + shift, "$outputsize", 8, 4, 4)
            .AddIntInput(kSeedUID + shift, "$randomseed", 4, 0)
            .AddOutput(kDiffuseUID + shift, "Diffuse", 1, kColorAUID + shift, kColorBUID + shift, kTilingUID + shift);
        if (shiftUIDs)
            shift += 100;
    }
    return writer.Bytes();
}

class ProceduralSystemTest : public texturetests::TextureObjectTest
{
protected:
    void SetUp() override
    {
        TextureObjectTest::SetUp();
        SubstanceStandIn::ClearFailures();
        ProceduralMaterial::PostInitializeClass();
        system = GetSubstanceSystemPtr();
        SubstanceStandIn::ClearCallLog();
    }

    void TearDown() override
    {
        Pump();
        TextureObjectTest::TearDown();
        ProceduralMaterial::CleanupClass();
        SubstanceStandIn::ClearFailures();
    }

    SubstanceArchive* NewArchive(const std::vector<uint8_t>& package, const char* name = "Tiles")
    {
        SubstanceArchive* archive = static_cast<SubstanceArchive*>(Produce(SubstanceArchive::GetClassIDStatic()));
        archive->SetName(name);
        archive->GetArchiveData()->m_PackageData.assign(package.data(), package.data() + package.size());
        archive->AwakeFromLoad(kDefaultAwakeFromLoad);
        return archive;
    }

    /// A raw RGBA output texture of the graph output uid, awake with its placeholder.
    ProceduralTexture* NewOutputTexture(uint32_t uid = kDiffuseUID, const char* name = "Tiles_Diffuse")
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(Produce(ProceduralTexture::GetClassIDStatic()));
        texture->SetName(name);
        ProceduralTextureData& data = texture->GetProceduralData();
        data.Format = kSubstanceOutputRaw;
        data.m_SubstanceTextureUID = ((uint64_t)uid << 32) | uid;
        data.m_Mipmaps = 1;
        data.AlphaSourceIsGrayscale = false;
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
        return texture;
    }

    /// A material of the archive's graph; not awake yet.
    ProceduralMaterial* NewMaterial(SubstanceArchive* archive, const std::vector<ProceduralTexture*>& textures, int behavior = 1,
                                    const std::vector<FixtureInput>& inputs = CheckerInputs(), const char* prototype = "Tiles",
                                    uint32_t uidShift = 0)
    {
        ProceduralMaterial* material = static_cast<ProceduralMaterial*>(Produce(ProceduralMaterial::GetClassIDStatic()));
        material->SetName(prototype);
        material->SetPrototypeName(prototype);
        material->SetLoadingBehavior(behavior);
        material->SetSubstancePackage(archive);
        for (ProceduralTexture* texture : textures)
            material->GetTextures().push_back(texture);
        unsigned index = 0;
        for (const FixtureInput& fixture : inputs)
        {
            SubstanceInput input;
            input.name = fixture.name.c_str();
            input.internalType = fixture.internalType;
            input.internalIdentifier = fixture.uid + uidShift;
            input.internalIndex = index++;
            input.flags = kSubstanceInputNeedsPush;
            for (int i = 0; i < 4; ++i)
                input.value.scalar[i] = fixture.value[i];
            input.alteredTexturesUID.insert(kDiffuseUID + uidShift);
            material->GetSubstanceInputs().push_back(input);
        }
        return material;
    }

    /// An awake material of one fresh output texture of the archive's graph.
    ProceduralMaterial* NewAwakeMaterial(SubstanceArchive* archive, int behavior = 1)
    {
        ProceduralMaterial* material = NewMaterial(archive, {NewOutputTexture()}, behavior);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        return material;
    }

    /// Steps the system as the frame does until it is idle (bounded).
    int Pump(int maxFrames = 5000)
    {
        int frames = 0;
        while (system != nullptr && system->IsProcessing() && frames < maxFrames)
        {
            system->Update(true);
            Thread::Sleep(0.0005);
            ++frames;
        }
        return frames;
    }

    /// Kit calls since the last ClearCallLog that start with prefix ("name(" and
    /// the first arguments).
    static int CountKitCalls(const std::string& prefix)
    {
        int count = 0;
        for (const std::string& call : SubstanceStandIn::CallLog())
            count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }

    /// The last level-0 upload of the texture's device ID.
    const texturetests::TextureUpload* LastUpload(const ProceduralTexture* texture) const
    {
        for (size_t i = device.textureUploads.size(); i-- > 0;)
            if (device.textureUploads[i].id == texture->GetTextureID())
                return &device.textureUploads[i];
        return nullptr;
    }

    SubstanceSystem* system = nullptr;
};
} // namespace proceduraltests

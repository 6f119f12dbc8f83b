// Procedural materials loaded from a serialized file through the preload
// manager, as a scene brings them: the load waits for their generation, and
// a quality change uploads baked pixels again from the file.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Substance/SubstanceStandIn.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/LoadOperation.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Support/ScopedEnv.h"

namespace
{
using namespace proceduraltests;

/// While it lives, a reference to an object of the file being written is
/// written as the object's path ID in that file.
class ProceduralFileReferenceWriter : public PersistentManagerDouble
{
public:
    void InstanceIDToLocalSerializedObjectIdentifierInternal(int instanceID,
                                                             LocalSerializedObjectIdentifier& identifier) override
    {
        const std::map<int, int64_t>::const_iterator found = pathIDs.find(instanceID);
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = found != pathIDs.end() ? found->second : 0;
    }
    std::map<int, int64_t> pathIDs;
};

/// One material of the file: its loading behaviour, and baked pixels for its texture (2 x 2 RGBA) when any.
struct FileMaterial
{
    int behavior;
    std::vector<uint8_t> baked;
};

/// Procedural materials written into a serialized file of a scratch folder
/// and loaded back by a file-backed persistent manager; a caching root of
/// their own under a fresh HOME for the behaviours that cache.
class ProceduralLoadTest : public ProceduralSystemTest
{
protected:
    ProceduralLoadTest() : m_Home("HOME", m_Folder.Path().c_str()) {}

    void SetUp() override
    {
        ProceduralSystemTest::SetUp();
        Cache& cache = GetCachingManager().GetCurrentCache();
        m_SavedMaximum = cache.GetMaximumDiskSpace();
        cache.SetMaximumDiskSpaceAvailable(INT64_MAX);
        // The preload manager steps the system as a frame does, animation included, which reads the clock.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        m_Time = Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
    }

    void TearDown() override
    {
        Pump();
        delete m_Preload;
        m_Preload = nullptr;
        for (int id : m_LoadedIDs)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        if (m_Manager != nullptr)
        {
            SetPersistentManager(m_PreviousManager);
            ORVEL_DELETE(m_Manager, kMemManager);
        }
        GetCachingManager().GetCurrentCache().SetMaximumDiskSpaceAvailable(m_SavedMaximum);
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        DestroySingleObject(m_Time);
        ProceduralSystemTest::TearDown();
    }

    /// Writes the archive (path ID 1), then for material i its texture (2 + 2i) and the material (3 + 2i);
    /// installs the file-backed manager and returns the file's path.
    std::string WriteMaterials(const std::vector<FileMaterial>& materials)
    {
        std::vector<Object*> objects;
        SerializedFileBuilder builder(kCurrentSerializeVersion);
        std::map<int, bool> typed;
        {
            ProceduralFileReferenceWriter writer;
            SubstanceArchive* archive = static_cast<SubstanceArchive*>(Make(SubstanceArchive::GetClassIDStatic()));
            archive->SetName("Tiles");
            const std::vector<uint8_t> package = CheckerPackage({"Tiles"});
            archive->GetArchiveData()->m_PackageData.assign(package.data(), package.data() + package.size());
            writer.pathIDs[archive->GetInstanceID()] = 1;
            objects.push_back(archive);
            for (size_t i = 0; i < materials.size(); ++i)
            {
                ProceduralTexture* texture = static_cast<ProceduralTexture*>(Make(ProceduralTexture::GetClassIDStatic()));
                texture->SetName(("Tiles_Diffuse" + std::to_string(i)).c_str());
                ProceduralTextureData& output = texture->GetProceduralData();
                output.Format = kSubstanceOutputRaw;
                output.AlphaSourceIsGrayscale = false;
                output.m_Mipmaps = 1;
                output.m_SubstanceTextureUID = ((uint64_t)kDiffuseUID << 32) | kDiffuseUID;
                if (!materials[i].baked.empty())
                {
                    ProceduralTexture::TextureParameters parameters;
                    parameters.width = 2;
                    parameters.height = 2;
                    parameters.mipLevels = 1;
                    parameters.textureFormat = kTexFormatRGBA32;
                    texture->SetBakedData(materials[i].baked, parameters);
                }
                ProceduralMaterial* material = static_cast<ProceduralMaterial*>(Make(ProceduralMaterial::GetClassIDStatic()));
                material->SetName(("Tiles" + std::to_string(i)).c_str());
                material->SetPrototypeName("Tiles");
                material->SetLoadingBehavior(materials[i].behavior);
                material->SetSubstancePackage(archive);
                material->GetTextures().push_back(texture);
                Hash128 hash;
                std::memset(hash.hashData.bytes, 40 + (int)i, 16);
                material->SetHash(hash);
                unsigned index = 0;
                for (const FixtureInput& fixture : CheckerInputs())
                {
                    SubstanceInput input;
                    input.name = fixture.name.c_str();
                    input.internalType = fixture.internalType;
                    input.internalIdentifier = fixture.uid;
                    input.internalIndex = index++;
                    for (int c = 0; c < 4; ++c)
                        input.value.scalar[c] = fixture.value[c];
                    input.alteredTexturesUID.insert(kDiffuseUID);
                    material->GetSubstanceInputs().push_back(input);
                }
                texture->SetSubstanceMaterial(material);
                writer.pathIDs[texture->GetInstanceID()] = 2 + 2 * (int64_t)i;
                writer.pathIDs[material->GetInstanceID()] = 3 + 2 * (int64_t)i;
                objects.push_back(texture);
                objects.push_back(material);
            }
            for (Object* object : objects)
            {
                if (!typed[object->GetClassID()])
                {
                    typed[object->GetClassID()] = true;
                    TypeTree tree;
                    GenerateTypeTree(*object, &tree);
                    builder.AddType(object->GetClassID(), &tree);
                }
                builder.AddObject(writer.pathIDs[object->GetInstanceID()], object->GetClassID(),
                                  SerializedFileBuilder::WriteNativeObjectBytes(*object, kFileLocalReferences));
            }
        }
        for (Object* object : objects)
            DestroySingleObject(object);
        const std::string path = m_Folder.Path() + "/procedural.assets";
        EXPECT_TRUE(builder.WriteToFile(path));
        m_PreviousManager = GetPersistentManagerPtr();
        m_Manager = ORVEL_NEW(PathNamePersistentManager, kMemManager)(2);
        SetPersistentManager(m_Manager);
        return path;
    }

    static Object* Make(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->Reset();
        return object;
    }

    int ID(const std::string& path, int64_t pathID) { return m_Manager->GetInstanceIDFromPathAndFileID(path, pathID); }

    /// Loads the file's objects 1 to count through a preload manager stepped as the frame steps it.
    /// Each step after which the load reports integrated must find the procedural work done; the
    /// result says whether some step saw the load still waiting while that work went on.
    bool LoadThroughThePreloadManager(const std::string& path, int count, bool& waitedForTheGeneration)
    {
        m_Preload = new PreloadManager();
        LoadOperation* operation = new LoadOperation();
        for (int pathID = 1; pathID <= count; ++pathID)
        {
            operation->GetInstanceIDs().push_back(ID(path, pathID));
            m_LoadedIDs.push_back(ID(path, pathID));
        }
        m_Preload->AddToQueue(operation);
        waitedForTheGeneration = false;
        const std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool done = true;
        while (!operation->IsDone())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                done = false;
                break;
            }
            m_Preload->UpdatePreloading();
            if (operation->IsDone())
                EXPECT_FALSE(system->IsProcessing()) << "integrated while procedural work was pending";
            else if (system->IsProcessing() && Object::IDToPointer(ID(path, 3)) != nullptr)
                waitedForTheGeneration = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        operation->Release();
        return done;
    }

    ProceduralTexture* LoadedTexture(const std::string& path, int material)
    {
        return dynamic_cast<ProceduralTexture*>(Object::IDToPointer(ID(path, 2 + 2 * material)));
    }
    ProceduralMaterial* LoadedMaterial(const std::string& path, int material)
    {
        return dynamic_cast<ProceduralMaterial*>(Object::IDToPointer(ID(path, 3 + 2 * material)));
    }

    filestest::TempFolder m_Folder;
    ScopedEnv m_Home;
    int64_t m_SavedMaximum = 0;
    PathNamePersistentManager* m_Manager = nullptr;
    PersistentManager* m_PreviousManager = nullptr;
    PreloadManager* m_Preload = nullptr;
    std::vector<int> m_LoadedIDs;
    Object* m_Time = nullptr;
    Object* m_PreviousTime = nullptr;
};

// Three materials generated at load (1), generated at load and cached (4)
// and left for a script (0): the load is integrated only once the procedural
// work is done; the first two show the kit's checker, the third the placeholder.
TEST_F(ProceduralLoadTest, ASceneOfThreeBehavioursLoadsWhenTheirGenerationIsDone)
{
    const std::string path = WriteMaterials({{kProceduralGenerateAtLoad, {}}, {kProceduralCache, {}}, {kProceduralDoNothing, {}}});
    bool waited = false;
    ASSERT_TRUE(LoadThroughThePreloadManager(path, 7, waited));
    EXPECT_TRUE(waited);
    EXPECT_FALSE(system->IsProcessing());
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ProceduralMaterial* material = LoadedMaterial(path, i);
        ProceduralTexture* texture = LoadedTexture(path, i);
        ASSERT_NE(nullptr, material);
        ASSERT_NE(nullptr, texture);
        EXPECT_FALSE(material->IsBroken());
        EXPECT_EQ(0, material->GetBusyCount());
        // The caching one stored its result at its first generation.
        EXPECT_EQ(i == 1, material->HasFlag(kProceduralCacheWritten));
        const texturetests::TextureUpload* upload = LastUpload(texture);
        ASSERT_NE(nullptr, upload);
        if (i < 2)
        {
            EXPECT_EQ(kProceduralTextureGenerated, texture->GetGenerationState());
            EXPECT_EQ(16, upload->width);
            ASSERT_GE(upload->bytes.size(), (size_t)16 * 16 * 4);
            EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), std::vector<uint8_t>(upload->bytes.begin(), upload->bytes.begin() + 4));
            EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}),
                      std::vector<uint8_t>(upload->bytes.begin() + 16, upload->bytes.begin() + 20));
        }
        else
        {
            EXPECT_EQ(kProceduralTexturePlaceholder, texture->GetGenerationState());
            EXPECT_EQ(1, upload->width);
            EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}), upload->bytes);
        }
    }
}

// Baked and never generated (3): it loads through the preload manager showing
// its baked pixels, and nothing is processing afterwards. A lower texture
// quality with reload unloads the texture and uploads the same pixels again,
// read from its file, since the first upload gave the baked buffer up.
TEST_F(ProceduralLoadTest, ABakedOnlyMaterialUploadsItsBakedPixelsAgainAfterAQualityChange)
{
    const std::vector<uint8_t> baked = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};
    const std::string path = WriteMaterials({{kProceduralBakeAndDiscard, baked}});
    SubstanceStandIn::ClearCallLog();
    bool waited = false;
    ASSERT_TRUE(LoadThroughThePreloadManager(path, 3, waited));
    EXPECT_FALSE(system->IsProcessing());
    ProceduralMaterial* material = LoadedMaterial(path, 0);
    ProceduralTexture* texture = LoadedTexture(path, 0);
    ASSERT_NE(nullptr, material);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(0, material->GetBusyCount());
    EXPECT_EQ(kProceduralTextureBaked, texture->GetGenerationState());
    const texturetests::TextureUpload* first = LastUpload(texture);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(baked, first->bytes);
    const auto uploadsOf = [&](TextureID id) {
        size_t count = 0;
        for (const texturetests::TextureUpload& upload : device.textureUploads)
            count += upload.id == id ? 1 : 0;
        return count;
    };
    const size_t uploads = uploadsOf(texture->GetTextureID());
    const size_t deletions = device.deleted.size();

    Texture::SetMasterTextureLimit(1, true);
    EXPECT_GT(device.deleted.size(), deletions);
    EXPECT_EQ(uploads + 1, uploadsOf(texture->GetTextureID()));
    const texturetests::TextureUpload* again = LastUpload(texture);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(baked, again->bytes);
    EXPECT_EQ(kProceduralTextureBaked, texture->GetGenerationState());
    EXPECT_FALSE(system->IsProcessing());
    EXPECT_EQ(0, material->GetBusyCount());
    // Never linked nor generated.
    EXPECT_EQ(0, CountKitCalls("substanceLinkerHandlePushAssemblyMemory("));
    EXPECT_EQ(0, CountKitCalls("substanceHandleStart("));
}
} // namespace

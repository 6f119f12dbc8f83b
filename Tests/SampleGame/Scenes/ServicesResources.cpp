// The game's named resources and the files beside its data that "Services"'
// asset script (Scripts/Services/ServicesAssets.cs) reads: "resources.assets"
// with a text asset, a crate prefab and a small red texture, listed in the
// resource table of the global managers, and "greeting.bin" and the asset
// bundle "crates.bundle" in the folder that Application.dataPath names.

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/ResourceManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/ScriptDataPath.h"

namespace
{
// Builds a few small assets in memory and writes them out for scripts to load, some as loose files
// and some as one serialized file. Both writers take the same data folder, but the loose files go
// through ScriptDataPath first while the serialized file goes straight into it. Success is
// reported as a bool, and the serialized path also updates the caller's ID maps and resource
// table.
const int kRedSize = 4;
// "Hello", a zero byte, "World": the text ends at the zero, the bytes do not.
const char kGreeting[] = "Hello\0World";
// Drops only the terminator the compiler adds: 5 + 1 + 5 = 11 bytes, where strlen would stop at 5.
const size_t kGreetingSize = sizeof(kGreeting) - 1;

bool WriteBytes(const std::string& path, const char* bytes, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The result is kept rather than returned at once, so the file is closed even after a short
    // write. fclose counts too, since buffered bytes may only fail to reach the disk there.
    const bool written = fwrite(bytes, 1, size, file) == size;
    return fclose(file) == 0 && written;
}
}

std::string ScriptDataPath(const std::string& dataFolder)
{
    const std::string bundleData = "/Contents/Resources/Data";
    // The length is checked first because the subtraction is unsigned and would wrap for a folder
    // shorter than the suffix.
    const size_t at = dataFolder.size() >= bundleData.size() ? dataFolder.size() - bundleData.size() : std::string::npos;
    // Only a suffix match counts, and the 9 characters of "/Contents" are kept:
    // "Game.app/Contents/Resources/Data" matches at 8 and gives "Game.app/Contents". Any other
    // folder comes back unchanged.
    if (at != std::string::npos && dataFolder.compare(at, bundleData.size(), bundleData) == 0)
        return dataFolder.substr(0, at + 9);
    return dataFolder;
}

bool WriteServicesFiles(const std::string& dataFolder)
{
    // The crate bundle: one asset, "Crate", under "assets/crate.prefab".
    bundlefixture::BundleLayout crates;
    crates.cab = "CAB-5e7c1ce5";
    crates.bundleName = "crates";
    crates.assets = {{"assets/crate.prefab", 2, {2}}};
    crates.names[2] = "Crate";
    crates.mainAsset = 0;
    const std::string bundle = bundlefixture::WriteBundleArchive(crates);
    const std::string folder = ScriptDataPath(dataFolder);
    // The folder must already exist, as fopen creates none. If the greeting fails, the bundle is
    // not attempted.
    return WriteBytes(folder + "/greeting.bin", kGreeting, kGreetingSize) &&
           WriteBytes(folder + "/crates.bundle", bundle.data(), bundle.size());
}

bool WriteServicesResources(const std::string& dataFolder, SampleData::FileWriterPersistentManager& persistent,
                            ResourceManager& resources, int fileIndex)
{
    using SampleData::Make;
    TextAsset* greeting = static_cast<TextAsset*>(Make(ClassTraits_TextAsset::kClassID));
    greeting->SetName("Greeting");
    greeting->SetScriptDontDirty(OrvelStr(kGreeting, kGreetingSize));

    Orvel::GameObject* crate = static_cast<Orvel::GameObject*>(Make(ClassTraits_GameObject::kClassID));
    crate->SetName("Crate");
    AddComponentUnchecked(*crate, ClassTraits_Transform::kClassID, (MonoScript*)nullptr, nullptr);
    AddComponentUnchecked(*crate, ClassTraits_MeshRenderer::kClassID, (MonoScript*)nullptr, nullptr);

    Texture2D* red = static_cast<Texture2D*>(Make(ClassTraits_Texture2D::kClassID));
    red->SetName("Red");
    red->InitTexture(kRedSize, kRedSize, kTexFormatRGBA32, 0);
    const std::vector<ColorRGBA32> pixels(kRedSize * kRedSize, ColorRGBA32(255, 0, 0, 255));
    red->SetPixels32(0, pixels.data(), (int)pixels.size());
    red->SetIsReadable(true);

    std::vector<Object*> objects = {greeting, crate};
    for (int c = 0; c < crate->GetComponentCount(); ++c)
        objects.push_back(&crate->GetComponentAtIndex(c));
    objects.push_back(red);
    SampleData::DataFile file;
    // IDs follow list order from 1, the greeting 1 and the crate 2. All are registered before
    // anything is added, so an object can refer to one later in the list.
    for (size_t i = 0; i < objects.size(); ++i)
    {
        persistent.pathIDs[objects[i]->GetInstanceID()] = (int64_t)i + 1;
        persistent.fileIndices[objects[i]->GetInstanceID()] = 0;
    }
    for (size_t i = 0; i < objects.size(); ++i)
        SampleData::Add(file, (int64_t)i + 1, *objects[i], kFileLocalReferences);
    if (!file.WriteToFile(dataFolder + "/resources.assets"))
        return false;
    // Index 0 held while the objects referred to each other inside their own file; from here on,
    // references from other files need the caller's index for this one.
    for (Object* object : objects)
        persistent.fileIndices[object->GetInstanceID()] = fileIndex;

    resources.m_Container.insert(std::make_pair(OrvelStr("sample/greeting"), PPtr<Object>(greeting)));
    resources.m_Container.insert(std::make_pair(OrvelStr("sample/props/crate"), PPtr<Object>(crate)));
    resources.m_Container.insert(std::make_pair(OrvelStr("sample/icons/red"), PPtr<Object>(red)));
    return true;
}

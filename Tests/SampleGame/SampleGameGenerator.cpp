// Writes the sample game's data folder: the global managers with their real
// values, the preload table, an empty first scene and its shared assets.
// Usage: SampleGameGenerator <data folder>. The output is the same on every run.

#include <cstdio>
#include <string>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
void Add(SerializedFileBuilder& file, int64_t pathID, Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, &tree);
    file.AddType(object.GetClassID(), &tree);
    file.AddObject(pathID, object.GetClassID(), SerializedFileBuilder::WriteNativeObjectBytes(object, kNoTransferInstructionFlags));
}

Object* Make(int classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return object;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: SampleGameGenerator <data folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    MemoryManager::StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();

    SerializedFileBuilder managers;
    const ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* manager = Make(classID);
        if (manager == nullptr)
            continue;
        if (PlayerSettings* settings = dynamic_cast<PlayerSettings*>(manager))
        {
            settings->companyName = "Orvel Samples";
            settings->productName = "Sample Game";
            settings->usePlayerLog = true;
        }
        if (BuildSettings* build = dynamic_cast<BuildSettings*>(manager))
        {
            build->SetScenes({"Assets/Scenes/Main.orvel"});
            build->m_Version = "5.0.0f1";
        }
        Add(managers, slot + 1, *manager);
    }
    if (!managers.WriteToFile(folder + "/globalgamemanagers"))
        return 1;

    SerializedFileBuilder assets;
    Add(assets, 1, *Make(ClassTraits_PreloadData::kClassID));
    if (!assets.WriteToFile(folder + "/globalgamemanagers.assets"))
        return 1;

    SerializedFileBuilder level;
    if (!level.WriteToFile(folder + "/level0"))
        return 1;
    SerializedFileBuilder shared;
    Add(shared, 1, *Make(ClassTraits_PreloadData::kClassID));
    if (!shared.WriteToFile(folder + "/sharedassets0.assets"))
        return 1;
    return 0;
}

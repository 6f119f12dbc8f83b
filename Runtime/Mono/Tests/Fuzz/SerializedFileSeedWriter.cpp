// Writes the seed corpus of the serialized-file fuzz target into a folder:
// files of every supported version in both byte orders, with and without
// type trees, holding assets, script components, script references and
// external references.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassListRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"


// The script-side classes the files hold: TextAsset, DizoDadurized, MonoScript.
ORVEL_DEFINE_CLASS_REGISTRATION(RegisterReadClasses, 49, 114, 115)

namespace
{
/// The current layout of a class, from a new object of it.
TypeTree LayoutOf(int classID)
{
    TypeTree tree;
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return tree;
    GenerateTypeTree(*object, &tree, kSerializedFileSource);
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
    return tree;
}

dynamic_array<uint8_t> Named(const TypeTree& tree, const std::string& name, bool bigEndian)
{
    TypeTreeValueWriter writer(tree, bigEndian);
    writer.SetString("m_Name", name);
    return writer.Write();
}

SerializedFileBuilder Seed(int version, bool bigEndian, bool typeTrees)
{
    const TypeTree textAsset = LayoutOf(49);
    const TypeTree script = LayoutOf(115);
    const TypeTree behaviour = LayoutOf(114);
    SerializedFileBuilder builder(version, bigEndian);
    builder.SetTypeTreesPresent(typeTrees).SetUserInformation("seed");
    builder.AddType(49, &textAsset).AddType(115, &script);
    builder.AddObject(1, 49, Named(textAsset, "first text", bigEndian));
    builder.AddObject(2, 115, Named(script, "Enemy", bigEndian));
    builder.AddObject(5, 49, Named(textAsset, "", bigEndian));
    builder.AddExternal("library/orvel default resources");
    if (version >= 11)
    {
        builder.AddType(114, &behaviour).AddScriptType(0, 2).AddScriptType(1, 12000);
        builder.AddObject(3, 114, TypeTreeValueWriter(behaviour, bigEndian).Write(), 0);
        builder.AddObject(4, 114, TypeTreeValueWriter(behaviour, bigEndian).Write(), 1);
    }
    if (version >= 5)
    {
        SerializedHash128 guid;
        guid.words[0] = 0x12345678;
        builder.AddExternal("Assets/shared.assets", guid, 3);
    }
    return builder;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    MemoryManager::StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterObjectModelClasses();
    RegisterReadClasses();
    Object::InitializeAllClasses();

    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    int written = 0;
    for (int version = 2; version <= kCurrentSerializeVersion; ++version)
    {
        for (bool bigEndian : {false, true})
        {
            const std::string name = folder + "/v" + std::to_string(version) + (bigEndian ? "-big" : "-little");
            written += Seed(version, bigEndian, true).WriteToFile(name);
            if (version >= 13)
                written += Seed(version, bigEndian, false).WriteToFile(name + "-no-trees");
        }
    }
    // Tables whose counts the metadata left cannot hold (each count would fit
    // one byte per external, 20 bytes per object, 8 per script reference).
    const std::pair<const char*, SerializedFileBuilder::CountField> tables[] = {
        {"objects", SerializedFileBuilder::kObjectCount},
        {"scripts", SerializedFileBuilder::kScriptTypeCount},
        {"externals", SerializedFileBuilder::kExternalCount},
    };
    const int32_t perEntry[] = {20, 8, 1};
    for (int i = 0; i < 3; ++i)
    {
        const size_t padding = 4096;
        SerializedFileBuilder builder = Seed(kCurrentSerializeVersion, false, true);
        builder.SetUserInformation(std::string(padding, 'x'));
        builder.PatchCount(tables[i].second, (int32_t)(padding / perEntry[i]));
        written += builder.WriteToFile(folder + "/v15-too-many-" + tables[i].first);
    }
    // A stored tree with one node flipped whole (its level, names and size
    // past what any written tree holds), in each byte order: the file does not open.
    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> bytes = Seed(kCurrentSerializeVersion, bigEndian, true).Build();
        dynamic_array<uint8_t> blob;
        LayoutOf(49).BlobWrite(blob, bigEndian);
        const std::vector<uint8_t>::iterator tree = std::search(bytes.begin(), bytes.end(), blob.begin(), blob.end());
        if (tree == bytes.end() || blob.size() < 8 + 3 * 24)
            continue;
        const size_t node = (size_t)(tree - bytes.begin()) + 8 + 2 * 24;
        for (size_t i = node; i < node + 24; ++i)
            bytes[i] ^= 0xFF;
        written += SerializedFileBuilder::WriteBytesToFile(folder + (bigEndian ? "/v15-big" : "/v15-little") +
                                                               "-tree-node-flipped",
                                                           bytes);
    }
    fprintf(stdout, "%d seeds written\n", written);
    return written > 0 ? 0 : 1;
}

// Writes the seed corpus of the string and reference fuzz entry into the
// folder given: holders written by the streamed writer in both byte orders,
// each prefixed with the byte that picks the reader.

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Files/Tests/StringAndReferenceHolder.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
// Writes the layout the fuzz entry expects: the mode byte, then the stored data.
bool Save(const std::string& path, uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = fwrite(&mode, 1, 1, out) == 1 && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Closing comes first in the condition, so the file is closed even after a failed write, and
    // an error met while flushing still counts.
    return fclose(out) == 0 && ok;
}

// Only the instance ID is set; no object with that ID has to exist.
PPtr<Object> Ref(int instanceID)
{
    PPtr<Object> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Comes before the holders, whose strings and arrays may allocate from the engine's memory.
    MemoryManager::StaticInitialize();
    const std::string folder = argv[1];
    // The result is ignored because the folder may already exist; if it can't be made, Save fails
    // to open its files.
    mkdir(folder.c_str(), 0755);

    StringAndReferenceHolder empty;
    StringAndReferenceHolder full;
    full.text = "Assets/Prefabs/hero.prefab";
    full.names.resize(3);
    full.names[0] = "Base";
    full.names[1] = "shared textures";
    full.names[2].create_empty();
    AssetBundleAssetInfo info;
    info.preloadIndex = 0;
    info.preloadSize = 2;
    info.asset = Ref(7);
    full.container.insert(std::make_pair(OrvelStr("assets/hero.prefab"), info));
    info.preloadIndex = 2;
    info.preloadSize = 1;
    info.asset = Ref(-3);
    // The same key again, so the multimap holds two entries under one name. Their ranges split the
    // preload list below: 0 and 1 for the first, 2 for the second.
    full.container.insert(std::make_pair(OrvelStr("assets/hero.prefab"), info));
    full.references.insert(std::make_pair(OrvelStr("b"), Ref(9)));
    full.references.insert(std::make_pair(OrvelStr("a"), Ref(8)));
    full.preload.push_back(Ref(4));
    full.preload.push_back(Ref(0));
    full.preload.push_back(Ref(6));
    full.reference = Ref(11);
    full.resource.m_Source = "abc";
    full.resource.m_Offset = 16;
    full.resource.m_Size = 32;

    bool ok = true;
    struct Seed
    {
        const char* name;
        StringAndReferenceHolder* holder;
    } seeds[] = {{"empty", &empty}, {"full", &full}};
    for (const Seed& seed : seeds)
    {
        const dynamic_array<uint8_t> native = WriteStreamed<false>(*seed.holder);
        const dynamic_array<uint8_t> swapped = WriteStreamed<true>(*seed.holder);
        // Bit 0 of the mode must agree with the byte order written, so native data goes with 0 and
        // 2, swapped data with 1 and 3. Save stands before ok so that one failure doesn't skip the
        // remaining seeds.
        ok = Save(folder + "/" + seed.name + "_streamed", 0, native) && ok;
        ok = Save(folder + "/" + seed.name + "_streamed_swapped", 1, swapped) && ok;
        ok = Save(folder + "/" + seed.name + "_typetree", 2, native) && ok;
        ok = Save(folder + "/" + seed.name + "_typetree_swapped", 3, swapped) && ok;
    }
    if (!ok)
    {
        fprintf(stderr, "could not write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}

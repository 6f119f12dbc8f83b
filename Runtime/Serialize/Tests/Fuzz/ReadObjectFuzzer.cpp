// Fuzz entry of reading an object of a real class from bytes. The first byte
// picks the class (among the registered classes implemented in the tree that
// can be made), the second the reader: bit 0 the swapped byte order of the
// streamed read, bit 1 the safe read against the class's own type tree. The
// rest is the object's data. Property: nothing crashes, hangs or grows without
// bound, and the safe read ends with both of its stacks empty.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Tests/TestClassRegistration.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
struct ClassRow
{
    int classID;
    int flags;
    bool placeholder;
};

const ClassRow kClasses[] = {
#define ORVEL_CORE_CLASSES_BEGIN
#define ORVEL_CORE_CLASSES_END
#define ORVEL_MODULE_BEGIN(module)
#define ORVEL_MODULE_END(module)
#define ORVEL_CLASS(id, name, baseID, flags, kind) {id, ClassTraits_##name::kFlags, ClassTraits_##name::kIsPlaceholder},
#include "Runtime/Objects/ClassList.inc"
#undef ORVEL_CLASS
#undef ORVEL_MODULE_END
#undef ORVEL_MODULE_BEGIN
#undef ORVEL_CORE_CLASSES_END
#undef ORVEL_CORE_CLASSES_BEGIN
};

const uint8_t kSwapped = 1;
const uint8_t kSafe = 2;

/// The classes implemented here that can be made, in class-list order.
const std::vector<int>& RealClasses()
{
    static const std::vector<int> classes = [] {
        FuzzEntrySupport::InitializeFuzzEntry();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        TestClassRegistration()();
        Object::InitializeAllClasses();
        std::vector<int> ids;
        for (const ClassRow& row : kClasses)
        {
            if (!row.placeholder && (row.flags & kClassAbstract) == 0)
                ids.push_back(row.classID);
        }
        return ids;
    }();
    return classes;
}

Object* Make(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

void ReadSafely(Object& object, dynamic_array<uint8_t>& bytes)
{
    TypeTree tree;
    GenerateTypeTree(object, &tree);
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(transfer);
    if (!transfer.GetPositionStack().empty() || !transfer.GetArrayStack().empty())
    {
        fprintf(stderr, "safe read of class %d left nodes begun\n", object.GetClassID());
        abort();
    }
    reader.End();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<int>& classes = RealClasses();
    if (size < 2 || classes.empty())
        return 0;
    const int classID = classes[data[0] % classes.size()];
    const uint8_t mode = data[1];
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 2, data + size);

    Object* object = Make(classID);
    if (object == nullptr)
        return 0;
    if ((mode & kSafe) != 0)
        ReadSafely(*object, bytes);
    else if ((mode & kSwapped) != 0)
        ReadObjectFromVector<true>(object, bytes);
    else
        ReadObjectFromVector<false>(object, bytes);
    FuzzEntrySupport::DestroyObject(object);
    return 0;
}

namespace
{
void AppendSeedWord(dynamic_array<uint8_t>& bytes, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
}

/// The animator override controller (class 221) stores a name, a controller
/// reference and a list of clip pairs, which its default object leaves empty:
/// this form holds two pairs and refers to the object itself (by the instance
/// ID it had when the seed was written).
dynamic_array<uint8_t> OverrideControllerSeedData(int selfInstanceID)
{
    dynamic_array<uint8_t> bytes(kMemDefault);
    const char name[] = "Override";
    AppendSeedWord(bytes, sizeof(name) - 1, 4);
    for (size_t i = 0; i + 1 < sizeof(name); ++i)
        bytes.push_back((uint8_t)name[i]);
    auto reference = [&](int instanceID) {
        AppendSeedWord(bytes, (uint32_t)instanceID, 4);
        AppendSeedWord(bytes, 0, 8);
    };
    reference(selfInstanceID);
    AppendSeedWord(bytes, 2, 4);
    for (int id : {selfInstanceID, 0, 0, selfInstanceID})
        reference(id);
    return bytes;
}
}

// Seeds: each class's default object as written, for the streamed and the safe read.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const std::vector<int>& classes = RealClasses();
    for (size_t i = 0; i < classes.size(); ++i)
    {
        if (classes[i] != 221)
            continue;
        Object* object = Make(classes[i]);
        if (object == nullptr)
            continue;
        // Read and written again: the seed holds what the class itself writes.
        dynamic_array<uint8_t> stored = OverrideControllerSeedData(object->GetInstanceID());
        ReadObjectFromVector<false>(object, stored);
        dynamic_array<uint8_t> data(kMemDefault);
        WriteObjectToVector(*object, &data);
        FuzzEntrySupport::DestroyObject(object);
        for (uint8_t mode : {(uint8_t)0, kSwapped, kSafe})
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)i);
            seed.push_back(mode);
            if (mode == kSwapped)
            {
                // The swapped reader's input: every word of the stored form reversed.
                dynamic_array<uint8_t> swapped = stored;
                const size_t words[] = {4, 4, 8, 4, 4, 8, 4, 8, 4, 8, 4, 8};
                size_t at = 0;
                for (size_t w = 0; w < sizeof(words) / sizeof(words[0]); ++w)
                {
                    std::reverse(swapped.begin() + at, swapped.begin() + at + words[w]);
                    at += words[w] + (w == 0 ? 8 : 0); // the name's bytes follow its length
                }
                seed.insert(seed.end(), swapped.begin(), swapped.end());
            }
            else
            {
                seed.insert(seed.end(), data.begin(), data.end());
            }
            FuzzEntrySupport::WriteSeed(folder, std::string("class221_two_entries_self") +
                                                    (mode == kSafe ? "_safe" : mode == kSwapped ? "_swapped" : ""), seed);
        }
    }
    for (size_t i = 0; i < classes.size(); ++i)
    {
        Object* object = Make(classes[i]);
        if (object == nullptr)
            continue;
        dynamic_array<uint8_t> data(kMemDefault);
        WriteObjectToVector(*object, &data);
        FuzzEntrySupport::DestroyObject(object);
        for (uint8_t mode : {(uint8_t)0, kSafe})
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)i);
            seed.push_back(mode);
            seed.insert(seed.end(), data.begin(), data.end());
            FuzzEntrySupport::WriteSeed(folder, "class" + std::to_string(classes[i]) + (mode == kSafe ? "_safe" : ""), seed);
        }
    }
}

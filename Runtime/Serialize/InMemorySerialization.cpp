/*
 * Moves single objects through byte arrays by running their own transfer method against a writer,
 * a reader or a type tree builder. CopySerialized chains these: it compares layouts where the
 * class needs it, writes the source to a temporary array, reads that into the destination and
 * awakens it. ReadObjectFromVector alone does not awaken the object; CompletedReadObjectFromVector
 * must follow it. The string helpers at the end use zero-terminated text.
 */
#include "Runtime/Serialize/InMemorySerialization.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Serialize/BuildTarget.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

namespace
{
void ReportError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
}

ScriptingInstanceQuery gScriptingInstanceQuery = nullptr;

// The managed instance of a script component and its size: none until the
// scripting runtime has installed its query.
void GetScriptingInstance(Object& object, void*& instance, int& size)
{
    instance = nullptr;
    size = 0;
    if (gScriptingInstanceQuery != nullptr)
        gScriptingInstanceQuery(object, instance, size);
    // A null instance or a size of 0 or less clears both values, so callers see either a complete
    // pair or null and 0.
    if (instance == nullptr || size <= 0)
    {
        instance = nullptr;
        size = 0;
    }
}
}

void SetScriptingInstanceQuery(ScriptingInstanceQuery query)
{
    gScriptingInstanceQuery = query;
}

void WriteObjectToVector(Object& object, dynamic_array<uint8_t>* data, TransferInstructionFlags flags)
{
    data->clear_dealloc();
    MemoryCacheWriter memoryWriter(*data);
    StreamedBinaryWrite<false> writeStream;
    CachedWriter& writer = writeStream.Init(flags, BuildTargetSelection::NoTarget());
    writer.InitWrite(memoryWriter);

    object.VirtualRedirectTransfer(writeStream);

    // Taken before completion, which resizes the array to the written size. The two must agree
    // afterwards; a difference means the array could not hold everything written.
    const size_t position = writer.GetPosition();
    const bool completed = writer.CompleteWriting();
    if (!completed || position != data->size())
        ReportError("Error while writing serialized data.");
}

template<bool kSwap>
void ReadObjectFromVector(Object* object, const dynamic_array<uint8_t>& data, TransferInstructionFlags flags)
{
    // The reader only reads from the array.
    MemoryCacheReader memoryReader(const_cast<dynamic_array<uint8_t>&>(data));
    StreamedBinaryRead<kSwap> readStream;
    readStream.SetFlags(flags);
    readStream.SetMemoryLabel(object->GetMemoryLabel());
    CachedReader& reader = readStream.GetCachedReader();
    reader.InitRead(memoryReader, 0, data.size());

    object->VirtualRedirectTransfer(readStream);

    // Only an end beyond the array is reported; an image longer than what the object reads passes
    // silently.
    if (reader.End() > data.size())
        ReportError("Error while reading serialized data.");
}

// The template's body is in this source file, so these two instantiations are the ones other files
// can link to.
template void ReadObjectFromVector<false>(Object*, const dynamic_array<uint8_t>&, TransferInstructionFlags);
template void ReadObjectFromVector<true>(Object*, const dynamic_array<uint8_t>&, TransferInstructionFlags);

void CompletedReadObjectFromVector(Object& object)
{
    object.CheckConsistency();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

void CopySerialized(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        ReportError("Source and Destination Types do not match");
        return;
    }
    // Equal class IDs settle the layout unless the class needs a type tree per object. Two such
    // objects can share a class and still differ in fields, so their trees are compared before the
    // destination is touched.
    if (source.GetNeedsPerObjectTypeTree())
    {
        TypeTree sourceTree(kMemTypeTree);
        TypeTree destinationTree(kMemTypeTree);
        GenerateTypeTree(source, &sourceTree, kSkipObjectLinks);
        GenerateTypeTree(destination, &destinationTree, kSkipObjectLinks);
        if (!IsStreamedBinaryCompatible(sourceTree.Root(), destinationTree.Root()))
        {
            ReportError("Source and Destination Types do not match");
            return;
        }
    }

    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(source, &data, kSkipObjectLinks);
    // Uses the native byte order (kSwap defaults to false) and the flags of the write above, so
    // the fields are met as they were written.
    ReadObjectFromVector(&destination, data, kSkipObjectLinks);
    destination.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void GenerateTypeTree(Object& object, TypeTree* tree, TransferInstructionFlags flags)
{
    *tree = TypeTree(kMemTypeTree);
    const Object::RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    // A class without RTTI passes size 0.
    ProxyTransfer proxy(*tree, flags, &object, rtti != nullptr ? rtti->size : 0);
    // Objects of this class can also have fields in a managed instance, outside the native
    // object's bytes, so the proxy is given that second range, or null and 0 if there is none.
    if (object.GetClassID() == ClassTraits_DizoDadurized::kClassID)
    {
        void* instance;
        int size;
        GetScriptingInstance(object, instance, size);
        proxy.SetScriptingObject(instance, size);
    }
    object.VirtualRedirectTransfer(proxy);
}

void WriteString(const OrvelStr& text, dynamic_array<uint8_t>& data)
{
    const uint8_t* characters = reinterpret_cast<const uint8_t*>(text.c_str());
    // The + 1 takes in the terminator of c_str(): "ab" appends three bytes. The text must hold no
    // zero byte of its own, since ReadString would stop there.
    data.insert(data.end(), characters, characters + text.size() + 1);
}

bool ReadString(OrvelStr& text, const uint8_t*& cursor, const uint8_t* end)
{
    if (cursor == nullptr || end == nullptr || cursor >= end)
        return false;
    const void* zero = std::memchr(cursor, 0, (size_t)(end - cursor));
    if (zero == nullptr)
        return false;
    const uint8_t* terminator = static_cast<const uint8_t*>(zero);
    // With "ab", 0, "cd", 0 in the array, the first call gives "ab" and moves cursor by 3 to 'c';
    // the second gives "cd" and leaves cursor at end, so a third returns false.
    text.assign(reinterpret_cast<const char*>(cursor), (size_t)(terminator - cursor));
    cursor = terminator + 1;
    return true;
}

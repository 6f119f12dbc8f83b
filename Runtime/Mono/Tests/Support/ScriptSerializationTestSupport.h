#pragma once

// Helpers of the tests of script serialization, with the scripting runtime
// started: instances of the test scripts' "SerializationCases" classes, their
// fields, their bytes through the streamed kinds, their queues, their type
// trees, reads by name and reference remapping.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/Serialization/SerializationTemplates.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace ScriptSerializationTest
{
/// The namespace of the test scripts' serialization cases.
inline const char* const kCases = "SerializationCases";

inline MonoClass* CaseClass(const char* name)
{
    MonoClass* klass = TestClass(kCases, name);
    EXPECT_NE(nullptr, klass) << name;
    return klass;
}

/// A new instance of the case class, its constructor run.
inline MonoObject* NewCase(const char* name)
{
    MonoObject* object = scripting_object_new(CaseClass(name));
    Scripting::RuntimeObjectInitLogException(object);
    return object;
}

inline MonoClassField* FieldNamed(MonoObject* object, const char* name)
{
    MonoClassField* field = scripting_class_get_field_from_name(scripting_object_get_class(object), name);
    EXPECT_NE(nullptr, field) << name;
    return field;
}

template<class V>
V& FieldOf(MonoObject* object, const char* name)
{
    return *reinterpret_cast<V*>(reinterpret_cast<char*>(object) + scripting_field_get_offset(FieldNamed(object, name)));
}

/// The native value a wrapper class's instance owns through its first field.
template<class V>
V*& NativeSlot(MonoObject* self)
{
    return *reinterpret_cast<V**>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize);
}

/// A script instance as a value the streamed test helpers can transfer.
struct ScriptValue
{
    MonoObject* instance;
    const MonoScriptCache* cache;

    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, instance, scripting_object_get_class(instance), cache);
    }
};

/// The object's bytes through StreamedBinaryWrite.
inline std::vector<uint8_t> Write(MonoObject* object, const MonoScriptCache* cache = nullptr)
{
    ScriptValue value = {object, cache};
    dynamic_array<uint8_t> bytes = WriteStreamed(value);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

/// Reads the object from data through StreamedBinaryRead; the position reached.
template<bool kSwap = false>
size_t Read(MonoObject* object, const std::vector<uint8_t>& data, const MonoScriptCache* cache = nullptr)
{
    ScriptValue value = {object, cache};
    dynamic_array<uint8_t> bytes;
    bytes.assign(data.data(), data.data() + data.size());
    return ReadStreamed<kSwap>(bytes, value);
}

/// The field names of the commands, "<callback>" for callbacks.
inline std::vector<std::string> CommandNames(const SerializationCommandArray& commands)
{
    std::vector<std::string> names;
    for (const SerializationCommand& command : commands)
        names.push_back(command.arguments.staticInfo.fieldName != nullptr ? command.arguments.staticInfo.fieldName
                                                                          : "<callback>");
    return names;
}

/// The streamed-write queue of the case class, built under the signature.
inline SerializationCommandQueueBuilder BuildQueue(const char* name, TransferRequestSignature signature = {3, 0})
{
    SerializationCommandQueueBuilder builder(false);
    MonoClass* klass = CaseClass(name);
    const BuildSerializationCommandQueueArgs request = {klass, klass, &GetCoreScriptingClasses(), 0, signature};
    BuildSerializationCommandQueueFor<StreamedBinaryWrite<false> >(request, builder, false);
    return builder;
}

/// Answers from a table (the ID itself when absent) and records each visit.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override
    {
        visits.push_back(oldInstanceID);
        flags.push_back(metaFlags);
        for (const auto& entry : answers)
            if (entry.first == oldInstanceID)
                return entry.second;
        return oldInstanceID;
    }
    std::vector<std::pair<int, int> > answers;
    std::vector<int> visits;
    std::vector<TransferMetaFlags> flags;
};

/// Visits the object's references with the functor (writing the answers back
/// when readBack); the transfer's meta flags are as they were afterwards.
inline void RemapScript(MonoObject* object, bool readBack, RecordingFunctor& functor)
{
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, readBack);
    transfer.SetGenerateIDFunctor(&functor);
    const TransferMetaFlags before = transfer.GetMetaFlags();
    TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    EXPECT_EQ(before, transfer.GetMetaFlags());
}

/// The script fields of the object under a root node, as a type tree.
struct ScriptTree
{
    explicit ScriptTree(MonoObject* object)
    {
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
        proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
        TransferScriptingObject(proxy, object, scripting_object_get_class(object), nullptr);
        proxy.EndTransfer();
    }

    /// The node at the path of names below the root; null when absent.
    TypeTreeIterator At(std::initializer_list<const char*> path) const
    {
        TypeTreeIterator node = tree.Root();
        for (const char* name : path)
        {
            TypeTreeIterator child = node.Children();
            while (!child.IsNull() && std::strcmp(child.Name(), name) != 0)
                child = child.Next();
            if (child.IsNull())
                return child;
            node = child;
        }
        return node;
    }

    TypeTree tree;
};

inline std::string TypeOf(const TypeTreeIterator& node)
{
    return node.IsNull() ? "<none>" : node.Type();
}

/// Reads data, stored with the tree's layout, into target by name; lookups
/// receives the number of fields looked up by name.
inline void ReadByTree(const TypeTree& tree, dynamic_array<uint8_t>& data, MonoObject* target,
                       TransferInstructionFlags flags = kNoTransferInstructionFlags, int* lookups = nullptr)
{
    // The converter table, as the persistent manager's start-up fills it, for this read only.
    struct Converters
    {
        Converters() { InitializeStdConverters(); }
        ~Converters() { CleanupStdConverters(); }
    } converters;
    MemoryCacheReader cacheSource(data);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)data.size(), flags, kMemDefault);
    reader.InitRead(cacheSource, 0, data.size());
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    ASSERT_NE(0, transfer.BeginTransfer("Base", "MonoBehaviour", &converter, true));
    TransferScriptingObject(transfer, target, scripting_object_get_class(target), nullptr);
    transfer.EndTransfer();
    reader.End();
    if (lookups != nullptr)
        *lookups = transfer.GetLookupCount();
}

/// Reads into target what source's kind-3 bytes hold, described by source's type tree.
inline void ReadByName(MonoObject* source, MonoObject* target)
{
    ScriptTree stored(source);
    const std::vector<uint8_t> bytes = Write(source);
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    ReadByTree(stored.tree, data, target);
}

/// The native values behind the test engine assembly's wrapper classes
/// (Tests/Managed/OrvelEngineTestOnly/SerializedWrappers.cs), by the kind its
/// constructors pass to the program's own exported functions
/// OrvelTestNewNativeValue and OrvelTestDeleteNativeValue. Each test program
/// that makes wrappers defines those for the kinds whose value types it links.
enum TestNativeValueKind
{
    kTestNativeGradient = 1,
    kTestNativeRectOffset = 2
};
}

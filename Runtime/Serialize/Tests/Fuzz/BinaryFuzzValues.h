#pragma once

// What the binary readers' fuzz entries read into: a struct with every value
// kind that has a binary transfer and every container kind
// (vectors, dynamic arrays, maps, pairs, nested containers and structs), the
// stored forms of a type tree, and the seeds written from them.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/AABBTransfer.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/Tests/JSONAllValueTypes.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIO.h"

struct BinaryFuzzInner
{
    int id = 0;
    OrvelStr name;
    std::vector<double> weights;
    bool enabled = false;

    static const char* GetTypeString() { return "BinaryFuzzInner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(name, "name");
        transfer.Transfer(weights, "weights");
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
    }
};

// Every value kind with a binary transfer, alone and in a vector.
#define BINARY_FUZZ_VALUE_FIELDS(X)                          \
    X(bool, m_Bool)                                          \
    X(char, m_Char)                                          \
    X(signed char, m_SInt8)                                  \
    X(unsigned char, m_UInt8)                                \
    X(short, m_SInt16)                                       \
    X(unsigned short, m_UInt16)                              \
    X(int, m_Int)                                            \
    X(unsigned int, m_UInt)                                  \
    X(long long, m_SInt64)                                   \
    X(unsigned long long, m_UInt64)                          \
    X(float, m_Float)                                        \
    X(double, m_Double)                                      \
    X(OrvelStr, m_String)                                    \
    X(Vector3f, m_Vector3)                                   \
    X(Quaternionf, m_Quaternion)                             \
    X(AABB, m_Bounds)                                        \
    X(GradientNEW, m_Gradient)                               \
    X(PPtr<Object>, m_Reference)                             \
    X(std::vector<unsigned char>, m_UInt8s)                  \
    X(std::vector<short>, m_SInt16s)                         \
    X(std::vector<int>, m_Ints)                              \
    X(std::vector<long long>, m_SInt64s)                     \
    X(std::vector<float>, m_Floats)                          \
    X(std::vector<double>, m_Doubles)                        \
    X(std::vector<OrvelStr>, m_Strings)                      \
    X(std::vector<Vector3f>, m_Vector3s)                     \
    X(std::vector<Quaternionf>, m_Quaternions)               \
    X(std::vector<AABB>, m_BoundsArray)                      \
    X(std::vector<GradientNEW>, m_Gradients)                 \
    X(std::vector<PPtr<Object> >, m_References)

struct BinaryFuzzValues
{
#define BINARY_FUZZ_DECLARE_FIELD(type, name) type name{};
    BINARY_FUZZ_VALUE_FIELDS(BINARY_FUZZ_DECLARE_FIELD)
#undef BINARY_FUZZ_DECLARE_FIELD
    std::map<OrvelStr, int> table;
    std::map<int, std::vector<float> > lists;
    std::vector<std::vector<int> > nested;
    dynamic_array<Vector3f> points;
    std::vector<BinaryFuzzInner> inners;
    std::pair<int, OrvelStr> pair;
    BinaryFuzzInner single;

    static const char* GetTypeString() { return "BinaryFuzzValues"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
#define BINARY_FUZZ_TRANSFER_FIELD(type, name) transfer.Transfer(name, #name);
        BINARY_FUZZ_VALUE_FIELDS(BINARY_FUZZ_TRANSFER_FIELD)
#undef BINARY_FUZZ_TRANSFER_FIELD
        transfer.Align();
        transfer.Transfer(table, "table");
        transfer.Transfer(lists, "lists");
        transfer.Transfer(nested, "nested");
        transfer.Transfer(points, "points");
        transfer.Transfer(inners, "inners");
        transfer.Transfer(pair, "pair");
        transfer.Transfer(single, "single");
    }
};

namespace binaryfuzz
{
/// The stored forms of a type tree, by the file version that selects them:
/// the recursive forms of versions 2, 3 and 9, and the blob form.
const int kTreeVersions[] = {2, 3, 9, 12};
const int kTreeVersionCount = 4;
/// Bit of the first input byte that asks for the swapped byte order.
const uint8_t kSwapBit = 0x80;

inline void FillInner(BinaryFuzzInner& inner, std::mt19937_64& random)
{
    inner.id = (int)random();
    inner.name = ("inner" + std::to_string(random() % 100)).c_str();
    inner.weights.assign(random() % 4, 0.5);
    for (double& weight : inner.weights)
        weight = (double)(random() % 1000) / 7.0;
    inner.enabled = (random() & 1) != 0;
}

inline void Fill(BinaryFuzzValues& value, uint64_t seed)
{
    std::mt19937_64 random(seed);
    using JSONAllValuesDetail::Fill;
#define BINARY_FUZZ_FILL_FIELD(type, name) Fill(value.name, random);
    BINARY_FUZZ_VALUE_FIELDS(BINARY_FUZZ_FILL_FIELD)
#undef BINARY_FUZZ_FILL_FIELD
    value.table[OrvelStr("one")] = 1;
    value.table[OrvelStr("two")] = (int)random();
    value.lists[3] = {1.5f, 2.5f};
    value.lists[-7] = {};
    value.nested = {{1, 2, 3}, {}, {4}};
    value.points.push_back(Vector3f(1, 2, 3));
    value.points.push_back(Vector3f(-4, 5.5f, 0));
    value.inners.resize(2);
    for (BinaryFuzzInner& inner : value.inners)
        FillInner(inner, random);
    value.pair = std::make_pair(9, OrvelStr("ninth"));
    FillInner(value.single, random);
}

/// Calls write(name, value, swap) for a default and a filled struct, each in
/// both byte orders; the name tells them apart.
template<class Write>
void ForEachSeedValue(Write write)
{
    for (int filled = 0; filled < 2; ++filled)
    {
        BinaryFuzzValues value;
        if (filled)
            Fill(value, 7);
        for (bool swap : {false, true})
            write(std::string(filled ? "filled" : "default") + (swap ? "_swapped" : ""), value, swap);
    }
}

/// The tree the generator makes for the struct.
inline void GenerateTree(BinaryFuzzValues& value, TypeTree& tree)
{
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(value));
    proxy.BeginTransfer("Base", BinaryFuzzValues::GetTypeString(), &value, kNoTransferFlags);
    value.Transfer(proxy);
    proxy.EndTransfer();
}

// The recursive stored form (files before the blob form): per node its type
// and name with terminating zeros, then 32-bit fields that depend on the
// version, then its children.
inline void AppendInt(dynamic_array<uint8_t>& out, int32_t value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    const uint8_t* bytes = (const uint8_t*)&value;
    out.insert(out.end(), bytes, bytes + 4);
}

inline void AppendText(dynamic_array<uint8_t>& out, const char* text)
{
    out.insert(out.end(), (const uint8_t*)text, (const uint8_t*)text + strlen(text) + 1);
}

inline void AppendRecursiveNode(const TypeTreeIterator& node, int version, bool swap, dynamic_array<uint8_t>& out)
{
    const TypeTreeNode& data = node.GetNode();
    AppendText(out, node.Type());
    AppendText(out, node.Name());
    AppendInt(out, data.m_ByteSize, swap);
    if (version == 3)
    {
        AppendInt(out, data.m_IsArray, swap);
        AppendInt(out, data.m_Version, swap);
    }
    else
    {
        if (version == 2)
            AppendInt(out, 0, swap);
        AppendInt(out, data.m_Index, swap);
        AppendInt(out, data.m_IsArray, swap);
        AppendInt(out, data.m_Version, swap);
        AppendInt(out, (int32_t)data.m_MetaFlag, swap);
    }
    int32_t children = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++children;
    AppendInt(out, children, swap);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        AppendRecursiveNode(child, version, swap, out);
}

/// The tree in the stored form of a file of the given version.
inline void AppendStoredTree(const TypeTree& tree, int version, bool swap, dynamic_array<uint8_t>& out)
{
    if (version < 12 && version != 10)
        AppendRecursiveNode(tree.Root(), version, swap, out);
    else
        WriteTypeTree(tree, out, swap);
}

/// The struct's streamed bytes in either byte order.
inline dynamic_array<uint8_t> WriteValue(BinaryFuzzValues& value, bool swap)
{
    return swap ? WriteStreamed<true>(value) : WriteStreamed<false>(value);
}
}

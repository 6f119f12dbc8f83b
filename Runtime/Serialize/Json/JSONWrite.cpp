/*
 * Builds a RapidJSON tree from named values and prints it as text. Transfer in the base class
 * clears the current node, lets the value fill a node obtained through GetNode, then has
 * AppendToNode move that node into its parent. Pool blocks hold nodes while they are being filled,
 * and m_Allocator supplies the strings and arrays of the tree. The output methods print only what
 * hangs from the root, so each meta group must be ended before printing or its members are absent
 * from the text.
 */
#include "Runtime/Serialize/Json/JSONWrite.h"

#include <cmath>
#include <cstring>
#include <new>

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/HexString.h"
#include "Runtime/Core/Strings/StringConversions.h"
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"
#include "Runtime/Serialize/Json/JSONCacheStreams.h"
#include "Runtime/Serialize/Json/TempBufferWriter.h"

namespace
{
// The node store's blocks: the first holds 256 nodes, each next one twice the
// last up to 4,096, so that a small document takes little and a large one few
// blocks between its arrays.
const size_t kFirstBlockNodes = 256;
const size_t kMostBlockNodes = 4096;

// The member array RapidJSON makes for an object with its first member.
const rapidjson::SizeType kFirstMemberCapacity = 16;

// Blocks 0 to 3 hold 256, 512, 1,024 and 2,048 nodes; from block 4 on, where the shift would give
// 256 << 4 = 4,096, the size stays there.
size_t NodesInBlock(size_t block)
{
    return block < 4 ? kFirstBlockNodes << block : kMostBlockNodes;
}

void LogUnexpectedNodeType()
{
    DebugStringToFile("Unexpected node type.", 0, __FILE__, __LINE__, 1);
}

template<class Stream>
void PrintDocument(const JSONDocument& document, Stream& stream, bool pretty, JSONAllocator& allocator)
{
    // The tree holds no NaN or infinity, so the printers never stop early.
    if (pretty)
    {
        rapidjson::PrettyWriter<Stream, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONAllocator> writer(stream, &allocator);
        writer.SetIndent(' ', 4);
        document.Accept(writer);
    }
    else
    {
        rapidjson::Writer<Stream, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONAllocator> writer(stream, &allocator);
        document.Accept(writer);
    }
}
}

// m_Document keeps a pointer to m_Allocator, so the allocator must stay declared before it: it is
// then constructed first and destroyed last.
JSONWrite::JSONWrite(TransferInstructionFlags flags, const std::string* /*unused*/)
    : TextDOMTransferWriteBase<JSONWrite>(flags)
    , m_NodePool(kMemTempAlloc)
    , m_NodesInLastBlock(0)
    , m_Document(&m_Allocator, 1024, &m_Allocator)
{
    m_Document.SetObject();
    m_CurrentNode = &m_Document;
}

JSONWrite::~JSONWrite()
{
    // Nodes that were moved into the tree are null; others still own their contents.
    for (size_t block = 0; block < m_NodePool.size(); ++block)
    {
        // Blocks before the last are full; the last has constructed nodes only up to
        // m_NodesInLastBlock, and the memory beyond is uninitialised.
        const size_t used = block + 1 == m_NodePool.size() ? m_NodesInLastBlock : NodesInBlock(block);
        for (size_t i = 0; i < used; ++i)
        {
            JSONValue& node = m_NodePool[block][i];
            if (!node.IsNull())
                node.~JSONValue();
        }
        free_alloc_internal(m_NodePool[block], kMemTempAlloc);
    }
}

JSONValue* JSONWrite::CreateNode()
{
    // Growing m_NodePool may move its array of block pointers but not the blocks, so node pointers
    // held by callers stay valid.
    if (m_NodePool.empty() || m_NodesInLastBlock == NodesInBlock(m_NodePool.size() - 1))
    {
        void* block = malloc_internal(NodesInBlock(m_NodePool.size()) * sizeof(JSONValue), 16, kMemTempAlloc,
                                      kAllocateOptionNone, __FILE__, __LINE__);
        m_NodePool.push_back((JSONValue*)block);
        m_NodesInLastBlock = 0;
    }
    return new (m_NodePool.back() + m_NodesInLastBlock++) JSONValue();
}

JSONValue* JSONWrite::CreateNode(const char* text)
{
    JSONValue* node = CreateNode();
    node->SetString(text != nullptr ? text : "", m_Allocator);
    return node;
}

JSONValue* JSONWrite::GetNode()
{
    if (m_CurrentNode == nullptr)
    {
        // The empty object is a starting point: a leaf write or SetArray replaces it, while a
        // composite adds members to it.
        m_CurrentNode = CreateNode();
        m_CurrentNode->SetObject();
    }
    return m_CurrentNode;
}

void JSONWrite::AppendToNode(JSONValue* parent, const char* name, JSONValue* value)
{
    if (value == nullptr)
        return;
    // An object is complete once it is appended: nothing adds a member to it
    // afterwards. Its member array, made for kFirstMemberCapacity members with
    // the first one, shrinks to the members it holds when it is the top of the
    // thread's temporary stack, which gives the rest to the nodes that follow.
    const rapidjson::SizeType members = value->IsObject() ? value->MemberCount() : 0;
    // This must precede AddMember or PushBack, which leave value null and its member array out of
    // reach. With 3 members, the room of the other 13 slots is given back.
    if (members != 0 && members < kFirstMemberCapacity)
    {
        if (StackAllocator* stack = g_ThreadTempStack)
            stack->ShrinkTop(&*value->MemberBegin(), members * sizeof(JSONValue::Member));
    }
    if (parent != nullptr && parent->IsObject())
    {
        JSONValue key(name != nullptr ? name : "", m_Allocator);
        // AddMember does not look for an existing key, so the same name written twice yields two
        // members.
        parent->AddMember(key, *value, m_Allocator);
    }
    else if (parent != nullptr && parent->IsArray())
    {
        parent->PushBack(*value, m_Allocator);
    }
    else
    {
        LogUnexpectedNodeType();
    }
}

void JSONWrite::TransferStringToCurrentNode(const char* text)
{
    GetNode()->SetString(text != nullptr ? text : "", m_Allocator);
}

void JSONWrite::SetVersion(int version)
{
    // Inside a value with no node yet, GetNode makes one, so a composite that sets just its
    // version still gets a key.
    JSONValue* node = GetNode();
    if (!node->IsObject())
    {
        LogUnexpectedNodeType();
        return;
    }
    const std::string digits = IntToString(version);
    JSONValue key("serializedVersion", m_Allocator);
    JSONValue value(digits.c_str(), (rapidjson::SizeType)digits.size(), m_Allocator);
    node->AddMember(key, value, m_Allocator);
}

void JSONWrite::BeginMetaGroup(const char* name)
{
    if (name == nullptr)
        name = "";
    const size_t length = strlen(name);
    MetaGroup group;
    group.parent = GetNode();
    // The group owns this copy, terminator included, so the caller's name need not outlive the
    // call.
    group.name = (char*)malloc_internal(length + 1, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    memcpy(group.name, name, length + 1);
    m_MetaGroupStack.push_back(group);
    m_CurrentNode = CreateNode();
    m_CurrentNode->SetObject();
}

void JSONWrite::EndMetaGroup()
{
    if (m_MetaGroupStack.empty())
        return;
    MetaGroup group = m_MetaGroupStack.back();
    m_MetaGroupStack.pop_back();
    // The name is freed only after this call, which copies it into the key.
    AppendToNode(group.parent, group.name, GetNode());
    m_CurrentNode = group.parent;
    free_alloc_internal(group.name, kMemTempAlloc);
}

void JSONWrite::StartSequence(int count)
{
    JSONValue* node = GetNode();
    node->SetArray();
    // count is just a reservation; appending more elements grows the array.
    if (count > 0)
        node->Reserve((rapidjson::SizeType)count, m_Allocator);
}

void JSONWrite::OutputToString(OrvelStr& text, bool pretty) const
{
    TempBufferWriter buffer;
    JSONAllocator allocator;
    PrintDocument(m_Document, buffer, pretty, allocator);
    // The buffer has no terminating zero, so its size is passed along.
    text.assign(buffer.GetData() != nullptr ? buffer.GetData() : "", buffer.GetSize());
}

void JSONWrite::OutputToCachedWriter(CachedWriter* writer) const
{
    if (writer == nullptr)
        return;
    CachedWriterWrapper stream(*writer);
    JSONAllocator allocator;
    PrintDocument(m_Document, stream, false, allocator);
}

void JSONWrite::SetFiniteDouble(JSONValue& node, double value)
{
    // A float arrives widened, so 0.1f prints as about 0.1000000015.
    node.SetDouble(std::isfinite(value) ? value : 0.0);
}

void JSONWrite::SetInt64(JSONValue& node, uint64_t bits, bool isSigned)
{
    // The flags include those of enclosing values, so setting this one on an array covers its
    // elements.
    if (GetMetaFlags() & kTransferInt64AsHexFlag)
    {
        char digits[16];
        BytesToHexString(&bits, sizeof(bits), digits);
        // Eight bytes give 16 digits with no terminator, hence the explicit length.
        node.SetString(digits, 16, m_Allocator);
    }
    else if (isSigned)
    {
        // The sign decides how the same bits read: all ones is -1 here and 18446744073709551615 in
        // the unsigned case.
        node.SetInt64((int64_t)bits);
    }
    else
    {
        node.SetUint64(bits);
    }
}

#include "Platform/Substance/SubstanceFormats.h"

#include <cstring>
#include <set>

#include "Platform/Substance/Substance.h"

namespace SubstanceFormat
{
namespace
{
// Reads little-endian fields; after the first short read every read fails.
class FormatCursor
{
public:
    FormatCursor(const uint8_t* data, size_t size) : m_Data(data), m_Left(size) {}

    bool Ok() const { return m_Ok; }
    size_t Left() const { return m_Left; }
    size_t Position(const uint8_t* base) const { return (size_t)(m_Data - base); }

    bool Bytes(void* out, size_t count)
    {
        if (!m_Ok || count > m_Left)
            return m_Ok = false;
        if (count != 0)
            std::memcpy(out, m_Data, count);
        m_Data += count;
        m_Left -= count;
        return true;
    }
    uint32_t U32()
    {
        uint8_t b[4] = {};
        if (!Bytes(b, 4))
            return 0;
        return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
    }
    int32_t I32() { return (int32_t)U32(); }
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // A u32 length (minLength to kMaxStringLength) and its bytes; with
    // terminated, a zero byte follows.
    bool String(std::string& out, uint32_t minLength, bool terminated)
    {
        const uint32_t length = U32();
        if (!m_Ok || length < minLength || length > kMaxStringLength || length > m_Left)
            return m_Ok = false;
        out.assign((const char*)m_Data, length);
        m_Data += length;
        m_Left -= length;
        if (terminated)
        {
            uint8_t zero = 1;
            if (!Bytes(&zero, 1) || zero != 0)
                return m_Ok = false;
        }
        return true;
    }
    // A count within limit whose records of at least minRecordSize bytes fit.
    bool Count(uint32_t& out, uint32_t minimum, uint32_t limit, size_t minRecordSize)
    {
        out = U32();
        if (!m_Ok || out < minimum || out > limit || (uint64_t)out * minRecordSize > m_Left)
            return m_Ok = false;
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Left;
    bool m_Ok = true;
};

// Smallest records, for the count checks.
const size_t kMinPackageGraph = 4 + 1 + 4 + 4;
const size_t kMinPackageInput = 4 + 4 + 1 + 4 + 16;
const size_t kMinPackageOutput = 4 + 4 + 1 + 4 + 16;
const size_t kLinkedParameter = 28;
const size_t kMinLinkedInput = 4 + 4 + 16 + 4 + 1;
const size_t kLinkedNode = 8 + 5 * kLinkedParameter;
const size_t kMinLinkedOutput = 20 + 4 * 16 + 4 + 4 + 1;

// Type masks of the generators' parameter slots (bit t for input type t).
struct GeneratorSlotRule
{
    uint16_t types;
    bool required;
};

const uint16_t kTypeBitFloat1 = 1u << 0;
const uint16_t kTypeBitFloat4 = 1u << 3;
const uint16_t kTypeBitInteger1 = 1u << 4;
const uint16_t kTypeBitImage = 1u << 5;

const GeneratorSlotRule kGeneratorSlotRules[kGeneratorCount][4] = {
    // solid: colour
    { { kTypeBitFloat4, true }, { 0, false }, { 0, false }, { 0, false } },
    // checker: colour A, colour B, tiling, phase
    { { kTypeBitFloat4, true }, { kTypeBitFloat4, true }, { kTypeBitFloat1 | kTypeBitInteger1, true }, { kTypeBitFloat1, false } },
    // noise: seed
    { { kTypeBitInteger1, false }, { 0, false }, { 0, false }, { 0, false } },
    // image: the image
    { { kTypeBitImage, true }, { 0, false }, { 0, false }, { 0, false } },
};

void ReadParameter(FormatCursor& cursor, LinkedParameter& parameter)
{
    parameter.kind = cursor.U32();
    parameter.input = cursor.U32();
    parameter.type = cursor.I32();
    cursor.Bytes(parameter.value, 16);
}

// The fixed fields of the linked records, before their identifiers.
void ReadInputFields(FormatCursor& cursor, LinkedInput& input)
{
    input.uid = cursor.U32();
    input.type = cursor.I32();
    cursor.Bytes(input.value, 16);
}

void ReadNodeFields(FormatCursor& cursor, LinkedNode& node)
{
    node.uid = cursor.U32();
    node.generator = cursor.U32();
    ReadParameter(cursor, node.size);
    for (LinkedParameter& parameter : node.parameters)
        ReadParameter(cursor, parameter);
}

void ReadOutputFields(FormatCursor& cursor, LinkedOutput& output)
{
    output.uid = cursor.U32();
    output.format = cursor.U32();
    output.mipmaps = cursor.U32();
    output.created = cursor.U32();
    output.node = cursor.U32();
    for (LinkedSlot& slot : output.slots)
    {
        slot.node = cursor.U32();
        slot.channel = cursor.U32();
        slot.levelMin = cursor.F32();
        slot.levelMax = cursor.F32();
    }
    output.applyLevels = cursor.U32();
}

// A checked identifier: its length field, then its terminated bytes.
const char* DecodeIdentifier(FormatCursor& cursor, const uint8_t* base, std::string& identifier)
{
    const uint32_t length = cursor.U32();
    const char* text = (const char*)(base + cursor.Position(base));
    identifier.assign(text, length);
    return text;
}

void AppendParameter(std::vector<uint8_t>& bytes, const LinkedParameter& parameter)
{
    AppendU32(bytes, parameter.kind);
    AppendU32(bytes, parameter.input);
    AppendU32(bytes, (uint32_t)parameter.type);
    AppendBytes(bytes, parameter.value, 16);
}

void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendU32(bytes, (uint32_t)text.size());
    AppendBytes(bytes, text.data(), text.size());
    bytes.push_back(0);
}

void AppendF32(std::vector<uint8_t>& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    AppendU32(bytes, bits);
}

// A parameter of checked linked data: its kind, its input and its type.
bool LinkedParameterValid(const LinkedParameter& parameter, const std::vector<int32_t>& inputTypes, bool read, bool required, uint32_t generator, int slot)
{
    if (!read)
        return parameter.kind == kParameterNone;
    switch (parameter.kind)
    {
        case kParameterNone:
            return !required;
        case kParameterInput:
            if (parameter.input >= inputTypes.size() || inputTypes[parameter.input] != parameter.type)
                return false;
            break;
        case kParameterConstant:
            if (parameter.type == kInputImage)
                return false;
            break;
        default:
            return false;
    }
    if (slot < 0)
        return parameter.type == kInputInteger2;
    return GeneratorAcceptsParameterType(generator, slot, parameter.type);
}

unsigned int ParseGraph(FormatCursor& cursor, PackageGraph& graph, std::set<uint32_t>& uids)
{
    if (!cursor.String(graph.prototype, 1, false))
        return kSubstanceErrorBadPackage;
    uint32_t inputCount = 0, outputCount = 0;
    if (!cursor.Count(inputCount, 0, kMaxGraphInputs, 0) || !cursor.Count(outputCount, 1, kMaxGraphOutputs, 0)
        || (uint64_t)inputCount * kMinPackageInput + (uint64_t)outputCount * kMinPackageOutput > cursor.Left())
        return kSubstanceErrorBadPackage;
    graph.inputs.resize(inputCount);
    for (PackageInput& input : graph.inputs)
    {
        input.uid = cursor.U32();
        cursor.String(input.identifier, 1, false);
        input.type = cursor.I32();
        cursor.Bytes(input.value, 16);
        if (!cursor.Ok() || input.uid == 0 || !IsKnownInputType(input.type) || !uids.insert(input.uid).second)
            return kSubstanceErrorBadPackage;
    }
    graph.outputs.resize(outputCount);
    for (PackageOutput& output : graph.outputs)
    {
        output.uid = cursor.U32();
        cursor.String(output.identifier, 1, false);
        output.generator = cursor.U32();
        for (uint32_t& parameter : output.parameters)
            parameter = cursor.U32();
        if (!cursor.Ok() || output.uid == 0 || output.generator >= kGeneratorCount || !uids.insert(output.uid).second)
            return kSubstanceErrorBadPackage;
        for (int slot = 0; slot < 4; ++slot)
        {
            const uint32_t uid = output.parameters[slot];
            if (uid == 0)
            {
                if (GeneratorRequiresParameter(output.generator, slot))
                    return kSubstanceErrorBadPackage;
                continue;
            }
            const PackageInput* named = nullptr;
            for (const PackageInput& input : graph.inputs)
                if (input.uid == uid)
                    named = &input;
            if (named == nullptr)
                return kSubstanceErrorBadPackage;
            if (GeneratorReadsParameter(output.generator, slot) && !GeneratorAcceptsParameterType(output.generator, slot, named->type))
                return kSubstanceErrorBadPackage;
        }
    }
    return kSubstanceOK;
}
} // namespace

bool IsKnownInputType(int32_t type)
{
    return (type >= 0 && type <= 5) || (type >= 8 && type <= 10);
}

bool IsFloatInputType(int32_t type)
{
    return type >= 0 && type <= 3;
}

int IntegerComponentCount(int32_t type)
{
    if (type == kInputInteger1)
        return 1;
    if (type >= 8 && type <= 10)
        return type - 6;
    return 0;
}

bool GeneratorReadsParameter(uint32_t generator, int slot)
{
    return generator < kGeneratorCount && slot >= 0 && slot < 4 && kGeneratorSlotRules[generator][slot].types != 0;
}

bool GeneratorRequiresParameter(uint32_t generator, int slot)
{
    return GeneratorReadsParameter(generator, slot) && kGeneratorSlotRules[generator][slot].required;
}

bool GeneratorAcceptsParameterType(uint32_t generator, int slot, int32_t type)
{
    if (!GeneratorReadsParameter(generator, slot) || type < 0 || type > 15)
        return false;
    return (kGeneratorSlotRules[generator][slot].types & (1u << type)) != 0;
}

bool IsOutputSizeInput(const std::string& identifier, int32_t type)
{
    return type == kInputInteger2 && identifier == "$outputsize";
}

unsigned int ParsePackage(const void* data, size_t size, std::vector<PackageGraph>& graphs)
{
    graphs.clear();
    if (data == nullptr)
        return kSubstanceErrorNullArgument;
    FormatCursor cursor((const uint8_t*)data, size);
    const uint32_t magic = cursor.U32();
    const uint32_t version = cursor.U32();
    const uint32_t byteSize = cursor.U32();
    uint32_t graphCount = 0;
    if (!cursor.Count(graphCount, 1, kMaxGraphs, kMinPackageGraph) || magic != kPackageMagic || version != kFormatVersion || byteSize != size)
        return kSubstanceErrorBadPackage;
    std::vector<PackageGraph> parsed(graphCount);
    std::set<uint32_t> uids;
    for (PackageGraph& graph : parsed)
    {
        if (ParseGraph(cursor, graph, uids) != kSubstanceOK)
            return kSubstanceErrorBadPackage;
    }
    if (!cursor.Ok() || cursor.Left() != 0)
        return kSubstanceErrorBadPackage;
    graphs.swap(parsed);
    return kSubstanceOK;
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back((uint8_t)(value >> (8 * i)));
}

void AppendBytes(std::vector<uint8_t>& bytes, const void* data, size_t size)
{
    const uint8_t* begin = (const uint8_t*)data;
    bytes.insert(bytes.end(), begin, begin + size);
}

std::vector<uint8_t> WriteLinkedData(const LinkedGraphData& linked)
{
    std::vector<uint8_t> bytes;
    AppendU32(bytes, kLinkedMagic);
    AppendU32(bytes, kFormatVersion);
    AppendU32(bytes, 0); // the byte size, below
    AppendU32(bytes, (uint32_t)linked.inputs.size());
    AppendU32(bytes, (uint32_t)linked.nodes.size());
    AppendU32(bytes, (uint32_t)linked.outputs.size());
    for (const LinkedInput& input : linked.inputs)
    {
        AppendU32(bytes, input.uid);
        AppendU32(bytes, (uint32_t)input.type);
        AppendBytes(bytes, input.value, 16);
        AppendString(bytes, input.identifier);
    }
    for (const LinkedNode& node : linked.nodes)
    {
        AppendU32(bytes, node.uid);
        AppendU32(bytes, node.generator);
        AppendParameter(bytes, node.size);
        for (const LinkedParameter& parameter : node.parameters)
            AppendParameter(bytes, parameter);
    }
    for (const LinkedOutput& output : linked.outputs)
    {
        AppendU32(bytes, output.uid);
        AppendU32(bytes, output.format);
        AppendU32(bytes, output.mipmaps);
        AppendU32(bytes, output.created);
        AppendU32(bytes, output.node);
        for (const LinkedSlot& slot : output.slots)
        {
            AppendU32(bytes, slot.node);
            AppendU32(bytes, slot.channel);
            AppendF32(bytes, slot.levelMin);
            AppendF32(bytes, slot.levelMax);
        }
        AppendU32(bytes, output.applyLevels);
        AppendString(bytes, output.identifier);
    }
    const uint32_t size = (uint32_t)bytes.size();
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = (uint8_t)(size >> (8 * i));
    return bytes;
}

unsigned int IndexLinkedData(const void* data, size_t size, LinkedLayout& layout)
{
    layout = LinkedLayout();
    if (data == nullptr)
        return kSubstanceErrorNullArgument;
    const uint8_t* base = (const uint8_t*)data;
    FormatCursor cursor(base, size);
    const uint32_t magic = cursor.U32();
    const uint32_t version = cursor.U32();
    const uint32_t byteSize = cursor.U32();
    uint32_t inputCount = 0, nodeCount = 0, outputCount = 0;
    if (!cursor.Count(inputCount, 0, kMaxLinkedRecords, 0) || !cursor.Count(nodeCount, 0, kMaxLinkedRecords, 0)
        || !cursor.Count(outputCount, 0, kMaxLinkedRecords, 0) || magic != kLinkedMagic || version != kFormatVersion
        || byteSize != size
        || (uint64_t)inputCount * kMinLinkedInput + (uint64_t)nodeCount * kLinkedNode + (uint64_t)outputCount * kMinLinkedOutput > cursor.Left())
        return kSubstanceErrorBadLinkedData;
    LinkedLayout found;
    found.inputOffsets.reserve(inputCount);
    found.nodeOffsets.reserve(nodeCount);
    found.outputOffsets.reserve(outputCount);
    std::vector<int32_t> inputTypes;
    inputTypes.reserve(inputCount);
    std::string identifier;
    for (uint32_t i = 0; i < inputCount; ++i)
    {
        found.inputOffsets.push_back((uint32_t)cursor.Position(base));
        LinkedInput input;
        ReadInputFields(cursor, input);
        cursor.String(identifier, 0, true);
        if (!cursor.Ok() || !IsKnownInputType(input.type))
            return kSubstanceErrorBadLinkedData;
        inputTypes.push_back(input.type);
    }
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        found.nodeOffsets.push_back((uint32_t)cursor.Position(base));
        LinkedNode node;
        ReadNodeFields(cursor, node);
        if (!cursor.Ok() || node.generator >= kGeneratorCount
            || !LinkedParameterValid(node.size, inputTypes, node.size.kind != kParameterNone, false, node.generator, -1))
            return kSubstanceErrorBadLinkedData;
        for (int slot = 0; slot < 4; ++slot)
        {
            if (!LinkedParameterValid(node.parameters[slot], inputTypes, GeneratorReadsParameter(node.generator, slot),
                                      GeneratorRequiresParameter(node.generator, slot), node.generator, slot))
                return kSubstanceErrorBadLinkedData;
        }
    }
    for (uint32_t i = 0; i < outputCount; ++i)
    {
        found.outputOffsets.push_back((uint32_t)cursor.Position(base));
        LinkedOutput output;
        ReadOutputFields(cursor, output);
        cursor.String(identifier, 0, true);
        if (!cursor.Ok())
            return kSubstanceErrorBadLinkedData;
        const bool knownFormat = output.format == Substance_OutFormat_Raw || output.format == Substance_OutFormat_DXT1 || output.format == Substance_OutFormat_DXT5;
        if (output.created == 0)
        {
            if (output.node >= nodeCount || output.format != Substance_OutFormat_Raw)
                return kSubstanceErrorBadLinkedData;
        }
        else if (output.created == 1)
        {
            if (!knownFormat)
                return kSubstanceErrorBadLinkedData;
            for (const LinkedSlot& slot : output.slots)
                if (slot.node >= nodeCount || slot.channel > 3)
                    return kSubstanceErrorBadLinkedData;
        }
        else
            return kSubstanceErrorBadLinkedData;
    }
    if (cursor.Left() != 0)
        return kSubstanceErrorBadLinkedData;
    layout.inputOffsets.swap(found.inputOffsets);
    layout.nodeOffsets.swap(found.nodeOffsets);
    layout.outputOffsets.swap(found.outputOffsets);
    return kSubstanceOK;
}

LinkedInput DecodeLinkedInput(const uint8_t* data, uint32_t offset, const char** identifier)
{
    FormatCursor cursor(data + offset, SIZE_MAX / 2);
    LinkedInput input;
    ReadInputFields(cursor, input);
    const char* text = DecodeIdentifier(cursor, data + offset, input.identifier);
    if (identifier != nullptr)
        *identifier = text;
    return input;
}

LinkedNode DecodeLinkedNode(const uint8_t* data, uint32_t offset)
{
    FormatCursor cursor(data + offset, kLinkedNode);
    LinkedNode node;
    ReadNodeFields(cursor, node);
    return node;
}

LinkedOutput DecodeLinkedOutput(const uint8_t* data, uint32_t offset, const char** identifier)
{
    FormatCursor cursor(data + offset, SIZE_MAX / 2);
    LinkedOutput output;
    ReadOutputFields(cursor, output);
    const char* text = DecodeIdentifier(cursor, data + offset, output.identifier);
    if (identifier != nullptr)
        *identifier = text;
    return output;
}

unsigned int ReadLinkedData(const void* data, size_t size, LinkedGraphData& linked)
{
    linked = LinkedGraphData();
    LinkedLayout layout;
    const unsigned int result = IndexLinkedData(data, size, layout);
    if (result != kSubstanceOK)
        return result;
    const uint8_t* base = (const uint8_t*)data;
    for (uint32_t offset : layout.inputOffsets)
        linked.inputs.push_back(DecodeLinkedInput(base, offset, nullptr));
    for (uint32_t offset : layout.nodeOffsets)
        linked.nodes.push_back(DecodeLinkedNode(base, offset));
    for (uint32_t offset : layout.outputOffsets)
        linked.outputs.push_back(DecodeLinkedOutput(base, offset, nullptr));
    return kSubstanceOK;
}
} // namespace SubstanceFormat

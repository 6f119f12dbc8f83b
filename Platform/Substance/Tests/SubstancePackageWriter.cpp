/*
 * Builds a package as a byte vector from graphs, inputs and outputs queued through chained calls,
 * and can bend chosen header fields, counts and lengths so that a reader meets damaged data. Each
 * input or output attaches to the graph added last, so AddGraph has to come before them. Bytes
 * serialises the queued state without changing it, so one writer can yield several variants. The
 * reader helpers at the end reduce linked data to a success flag and plain uid lists.
 */
#include "Platform/Substance/Tests/SubstancePackageWriter.h"

#include <algorithm>
#include <cstring>

using namespace SubstanceFormat;

namespace
{
// A negative lengthField means the true length. Any other value replaces the prefix only, and the
// text still follows in full: "abc" with 100 gives a prefix of 100 and three bytes.
void WriterAppendString(std::vector<uint8_t>& bytes, const std::string& text, int64_t lengthField)
{
    AppendU32(bytes, lengthField >= 0 ? (uint32_t)lengthField : (uint32_t)text.size());
    AppendBytes(bytes, text.data(), text.size());
}

// Overwrites four existing bytes, lowest first, so 0x01020304 becomes 04 03 02 01. The vector is
// not grown: offset + 4 must not exceed its size.
void WriterSetU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = (uint8_t)(value >> (8 * i));
}
} // namespace

SubstancePackageWriter& SubstancePackageWriter::AddGraph(const std::string& prototype)
{
    m_Graphs.emplace_back();
    m_Graphs.back().prototype = prototype;
    return *this;
}

namespace
{
// Copies 16 raw bytes whatever the type, so value must point to four 32-bit components. Float bits
// are kept as they are, not converted to integers.
PackageInput WriterInput(uint32_t uid, const std::string& identifier, int32_t type, const void* value)
{
    PackageInput input;
    input.uid = uid;
    input.identifier = identifier;
    input.type = type;
    std::memcpy(input.value, value, 16);
    return input;
}
} // namespace

SubstancePackageWriter& SubstancePackageWriter::AddFloatInput(uint32_t uid, const std::string& identifier, int32_t type, float x, float y, float z, float w)
{
    const float values[4] = { x, y, z, w };
    m_Graphs.back().inputs.push_back(WriterInput(uid, identifier, type, values));
    return *this;
}

SubstancePackageWriter& SubstancePackageWriter::AddIntInput(uint32_t uid, const std::string& identifier, int32_t type, int32_t x, int32_t y, int32_t z, int32_t w)
{
    const int32_t values[4] = { x, y, z, w };
    m_Graphs.back().inputs.push_back(WriterInput(uid, identifier, type, values));
    return *this;
}

// The requested format takes the first component; the other three are zeroed because all 16 bytes
// get written.
SubstancePackageWriter& SubstancePackageWriter::AddImageInput(uint32_t uid, const std::string& identifier, uint32_t requestedFormat)
{
    const uint32_t values[4] = { requestedFormat, 0, 0, 0 };
    m_Graphs.back().inputs.push_back(WriterInput(uid, identifier, kInputImage, values));
    return *this;
}

SubstancePackageWriter& SubstancePackageWriter::AddOutput(uint32_t uid, const std::string& identifier, uint32_t generator, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
    PackageOutput output;
    output.uid = uid;
    output.identifier = identifier;
    output.generator = generator;
    output.parameters[0] = p0;
    output.parameters[1] = p1;
    output.parameters[2] = p2;
    output.parameters[3] = p3;
    m_Graphs.back().outputs.push_back(output);
    return *this;
}

// The count overrides change only the stored numbers; the loops still write every real entry.
// Overrides for a graph's own fields apply to the first graph alone.
std::vector<uint8_t> SubstancePackageWriter::Bytes(const Damage& damage) const
{
    std::vector<uint8_t> bytes;
    AppendU32(bytes, damage.magic);
    AppendU32(bytes, damage.version);
    AppendU32(bytes, 0); // the byte size, below
    AppendU32(bytes, damage.graphCount >= 0 ? (uint32_t)damage.graphCount : (uint32_t)m_Graphs.size());
    for (size_t g = 0; g < m_Graphs.size(); ++g)
    {
        const PackageGraph& graph = m_Graphs[g];
        const bool first = g == 0;
        WriterAppendString(bytes, graph.prototype, first ? damage.prototypeLength : -1);
        AppendU32(bytes, first && damage.firstInputCount >= 0 ? (uint32_t)damage.firstInputCount : (uint32_t)graph.inputs.size());
        AppendU32(bytes, first && damage.firstOutputCount >= 0 ? (uint32_t)damage.firstOutputCount : (uint32_t)graph.outputs.size());
        for (const PackageInput& input : graph.inputs)
        {
            AppendU32(bytes, input.uid);
            WriterAppendString(bytes, input.identifier, -1);
            AppendU32(bytes, (uint32_t)input.type);
            AppendBytes(bytes, input.value, 16);
        }
        for (const PackageOutput& output : graph.outputs)
        {
            AppendU32(bytes, output.uid);
            WriterAppendString(bytes, output.identifier, -1);
            AppendU32(bytes, output.generator);
            for (uint32_t parameter : output.parameters)
                AppendU32(bytes, parameter);
        }
    }
    // Keeps at least 12 bytes, so the size field at offset 8 still exists. The four header fields
    // make 16 bytes, so the subtraction cannot wrap.
    bytes.resize(bytes.size() - std::min(damage.truncateBy, bytes.size() - 12));
    // Patched after the cut, so a truncated package still states its actual size unless
    // sizeFieldDelta shifts it: 40 bytes with a delta of -4 store 36.
    WriterSetU32(bytes, 8, (uint32_t)((int64_t)bytes.size() + damage.sizeFieldDelta));
    return bytes;
}

namespace SubstanceLinkedReader
{
bool Read(const void* data, size_t size, LinkedGraphData& linked)
{
    // Zero from ReadLinkedData counts as success; any other result becomes false.
    return ReadLinkedData(data, size, linked) == 0;
}

// Keeps the order of linked.inputs and any duplicates, so a test can compare sequences directly.
std::vector<uint32_t> InputUIDs(const LinkedGraphData& linked)
{
    std::vector<uint32_t> uids;
    for (const LinkedInput& input : linked.inputs)
        uids.push_back(input.uid);
    return uids;
}

std::vector<uint32_t> OutputUIDs(const LinkedGraphData& linked)
{
    std::vector<uint32_t> uids;
    for (const LinkedOutput& output : linked.outputs)
        uids.push_back(output.uid);
    return uids;
}
} // namespace SubstanceLinkedReader

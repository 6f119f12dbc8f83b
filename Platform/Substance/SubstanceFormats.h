#pragma once

// The kit's two byte formats (little-endian): the package ("OSBP") that the
// linker reads and the linked data ("OSBL") that it writes and the generator
// reads. Both readers check every count and length against the bytes left
// before they use it. README.md gives the layouts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SubstanceFormat
{
const uint32_t kPackageMagic = 0x5042534F;  // "OSBP"
const uint32_t kLinkedMagic = 0x4C42534F;   // "OSBL"
const uint32_t kFormatVersion = 1;
const uint32_t kMaxGraphs = 256;
const uint32_t kMaxGraphInputs = 256;
const uint32_t kMaxGraphOutputs = 256;
const uint32_t kMaxStringLength = 255;
const uint32_t kMaxLinkedRecords = 65536;

enum Generator : uint32_t
{
    kGeneratorSolid = 0,
    kGeneratorChecker = 1,
    kGeneratorNoise = 2,
    kGeneratorImage = 3,
    kGeneratorCount = 4,
};

enum InputType : int32_t
{
    kInputFloat1 = 0,
    kInputFloat4 = 3,
    kInputInteger1 = 4,
    kInputImage = 5,
    kInputInteger2 = 8,
    kInputInteger4 = 10,
};

/// Types 0-5 and 8-10.
bool IsKnownInputType(int32_t type);
bool IsFloatInputType(int32_t type);
/// Components of an integer type (4: 1, 8: 2, 9: 3, 10: 4); 0 for the others.
int IntegerComponentCount(int32_t type);

/// Whether parameter slot (0-3) of a generator is read, must name an input,
/// and which input types it takes.
bool GeneratorReadsParameter(uint32_t generator, int slot);
bool GeneratorRequiresParameter(uint32_t generator, int slot);
bool GeneratorAcceptsParameterType(uint32_t generator, int slot, int32_t type);
/// The one input a graph's size comes from: "$outputsize" of type 8.
bool IsOutputSizeInput(const std::string& identifier, int32_t type);

struct PackageInput
{
    uint32_t uid = 0;
    std::string identifier;
    int32_t type = 0;
    uint8_t value[16] = {};
};

struct PackageOutput
{
    uint32_t uid = 0;
    std::string identifier;
    uint32_t generator = 0;
    uint32_t parameters[4] = {};
};

struct PackageGraph
{
    std::string prototype;
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
};

/// Reads and checks a whole package; on failure returns a non-zero kit code
/// and leaves graphs empty.
unsigned int ParsePackage(const void* data, size_t size, std::vector<PackageGraph>& graphs);

enum ParameterKind : uint32_t
{
    kParameterNone = 0,
    kParameterInput = 1,     // a linked input, by index
    kParameterConstant = 2,  // a constified input's fixed value
};

struct LinkedParameter
{
    uint32_t kind = kParameterNone;
    uint32_t input = 0;
    int32_t type = 0;
    uint8_t value[16] = {};
};

struct LinkedInput
{
    uint32_t uid = 0;
    int32_t type = 0;
    uint8_t value[16] = {};   // the default; image inputs: u32 requested pixel format
    std::string identifier;
};

/// A graph output as the generator computes it.
struct LinkedNode
{
    uint32_t uid = 0;
    uint32_t generator = 0;
    LinkedParameter size;            // kind none: 256 x 256
    LinkedParameter parameters[4];
};

struct LinkedSlot
{
    uint32_t node = 0;
    uint32_t channel = 0;
    float levelMin = 0.0f;
    float levelMax = 1.0f;
};

struct LinkedOutput
{
    uint32_t uid = 0;
    uint32_t format = 0;
    uint32_t mipmaps = 0;
    uint32_t created = 0;     // 0 a graph output (node), 1 a created output (slots)
    uint32_t node = 0;
    LinkedSlot slots[4];
    uint32_t applyLevels = 0;
    std::string identifier;
};

struct LinkedGraphData
{
    std::vector<LinkedInput> inputs;
    std::vector<LinkedNode> nodes;
    std::vector<LinkedOutput> outputs;
};

std::vector<uint8_t> WriteLinkedData(const LinkedGraphData& linked);

/// Where each record of checked linked data starts.
struct LinkedLayout
{
    std::vector<uint32_t> inputOffsets;
    std::vector<uint32_t> nodeOffsets;
    std::vector<uint32_t> outputOffsets;
};

/// Checks linked data whole and records its layout; non-zero kit code on failure.
unsigned int IndexLinkedData(const void* data, size_t size, LinkedLayout& layout);

// Decoding one record of checked linked data at its offset. The identifier
// pointers point into the data (terminated there).
LinkedInput DecodeLinkedInput(const uint8_t* data, uint32_t offset, const char** identifier);
LinkedNode DecodeLinkedNode(const uint8_t* data, uint32_t offset);
LinkedOutput DecodeLinkedOutput(const uint8_t* data, uint32_t offset, const char** identifier);

/// The whole of checked-or-not linked data; non-zero kit code on failure.
unsigned int ReadLinkedData(const void* data, size_t size, LinkedGraphData& linked);

/// Little-endian writing helpers shared by the writers.
void AppendU32(std::vector<uint8_t>& bytes, uint32_t value);
void AppendBytes(std::vector<uint8_t>& bytes, const void* data, size_t size);
} // namespace SubstanceFormat

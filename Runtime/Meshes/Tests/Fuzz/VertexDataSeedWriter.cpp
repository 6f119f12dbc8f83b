// Writes the seeds of the vertex data reader: stored vertex data in both byte
// orders, with one and two streams, older record lists and odd records.

#include <vector>

#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialize/Tests/Fuzz/SeedCorpusWriter.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
template<bool kSwap>
std::vector<uint8_t> Seed(VertexData& data)
{
    dynamic_array<uint8_t> bytes = WriteStreamed<kSwap>(data);
    std::vector<uint8_t> seed(1, kSwap ? 1 : 0);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

std::vector<std::vector<uint8_t> > Seeds()
{
    std::vector<std::vector<uint8_t> > seeds;
    VertexData plain;
    plain.Resize(4, 0x0B, 0, VertexLayouts::kVertexStreamsDefault, VertexLayouts::kVertexChannelsDefault);
    for (uint32_t i = 0; i < plain.GetDataSize(); ++i)
        plain.GetDataPtr()[i] = (uint8_t)(i * 7);
    seeds.push_back(Seed<false>(plain));
    seeds.push_back(Seed<true>(plain));

    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[kShaderChannelTexCoord0].format = kChannelFormatFloat16;
    layout.channels[kShaderChannelTangent].format = kChannelFormatByte;
    VertexData split;
    split.Resize(3, 0xFF, 0, VertexLayouts::kVertexStreamsSkinnedHotColdSplit, layout);
    seeds.push_back(Seed<false>(split));

    VertexData empty;
    seeds.push_back(Seed<false>(empty));

    // An older file: no records, a legacy mask, a short block.
    std::vector<uint8_t> legacy = {0, 0x3F, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    seeds.push_back(legacy);
    return seeds;
}
}

int main(int argc, char** argv)
{
    return SeedCorpusWriter::Main(argc, argv, &Seeds);
}

// Fuzz entry of the human pose reader (the delta poses that clips store). The
// first byte picks the reader (streamed or type-tree) and the byte order; the
// rest is read as one pose. Properties: nothing crashes or hangs, and what was
// read writes and reads back to the same bytes.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/kinetra/HumanPose.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
using kinetra::human::HumanPose;

// Bytes are read into a pose by one of two readers, written out, read again and written again, and
// the two written forms must match. The type-tree reader needs a description of the stored layout,
// which is taken from the pose's own Transfer, so both readers follow the same fields. Reader and
// byte order come from the first byte, and the seeds use the same bits.
TypeTree PoseTree()
{
    HumanPose pose;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &pose, (int)sizeof(pose));
    proxy.BeginTransfer("Base", "HumanPose", &pose, kNoTransferFlags);
    pose.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

void ReadSafe(dynamic_array<uint8_t>& bytes, HumanPose& pose, bool swap)
{
    // Built on the first call and reused, since the layout does not depend on the input.
    static const TypeTree tree = PoseTree();
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(pose, "Base");
    reader.End();
}

template<bool kSwap>
void ReadAndCheck(dynamic_array<uint8_t>& bytes, bool typeTree)
{
    HumanPose pose;
    if (typeTree)
        ReadSafe(bytes, pose, kSwap);
    else
        ReadStreamed<kSwap>(bytes, pose);
    // The input itself is not compared, because arbitrary bytes may be short, too long or not in
    // the form the writer produces. From the first write on, the form must be stable. Comparing
    // bytes rather than fields lets equal NaN patterns match.
    dynamic_array<uint8_t> first = WriteStreamed<kSwap>(pose);
    HumanPose again;
    ReadStreamed<kSwap>(first, again);
    dynamic_array<uint8_t> second = WriteStreamed<kSwap>(again);
    if (first.size() != second.size() || memcmp(first.data(), second.data(), first.size()) != 0)
    {
        fprintf(stderr, "human pose: write(read(write(x))) differs from write(x) (%zu and %zu bytes)\n", first.size(),
                second.size());
        abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);
    // Bit 0 picks the type-tree reader and bit 1 the swapped order, so 3 means both. The order is
    // a template argument, hence the branch.
    const bool typeTree = (data[0] & 1) != 0;
    if ((data[0] & 2) != 0)
        ReadAndCheck<true>(bytes, typeTree);
    else
        ReadAndCheck<false>(bytes, typeTree);
    return 0;
}

// Seeds: a filled pose, streamed and type-tree, both byte orders.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FuzzEntrySupport::InitializeFuzzEntry();
    HumanPose pose;
    // Values sit in separate parts of the pose, so the seeds carry more than defaults.
    pose.m_RootX.t = math::_float4(1, 2, 3, 0);
    pose.m_GoalArray[2].m_WeightT = 0.5f;
    pose.m_LeftHandPose.m_DoFArray[7] = -0.25f;
    pose.m_DoFArray[51] = 0.75f;
    pose.m_TDoFArray[6] = math::_float4(4, 5, 6, 0);
    for (int swap = 0; swap < 2; ++swap)
    {
        for (int typeTree = 0; typeTree < 2; ++typeTree)
        {
            dynamic_array<uint8_t> seed(kMemDefault);
            seed.push_back((uint8_t)((typeTree ? 1 : 0) | (swap ? 2 : 0)));
            // Both readers take the same streamed bytes; for the type-tree seed just the leading
            // selector byte differs.
            const dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(pose) : WriteStreamed<false>(pose);
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            FuzzEntrySupport::WriteSeed(folder, std::string("pose") + (swap ? "-swapped" : "") + (typeTree ? "-tree" : ""), seed);
        }
    }
}

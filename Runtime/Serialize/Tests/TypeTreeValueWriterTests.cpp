#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
struct WriterSample
{
    bool flag = true;
    int number = -5;
    std::string name = "abc";
    std::vector<float> values{1.5f, -2.0f};
    short small = 3;
    double real = 0.25;
    static const char* GetTypeString() { return "Sample"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(number, "number");
        transfer.Transfer(name, "name");
        transfer.Transfer(values, "values");
        transfer.Transfer(small, "small");
        transfer.Align();
        transfer.Transfer(real, "real");
    }
};

// The writer lays values out exactly as the streamed writer does for the
// layout that type-tree generation records.
TEST(TypeTreeValueWriter, MatchesTheStreamedLayoutInBothByteOrders)
{
    WriterSample sample;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(sample, "Base");

    for (bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "swapped" : "native");
        const dynamic_array<uint8_t> expected = swap ? WriteStreamed<true>(sample) : WriteStreamed<false>(sample);
        const dynamic_array<uint8_t> written = TypeTreeValueWriter(tree, swap)
                                                   .Set("flag", 1)
                                                   .Set("number", -5)
                                                   .SetString("name", "abc")
                                                   .SetArray("values", std::vector<double>{1.5, -2.0})
                                                   .Set("small", 3)
                                                   .Set("real", 0.25)
                                                   .Write();
        EXPECT_EQ(std::vector<uint8_t>(expected.begin(), expected.end()),
                  std::vector<uint8_t>(written.begin(), written.end()));
    }
}

TEST(TypeTreeValueWriter, UnsetFieldsAreZeroAndPaddingCountsFromTheBase)
{
    TypeTree tree;
    SetTypeTreeRoot(tree, "Padded");
    AddTypeTreeNode(tree, tree.Root(), "UInt8", "byte", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, tree.Root(), "int", "number", 4);
    FinishTypeTree(tree);

    dynamic_array<uint8_t> out;
    TypeTreeValueWriter(tree).Set("byte", 7).Write(out, 2);
    EXPECT_EQ((std::vector<uint8_t>{7, 0, 0, 0, 0, 0}), std::vector<uint8_t>(out.begin(), out.end()));
}
}

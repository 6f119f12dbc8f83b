/*
 * Checks how MinMaxCurve and MinMaxGradient describe themselves to serialization. Generate runs a
 * value's own Transfer through a ProxyTransfer to obtain a TypeTree, and Fields flattens the top
 * level of that tree into name and type pairs, which a test compares with the expected order. The
 * curve test also writes the value as a stream and reads it back through the same tree, so layout
 * and data are checked together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
class MinMaxTransferTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureObjectModel(); }
};

// T has to supply a static GetTypeString and a Transfer that accepts a ProxyTransfer.
// BeginTransfer opens the root, so what value.Transfer visits before EndTransfer becomes its
// children.
template<class T>
TypeTree Generate(T& value)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(T));
    proxy.BeginTransfer("Base", T::GetTypeString(), &value, kNoTransferFlags);
    value.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

/// (name, type) of the root's children.
std::vector<std::pair<std::string, std::string> > Fields(const TypeTree& tree)
{
    std::vector<std::pair<std::string, std::string> > fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::make_pair(std::string(it.Name()), std::string(it.Type())));
    return fields;
}
}

TEST_F(MinMaxTransferTest, CurveTypeTreeAndSafeRead)
{
    MinMaxCurve curve;
    curve.scalar = 2.0f;
    curve.minMaxState = kMMCTwoCurves;
    TypeTree tree = Generate(curve);
    const std::vector<std::pair<std::string, std::string> > expected = {
        { "scalar", "float" }, { "maxCurve", "AnimationCurve" }, { "minCurve", "AnimationCurve" }, { "minMaxState", "SInt16" }
    };
    EXPECT_EQ(expected, Fields(tree));
    EXPECT_STREQ("MinMaxCurve", tree.Root().Type());
    // The last field is a two-byte SInt16, so the align flag is needed to bring the stream back to
    // a four-byte boundary.
    EXPECT_NE(0u, tree.Root().Children().Last().GetNode().m_MetaFlag & kAlignBytesFlag);

    dynamic_array<uint8_t> bytes = WriteStreamed(curve);
    MinMaxCurve read;
    ReadSafe(tree, bytes, read);
    EXPECT_EQ(2.0f, read.scalar);
    EXPECT_EQ(kMMCTwoCurves, read.minMaxState);
    // Reading has to rebuild the optimized curves as well, with the scalar 2 worked into them.
    EXPECT_TRUE(read.usesOptimizedCurves);
    EXPECT_FLOAT_EQ(0.0f, read.optimizedCurves.min.Evaluate(0.5f)); // the min curve, scaled
    EXPECT_FLOAT_EQ(2.0f, read.optimizedCurves.max.Evaluate(0.5f));
}

TEST_F(MinMaxTransferTest, GradientTypeTree)
{
    MinMaxGradient gradient;
    TypeTree tree = Generate(gradient);
    const std::vector<std::pair<std::string, std::string> > expected = {
        { "maxGradient", "GradientNEW" }, { "minGradient", "GradientNEW" }, { "minColor", "ColorRGBA" },
        { "maxColor", "ColorRGBA" },      { "minMaxState", "SInt16" }
    };
    EXPECT_EQ(expected, Fields(tree));
    TypeTreeIterator minColor = tree.Root().Children().Next().Next();
    EXPECT_EQ(2, minColor.GetNode().m_Version);
    EXPECT_EQ(1u, minColor.GetNode().m_MetaFlag & 1u);
    EXPECT_STREQ("rgba", minColor.Children().Name());
    EXPECT_STREQ("unsigned int", minColor.Children().Type());
}

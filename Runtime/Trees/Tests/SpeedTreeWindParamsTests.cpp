/*
 * Pins the wind's settings as data: their defaults, the names and types in the type tree, and the
 * stored bytes. The tests treat the parameter set as 333 consecutive floats, so a field that is
 * added, removed or moved shows up as a shifted offset, index or byte. A fixture wind with a
 * distinct value in each float carries the checks of the streamed image and of the byte-swapped
 * read. The last test reads a stored tree that lacks most fields and expects the constructors'
 * values for them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Trees/Tests/WindTestSupport.h"

using namespace windtests;

namespace
{
class WindParamsTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, not before each test.
    static void SetUpTestSuite() { EnsureObjectModel(); }
};

/// The float of a parameter set at a byte offset.
float ParamAt(const SpeedTreeWind::SParams& params, size_t offset)
{
    // Copying the bytes reads the float at a computed offset without naming a field or casting to
    // a float pointer.
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&params) + offset, sizeof(value));
    return value;
}

/// (name, type) of the children of node.
std::vector<std::pair<std::string, std::string> > Children(const TypeTreeIterator& node)
{
    std::vector<std::pair<std::string, std::string> > children;
    for (TypeTreeIterator it = node.Children(); !it.IsNull(); it = it.Next())
        children.push_back(std::make_pair(std::string(it.Name()), std::string(it.Type())));
    return children;
}

// Looks at direct children only and returns the first match, or a null iterator if there is none.
// Nested fields need one call per level.
TypeTreeIterator Child(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator it = node.Children(); !it.IsNull(); it = it.Next())
        if (std::string(it.Name()) == name)
            return it;
    return TypeTreeIterator();
}

// Recurses through the whole subtree, so one call on the root covers every node. The node's name
// in the message tells which one failed.
void ExpectNoMetaFlags(const TypeTreeIterator& node)
{
    EXPECT_EQ(0u, node.GetNode().m_MetaFlag) << node.Name();
    for (TypeTreeIterator it = node.Children(); !it.IsNull(); it = it.Next())
        ExpectNoMetaFlags(it);
}

/// A wind whose every setting float holds its own index + 0.5 and whose options alternate.
SpeedTreeWind MakeFixtureWind()
{
    SpeedTreeWind wind;
    float* floats = reinterpret_cast<float*>(&wind.m_sParams);
    // The added 0.5 keeps even the first value away from 0, and all values are exact in a float.
    // Float 0 holds 0.5 and float 332 holds 332.5, so a misplaced field reveals where its value
    // came from.
    for (int i = 0; i < 333; ++i)
        floats[i] = (float)i + 0.5f;
    wind.SetTreeValues(Vector3f(1.25f, -2.5f, 3.75f), 4.5f);
    // Every third option is on: 0, 3, 6 and so on up to 27, the last one.
    for (int option = 0; option < SpeedTreeWind::OPTION_COUNT; ++option)
        wind.SetOption((SpeedTreeWind::EOptions)option, option % 3 == 0);
    return wind;
}
}

TEST_F(WindParamsTest, FreshParametersHoldEveryDefaultAndNothingElse)
{
    // Every float that is not listed here is 0.
    const struct
    {
        // Offsets are in bytes and follow from the layout. The first branch level starts after 126
        // floats, at 504; a level has 33 floats, so the second starts at 504 + 132 = 636 and the
        // leaf groups at 768. A leaf group has 56 floats, or 224 bytes, which puts the second at
        // 992 and the frond's ripple curve at 1216.
        size_t offset;
        float value;
    } defaults[] = {
        {0, 5.0f}, {4, 2.5f}, {12, 1.0f}, {416, 50.0f}, {420, 2.0f},
        // The two branch levels: turbulence, twitch, twitch frequency scale.
        {504 + 120, 0.3f}, {504 + 124, 0.75f}, {504 + 128, 0.3f}, {636 + 120, 0.3f}, {636 + 124, 0.75f},
        {636 + 128, 0.3f},
        // The two leaf groups: sharpness, roll scales, roll speed, roll separation, leeward scalar.
        {768 + 200, 20.0f}, {768 + 204, 1.0f}, {768 + 208, 1.0f}, {768 + 212, 0.3f}, {768 + 216, 0.005f},
        {768 + 220, 1.0f}, {992 + 200, 20.0f}, {992 + 204, 1.0f}, {992 + 208, 1.0f}, {992 + 212, 0.3f},
        {992 + 216, 0.005f}, {992 + 220, 1.0f},
        // Frond, rolling noise and gusts.
        {1256, 10.0f}, {1260, 1.0f}, {1264, 0.005f}, {1268, 9.0f}, {1272, 32.0f}, {1276, 0.4f}, {1280, 0.05f},
        {1284, 0.5f}, {1288, 0.5f}, {1292, -0.5f}, {1296, 0.5f}, {1300, 0.5f}, {1304, 0.0f}, {1308, 0.5f},
        {1312, 1.0f}, {1316, 1.0f}, {1320, 4.0f}, {1324, 1.0f}, {1328, 1.0f},
    };
    SpeedTreeWind::SParams params;
    // Walks the whole set float by float, so a new field with a non-zero default fails here until
    // it is listed above.
    for (size_t offset = 0; offset < sizeof(params); offset += 4)
    {
        float expected = 0.0f;
        for (const auto& d : defaults)
            if (d.offset == offset)
                expected = d.value;
        EXPECT_EQ(expected, ParamAt(params, offset)) << "at offset " << offset;
    }
    // The last float starts at 1328, which makes the set 1332 bytes long.
    EXPECT_EQ(1328u, offsetof(SpeedTreeWind::SParams, m_fGustFallScalar));
}

TEST_F(WindParamsTest, TypeTreeNamesTheFieldsFromTheirPatterns)
{
    SpeedTreeWind wind;
    TypeTree tree = GenerateWindTypeTree(wind);
    const std::vector<std::pair<std::string, std::string> > top = Children(tree.Root());
    // Five nodes come before the options: the parameters, three anchor components and the branch
    // length. Option n is therefore child 5 + n.
    ASSERT_EQ(5u + SpeedTreeWind::OPTION_COUNT, top.size());
    EXPECT_EQ(std::make_pair(std::string("m_sParams"), std::string("SParams")), top[0]);
    EXPECT_EQ(std::make_pair(std::string("BranchWindAnchor2"), std::string("float")), top[3]);
    EXPECT_EQ(std::make_pair(std::string("m_fMaxBranchLevel1Length"), std::string("float")), top[4]);
    EXPECT_EQ(std::make_pair(std::string("GLOBAL_WIND"), std::string("bool")), top[5]);
    EXPECT_EQ(std::make_pair(std::string("LEAF_RIPPLE_VERTEX_NORMAL_1"), std::string("bool")), top[5 + 14]);
    EXPECT_EQ(std::make_pair(std::string("ROLLING"), std::string("bool")), top.back());
    EXPECT_EQ(1, Child(tree.Root(), "ROLLING").GetNode().m_ByteSize);

    const TypeTreeIterator params = Child(tree.Root(), "m_sParams");
    const std::vector<std::pair<std::string, std::string> > fields = Children(params);
    // The sum is 159: 4 leading floats, 100 oscillation points, 2 global floats, two curves of 10,
    // 4 nested structures, the 10 frond ripple points and 19 closing floats. The last index is
    // 158.
    ASSERT_EQ(4u + 100u + 2u + 20u + 4u + 10u + 19u, fields.size());
    const struct
    {
        // The oscillation curves are flattened into single floats, with point i of curve k at
        // index 4 + 10 * k + i. Oscillation9_9 is thus 4 + 90 + 9 = 103.
        size_t index;
        const char* name;
        const char* type;
    } expected[] = {
        {0, "m_fStrengthResponse", "float"},
        {4, "Oscillation0_0", "float"},
        {13, "Oscillation0_9", "float"},
        {14, "Oscillation1_0", "float"},
        {103, "Oscillation9_9", "float"},
        {104, "m_fGlobalHeight", "float"},
        {106, "m_afGlobalDistance_0", "float"},
        {125, "m_afGlobalDirectionAdherence_9", "float"},
        {126, "BranchLevel1", "SBranchWindLevel"},
        {127, "BranchLevel2", "SBranchWindLevel"},
        {128, "LeafGroup1", "SWindGroup"},
        {129, "LeafGroup2", "SWindGroup"},
        {130, "m_afFrondRippleDistance_0", "float"},
        {140, "m_fFrondRippleTile", "float"},
        {158, "m_fGustFallScalar", "float"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(std::make_pair(std::string(e.name), std::string(e.type)), fields[e.index]) << e.index;

    const std::vector<std::pair<std::string, std::string> > level = Children(Child(params, "BranchLevel2"));
    // Three curves of 10 points come first, then 3 single floats: 30 + 3 = 33.
    ASSERT_EQ(33u, level.size());
    EXPECT_EQ("m_afDistance_0", level[0].first);
    EXPECT_EQ("m_afDirectionAdherence_0", level[10].first);
    EXPECT_EQ("m_afWhip_9", level[29].first);
    EXPECT_EQ("m_fTwitchFreqScale", level[32].first);
    const std::vector<std::pair<std::string, std::string> > group = Children(Child(params, "LeafGroup1"));
    // Five curves of 10 points and 6 single floats make 56, so the single floats start at index
    // 50.
    ASSERT_EQ(56u, group.size());
    EXPECT_EQ("m_afTumbleDirectionAdherence_0", group[30].first);
    EXPECT_EQ("m_afTwitchThrow_9", group[49].first);
    EXPECT_EQ("m_fTwitchSharpness", group[50].first);
    EXPECT_EQ("m_fLeewardScalar", group[55].first);

    // A flag on any node could change how the data is laid out. With none set, the fields follow
    // one another directly, as the image test expects.
    ExpectNoMetaFlags(tree.Root());
}

TEST_F(WindParamsTest, StreamedImageIsTheSettingsInMemoryOrderWithoutPadding)
{
    SpeedTreeWind wind = MakeFixtureWind();
    dynamic_array<uint8_t> params = WriteStreamed(wind.m_sParams);
    ASSERT_EQ(1332u, params.size());
    float last;
    std::memcpy(&last, params.data() + 1328, 4);
    EXPECT_EQ(332.5f, last) << "m_fGustFallScalar is the last float";

    // The hand-built image: 333 floats, the anchor, the branch length, one byte per option.
    std::vector<uint8_t> expected(1376);
    for (int i = 0; i < 333; ++i)
    {
        const float value = (float)i + 0.5f;
        std::memcpy(&expected[4 * i], &value, 4);
    }
    // The anchor takes bytes 1332 to 1343 and the branch length 1344 to 1347, so the options start
    // at 1348. With 28 of them the image ends at 1348 + 28 = 1376.
    const float tail[4] = {1.25f, -2.5f, 3.75f, 4.5f};
    std::memcpy(&expected[1332], tail, sizeof(tail));
    for (int option = 0; option < SpeedTreeWind::OPTION_COUNT; ++option)
        expected[1348 + option] = option % 3 == 0 ? 1 : 0;

    wind.SetOption(SpeedTreeWind::ROLLING, true);
    expected[1375] = 1;
    dynamic_array<uint8_t> bytes = WriteStreamed(wind);
    ASSERT_EQ(1376u, bytes.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
    EXPECT_EQ(1, bytes[1375]) << "ROLLING is the last byte";

    // The running state is not stored: a read wind starts idle.
    SpeedTreeWind read;
    // The returned count shows that the read consumed the whole image, with no byte left over.
    EXPECT_EQ(1376u, ReadStreamed(bytes, read));
    EXPECT_EQ(0, std::memcmp(&read.m_sParams, &wind.m_sParams, sizeof(wind.m_sParams)));
    EXPECT_EQ(4.5f, read.GetMaxBranchLength());
    EXPECT_TRUE(read.IsOptionEnabled(SpeedTreeWind::ROLLING));
    EXPECT_FALSE(read.IsOptionEnabled(SpeedTreeWind::GLOBAL_PRESERVE_SHAPE));
    EXPECT_EQ(-1.0, read.m_dLastTime);
}

TEST_F(WindParamsTest, SwappedReadSwapsEveryFloatAndKeepsTheFlags)
{
    SpeedTreeWind wind = MakeFixtureWind();
    dynamic_array<uint8_t> bytes = WriteStreamed(wind);
    // Reverses the first 1348 bytes in groups of four, which are the 333 parameters, the anchor
    // and the branch length: 337 floats. The options after them are single bytes and have no order
    // to swap.
    for (size_t at = 0; at < 1348; at += 4)
        std::reverse(bytes.begin() + at, bytes.begin() + at + 4);
    SpeedTreeWind read;
    EXPECT_EQ(1376u, ReadStreamed<true>(bytes, read));
    EXPECT_EQ(0, std::memcmp(&read.m_sParams, &wind.m_sParams, sizeof(wind.m_sParams)));
    EXPECT_EQ(0, std::memcmp(read.GetBranchAnchor(), wind.GetBranchAnchor(), 3 * sizeof(float)));
    EXPECT_EQ(4.5f, read.GetMaxBranchLength());
    for (int option = 0; option < SpeedTreeWind::OPTION_COUNT; ++option)
        EXPECT_EQ(option % 3 == 0, read.IsOptionEnabled((SpeedTreeWind::EOptions)option)) << option;
}

TEST_F(WindParamsTest, StoredTreeWithoutSomeFieldsKeepsTheirDefaults)
{
    // Builds a stored layout that holds only a few of the fields, some of them nested. Structures
    // are added with size -1 and plain values with their byte size.
    TypeTree tree;
    SetTypeTreeRoot(tree, "SpeedTreeWind");
    TypeTreeIterator params = AddTypeTreeNode(tree, tree.Root(), "SParams", "m_sParams", -1);
    AddTypeTreeNode(tree, params, "float", "m_fStrengthResponse", 4);
    AddTypeTreeNode(tree, params, "float", "Oscillation3_7", 4);
    TypeTreeIterator level = AddTypeTreeNode(tree, params, "SBranchWindLevel", "BranchLevel2", -1);
    AddTypeTreeNode(tree, level, "float", "m_fTwitch", 4);
    AddTypeTreeNode(tree, params, "float", "m_fGustFallScalar", 4);
    AddTypeTreeNode(tree, tree.Root(), "float", "BranchWindAnchor1", 4);
    AddTypeTreeNode(tree, tree.Root(), "bool", "ROLLING", 1);
    FinishTypeTree(tree);
    // Values are set by their dotted path in this tree, so the bytes match the reduced layout and
    // not the current one.
    dynamic_array<uint8_t> bytes = TypeTreeValueWriter(tree)
                                       .Set("m_sParams.m_fStrengthResponse", 2.0f)
                                       .Set("m_sParams.Oscillation3_7", 7.0f)
                                       .Set("m_sParams.BranchLevel2.m_fTwitch", 0.25f)
                                       .Set("m_sParams.m_fGustFallScalar", 3.0f)
                                       .Set("BranchWindAnchor1", 6.0f)
                                       .Set("ROLLING", 1)
                                       .Write();
    SpeedTreeWind wind;
    // This read matches the stored fields to the wind's own by name, because in the reduced layout
    // their positions no longer agree with the full one.
    ReadSafe(tree, bytes, wind);
    const SpeedTreeWind::SParams& p = wind.GetParams();
    EXPECT_EQ(2.0f, p.m_fStrengthResponse);
    EXPECT_EQ(7.0f, p.m_afOscillation[3][7]);
    // BranchLevel2 is element 1, since the level names count from 1. The oscillation and anchor
    // names count from 0, so BranchWindAnchor1 is also element 1.
    EXPECT_EQ(0.25f, p.m_asBranchLevel[1].m_fTwitch);
    EXPECT_EQ(3.0f, p.m_fGustFallScalar);
    EXPECT_EQ(6.0f, wind.GetBranchAnchor()[1]);
    EXPECT_TRUE(wind.IsOptionEnabled(SpeedTreeWind::ROLLING));
    // The missing fields keep the constructors' values.
    EXPECT_EQ(2.5f, p.m_fDirectionResponse);
    // This level was stored, but only with m_fTwitch. Its other fields must keep their defaults,
    // so a partly stored structure is not reset as a whole.
    EXPECT_EQ(0.3f, p.m_asBranchLevel[1].m_fTurbulence);
    EXPECT_EQ(0.75f, p.m_asBranchLevel[0].m_fTwitch);
    EXPECT_EQ(20.0f, p.m_asLeafGroup[1].m_fTwitchSharpness);
    EXPECT_EQ(50.0f, p.m_fGlobalHeight);
    // The neighbour of the stored point 3_7 stays 0, which shows that a flattened curve is filled
    // point by point.
    EXPECT_EQ(0.0f, p.m_afOscillation[3][6]);
    EXPECT_FALSE(wind.IsOptionEnabled(SpeedTreeWind::GLOBAL_WIND));
}

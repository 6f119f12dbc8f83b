// The stored forms of the line and trail renderers: the bytes after the
// renderer's own fields against hand-built streams, the type-tree nodes of
// their fields, the older world-space field name under the type-tree reader,
// and the trail destroying its object once it has died out in play mode.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
/// One type-tree node as a row: depth, type, name, size in the stream, meta flags, version.
struct StoredNode
{
    int level;
    std::string type;
    std::string name;
    // This is -1 where the size depends on the data, as for a vector and its array.
    int byteSize;
    uint32_t metaFlags;
    int version;

    // Lets whole node lists be compared with one EXPECT_EQ, so a missing, extra or reordered node
    // fails as well as a changed one.
    bool operator==(const StoredNode& other) const
    {
        return level == other.level && type == other.type && name == other.name && byteSize == other.byteSize &&
               metaFlags == other.metaFlags && version == other.version;
    }
};

// Used by the test framework to print mismatched lists. Each row starts on a new line, and the
// stream goes back to decimal after the flags so the version is not printed in hexadecimal.
std::ostream& operator<<(std::ostream& out, const StoredNode& node)
{
    return out << "\n  " << node.level << " " << node.type << " " << node.name << " size " << node.byteSize
               << " flags 0x" << std::hex << node.metaFlags << std::dec << " version " << node.version;
}

/// The nodes from the root's field named first to the end of the tree, in order.
std::vector<StoredNode> StoredNodesFrom(const TypeTree& tree, const char* first)
{
    // Stays empty if the root has no field of that name, so a renamed field makes the comparison
    // fail.
    std::vector<StoredNode> rows;
    bool found = false;
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull() && !found; field = field.Next())
    {
        if (std::strcmp(field.Name(), first) != 0)
            continue;
        found = true;
        // Nodes are stored parent first and then children, so running through the flat index
        // covers the found field, what is nested in it, and the fields after it. The renderer's
        // own fields come earlier and are left out.
        for (size_t i = field.GetIndex(); i < tree.GetNodeCount(); ++i)
        {
            const TypeTreeIterator node(&tree, i);
            const TypeTreeNode& n = node.GetNode();
            rows.push_back({ (int)n.m_Level, node.Type(), node.Name(), n.m_ByteSize, n.m_MetaFlag, (int)n.m_Version });
        }
    }
    return rows;
}

/// A "ColorRGBA" key with its word (flags 0x1), at the given depth; a node
/// starts with its parent's flags.
void AddStoredKey(std::vector<StoredNode>& rows, int level, const char* name, uint32_t flags)
{
    // Parent and child both have size 4, as the packed word is the whole content of the key. With
    // flags 0x800 the child row gets 0x801.
    rows.push_back({ level, "ColorRGBA", name, 4, flags, 2 });
    rows.push_back({ level + 1, "unsigned int", "rgba", 4, flags | 0x1, 1 });
}

/// The stored widths and colours of a line renderer.
struct OlderStoredLineParameters
{
    float startWidth = 0.0f;
    float endWidth = 0.0f;
    ColorRGBA32 startColor = ColorRGBA32(0, 0, 0, 0);
    ColorRGBA32 endColor = ColorRGBA32(0, 0, 0, 0);

    static const char* GetTypeString() { return "LineParameters"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the bytes, and the names are what the type-tree
        // reader matches on. Changing either would make this a different stored form.
        transfer.Transfer(startWidth, "startWidth", (TransferMetaFlags)0x800);
        transfer.Transfer(endWidth, "endWidth", (TransferMetaFlags)0x800);
        GradientTransferDetail::TransferKey(transfer, startColor, "m_StartColor", (TransferMetaFlags)0x800);
        GradientTransferDetail::TransferKey(transfer, endColor, "m_EndColor", (TransferMetaFlags)0x800);
    }
};

/// A stored line renderer of before the world-space flag's rename: its
/// points, widths and colours, then "m_WorldSpace" (no renderer fields).
struct OlderStoredLine
{
    // The default values are overwritten by the test before writing. The root's type name is not
    // given here but passed to GenerateStoredTypeTree.
    dynamic_array<Vector3f> m_Positions;
    OlderStoredLineParameters parameters;
    bool m_WorldSpace = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Positions, "m_Positions");
        transfer.Transfer(parameters, "m_Parameters", (TransferMetaFlags)0x800);
        // The old name is the point of this struct: the current field is called m_UseWorldSpace.
        transfer.Transfer(m_WorldSpace, "m_WorldSpace");
    }
};

class RibbonStoredFormTest : public ObjectModelTest
{
protected:
    static void SetUpTestSuite() { EnsureGameObjectModel(); }
    // Looks each object up by ID, so those a test has already destroyed, such as a trail that died
    // out, are skipped. The base class cleans up after them.
    void TearDown() override
    {
        for (int id : m_StoredObjects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(go, true);
        m_StoredObjects.clear();
        ObjectModelTest::TearDown();
    }

    // The component string has to name the class T, because the result of the lookup is
    // dereferenced without a check.
    template<class T>
    T& NewRibbon(const char* component)
    {
        Orvel::GameObject& go = CreateGameObject("Stored", "Transform", component, nullptr);
        m_StoredObjects.push_back(go.GetInstanceID());
        return *go.QueryComponent<T>();
    }

    std::vector<int> m_StoredObjects;
};
} // namespace

TEST_F(RibbonStoredFormTest, LineStreamIsTheRendererFieldsThenPointsParametersAndTheUnalignedFlag)
{
    // The renderer's fields as the reset line writes them (its two points,
    // widths, colours and flag follow).
    LineRenderer& line = NewRibbon<LineRenderer>("LineRenderer");
    // The bytes of the base renderer are not spelled out in this test. They are taken from an
    // untouched line, and the part belonging to the line itself is cut off the end.
    const std::vector<uint8_t> resetBytes = WriteObject(line);
    // Point count 4, two points of 12 bytes, two widths, two colours and the flag: 45 bytes. With
    // three points the same tail takes 57.
    const size_t resetTail = 4 + 2 * 12 + 8 + 8 + 1;
    line.SetVertexCount(3);
    const Vector3f points[3] = { Vector3f(-3, 2, 0), Vector3f(0, 2.5f, 1), Vector3f(3, 2, -1) };
    line.SetPositions(points, 3);
    line.SetWidth(0.2f, 0.6f);
    line.SetColors(ColorRGBA32(255, 0, 0, 255), ColorRGBA32(1, 2, 3, 4));
    line.SetUseWorldSpace(false);

    ByteStreamBuilder tail;
    tail.UInt(3);
    for (const Vector3f& p : points)
        tail.Float(p.x).Float(p.y).Float(p.z);
    tail.Float(0.2f).Float(0.6f);
    // Colours are stored as red, green, blue, alpha, one byte each.
    tail.Byte(255).Byte(0).Byte(0).Byte(255).Byte(1).Byte(2).Byte(3).Byte(4);
    tail.Byte(0); // the last field: no alignment follows

    // Guards the subtraction below, which would otherwise run past the front of the vector.
    ASSERT_GT(resetBytes.size(), resetTail);
    std::vector<uint8_t> expected(resetBytes.begin(), resetBytes.end() - (std::ptrdiff_t)resetTail);
    expected.insert(expected.end(), tail.GetBytes().begin(), tail.GetBytes().end());
    const std::vector<uint8_t> bytes = WriteObject(line);
    EXPECT_EQ(expected, bytes);

    // Read back into another line.
    LineRenderer& empty = NewRibbon<LineRenderer>("LineRenderer");
    // The reader returns how many bytes it used. Equal sizes mean that nothing was left over after
    // the flag.
    EXPECT_EQ(bytes.size(), ReadObject(bytes, empty));
    ASSERT_EQ(3, empty.GetVertexCount());
    EXPECT_EQ(points[1], empty.GetPositions()[1]);
    EXPECT_EQ(0.6f, empty.m_Parameters.endWidth);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), empty.m_Parameters.m_EndColor);
    EXPECT_FALSE(empty.GetUseWorldSpace());
}

TEST_F(RibbonStoredFormTest, TrailStreamIsTheRendererFieldsThenTimeWidthsKeysDistanceAndFlag)
{
    TrailRenderer& trail = NewRibbon<TrailRenderer>("TrailRenderer");
    const std::vector<uint8_t> plainBytes = WriteObject(trail);
    trail.m_Time = 100.0f;
    trail.m_LineParameters.startWidth = 0.4f;
    trail.m_LineParameters.endWidth = 0.1f;
    // Each key and channel gets a different value (key 2 is 2, 12, 22, 32), so exchanged keys or
    // channels cannot go unnoticed.
    for (int i = 0; i < 5; ++i)
        trail.m_Colors.m_Color[i] = ColorRGBA32((uint8_t)i, (uint8_t)(10 + i), (uint8_t)(20 + i), (uint8_t)(30 + i));
    trail.m_MinVertexDistance = 0.25f;
    trail.m_Autodestruct = true;

    ByteStreamBuilder tail;
    tail.Float(100.0f).Float(0.4f).Float(0.1f);
    for (int i = 0; i < 5; ++i)
        tail.Byte((uint8_t)i).Byte((uint8_t)(10 + i)).Byte((uint8_t)(20 + i)).Byte((uint8_t)(30 + i));
    // The flag is again a single byte at the end, with no padding after it.
    tail.Float(0.25f).Byte(1);

    // Time 4, two widths 8, five colour keys 20, distance 4 and flag 1 make 37 bytes. These fields
    // have a fixed size, so the cut is right whatever their default values are.
    const size_t ownBytes = 4 + 8 + 20 + 4 + 1;
    ASSERT_GT(plainBytes.size(), ownBytes);
    std::vector<uint8_t> expected(plainBytes.begin(), plainBytes.end() - (std::ptrdiff_t)ownBytes);
    expected.insert(expected.end(), tail.GetBytes().begin(), tail.GetBytes().end());
    EXPECT_EQ(expected, WriteObject(trail));
}

TEST_F(RibbonStoredFormTest, TypeTreesOfTheirOwnFields)
{
    LineRenderer& line = NewRibbon<LineRenderer>("LineRenderer");
    const TypeTree lineTree = GenerateTypeTree(line);
    EXPECT_STREQ("LineRenderer", lineTree.Root().Type());
    EXPECT_EQ(1, (int)lineTree.Root().GetNode().m_Version);
    // The fields under m_Parameters repeat its 0x800, while the three floats of a point do not
    // take over the 0x200000 of their Vector3f. The 16 bytes of m_Parameters are two widths and
    // two packed colours.
    std::vector<StoredNode> lineRows = {
        { 1, "vector", "m_Positions", -1, 0, 1 },
        { 2, "Array", "Array", -1, 0, 1 },
        { 3, "int", "size", 4, 0, 1 },
        { 3, "Vector3f", "data", 12, 0x200000, 1 },
        { 4, "float", "x", 4, 0, 1 },
        { 4, "float", "y", 4, 0, 1 },
        { 4, "float", "z", 4, 0, 1 },
        { 1, "LineParameters", "m_Parameters", 16, 0x800, 1 },
        { 2, "float", "startWidth", 4, 0x800, 1 },
        { 2, "float", "endWidth", 4, 0x800, 1 },
    };
    AddStoredKey(lineRows, 2, "m_StartColor", 0x800);
    AddStoredKey(lineRows, 2, "m_EndColor", 0x800);
    lineRows.push_back({ 1, "bool", "m_UseWorldSpace", 1, 0, 1 });
    EXPECT_EQ(lineRows, StoredNodesFrom(lineTree, "m_Positions"));

    TrailRenderer& trail = NewRibbon<TrailRenderer>("TrailRenderer");
    const TypeTree trailTree = GenerateTypeTree(trail);
    EXPECT_STREQ("TrailRenderer", trailTree.Root().Type());
    EXPECT_EQ(1, (int)trailTree.Root().GetNode().m_Version);
    // The trail stores its widths directly under the root with names of their own, although in
    // memory they sit in m_LineParameters as they do for the line. The 20 bytes of m_Colors are
    // five keys of 4.
    std::vector<StoredNode> trailRows = {
        { 1, "float", "m_Time", 4, 0x800, 1 },
        { 1, "float", "m_StartWidth", 4, 0x800, 1 },
        { 1, "float", "m_EndWidth", 4, 0x800, 1 },
        { 1, "Gradient", "m_Colors", 20, 0x800, 1 },
    };
    for (const char* key : { "m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]" })
        AddStoredKey(trailRows, 2, key, 0x800);
    trailRows.push_back({ 1, "float", "m_MinVertexDistance", 4, 0, 1 });
    trailRows.push_back({ 1, "bool", "m_Autodestruct", 1, 0, 1 });
    // Starting at m_Time and running to the end of the tree also shows that no field follows the
    // flag.
    EXPECT_EQ(trailRows, StoredNodesFrom(trailTree, "m_Time"));
}

TEST_F(RibbonStoredFormTest, TypeTreeReaderTakesTheOlderWorldSpaceName)
{
    // The value in the stream and the value set before reading are opposites, so a reader that
    // ignored the old name would leave the wrong flag in both cases.
    struct Case
    {
        bool stored;
        bool initial;
    };
    for (const Case& c : { Case{ false, true }, Case{ true, false } })
    {
        OlderStoredLine older;
        older.m_Positions.push_back(Vector3f(1, 2, 3));
        older.m_Positions.push_back(Vector3f(4, 5, 6));
        older.parameters.startWidth = 0.5f;
        older.parameters.endWidth = 2.0f;
        older.parameters.startColor = ColorRGBA32(9, 8, 7, 6);
        older.m_WorldSpace = c.stored;
        // Tree and bytes come from the same older struct, so they agree with each other but not
        // with the current LineRenderer. The reader has to find the fields by name.
        const TypeTree tree = GenerateStoredTypeTree(older, "LineRenderer");
        const std::vector<uint8_t> bytes = WriteStruct(older);

        LineRenderer& line = NewRibbon<LineRenderer>("LineRenderer");
        line.SetUseWorldSpace(c.initial);
        // Using up the whole stream shows that the old field was walked over properly as well as
        // matched.
        EXPECT_EQ(bytes.size(), ReadObjectSafe(tree, bytes, line)) << c.stored;
        EXPECT_EQ(c.stored, line.GetUseWorldSpace()) << "m_WorldSpace read as m_UseWorldSpace";
        ASSERT_EQ(2, line.GetVertexCount());
        EXPECT_EQ(Vector3f(4, 5, 6), line.GetPositions()[1]);
        EXPECT_EQ(2.0f, line.m_Parameters.endWidth);
        EXPECT_EQ(ColorRGBA32(9, 8, 7, 6), line.m_Parameters.m_StartColor);
    }
}

TEST_F(RibbonStoredFormTest, TrailDestroysItsObjectOnceDiedOutOnlyInPlayMode)
{
    // The trail's object is destroyed through delayed calls, so the test needs a manager of its
    // own whose queue it can run on demand. The previous manager and the playing flag are global
    // and are put back at the end.
    DelayedCallManager* calls = static_cast<DelayedCallManager*>(Produce(ClassTraits_DelayedCallManager::kClassID));
    Object* previousCalls = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, calls);
    const bool wasPlaying = gIsWorldPlaying;
    // Edit mode comes first: the same steps must leave the object alive there and destroy it in
    // play mode.
    for (bool playing : { false, true })
    {
        gIsWorldPlaying = playing;
        TrailRenderer& trail = NewRibbon<TrailRenderer>("TrailRenderer");
        const int goID = trail.GetGameObject().GetInstanceID();
        trail.Reset();
        trail.m_Autodestruct = true;
        // With no minimum distance, the move below is enough to add a point.
        trail.m_MinVertexDistance = 0.0f;
        // The first update records the starting position, and the second, after the move, gives
        // the trail its second point.
        trail.UpdateRenderer();
        trail.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 0, 0));
        trail.UpdateRenderer();
        ASSERT_TRUE(trail.HasTrail());
        // Running the queue while the trail is alive shows that setting the autodestruct flag
        // alone does not schedule anything. The argument has each bit of the mask set.
        calls->Update(~0);
        EXPECT_NE(nullptr, Object::IDToPointer(goID)) << "two points: alive";

        // Every point past its time: the trail dies out.
        trail.m_Time = -1.0f;
        // A negative lifetime makes each point too old, even one added in this very update, so the
        // trail is empty without waiting for time to pass.
        trail.UpdateRenderer();
        EXPECT_EQ(0, trail.GetPointCount());
        calls->Update(~0);
        // One comparison covers both modes: the lookup must be null exactly when playing. The
        // object that survives edit mode is destroyed in TearDown.
        EXPECT_EQ(playing, Object::IDToPointer(goID) == nullptr) << (playing ? "play mode" : "edit mode");
    }
    gIsWorldPlaying = wasPlaying;
    // Put back before the test ends, so the context does not go on pointing at this test's
    // manager.
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, previousCalls);
}

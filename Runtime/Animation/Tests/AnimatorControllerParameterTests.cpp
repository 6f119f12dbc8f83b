/*
 * Pins down how an AnimatorControllerParameter guards its typed defaults, tells its controller
 * about changes and is stored. The fixture puts a receiver object into the controller's user list,
 * so a message set off by a parameter setter travels through the controller to Hear, which raises
 * s_Heard. The tests compare that count, the captured log entries and the raw fields after the
 * calls. The last test writes a parameter in both byte orders and reads it back with the streamed
 * and the tree-driven reader, using the tree that ParameterTree builds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// The tests compare these texts with the logged ones for equality, so a change of wording, even of
// one character, has to be made here as well.
const char kFloatGet[] = "Can't get DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat";
const char kFloatSet[] = "Can't set DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat";
const char kIntGet[] = "Can't get DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt";
const char kIntSet[] = "Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt";
const char kBoolGet[] = "Can't get DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool "
                        "or AnimatorControllerParameterTypeTrigger";
const char kBoolSet[] = "Can't set DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool "
                        "or AnimatorControllerParameterTypeTrigger";

/// A controller whose users are one receiver (class 33) counting kDidModifyAnimatorController.
class AnimatorControllerParameterTest : public GameObjectTest
{
protected:
    static constexpr int kReceiverClass = 33;

    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Heard = 0;
        // The handler is registered inside the callback, as part of the table rebuild. TearDown
        // rebuilds with nullptr, without this registration, so that Hear doesn't stay behind for
        // tests that follow.
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(kReceiverClass, kDidModifyAnimatorController, &Hear, 0);
        });
        m_Controller = NewObject<AnimatorController>(ClassTraits_AnimatorController::kClassID);
        m_Receiver = NewObject(kReceiverClass);
        m_Users.reset(new UserList(m_Receiver));
        m_Controller->GetUserList().AddUser(*m_Users);
    }
    void TearDown() override
    {
        // The link is cut and the list freed before the base teardown runs, because the list
        // refers to the receiver and the controller's user list refers to this one.
        m_Users->Clear();
        m_Users.reset();
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }

    static void Hear(void*, int, MessageData&) { ++s_Heard; }

    AnimatorController* m_Controller = nullptr;
    Object* m_Receiver = nullptr;
    std::unique_ptr<UserList> m_Users;
    // Static because Hear is a static callback that has no fixture object to count in. The value
    // outlives a test, hence the reset in SetUp.
    static inline int s_Heard = 0;
};

// Builds the tree by running the parameter's own Transfer through a ProxyTransfer, so the tree
// follows the code that reads and writes the data. BeginTransfer and EndTransfer wrap the fields
// in a root node, which is why the round-trip test finds them as Root().Children().
TypeTree ParameterTree()
{
    AnimatorControllerParameter parameter;
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &parameter, (int)sizeof(parameter));
    proxy.BeginTransfer("Base", "AnimatorControllerParameter", &parameter, kNoTransferFlags);
    parameter.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}
}

TEST_F(AnimatorControllerParameterTest, ANewParameterIsAFloatOfZeroAndOtherGettersLogAndReadZero)
{
    AnimatorControllerParameter parameter;
    LogRecorder log;
    EXPECT_EQ(AnimatorControllerParameterTypeFloat, parameter.GetType());
    EXPECT_EQ(0.0f, parameter.GetDefaultFloat());
    EXPECT_STREQ("", parameter.GetName());
    EXPECT_EQ(nullptr, parameter.GetController());
    EXPECT_TRUE(log.entries().empty());
    // The parameter is a float, so this read is refused: it yields 0 and leaves one log entry,
    // which the checks below examine. The calls before it must log nothing, or index 0 would name
    // the wrong entry.
    EXPECT_EQ(0, parameter.GetDefaultInt());
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ(kIntGet, log.entries()[0].text);
    EXPECT_EQ(1, log.entries()[0].mode);
    EXPECT_EQ(0, log.entries()[0].instanceID);
}

TEST_F(AnimatorControllerParameterTest, WrongTypeAccessLogsItsMessageAndChangesNothing)
{
    struct Row
    {
        AnimatorControllerParameterType type;
        std::function<void(AnimatorControllerParameter&)> access;
        const char* message;
    };
    const std::vector<Row> rows = {
        {AnimatorControllerParameterTypeInt, [](AnimatorControllerParameter& p) { EXPECT_EQ(0.0f, p.GetDefaultFloat()); }, kFloatGet},
        {AnimatorControllerParameterTypeBool, [](AnimatorControllerParameter& p) { p.SetDefaultFloat(3.0f); }, kFloatSet},
        {AnimatorControllerParameterTypeFloat, [](AnimatorControllerParameter& p) { EXPECT_EQ(0, p.GetDefaultInt()); }, kIntGet},
        {AnimatorControllerParameterTypeTrigger, [](AnimatorControllerParameter& p) { p.SetDefaultInt(4); }, kIntSet},
        {AnimatorControllerParameterTypeInt, [](AnimatorControllerParameter& p) { EXPECT_FALSE(p.GetDefaultBool()); }, kBoolGet},
        {AnimatorControllerParameterTypeInt, [](AnimatorControllerParameter& p) { p.SetDefaultBool(true); }, kBoolSet},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        AnimatorControllerParameter parameter;
        // The fields are set directly, since the setters check the type and notify. 1.5 is
        // non-zero so that GetDefaultFloat() returning 0 in the first row shows a fallback value
        // and not the stored one.
        parameter.m_Type = row.type;
        parameter.m_DefaultFloat = 1.5f;
        parameter.m_DefaultInt = 0;
        parameter.m_DefaultBool = false;
        parameter.SetController(m_Controller);
        s_Heard = 0;
        LogRecorder log;
        row.access(parameter);
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ(row.message, log.entries()[0].text);
        EXPECT_EQ(1, log.entries()[0].mode);
        EXPECT_EQ(0, log.entries()[0].instanceID);
        EXPECT_EQ(row.type, parameter.m_Type);
        EXPECT_EQ(1.5f, parameter.m_DefaultFloat);
        EXPECT_EQ(0, parameter.m_DefaultInt);
        EXPECT_FALSE(parameter.m_DefaultBool);
        EXPECT_EQ(0, s_Heard);
    }
}

TEST_F(AnimatorControllerParameterTest, SettersNotifyTheControllerOnlyOnAChange)
{
    AnimatorControllerParameter parameter;
    parameter.SetController(m_Controller);
    EXPECT_EQ(m_Controller, parameter.GetController());
    EXPECT_EQ(0, s_Heard);

    // A new parameter's name is already empty, so this sets an equal value and the count stays at
    // 0. The first real change, to "Speed", takes it to 1.
    parameter.SetName("");
    EXPECT_EQ(0, s_Heard);
    parameter.SetName("Speed");
    EXPECT_EQ(1, s_Heard);
    parameter.SetName("Speed");
    EXPECT_EQ(1, s_Heard);
    EXPECT_STREQ("Speed", parameter.GetName());

    parameter.SetDefaultFloat(0.0f);
    EXPECT_EQ(1, s_Heard);
    parameter.SetDefaultFloat(2.0f);
    EXPECT_EQ(2, s_Heard);

    parameter.SetType(AnimatorControllerParameterTypeFloat);
    EXPECT_EQ(2, s_Heard);
    parameter.SetType(AnimatorControllerParameterTypeTrigger);
    EXPECT_EQ(3, s_Heard);
    // The type change leaves the stored defaults alone.
    EXPECT_EQ(2.0f, parameter.m_DefaultFloat);
    parameter.SetDefaultBool(true);
    EXPECT_EQ(4, s_Heard);
    EXPECT_TRUE(parameter.GetDefaultBool());
    parameter.SetDefaultBool(true);
    EXPECT_EQ(4, s_Heard);

    // The type change sends the fifth message. The int default is already 0, so SetDefaultInt(0)
    // adds none, and the sixth comes with -3.
    parameter.SetType(AnimatorControllerParameterTypeInt);
    parameter.SetDefaultInt(0);
    EXPECT_EQ(5, s_Heard);
    parameter.SetDefaultInt(-3);
    EXPECT_EQ(6, s_Heard);
    EXPECT_EQ(-3, parameter.GetDefaultInt());
}

TEST_F(AnimatorControllerParameterTest, ALinkThatNoLongerResolvesKeepsTheChangeAndTellsNobody)
{
    AnimatorControllerParameter parameter;
    // The id is written straight into the reference and belongs to no object, so the setter finds
    // no controller to notify but must still store the name.
    parameter.m_Controller.SetInstanceID(0x7FFFFF10);
    parameter.SetName("Jump");
    EXPECT_STREQ("Jump", parameter.GetName());
    EXPECT_EQ(nullptr, parameter.GetController());
    EXPECT_EQ(0, s_Heard);
    parameter.SetController(nullptr);
    EXPECT_EQ(0, parameter.m_Controller.GetInstanceID());
}

TEST_F(AnimatorControllerParameterTest, StoredFormRoundTripsThroughEveryReader)
{
    AnimatorControllerParameter source;
    source.m_Name = "Grounded";
    source.m_Type = AnimatorControllerParameterTypeBool;
    source.m_DefaultFloat = 0.75f;
    source.m_DefaultInt = -12;
    source.m_DefaultBool = true;
    source.SetController(m_Controller);

    const TypeTree tree = ParameterTree();
    std::vector<std::string> names;
    // Joins name and type per child. Comparing the list as a whole also fixes the order of the
    // fields, on which the streamed readers depend because the bytes carry no names.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> expected = {"m_Name:string", "m_Type:int", "m_DefaultFloat:float", "m_DefaultInt:int",
                                               "m_DefaultBool:bool", "m_Controller:PPtr<AnimatorController>"};
    EXPECT_EQ(expected, names);

    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(source) : WriteStreamed(source);
        // Name (4 + 8), type, float, int, bool + 3 of align, reference (4 + 8).
        EXPECT_EQ(12u + 12u + 4u + 12u, bytes.size());
        for (bool safe : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "swap " << swap << " safe " << safe);
            AnimatorControllerParameter read;
            // The tree-driven reader gets the byte order as a run-time flag, along with the tree
            // root and the data size. The streamed readers take it as a template argument and rely
            // on the field order alone.
            if (safe)
            {
                MemoryCacheReader reader(bytes);
                SafeBinaryRead transfer;
                transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault)
                    .InitRead(reader, 0, bytes.size());
                transfer.Transfer(read, "Base");
                transfer.GetCachedReader().End();
            }
            else if (swap)
                ReadStreamed<true>(bytes, read);
            else
                ReadStreamed<false>(bytes, read);
            EXPECT_STREQ("Grounded", read.GetName());
            EXPECT_EQ(AnimatorControllerParameterTypeBool, read.m_Type);
            EXPECT_EQ(0.75f, read.m_DefaultFloat);
            EXPECT_EQ(-12, read.m_DefaultInt);
            EXPECT_TRUE(read.m_DefaultBool);
            EXPECT_EQ(m_Controller->GetInstanceID(), read.m_Controller.GetInstanceID());
        }
    }
}

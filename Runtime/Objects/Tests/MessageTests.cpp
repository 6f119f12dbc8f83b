/*
 * Follows a message from its definition to the call: registered identifiers are sorted by name and
 * numbered, handlers are checked against the parameter type and entered by class, and lookups,
 * forwarding and the dispatch row work with the resulting IDs. Tests that need handlers in the
 * shared tables rebuild them with a registration lambda, and the fixture rebuilds them again
 * afterwards. The list of registered identifiers is shared too, so a test that adds to it has to
 * take its entries out.
 */
#include "Runtime/Objects/Tests/MessageTestSupport.h"

TEST_F(MessageTest, MessagesAreNumberedInByteWiseNameOrder)
{
    const MessageHandler& handler = GameObject::GetMessageHandler();
    EXPECT_EQ(70, handler.GetMessageCount());
    const MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();
    // One more is registered than numbered: OnDestroyedComponent keeps -1, so the 70 IDs run from
    // 0 to 69. This has to be an ASSERT, because the loop below steps through the list without
    // checking for its end.
    ASSERT_EQ(71u, registered.size());
    MessageIdentifier::RegisteredMessages::const_iterator it = registered.begin();
    // The table stands in registration order, not in ID order, so the two are walked in step.
    // Sorting by bytes puts ForceRecreateCollider first, as F comes before O, and a name before
    // its longer forms: OnJointBreak is 43, OnJointBreak2D 44.
    for (const auto& expected : kExpectedIDs)
    {
        EXPECT_STREQ(expected.first, (*it)->messageName);
        EXPECT_EQ(expected.second, (*it)->messageID) << expected.first;
        EXPECT_EQ(expected.second, handler.MessageNameToID(expected.first)) << expected.first;
        ++it;
    }
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(1, kAnimatorIK.messageID);
    EXPECT_EQ(17, handler.MessageNameToID("OnCollisionEnter"));
    EXPECT_EQ(69, kOnWillRenderObject.messageID);
    EXPECT_EQ(-1, kDestroyedComponentNotification.messageID);
    EXPECT_EQ(-1, handler.MessageNameToID("OnDestroyedComponent"));
    EXPECT_EQ(-1, handler.MessageNameToID("NoSuchMessage"));

    EXPECT_STREQ("OnApplicationPause", handler.MessageIDToName(5));
    EXPECT_EQ(100001, handler.MessageIDToParameter(5));
    // The first ID past the last message: the lookup answers null.
    EXPECT_EQ(nullptr, handler.MessageIDToName(70));
    const MessageIdentifier copy = handler.MessageIDToMessageIdentifier(kServerInitialized.messageID);
    EXPECT_STREQ("NetworkPlayer", copy.scriptParamName);
    EXPECT_EQ(MessageIdentifier::kSendToScripts, copy.options);
    EXPECT_EQ(4, (int)kDidVelocityChange.options);
}

TEST_F(MessageTest, ConflictingDefinitionsKeepTheFirstAndAreReported)
{
    MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();
    MessageIdentifier otherType("OnTriggerEnter", MessageIdentifier::kSendToScripts, 53);
    MessageIdentifier otherScriptClass("OnTriggerEnter", MessageIdentifier::kSendToScripts, 56, "Collider");
    MessageIdentifier otherOptions("OnTriggerEnter", MessageIdentifier::kNotNumbered, 56);
    MessageIdentifier everything("OnTriggerEnter", (MessageIdentifier::Options)5, 0, "Other");
    for (MessageIdentifier* message : {&otherType, &otherScriptClass, &otherOptions, &everything})
        registered.push_back(message);

    LogRecorder log;
    const MessageIdentifier::SortedMessages numbered = MessageIdentifier::GetSortedMessages(false);
    const MessageIdentifier::SortedMessages unnumbered = MessageIdentifier::GetSortedMessages(true);
    // The shared list holds pointers to the four locals, so they have to come out before the test
    // returns. They were appended last, so four pops remove exactly them.
    for (int i = 0; i < 4; ++i)
        registered.pop_back();

    const std::string definitions = "There are conflicting definitions of the message: OnTriggerEnter. The parameter "
                                    "of one message has to be the same across all definitions of that message.";
    const std::string options = "There are conflicting options of the message: OnTriggerEnter";
    const std::vector<std::string> expected = {definitions, definitions, definitions, definitions, options};
    EXPECT_EQ(expected, log.texts());
    // Still 70, because definitions with the same name share one entry. The first one wins: type
    // 56 and no script name, not 53 or "Collider".
    EXPECT_EQ(70u, numbered.size());
    EXPECT_EQ(56, numbered.at("OnTriggerEnter").parameterClassID);
    EXPECT_EQ(nullptr, numbered.at("OnTriggerEnter").scriptParamName);
    // OnTriggerEnter is the second entry: otherOptions defines it as kNotNumbered, so the name
    // turns up in this map as well as in the numbered one.
    EXPECT_EQ(2u, unnumbered.size());
    EXPECT_EQ(1u, unnumbered.count("OnDestroyedComponent"));
}

TEST_F(MessageTest, AHandlerExpectingAnotherParameterTypeIsRefused)
{
    struct Case
    {
        int expectedType;
        bool handles;
    };
    // OnTriggerEnter carries type 56. A handler that expects 53 is left out and reported, 56
    // matches, and 0 asks for no particular type and is accepted silently.
    for (const Case& c : {Case{53, false}, Case{56, true}, Case{0, true}})
    {
        // Has to exist before the rebuild, since the mismatch is reported while the handler is
        // being registered. A new recorder for each case keeps the reports apart.
        LogRecorder log;
        RebuildMessageTables([&c]() { GameObject::RegisterMessageHandler(kMeshFilter, kEnterTrigger, &Record, c.expectedType); });
        EXPECT_EQ(c.handles, GameObject::GetMessageHandler().HasMessageCallback(kMeshFilter, kEnterTrigger.messageID));
        if (c.handles)
        {
            EXPECT_TRUE(log.entries().empty());
            continue;
        }
        EXPECT_EQ(std::vector<std::string>{"The message: OnTriggerEnter in the class with classID: 33 uses a parameter "
                                           "type that is different from the message's parameter type: 53 != 56."},
                  log.texts());
    }
}

TEST_F(MessageTest, ParameterTypesAreChecked)
{
    MessageData data;
    // SetData records the type along with the value, here 100001 for a bool. The pause message
    // takes that type, so the same data passes now and fails once it is overwritten with 3.
    data.SetData(true);
    EXPECT_EQ(100001, data.type);
    EXPECT_TRUE(Orvel::CheckMessageDataType(kPlayerPause.messageID, data));
    data.SetData(3);
    EXPECT_FALSE(Orvel::CheckMessageDataType(kPlayerPause.messageID, data));
    data.SetData(2.5f);
    EXPECT_EQ(2.5f, data.GetFloat());
    EXPECT_EQ(100002, data.type);
}

TEST_F(MessageTest, BaseMessagesFillOnlyWhatTheClassLacks)
{
    MessageForwarder base;
    base.RegisterMessageCallback(3, &BaseTransformChanged, 7);
    base.RegisterMessageCallback(9, &BaseTransformChanged, 8);
    base.RegisterAllMessagesCallback(&CatchAll, &CanHandleOnlyPause);
    MessageForwarder derived;
    derived.RegisterMessageCallback(3, &OwnTransformChanged, 0);
    // An unnumbered message has the ID -1. Registering for it must leave the other entries as they
    // are, which the lookups below confirm.
    derived.RegisterMessageCallback(-1, &OwnTransformChanged, 0);

    // ID 3 is taken in derived, so its callback and its expected type 0 both stay, although base
    // has 7 there. ID 9 is free and is filled from base together with its type 8.
    derived.AddBaseMessages(base);

    EXPECT_EQ(&OwnTransformChanged, derived.GetCallback(3));
    EXPECT_EQ(0, derived.GetExpectedParameter(3));
    EXPECT_EQ(&BaseTransformChanged, derived.GetCallback(9));
    EXPECT_EQ(8, derived.GetExpectedParameter(9));
    // Nothing was registered as far up as 100, and the lookup answers 0 for it.
    EXPECT_EQ(0, derived.GetExpectedParameter(100));
    // Neither forwarder has a callback for this message, so the inherited catch-all accounts for
    // the answer. Its filter would refuse the message, so the filter has no say here.
    EXPECT_TRUE(derived.HasMessageCallback(kPlayerQuit));

    MessageForwarder withOwnCatchAll;
    withOwnCatchAll.RegisterAllMessagesCallback(&Record, nullptr);
    withOwnCatchAll.AddBaseMessages(base);
    MessageData data;
    // Record writes the bare name where the base's CatchAll would put "catch-all" before it, so
    // gCalls proves that the forwarder's own catch-all stayed. Record ignores its receiver, which
    // may therefore be null.
    withOwnCatchAll.HandleMessage(nullptr, kPlayerQuit.messageID, data);
    EXPECT_EQ(std::vector<std::string>{"OnApplicationQuit"}, gCalls);
}

TEST_F(MessageTest, TheTransformChangesDispatchRowHoldsEachClasssHandlerWhereItsBitIsSet)
{
    RebuildMessageTables([]() {
        GameObject::RegisterMessageHandler(kMeshFilter, kTransformChanged, &OwnTransformChanged, 0);
        GameObject::RegisterMessageHandler(kRenderer, kTransformChanged, &BaseTransformChanged, 0);
        GameObject::RegisterAllMessagesHandler(kRenderer, &CatchAll, &CanHandleOnlyPause);
    });
    MessageHandler& handler = GameObject::GetMessageHandler();
    const int id = kTransformChanged.messageID;
    // Checks the row where the table has no handler: those classes must give null, and so must the
    // IDs just outside the range, -1 and the class count. The handlers that are present are
    // compared separately below. A failed ASSERT leaves this lambda alone, and the test goes on.
    const auto expectRowMatchesTheTable = [&](const char* when) {
        const MessageHandler::DispatchRow row = handler.GetDispatchRow(id);
        ASSERT_NE(nullptr, row.handlers) << when;
        ASSERT_EQ((unsigned)handler.GetClassCount(), row.classCount) << when;
        for (int classID = 0; classID < handler.GetClassCount(); ++classID)
        {
            if (!handler.HasMessageCallback(classID, id))
            {
                EXPECT_EQ(nullptr, row.Get(classID)) << when << ", class " << classID;
            }
        }
        EXPECT_EQ(nullptr, row.Get(-1)) << when;
        EXPECT_EQ(nullptr, row.Get(handler.GetClassCount())) << when;
    };
    // No KeepDispatchRow call comes before this: the rebuild by itself has to leave a row for
    // kTransformChanged.
    expectRowMatchesTheTable("built");
    MessageHandler::DispatchRow row = handler.GetDispatchRow(id);
    EXPECT_EQ(&OwnTransformChanged, row.Get(kMeshFilter));
    EXPECT_EQ(&BaseTransformChanged, row.Get(kRenderer));

    // Switched off and on for a class, as physics does while it moves transforms.
    handler.SetMessageSupported(kMeshFilter, id, false);
    EXPECT_EQ(nullptr, handler.GetDispatchRow(id).Get(kMeshFilter));
    EXPECT_EQ(&BaseTransformChanged, handler.GetDispatchRow(id).Get(kRenderer));
    expectRowMatchesTheTable("switched off");
    handler.SetMessageSupported(kMeshFilter, id, true);
    EXPECT_EQ(&OwnTransformChanged, handler.GetDispatchRow(id).Get(kMeshFilter));
    expectRowMatchesTheTable("switched on");

    // Only the kept message has a row; another one kept takes its place, and
    // a catch-all handler stands where a class has no handler of its own.
    EXPECT_EQ(nullptr, handler.GetDispatchRow(kPlayerPause.messageID).handlers);
    handler.KeepDispatchRow(kPlayerPause.messageID);
    EXPECT_EQ(nullptr, handler.GetDispatchRow(id).handlers);
    row = handler.GetDispatchRow(kPlayerPause.messageID);
    ASSERT_NE(nullptr, row.handlers);
    // The expected entry is taken from the table: CatchAll if the class has the message there,
    // otherwise null. kMeshFilter registered no catch-all, so null is the one right answer for it.
    EXPECT_EQ(handler.HasMessageCallback(kRenderer, kPlayerPause.messageID) ? &CatchAll : nullptr, row.Get(kRenderer));
    EXPECT_EQ(nullptr, row.Get(kMeshFilter));
    // Keeping -1 means keeping no row: the pause message loses its own, and asking for -1 gives
    // none either.
    handler.KeepDispatchRow(-1);
    EXPECT_EQ(nullptr, handler.GetDispatchRow(kPlayerPause.messageID).handlers);
    EXPECT_EQ(nullptr, handler.GetDispatchRow(-1).handlers);
}

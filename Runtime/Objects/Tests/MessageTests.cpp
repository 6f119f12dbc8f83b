#include "Runtime/Objects/Tests/MessageTestSupport.h"

TEST_F(MessageTest, MessagesAreNumberedInByteWiseNameOrder)
{
    const MessageHandler& handler = GameObject::GetMessageHandler();
    EXPECT_EQ(70, handler.GetMessageCount());
    const MessageIdentifier::RegisteredMessages& registered = MessageIdentifier::GetRegisteredMessages();
    ASSERT_EQ(71u, registered.size());
    MessageIdentifier::RegisteredMessages::const_iterator it = registered.begin();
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
    for (int i = 0; i < 4; ++i)
        registered.pop_back();

    const std::string definitions = "There are conflicting definitions of the message: OnTriggerEnter. The parameter "
                                    "of one message has to be the same across all definitions of that message.";
    const std::string options = "There are conflicting options of the message: OnTriggerEnter";
    const std::vector<std::string> expected = {definitions, definitions, definitions, definitions, options};
    EXPECT_EQ(expected, log.texts());
    EXPECT_EQ(70u, numbered.size());
    EXPECT_EQ(56, numbered.at("OnTriggerEnter").parameterClassID);
    EXPECT_EQ(nullptr, numbered.at("OnTriggerEnter").scriptParamName);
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
    for (const Case& c : {Case{53, false}, Case{56, true}, Case{0, true}})
    {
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
    derived.RegisterMessageCallback(-1, &OwnTransformChanged, 0);

    derived.AddBaseMessages(base);

    EXPECT_EQ(&OwnTransformChanged, derived.GetCallback(3));
    EXPECT_EQ(0, derived.GetExpectedParameter(3));
    EXPECT_EQ(&BaseTransformChanged, derived.GetCallback(9));
    EXPECT_EQ(8, derived.GetExpectedParameter(9));
    EXPECT_EQ(0, derived.GetExpectedParameter(100));
    EXPECT_TRUE(derived.HasMessageCallback(kPlayerQuit));

    MessageForwarder withOwnCatchAll;
    withOwnCatchAll.RegisterAllMessagesCallback(&Record, nullptr);
    withOwnCatchAll.AddBaseMessages(base);
    MessageData data;
    withOwnCatchAll.HandleMessage(nullptr, kPlayerQuit.messageID, data);
    EXPECT_EQ(std::vector<std::string>{"OnApplicationQuit"}, gCalls);
}

// The legacy network view's animation states: they need the animation
// component, a class of the animation module, beside the network manager.

#include "Runtime/LegacyNetworking/Tests/Support/NetworkViewStateTestSupport.h"

// Walks one delta-compressed view through its sending cases with no provider, an empty provider
// and three states, then delivers two of the captured messages to a second view and reads the
// states back.
TEST_F(NetworkViewStateTest, AnimationStatesTravelInTheirOrderAndNoStatesWriteNothing)
{
    Join(kPlayerA);
    Orvel::Component* animation = static_cast<Orvel::Component*>(NewObject(111));
    NetworkView& view = NewView(NetworkView::kReliableDeltaCompressed, animation, 7);
    {
        LogCapture log;
        view.SendToAllButOwner();
        std::vector<StateMessage> sent = TakeStateMessages();
        ASSERT_EQ(1u, sent.size()) << "without the provider: the header alone";
        EXPECT_EQ(0u, sent[0].body.GetNumberOfUnreadBits());
    }

    RecordingAnimationStates states;
    SetIAnimationStateNetworkProvider(&states);
    // Player A has had its initial message and sees no change, so only the newcomer B is written
    // to.
    Join(kPlayerB);
    view.SendToAllButOwner();
    std::vector<StateMessage> sent = TakeStateMessages();
    ASSERT_EQ(1u, sent.size()) << "no states: no change for A, the header alone for B";
    EXPECT_EQ(kPlayerB, sent[0].target);
    EXPECT_EQ(0u, sent[0].body.GetNumberOfUnreadBits());

    states.states = { { true, 1.0f, 0.5f }, { false, 0.0f, 0.0f }, { true, 0.25f, 2.0f } };
    Join(kPlayerC);
    view.SendToAllButOwner();
    sent = TakeStateMessages();
    // The pointer leads into sent, so sent must stay untouched until the message is delivered; the
    // later results go to other vectors.
    const StateMessage* initial = To(sent, kPlayerC);
    ASSERT_NE(nullptr, initial);
    // The time goes from 2.0 to 2.005 and nothing is sent, while the step to 2.5 below reaches A,
    // B and C, hence three messages.
    states.states[2].time = 2.005f; // within the threshold
    view.SendToAllButOwner();
    EXPECT_TRUE(TakeStateMessages().empty());
    states.states[2].time = 2.5f;
    view.SendToAllButOwner();
    const std::vector<StateMessage> moved = TakeStateMessages();
    ASSERT_EQ(3u, moved.size());

    RecordingAnimationStates receiving;
    // States 0 and 2 start with values other than the sent ones, so the checks on them pass only
    // through delivered data.
    receiving.states.assign(3, AnimationStateForNetwork{ false, 0.0f, 0.0f });
    SetIAnimationStateNetworkProvider(&receiving);
    NetworkView& receiver = NewView(NetworkView::kReliableDeltaCompressed, animation, 9);
    // The initial state goes first and the later change on top of it, which is why the time ends
    // at 2.5 and not at 2.0.
    Deliver(*initial, receiver);
    Deliver(moved[0], receiver);
    ASSERT_EQ(3u, receiving.states.size());
    EXPECT_TRUE(receiving.states[0].enabled);
    EXPECT_EQ(1.0f, receiving.states[0].weight);
    EXPECT_FALSE(receiving.states[1].enabled);
    EXPECT_EQ(0.25f, receiving.states[2].weight);
    EXPECT_EQ(2.5f, receiving.states[2].time);
}

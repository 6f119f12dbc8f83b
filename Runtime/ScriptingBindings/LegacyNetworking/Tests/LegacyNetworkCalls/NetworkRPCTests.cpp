// Script RPCs between a server and its clients on scripted peers: the
// framing, which modes run on the sender, the arguments checked against every
// script's method, the encodings of each parameter kind, relaying, and the
// error lines of calls that cannot be sent or invoked.

#include "Runtime/ScriptingBindings/LegacyNetworking/Tests/LegacyNetworkCalls/NetworkRPCTestSupport.h"

#include <cstring>
#include <string>

#include "Platform/RakNet/StringCompressor.h"

using namespace NetworkRPCTesting;

// Walks the frame of a sent call bit by bit: view id, 3-bit mode, then the arguments. The case
// list shows that mode 6 runs on the sender just as mode 2 does, because 6 is 2 with the bit of
// value 4 added; 5 is likewise 1 with that bit added.
TEST_F(NetworkRPCTest, OnlyModeTwoRunsOnTheSenderAndEveryModeIsFramedTheSame)
{
    StartServerWithTwoClients();
    NetworkView& view = ViewWithScripts("Caller", 7, { "Receiver" });
    struct Case
    {
        int mode;
        const char* ranHere;
        size_t sends;
    };
    // Two sends per case is one for each joined client. Modes 5 and 6 must stay the only ones here
    // with the 4 bit, or the buffer count after the loop changes.
    const Case cases[] = { { 0, "", 2 }, { 1, "", 2 }, { 2, "Ping 41 from 0", 2 }, { 5, "", 2 }, { 6, "Ping 41 from 0", 2 } };
    for (const Case& test : cases)
    {
        peer->sent.clear();
        int value = 41;
        view.RPCCall("Ping", test.mode, Arguments("Int", { &value }));
        const std::string journal = TakeRPCJournal();
        // The time after " at " is not fixed for a local call, so only the part before it is
        // compared. For a mode that does not run here the journal is empty, find returns npos, and
        // substr gives the empty string that the case expects.
        EXPECT_EQ(test.ranHere, journal.substr(0, journal.find(" at "))) << test.mode;
        // The pointers lead into peer->sent, so they hold only until the next clear and have to be
        // fetched again for each case.
        const auto sent = SentRPCs("Ping");
        ASSERT_EQ(test.sends, sent.size()) << test.mode;
        EXPECT_TRUE(sent[0]->hasTimestamp);
        BitStream parameters = SentParameters(*sent[0]);
        NetworkViewID id;
        ASSERT_TRUE(id.Read(parameters));
        EXPECT_EQ(7u, id.GetIDNumber());
        unsigned char mode = 0;
        // The last argument right-aligns the bits, so mode 5 (101) is read as 5 and not as 160. It
        // has to match the way the bits were written.
        ASSERT_TRUE(parameters.ReadBits(&mode, 3, true));
        EXPECT_EQ(test.mode, mode);
        int32_t number = 0;
        ASSERT_TRUE(parameters.Read(number));
        EXPECT_EQ(41, number);
        EXPECT_EQ(0u, parameters.GetNumberOfUnreadBits()) << "the info parameter is not sent";
    }
    EXPECT_EQ(2u, manager->GetRPCBuffer().size()) << "modes 5 and 6 are buffered";

    peer->sent.clear();
    int value = 3;
    // Player 2 is kClientB, the second to join. A call to one player has no mode argument; it
    // travels as mode 3, which puts a relay bit between the mode and the arguments.
    view.RPCCallSpecificTarget("Ping", 2, Arguments("Int", { &value }));
    EXPECT_EQ("", TakeRPCJournal()) << "a call to one player never runs here";
    const auto sent = SentRPCs("Ping");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kClientB, sent[0]->target);
    BitStream parameters = SentParameters(*sent[0]);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(parameters));
    unsigned char mode = 0;
    ASSERT_TRUE(parameters.ReadBits(&mode, 3, true));
    EXPECT_EQ(3, mode);
    EXPECT_FALSE(parameters.ReadBit()) << "the target is known: no relay";
}

// The parameters carry only the view id, the mode and the number. The sender comes from the
// address the packet arrived from (kClientB, so player 2) and the time from the timestamp of the
// RPC frame.
TEST_F(NetworkRPCTest, AnArrivingCallGetsTheSenderAndTheTimeInSeconds)
{
    StartServerWithTwoClients();
    ViewWithScripts("Receiver", 9, { "Receiver" });
    BitStream call = CallHeader(9, 0);
    call.Write((int32_t)12);
    Arrive("Ping", call, kClientB, 4250);
    EXPECT_EQ("Ping 12 from 2 at 4250", TakeRPCJournal());
}

// Sending and arriving treat several scripts differently. One script whose method does not fit
// stops the whole send, while on arrival the scripts are tried in order until one runs without
// throwing.
TEST_F(NetworkRPCTest, ArgumentsMustMatchEveryScriptAndOnlyTheFirstWorkingScriptRuns)
{
    StartServerWithTwoClients();
    {
        // Receiver would accept the int, but FloatReceiver declares a Single for the same method
        // name, so nothing goes out.
        NetworkView& view = ViewWithScripts("IntAndFloat", 3, { "Receiver", "FloatReceiver" });
        LogCapture log;
        int value = 4;
        view.RPCCall("Shared", 1, Arguments("Int", { &value }));
        EXPECT_EQ(1, log.Count("Sending RPC failed because 'Shared' parameter 0 didn't match the RPC declaration. Expected 'Single' but got 'Int32'"));
        EXPECT_TRUE(SentRPCs("Shared").empty());
    }
    struct Case
    {
        const char* first;
        const char* second;
        const char* journal;
    };
    const Case cases[] = {
        { "Receiver", "SecondReceiver", "Receiver Shared 8" },
        { "Thrower", "Receiver", "Thrower Shared 8;Receiver Shared 8" },
    };
    // Incremented before use, so the cases get views 21 and 22. Distinct ids keep the second
    // message from reaching the view of the first case, which still exists.
    uint32_t id = 20;
    for (const Case& test : cases)
    {
        ViewWithScripts(test.first, ++id, { test.first, test.second });
        BitStream call = CallHeader(id, 0);
        call.Write((int32_t)8);
        LogCapture log;
        Arrive("Shared", call, kClientA);
        EXPECT_EQ(test.journal, TakeRPCJournal()) << test.first;
        // The exception is logged once and does not end the delivery: the journal of that case
        // shows Receiver running after Thrower.
        EXPECT_EQ(std::string(test.first) == "Thrower" ? 1 : 0, log.Count("thrown by the RPC")) << test.first;
    }
}

TEST_F(NetworkRPCTest, EveryParameterKindTravelsInItsEncoding)
{
    StartServerWithTwoClients();
    NetworkView& view = ViewWithScripts("Kinds", 30, { "Receiver" });

    // Mode 2 both runs the method here and sends it, so one call can be checked through the
    // journal and through the sent bits.
    view.RPCCall("Arrays", 2, Arguments("Arrays"));
    EXPECT_EQ("Arrays 1 2 3 | 4 5 6 | 2 bytes | 0 flags", TakeRPCJournal());
    {
        // The int array of 3: a 32-bit count, then its 12 bytes as they lie in memory.
        BitStream sent = SentParameters(*SentRPCs("Arrays").at(0));
        // Reads on a BitStream are sequential, so the id and the mode have to be consumed before
        // the first count lines up.
        NetworkViewID id;
        ASSERT_TRUE(id.Read(sent));
        unsigned char mode = 0;
        sent.ReadBits(&mode, 3, true);
        uint32_t count = 0;
        ASSERT_TRUE(sent.Read(count));
        EXPECT_EQ(3u, count);
        int32_t raw[3] = {};
        // This overload copies a block of bytes, 3 ints of 4 bytes each, instead of reading typed
        // values one by one.
        ASSERT_TRUE(sent.Read(reinterpret_cast<char*>(raw), 12));
        EXPECT_EQ(1, raw[0]);
        EXPECT_EQ(2, raw[1]);
        EXPECT_EQ(3, raw[2]);
        ASSERT_TRUE(sent.Read(count));
        EXPECT_EQ(1u, count) << "one Vector3 follows";
    }

    {
        LogCapture log;
        // One argument for a method of four parameters is refused by its count.
        view.RPCCall("Arrays", 0, Arguments("IntArray"));
        EXPECT_EQ(1, log.Count("Sending RPC 'Arrays' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 4 but got 1 parameters."));
    }

    peer->sent.clear();
    view.RPCCall("Values", 2, Arguments("Values"));
    const std::string values = TakeRPCJournal();
    // The number of the view id is printed between the two matched pieces, so the checks leave it
    // open and do not compare the whole line.
    EXPECT_EQ(0u, values.find("Values True -7 2.5 héllo 3 AllocatedID: "));
    EXPECT_NE(std::string::npos, values.find(" 1 2 3 0 0 0.6 0.8"));
    const auto sent = SentRPCs("Values");
    ASSERT_EQ(2u, sent.size());
    BitStream parameters = SentParameters(*sent[0]);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(parameters));
    unsigned char mode = 0;
    parameters.ReadBits(&mode, 3, true);
    // Taking a single bit matters for all that follows: reading a whole byte here would shift the
    // number, the float and the text.
    EXPECT_TRUE(parameters.ReadBit()) << "a bool is one bit";
    int32_t number = 0;
    float real = 0.0f;
    ASSERT_TRUE(parameters.Read(number) && parameters.Read(real));
    EXPECT_EQ(-7, number);
    EXPECT_EQ(2.5f, real);
    std::string text;
    // Text travels in the encoding of StringCompressor, so it has to be decoded by it and not read
    // as plain bytes. The accented letter shows that characters outside ASCII survive.
    ASSERT_TRUE(StringCompressor::Instance()->DecodeString(&text, 4096, &parameters));
    EXPECT_EQ("héllo", text);
    int32_t player = 0;
    // A player is sent as its 32-bit index. The values after it are left unread in this stream and
    // are checked through the journal alone.
    ASSERT_TRUE(parameters.Read(player));
    EXPECT_EQ(3, player);
}

TEST_F(NetworkRPCTest, AnIntArrayOfThreeArrivesFromItsCountAndRawBytes)
{
    StartServerWithTwoClients();
    ViewWithScripts("Arrays", 40, { "Receiver" });
    BitStream call = CallHeader(40, 0);
    call.Write((unsigned int)3);
    for (int32_t v : { 10, 20, 30 })
        call.Write(reinterpret_cast<const char*>(&v), 4);
    // Each array starts with its own 32-bit count, even when it is empty: no vectors, one byte of
    // value 7, no flags. Leaving out a zero count would make the next array read the wrong bits.
    call.Write((unsigned int)0);
    call.Write((unsigned int)1);
    call.Write((unsigned char)7);
    call.Write((unsigned int)0);
    Arrive("Arrays", call, kClientA);
    EXPECT_EQ("Arrays 10 20 30 | | 1 bytes | 0 flags", TakeRPCJournal());

    // A count the message cannot hold is refused before any array is made.
    BitStream huge = CallHeader(40, 0);
    // 0x40000000 ints of 4 bytes are 2^32 bytes, a size that wraps to 0 in 32-bit arithmetic,
    // while only 4 bytes follow. A size check that multiplies in 32 bits would let this count
    // through.
    huge.Write((unsigned int)0x40000000);
    huge.Write((int32_t)1);
    LogCapture log;
    Arrive("Arrays", huge, kClientA);
    EXPECT_EQ("", TakeRPCJournal());
    EXPECT_EQ(1, log.Count("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'Arrays' of 'Receiver'."));
}

TEST_F(NetworkRPCTest, StringsUpTo4095BytesArriveWholeAndLongerOnesAreCut)
{
    StartServerWithTwoClients();
    NetworkView& view = ViewWithScripts("Texts", 50, { "Receiver" });
    struct Case
    {
        int length;
        const char* journal;
        int errors;
    };
    // The letter in the journal tells whether the end of the text survived: y is still there at
    // 4095 bytes and gone at 4096, the first length that is cut and logged.
    const Case cases[] = { { 4095, "Text 4095 y", 0 }, { 4096, "Text 4095 x", 1 }, { 6000, "Text 4095 x", 1 } };
    for (const Case& test : cases)
    {
        LogCapture log;
        int length = test.length;
        // In mode 2 the local run also gets the shortened text, so sender and receivers see the
        // same 4095 bytes.
        view.RPCCall("Text", 2, Arguments("LongText", { &length }));
        EXPECT_EQ(test.journal, TakeRPCJournal()) << test.length;
        EXPECT_EQ(test.errors, log.Count("Strings sent via RPC calls may not be larger than 4096 UTF8 characters")) << test.length;
    }
}

// The method runs up to its first yield while the message is being delivered; the rest waits for
// the frame driver. That driver is separate from the fixture's Frame(), which only updates the
// network manager.
TEST_F(NetworkRPCTest, AnRPCReturningAnEnumeratorRunsAsACoroutine)
{
    StartServerWithTwoClients();
    TestFrameDriver frames(WithDelayedCalls());
    ViewWithScripts("Routines", 60, { "Receiver" });
    BitStream call = CallHeader(60, 0);
    call.Write((int32_t)5);
    Arrive("Routine", call, kClientA);
    EXPECT_EQ("Routine 5", TakeRPCJournal());
    frames.Frame();
    EXPECT_EQ("Routine resumed 5", TakeRPCJournal());
}

// Follows one call through both roles. The client does not know player 9, so it sends the call to
// the server with the relay bit set and the target id behind it; the server then passes such a
// call on.
TEST_F(NetworkRPCTest, AClientsCallToAnUnknownPlayerIsRelayedByTheServerWithoutRunningThere)
{
    ConnectAsClient();
    NetworkView& view = ViewWithScripts("Relayed", 70, { "Receiver" });
    int value = 6;
    view.RPCCallSpecificTarget("Ping", 9, Arguments("Int", { &value }));
    EXPECT_EQ("", TakeRPCJournal());
    const auto sent = SentRPCs("Ping");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(kServerAddress, sent[0]->target);
    BitStream fromClient = SentParameters(*sent[0]);
    {
        BitStream copy;
        copy.Write(static_cast<const BitStream*>(&fromClient));
        NetworkViewID id;
        ASSERT_TRUE(id.Read(copy));
        unsigned char mode = 0;
        copy.ReadBits(&mode, 3, true);
        EXPECT_EQ(3, mode);
        EXPECT_TRUE(copy.ReadBit()) << "the relay bit";
        // The target id is present only when the relay bit is set, and it comes before the
        // arguments.
        int32_t target = 0;
        ASSERT_TRUE(copy.Read(target));
        EXPECT_EQ(9, target);
    }

    // The server: player 9 is kClientB there (the third join after two others).
    NetworkManager* server = NewManager();
    // Each new manager replaces the peer that LastPeer returns, so it has to be read straight
    // after the creation.
    FakeLegacyPeer* serverPeer = LastPeer();
    // StartServerWithTwoClients, Frame and Arrive act on the current manager and peer, so the
    // switch must come first or they would drive the client.
    Use(server, serverPeer);
    StartServerWithTwoClients();
    BitStream request;
    request.Write((unsigned char)131);
    request.Write((int32_t)1);
    const SystemAddress kClientC(0x0D00000A, 30003);
    peer->Push(request, kClientC);
    Frame();
    // The server assigns the player index, so it is looked up by address and not assumed.
    PlayerTable* third = manager->GetPlayerEntry(kClientC);
    ASSERT_NE(nullptr, third);
    // Relay the client's call to that player id instead of 9.
    BitStream rewritten = CallHeader(70, 3);
    rewritten.Write1();
    rewritten.Write((int32_t)third->playerIndex);
    rewritten.Write((int32_t)6);
    // Drops whatever the third join caused to be sent, leaving only the relayed call to be
    // counted.
    peer->sent.clear();
    Arrive("Ping", rewritten, kClientA);
    EXPECT_EQ("", TakeRPCJournal()) << "the server does not run it";
    const auto relayed = SentRPCs("Ping");
    ASSERT_EQ(1u, relayed.size());
    EXPECT_EQ(kClientC, relayed[0]->target);
    BitStream forwarded = SentParameters(*relayed[0]);
    NetworkViewID id;
    ASSERT_TRUE(id.Read(forwarded));
    EXPECT_EQ(70u, id.GetIDNumber());
    unsigned char mode = 0;
    forwarded.ReadBits(&mode, 3, true);
    EXPECT_EQ(3, mode);
    EXPECT_FALSE(forwarded.ReadBit()) << "forwarded with the relay bit cleared";
    int32_t number = 0;
    // The 6 comes directly after the cleared relay bit, and no bits are left over, so the target
    // id was removed from the forwarded call.
    ASSERT_TRUE(forwarded.Read(number));
    EXPECT_EQ(6, number);
    EXPECT_EQ(0u, forwarded.GetNumberOfUnreadBits());
}

// Covers the refusals on the sending side: no connection, unknown method, missing attribute, wrong
// count, null, wrong type, unsupported type and unknown target. Each is expected to log its line
// once.
TEST_F(NetworkRPCTest, CallsThatCannotBeSentSayWhy)
{
    {
        NetworkView& view = ViewWithScripts("Offline", 80, { "Receiver" });
        LogCapture log;
        int value = 1;
        view.RPCCall("Ping", 1, Arguments("Int", { &value }));
        EXPECT_EQ(1, log.Count("Can't send RPC function since no connection was started."));
    }
    StartServerWithTwoClients();
    NetworkView& view = ViewWithScripts("Errors", 81, { "Receiver" });
    int value = 1;
    float real = 1.0f;
    struct Case
    {
        const char* method;
        MonoArray* args;
        const char* line;
    };
    // A null argument array counts as zero parameters. The 2 expected for Ping includes its info
    // parameter, although a caller passes just the int, as the successful calls in the other tests
    // do.
    const Case cases[] = {
        { "Missing", Arguments("Int", { &value }),
          "RPC call failed because the function 'Missing' does not exist in the any script attached to'Errors'" },
        { "Plain", Arguments("Int", { &value }),
          "RPC call failed because the function 'Plain' in 'Receiver' does not have the RPC attribute. You need to add the RPC "
          "attribute in front of the function declaration" },
        { "Ping", nullptr,
          "Sending RPC 'Ping' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 2 but got 0 parameters." },
        { "Text", Arguments("Null"), "Sending RPC failed because 'Text' parameter 0 was null" },
        { "Ping", Arguments("Float", { &real }),
          "Sending RPC failed because 'Ping' parameter 0 didn't match the RPC declaration. Expected 'Int32' but got 'Single'" },
        { "Strings", Arguments("StringArray"), "Sending RPC failed because 'Strings' parameter 0 (String[]) is not supported." },
        { "Nothing", Arguments("Int", { &value }),
          "Sending RPC 'Nothing' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 0 but got 1 parameters." },
    };
    for (const Case& test : cases)
    {
        peer->sent.clear();
        LogCapture log;
        view.RPCCall(test.method, 1, test.args);
        EXPECT_EQ(1, log.Count(test.line)) << test.method;
        EXPECT_TRUE(peer->sent.empty()) << test.method;
    }
    LogCapture log;
    // Unlike a client, the server has nobody to relay to, so an unknown player ends the call with
    // an error.
    view.RPCCallSpecificTarget("Ping", 44, Arguments("Int", { &value }));
    EXPECT_EQ(1, log.Count("Can't send RPC function because the target is not connected to the server."));
}

TEST_F(NetworkRPCTest, ArrivingFramesCutShortAreRefusedBeforeAnyLookUp)
{
    StartServerWithTwoClients();
    // The view and its method exist, so the cases below differ from a valid call only in the
    // missing bits.
    ViewWithScripts("Target", 95, { "Receiver" });
    BitStream empty;
    BitStream relayBitMissing = CallHeader(95, 3);
    BitStream relayTargetCut = CallHeader(95, 3);
    // Sets the relay bit but supplies just 8 of the 32 bits of the target id.
    relayTargetCut.Write1();
    relayTargetCut.Write((unsigned char)1);
    struct Case
    {
        const char* what;
        const BitStream* call;
        const char* line;
    };
    const Case cases[] = {
        { "no view id", &empty, "is too short for its view id and mode" },
        { "no relay bit", &relayBitMissing, "is too short for its relay bit" },
        { "a relay target of 8 bits", &relayTargetCut, "is too short for its relay target" },
    };
    for (const Case& test : cases)
    {
        peer->sent.clear();
        LogCapture log;
        Arrive("Ping", *test.call, kClientA);
        EXPECT_EQ(1, log.Count(test.line)) << test.what;
        EXPECT_EQ("", TakeRPCJournal()) << test.what;
        EXPECT_TRUE(SentRPCs("Ping").empty()) << test.what;
    }
}

TEST_F(NetworkRPCTest, CallsThatCannotBeInvokedSayWhyAndRunNothing)
{
    StartServerWithTwoClients();
    ViewWithScripts("Target", 90, { "Receiver" });
    struct Case
    {
        const char* method;
        uint32_t view;
        int bytes; // of a 32-bit value after the header, 0 for none
        const char* line;
    };
    // Each case breaks one thing: view 91 was never made, Missing is no method of the script, and
    // the last two lack the value that their method needs.
    const Case cases[] = {
        { "Ping", 91, 4, "Could't invoke RPC function 'Ping' because the networkView 'AllocatedID: 91' doesn't exist" },
        { "Missing", 90, 4, "RPC call failed because the function 'Missing' does not exist in any script attached to'Target'" },
        { "Ping", 90, 0, "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'Ping' of 'Receiver'." },
        { "Text", 90, 0, "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'Text' of 'Receiver'." },
    };
    for (const Case& test : cases)
    {
        BitStream call = CallHeader(test.view, 0);
        if (test.bytes != 0)
            call.Write((int32_t)1);
        LogCapture log;
        // Arrive registers the name first, even for Missing, so the message gets as far as the
        // script RPC handler and fails there.
        Arrive(test.method, call, kClientA);
        EXPECT_EQ(1, log.Count(test.line)) << test.method;
        EXPECT_EQ("", TakeRPCJournal()) << test.method;
    }
}

// With the manager slot empty, the announced name has to be kept outside any manager. A manager
// made later picks it up in its constructor and again when it awakes from load.
TEST_F(NetworkRPCTest, ScriptRPCNamesAnnouncedBeforeAManagerExistsAreRegisteredOnIt)
{
    SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
    RegisterRPC("AnnouncedEarly");
    NetworkManager* later = NewManager();
    FakeLegacyPeer* laterPeer = LastPeer();
    EXPECT_EQ(1u, laterPeer->rpcs.count("AnnouncedEarly")) << "at construction";
    // Without this the name from the construction would still be there, and the second check would
    // pass even if AwakeFromLoad registered nothing.
    laterPeer->rpcs.clear();
    later->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1u, laterPeer->rpcs.count("AnnouncedEarly")) << "after loading";
    // Fills the slot again, so the base TearDown does not run with a null manager.
    Use(later, laterPeer);
}

#pragma once
// The state messages a scripted peer was asked to send, their headers read,
// and their delivery to a receiving view as the manager hands them over.

#include <cstdint>
#include <utility>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkView.h"

namespace statemessages
{
/// One sent state message; body is positioned after the header.
struct StateMessage
{
    SystemAddress target;
    PacketReliability reliability = RELIABLE_ORDERED;
    int type = 0;
    NetworkViewID viewID;
    BitStream body;
};

/// The direct state messages (27, time, 127 or 128, view id, state) among
/// the peer's sends, which are cleared.
inline std::vector<StateMessage> Take(FakeLegacyPeer& peer)
{
    std::vector<StateMessage> out;
    for (const FakeLegacyPeer::Sent& s : peer.sent)
    {
        if (s.isRPC || s.bytes.size() < 10 || s.bytes[0] != 27 || (s.bytes[9] != 127 && s.bytes[9] != 128))
            continue;
        StateMessage m;
        m.target = s.target;
        m.reliability = s.reliability;
        m.body = BitStream(s.bytes.data(), (unsigned)s.bytes.size(), true);
        unsigned char id = 0, type = 0;
        uint64_t time = 0;
        m.body.Read(id);
        m.body.Read(time);
        m.body.Read(type);
        m.viewID.Read(m.body);
        m.type = type;
        out.push_back(std::move(m));
    }
    peer.sent.clear();
    return out;
}

inline const StateMessage* To(const std::vector<StateMessage>& messages, const SystemAddress& target)
{
    for (const StateMessage& m : messages)
        if (m.target == target)
            return &m;
    return nullptr;
}

/// Hands one message, from its header's end, to a receiving view.
inline void Deliver(const StateMessage& message, NetworkView& receiver, int sender = 0)
{
    BitStream body(message.body.GetData(), message.body.GetNumberOfBytesUsed(), true);
    body.SetReadOffset(message.body.GetReadOffset());
    NetworkMessageInfo info;
    info.viewID = message.viewID;
    info.sender = sender;
    receiver.Unpack(body, info, message.type);
}
}

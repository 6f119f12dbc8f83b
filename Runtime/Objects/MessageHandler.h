#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/MessageIdentifier.h"

/// A native message handler: (receiver, message ID, data).
typedef void (*MessagePtr)(void* receiver, int messageID, MessageData& data);
/// Whether a catch-all handler would act on a message: (receiver, message ID, data).
typedef bool (*CanHandleMessagePtr)(void* receiver, int messageID, MessageData& data);

/// The message handlers of one class, indexed by message ID, and its optional
/// catch-all handler.
class MessageForwarder
{
public:
    MessageForwarder() : m_AllMessagesCallback(nullptr), m_CanHandleCallback(nullptr) {}

    /// Stores the class's own handler of messageID and the parameter type it
    /// expects (0: any); the tables grow to hold the ID. Negative IDs are ignored.
    void RegisterMessageCallback(int messageID, MessagePtr callback, int parameterType);
    /// Stores the catch-all handler and its predicate.
    void RegisterAllMessagesCallback(MessagePtr callback, CanHandleMessagePtr canHandle);

    /// Calls the own handler of the message, else the catch-all one. The caller
    /// has checked that the class handles the message.
    void HandleMessage(void* receiver, int messageID, MessageData& data) const
    {
        if (MessagePtr callback = GetHandlerFor(messageID))
            callback(receiver, messageID, data);
    }
    /// What HandleMessage calls for messageID: the own handler, else the
    /// catch-all one (null when neither).
    MessagePtr GetHandlerFor(int messageID) const
    {
        MessagePtr callback = GetCallback(messageID);
        return callback != nullptr ? callback : m_AllMessagesCallback;
    }
    /// An own handler; else a catch-all with a message sent to scripts.
    bool HasMessageCallback(const MessageIdentifier& message) const;
    /// An own handler; else, for a message sent to scripts, the catch-all's
    /// predicate with empty data; else false.
    bool WillHandleMessage(void* receiver, const MessageIdentifier& message) const;
    /// The parameter type the own handler expects; 0 beyond the table.
    int GetExpectedParameter(int messageID) const;
    /// Takes base's handlers for every message this class has none for, and
    /// base's catch-all (with its predicate) when this class has none.
    void AddBaseMessages(const MessageForwarder& base);

    MessagePtr GetCallback(int messageID) const
    {
        return messageID >= 0 && (size_t)messageID < m_Callbacks.size() ? m_Callbacks[messageID] : nullptr;
    }

private:
    std::vector<MessagePtr> m_Callbacks;
    std::vector<int> m_ParameterTypes;
    MessagePtr m_AllMessagesCallback;
    CanHandleMessagePtr m_CanHandleCallback;
};

typedef std::vector<MessageForwarder, stl_allocator<MessageForwarder, kMemPermanent, 16> > MessageForwarders;

/// The numbered messages and the class-by-message table of who handles what:
/// sending a message to an object costs one bit test and one indirect call.
class MessageHandler
{
public:
    MessageHandler() : m_HandledBits(kMemPermanent), m_ClassCount(0), m_MessageCount(0), m_KeptRowMessageID(-1) {}

    /// Numbers the registered messages that take part, in byte-wise name order,
    /// and writes the numbers into the registered identifiers.
    void InitializeMessageIdentifiers();
    /// Takes the forwarders (one per class ID) and builds the table; a class
    /// whose handler expects another parameter type than the message's does not
    /// handle it (reported).
    void Initialize(const MessageForwarders& forwarders);

    /// The bits of one message for every class, for a walk over many
    /// receivers that reads the table once: Has(classID) is
    /// HasMessageCallback(classID, messageID). Valid until the table changes.
    struct MessageRow
    {
        const uint32_t* bits;
        size_t first;
        unsigned classCount;
        bool Has(int classID) const
        {
            if ((unsigned)classID >= classCount)
                return false;
            const size_t bit = first + (size_t)classID;
            return (bits[bit >> 5] >> (bit & 31)) & 1;
        }
    };
    /// The row of messageID; one where no class handles it outside the table.
    MessageRow GetMessageRow(int messageID) const
    {
        if ((unsigned)messageID >= (unsigned)m_MessageCount)
            return MessageRow{nullptr, 0, 0};
        return MessageRow{m_HandledBits.data(), (size_t)m_ClassCount * (size_t)messageID, (unsigned)m_ClassCount};
    }
    /// Whether classID handles messageID: one bit of the table. False outside it.
    bool HasMessageCallback(int classID, int messageID) const { return GetMessageRow(messageID).Has(classID); }
    /// Whether the bit of classID for messageID is set or may be set again by
    /// SetMessageSupported: the class has a handler for it. False outside the table.
    bool MayHandleMessage(int classID, int messageID) const;
    /// Lets classID receive messageID again (only when the class has a handler
    /// for it) or makes dispatch skip the class for it. Nothing outside the table.
    void SetMessageSupported(int classID, int messageID, bool supported);
    /// The handler each class's delivery of one message calls, null where the
    /// class's bit is clear: a walk that delivers the message to many receivers
    /// reads one entry per receiver instead of the bit and then the forwarder.
    /// Valid until the table changes.
    struct DispatchRow
    {
        const MessagePtr* handlers;
        unsigned classCount;
        MessagePtr Get(int classID) const { return (unsigned)classID < classCount ? handlers[classID] : nullptr; }
    };
    /// Keeps the dispatch row of messageID (one message at a time; the last
    /// asked for replaces the one before), up to date with the bits from now
    /// on, through SetMessageSupported and Initialize. Nothing outside the table.
    void KeepDispatchRow(int messageID);
    /// The kept row of messageID; handlers is null for any other message.
    DispatchRow GetDispatchRow(int messageID) const
    {
        if (messageID != m_KeptRowMessageID || messageID < 0)
            return DispatchRow{nullptr, 0};
        return DispatchRow{m_KeptRow.data(), (unsigned)m_KeptRow.size()};
    }
    /// Hands the message to the forwarder of classID (the caller tested the bit).
    void HandleMessage(void* receiver, int classID, int messageID, MessageData& data) const
    {
        m_Forwarders[classID].HandleMessage(receiver, messageID, data);
    }
    /// The forwarder's WillHandleMessage for the identifier of messageID; false outside the table.
    bool WillHandleMessage(void* receiver, int classID, int messageID) const;

    /// -1 for an unknown name.
    int MessageNameToID(const std::string& name) const;
    /// Null for an unknown ID.
    const char* MessageIDToName(int messageID) const;
    /// 0 for an unknown ID.
    int MessageIDToParameter(int messageID) const;
    /// A copy of the numbered identifier; an unnamed identifier with ID -1 for an unknown ID.
    MessageIdentifier MessageIDToMessageIdentifier(int messageID) const;

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }

private:
    dynamic_array<uint32_t> m_HandledBits;
    MessageForwarders m_Forwarders;
    int m_ClassCount;
    int m_MessageCount;
    /// The message of the kept dispatch row (-1: none) and the row, one entry per class.
    int m_KeptRowMessageID;
    std::vector<MessagePtr> m_KeptRow;
    std::vector<MessageIdentifier> m_MessageIDToIdentifier;
    std::map<std::string, int> m_MessageNameToID;
};

class Object;
namespace Orvel
{
/// Delivers the message to object when its class handles it; else nothing.
void SendMessageDirect(Object& object, const MessageIdentifier& message, MessageData& data);
/// Whether the data's type is the message's parameter type.
bool CheckMessageDataType(int messageID, MessageData& data);
}

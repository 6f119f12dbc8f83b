/*
 * Routes numbered messages to native handlers by class ID. Each class has a forwarder holding its
 * own handlers and an optional catch-all; MessageHandler flattens these into a bit table, one bit
 * per class and message, that dispatch tests before it calls. InitializeMessageIdentifiers has to
 * run before Initialize, because the table is sized and filled from the numbered identifiers. A
 * dispatch row kept for one message caches the handler pointers and has to change whenever a bit
 * of that message changes.
 */
#include "Runtime/Objects/MessageHandler.h"

#include <cstdio>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"

void MessageForwarder::RegisterMessageCallback(int messageID, MessagePtr callback, int parameterType)
{
    if (messageID < 0)
        return;
    // Both tables grow together, so an index valid in one is valid in the other. Registering ID 5
    // in empty tables makes six entries, with 0 to 4 left null.
    if ((size_t)messageID >= m_Callbacks.size())
    {
        m_Callbacks.resize(messageID + 1, nullptr);
        m_ParameterTypes.resize(messageID + 1, 0);
    }
    m_Callbacks[messageID] = callback;
    m_ParameterTypes[messageID] = parameterType;
}

void MessageForwarder::RegisterAllMessagesCallback(MessagePtr callback, CanHandleMessagePtr canHandle)
{
    m_AllMessagesCallback = callback;
    m_CanHandleCallback = canHandle;
}

bool MessageForwarder::HasMessageCallback(const MessageIdentifier& message) const
{
    if (GetCallback(message.messageID) != nullptr)
        return true;
    return m_AllMessagesCallback != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0;
}

bool MessageForwarder::WillHandleMessage(void* receiver, const MessageIdentifier& message) const
{
    if (GetCallback(message.messageID) != nullptr)
        return true;
    if (m_AllMessagesCallback != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0)
    {
        // Without a predicate the answer is no, although HasMessageCallback reports yes for the
        // same message.
        if (m_CanHandleCallback == nullptr)
            return false;
        MessageData empty;
        return m_CanHandleCallback(receiver, message.messageID, empty);
    }
    return false;
}

int MessageForwarder::GetExpectedParameter(int messageID) const
{
    return messageID >= 0 && (size_t)messageID < m_ParameterTypes.size() ? m_ParameterTypes[messageID] : 0;
}

// Entries the class already has win over the base's, so the nearest base should be merged first
// when several are added in turn.
void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    if (base.m_Callbacks.size() > m_Callbacks.size())
    {
        m_Callbacks.resize(base.m_Callbacks.size(), nullptr);
        m_ParameterTypes.resize(base.m_Callbacks.size(), 0);
    }
    for (size_t i = 0; i < base.m_Callbacks.size(); ++i)
    {
        if (m_Callbacks[i] == nullptr && base.m_Callbacks[i] != nullptr)
        {
            // The parameter type travels with its callback; a mismatched pair would make
            // Initialize check the message against the wrong type.
            m_Callbacks[i] = base.m_Callbacks[i];
            m_ParameterTypes[i] = base.m_ParameterTypes[i];
        }
    }
    // Catch-all and predicate are taken as a pair, so a class with its own catch-all never ends up
    // with the base's predicate.
    if (m_AllMessagesCallback == nullptr)
    {
        m_AllMessagesCallback = base.m_AllMessagesCallback;
        m_CanHandleCallback = base.m_CanHandleCallback;
    }
}

void MessageHandler::InitializeMessageIdentifiers()
{
    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);

    m_MessageNameToID.clear();
    m_MessageIDToIdentifier.clear();
    // The numbers change: a kept row is kept again once the table is built.
    m_KeptRowMessageID = -1;
    m_KeptRow.clear();
    m_MessageIDToIdentifier.reserve(sorted.size());
    int messageID = 0;
    // The map iterates in name order and IDs count up from 0, so each identifier's index in the
    // vector equals its messageID. Every look-up by ID relies on this.
    for (const auto& entry : sorted)
    {
        m_MessageNameToID[entry.first] = messageID;
        m_MessageIDToIdentifier.push_back(entry.second);
        m_MessageIDToIdentifier.back().messageID = messageID;
        ++messageID;
    }

    // The table holds copies, so the number has to be written back to the registered originals
    // that senders pass in. Identifiers registered under the same name all receive the same ID.
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        if ((message->options & MessageIdentifier::kNotNumbered) != 0)
            continue;
        std::map<std::string, int>::const_iterator found = m_MessageNameToID.find(message->messageName);
        if (found != m_MessageNameToID.end())
            message->messageID = found->second;
    }
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    m_Forwarders = forwarders;
    m_MessageCount = (int)m_MessageIDToIdentifier.size();
    m_ClassCount = (int)m_Forwarders.size();

    // Rounded up to whole 32-bit words: 3 classes and 11 messages need 33 bits, and (33 + 31) / 32
    // gives 2 words.
    const size_t bitCount = (size_t)m_ClassCount * (size_t)m_MessageCount;
    m_HandledBits.clear();
    m_HandledBits.resize_initialized((bitCount + 31) / 32, 0u);

    for (int messageID = 0; messageID < m_MessageCount; ++messageID)
    {
        const MessageIdentifier& message = m_MessageIDToIdentifier[messageID];
        for (int classID = 0; classID < m_ClassCount; ++classID)
        {
            const MessageForwarder& forwarder = m_Forwarders[classID];
            if (!forwarder.HasMessageCallback(message))
                continue;
            const int expected = forwarder.GetExpectedParameter(messageID);
            // An expected type of 0 accepts any parameter. On a mismatch the bit stays clear, so
            // dispatch does not hand the handler data of a type it would misread.
            if (expected != 0 && expected != message.parameterClassID)
            {
                char buffer[4096];
                std::snprintf(buffer, sizeof(buffer),
                              "The message: %s in the class with classID: %d uses a parameter type that is different "
                              "from the message's parameter type: %d != %d.",
                              message.messageName, classID, expected, message.parameterClassID);
                ErrorString(buffer);
                continue;
            }
            // Bits are grouped by message, so one message's classes lie side by side, as
            // GetMessageRow expects. With 100 classes, message 3 and class 7 give bit 307: word 9,
            // bit 19.
            const size_t bit = (size_t)m_ClassCount * (size_t)messageID + (size_t)classID;
            m_HandledBits[bit >> 5] |= 1u << (bit & 31);
        }
    }
    // The kept pointers came from the previous forwarders and bits, so the row is rebuilt last,
    // once the new table is complete.
    if (m_KeptRowMessageID >= 0)
        KeepDispatchRow(m_KeptRowMessageID);
}

void MessageHandler::KeepDispatchRow(int messageID)
{
    // The unsigned casts turn a negative ID into a huge value, so one comparison rejects both
    // ends. A rejected ID also drops the row kept before.
    if ((unsigned)messageID >= (unsigned)m_MessageCount)
    {
        m_KeptRowMessageID = -1;
        m_KeptRow.clear();
        return;
    }
    m_KeptRowMessageID = messageID;
    m_KeptRow.assign((size_t)m_ClassCount, nullptr);
    // Classes whose bit is clear keep the null from assign, even when their forwarder has a
    // handler.
    for (int classID = 0; classID < m_ClassCount; ++classID)
        if (HasMessageCallback(classID, messageID))
            m_KeptRow[(size_t)classID] = m_Forwarders[classID].GetHandlerFor(messageID);
}

bool MessageHandler::WillHandleMessage(void* receiver, int classID, int messageID) const
{
    if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageID >= (unsigned)m_MessageCount)
        return false;
    // Asks the forwarder, not the bit table, since a catch-all's predicate can answer differently
    // for each receiver.
    return m_Forwarders[classID].WillHandleMessage(receiver, m_MessageIDToIdentifier[messageID]);
}

int MessageHandler::MessageNameToID(const std::string& name) const
{
    std::map<std::string, int>::const_iterator found = m_MessageNameToID.find(name);
    return found != m_MessageNameToID.end() ? found->second : -1;
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    // Checked against the identifier vector, not m_MessageCount, so names resolve as soon as
    // messages are numbered, before Initialize.
    if (messageID < 0 || (size_t)messageID >= m_MessageIDToIdentifier.size())
        return nullptr;
    return m_MessageIDToIdentifier[messageID].messageName;
}

int MessageHandler::MessageIDToParameter(int messageID) const
{
    if (messageID < 0 || (size_t)messageID >= m_MessageIDToIdentifier.size())
        return 0;
    return m_MessageIDToIdentifier[messageID].parameterClassID;
}

MessageIdentifier MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    if (messageID < 0 || (size_t)messageID >= m_MessageIDToIdentifier.size())
        return MessageIdentifier("", MessageIdentifier::kNotNumbered);
    return m_MessageIDToIdentifier[messageID];
}

void Orvel::SendMessageDirect(Object& object, const MessageIdentifier& message, MessageData& data)
{
    MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    if (handler == nullptr)
        return;
    const int classID = object.GetClassID();
    // HandleMessage indexes the forwarders without a range check, so this test has to come first.
    // It also drops a message whose ID is still -1.
    if (handler->HasMessageCallback(classID, message.messageID))
        handler->HandleMessage(&object, classID, message.messageID, data);
}

bool Orvel::CheckMessageDataType(int messageID, MessageData& data)
{
    MessageHandler* handler = Orvel::GameObject::GetMessageHandlerPtr();
    if (handler == nullptr)
        return false;
    // An unknown ID has parameter type 0, so only data of type 0 matches it.
    return data.type == handler->MessageIDToParameter(messageID);
}

bool MessageHandler::MayHandleMessage(int classID, int messageID) const
{
    if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageID >= (unsigned)m_MessageCount)
        return false;
    // The forwarder is asked as well because a bit cleared by SetMessageSupported says nothing
    // about whether a handler exists.
    return HasMessageCallback(classID, messageID) ||
           m_Forwarders[classID].HasMessageCallback(m_MessageIDToIdentifier[messageID]);
}

void MessageHandler::SetMessageSupported(int classID, int messageID, bool supported)
{
    if ((unsigned)classID >= (unsigned)m_ClassCount || (unsigned)messageID >= (unsigned)m_MessageCount)
        return;
    const size_t bit = (size_t)m_ClassCount * (size_t)messageID + (size_t)classID;
    const uint32_t mask = 1u << (bit & 31);
    // A bit is set only if the forwarder has something to call; asking for support without a
    // handler leaves the table unchanged.
    if (supported && m_Forwarders[classID].HasMessageCallback(m_MessageIDToIdentifier[messageID]))
        m_HandledBits[bit >> 5] |= mask;
    else if (!supported)
        m_HandledBits[bit >> 5] &= ~mask;
    // Rows handed out by GetDispatchRow are read without testing the bit, so the kept entry has to
    // follow it here or a disabled class would still be called.
    if (messageID == m_KeptRowMessageID && (size_t)classID < m_KeptRow.size())
        m_KeptRow[(size_t)classID] =
            HasMessageCallback(classID, messageID) ? m_Forwarders[classID].GetHandlerFor(messageID) : nullptr;
}

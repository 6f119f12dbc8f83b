// The game object's side of engine messages: numbering at start-up, the
// registration of class handlers, the handler tables and dispatch to components.

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"

MessageHandler* Orvel::GameObject::s_MessageHandler = nullptr;

namespace Orvel
{
/// The handlers classes register at start-up, one forwarder per class ID,
/// until InitializeMessageHandlers builds the tables from them.
MessageForwarders* s_RegisteredMessageForwarders = nullptr;
}

namespace
{
void DeleteRegisteredForwarders()
{
    ORVEL_DELETE(Orvel::s_RegisteredMessageForwarders, kMemNewDelete);
    Orvel::s_RegisteredMessageForwarders = nullptr;
}

/// The largest class ID that derives from Component, computed once.
int HighestComponentClassID()
{
    static int highest = -1;
    if (highest == -1)
    {
        dynamic_array<ClassIDType> classes(kMemTempAlloc);
        Object::FindAllDerivedClasses(ClassTraits_Component::kClassID, classes, false);
        for (ClassIDType classID : classes)
            highest = classID > highest ? classID : highest;
    }
    return highest;
}

/// The forwarder of classID in the registration vector, which grows to hold
/// every component class and classID; null when registration is closed or
/// classID is not a class ID.
MessageForwarder* RegistrationForwarder(int classID)
{
    if (Orvel::s_RegisteredMessageForwarders == nullptr || classID < 0 || classID >= Object::kMaxClassIDCount)
        return nullptr;
    MessageForwarders& forwarders = *Orvel::s_RegisteredMessageForwarders;
    const int highest = HighestComponentClassID();
    const size_t size = (size_t)(highest > classID ? highest : classID) + 1;
    if (forwarders.size() < size)
        forwarders.resize(size);
    return &forwarders[classID];
}
}

void Orvel::GameObject::InitializeMessageIdentifiers()
{
    ORVEL_DELETE(s_MessageHandler, kMemNewDelete);
    DeleteRegisteredForwarders();
    s_MessageHandler = ORVEL_NEW(MessageHandler, kMemNewDelete)();
    s_RegisteredMessageForwarders = ORVEL_NEW(MessageForwarders, kMemNewDelete)();
    s_MessageHandler->InitializeMessageIdentifiers();
    ForgetTransformChangedReceivers();
}

void Orvel::GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message, MessagePtr callback,
                                               int parameterType)
{
    if (MessageForwarder* forwarder = RegistrationForwarder(classID))
        forwarder->RegisterMessageCallback(message.messageID, callback, parameterType);
}

void Orvel::GameObject::RegisterAllMessagesHandler(int classID, MessagePtr callback, CanHandleMessagePtr canHandle)
{
    if (MessageForwarder* forwarder = RegistrationForwarder(classID))
        forwarder->RegisterAllMessagesCallback(callback, canHandle);
}

void Orvel::GameObject::InitializeMessageHandlers()
{
    if (s_MessageHandler == nullptr || s_RegisteredMessageForwarders == nullptr)
        return;
    MessageForwarders& forwarders = *s_RegisteredMessageForwarders;

    int highestRegistered = -1;
    for (int classID = 0; classID < Object::kMaxClassIDCount; ++classID)
    {
        if (Object::ClassIDToRTTI(classID) != nullptr)
            highestRegistered = classID;
    }
    forwarders.resize((size_t)(highestRegistered + 1));

    for (int classID = 0; classID <= highestRegistered; ++classID)
    {
        if (Object::ClassIDToRTTI(classID) == nullptr)
            continue;
        for (int ancestor = Object::GetSuperClassID(classID); ancestor > 0; ancestor = Object::GetSuperClassID(ancestor))
            forwarders[classID].AddBaseMessages(forwarders[ancestor]);
    }

    s_MessageHandler->Initialize(forwarders);
    // A moved transform's notification, sent for every moved object, reads
    // each receiver's handler from one row.
    s_MessageHandler->KeepDispatchRow(kTransformChanged.messageID);
    forwarders.clear();
    ForgetTransformChangedReceivers();
}

void Orvel::GameObject::CleanupClass()
{
    GameObjectManager::StaticDestroy();
    ORVEL_DELETE(s_MessageHandler, kMemNewDelete);
    s_MessageHandler = nullptr;
    DeleteRegisteredForwarders();
}

uint32_t Orvel::GameObject::WorkOutTransformChangedReceivers(const MessageHandler& handler, int messageID)
{
    if (m_TransformChangedReceiversState == kReceiversKnown)
        return m_TransformChangedReceivers;
    if (m_TransformChangedReceiversState == kReceiversWalkAll)
        return ~0u;
    const size_t count = m_Component.size();
    if (count > kMaxMaskedReceivers)
    {
        // Walked whole until the list changes.
        m_TransformChangedReceiversState = kReceiversWalkAll;
        return ~0u;
    }
    uint32_t mask = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (handler.MayHandleMessage(m_Component[i].first, messageID))
            mask |= 1u << i;
    }
    m_TransformChangedReceivers = (uint8_t)mask;
    m_TransformChangedReceiversState = kReceiversKnown;
    return mask;
}

void Orvel::GameObject::ForgetTransformChangedReceivers()
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_GameObject::kClassID, gameObjects, false);
    for (Object* object : gameObjects)
    {
        GameObject& gameObject = static_cast<GameObject&>(*object);
        if (gameObject.m_TransformChangedReceiversState == kReceiversKnown)
            gameObject.m_TransformChangedReceiversState = kReceiversUnknown;
    }
}

void Orvel::GameObject::SendMessageToComponentsFrom(const MessageIdentifier& message, MessageData& data, size_t first)
{
    // Most components do not handle a given message: the walk tests them from
    // the table's row and the list as read into locals, and reads both again
    // after each delivery, where a handler may have added components.
    const MessageHandler* handler = s_MessageHandler;
    if (handler == nullptr)
        return;
    int messageID = message.messageID;
    MessageHandler::MessageRow row = handler->GetMessageRow(messageID);
    const ComponentPair* components = m_Component.data();
    size_t count = m_Component.size();
    for (size_t i = first; i < count; ++i)
    {
        const int classID = components[i].first;
        if (!row.Has(classID))
            continue;
        handler->HandleMessage(static_cast<Object*>(components[i].second.GetPtr()), classID, messageID, data);
        handler = s_MessageHandler;
        if (handler == nullptr)
            return;
        messageID = message.messageID;
        row = handler->GetMessageRow(messageID);
        components = m_Component.data();
        count = m_Component.size();
    }
}

void Orvel::GameObject::SendMessageToEveryComponent(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler* handler = s_MessageHandler;
    if (handler == nullptr)
        return;
    if (&message != &kTransformChanged)
    {
        SendMessageToComponentsFrom(message, data, 0);
        return;
    }
    SendTransformChangedMessage(data);
}

namespace
{
// The first receiver of a known receivers' mask at or after next, in index,
// with next moved past it; false when neither the mask nor the list has one
// left. A known mask has at most kMaxMaskedReceivers bits, so the shift stays
// in range.
inline bool NextMaskedReceiver(uint32_t receivers, size_t count, size_t& next, size_t& index)
{
    const uint32_t ahead = receivers >> next;
    if (ahead == 0)
        return false;
    index = next + (size_t)__builtin_ctz(ahead);
    next = index + 1;
    return index < count;
}
}

void Orvel::GameObject::SendTransformChangedMessage(MessageData& data)
{
    // The usual case in few steps: the receivers' mask known and the
    // message's dispatch row kept. Everything is read again after each
    // delivery, and any other state goes on in the general walk from the
    // component reached.
    size_t next = 0;
    for (;;)
    {
        const MessageHandler* handler = s_MessageHandler;
        if (handler == nullptr)
            return;
        const int messageID = kTransformChanged.messageID;
        const MessageHandler::DispatchRow dispatch = handler->GetDispatchRow(messageID);
        if (m_TransformChangedReceiversState != kReceiversKnown || dispatch.handlers == nullptr)
        {
            SendTransformChangedMessageFrom(data, next);
            return;
        }
        size_t i;
        if (!NextMaskedReceiver(m_TransformChangedReceivers, m_Component.size(), next, i))
            return;
        const ComponentPair& pair = m_Component[i];
        if (const MessagePtr callback = dispatch.Get(pair.first))
            callback(static_cast<Object*>(pair.second.GetPtr()), messageID, data);
    }
}

void Orvel::GameObject::SendTransformChangedMessageFrom(MessageData& data, size_t next)
{
    const MessageHandler* handler = s_MessageHandler;
    if (handler == nullptr)
        return;
    const MessageIdentifier& message = kTransformChanged;
    // A moved transform's notification (most often one receiver among four
    // components) goes to the components of the receivers' mask, in list
    // order, each still tested against the table; the mask is read again after
    // each delivery, which may have changed the list or the tables. The
    // table's bit and the class's handler come from one entry of the
    // message's dispatch row where the table keeps one.
    for (;;)
    {
        const int messageID = message.messageID;
        const uint32_t receivers = TransformChangedReceivers(*handler, messageID);
        if (receivers == ~0u)
        {
            SendMessageToComponentsFrom(message, data, next);
            return;
        }
        size_t i;
        if (!NextMaskedReceiver(receivers, m_Component.size(), next, i))
            return;
        const ComponentPair& pair = m_Component[i];
        const int classID = pair.first;
        const MessageHandler::DispatchRow dispatch = handler->GetDispatchRow(messageID);
        if (dispatch.handlers != nullptr)
        {
            const MessagePtr callback = dispatch.Get(classID);
            if (callback == nullptr)
                continue;
            callback(static_cast<Object*>(pair.second.GetPtr()), messageID, data);
        }
        else
        {
            if (!handler->HasMessageCallback(classID, messageID))
                continue;
            handler->HandleMessage(static_cast<Object*>(pair.second.GetPtr()), classID, messageID, data);
        }
        handler = s_MessageHandler;
        if (handler == nullptr)
            return;
    }
}

void Orvel::GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    SendMessageToEveryComponent(message, data);
}

bool Orvel::GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    if (s_MessageHandler == nullptr)
        return false;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int classID = m_Component[i].first;
        if (s_MessageHandler->HasMessageCallback(classID, message.messageID) &&
            s_MessageHandler->WillHandleMessage(static_cast<Object*>(m_Component[i].second.GetPtr()), classID,
                                                message.messageID))
            return true;
    }
    return false;
}

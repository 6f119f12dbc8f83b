/*
 * Defines the built-in message identifiers and the list of pointers through which they are found.
 * StaticInitialize fills the list, and GetSortedMessages then turns it into a name-ordered map of
 * copies, reporting definitions that disagree. Identifiers start with ID -1; sorting assigns no
 * numbers.
 */
#include "Runtime/Objects/MessageIdentifier.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ErrorReporting.h"

void MessageData::SetData(float value)
{
    // A float may be narrower than data, so the remaining bytes are zeroed first and equal floats
    // give equal data.
    data = 0;
    std::memcpy(&data, &value, sizeof(value));
    type = kFloat;
}

float MessageData::GetFloat() const
{
    float value;
    std::memcpy(&value, &data, sizeof(value));
    return value;
}

MessageIdentifier::RegisteredMessages* MessageIdentifier::s_RegisteredMessages = nullptr;

MessageIdentifier::MessageIdentifier(const char* name, Options inOptions, int parameter, const char* scriptParam)
    : messageName(name), scriptParamName(scriptParam), messageID(-1), parameterClassID(parameter), options(inOptions)
{
}

MessageIdentifier::RegisteredMessages& MessageIdentifier::GetRegisteredMessages()
{
    // Created on demand, so identifiers can be registered before StaticInitialize has run.
    if (s_RegisteredMessages == nullptr)
        s_RegisteredMessages = ORVEL_NEW(RegisteredMessages, kMemPermanent)();
    return *s_RegisteredMessages;
}

static bool SameText(const char* a, const char* b)
{
    // Two nulls match, but null and an empty string do not; strcmp is never given a null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

MessageIdentifier::SortedMessages MessageIdentifier::GetSortedMessages(bool onlyNotNumbered)
{
    SortedMessages sorted;
    for (MessageIdentifier* message : GetRegisteredMessages())
    {
        if (((message->options & kNotNumbered) != 0) != onlyNotNumbered)
            continue;
        // insert leaves an existing entry alone, so the first registration wins and inserted.first
        // then points to it for the comparisons below.
        std::pair<SortedMessages::iterator, bool> inserted = sorted.insert(std::make_pair(std::string(message->messageName), *message));
        if (inserted.second)
            continue;

        const MessageIdentifier& first = inserted.first->second;
        const std::string conflict = std::string("There are conflicting definitions of the message: ") + message->messageName +
                                     ". The parameter of one message has to be the same across all definitions of that message.";
        // Each difference is reported separately, so one duplicate can raise up to three errors.
        // The loop carries on and the first definition stays in use.
        if (first.parameterClassID != message->parameterClassID)
            ErrorString(conflict);
        if (!SameText(first.scriptParamName, message->scriptParamName))
            ErrorString(conflict);
        if (first.options != message->options)
            ErrorString(std::string("There are conflicting options of the message: ") + message->messageName);
    }
    return sorted;
}

#define ORVEL_MESSAGE(constant, name, parameter, scriptParam, options) \
    MessageIdentifier constant(name, (MessageIdentifier::Options)(options), parameter, scriptParam);
#include "Runtime/Objects/MessageIdentifiers.inc"
#undef ORVEL_MESSAGE

void MessageIdentifier::StaticInitialize(void*)
{
    // The list stores addresses of the global identifiers, which lets numbering write IDs into
    // them.
    RegisteredMessages& messages = GetRegisteredMessages();
#define ORVEL_MESSAGE(constant, name, parameter, scriptParam, options) messages.push_back(&constant);
#include "Runtime/Objects/MessageIdentifiers.inc"
#undef ORVEL_MESSAGE
}

void MessageIdentifier::StaticDestroy(void*)
{
    ORVEL_DELETE(s_RegisteredMessages, kMemPermanent);
    // Cleared so that a later GetRegisteredMessages builds a new list instead of returning the
    // freed one.
    s_RegisteredMessages = nullptr;
}

static RegisterRuntimeInitializeAndCleanup s_MessageIdentifierRegistration(&MessageIdentifier::StaticInitialize,
                                                                          &MessageIdentifier::StaticDestroy, 0);

#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "Runtime/Core/Allocator/STLAllocator.h"

#include "Runtime/MonoTypes/ScriptingTypes.h"

/// The parameter of an engine message: a type (0 none, a class ID for an
/// object, or a code from 100000 up) and the value. An empty one is all zero.
struct MessageData
{
    /// Parameter types that are not class IDs.
    enum
    {
        kInt = 100000,
        kBool = 100001,
        kFloat = 100002,
        kScriptingObject = 100003,
        kCollision = 100004,
        kCollision2D = 100007
    };

    int type;
    /// The object pointer, int, bool, float or payload pointer.
    intptr_t data;
    /// The managed object of type kScriptingObject.
    MonoObject* scriptingObjectData;

    MessageData() : type(0), data(0), scriptingObjectData(nullptr) {}

    /// Stores a pointer and its type.
    template<class T>
    void SetData(T* value, int valueType)
    {
        data = reinterpret_cast<intptr_t>(value);
        type = valueType;
    }
    void SetData(int value) { data = value; type = kInt; }
    void SetData(bool value) { data = value ? 1 : 0; type = kBool; }
    void SetData(float value);
    void SetScriptingObjectData(MonoObject* object) { scriptingObjectData = object; type = kScriptingObject; }

    template<class T>
    T* GetData() const { return reinterpret_cast<T*>(data); }
    int GetInt() const { return (int)data; }
    bool GetBool() const { return data != 0; }
    float GetFloat() const;
};

/// A named engine message with its parameter type and options. Identifiers are
/// numbered at start-up in name order; messageID stays -1 until then, and for
/// good when the message is not numbered.
class MessageIdentifier
{
public:
    enum Options
    {
        /// A class's catch-all handler receives the message (script components get it).
        kSendToScripts = 1,
        /// The message takes no part in numbering and keeps ID -1.
        kNotNumbered = 2,
        /// Script components whose behaviour is disabled do not receive it.
        kDontSendToDisabled = 4
    };

    const char* messageName;
    /// The managed class of the parameter that scripts receive; null when unchanged.
    const char* scriptParamName;
    int messageID;
    int parameterClassID;
    Options options;

    /// Stores the fields; does not register the message.
    MessageIdentifier(const char* name, Options options, int parameterClassID = 0, const char* scriptParamName = nullptr);

    typedef std::list<MessageIdentifier*, stl_allocator<MessageIdentifier*, kMemPermanent, 16> > RegisteredMessages;
    /// name -> identifier copy, in byte-wise name order.
    typedef std::map<std::string, MessageIdentifier> SortedMessages;

    /// The registered identifiers in registration order (created on first use).
    static RegisteredMessages& GetRegisteredMessages();
    /// The registered identifiers whose kNotNumbered bit equals onlyNotNumbered,
    /// by name; a duplicate name keeps the first and reports conflicting definitions.
    static SortedMessages GetSortedMessages(bool onlyNotNumbered);

    /// Creates the registration list when missing and appends the built-in identifiers.
    static void StaticInitialize(void* = nullptr);
    /// Frees the registration list.
    static void StaticDestroy(void* = nullptr);

private:
    static RegisteredMessages* s_RegisteredMessages;
};

#define ORVEL_MESSAGE(constant, name, parameter, scriptParam, options) extern MessageIdentifier constant;
#include "Runtime/Objects/MessageIdentifiers.inc"
#undef ORVEL_MESSAGE

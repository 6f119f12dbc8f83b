/*
 * Turns script objects into JSON text and back by running their transfer commands over a JSONWrite
 * or a JSONRead. Both reading functions first get a reader from CreateReaderFromString, so an
 * object is created or changed only once the text has parsed to a JSON object, and they give the
 * reader to DeleteJSONReader when the transfer is done. The cache builders registered at module
 * initialisation are removed again at cleanup.
 */
#include "Runtime/Mono/Serialization/JSONUtility.h"

#include <rapidjson/error/en.h>

#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingSerialization.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/SerializationCommands.h"
#include "Runtime/Serialize/Json/JSONRead.h"
#include "Runtime/Serialize/Json/JSONWrite.h"

namespace
{
// Object references travel as instance IDs.
const TransferInstructionFlags kJSONUtilityFlags = (TransferInstructionFlags)0x4000;

const char* ParseErrorMessage(int code)
{
    // Only 0 to 17 is cast to rapidjson's enum; a code such as 18 or -1 gets the fixed text
    // instead.
    if (code < 0 || code > 17)
        return "Unknown error.";
    return rapidjson::GetParseError_En((rapidjson::ParseErrorCode)code);
}
}

JSONRead* CreateReaderFromString(const char* text, OrvelStr& error, bool /*unused*/)
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemSerialization, sizeof(JSONRead), 16);
    // Built by placement new in memory from the engine's allocator, so a plain delete must not be
    // used on it.
    JSONRead* reader = new (memory) JSONRead(text, kJSONUtilityFlags, kMemDefault, true);
    const JSONDocument& document = reader->GetDocument();
    const int code = (int)document.GetParseError();
    if (code != 0)
    {
        error = "JSON parse error: ";
        error += ParseErrorMessage(code);
        DeleteJSONReader(reader);
        return nullptr;
    }
    // Text such as [1,2] or 5 parses without an error and is turned away here, because fields are
    // looked up by name in the root.
    if (!document.IsObject())
    {
        error = "JSON must represent an object type.";
        DeleteJSONReader(reader);
        return nullptr;
    }
    return reader;
}

void DeleteJSONReader(JSONRead* reader)
{
    if (reader == nullptr)
        return;
    reader->~JSONRead();
    ORVEL_FREE(kMemSerialization, reader);
}

namespace JSONUtility
{
void SerializeObject(MonoObject* object, OrvelStr& output, bool prettyPrint)
{
    if (object == nullptr)
        return;
    JSONWrite writer(kJSONUtilityFlags);
    TransferScriptingObject(writer, object, scripting_object_get_class(object), nullptr);
    writer.OutputToString(output, prettyPrint);
}

MonoObject* DeserializeObject(OrvelStr& text, MonoClass* klass, OrvelStr& error)
{
    JSONRead* reader = CreateReaderFromString(&text[0], error);
    if (reader == nullptr)
        return nullptr;
    // Fields the text leaves out keep their constructor's values.
    MonoObject* object = scripting_object_new(klass);
    // The constructor has to run before the transfer, or its initial values would overwrite the
    // ones read.
    Scripting::RuntimeObjectInitLogException(object);
    TransferScriptingObject(*reader, object, klass, nullptr);
    DeleteJSONReader(reader);
    return object;
}

bool DeserializeObjectOverwriting(OrvelStr& text, MonoObject* object, OrvelStr& error)
{
    MonoClass* klass = scripting_object_get_class(object);
    JSONRead* reader = CreateReaderFromString(&text[0], error);
    if (reader == nullptr)
        return false;
    TransferScriptingObject(*reader, object, klass, nullptr);
    DeleteJSONReader(reader);
    return true;
}
}

void InitializeModule_JSONSerialize()
{
    RegisterSerializationCacheBuilder(&WriteQueueForTransferFunctionIntoCache2<JSONRead>);
    RegisterSerializationCacheBuilder(&WriteQueueForTransferFunctionIntoCache2<JSONWrite>);
}

void CleanupModule_JSONSerialize()
{
    UnregisterSerializationCacheBuilder(&WriteQueueForTransferFunctionIntoCache2<JSONRead>);
    UnregisterSerializationCacheBuilder(&WriteQueueForTransferFunctionIntoCache2<JSONWrite>);
}

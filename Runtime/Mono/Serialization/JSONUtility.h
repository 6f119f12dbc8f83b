#pragma once

// The native side of the script-facing JSON facility: a script object's
// serialized fields to JSON text and back, through the JSON command queues.

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

class JSONRead;

namespace JSONUtility
{
/// Writes the object's JSON into output (compact or indented by four spaces);
/// a null object leaves output as it was.
void SerializeObject(MonoObject* object, OrvelStr& output, bool prettyPrint);
/// A new instance of klass, its constructor run (an exception is logged),
/// filled from text; null with error set when the text is not a JSON object.
MonoObject* DeserializeObject(OrvelStr& text, MonoClass* klass, OrvelStr& error);
/// Fills the object's fields that text mentions; false with error set (and
/// the object untouched) when the text is not a JSON object.
bool DeserializeObjectOverwriting(OrvelStr& text, MonoObject* object, OrvelStr& error);
}

/// A reader on the document's root object, parsing text in place (the text
/// must stay writable and alive while the reader is); null with error set to
/// "JSON parse error: <message>" or "JSON must represent an object type.".
/// The caller deletes the reader with DeleteJSONReader.
JSONRead* CreateReaderFromString(const char* text, OrvelStr& error, bool unused = false);
void DeleteJSONReader(JSONRead* reader);

/// The cache builders of the JSON kinds, registered while the JSON module is
/// initialised (reading first).
void InitializeModule_JSONSerialize();
void CleanupModule_JSONSerialize();

#pragma once

// The command templates: the emitters that turn selected fields into
// commands (the same for every transfer kind) and the running templates with
// their members per kind. Included only by the files that instantiate them:
// the queues' own, and those of the modules above that answer
// gNativeValueClassHooks with commands of their value classes.
//
// They live by what they do: the kinds (ScriptTransferKinds.h), the values of
// fields (ScriptFieldValues.h), the commands of single fields and their
// collections (ScriptFieldCommands.h), of nested objects and collection fields
// (ScriptObjectCommands.h), and the emitters (SerializationCommandEmitters.h).

#include "Runtime/Mono/Serialization/ScriptTransferKinds.h"
#include "Runtime/Mono/Serialization/ScriptFieldValues.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptObjectCommands.h"
#include "Runtime/Mono/Serialization/SerializationCommandEmitters.h"

#pragma once

// The entry through which script components transfer their scripts' own
// serialized fields, and the per-class record of how to do so kept in the
// script cache. Until the script serialization is in, no script field is
// transferred and there is no record to free.

#include "Runtime/Mono/ScriptingTypes.h"

class MonoScriptCache;
struct CachedSerializationData;

/// Transfers the serialized fields of the instance of klass with the transfer.
template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache)
{
    (void)transfer;
    (void)instance;
    (void)klass;
    (void)cache;
}

/// Frees a class's record; null is accepted.
void DeleteCachedSerializationData(CachedSerializationData* data);

#pragma once

// The entry through which script components transfer their scripts' own
// serialized fields (the command queues of Runtime/Mono/Serialization), and
// the per-class record of those queues kept in the script cache.

#include "Runtime/MonoTypes/ScriptingTypes.h"

class MonoScriptCache;
struct CachedSerializationData;
template<bool kSwap>
class StreamedBinaryRead;
template<bool kSwap>
class StreamedBinaryWrite;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
class JSONWrite;
class JSONRead;

/// Transfers the serialized fields of the instance of klass with the transfer;
/// the cache may be null. Kinds without script serialization transfer nothing.
template<class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache)
{
    (void)transfer;
    (void)instance;
    (void)klass;
    (void)cache;
}

template<>
void TransferScriptingObject<StreamedBinaryRead<false> >(StreamedBinaryRead<false>& transfer, MonoObject* instance,
                                                        MonoClass* klass, const MonoScriptCache* cache);
template<>
void TransferScriptingObject<StreamedBinaryRead<true> >(StreamedBinaryRead<true>& transfer, MonoObject* instance,
                                                       MonoClass* klass, const MonoScriptCache* cache);
template<>
void TransferScriptingObject<StreamedBinaryWrite<false> >(StreamedBinaryWrite<false>& transfer, MonoObject* instance,
                                                         MonoClass* klass, const MonoScriptCache* cache);
template<>
void TransferScriptingObject<SafeBinaryRead>(SafeBinaryRead& transfer, MonoObject* instance, MonoClass* klass,
                                             const MonoScriptCache* cache);
template<>
void TransferScriptingObject<ProxyTransfer>(ProxyTransfer& transfer, MonoObject* instance, MonoClass* klass,
                                            const MonoScriptCache* cache);
template<>
void TransferScriptingObject<RemapPPtrTransfer>(RemapPPtrTransfer& transfer, MonoObject* instance, MonoClass* klass,
                                                const MonoScriptCache* cache);

/// Frees a class's record; null is accepted.
void DeleteCachedSerializationData(CachedSerializationData* data);
template<>
void TransferScriptingObject<JSONWrite>(JSONWrite& transfer, MonoObject* instance, MonoClass* klass,
                                        const MonoScriptCache* cache);
template<>
void TransferScriptingObject<JSONRead>(JSONRead& transfer, MonoObject* instance, MonoClass* klass,
                                       const MonoScriptCache* cache);

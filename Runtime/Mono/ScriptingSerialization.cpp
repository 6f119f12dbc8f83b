/*
 * Defines the release call for a script class's serialization record; its body is empty.
 */
#include "Runtime/Mono/ScriptingSerialization.h"

void DeleteCachedSerializationData(CachedSerializationData*)
{
}

/*
 * Gives block sinks defaults that refuse: closing with a header reports failure, and asking for
 * contiguous memory logs an error.
 */
#include "Runtime/Serialize/CacheWrap/CacheWriterBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

CacheWriterBase::~CacheWriterBase()
{
}

bool CacheWriterBase::WriteHeaderAndCloseFile(void* /*header*/, size_t /*position*/, size_t /*size*/)
{
    return false;
}

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    DebugStringToFile("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, __FILE__, __LINE__, 1);
    return nullptr;
}

#include "Runtime/Audio/AudioHooks.h"

#include "Runtime/Audio/mixer/AudioMixerMath.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"

#include <cmath>
#include <cstring>
#include <new>

MemLabelIdentifier FMODMemoryLabel(FMOD_MEMORY_TYPE type)
{
    switch (type & 0xFFFFu)
    {
        case 1:
        case 2: return kMemFMODStream;
        case 4: return kMemFMODSample;
        case 8: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}

void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type)
{
    return malloc_internal(size, 16, FMODMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* FMODMemoryRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type)
{
    return realloc_internal(ptr, size, 16, FMODMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void FMODMemoryFree(void* ptr, FMOD_MEMORY_TYPE type)
{
    free_alloc_internal(ptr, FMODMemoryLabel(type));
}

FMOD_RESULT FMOD_FILE_Open(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    if (!handle)
        return FMOD_ERR_INVALID_PARAM;
    *handle = nullptr;
    void* memory = ORVEL_MALLOC_NULL(kMemAudio, sizeof(FileAccessor));
    if (!memory)
        return FMOD_ERR_MEMORY;
    FileAccessor* file = new (memory) FileAccessor();
    bool opened = false;
    if (name)
    {
        const std::string path = PathToAbsolutePath(name);
        FileSystemEntry entry(path.c_str());
        opened = file->Open(entry, kReadPermission, 0);
        if (opened && filesize)
            *filesize = (unsigned int)entry.Size();
    }
    if (!opened)
    {
        ORVEL_DELETE(file, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT FMOD_FILE_Close(void* handle, void*)
{
    if (!handle)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    const bool closed = file->Close();
    ORVEL_DELETE(file, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT FMOD_FILE_Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    if (!handle)
        return FMOD_ERR_INTERNAL;
    uint64_t actual = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(sizebytes, buffer, &actual))
        return FMOD_ERR_FILE_BAD;
    if (bytesread)
        *bytesread = (unsigned int)actual;
    return actual < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FMOD_FILE_Seek(void* handle, unsigned int pos, void*)
{
    if (!handle)
        return FMOD_ERR_INTERNAL;
    return static_cast<FileAccessor*>(handle)->Seek((int64_t)pos, kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

float AudioMeasurement_GetTimeConstant(float fraction, float sampleCount)
{
    if (!(sampleCount > 0.0f))
        return 1.0f;
    float exponent = audio::mixer::FastLog2(1.0f - fraction) / sampleCount;
    if (!(exponent >= -127.0f))
        exponent = -127.0f;
    return 1.0f - audio::mixer::FastExp2(exponent);
}

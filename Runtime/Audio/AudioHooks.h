#pragma once

// What the audio manager hands the audio kit: memory hooks that allocate
// through the engine's memory manager, labelled by the kit's memory type, and
// file hooks that open files by name through the engine's virtual file system.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Core/Allocator/MemoryLabels.h"

/// The label of a kit memory type (its low 16 bits): stream buffers
/// "FMODStream", sample data "FMODSample", DSP buffers "FMODExtraDSP", the
/// rest "FMOD".
MemLabelIdentifier FMODMemoryLabel(FMOD_MEMORY_TYPE type);

// The kit's memory callbacks carry no source text.
void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type);
void* FMODMemoryRealloc(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type);
void FMODMemoryFree(void* ptr, FMOD_MEMORY_TYPE type);

FMOD_RESULT FMOD_FILE_Open(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT FMOD_FILE_Close(void* handle, void* userdata);
FMOD_RESULT FMOD_FILE_Read(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT FMOD_FILE_Seek(void* handle, unsigned int pos, void* userdata);

/// The one-pole smoothing coefficient that follows a step to fraction of its
/// height after sampleCount samples (1 for sampleCount <= 0), evaluated with
/// the meters' fast log2 and exp2.
float AudioMeasurement_GetTimeConstant(float fraction, float sampleCount);

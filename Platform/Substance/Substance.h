#pragma once

// Our procedural texture kit: a linker that joins the graphs of packages into
// one linked substance, and a generator that computes the linked outputs into
// real textures (see README.md for the package and linked-data formats and the
// generators). Every call returns 0 on success, else one of the codes below.
// The kit includes no engine header; the procedural-material code drives it.

#include <cstddef>
#include <cstdint>

struct SubstanceContext_;
struct SubstanceHandle_;
struct SubstanceLinkerContext_;
struct SubstanceLinkerHandle_;

/// The kit's result codes: one per kind of failure.
enum SubstanceErrorCode : unsigned int
{
    kSubstanceOK = 0,
    kSubstanceErrorNullArgument = 1,      // a required pointer was null
    kSubstanceErrorBadVersion = 2,        // wrong API version or option
    kSubstanceErrorUnknownCallback = 3,   // a callback number the context does not take
    kSubstanceErrorBadPackage = 4,        // a malformed or refused package
    kSubstanceErrorBadLinkedData = 5,     // malformed linked data
    kSubstanceErrorUnknownUID = 6,        // no input or output has that UID
    kSubstanceErrorIndexOutOfRange = 7,   // an index past the last input or output
    kSubstanceErrorTypeMismatch = 8,      // a type other than the input's, or a missing value
    kSubstanceErrorBadFlags = 9,          // flags, counts or a kind the call does not take
    kSubstanceErrorBadMode = 10,          // a selection mode other than 1 or 2
    kSubstanceErrorUnsupportedFormat = 11,// an output format with no encoder here
    kSubstanceErrorBadHardResources = 12, // a processor slot byte other than 1 or 9
    kSubstanceErrorNothingSelected = 13,  // linking with no output selected
    kSubstanceErrorNoResult = 14,         // no finished result, or it was handed over already
    kSubstanceErrorOutOfMemory = 15,      // the allocate callback gave no buffer
};

/// Collision kinds reported by the linker's callback 4.
enum SubstanceLinkerUIDCollisionType : unsigned int
{
    Substance_Linker_UIDCollision_Output = 0,
    Substance_Linker_UIDCollision_Input = 1,
};

/// A texture: a result handed over by substanceHandleGetOutputs, or the image
/// of an image input. Bytes 8 to 14 are what the generated-texture cache stores.
struct SubstanceTexture_
{
    void* buffer;             // every level in turn, level 0 first
    uint16_t level0Width;
    uint16_t level0Height;
    uint8_t pixelFormat;      // results: 0 raw RGBA8, 1 DXT1, 17 DXT5
    uint8_t channelsOrder;    // 0: R, G, B, A
    uint8_t mipmapCount;
    uint8_t padding;
};

/// The record of an image input: the engine fills its texture when the kit
/// asks for the image (callback 9); the kit reads the pixels from it.
/// Image pixel formats: 0 RGBA8, 16 RGBA16, 8 RGB8, 24 RGB16, 12 L8, 28 L16
/// (16-bit samples little-endian).
struct SubstanceTextureInput_
{
    SubstanceTexture_ mTexture;
    uint32_t level0Width;     // requested
    uint32_t level0Height;    // requested
    uint8_t pixelFormat;      // requested
    uint8_t mipmapCount;      // requested
    uint8_t reserved[6];      // the kit's, copied as received
};

/// An input of a linked handle; the UID comes first.
struct SubstanceInputDesc_
{
    uint32_t inputId;
    uint32_t inputType;       // 0-3 float with 1-4 components, 4 integer, 5 image, 8-10 integer with 2-4 components
    const char* identifier;   // inside the linked data
};

/// An output of a linked handle; the UID comes first.
struct SubstanceOutputDesc_
{
    uint32_t outputId;
    uint32_t format;          // 0 raw, 1 DXT1, 17 DXT5
    uint32_t mipmaps;         // 0: the full chain
    const char* identifier;   // inside the linked data; empty for a created output
};

/// The record of substanceHandleSwitchHard (112 bytes).
struct SubstanceHardResources_
{
    uint8_t processorUsage[32];   // one per processor slot: 1 do not use, 9 use
    uint64_t systemMemoryBudget;  // bytes; 0 no limit
    uint8_t reserved[72];         // ignored
};

/// One destination channel of a created output.
struct SubstanceLinkerShuffleSlot_
{
    uint32_t sourceUID;       // a graph output of the linker handle
    uint32_t sourceChannel;   // 0-3
    float levelMin;
    float levelMax;
};

/// The record of substanceLinkerHandleCreateOutput (68 bytes): the four
/// destination slots in order, then whether the levels apply.
struct SubstanceLinkerShuffle_
{
    SubstanceLinkerShuffleSlot_ slots[4];
    uint32_t applyLevels;
};

static_assert(sizeof(SubstanceTexture_) == 16, "texture record size");
static_assert(offsetof(SubstanceTexture_, level0Width) == 8 && offsetof(SubstanceTexture_, level0Height) == 10, "texture record size fields");
static_assert(offsetof(SubstanceTexture_, pixelFormat) == 12 && offsetof(SubstanceTexture_, channelsOrder) == 13 && offsetof(SubstanceTexture_, mipmapCount) == 14, "texture record byte fields");
static_assert(sizeof(SubstanceTextureInput_) == 32, "texture input record size");
static_assert(offsetof(SubstanceTextureInput_, level0Width) == 16 && offsetof(SubstanceTextureInput_, level0Height) == 20, "texture input request size");
static_assert(offsetof(SubstanceTextureInput_, pixelFormat) == 24 && offsetof(SubstanceTextureInput_, mipmapCount) == 25, "texture input request bytes");
static_assert(offsetof(SubstanceInputDesc_, inputId) == 0 && offsetof(SubstanceOutputDesc_, outputId) == 0, "descriptions start with the UID");
static_assert(sizeof(SubstanceHardResources_) == 112 && offsetof(SubstanceHardResources_, systemMemoryBudget) == 32, "hard resources record");
static_assert(sizeof(SubstanceLinkerShuffleSlot_) == 16 && sizeof(SubstanceLinkerShuffle_) == 68, "output creation record");

/// Callback numbers and their function types (substanceContextSetCallback and
/// substanceLinkerContextSetCallback take the function as a void pointer).
enum SubstanceCallbackNumber : unsigned int
{
    Substance_Callback_OutputCompleted = 2,
    Substance_Callback_OutOfMemory = 3,
    Substance_Callback_LinkerUIDCollision = 4,
    Substance_Callback_Malloc = 5,
    Substance_Callback_Free = 6,
    Substance_Callback_InputImageLock = 9,
    Substance_Callback_InputImageUnlock = 10,
};
typedef void (*SubstanceOutputCompletedCallback)(SubstanceHandle_* handle, unsigned int outputIndex, size_t jobUserData);
typedef void (*SubstanceOutOfMemoryCallback)(SubstanceHandle_* handle, int memoryType);
typedef void (*SubstanceLinkerUIDCollisionCallback)(SubstanceLinkerHandle_* handle, SubstanceLinkerUIDCollisionType type, unsigned int previousUID, unsigned int newUID);
typedef void* (*SubstanceMallocCallback)(size_t bytesCount, size_t alignment);
typedef void (*SubstanceFreeCallback)(void* bufferPtr);
typedef void (*SubstanceInputImageLockCallback)(SubstanceHandle_* handle, size_t userData, unsigned int inputIndex, SubstanceTextureInput_** currentInput, const SubstanceTextureInput_* request);
typedef void (*SubstanceInputImageUnlockCallback)(SubstanceHandle_* handle, size_t userData, unsigned int inputIndex, SubstanceTextureInput_* currentInput);

// Flags of the handle calls.
enum : unsigned int
{
    Substance_IOType_SetValue = 0x0,
    Substance_IOType_Hint = 0x800,
    Substance_OutOpt_Queue = 0x2,
    Substance_OutOpt_Hint = 0x802,
    Substance_OutFormat_Raw = 0,
    Substance_OutFormat_DXT1 = 1,
    Substance_OutFormat_DXT5 = 17,
    Substance_Linker_Select_Unselect = 1,
    Substance_Linker_Select_SelectAll = 2,
    Substance_Linker_CreateOutput_Shuffle = 2,
    Substance_GetOutputs_ByUID = 2,
};

// Rendering. API version 0x10004; the last argument must be 0; the device record is ignored.
unsigned int substanceContextInitImpl(SubstanceContext_** context, const void* device, unsigned int apiVersion, unsigned int reserved);
unsigned int substanceContextRelease(SubstanceContext_* context);
/// Numbers 2, 3, 5, 6, 9 and 10. Output buffers come from callback 5 (alignment
/// 16) and belong to the engine once handed over; they are freed through 6 when not.
unsigned int substanceContextSetCallback(SubstanceContext_* context, unsigned int number, void* function);

/// Validates the linked data and keeps the pointer without copying: every
/// substanceHandleStart reads through it, so the data must outlive the handle.
unsigned int substanceHandleInit(SubstanceHandle_** handle, SubstanceContext_* context, const void* linkedData, size_t size, unsigned int reserved);
/// Frees the results not handed over (callback 6). A null handle: nothing, 0.
unsigned int substanceHandleRelease(SubstanceHandle_* handle);
unsigned int substanceHandleGetInputDesc(SubstanceHandle_* handle, unsigned int index, SubstanceInputDesc_* description);
unsigned int substanceHandleGetOutputDesc(SubstanceHandle_* handle, unsigned int index, SubstanceOutputDesc_* description);
/// Flags 0: the value is four floats (types 0-3), one i32 per component
/// (4, 8-10) or the address of a SubstanceTextureInput_ (5, kept until the next
/// push of that input). Flags 0x800 with a null value records a hint.
unsigned int substanceHandlePushSetInput(SubstanceHandle_* handle, unsigned int flags, unsigned int inputIndex, unsigned int type, const void* value, size_t userData);
/// Flags 0x2 queues the outputs (in order, each once); 0x802 records hints.
unsigned int substanceHandlePushOutputs(SubstanceHandle_* handle, unsigned int flags, const unsigned int* uids, unsigned int count, size_t userData);
/// Computes the queued outputs on the calling thread; the callbacks fire during it.
unsigned int substanceHandleStart(SubstanceHandle_* handle, unsigned int flags);
/// Clears the queue and the hints and frees the results not handed over.
unsigned int substanceHandleFlush(SubstanceHandle_* handle);
unsigned int substanceHandleSwitchHard(SubstanceHandle_* handle, unsigned int flags, const SubstanceHardResources_* resources, unsigned int reserved0, unsigned int reserved1);
/// Flags 2 and count 1: hands the finished result of the output over, once.
unsigned int substanceHandleGetOutputs(SubstanceHandle_* handle, unsigned int flags, unsigned int uid, unsigned int count, SubstanceTexture_* result);

// Linking. API version 0x10001 with option 19; callback 4 only.
unsigned int substanceLinkerContextInit(SubstanceLinkerContext_** context, unsigned int apiVersion, unsigned int option);
unsigned int substanceLinkerContextSetCallback(SubstanceLinkerContext_* context, unsigned int number, void* function);
unsigned int substanceLinkerContextRelease(SubstanceLinkerContext_* context);
unsigned int substanceLinkerHandleInit(SubstanceLinkerHandle_** handle, SubstanceLinkerContext_* context);
/// Adds one instance of each graph of the package; a refused package adds nothing.
unsigned int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle_* handle, const void* package, size_t size);
unsigned int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle_* handle, unsigned int* newUID, unsigned int format, unsigned int mipmaps, unsigned int kind, const SubstanceLinkerShuffle_* record);
unsigned int substanceLinkerConstifyInput(SubstanceLinkerHandle_* handle, unsigned int uid, const int values[4]);
unsigned int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle_* handle, unsigned int mode, unsigned int uid);
/// The data stays valid until the handle is released or linked again.
unsigned int substanceLinkerHandleLink(SubstanceLinkerHandle_* handle, const void** linkedData, size_t* size);
unsigned int substanceLinkerHandleRelease(SubstanceLinkerHandle_* handle);

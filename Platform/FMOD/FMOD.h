/*
 * Declares the whole callable surface of the mixer: result codes, flag and option values, callback
 * signatures, plain records and the handle classes. Calls on the classes return an FMOD_RESULT and
 * deliver values through pointer arguments, so a caller checks the result before reading them.
 * Callers pass data in through records such as FMOD_CREATESOUNDEXINFO and FMOD_DSP_DESCRIPTION,
 * and the kit reaches back through the function pointers they hold. Those callbacks see objects
 * under C-side names, while direct calls use the classes in namespace FMOD. Numeric values and
 * record layouts are shared with callers, so changing one means rebuilding and checking both
 * sides.
 */
#pragma once

// The audio kit: a software mixer with the object model the audio code calls
// (system, channel groups, channels, DSP units and their connections). Objects
// handed out are handles: a call on a released object answers
// FMOD_ERR_INVALID_HANDLE instead of touching freed memory.

#include <cstddef>
#include <cstdint>

// The option types here pair an integer typedef with an unnamed enum of the same underlying type.
// Constants therefore convert to the typedef without a cast, but the compiler also accepts
// integers that match no listed name, so receivers have to range-check.
typedef int FMOD_RESULT;
enum : FMOD_RESULT
{
    FMOD_OK = 0,
    FMOD_ERR_CHANNEL_ALLOC = 10,
    FMOD_ERR_FILE_BAD = 19,
    FMOD_ERR_FILE_COULDNOTSEEK = 20,
    FMOD_ERR_FILE_EOF = 22,
    FMOD_ERR_FILE_NOTFOUND = 23,
    FMOD_ERR_FORMAT = 25,
    FMOD_ERR_INITIALIZED = 31,
    FMOD_ERR_INTERNAL = 33,
    FMOD_ERR_INVALID_HANDLE = 36,
    FMOD_ERR_INVALID_PARAM = 37,
    FMOD_ERR_MEMORY = 43,
    FMOD_ERR_NOTREADY = 54,
    FMOD_ERR_OUTPUT_INIT = 60,
    FMOD_ERR_UNINITIALIZED = 79,
    FMOD_ERR_UNSUPPORTED = 80,
    // The codes are sparse: the highest one named here is 80. This value spans the numeric range 0
    // to 95, so it suits sizing a table indexed by code, not counting the names above.
    FMOD_RESULT_COUNT = 96
};

typedef unsigned int FMOD_MODE;
// Mode values are single bits meant to be combined: FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE is
// 0x2 | 0x10 | 0x40, or 0x52. The type does not stop contradictory bits, such as two loop modes,
// from being set together.
enum : FMOD_MODE
{
    // Being zero, this cannot be detected with a bitwise and; compare for equality instead.
    FMOD_DEFAULT = 0,
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_LOOP_BIDI = 0x4,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_HARDWARE = 0x20,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    FMOD_OPENUSER = 0x400,
    FMOD_OPENMEMORY = 0x800,
    FMOD_OPENRAW = 0x1000,
    FMOD_OPENONLY = 0x2000,
    FMOD_ACCURATETIME = 0x4000,
    FMOD_MPEGSEARCH = 0x8000,
    FMOD_NONBLOCKING = 0x10000,
    FMOD_UNIQUE = 0x20000,
    FMOD_3D_HEADRELATIVE = 0x40000,
    FMOD_3D_WORLDRELATIVE = 0x80000,
    FMOD_3D_LOGROLLOFF = 0x100000,
    FMOD_3D_LINEARROLLOFF = 0x200000,
    // From here the bits are not in ascending order, and some are unassigned, such as 0x400000 and
    // 0x1000000. Check the whole list before giving a new flag a value, or two flags will share a
    // bit.
    FMOD_3D_CUSTOMROLLOFF = 0x4000000,
    FMOD_IGNORETAGS = 0x2000000,
    FMOD_LOWMEM = 0x8000000,
    FMOD_OPENMEMORY_POINT = 0x10000000,
    FMOD_3D_IGNOREGEOMETRY = 0x40000000
};

typedef int FMOD_SOUND_FORMAT;
// For the integer PCM formats the value equals the bytes per sample, for example 3 for PCM24. That
// breaks at PCMFLOAT, whose value is 5 although a sample takes 4 bytes, so sizes need a lookup and
// not the raw value.
enum : FMOD_SOUND_FORMAT
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
    // Compressed samples keep their encoded bytes and report these.
    FMOD_SOUND_FORMAT_MPEG = 8,
    FMOD_SOUND_FORMAT_VORBIS = 9
};

typedef unsigned int FMOD_CAPS;
// The output format bits follow FMOD_SOUND_FORMAT as 0x4 << format: PCM8 (1) gives 0x8 and
// PCMFLOAT (5) gives 0x80. The compressed formats have no bit here, so the shift is valid for
// formats 1 to 5 only.
enum : FMOD_CAPS
{
    FMOD_CAPS_NONE = 0,
    FMOD_CAPS_HARDWARE = 0x1,
    FMOD_CAPS_HARDWARE_EMULATED = 0x2,
    FMOD_CAPS_OUTPUT_MULTICHANNEL = 0x4,
    FMOD_CAPS_OUTPUT_FORMAT_PCM8 = 0x8,
    FMOD_CAPS_OUTPUT_FORMAT_PCM16 = 0x10,
    FMOD_CAPS_OUTPUT_FORMAT_PCM24 = 0x20,
    FMOD_CAPS_OUTPUT_FORMAT_PCM32 = 0x40,
    FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x80
};

typedef int FMOD_SPEAKERMODE;
// The value is not a channel count. Mono and stereo happen to match theirs, but quad is 3 for four
// speakers, 5.1 is 5 for six and 7.1 is 6 for eight.
enum : FMOD_SPEAKERMODE
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_SRS5_1_MATRIX = 7,
    // One past the last mode, so valid modes satisfy 0 <= mode < 8. Keep it last and update it
    // when adding a mode.
    FMOD_SPEAKERMODE_MAX = 8
};

typedef int FMOD_CHANNELINDEX;
// Both values are negative, so they stay distinct from real channel indices passed through the
// same argument of playSound and playDSP.
enum : FMOD_CHANNELINDEX
{
    FMOD_CHANNEL_FREE = -1,
    FMOD_CHANNEL_REUSE = -2
};

typedef unsigned int FMOD_INITFLAGS;
enum : FMOD_INITFLAGS
{
    FMOD_INIT_NORMAL = 0
};

typedef int FMOD_SYSTEM_CALLBACKTYPE;
// The one event kind has the value 0, so a handler must compare against the name; testing the type
// for non-zero would miss it. The same holds for the channel callback type below.
enum : FMOD_SYSTEM_CALLBACKTYPE
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0
};

typedef int FMOD_CHANNEL_CALLBACKTYPE;
enum : FMOD_CHANNEL_CALLBACKTYPE
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0
};

typedef int FMOD_DELAYTYPE;
// The types mix units: the first is in milliseconds, the other three are points on the mixer's
// sample clock. A value read with one type must not be written back with another.
enum : FMOD_DELAYTYPE
{
    FMOD_DELAYTYPE_END_MS = 0,
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
    FMOD_DELAYTYPE_MAX = 4
};

typedef unsigned int FMOD_MEMORY_TYPE;
// The specific types are bits, while normal memory is 0. An and-test against FMOD_MEMORY_NORMAL is
// never true, so code that filters by type has to handle that case by equality.
enum : FMOD_MEMORY_TYPE
{
    FMOD_MEMORY_NORMAL = 0,
    FMOD_MEMORY_STREAM_FILE = 1,
    FMOD_MEMORY_STREAM_DECODE = 2,
    FMOD_MEMORY_SAMPLEDATA = 4,
    FMOD_MEMORY_DSP_OUTPUTBUFFER = 8,
    // This needs the unsigned underlying type: with a signed int the constant would be a narrowing
    // conversion and would not compile.
    FMOD_MEMORY_ALL = 0xffffffff
};

typedef unsigned int FMOD_TIMEUNIT;
// Lengths and positions mean nothing without their unit. For 16-bit stereo at 44100 Hz, 500 ms is
// 22050 PCM frames and 88200 PCM bytes, since each frame holds two samples of two bytes. Zero is
// not a unit, so a zero-filled variable must be set before use.
enum : FMOD_TIMEUNIT
{
    FMOD_TIMEUNIT_MS = 0x1,
    FMOD_TIMEUNIT_PCM = 0x2,
    FMOD_TIMEUNIT_PCMBYTES = 0x4,
    FMOD_TIMEUNIT_RAWBYTES = 0x8
};

typedef int FMOD_OUTPUTTYPE;
enum : FMOD_OUTPUTTYPE
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_NOSOUND = 1,
    FMOD_OUTPUTTYPE_WAVWRITER = 2,
    FMOD_OUTPUTTYPE_NOSOUND_NRT = 3,
    FMOD_OUTPUTTYPE_WAVWRITER_NRT = 4
};

typedef int FMOD_DSP_RESAMPLER;
enum : FMOD_DSP_RESAMPLER
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0,
    FMOD_DSP_RESAMPLER_LINEAR = 1,
    FMOD_DSP_RESAMPLER_CUBIC = 2,
    FMOD_DSP_RESAMPLER_SPLINE = 3
};

typedef int FMOD_DSP_FFT_WINDOW;
enum : FMOD_DSP_FFT_WINDOW
{
    FMOD_DSP_FFT_WINDOW_RECT = 0,
    FMOD_DSP_FFT_WINDOW_TRIANGLE = 1,
    FMOD_DSP_FFT_WINDOW_HAMMING = 2,
    FMOD_DSP_FFT_WINDOW_HANNING = 3,
    FMOD_DSP_FFT_WINDOW_BLACKMAN = 4,
    FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS = 5,
    FMOD_DSP_FFT_WINDOW_MAX = 6
};

typedef int FMOD_DSP_TYPE;
// The built-in effect types the engine creates by type.
enum : FMOD_DSP_TYPE
{
    // The kEffect constants in Effects.h are defined from these six, so a number changed here
    // changes there too. The numbers have gaps and cannot serve as dense array indices.
    FMOD_DSP_TYPE_LOWPASS = 3,
    FMOD_DSP_TYPE_HIGHPASS = 5,
    FMOD_DSP_TYPE_ECHO = 6,
    FMOD_DSP_TYPE_DISTORTION = 8,
    FMOD_DSP_TYPE_CHORUS = 12,
    FMOD_DSP_TYPE_SFXREVERB = 17,
};
typedef int FMOD_SOUND_TYPE;
enum : FMOD_SOUND_TYPE
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_AIFF = 2,
    FMOD_SOUND_TYPE_FSB = 8,
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_USER = 19,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21
};

typedef int FMOD_OPENSTATE;
// The order is not a progress scale: ready is 0 and error lies between loading and connecting.
// Compare with a named state, not with less-than.
enum : FMOD_OPENSTATE
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
    FMOD_OPENSTATE_CONNECTING = 3
};

// Opaque C-side names of the kit objects, as callbacks receive them.
typedef struct FMOD_SYSTEM FMOD_SYSTEM;
// These structs are incomplete types, so only pointers to them can be used. They are unrelated to
// the namespace FMOD classes as far as the compiler knows, which means a callback must cast, for
// example FMOD_CHANNEL* to FMOD::Channel*, before calling methods.
typedef struct FMOD_SOUND FMOD_SOUND;
typedef struct FMOD_CHANNEL FMOD_CHANNEL;
typedef struct FMOD_CHANNELGROUP FMOD_CHANNELGROUP;
typedef struct FMOD_DSP FMOD_DSP;
typedef struct FMOD_DSPCONNECTION FMOD_DSPCONNECTION;

struct FMOD_VECTOR
{
    float x, y, z;
};

// The three memory callbacks carry no user pointer, so an allocator's own state has to be
// reachable some other way, such as through a global. The set must agree among itself: free and
// realloc receive blocks that alloc returned.
typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type);

// Open reports the file size and hands back two opaque pointers through handle and userdata;
// close, read and seek take them again as their own arguments.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
// The count and the result travel separately, so a short read can be told from a full one: asking
// for 4096 bytes with 1000 left sets *bytesread to 1000.
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
// The position is an unsigned 32-bit byte offset from the start of the file, so it cannot express
// a backward relative move or an offset of 4 GiB or more.
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREADCALLBACK)(void* info, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCELCALLBACK)(void* handle, void* userdata);

// No user pointer is passed; a handler finds its own context by casting the handle and calling
// getUserData on it.
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);

typedef FMOD_RESULT (*FMOD_SOUND_NONBLOCKCALLBACK)(FMOD_SOUND* sound, FMOD_RESULT result);
// datalen counts bytes, not frames: 1024 frames of stereo float are 1024 * 2 * 4 = 8192 bytes.
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD_SOUND* sound, void* data, unsigned int datalen);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);

// The fields have no default initialisers, so a local record starts with indeterminate values.
// Zero-initialise it, then set cbsize and the fields the sound needs.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;
    unsigned int length;
    unsigned int fileoffset;
    int numchannels;
    int defaultfrequency;
    FMOD_SOUND_FORMAT format;
    unsigned int decodebuffersize;
    int initialsubsound;
    int numsubsounds;
    // A bare pointer with its length in the next field; set both together.
    int* inclusionlist;
    int inclusionlistnum;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    FMOD_SOUND_NONBLOCKCALLBACK nonblockcallback;
    const char* dlsname;
    const char* encryptionkey;
    int maxpolyphony;
    void* userdata;
    FMOD_SOUND_TYPE suggestedsoundtype;
    // These four have the same signatures as the synchronous callbacks of System::setFileSystem,
    // so one set of functions can serve a single sound or the whole system.
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    int speakermap;
    void* initialsoundgroup;
    // Read together with the unit in the next field; a zero-filled record names no unit, so set
    // both when a start position is wanted.
    unsigned int initialseekposition;
    FMOD_TIMEUNIT initialseekpostype;
    int ignoresetfilesystem;
    int cddaforceaspi;
    unsigned int audioqueuepolicy;
    unsigned int minmidigranularity;
    int nonblockthreadid;
    int reserved[4];
};
// The size assumes 8-byte pointers: the last field ends at byte 212 and padding rounds the record
// up to 216. One more int at the end would fit into that padding and still pass, so the check does
// not catch every layout change.
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216, "callers pass cbsize 216");

// The fields mix int and float and their order differs from the ReverbParameter indices: RoomLF
// follows RoomHF here but has index 12 there. Values must be carried over by name, not by a loop.
// Some fields, such as DecayLFRatio and the modulation pair, have no matching index at all.
struct FMOD_REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    // Levels in this record are in millibels, hundredths of a decibel. By the formula of
    // MillibelGain, -2000 gives a gain of 10^-1 = 0.1, and -10000 gives exactly 0.
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    // A factor on DecayTime at high frequencies: a decay of 2.0 s with ratio 0.5 makes the highs
    // die away in 1.0 s.
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};
// Twenty 4-byte fields with no pointers and no padding, so the size is the same in 32-bit and
// 64-bit builds.
static_assert(sizeof(FMOD_REVERB_PROPERTIES) == 80, "80-byte reverb record");

struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    // Typed with the C-side name, so an FMOD::DSP* needs a cast to be stored here.
    FMOD_DSP* ConnectionPoint;
};

// Declared ahead of its definition because the callback types below take a pointer to it.
struct FMOD_DSP_STATE;
typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* dsp_state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* dsp_state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* dsp_state);
// The buffers are interleaved and length counts frames, so each holds length times its own channel
// count. With length 1024, 2 channels in and 6 out, inbuffer has 2048 floats and outbuffer 6144;
// using one count for both would overrun or leave gaps.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* dsp_state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* dsp_state, unsigned int pos);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* dsp_state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* dsp_state, int index, float* value, char* valuestr);
typedef FMOD_RESULT (*FMOD_DSP_DIALOGCALLBACK)(FMOD_DSP_STATE* dsp_state, void* hwnd, int show);

// One table entry per parameter; its position in the table is the index that setParameter and
// getParameter take.
struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    // Room for 15 characters and the terminator; the same goes for label. The longer description
    // is only pointed to, so its text must outlive the record's use.
    char name[16];
    char label[16];
    const char* description;
};

struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels;  // 0: any channel count
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    // Must point to at least numparameters entries; the count in the field above is the sole bound
    // for walking the table.
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    FMOD_DSP_DIALOGCALLBACK config;
    int configwidth;
    int configheight;
    void* userdata;
};

// Passed to every unit callback. The callbacks are plain functions shared by all units of a
// description, so per-unit state belongs in plugindata, not in static variables, or two units
// would disturb each other.
struct FMOD_DSP_STATE
{
    FMOD_DSP* instance;
    void* plugindata;
    unsigned short speakermask;
};

// poollen is a signed int, so a single pool can be at most 2147483647 bytes. memtypeflags takes a
// combination of the FMOD_MEMORY_TYPE bits.
FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                                   FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree,
                                   FMOD_MEMORY_TYPE memtypeflags);

/// The text of a result code; codes outside the table answer null.
const char* FMOD_ErrorString(FMOD_RESULT result);

namespace FMOD
{
// Declared up front because the classes name one another in their signatures, as System does with
// ChannelGroup and DSP.
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;

FMOD_RESULT System_Create(System** system);
FMOD_RESULT Memory_GetStats(int* currentalloced, int* maxalloced, bool blocking = true);
FMOD_RESULT Debug_SetLevel(unsigned int level);

// Every kit object is a handle: the class has no data and its address encodes
// the object's table slot and generation.
class System
{
public:
    // Call methods only through the pointer the kit handed out. Copying the object, as in System s
    // = *p, yields a new address that does not encode a slot, and delete must never be used on a
    // handle; release is the way to end one.
    FMOD_RESULT release();
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    FMOD_RESULT close();
    FMOD_RESULT update();

    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, void* guid);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    // The two values multiply into the output latency: 4 buffers of 1024 frames are 4096 frames,
    // about 85 ms at 48000 Hz. Smaller values react faster but leave less time to mix each block.
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                                  FMOD_DSP_RESAMPLER resamplemethod, int bits = 0);
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                  FMOD_DSP_RESAMPLER* resamplemethod, int* bits);
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT getSoftwareChannels(int* numsoftwarechannels);
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);
    FMOD_RESULT getStreamBufferSize(unsigned int* filebuffersize, FMOD_TIMEUNIT* filebuffersizetype);
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread,
                              FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK userasyncread,
                              FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel, int blockalign);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    FMOD_RESULT set3DNumListeners(int numlisteners);
    FMOD_RESULT get3DNumListeners(int* numlisteners);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward,
                                        const FMOD_VECTOR* up);
    FMOD_RESULT get3DListenerAttributes(int listener, FMOD_VECTOR* pos, FMOD_VECTOR* vel, FMOD_VECTOR* forward, FMOD_VECTOR* up);
    FMOD_RESULT getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    // The clock is one 64-bit sample count split in two: hi = 1, lo = 0 means 4294967296. Combine
    // both halves before adding or comparing, or the carry out of lo is lost.
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT getChannelsPlaying(int* channels);

    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT createReverb(Reverb** reverb);
    // Passing paused as true lets the caller set volume, position or group on the returned channel
    // before any of it is heard, then unpause it.
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    // The mode decides what the first argument is: a name, or with FMOD_OPENMEMORY a block of
    // data. A raw block carries no size, so exinfo->length must supply it.
    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);

    // Recording: a record driver writes mono frames at the sound's rate into
    // a user sample, from its start (wrapping when looping, else ending at its end).
    FMOD_RESULT getRecordNumDrivers(int* numdrivers);
    FMOD_RESULT getRecordDriverInfo(int id, char* name, int namelen, void* guid);
    FMOD_RESULT getRecordDriverCaps(int id, FMOD_CAPS* caps, int* minfrequency, int* maxfrequency);
    FMOD_RESULT recordStart(int id, Sound* sound, bool loop);
    FMOD_RESULT recordStop(int id);
    /// The frame the recording writes next.
    FMOD_RESULT getRecordPosition(int id, unsigned int* position);
    FMOD_RESULT isRecording(int id, bool* recording);

    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPitch(float pitch);
    FMOD_RESULT getPitch(float* pitch);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setAudibilityFactor(float factor);
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT getNumGroups(int* numgroups);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT getNumChannels(int* numchannels);
    FMOD_RESULT getChannel(int index, Channel** channel);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getName(char* name, int namelen);
    FMOD_RESULT getWaveData(float* wavearray, int numvalues, int channeloffset);
    // The values split the range from 0 to half the output rate evenly: 512 values at 48000 Hz are
    // about 47 Hz each. The window trades sharpness of peaks against leakage into neighbouring
    // values.
    FMOD_RESULT getSpectrum(float* spectrumarray, int numvalues, int channeloffset, FMOD_DSP_FFT_WINDOW windowtype);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
};

class Channel
{
public:
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT stop();
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT getAudibility(float* audibility);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    // A playback rate in Hz, not a pitch factor: a 44100 Hz sound set to 22050 plays at half
    // speed, an octave lower.
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    // Lower numbers matter more: 0 is the most important and 256 the least.
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT getCurrentDSP(DSP** dsp);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT get3DPanLevel(float* level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT get3DSpread(float* angle);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT get3DDopplerLevel(float* level);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT get3DConeSettings(float* insideconeangle, float* outsideconeangle, float* outsidevolume);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop);
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    // Start and end each have their own unit, so a caller may mix them, but must not assume that
    // one unit covers both.
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype);
    // Two regions are returned because a range may wrap past the end: in 1000 bytes, offset 900
    // with length 300 gives 100 bytes at ptr1 and 200 at ptr2 from the start. Fill both and pass
    // the same pointers and lengths to unlock.
    FMOD_RESULT lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1, unsigned int* len2);
    FMOD_RESULT unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2);
    FMOD_RESULT getMemoryInfo(unsigned int memorybits, unsigned int event_memorybits, unsigned int* memoryused, void* memoryused_details);
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    FMOD_RESULT getMusicNumChannels(int* numchannels);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
};

class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    // Signal flows from target into this unit, so the call is made on the receiver. The returned
    // connection is the handle for setting that one link's level.
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection);
    FMOD_RESULT disconnectFrom(DSP* target);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    FMOD_RESULT remove();
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getNumOutputs(int* numoutputs);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT reset();
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getNumParameters(int* numparams);
    // Only description comes with a length. The parameter record stores name and label in
    // 16-character arrays, so give each of those buffers at least 16 characters.
    FMOD_RESULT getParameterInfo(int index, char* name, char* label, char* description, int descriptionlen, float* min, float* max);
    // The name has no length argument either; the description record holds up to 32 characters
    // including the terminator.
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT getCPUUsage(float* usage);
};

class DSPConnection
{
public:
    FMOD_RESULT getInput(DSP** input);
    FMOD_RESULT getOutput(DSP** output);
    // The level belongs to the link, not to either unit, so one unit can feed two others at
    // different levels.
    FMOD_RESULT setMix(float volume);
    FMOD_RESULT getMix(float* volume);
};

// A 3D reverb: a place in the world with its own reverb properties, morphed
// into the global reverb by the listener's distance.
class Reverb
{
public:
    FMOD_RESULT release();
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    // Takes the same record layout as the rest of the reverb interface, so its levels are in
    // millibels here too.
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
};
}

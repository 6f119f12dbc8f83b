// Our stand-in headset runtime (see README.md): the "ovrp_" entry points the
// headset device resolves, a fake headset that follows a track file, and test
// controls that record every call and switch the runtime's answers.
//
// Build variants leave entry points out (for the loading tests):
//   OVRP_STANDIN_NO_STATUS2        no "ovrp_GetStatus2"
//   OVRP_STANDIN_NO_STATUS         neither "ovrp_GetStatus2" nor "ovrp_GetStatus"
//   OVRP_STANDIN_NO_ENDEYE_GETCAPS no "ovrp_EndEye" and no "ovrp_GetCaps"

#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

// C linkage keeps the names unmangled and default visibility exports them, so a lookup by name
// finds them even in a build that hides symbols.
#define OVRP_EXPORT extern "C" __attribute__((visibility("default")))

// The records the entry points return, under the runtime's own names: the
// device calls "ovrp_GetEyePose" and "ovrp_GetEyeFrustum" through these types.
namespace OVR
{
/// Orientation (x, y, z, w) then position (x, y, z).
struct ovrpPosef
{
    // Seven floats returned by value, so size and order must match the caller's own record.
    float orientation[4];
    float position[3];
};
/// Near, far, then the horizontal and the vertical field of view in radians.
struct ovrpFrustumf
{
    float values[4];
};
}

namespace
{
typedef OVR::ovrpPosef StandInPose;
typedef OVR::ovrpFrustumf StandInFrustum;

typedef void (*StandInLogCallback)(int level, const char* message);

struct TrackKey
{
    // Keys may fall between whole frames. ReadTrack keeps these values strictly rising, which the
    // interpolation relies on.
    double frame;
    double position[3];
    double yaw, pitch, roll;  // degrees
};

#if !defined(OVRP_STANDIN_NO_STATUS)
const unsigned kStatusInitialized = 32;
const unsigned kStatusPresent = 64;
const unsigned kStatusFocus = 256;
const unsigned kStatusQuit = 512;
// The older status call folds focus and quit into this one bit; initialized and present use the
// same bits in both calls.
const unsigned kOlderStatusFocusOrQuit = 1;
#endif
// Half the distance between the eyes, which are therefore 0.064 apart.
const float kEyeOffset = 0.032f;
const double kPi = 3.14159265358979323846;

struct StandInState
{
    // Taken by Record, ovrpstandin_Reset and ovrpstandin_CopyCalls, the functions that touch the
    // call list.
    std::mutex lock;
    std::vector<std::string> calls;
    bool initialized = false;
    bool fakeHeadset = false;
    // Set once the command line has been examined, whether or not a headset was found, so the work
    // is not repeated until a reset.
    bool trackRead = false;
    std::vector<TrackKey> track;
    int present = -1;  // -1: as the fake headset says
    bool focus = true;
    bool quit = false;
    bool refuseCaps = false;
    bool failInitialize = false;
    int bufferCount = 2;
    int eyeWidth = 640;
    int eyeHeight = 480;
    unsigned caps = 0;
    float floats[32] = {};
    // Overrides are kept apart from eyePoses, so ovrp_Update cannot overwrite them; they hold
    // until a reset.
    bool poseOverride[2] = {false, false};
    StandInPose overridePose[2] = {};
    bool frustumOverride = false;
    StandInFrustum overrideFrustum = {};
    // Identity orientation with the left eye at index 0; these poses stay in force when there is
    // no track.
    StandInPose eyePoses[2] = {{{0, 0, 0, 1}, {-kEyeOffset, 0, 0}}, {{0, 0, 0, 1}, {kEyeOffset, 0, 0}}};
    int nativeObject = 0;
};

StandInState& State()
{
    static StandInState state;
    return state;
}

// Takes the lock itself, and the mutex is not recursive, so do not call it with the lock held. The
// line is built first to keep the locked part short.
void Record(const char* name, const std::string& arguments = std::string())
{
    StandInState& state = State();
    std::ostringstream line;
    line << name << "(" << arguments << ") thread " << (unsigned long long)pthread_self();
    std::lock_guard<std::mutex> guard(state.lock);
    state.calls.push_back(line.str());
}

std::string Arguments(std::initializer_list<double> values)
{
    std::ostringstream text;
    bool first = true;
    for (double value : values)
    {
        // The values 1 and 0.5 become "1, 0.5". The 1e15 bound below keeps the cast to an integer
        // in range and sends infinities to the plain output.
        text << (first ? "" : ", ");
        // Whole numbers (frame indices, eyes, bits) in full, others as floats.
        if (value == std::floor(value) && std::fabs(value) < 1e15)
            text << (long long)value;
        else
            text << value;
        first = false;
    }
    return text.str();
}

/// The track file named after "-vrfakehmd" on the process's command line.
std::string FakeHeadsetTrackPath(bool& found)
{
    found = false;
    // On Linux this file holds the arguments of the running process, so the library finds the
    // option without the host passing it on.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Each argument ends with a zero byte, the last one included, so no word is left over
        // after the loop.
        if (all[i] == '\0')
        {
            words.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    for (size_t i = 0; i < words.size(); ++i)
    {
        if (words[i] == "-vrfakehmd")
        {
            found = true;
            // If the option is the last word, found is true and the path is empty: the headset is
            // present but has no track to follow.
            return i + 1 < words.size() ? words[i + 1] : std::string();
        }
    }
    return std::string();
}

/// Lines "frame x y z yaw pitch roll"; others (comments, damage) are skipped.
std::vector<TrackKey> ReadTrack(const std::string& path)
{
    std::vector<TrackKey> keys;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream words(line);
        TrackKey key;
        // A line needs seven leading numbers; text after them is ignored.
        if (!(words >> key.frame >> key.position[0] >> key.position[1] >> key.position[2] >> key.yaw >> key.pitch >>
              key.roll))
            continue;
        // Frames must rise strictly, or the interpolation could divide by zero. Frames 0, 10, 10,
        // 5, 20 keep 0, 10 and 20, so the first of two equal keys wins.
        if (!std::isfinite(key.frame) || (!keys.empty() && key.frame <= keys.back().frame))
            continue;
        keys.push_back(key);
    }
    return keys;
}

void EnsureFakeHeadset(StandInState& state)
{
    // Must run before fakeHeadset or track is used. The entry points that need them call it, so
    // the headset is found whichever of them comes first.
    if (state.trackRead)
        return;
    state.trackRead = true;
    bool found = false;
    const std::string path = FakeHeadsetTrackPath(found);
    state.fakeHeadset = found;
    if (found)
        state.track = ReadTrack(path);
}

#if !defined(OVRP_STANDIN_NO_STATUS)
bool HeadsetPresent(StandInState& state)
{
    EnsureFakeHeadset(state);
    // A value set by a test wins: 0 is absent and a positive number present. A negative one falls
    // back to the command line.
    return state.present >= 0 ? state.present != 0 : state.fakeHeadset;
}
#endif

/// Multiplies quaternions (x, y, z, w): a then b applied to a vector is a * b.
void Multiply(const double a[4], const double b[4], double out[4])
{
    // out must not be the same array as a or b, since their elements are still read after out[0]
    // is written.
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

void Rotate(const double q[4], const double v[3], double out[3])
{
    const double p[4] = {v[0], v[1], v[2], 0.0};
    const double conjugate[4] = {-q[0], -q[1], -q[2], q[3]};
    double t[4], r[4];
    // Computes q * v * conjugate(q), which is a pure rotation only for a unit quaternion. A yaw of
    // 90 degrees takes (0.032, 0, 0) to (0, 0, -0.032).
    Multiply(q, p, t);
    Multiply(t, conjugate, r);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

/// The engine's Euler order: roll about z, then pitch about x, then yaw about y.
void EulerToQuaternion(double yaw, double pitch, double roll, double out[4])
{
    const double toRadians = kPi / 180.0;
    // Quaternions hold half the angle: a yaw of 90 gives sin 45 and cos 45, that is (0, 0.7071, 0,
    // 0.7071).
    const double y[4] = {0.0, std::sin(yaw * toRadians * 0.5), 0.0, std::cos(yaw * toRadians * 0.5)};
    const double x[4] = {std::sin(pitch * toRadians * 0.5), 0.0, 0.0, std::cos(pitch * toRadians * 0.5)};
    const double z[4] = {0.0, 0.0, std::sin(roll * toRadians * 0.5), std::cos(roll * toRadians * 0.5)};
    double yx[4];
    // The rightmost factor acts first on a vector, so the product has to be built as yaw, pitch,
    // roll to apply roll first.
    Multiply(y, x, yx);
    Multiply(yx, z, out);
}

/// The eye poses of the head at the track's frame, in the runtime's handedness.
void UpdateEyePoses(StandInState& state, unsigned frameIndex)
{
    // Without a headset or keys the poses stay as they are.
    if (!state.fakeHeadset || state.track.empty())
        return;
    const double frame = (double)frameIndex;
    TrackKey key = state.track.front();
    // Frames past the last key hold it, and frames up to the first hold the first, which key
    // already contains. A track with a single key is a fixed pose.
    if (frame >= state.track.back().frame)
        key = state.track.back();
    else if (frame > state.track.front().frame)
    {
        for (size_t i = 1; i < state.track.size(); ++i)
        {
            const TrackKey& a = state.track[i - 1];
            const TrackKey& b = state.track[i];
            // Stops at the first key at or after the frame. The tests above put the frame strictly
            // between the ends, so such a key exists.
            if (frame > b.frame)
                continue;
            // The share of the way from a to b: for keys at 10 and 20, frame 15 gives 0.5, and an
            // x going from 1 to 3 becomes 2.
            const double t = (frame - a.frame) / (b.frame - a.frame);
            key.frame = frame;
            for (int c = 0; c < 3; ++c)
                key.position[c] = a.position[c] + (b.position[c] - a.position[c]) * t;
            // Angles are blended as plain numbers, not along the shorter arc: 350 to 370 turns 20
            // degrees forward, while 350 to 10 turns 340 back.
            key.yaw = a.yaw + (b.yaw - a.yaw) * t;
            key.pitch = a.pitch + (b.pitch - a.pitch) * t;
            key.roll = a.roll + (b.roll - a.roll) * t;
            break;
        }
    }
    double rotation[4];
    EulerToQuaternion(key.yaw, key.pitch, key.roll, rotation);
    for (int eye = 0; eye < 2; ++eye)
    {
        const double offset[3] = {eye == 0 ? -kEyeOffset : kEyeOffset, 0.0, 0.0};
        double turned[3];
        // The offset turns with the head, so the eyes stay on either side of it whatever way it
        // faces.
        Rotate(rotation, offset, turned);
        StandInPose& pose = state.eyePoses[eye];
        // Engine (x, y, z) is (x, y, -z) here; a rotation (x, y, z, w) is (-x, -y, z, w).
        pose.position[0] = (float)(key.position[0] + turned[0]);
        pose.position[1] = (float)(key.position[1] + turned[1]);
        pose.position[2] = (float)-(key.position[2] + turned[2]);
        pose.orientation[0] = (float)-rotation[0];
        pose.orientation[1] = (float)-rotation[1];
        pose.orientation[2] = (float)rotation[2];
        pose.orientation[3] = (float)rotation[3];
    }
}

#if !defined(OVRP_STANDIN_NO_STATUS)
unsigned StatusWord(StandInState& state)
{
    unsigned status = 0;
    if (state.initialized)
        status |= kStatusInitialized;
    // May read the command line and the track, so a status query works before any other entry
    // point has been called.
    if (HeadsetPresent(state))
        status |= kStatusPresent;
    if (state.focus)
        status |= kStatusFocus;
    if (state.quit)
        status |= kStatusQuit;
    return status;
}
#endif
} // namespace

// The runtime's entry points.

OVRP_EXPORT int ovrp_Initialize(int renderAPI, StandInLogCallback log)
{
    Record("ovrp_Initialize", Arguments({(double)renderAPI}));
    StandInState& state = State();
    // The call is already recorded at this point. A forced failure leaves initialized as it was
    // and does not reach the log callback.
    if (state.failInitialize)
        return 0;
    state.initialized = true;
    if (log != nullptr)
        log(0, "Stand-in HMD runtime initialised");
    return 1;
}

OVRP_EXPORT void ovrp_Shutdown()
{
    Record("ovrp_Shutdown");
    // Clears just this flag; the track, caps, floats and overrides outlast a shutdown.
    State().initialized = false;
}

OVRP_EXPORT int ovrp_PreInitialize()
{
    Record("ovrp_PreInitialize");
    EnsureFakeHeadset(State());
    return 1;
}

OVRP_EXPORT int ovrp_SetupDistortionWindow()
{
    Record("ovrp_SetupDistortionWindow");
    return State().initialized ? 1 : 0;
}

OVRP_EXPORT void ovrp_DestroyDistortionWindow()
{
    Record("ovrp_DestroyDistortionWindow");
}

OVRP_EXPORT int ovrp_RecreateEyeTexture(int eye, int buffer, void*, int width, int height, int samples, int sRGB,
                                        void*)
{
    // The two unnamed pointers are ignored and left out of the record.
    Record("ovrp_RecreateEyeTexture",
           Arguments({(double)eye, (double)buffer, (double)width, (double)height, (double)samples, (double)sRGB}));
    // The engine keeps its own storage for every eye texture.
    return 0;
}

OVRP_EXPORT void ovrp_ReleaseEyeTexture(int eye, int buffer)
{
    Record("ovrp_ReleaseEyeTexture", Arguments({(double)eye, (double)buffer}));
}

OVRP_EXPORT StandInPose ovrp_GetEyePose(int eye)
{
    StandInState& state = State();
    // Eye 0 is the left one; any other number is taken as the right.
    const int index = eye != 0 ? 1 : 0;
    return state.poseOverride[index] ? state.overridePose[index] : state.eyePoses[index];
}

OVRP_EXPORT StandInFrustum ovrp_GetEyeFrustum(int)
{
    StandInState& state = State();
    if (state.frustumOverride)
        return state.overrideFrustum;
    const double fovY = 60.0 * kPi / 180.0;
    // Widens the vertical angle to a 4:3 picture: tan 30 is 0.577, times 4/3 is 0.770, which gives
    // about 75 degrees across. A changed eye texture size does not alter it.
    const double fovX = 2.0 * std::atan(std::tan(fovY * 0.5) * 4.0 / 3.0);
    return StandInFrustum{{0.1f, 1000.0f, (float)fovX, (float)fovY}};
}

OVRP_EXPORT uint64_t ovrp_GetEyeTextureSize(int)
{
    StandInState& state = State();
    // Width goes in the low half and height in the high half: 640 by 480 is 0x000001E000000280.
    // The casts through 32 bits keep a negative width from spilling into the height.
    return (uint64_t)(uint32_t)state.eyeWidth | ((uint64_t)(uint32_t)state.eyeHeight << 32);
}

OVRP_EXPORT void* ovrp_GetNativePointer()
{
    // Gives callers a non-null address that stays the same while the library is loaded.
    return &State().nativeObject;
}

OVRP_EXPORT int ovrp_GetBufferCount()
{
    return State().bufferCount;
}

OVRP_EXPORT void ovrp_Update(unsigned frameIndex)
{
    Record("ovrp_Update", Arguments({(double)frameIndex}));
    StandInState& state = State();
    // The track has to be loaded first, or the pose update would see no headset and return. The
    // pose depends on the frame index alone, so repeating an index repeats the pose.
    EnsureFakeHeadset(state);
    UpdateEyePoses(state, frameIndex);
}

OVRP_EXPORT void ovrp_BeginFrame(unsigned frameIndex)
{
    Record("ovrp_BeginFrame", Arguments({(double)frameIndex}));
}

#ifndef OVRP_STANDIN_NO_ENDEYE_GETCAPS
OVRP_EXPORT void ovrp_EndEye(int eye)
{
    Record("ovrp_EndEye", Arguments({(double)eye}));
}
#endif

OVRP_EXPORT void ovrp_EndFrame(unsigned frameIndex)
{
    Record("ovrp_EndFrame", Arguments({(double)frameIndex}));
}

OVRP_EXPORT const char* ovrp_GetString(int key)
{
    // Both results are string literals, so the caller must not free them.
    return key == 1 ? "Stand-in HMD" : "";
}

OVRP_EXPORT float ovrp_GetFloat(int key)
{
    return key >= 0 && key < 32 ? State().floats[key] : 0.0f;
}

OVRP_EXPORT void ovrp_SetFloat(int key, float value)
{
    // Recorded before the range check, so a key outside 0 to 31 shows up among the calls although
    // nothing is stored.
    Record("ovrp_SetFloat", Arguments({(double)key, (double)value}));
    if (key >= 0 && key < 32)
        State().floats[key] = value;
}

#ifndef OVRP_STANDIN_NO_ENDEYE_GETCAPS
OVRP_EXPORT unsigned ovrp_GetCaps()
{
    return State().caps;
}
#endif

OVRP_EXPORT int ovrp_SetCaps(unsigned caps)
{
    Record("ovrp_SetCaps", Arguments({(double)caps}));
    StandInState& state = State();
    // A refused request is still recorded and leaves the earlier caps in place; an accepted one
    // replaces them whole.
    if (state.refuseCaps)
        return 0;
    state.caps = caps;
    return 1;
}

#if !defined(OVRP_STANDIN_NO_STATUS)
OVRP_EXPORT unsigned ovrp_GetStatus()
{
    StandInState& state = State();
    // Keeps the two bits shared with the newer call. Initialized, with a headset and focus, this
    // gives 32 + 64 + 1 = 97.
    unsigned status = StatusWord(state) & (kStatusInitialized | kStatusPresent);
    if (state.focus || state.quit)
        status |= kOlderStatusFocusOrQuit;
    return status;
}
#endif

#if !defined(OVRP_STANDIN_NO_STATUS) && !defined(OVRP_STANDIN_NO_STATUS2)
OVRP_EXPORT int ovrp_GetStatus2(unsigned mask)
{
    // One matching bit is enough: a mask of 96 answers 1 when initialized is set and the headset
    // is absent.
    return (StatusWord(State()) & mask) != 0 ? 1 : 0;
}
#endif

OVRP_EXPORT void ovrp_RecenterPose()
{
    // Leaves a trace for tests; the eye poses do not change.
    Record("ovrp_RecenterPose");
}

OVRP_EXPORT int ovrp_GetAdapterId()
{
    return 0;
}

// Test controls.

/// Forgets every call and switch; the fake headset's track is read again.
OVRP_EXPORT void ovrpstandin_Reset()
{
    StandInState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.calls.clear();
    state.initialized = false;
    // Makes the next use read the command line and the track file afresh, so an edited track takes
    // effect.
    state.trackRead = false;
    state.fakeHeadset = false;
    state.track.clear();
    state.present = -1;
    state.focus = true;
    state.quit = false;
    state.refuseCaps = false;
    state.failInitialize = false;
    state.bufferCount = 2;
    state.eyeWidth = 640;
    state.eyeHeight = 480;
    state.caps = 0;
    std::memset(state.floats, 0, sizeof(state.floats));
    // Clearing the flags is enough; the stored override values are not used while these are false.
    state.poseOverride[0] = state.poseOverride[1] = false;
    state.frustumOverride = false;
    state.eyePoses[0] = StandInPose{{0, 0, 0, 1}, {-kEyeOffset, 0, 0}};
    state.eyePoses[1] = StandInPose{{0, 0, 0, 1}, {kEyeOffset, 0, 0}};
}

/// Every call since the last reset, one a line: "name(arguments) thread <id>".
OVRP_EXPORT int ovrpstandin_CopyCalls(char* buffer, int size)
{
    StandInState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::string all;
    for (const std::string& call : state.calls)
        all += call + "\n";
    if (buffer != nullptr && size > 0)
    {
        // Leaves room for the terminator: with size 10 and 30 characters of text, 9 are copied and
        // 31 is returned.
        const size_t copied = all.size() < (size_t)size - 1 ? all.size() : (size_t)size - 1;
        std::memcpy(buffer, all.data(), copied);
        buffer[copied] = '\0';
    }
    // The size the full text needs, terminator included. Calling first with a null buffer gives
    // the size to allocate.
    return (int)all.size() + 1;
}

OVRP_EXPORT void ovrpstandin_SetPresent(int present) { State().present = present; }
OVRP_EXPORT void ovrpstandin_SetFocus(int focus) { State().focus = focus != 0; }
OVRP_EXPORT void ovrpstandin_SetQuit(int quit) { State().quit = quit != 0; }
OVRP_EXPORT void ovrpstandin_SetRefuseCaps(int refuse) { State().refuseCaps = refuse != 0; }
OVRP_EXPORT void ovrpstandin_SetFailInitialize(int fail) { State().failInitialize = fail != 0; }
OVRP_EXPORT void ovrpstandin_SetBufferCount(int count) { State().bufferCount = count; }
// Sets the caps directly, without a record and regardless of the refusal switch, as if the runtime
// had changed them itself.
OVRP_EXPORT void ovrpstandin_SetCaps(unsigned caps) { State().caps = caps; }
OVRP_EXPORT void ovrpstandin_SetEyeTextureSize(int width, int height)
{
    State().eyeWidth = width;
    State().eyeHeight = height;
}
/// Replaces an eye's pose (orientation x, y, z, w then position x, y, z), in the runtime's handedness.
OVRP_EXPORT void ovrpstandin_SetEyePose(int eye, const float* pose)
{
    StandInState& state = State();
    const int index = eye != 0 ? 1 : 0;
    state.poseOverride[index] = true;
    // pose must point to seven floats. They are returned as given, without the change of
    // handedness applied to track poses.
    std::memcpy(state.overridePose[index].orientation, pose, 4 * sizeof(float));
    std::memcpy(state.overridePose[index].position, pose + 4, 3 * sizeof(float));
}
/// Replaces the frustum (near, far, horizontal and vertical field of view in radians).
OVRP_EXPORT void ovrpstandin_SetFrustum(const float* frustum)
{
    StandInState& state = State();
    state.frustumOverride = true;
    // frustum must point to four floats; they replace the computed default for both eyes until a
    // reset.
    state.overrideFrustum = StandInFrustum{{frustum[0], frustum[1], frustum[2], frustum[3]}};
}

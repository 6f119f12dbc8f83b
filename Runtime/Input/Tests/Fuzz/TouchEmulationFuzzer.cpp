// Fuzz entry of the touch emulation: the bytes are a stream of pointer events
// (pointer ID, x, y, phase, timestamp, time unit; 29 bytes each, the values
// taken as they come) and frame boundaries (a record whose first byte is
// 0xFF). Properties: no crash or hang; at most 32 live touches; the finger
// IDs of live slots lie in 0 to 31 and are unique; every phase lies in 0 to 4.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Input/TouchPhaseEmulation.h"

namespace
{
const uint8_t kFrameMarker = 0xFF;
// The sum is 33: one lead byte, then 32 bytes of fields in the order in which the entry point
// reads them.
const size_t kEventSize = 1 + 4 + 4 + 4 + 4 + 8 + 8;

void CheckTouches(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "TouchEmulationFuzzer: property broken: %s\n", what);
        std::abort();
    }
}

// Copies with memcpy because the fields lie at unaligned offsets, and advances the caller's
// pointer past the value. It has no bounds check: the caller must know that enough bytes remain.
template<class T>
T ReadTouchField(const uint8_t*& at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return value;
}

void CheckSlots(const TouchPhaseEmulation& touches)
{
    // One bit per finger ID already met. Live fingers 0 and 3 give 1 + 8 = 9, and a second finger
    // 3 would find bit 8 set.
    uint32_t seen = 0;
    int live = 0;
    for (int i = 0; i < TouchPhaseEmulation::kMaxTouches; ++i)
    {
        const TouchImpl& slot = touches.GetSlot(i);
        CheckTouches(slot.phase >= 0 && slot.phase <= 4, "every phase lies in 0 to 4");
        if (!slot.IsLive())
            continue;
        ++live;
        // Must come before the shifts below, which are defined only for 0 to 31.
        CheckTouches(slot.fingerId >= 0 && slot.fingerId < 32, "finger IDs lie in 0 to 31");
        CheckTouches((seen & (1u << slot.fingerId)) == 0, "finger IDs are unique among live slots");
        seen |= 1u << slot.fingerId;
    }
    CheckTouches(live <= 32, "at most 32 live touches");
    Touch touch;
    // Walks the touches by index as a caller would, until GetTouch returns false.
    for (int i = 0; touches.GetTouch(i, touch); ++i)
        CheckTouches(touch.phase >= 0 && touch.phase <= 4, "every shown phase lies in 0 to 4");
}

/// One event record: the first byte (not the marker) is the pointer ID's
/// low byte, widened with the next four bytes.
void AppendTouchEvent(std::vector<uint8_t>& bytes, int32_t pointer, float x, float y, int32_t phase, int64_t timestamp,
                      int64_t unit)
{
    // The lead byte only has to differ from the frame marker; the entry point steps over it and
    // reads the pointer ID from the four bytes after it.
    bytes.push_back(0);
    const size_t at = bytes.size();
    // Resizing comes before taking the address, since growth may move the buffer. The offsets
    // below must stay in step with the reads in the entry point.
    bytes.resize(at + kEventSize - 1);
    uint8_t* out = &bytes[at];
    std::memcpy(out, &pointer, 4);
    std::memcpy(out + 4, &x, 4);
    std::memcpy(out + 8, &y, 4);
    std::memcpy(out + 12, &phase, 4);
    std::memcpy(out + 16, &timestamp, 8);
    std::memcpy(out + 24, &unit, 8);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    // A new object for each input, so no touch carries over from one run to the next.
    TouchPhaseEmulation touches(96.0f, false);
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    while (at < end)
    {
        if (*at == kFrameMarker)
        {
            ++at;
            touches.PreprocessTouches();
            // The slots are checked between the two halves of the frame as well as after them,
            // which shows which half broke a property.
            CheckSlots(touches);
            touches.PostprocessTouches();
            CheckSlots(touches);
            continue;
        }
        // A cut record at the end stops the run; this check is what keeps the field reads inside
        // the input.
        if (size_t(end - at) < kEventSize)
            break;
        ++at;
        const int32_t pointer = ReadTouchField<int32_t>(at);
        const float x = ReadTouchField<float>(at);
        const float y = ReadTouchField<float>(at);
        const int32_t phase = ReadTouchField<int32_t>(at);
        const int64_t timestamp = ReadTouchField<int64_t>(at);
        const int64_t unit = ReadTouchField<int64_t>(at);
        touches.AddTouchEvent(pointer, x, y, phase, timestamp, unit);
        CheckSlots(touches);
    }
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // Phase 0, then 3, then 0 again one unit to the right, each in its own frame with timestamps
    // 100 apart.
    std::vector<uint8_t> tap;
    AppendTouchEvent(tap, 0, 50, 50, 0, 1000, 1000);
    tap.push_back(kFrameMarker);
    AppendTouchEvent(tap, 0, 50, 50, 3, 1100, 1000);
    tap.push_back(kFrameMarker);
    AppendTouchEvent(tap, 0, 51, 50, 0, 1200, 1000);
    tap.push_back(kFrameMarker);
    FuzzEntrySupport::WriteSeed(folder, "double-tap", tap.data(), tap.size());

    std::vector<uint8_t> many;
    // 34 pointers are two more than the 32 touches that may be live, so the seed goes past the
    // limit within one frame.
    for (int pointer = 0; pointer < 34; ++pointer)
        AppendTouchEvent(many, pointer, float(pointer * 30), 10, 0, 5, 1000000000);
    many.push_back(kFrameMarker);
    // Pointers 3 and 5 began at x = 90 and x = 150, so these events continue existing touches: one
    // moves by 2 in y, the other gets phase 4 in place.
    AppendTouchEvent(many, 3, 90, 12, 1, 9, 1000000000);
    AppendTouchEvent(many, 5, 150, 10, 4, 9, 1000000000);
    many.push_back(kFrameMarker);
    // A second marker in a row runs a frame without any events.
    many.push_back(kFrameMarker);
    FuzzEntrySupport::WriteSeed(folder, "many-touches-and-a-cancel", many.data(), many.size());

    std::vector<uint8_t> odd;
    // Covers a negative pointer, phase 9, both timestamp extremes, a time unit of 0 and a NaN
    // position followed by a finite one for the same pointer.
    AppendTouchEvent(odd, -5, 1, 1, 0, 1, 1000);
    AppendTouchEvent(odd, 0, 1, 1, 9, 1, 1000);
    AppendTouchEvent(odd, 0, 1, 1, 0, INT64_MAX, 1);
    AppendTouchEvent(odd, 0, 1, 1, 0, INT64_MIN, 0);
    AppendTouchEvent(odd, 1, std::numeric_limits<float>::quiet_NaN(), 1, 0, 3, 1000);
    AppendTouchEvent(odd, 1, 2, 2, 1, 4, 1000);
    odd.push_back(kFrameMarker);
    // One byte that is not the marker: fewer than 33 remain, so the entry point stops there.
    odd.push_back(7);
    FuzzEntrySupport::WriteSeed(folder, "odd-values-and-a-cut-event", odd.data(), odd.size());
}

/*
 * Feeds touch events with explicit times into TouchPhaseEmulation and checks which phase, finger
 * and tap count each frame shows. AddTouchEvent changes the slots, PreprocessTouches opens a
 * frame, GetTouch lists what is visible and PostprocessTouches closes the frame and moves
 * held-back phases on. Each test creates its own instances, and time comes only from the
 * timestamps passed in, so the results do not depend on how fast the test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Input/TouchPhaseEmulation.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
// Every instance of the process shares the multi-tap radius of the first DPI:
// 100 DPI gives 15.7 pixels.
const float kTouchTestDPI = 100.0f;
// Passed as the number of timestamp units per second, so the times in these tests are plain
// microseconds.
const int64_t kMicroseconds = 1000000;

/// The touches the frame shows, as (finger, phase, tap count) triples.
struct SeenTouch
{
    int finger;
    int phase;
    int taps;
    // EXPECT_EQ on vectors of touches needs this comparison, and the stream operator below makes a
    // mismatch readable.
    bool operator==(const SeenTouch& other) const
    {
        return finger == other.finger && phase == other.phase && taps == other.taps;
    }
};

std::ostream& operator<<(std::ostream& out, const SeenTouch& touch)
{
    return out << "(finger " << touch.finger << ", phase " << touch.phase << ", taps " << touch.taps << ")";
}

// Runs one whole frame and returns what was visible in it. The touches have to be collected before
// PostprocessTouches, which already prepares the next frame and drops finished touches.
std::vector<SeenTouch> Frame(TouchPhaseEmulation& touches)
{
    touches.PreprocessTouches();
    std::vector<SeenTouch> seen;
    Touch touch;
    for (int i = 0; touches.GetTouch(i, touch); ++i)
        seen.push_back(SeenTouch{touch.fingerId, touch.phase, touch.tapCount});
    EXPECT_EQ(int(seen.size()), touches.GetTouchCount());
    touches.PostprocessTouches();
    return seen;
}

// The frame in between lets the began phase be seen, so the end is not held back. The ended phase
// is left for the next Frame of the caller.
void Tap(TouchPhaseEmulation& touches, int64_t beganMicroseconds, int64_t endedMicroseconds)
{
    touches.AddTouchEvent(0, 50, 50, kTouchBegan, beganMicroseconds, kMicroseconds);
    Frame(touches);
    touches.AddTouchEvent(0, 50, 50, kTouchEnded, endedMicroseconds, kMicroseconds);
}

TEST(TouchPhaseEmulation, RepeatedTapsCountWithinTheWindowAndReuseTheSlot)
{
    struct Case
    {
        int64_t gap;
        int secondTaps;
    };
    // The gap runs from the end of the first tap to the start of the second: 100000 microseconds
    // still count as a repeat, 200000 start again at 1. The second tap lies one pixel away, well
    // within the radius.
    for (const Case& c : {Case{100000, 2}, Case{200000, 1}})
    {
        TouchPhaseEmulation touches(kTouchTestDPI, false);
        Tap(touches, 1000000, 1050000);
        EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchEnded, 1}}), Frame(touches));
        touches.AddTouchEvent(0, 51, 50, kTouchBegan, 1050000 + c.gap, kMicroseconds);
        EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchBegan, c.secondTaps}}), Frame(touches)) << c.gap;
        EXPECT_TRUE(touches.GetSlot(0).IsLive());
        EXPECT_FALSE(touches.GetSlot(1).IsLive()) << "the first slot serves the second tap";
    }
}

TEST(TouchPhaseEmulation, AnEndInTheBeganFrameIsSeenInTheNextFrame)
{
    TouchPhaseEmulation touches(kTouchTestDPI, false);
    touches.AddTouchEvent(0, 10, 10, kTouchBegan, 1000, kMicroseconds);
    touches.AddTouchEvent(0, 10, 10, kTouchEnded, 2000, kMicroseconds);
    // A touch shows one phase per frame, so the end waits while the began phase is shown. The
    // third frame proves that the touch is then gone.
    EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchBegan, 1}}), Frame(touches));
    EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchEnded, 1}}), Frame(touches));
    EXPECT_EQ(std::vector<SeenTouch>(), Frame(touches));
    EXPECT_EQ(0, touches.GetActiveTouchCount());
}

TEST(TouchPhaseEmulation, OneCancelEndsEveryOtherTouchInTheNextFrame)
{
    TouchPhaseEmulation touches(kTouchTestDPI, false);
    for (int pointer = 0; pointer < 3; ++pointer)
        touches.AddTouchEvent(pointer, 100.0f * pointer, 0, kTouchBegan, 1000, kMicroseconds);
    Frame(touches);
    touches.AddTouchEvent(1, 100, 0, kTouchCanceled, 2000, kMicroseconds);
    EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchStationary, 1}, {1, kTouchCanceled, 1}, {2, kTouchStationary, 1}}),
              Frame(touches));
    // The canceled touch itself has left by now, and the two others follow one frame after it.
    EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchCanceled, 1}, {2, kTouchCanceled, 1}}), Frame(touches));
}

TEST(TouchPhaseEmulation, SmallMovesStayStationaryButMoveThePosition)
{
    TouchPhaseEmulation touches(kTouchTestDPI, false);
    touches.AddTouchEvent(0, 10, 10, kTouchBegan, 1000, kMicroseconds);
    Frame(touches);
    touches.AddTouchEvent(0, 10.3f, 10, kTouchMoved, 21000, kMicroseconds);
    Touch touch;
    // GetTouch is called before the frame is opened, so it shows what the event alone has done to
    // the slot.
    ASSERT_TRUE(touches.GetTouch(0, touch));
    EXPECT_EQ(kTouchStationary, touch.phase);
    EXPECT_FLOAT_EQ(10.3f, touch.position.x);
    EXPECT_NEAR(0.3f, touch.positionDelta.x, 1e-5f);
    // The time between the events is 21000 - 1000 = 20000 microseconds, or 0.02 seconds. The raw
    // position stays where the touch began.
    EXPECT_FLOAT_EQ(0.02f, touch.timeDelta);
    EXPECT_FLOAT_EQ(10.0f, touch.rawPosition.x);
    Frame(touches);
    touches.AddTouchEvent(0, 11, 10, kTouchMoved, 41000, kMicroseconds);
    ASSERT_TRUE(touches.GetTouch(0, touch));
    EXPECT_EQ(kTouchMoved, touch.phase);

    // A position that is not a number never passes the threshold and keeps the finger.
    Frame(touches);
    // Comparisons with NaN are false, so the distance test fails and the touch counts as not
    // moved.
    touches.AddTouchEvent(0, std::numeric_limits<float>::quiet_NaN(), 10, kTouchMoved, 61000, kMicroseconds);
    ASSERT_TRUE(touches.GetTouch(0, touch));
    EXPECT_EQ(kTouchStationary, touch.phase);
    EXPECT_EQ(0, touch.fingerId);
}

TEST(TouchPhaseEmulation, ASinglePointerDeviceIgnoresOtherPointers)
{
    TouchPhaseEmulation touches(kTouchTestDPI, true);
    EXPECT_FALSE(touches.IsMultiTouchEnabled());
    // The device kind given to the constructor wins over the setter.
    touches.SetMultiTouchEnabled(true);
    EXPECT_FALSE(touches.IsMultiTouchEnabled());
    touches.AddTouchEvent(1, 10, 10, kTouchBegan, 1000, kMicroseconds);
    EXPECT_EQ(std::vector<SeenTouch>(), Frame(touches));

    TouchPhaseEmulation multi(kTouchTestDPI, false);
    multi.SetMultiTouchEnabled(false);
    // With multi-touch switched off, pointer 0 is the one that counts, even though pointer 1 began
    // first.
    multi.AddTouchEvent(1, 10, 10, kTouchBegan, 1000, kMicroseconds);
    multi.AddTouchEvent(0, 90, 10, kTouchBegan, 1000, kMicroseconds);
    EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchBegan, 1}}), Frame(multi));
    EXPECT_TRUE(multi.GetMousePresent());
    EXPECT_FALSE(multi.IsTouchPressureSupported());
    EXPECT_TRUE(TouchPhaseEmulation(kTouchTestDPI, false, true).IsTouchPressureSupported());
    EXPECT_FALSE(multi.IsStylusTouchSupported());
}

TEST(TouchPhaseEmulation, TimestampsBecomeMicrosecondsAndBadEventsAreDropped)
{
    struct Case
    {
        int pointer;
        int phase;
        int64_t timestamp;
        int64_t unit;
        bool kept;
        int64_t microseconds;
    };
    // The time is timestamp * 1000000 / unit: 5 at 1000 per second gives 5000, and 5000 at
    // 1000000000 gives 5. Units of zero or less, the pointer -2 and phases outside the known range
    // are dropped. INT64_MAX at 1000 per second is dropped too, because its value in microseconds
    // does not fit into 64 bits.
    const Case cases[] = {
        {0, kTouchBegan, 5, 1000, true, 5000},
        {0, kTouchBegan, 5000, 1000000000, true, 5},
        {0, kTouchBegan, 7, 1000000, true, 7},
        {0, kTouchBegan, 5, 0, false, 0},
        {0, kTouchBegan, 5, -10, false, 0},
        {-2, kTouchBegan, 5, 1000, false, 0},
        {0, 5, 5, 1000, false, 0},
        {0, -1, 5, 1000, false, 0},
        {0, kTouchBegan, INT64_MAX, 1000, false, 0},
    };
    for (const Case& c : cases)
    {
        TouchPhaseEmulation touches(kTouchTestDPI, false);
        touches.AddTouchEvent(c.pointer, 1, 1, c.phase, c.timestamp, c.unit);
        EXPECT_EQ(c.kept ? 1 : 0, touches.GetTouchCount()) << c.timestamp << " / " << c.unit;
        if (c.kept)
        {
            EXPECT_EQ(c.microseconds, touches.GetSlot(0).timestamp);
        }
    }
}

TEST(TouchPhaseEmulation, SlotsRunOutAtThirtyTwoAndUnknownPointersAreDropped)
{
    TouchPhaseEmulation touches(kTouchTestDPI, false);
    // Pointers 0 to 31 fill the slots and pointer 32 finds none. The finger IDs are bits of a
    // 32-bit set, which is then full.
    for (int pointer = 0; pointer < 33; ++pointer)
        touches.AddTouchEvent(pointer, 40.0f * pointer, 0, kTouchBegan, 1000, kMicroseconds);
    EXPECT_EQ(32, touches.GetTouchCount());
    EXPECT_FALSE(touches.IsExistingTouch(32));
    EXPECT_EQ(0xFFFFFFFFu, touches.GetFingerIDSet());

    TouchPhaseEmulation other(kTouchTestDPI, false);
    // Only a began event creates a touch; a move or an end for an unknown pointer has nothing to
    // act on.
    other.AddTouchEvent(7, 1, 1, kTouchMoved, 1000, kMicroseconds);
    other.AddTouchEvent(7, 1, 1, kTouchEnded, 1000, kMicroseconds);
    EXPECT_EQ(0, other.GetTouchCount());
    EXPECT_FALSE(other.IsExistingTouch(7));
}

TEST(TouchPhaseEmulation, ExpiringAFreeSlotIsAnError)
{
    TouchPhaseEmulation touches(kTouchTestDPI, false);
    // GetSlot gives read access only, so the cast is needed to pass a free slot to ExpireOld.
    TouchImpl& free = const_cast<TouchImpl&>(touches.GetSlot(3));
    LogCapture log;
    touches.ExpireOld(free);
    EXPECT_EQ(1, log.Count("Trying to expire empty touch slot!"));
    EXPECT_FALSE(free.IsLive());
    EXPECT_EQ(0u, touches.GetFingerIDSet());
}

TEST(TouchPhaseEmulation, FingerIDsMoveDownToTheLowestFreeOne)
{
    TouchPhaseEmulation touches(kTouchTestDPI, false);
    TouchImpl* first = touches.AllocateNew();
    TouchImpl* second = touches.AllocateNew();
    TouchImpl* third = touches.AllocateNew();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(2, third->fingerId);
    first->pointerId = 0;
    touches.ExpireOld(*first);
    // The three touches hold fingers 0, 1 and 2. Expiring the first leaves bits 1 and 2; moving
    // finger 2 down to 0 leaves bits 0 and 1, which is 0x3.
    EXPECT_EQ(0, touches.CompactFingerID(2));
    EXPECT_EQ(0x3u, touches.GetFingerIDSet());
    EXPECT_EQ(1, touches.CompactFingerID(1)) << "no lower ID is free";

    // A touch that begins again in its slot above a freed finger takes the freed one.
    TouchPhaseEmulation live(kTouchTestDPI, false);
    live.AddTouchEvent(0, 10, 10, kTouchBegan, 1000, kMicroseconds);
    live.AddTouchEvent(1, 90, 10, kTouchBegan, 1000, kMicroseconds);
    Frame(live);
    live.AddTouchEvent(0, 10, 10, kTouchEnded, 2000, kMicroseconds);
    live.AddTouchEvent(1, 90, 10, kTouchEnded, 300000, kMicroseconds);
    Frame(live);
    // Pointer 1 returns 100000 microseconds after its end, so its slot is used again and the tap
    // count becomes 2. Pointer 0 ended 398000 microseconds ago and its finger is free, so finger 1
    // becomes 0 although the slot stays the second one.
    live.AddTouchEvent(1, 90, 10, kTouchBegan, 400000, kMicroseconds);
    EXPECT_EQ(std::vector<SeenTouch>({{0, kTouchBegan, 2}}), Frame(live));
    EXPECT_FALSE(live.GetSlot(0).IsLive());
    EXPECT_EQ(0x1u, live.GetFingerIDSet());
}

TEST(TouchPhaseEmulation, ATapEndedInItsFrameGivesWayToItsRepeat)
{
    TouchPhaseEmulation touches(kTouchTestDPI, false);
    Tap(touches, 1000000, 1020000);
    Frame(touches);
    // A tap that begins and ends within the frame, then its repeat begins.
    touches.AddTouchEvent(0, 50, 50, kTouchBegan, 1060000, kMicroseconds);
    touches.AddTouchEvent(0, 50, 50, kTouchEnded, 1070000, kMicroseconds);
    // The ended phase of the second tap was still waiting to be shown. The new tap takes its
    // place, so the frame shows one touch with three taps and not two touches.
    touches.AddTouchEvent(0, 50, 50, kTouchBegan, 1100000, kMicroseconds);
    const std::vector<SeenTouch> seen = Frame(touches);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(3, seen[0].taps);
    EXPECT_EQ(0, seen[0].finger);
    // Asking again for the same time and place answers 3 and does not count on to 4.
    EXPECT_EQ(3, touches.CalculateTapCount(1100000, Vector2f(50, 50)));
}
}

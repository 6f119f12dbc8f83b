/*
 * Turns raw pointer events into touches held in a fixed array of 32 slots. An event is scaled to
 * microseconds, long-ended slots are freed, and the event then begins a touch or updates the open
 * slot of its pointer. PreprocessTouches merges repeated taps within a frame, and
 * PostprocessTouches then advances the frame counter and sets the phases for the next frame. A
 * slot is reported while its updateFrame equals the counter, and the finger ID bit set has to
 * agree with the IDs that live slots hold.
 */
#include "Runtime/Input/TouchPhaseEmulation.h"

#include <cmath>

#include "Runtime/Objects/ErrorReporting.h"

namespace
{
/// A time difference of at most this many microseconds is a repeated tap.
const int64_t kMultitapMicroseconds = 149999;
/// An ended touch stays at least this long after its last event.
const int64_t kExpiryMicroseconds = 150001;
/// Four millimetres, in inches per centimetre times centimetres.
const float kMultitapRadiusInches = 0.4f * 0.393701f;
/// A stationary touch that moves this far is moving again.
const float kMovedThreshold = 0.5f;

bool IsTouchEndPhase(int phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

/// later - earlier, saturated at the 64-bit limits.
int64_t TouchTimeDifference(int64_t later, int64_t earlier)
{
    int64_t difference;
    // Signed overflow is undefined in C++, so the builtin detects it. A huge gap then still
    // compares as huge instead of wrapping to the other sign.
    if (__builtin_sub_overflow(later, earlier, &difference))
        return later > earlier ? INT64_MAX : INT64_MIN;
    return difference;
}

/// The slot is ended, was not updated in this frame and its last event lies
/// at least the expiry time before the timestamp.
bool TouchHasExpired(const TouchImpl& slot, uint64_t frame, int64_t timestamp)
{
    // The frame test keeps an end that was reported in the current frame readable, however old its
    // timestamp is.
    return slot.IsLive() && slot.updateFrame < frame && IsTouchEndPhase(slot.phase) &&
           TouchTimeDifference(timestamp, slot.timestamp) >= kExpiryMicroseconds;
}
}

void TouchImpl::Empty()
{
    // A finger ID of -1 is what marks the slot free. The pointer ID of -1 can't match a device
    // pointer, because AddTouchEvent drops negative IDs.
    fingerId = -1;
    position = Vector2f(0.0f, 0.0f);
    rawPosition = Vector2f(0.0f, 0.0f);
    positionDelta = Vector2f(0.0f, 0.0f);
    timeDelta = 0.0f;
    tapCount = 0;
    phase = kTouchCanceled;
    type = 0;
    pressure = 1.0f;
    maximumPossiblePressure = 1.0f;
    radius = 0.0f;
    radiusVariance = 0.0f;
    altitudeAngle = 0.0f;
    azimuthAngle = 0.0f;
    timestamp = 0;
    pointerId = -1;
    updateFrame = 0;
    beganFrame = 0;
    pendingEndPhase = 0;
}

bool TouchImpl::isMultitap(int64_t eventTimestamp, const Vector2f& eventPosition, float dpi) const
{
    // At 160 DPI the radius is about 0.1575 * 160 = 25.2 pixels. Comparing squared distances
    // avoids a square root.
    static const float radius = kMultitapRadiusInches * dpi;
    static const float squaredRadius = radius * radius;
    // An event timestamped before the touch gives a negative difference and passes this test, so
    // then the distance alone decides.
    if (TouchTimeDifference(eventTimestamp, timestamp) > kMultitapMicroseconds)
        return false;
    const float dx = eventPosition.x - position.x;
    const float dy = eventPosition.y - position.y;
    return dx * dx + dy * dy < squaredRadius;
}

TouchPhaseEmulation::TouchPhaseEmulation(float screenDPI, bool singlePointer)
    : TouchPhaseEmulation(screenDPI, singlePointer, false)
{
}

TouchPhaseEmulation::TouchPhaseEmulation(float screenDPI, bool singlePointer, bool pressureSupported)
    : m_Touches(new TouchImpl[kMaxTouches]),
      m_FingerIDs(0),
      m_FrameCount(1),
      m_ScreenDPI(screenDPI),
      m_PressureSupported(pressureSupported),
      m_StylusSupported(false),
      m_MultiTouchEnabled(!singlePointer),
      m_SinglePointer(singlePointer)
{
    InitTouches();
}

TouchPhaseEmulation::~TouchPhaseEmulation()
{
    delete[] m_Touches;
}

void TouchPhaseEmulation::InitTouches()
{
    // Slots, ID set and counter are reset together, since a leftover bit would block a finger ID
    // that no slot holds. Open touches vanish without an end phase.
    for (int i = 0; i < kMaxTouches; ++i)
        m_Touches[i].Empty();
    m_FingerIDs = 0;
    m_FrameCount = 1;
}

void TouchPhaseEmulation::SetMultiTouchEnabled(bool enabled)
{
    // An instance built for a single pointer ignores the request and stays single-touch.
    if (!m_SinglePointer)
        m_MultiTouchEnabled = enabled;
}

void TouchPhaseEmulation::AddTouchEvent(int pointerId, float x, float y, int phase, int64_t timestamp,
                                        int64_t timeUnit)
{
    if (pointerId < 0 || phase < kTouchBegan || phase > kTouchCanceled || timeUnit <= 0)
        return;
    // With multi-touch off, pointer 0 is the one that still gets through.
    if (pointerId > 0 && !IsMultiTouchEnabled())
        return;
    int64_t microseconds;
    // A unit of 1,000,000,000 divides the timestamp by 1000, and a unit of 1000 multiplies it by
    // 1000. An event whose product leaves the 64-bit range is dropped.
    if (timeUnit > 1000000)
        microseconds = timestamp / (timeUnit / 1000000);
    else if (__builtin_mul_overflow(1000000 / timeUnit, timestamp, &microseconds))
        return;
    DispatchTouchEvent(pointerId, Vector2f(x, y), phase, microseconds, m_FrameCount);
}

void TouchPhaseEmulation::DispatchTouchEvent(int pointerId, const Vector2f& position, int phase, int64_t timestamp,
                                             uint64_t frame)
{
    // Expiry comes before the lookup, so a stale ended slot can't lend its tap count and its
    // finger ID is available again.
    FreeExpiredTouches(m_FrameCount, timestamp);
    TouchImpl* slots[kMaxTouches];
    const int count = FindByPointerId(slots, pointerId);

    if (phase != kTouchBegan)
    {
        TouchImpl* candidate = nullptr;
        for (int i = 0; i < count; ++i)
        {
            TouchImpl& slot = *slots[i];
            // Ended slots linger for tap counting and must not be revived by a late move or end.
            // If several slots of this pointer are open, the one with the highest index survives
            // and the others are freed.
            if (!slot.IsLive() || IsTouchEndPhase(slot.phase) || IsTouchEndPhase(slot.pendingEndPhase))
                continue;
            if (candidate != nullptr)
                ExpireOld(*candidate);
            candidate = &slot;
        }
        // Without an open slot the event has no touch to belong to and is ignored.
        if (candidate != nullptr)
            UpdateTouch(*candidate, position, phase, timestamp, frame);
        return;
    }

    TouchImpl* candidate = nullptr;
    int tapCount = 0;
    for (int i = 0; i < count; ++i)
    {
        TouchImpl& slot = *slots[i];
        if (!slot.IsLive() || !(IsTouchEndPhase(slot.phase) || IsTouchEndPhase(slot.pendingEndPhase)))
            continue;
        // A slot updated in this frame still has to be reported, so it can't be overwritten; the
        // new touch then takes a free slot. It can still supply its tap count below.
        if (slot.updateFrame < m_FrameCount)
            candidate = &slot;
        if (slot.isMultitap(timestamp, position, m_ScreenDPI))
            tapCount = slot.tapCount;
    }
    if (candidate == nullptr)
        candidate = AllocateNew();
    // No slot or finger ID is free, so this touch is dropped along with its later events.
    if (candidate == nullptr)
        return;
    BeginOnSlot(*candidate, pointerId, position, timestamp, frame, tapCount);
}

void TouchPhaseEmulation::BeginOnSlot(TouchImpl& slot, int pointerId, const Vector2f& position, int64_t timestamp,
                                      uint64_t frame, int tapCount)
{
    slot.tapCount = tapCount;
    slot.pointerId = pointerId;
    slot.position = position;
    slot.rawPosition = position;
    // A reused slot starts without the movement of its previous touch.
    slot.positionDelta = Vector2f(0.0f, 0.0f);
    slot.timeDelta = 0.0f;
    slot.phase = kTouchBegan;
    slot.pendingEndPhase = 0;
    slot.beganFrame = frame;
    slot.updateFrame = frame;
    slot.timestamp = timestamp;
    slot.pressure = 1.0f;
    slot.maximumPossiblePressure = 1.0f;
    // The slot already holds this event's time and position, so with a positive radius the check
    // succeeds and the count passed in goes up by one: 0 becomes 1, 1 becomes 2. With a radius of
    // 0 the count is 1.
    slot.tapCount = slot.isMultitap(timestamp, position, m_ScreenDPI) ? slot.tapCount + 1 : 1;
    // A reused slot still carries its old finger ID, which moves down if a lower one has become
    // free.
    slot.fingerId = CompactFingerID(slot.fingerId);
}

void TouchPhaseEmulation::UpdateTouch(TouchImpl& slot, const Vector2f& position, int phase, int64_t timestamp,
                                      uint64_t frame)
{
    if (IsTouchEndPhase(phase))
    {
        // A touch that begins and ends in one frame must still show its began phase. Down and up
        // in frame 7 reads as began in 7, and the parked end phase appears in 8.
        if (slot.beganFrame == frame)
            slot.pendingEndPhase = phase;
        else
            slot.phase = phase;
        if (phase == kTouchCanceled)
        {
            // One cancel takes all other open touches with it. They get a pending phase, so they
            // change at the next ApplyFramePhases rather than at once.
            for (int i = 0; i < kMaxTouches; ++i)
            {
                TouchImpl& other = m_Touches[i];
                if (&other != &slot && other.IsLive() && !IsTouchEndPhase(other.phase) &&
                    !IsTouchEndPhase(other.pendingEndPhase))
                    other.pendingEndPhase = kTouchCanceled;
            }
        }
    }
    else if (phase == kTouchMoved && slot.phase == kTouchStationary)
    {
        // The distance runs from the previous event, and the position is updated even below the
        // threshold. A began touch keeps its phase for the frame, whatever the distance.
        const float dx = position.x - slot.position.x;
        const float dy = position.y - slot.position.y;
        if (std::sqrt(dx * dx + dy * dy) >= kMovedThreshold)
            slot.phase = kTouchMoved;
    }
    // With a stored position at the origin, the delta keeps its earlier value. Otherwise it spans
    // one event, so the last event of a frame determines it.
    if (!(std::fabs(slot.position.x) < 0.00001f && std::fabs(slot.position.y) < 0.00001f))
        slot.positionDelta = Vector2f(position.x - slot.position.x, position.y - slot.position.y);
    slot.position = position;
    // A stored timestamp of 0 counts as no earlier event. The result is in seconds: 16,000
    // microseconds give 0.016.
    if (slot.timestamp != 0)
        slot.timeDelta = float(TouchTimeDifference(timestamp, slot.timestamp)) / 1000000.0f;
    slot.timestamp = timestamp;
    slot.updateFrame = frame;
}

void TouchPhaseEmulation::PreprocessTouches()
{
    // This has to run before PostprocessTouches, because the merge looks for touches whose
    // beganFrame is the current counter.
    DiscardRedundantTouches();
}

void TouchPhaseEmulation::DiscardRedundantTouches()
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchImpl& tap = m_Touches[i];
        // The candidates are complete taps: begun and last updated in this frame, with the end
        // still pending.
        if (!tap.IsLive() || tap.beganFrame != m_FrameCount || tap.updateFrame != tap.beganFrame ||
            !IsTouchEndPhase(tap.pendingEndPhase) || IsTouchEndPhase(tap.phase))
            continue;
        TouchImpl* repeat = nullptr;
        for (int j = 0; j < kMaxTouches && repeat == nullptr; ++j)
        {
            TouchImpl& other = m_Touches[j];
            if (j != i && other.IsLive() && other.beganFrame == m_FrameCount && other.updateFrame == other.beganFrame &&
                other.pointerId == tap.pointerId && other.tapCount > tap.tapCount && !IsTouchEndPhase(other.phase) &&
                tap.isMultitap(other.timestamp, other.position, m_ScreenDPI))
                repeat = &other;
        }
        if (repeat != nullptr)
        {
            // For down, up, down in one frame, the first slot has finger 0 and tap count 1, the
            // second finger 1 and tap count 2. Freeing the first clears bit 0, so the second then
            // moves to finger 0 and the frame reports one touch with tap count 2.
            ExpireOld(tap);
            repeat->fingerId = CompactFingerID(repeat->fingerId);
        }
        else
            tap.fingerId = CompactFingerID(tap.fingerId);
    }
}

void TouchPhaseEmulation::ApplyFramePhases()
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchImpl& slot = m_Touches[i];
        // Ended touches keep their old updateFrame, so they drop out of the reported set after one
        // frame and can later expire.
        if (!slot.IsLive() || IsTouchEndPhase(slot.phase))
            continue;
        if (slot.pendingEndPhase != 0)
        {
            slot.phase = slot.pendingEndPhase;
            slot.pendingEndPhase = 0;
        }
        else
            slot.phase = kTouchStationary;
        slot.positionDelta = Vector2f(0.0f, 0.0f);
        // Stamping the slot keeps a resting finger in the reported set although no event came for
        // it.
        slot.updateFrame = m_FrameCount;
    }
}

void TouchPhaseEmulation::PostprocessTouches()
{
    // The counter moves first, because ApplyFramePhases stamps slots with it; in the other order,
    // open touches would be missing from the new frame.
    ++m_FrameCount;
    ApplyFramePhases();
}

void TouchPhaseEmulation::UpdateActiveTouches()
{
    // The counter stays put here, so a pending end becomes visible within the current frame.
    ApplyFramePhases();
}

int TouchPhaseEmulation::GetTouchCount() const
{
    int count = 0;
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].IsLive() && m_Touches[i].updateFrame == m_FrameCount)
            ++count;
    return count;
}

bool TouchPhaseEmulation::GetTouch(int index, Touch& touch) const
{
    if (index < 0)
        return false;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        const TouchImpl& slot = m_Touches[i];
        // This is the filter GetTouchCount uses, so indexes from 0 to that count minus 1 succeed.
        // If slots 0 and 3 pass, index 1 yields slot 3. On failure the output is left as it was.
        if (!slot.IsLive() || slot.updateFrame != m_FrameCount)
            continue;
        if (index-- == 0)
        {
            touch = static_cast<const Touch&>(slot);
            return true;
        }
    }
    return false;
}

int TouchPhaseEmulation::GetActiveTouchCount() const
{
    int count = 0;
    // A touch whose end is still pending counts as active, since its phase hasn't changed yet.
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].IsLive() && !IsTouchEndPhase(m_Touches[i].phase))
            ++count;
    return count;
}

int TouchPhaseEmulation::CalculateTapCount(int64_t timestamp, const Vector2f& position) const
{
    int tapCount = 0;
    // Open touches take part as well as ended ones. The result is the highest existing count,
    // without the new tap, and 0 if nothing matches.
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].IsLive() && m_Touches[i].isMultitap(timestamp, position, m_ScreenDPI) &&
            m_Touches[i].tapCount > tapCount)
            tapCount = m_Touches[i].tapCount;
    return tapCount;
}

bool TouchPhaseEmulation::IsExistingTouch(int pointerId) const
{
    // Ended slots match until they are freed or reused.
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].pointerId == pointerId)
            return true;
    return false;
}

int TouchPhaseEmulation::FindByPointerId(TouchImpl** slots, int pointerId)
{
    int count = 0;
    // The caller's array needs room for kMaxTouches entries, as one pointer may own several slots.
    // They come out in index order.
    for (int i = 0; i < kMaxTouches; ++i)
        if (m_Touches[i].pointerId == pointerId)
            slots[count++] = &m_Touches[i];
    return count;
}

void TouchPhaseEmulation::FreeExpiredTouches(uint64_t frame, int64_t timestamp)
{
    for (int i = 0; i < kMaxTouches; ++i)
        if (TouchHasExpired(m_Touches[i], frame, timestamp))
            ExpireOld(m_Touches[i]);
}

void TouchPhaseEmulation::ExpireOld(TouchImpl& slot)
{
    if (!slot.IsLive())
    {
        ErrorString("Trying to expire empty touch slot!");
        return;
    }
    // The bit is cleared before Empty overwrites the ID. The range check keeps the shift within 32
    // bits.
    if (slot.fingerId >= 0 && slot.fingerId < kMaxTouches)
        m_FingerIDs &= ~(1u << slot.fingerId);
    slot.Empty();
}

TouchImpl* TouchPhaseEmulation::AllocateNew()
{
    // With all bits set the complement would be 0, for which __builtin_ctz is undefined. Otherwise
    // it finds the lowest free ID: a set of binary 1011 gives 2.
    if (m_FingerIDs == 0xFFFFFFFFu)
        return nullptr;
    const int fingerId = __builtin_ctz(~m_FingerIDs);
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchImpl& slot = m_Touches[i];
        if (slot.IsLive())
            continue;
        // Setting the finger ID makes the slot live at once; the pointer ID, position and times
        // are still for BeginOnSlot to fill in.
        m_FingerIDs |= 1u << fingerId;
        slot.fingerId = fingerId;
        slot.positionDelta = Vector2f(0.0f, 0.0f);
        slot.timeDelta = 0.0f;
        slot.pendingEndPhase = 0;
        return &slot;
    }
    return nullptr;
}

int TouchPhaseEmulation::CompactFingerID(int fingerId)
{
    if (m_FingerIDs == 0xFFFFFFFFu || fingerId < 0 || fingerId >= kMaxTouches)
        return fingerId;
    const int lowest = __builtin_ctz(~m_FingerIDs);
    if (lowest >= fingerId)
        return fingerId;
    // An ID only ever moves down. With the set at binary 110, ID 2 becomes 0 and the set 011. The
    // caller must store the result, or slot and set disagree.
    m_FingerIDs |= 1u << lowest;
    m_FingerIDs &= ~(1u << fingerId);
    return lowest;
}

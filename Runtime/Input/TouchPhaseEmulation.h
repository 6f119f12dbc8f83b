#pragma once

// Touches with phases, finger IDs and tap counts from raw pointer events, for
// a platform layer whose device reports pointers but no touch phases. One
// thread drives an instance.

#include <cstdint>

#include "Runtime/Input/PlatformInput.h"
#include "Runtime/Math/Vector2.h"

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4
};

/// One touch slot: the public record GetTouch copies, then the bookkeeping.
struct TouchImpl : public Touch
{
    /// Microseconds of the last event.
    int64_t timestamp;
    /// The device's pointer ID; -1 in an empty slot.
    int pointerId;
    uint64_t updateFrame;
    uint64_t beganFrame;
    /// 3 or 4 when an end arrived in the frame the touch began; else 0.
    int pendingEndPhase;

    TouchImpl() { Empty(); }
    void Empty();
    bool IsLive() const { return fingerId != -1; }
    /// Whether an event at (timestamp, position) counts as a repeated tap of
    /// this touch: at most 149,999 us later and strictly inside the radius,
    /// which the first call's DPI fixes for the process.
    bool isMultitap(int64_t eventTimestamp, const Vector2f& eventPosition, float dpi) const;
};

class TouchPhaseEmulation
{
public:
    enum
    {
        kMaxTouches = 32
    };

    TouchPhaseEmulation(float screenDPI, bool singlePointer);
    TouchPhaseEmulation(float screenDPI, bool singlePointer, bool pressureSupported);
    virtual ~TouchPhaseEmulation();
    TouchPhaseEmulation(const TouchPhaseEmulation&) = delete;
    TouchPhaseEmulation& operator=(const TouchPhaseEmulation&) = delete;

    /// A raw event; the timestamp is in ticks of timeUnit per second. Events
    /// of a negative pointer ID, a phase outside 0 to 4 or a time unit of 0
    /// or below are dropped.
    void AddTouchEvent(int pointerId, float x, float y, int phase, int64_t timestamp, int64_t timeUnit);
    void PreprocessTouches();
    void PostprocessTouches();
    void UpdateActiveTouches();

    int GetTouchCount() const;
    bool GetTouch(int index, Touch& touch) const;
    int GetActiveTouchCount() const;
    int CalculateTapCount(int64_t timestamp, const Vector2f& position) const;
    bool IsExistingTouch(int pointerId) const;
    int FindByPointerId(TouchImpl** slots, int pointerId);
    void FreeExpiredTouches(uint64_t frame, int64_t timestamp);
    void ExpireOld(TouchImpl& slot);
    TouchImpl* AllocateNew();
    int CompactFingerID(int fingerId);
    void InitTouches();

    bool IsTouchPressureSupported() const { return m_PressureSupported; }
    bool IsStylusTouchSupported() const { return m_StylusSupported; }
    bool IsMultiTouchEnabled() const { return m_MultiTouchEnabled && !m_SinglePointer; }
    void SetMultiTouchEnabled(bool enabled);
    bool GetMousePresent() const { return true; }

    uint64_t GetFrameCounter() const { return m_FrameCount; }
    const TouchImpl& GetSlot(int index) const { return m_Touches[index]; }
    uint32_t GetFingerIDSet() const { return m_FingerIDs; }

private:
    void DispatchTouchEvent(int pointerId, const Vector2f& position, int phase, int64_t timestamp, uint64_t frame);
    void BeginOnSlot(TouchImpl& slot, int pointerId, const Vector2f& position, int64_t timestamp, uint64_t frame,
                     int tapCount);
    void UpdateTouch(TouchImpl& slot, const Vector2f& position, int phase, int64_t timestamp, uint64_t frame);
    void DiscardRedundantTouches();
    void ApplyFramePhases();

    TouchImpl* m_Touches;
    uint32_t m_FingerIDs;
    uint64_t m_FrameCount;
    float m_ScreenDPI;
    bool m_PressureSupported;
    bool m_StylusSupported;
    bool m_MultiTouchEnabled;
    bool m_SinglePointer;
};

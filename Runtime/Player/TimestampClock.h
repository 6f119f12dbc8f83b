#pragma once

// The clock behind the player loop's timestamps: nanoseconds of the monotonic
// clock. The loop reads it a few dozen times a frame, and on x86-64 the
// processor's time-stamp counter is read in a third of the time a monotonic
// clock read takes; so, when the system itself keeps time with that counter,
// the counter is timed against the monotonic clock over a first window and
// from then on converted instead. Until the window is over, and for good when
// the counter is not usable, the monotonic clock answers. Each of the window's
// two readings reads the monotonic clock between two reads of the counter,
// and a reading whose counter moved too far across it (the thread was
// interrupted there) is taken again, so that no interruption skews the
// conversion.

#include <x86intrin.h>

#include <atomic>
#include <cstdint>

class TimestampClock
{
public:
    typedef uint64_t (*Reader)();

    /// nanoseconds reads the monotonic clock, counter the time-stamp counter
    /// (called only when counterUsable); window is the calibration time.
    TimestampClock(Reader nanoseconds, Reader counter, bool counterUsable, uint64_t windowNanoseconds);

    /// The answers of one thread never go back (the counter is only used when
    /// the kernel keeps time with it: invariant, the same on every processor).
    uint64_t Now()
    {
        if (m_State.load(std::memory_order_acquire) == kCounter)
            return FromCounter(m_Counter());
        return NowFromMonotonic();
    }
    /// Now for a clock whose counter reader is the processor's time-stamp
    /// counter (the process's): the same answers, the counter read in line
    /// instead of through the reader.
    __attribute__((always_inline)) uint64_t NowWithTheProcessorCounter()
    {
        if (m_State.load(std::memory_order_acquire) == kCounter)
            return FromCounter(__rdtsc());
        return NowFromMonotonic();
    }
    /// Whether the calibrated counter answers now.
    bool UsesCounter() const { return m_State.load(std::memory_order_acquire) == kCounter; }

    /// The process's clock: CLOCK_MONOTONIC and the counter, usable when the
    /// processor's counter is invariant and the kernel's clock source is "tsc".
    static TimestampClock& Process();

private:
    enum State
    {
        kFirst,       // not read yet
        kTiming,      // the counter is being timed
        kCalibrating, // one thread is computing the conversion
        kCounter,     // the counter answers
        kMonotonic,   // the monotonic clock answers for good
    };

    __attribute__((always_inline)) uint64_t FromCounter(uint64_t ticks)
    {
        uint64_t nanoseconds = m_BaseNanoseconds;
        if (ticks > m_BaseTicks)
        {
            const unsigned __int128 scaled = static_cast<unsigned __int128>(ticks - m_BaseTicks) * m_NanosecondsPerTick32;
            nanoseconds += static_cast<uint64_t>(scaled >> 32);
        }
        // Plain loads and stores: in order on each thread, near enough across them.
        const uint64_t last = m_Last.load(std::memory_order_relaxed);
        if (nanoseconds < last)
            return last;
        m_Last.store(nanoseconds, std::memory_order_relaxed);
        return nanoseconds;
    }
    /// Now while the counter does not answer: the monotonic clock, and the
    /// calibration's steps.
    uint64_t NowFromMonotonic();

    /// The monotonic clock read between two reads of the counter: ticks is
    /// their middle, spread how far the counter moved across the read.
    struct Reading
    {
        uint64_t nanoseconds;
        uint64_t ticks;
        uint64_t spread;
    };
    Reading ReadBoth();

    Reader m_Nanoseconds;
    Reader m_Counter;
    bool m_CounterUsable;
    uint64_t m_Window;
    std::atomic<int> m_State{kFirst};
    // Read by every thread's window test, rewritten when a start reading is taken again.
    std::atomic<uint64_t> m_StartNanoseconds{0};
    uint64_t m_StartTicks = 0;
    uint64_t m_StartSpread = 0;
    uint64_t m_BaseNanoseconds = 0;
    uint64_t m_BaseTicks = 0;
    uint64_t m_NanosecondsPerTick32 = 0;  // 32.32 fixed point
    std::atomic<uint64_t> m_Last{0};      // the last answer from the counter
};

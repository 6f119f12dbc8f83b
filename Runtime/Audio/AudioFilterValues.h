#pragma once

// The limits of the filter components' stored values: a value below the
// range takes the minimum, above it the maximum; a NaN float compares false
// both ways and passes through unchanged.

/// value held inside low..high; NaN stays NaN.
inline float ClampAudioFilterValue(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

/// value held inside low..high, compared as signed integers.
inline int ClampAudioFilterInt(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

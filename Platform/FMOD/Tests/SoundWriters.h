#pragma once

// Test-side writers of the sound files the kit reads.

#include <cstdint>
#include <cstring>
#include <vector>

namespace kittest
{
inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back((uint8_t)(value >> (8 * i)));
}

/// A RIFF/WAVE file: tag 1 (PCM) or 3 (float), samples as stored bytes.
inline std::vector<uint8_t> WriteWav(int channels, int rate, int bits, const std::vector<uint8_t>& samples, int tag = 1)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(out, (uint32_t)(36 + samples.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, (uint32_t)tag, 2);
    PutLe(out, (uint32_t)channels, 2);
    PutLe(out, (uint32_t)rate, 4);
    PutLe(out, (uint32_t)(rate * channels * bits / 8), 4);
    PutLe(out, (uint32_t)(channels * bits / 8), 2);
    PutLe(out, (uint32_t)bits, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, (uint32_t)samples.size(), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

/// PCM16 samples from values, interleaved.
inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& values)
{
    std::vector<uint8_t> out(values.size() * 2);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

/// frames × channels distinct PCM16 values (a ramp per channel).
inline std::vector<int16_t> RampValues(unsigned frames, int channels)
{
    std::vector<int16_t> values;
    for (unsigned f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            values.push_back((int16_t)((int)(f * 7 + c * 3000) % 30000 - 15000));
    return values;
}
}

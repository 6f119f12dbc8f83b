#pragma once

// Test-side writers of the sound files the kit reads.

#include "Tests/Support/TemporaryFolder.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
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

/// A 16-bit PCM WAVE_FORMAT_EXTENSIBLE file whose channel mask names the
/// speaker of each channel (bit 0 front left, 1 front right, 2 centre, 3 low
/// frequency, 4 and 5 the backs, 9 and 10 the sides, ...).
inline std::vector<uint8_t> WriteWavExtensible(int channels, int rate, const std::vector<uint8_t>& samples, uint32_t mask)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(out, (uint32_t)(60 + samples.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 40, 4);
    PutLe(out, 0xFFFE, 2);
    PutLe(out, (uint32_t)channels, 2);
    PutLe(out, (uint32_t)rate, 4);
    PutLe(out, (uint32_t)(rate * channels * 2), 4);
    PutLe(out, (uint32_t)(channels * 2), 2);
    PutLe(out, 16, 2);
    PutLe(out, 22, 2);  // the extension's size
    PutLe(out, 16, 2);  // valid bits
    PutLe(out, mask, 4);
    // The PCM sub-format GUID.
    out.insert(out.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, (uint32_t)samples.size(), 4);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

/// frames of a sine at frequency Hz and rate, channel c at amplitudes[c]
/// (the list sets the channel count), as interleaved PCM16 values.
inline std::vector<int16_t> ChannelSineValues(unsigned frames, int rate, float frequency, const std::vector<float>& amplitudes)
{
    std::vector<int16_t> values;
    values.reserve((size_t)frames * amplitudes.size());
    for (unsigned f = 0; f < frames; ++f)
    {
        const double wave = std::sin(2.0 * M_PI * frequency * f / rate);
        for (float amplitude : amplitudes)
            values.push_back((int16_t)std::lround(amplitude * 32767.0 * wave));
    }
    return values;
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

inline void PutBe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back((uint8_t)(value >> (8 * i)));
}

/// An AIFF file of 8/16/24/32-bit big-endian PCM from little-endian samples
/// (as WriteWav takes them).
inline std::vector<uint8_t> WriteAiff(int channels, int rate, int bits, const std::vector<uint8_t>& samples)
{
    const int width = bits / 8;
    std::vector<uint8_t> data(samples.size());
    for (size_t i = 0; i + width <= samples.size(); i += (size_t)width)
        for (int b = 0; b < width; ++b)
            data[i + (size_t)b] = samples[i + (size_t)(width - 1 - b)];
    std::vector<uint8_t> out;
    out.insert(out.end(), {'F', 'O', 'R', 'M'});
    PutBe(out, (uint32_t)(4 + 26 + 16 + data.size()), 4);
    out.insert(out.end(), {'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M'});
    PutBe(out, 18, 4);
    PutBe(out, (uint32_t)channels, 2);
    PutBe(out, (uint32_t)(data.size() / (size_t)(channels * width)), 4);
    PutBe(out, (uint32_t)bits, 2);
    // The rate as an 80-bit extended number.
    int exponent = 0;
    while ((rate >> (exponent + 1)) != 0)
        ++exponent;
    PutBe(out, (uint32_t)(16383 + exponent), 2);
    const uint64_t mantissa = (uint64_t)rate << (63 - exponent);
    PutBe(out, (uint32_t)(mantissa >> 32), 4);
    PutBe(out, (uint32_t)mantissa, 4);
    out.insert(out.end(), {'S', 'S', 'N', 'D'});
    PutBe(out, (uint32_t)(8 + data.size()), 4);
    PutBe(out, 0, 4);
    PutBe(out, 0, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

/// A 4-channel Protracker module ("M.K."): one looping square-wave sample
/// and one pattern that starts a note on every channel, played orders times
/// (at most 128), at a speed and tempo of its own when they are given (at
/// 6 ticks a row and 125 otherwise). 128 orders at speed 31 and tempo 32 are
/// a 2.2 KB song of 5.5 hours.
inline std::vector<uint8_t> WriteMod(int orders = 1, int speed = 0, int tempo = 0)
{
    std::vector<uint8_t> out(20, 0);
    std::memcpy(out.data(), "kit test", 8);
    const unsigned sampleBytes = 64;
    for (int i = 0; i < 31; ++i)
    {
        std::vector<uint8_t> header(30, 0);
        if (i == 0)
        {
            std::memcpy(header.data(), "square", 6);
            header[22] = 0;
            header[23] = (uint8_t)(sampleBytes / 2);  // length in words
            header[25] = 64;                          // volume
            header[27] = 0;                           // loop start
            header[29] = (uint8_t)(sampleBytes / 2);  // loop length in words
        }
        else
            header[29] = 1;  // no loop
        out.insert(out.end(), header.begin(), header.end());
    }
    out.push_back((uint8_t)orders);  // song length: pattern 0 that many times
    out.push_back(127);              // restart
    std::vector<uint8_t> orderTable(128, 0);
    out.insert(out.end(), orderTable.begin(), orderTable.end());
    out.insert(out.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const unsigned period = 428;  // C-2
    for (int channel = 0; channel < 4; ++channel)
    {
        uint8_t* cell = &pattern[(size_t)channel * 4];
        cell[0] = (uint8_t)(period >> 8);
        cell[1] = (uint8_t)(period & 0xff);
        cell[2] = 1 << 4;  // sample 1
    }
    // Effect F on row 0: a speed (ticks a row, below 32) on channel 3, a
    // tempo (32 and above) on channel 4; each row lasts speed x 2.5 / tempo s.
    if (speed > 0)
    {
        pattern[2 * 4 + 2] |= 0x0F;
        pattern[2 * 4 + 3] = (uint8_t)speed;
    }
    if (tempo > 0)
    {
        pattern[3 * 4 + 2] |= 0x0F;
        pattern[3 * 4 + 3] = (uint8_t)tempo;
    }
    out.insert(out.end(), pattern.begin(), pattern.end());
    for (unsigned i = 0; i < sampleBytes; ++i)
        out.push_back((uint8_t)(i < sampleBytes / 2 ? 0x60 : 0xA0));
    return out;
}

/// An MP3 of a mono 440 Hz sine (amplitude 0.5) encoded by Debian's lame at
/// 128 kbit/s, or empty when lame is missing.
inline std::vector<uint8_t> EncodeMp3Sine(int rate, float seconds)
{
    std::vector<int16_t> values;
    for (int i = 0; i < (int)(rate * seconds); ++i)
        values.push_back((int16_t)std::lround(16384.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
    const std::vector<uint8_t> wav = WriteWav(1, rate, 16, Pcm16(values));
    const testsupport::TemporaryFolder folder("orvel-mp3");
    if (folder.Path().empty())
        return {};
    const std::string in = folder / "in.wav", out = folder / "out.mp3";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), (std::streamsize)wav.size());
    const std::string command = "lame --silent -b 128 '" + in + "' '" + out + "' 2>/dev/null";
    std::vector<uint8_t> mp3;
    if (std::system(command.c_str()) == 0)
    {
        std::ifstream file(out, std::ios::binary);
        mp3.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return mp3;
}
}

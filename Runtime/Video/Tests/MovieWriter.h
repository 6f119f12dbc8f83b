#pragma once

// Test-side Ogg movie writer over libtheoraenc, libvorbisenc and libogg: a
// Theora picture of a chosen size and rate whose frames are flat Y, Cb, Cr
// values, an optional Vorbis tone, comments per stream and an optional second
// Theora stream. Pages are written in time order after the header pages, as
// a muxer lays them out. Used by the fixtures, the fuzz seeds and the sample game.

#include <cstdint>
#include <string>
#include <vector>

namespace movietest
{
struct Yuv
{
    uint8_t y, cb, cr;
};

struct MovieContent
{
    bool video = true;
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    int frameCount = 20;
    /// Chroma subsampling, libtheora's numbers: 0 4:2:0, 2 4:2:2, 3 4:4:4.
    int pixelFormat = 0;
    /// Bits per second; 0 encodes at a fixed quality and stores a target of 0.
    int targetBitrate = 0;
    /// One value per frame; frames past the list repeat its last entry (grey without one).
    std::vector<Yuv> frames;
    std::vector<std::string> theoraComments;

    bool audio = false;
    int channels = 2;
    int rate = 44100;
    float seconds = 2.0f;
    float toneHertz = 440.0f;
    float amplitude = 0.5f;
    /// The tone's amplitude per channel, in Vorbis's order; empty: amplitude on every one.
    std::vector<float> channelAmplitudes;
    std::vector<std::string> vorbisComments;

    /// A second Theora stream (its own size) after the first.
    bool secondTheora = false;
    int secondWidth = 32;
    int secondHeight = 32;
};

/// The movie's bytes.
std::vector<uint8_t> WriteMovie(const MovieContent& content);

/// movie with its Theora identification header announcing frames of width x
/// height (the picture too) in place of what was encoded: a hostile header
/// whose frames are never there.
std::vector<uint8_t> AnnounceTheoraFrame(std::vector<uint8_t> movie, uint32_t width, uint32_t height);
} // namespace movietest

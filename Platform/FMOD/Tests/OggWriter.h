#pragma once

// Test-side Ogg Vorbis encoder (libvorbisenc): sines, and chains of them.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kittest
{
/// Appends to out one Ogg Vorbis bitstream (serial number serial) of frames
/// sample frames of channels channels at rate; sample(channel, frame) gives
/// each value (channels in Vorbis's order).
template<class Sample>
inline void AppendOggBitstream(std::vector<uint8_t>& out, int serial, int rate, int channels, int frames, Sample sample)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.6f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header, commentPacket, code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &code);
    ogg_page page;
    auto emit = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    while (ogg_stream_flush(&stream, &page))
        emit(page);
    int written = 0;
    bool done = false;
    while (!done)
    {
        const int count = frames - written < 1024 ? frames - written : 1024;
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = sample(c, written + i);
            vorbis_analysis_wrote(&dsp, count);
            written += count;
        }
        else
            vorbis_analysis_wrote(&dsp, 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                {
                    emit(page);
                    if (ogg_page_eos(&page))
                        done = true;
                }
            }
        }
        if (count <= 0 && !done)
        {
            while (ogg_stream_flush(&stream, &page))
                emit(page);
            done = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

/// An Ogg Vorbis file of the one bitstream AppendOggBitstream writes.
template<class Sample>
inline std::vector<uint8_t> WriteOggBitstream(int serial, int rate, int channels, int frames, Sample sample)
{
    std::vector<uint8_t> out;
    AppendOggBitstream(out, serial, rate, channels, frames, sample);
    return out;
}

/// An Ogg Vorbis file of one bitstream per frequency, each seconds long,
/// at rate; channel c (in Vorbis's channel order) carries the sine at
/// amplitudes[c], so the amplitude list sets the channel count.
inline std::vector<uint8_t> WriteOggChannelSines(const std::vector<float>& frequencies, int rate, float seconds,
                                                 const std::vector<float>& amplitudes)
{
    std::vector<uint8_t> out;
    int serial = 1;
    for (float frequency : frequencies)
        AppendOggBitstream(out, serial++, rate, (int)amplitudes.size(), (int)(rate * seconds), [&](int c, int frame) {
            return amplitudes[(size_t)c] * (float)std::sin(2.0 * M_PI * frequency * frame / rate);
        });
    return out;
}

/// An Ogg Vorbis file of one bitstream per frequency, each seconds long, at
/// rate, amplitude 0.5 on every channel.
inline std::vector<uint8_t> WriteOggSines(const std::vector<float>& frequencies, int rate, float seconds, int channels = 1)
{
    return WriteOggChannelSines(frequencies, rate, seconds, std::vector<float>((size_t)channels, 0.5f));
}
}

/*
 * Encodes flat-colour Theora frames and a Vorbis sine tone, and muxes them into one Ogg movie in
 * memory. Each encoder fills a track with its first page, its other header pages, and its data
 * pages tagged with a time in seconds. WriteMovie joins the first pages of the streams, then the
 * remaining headers, then the data pages sorted by time, because Ogg wants every stream announced
 * before any other page. AnnounceTheoraFrame works apart from that path and patches the sizes
 * inside a finished movie.
 */
#include "Runtime/Video/Tests/MovieWriter.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace movietest
{
namespace
{
struct TimedPage
{
    double time;
    int order;
    std::vector<uint8_t> bytes;
};

// An ogg_page only points into its stream's buffers, which later calls on that stream may
// overwrite, so the bytes are copied out before the next page is asked for.
std::vector<uint8_t> PageBytes(const ogg_page& page)
{
    std::vector<uint8_t> out(page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
    return out;
}

struct TheoraTrack
{
    ogg_stream_state stream;
    // Null until EncodeTheora runs. WriteMovie frees the encoder and the stream after joining the
    // bytes, and takes null to mean that the stream was never initialised and must not be cleared.
    th_enc_ctx* encoder = nullptr;
    std::vector<uint8_t> bos, headers;
    std::vector<TimedPage> pages;
};

void EncodeTheora(const MovieContent& content, int width, int height, int serial, int order, TheoraTrack& track)
{
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 macroblocks, so the frame is rounded up while the picture keeps
    // the asked size: width 50 gives (50 + 15) & ~15 = 64, and width 64 stays 64.
    info.frame_width = (uint32_t)((width + 15) & ~15);
    info.frame_height = (uint32_t)((height + 15) & ~15);
    info.pic_width = (uint32_t)width;
    info.pic_height = (uint32_t)height;
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = (uint32_t)content.framesPerSecond;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = (th_pixel_fmt)content.pixelFormat;
    info.target_bitrate = content.targetBitrate;
    // libtheora goes by quality, on a scale of 0 to 63, only while the target bit rate is 0; with
    // a target its rate control takes over.
    info.quality = content.targetBitrate > 0 ? 0 : 48;
    info.keyframe_granule_shift = 6;
    track.encoder = th_encode_alloc(&info);
    ogg_stream_init(&track.stream, serial);

    th_comment comment;
    th_comment_init(&comment);
    for (const std::string& text : content.theoraComments)
        th_comment_add(&comment, const_cast<char*>(text.c_str()));
    ogg_packet packet;
    ogg_page page;
    bool first = true;
    while (th_encode_flushheader(track.encoder, &comment, &packet) > 0)
    {
        ogg_stream_packetin(&track.stream, &packet);
        if (first)
        {
            // Flushing after the first packet gives the identification header a page of its own,
            // as Ogg requires of Theora. The later header packets stay in the stream until the
            // flush after this loop.
            while (ogg_stream_flush(&track.stream, &page))
            {
                const std::vector<uint8_t> bytes = PageBytes(page);
                track.bos.insert(track.bos.end(), bytes.begin(), bytes.end());
            }
            first = false;
        }
    }
    while (ogg_stream_flush(&track.stream, &page))
    {
        const std::vector<uint8_t> bytes = PageBytes(page);
        track.headers.insert(track.headers.end(), bytes.begin(), bytes.end());
    }
    th_comment_clear(&comment);

    const int frameWidth = (int)info.frame_width, frameHeight = (int)info.frame_height;
    // Chroma planes are halved across unless 4:4:4, and down as well for 4:2:0.
    const int chromaWidth = content.pixelFormat == TH_PF_444 ? frameWidth : frameWidth / 2;
    const int chromaHeight = content.pixelFormat == TH_PF_420 ? frameHeight / 2 : frameHeight;
    // The planes cover the rounded frame, not just the picture, and are refilled for each frame.
    // At 64 x 48 in 4:2:0 that is 3072 luma bytes and 32 x 24 = 768 bytes per chroma plane.
    std::vector<uint8_t> planeY((size_t)frameWidth * frameHeight), planeCb((size_t)chromaWidth * chromaHeight),
        planeCr((size_t)chromaWidth * chromaHeight);
    for (int f = 0; f < content.frameCount; ++f)
    {
        Yuv value = {128, 128, 128};
        // The index is clamped to the list: with 3 values, frame 7 takes entry 2. An empty list
        // has to be caught first, as its last index would be -1.
        if (!content.frames.empty())
            value = content.frames[(size_t)std::min<int>(f, (int)content.frames.size() - 1)];
        std::fill(planeY.begin(), planeY.end(), value.y);
        std::fill(planeCb.begin(), planeCb.end(), value.cb);
        std::fill(planeCr.begin(), planeCr.end(), value.cr);
        th_ycbcr_buffer buffer;
        buffer[0] = {frameWidth, frameHeight, frameWidth, planeY.data()};
        buffer[1] = {chromaWidth, chromaHeight, chromaWidth, planeCb.data()};
        buffer[2] = {chromaWidth, chromaHeight, chromaWidth, planeCr.data()};
        th_encode_ycbcr_in(track.encoder, buffer);
        const int last = f == content.frameCount - 1;
        while (th_encode_packetout(track.encoder, last, &packet) > 0)
        {
            ogg_stream_packetin(&track.stream, &packet);
            // This is the time at which the frame ends, so at 10 frames per second the first page
            // is tagged 0.1 rather than 0.
            const double time = th_granule_time(track.encoder, packet.granulepos);
            // One page per frame keeps the pages in time order with the audio.
            while (ogg_stream_flush(&track.stream, &page))
                track.pages.push_back({time, order, PageBytes(page)});
        }
    }
    th_info_clear(&info);
}

struct VorbisTrack
{
    std::vector<uint8_t> bos, headers;
    std::vector<TimedPage> pages;
};

void EncodeVorbis(const MovieContent& content, int serial, int order, VorbisTrack& track)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, content.channels, content.rate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    for (const std::string& text : content.vorbisComments)
        vorbis_comment_add(&comment, text.c_str());
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    ogg_packet header, commentPacket, code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &code);
    ogg_page page;
    ogg_stream_packetin(&stream, &header);
    while (ogg_stream_flush(&stream, &page))
    {
        const std::vector<uint8_t> bytes = PageBytes(page);
        track.bos.insert(track.bos.end(), bytes.begin(), bytes.end());
    }
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &code);
    // The comment and codebook headers leave together here, so that the first audio packet starts
    // on a fresh page.
    while (ogg_stream_flush(&stream, &page))
    {
        const std::vector<uint8_t> bytes = PageBytes(page);
        track.headers.insert(track.headers.end(), bytes.begin(), bytes.end());
    }
    // Samples per channel: 44100 Hz for 2 seconds gives 88200, which the loop submits as 86 blocks
    // of 1024 and one of 136.
    const int frames = (int)(content.rate * content.seconds);
    int written = 0;
    bool ended = false;
    while (!ended)
    {
        const int count = std::min(1024, frames - written);
        if (count > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            // The sine is taken at written + i, so the tone runs on without a jump between blocks.
            // Once the amplitude list has entries, channels past its end are silent: {0.5} in
            // stereo leaves the second channel at 0.
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < content.channels; ++c)
                    buffer[c][i] = (c < (int)content.channelAmplitudes.size() ? content.channelAmplitudes[(size_t)c]
                                    : content.channelAmplitudes.empty()        ? content.amplitude
                                                                               : 0.0f) *
                                   (float)std::sin(2.0 * M_PI * content.toneHertz * (written + i) / content.rate);
            vorbis_analysis_wrote(&dsp, count);
            written += count;
        }
        else
        {
            // Submitting 0 samples tells libvorbis that the input is over. The block loop below
            // then drains what is left, and the last packet carries the end-of-stream mark.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                // A page comes out only when enough packets have gathered. Its granule position
                // counts the samples up to its end, so 22050 at 44100 Hz is tagged 0.5.
                while (ogg_stream_pageout(&stream, &page))
                {
                    track.pages.push_back({(double)ogg_page_granulepos(&page) / content.rate, order, PageBytes(page)});
                    ended = ended || ogg_page_eos(&page);
                }
            }
        }
        // What was too little to fill a page is flushed here. Setting ended without looking for
        // the end mark makes this the last pass in any case.
        if (count <= 0)
        {
            while (ogg_stream_flush(&stream, &page))
                track.pages.push_back({(double)ogg_page_granulepos(&page) / content.rate, order, PageBytes(page)});
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}
} // namespace

/// The movie's bytes.
std::vector<uint8_t> WriteMovie(const MovieContent& content)
{
    TheoraTrack theora, second;
    VorbisTrack vorbis;
    if (content.video)
        EncodeTheora(content, content.width, content.height, 101, 0, theora);
    if (content.video && content.secondTheora)
        EncodeTheora(content, content.secondWidth, content.secondHeight, 102, 1, second);
    if (content.audio)
        EncodeVorbis(content, 201, 2, vorbis);

    std::vector<uint8_t> out;
    auto append = [&out](const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); };
    append(theora.bos);
    append(second.bos);
    append(vorbis.bos);
    append(theora.headers);
    append(second.headers);
    append(vorbis.headers);
    std::vector<TimedPage> pages;
    for (auto* list : {&theora.pages, &second.pages, &vorbis.pages})
        pages.insert(pages.end(), list->begin(), list->end());
    // The sort must be stable: pages of one stream with equal times keep their sequence, and a tie
    // between streams goes to the first Theora stream, then the second, then Vorbis.
    std::stable_sort(pages.begin(), pages.end(), [](const TimedPage& a, const TimedPage& b) {
        return a.time < b.time;
    });
    for (const TimedPage& page : pages)
        append(page.bytes);
    for (TheoraTrack* track : {&theora, &second})
    {
        if (track->encoder)
        {
            th_encode_free(track->encoder);
            ogg_stream_clear(&track->stream);
        }
    }
    return out;
}
// The movie is taken by value, so the caller's bytes stay as they were. Only the first Theora
// header found is changed, and a movie without one comes back unaltered.
std::vector<uint8_t> AnnounceTheoraFrame(std::vector<uint8_t> movie, uint32_t width, uint32_t height)
{
    // Walk the pages to the one whose packet is the Theora identification
    // header (0x80 "theora"), write the sizes in and set its checksum again.
    size_t at = 0;
    while (at + 27 <= movie.size())
    {
        // Byte 26 of the 27-byte page header counts the lacing values that follow, and their sum
        // is the body length. A single value of 42 means a 28-byte header and a 42-byte body, with
        // the next page 70 bytes on.
        const size_t segments = movie[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < movie.size(); ++i)
            body += movie[at + 27 + i];
        const size_t headerLength = 27 + segments;
        if (at + headerLength + body > movie.size())
            break;
        uint8_t* packet = movie.data() + at + headerLength;
        if (body >= 20 && packet[0] == 0x80 && std::memcmp(packet + 1, "theora", 6) == 0)
        {
            const uint32_t blocksWide = (width + 15) / 16, blocksHigh = (height + 15) / 16;
            // Theora stores these big-endian, with two bytes for each macroblock count and three
            // for each picture size. Width 320 is 20 macroblocks, written 00 14, and 00 01 40 as
            // the picture width; higher bits are dropped.
            const uint8_t fields[] = {(uint8_t)(blocksWide >> 8), (uint8_t)blocksWide,       (uint8_t)(blocksHigh >> 8),
                                      (uint8_t)blocksHigh,        (uint8_t)(width >> 16),    (uint8_t)(width >> 8),
                                      (uint8_t)width,             (uint8_t)(height >> 16),   (uint8_t)(height >> 8),
                                      (uint8_t)height};
            std::memcpy(packet + 10, fields, sizeof(fields));
            packet[20] = 0;  // picture offset x
            packet[21] = 0;  // picture offset y: stored from the bottom, 0 keeps it inside
            ogg_page page;
            page.header = movie.data() + at;
            page.header_len = (long)headerLength;
            page.body = packet;
            page.body_len = (long)body;
            // The checksum covers header and body, and libogg skips a page that does not match it,
            // so without this the new sizes would never reach a decoder.
            ogg_page_checksum_set(&page);
            return movie;
        }
        at += headerLength + body;
    }
    return movie;
}
} // namespace movietest

// Fuzz entry of the camera frame converters: the first byte picks YUYV or
// Motion-JPEG, the next two the frame's width (even, up to 128) and height (up
// to 96), the rest is the frame a camera handed over. Properties: nothing
// crashes or hangs, nothing is read past the frame's bytes or written past
// the picture's (both are blocks of exactly their size), and a refused frame
// leaves a YUYV destination untouched.

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/AVFoundation/FrameConversion.h"
#include "Platform/AVFoundation/Tests/FrameWriters.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = FuzzEntrySupport::InitializeFuzzEntry();
    (void)initialized;
    if (size < 3 || size > (1u << 20))
        return 0;
    const bool jpeg = (data[0] & 1) != 0;
    const size_t width = 2 * (size_t)(1 + data[1] % 64);
    const size_t height = 1 + (size_t)(data[2] % 96);
    std::vector<uint8_t> frame(data + 3, data + size);
    std::vector<uint8_t> picture(width * height * 4, 0xA5);
    if (jpeg)
        avf::DecodeMJPEGToBGRA(frame.empty() ? nullptr : frame.data(), frame.size(), width, height, picture.data(), width * 4);
    else if (!avf::ConvertYUYVToBGRA(frame.empty() ? nullptr : frame.data(), frame.size(), width * 2, width, height, picture.data(),
                                     width * 4))
    {
        for (uint8_t byte : picture)
            if (byte != 0xA5)
                __builtin_trap();
    }
    return 0;
}

namespace
{
void WriteFrameSeed(const char* folder, const char* name, bool jpeg, size_t width, size_t height, const std::vector<uint8_t>& frame)
{
    std::vector<uint8_t> seed = {(uint8_t)(jpeg ? 1 : 0), (uint8_t)(width / 2 - 1), (uint8_t)(height - 1)};
    seed.insert(seed.end(), frame.begin(), frame.end());
    FuzzEntrySupport::WriteSeed(folder, name, seed.data(), seed.size());
}
} // namespace

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    WriteFrameSeed(folder, "yuyv-16x8", false, 16, 8, captest::YuyvFrame(16, 8, 81, 90, 240));
    WriteFrameSeed(folder, "yuyv-short", false, 16, 8, captest::YuyvFrame(16, 5, 41, 240, 110));
    const std::vector<uint8_t> jpeg = captest::JpegFrame(32, 16, [](int x, int y, uint8_t* bgr) {
        bgr[0] = (uint8_t)(x * 8);
        bgr[1] = (uint8_t)(y * 16);
        bgr[2] = 128;
    });
    WriteFrameSeed(folder, "mjpeg-32x16", true, 32, 16, jpeg);
    WriteFrameSeed(folder, "mjpeg-cut", true, 32, 16, std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + (std::ptrdiff_t)jpeg.size() / 2));
    WriteFrameSeed(folder, "mjpeg-other-size", true, 16, 16, jpeg);
    std::vector<uint8_t> flipped = jpeg;
    for (size_t i = flipped.size() / 3; i < flipped.size(); i += 41)
        flipped[i] ^= 0x5A;
    WriteFrameSeed(folder, "mjpeg-flipped", true, 32, 16, flipped);
}

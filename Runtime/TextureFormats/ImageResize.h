#pragma once

/// One call of the resampler over pixels of 1 to 4 channels.
struct ImageResizeRequest
{
    const void* input;
    int inputWidth, inputHeight, inputRowBytes;
    void* output;
    int outputWidth, outputHeight, outputRowBytes;
    bool isFloat;       ///< 32-bit float channels, else 8-bit unsigned
    int channels;
    int alphaChannel;   ///< index of the alpha channel, -1 for none
    bool srgb;          ///< colour channels are sRGB-encoded
};

/// Resamples with clamped edges, Mitchell when shrinking and cubic B-spline
/// otherwise (per axis); scratch memory through the image resize hooks.
bool ResizeImagePixels(const ImageResizeRequest& request);

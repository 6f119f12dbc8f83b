// The resampler library, compiled here so that its scratch memory goes
// through the engine's allocation hooks instead of malloc.

#include "Runtime/TextureFormats/Image.h"

// Both macros must stand before the library include, which would otherwise define its own. The
// context is the last argument of stbir_resize, so it carries the hooks record.
#define STBIR_MALLOC(size, context) stbAllocImpl((size), (context))
#define STBIR_FREE(ptr, context) stbFreeImpl((ptr), (context))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "Runtime/TextureFormats/ImageResize.h"

bool ResizeImagePixels(const ImageResizeRequest& request)
{
    const stbir_datatype type = request.isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8;
    // The axes are judged apart: 8 x 4 to 4 x 8 uses Mitchell across and the B-spline down. An
    // axis of unchanged size takes the B-spline too, which softens the pixels slightly.
    const stbir_filter horizontal =
        request.outputWidth < request.inputWidth ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_filter vertical =
        request.outputHeight < request.inputHeight ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_colorspace space = request.srgb ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR;
    // With flags of 0 and an alpha channel named, the library weights colours by alpha, so
    // transparent pixels do not bleed into their neighbours.
    return stbir_resize(request.input, request.inputWidth, request.inputHeight, request.inputRowBytes, request.output,
                        request.outputWidth, request.outputHeight, request.outputRowBytes, type, request.channels,
                        request.alphaChannel, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical, space,
                        &GetImageResizeAllocHooks()) != 0;
}

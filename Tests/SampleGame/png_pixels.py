#!/usr/bin/env python3
"""Prints pixels of an 8-bit RGB or RGBA PNG (no interlace), y counted from
the bottom row: png_pixels.py <file> x,y [x,y ...] -> "width height" then one
"r g b" line per point."""
import ctypes
import ctypes.util
import struct
import sys


class _Image(ctypes.Structure):
    """libpng's simplified reading state (png_image)."""
    _fields_ = [('opaque', ctypes.c_void_p), ('version', ctypes.c_uint32), ('width', ctypes.c_uint32),
                ('height', ctypes.c_uint32), ('format', ctypes.c_uint32), ('flags', ctypes.c_uint32),
                ('colormap_entries', ctypes.c_uint32), ('warning_or_error', ctypes.c_uint32),
                ('message', ctypes.c_char * 64)]


_IMAGE_VERSION = 1
_FORMAT_RGB, _FORMAT_RGBA = 2, 3
_libpng = None


def _library():
    global _libpng
    if _libpng is None:
        name = ctypes.util.find_library('png16') or 'libpng16.so.16'
        library = ctypes.CDLL(name)
        library.png_image_begin_read_from_memory.argtypes = [ctypes.POINTER(_Image), ctypes.c_void_p, ctypes.c_size_t]
        library.png_image_finish_read.argtypes = [ctypes.POINTER(_Image), ctypes.c_void_p, ctypes.c_void_p,
                                                  ctypes.c_int32, ctypes.c_void_p]
        library.png_image_free.argtypes = [ctypes.POINTER(_Image)]
        _libpng = library
    return _libpng


def read_png(path):
    """(width, height, channels, rows): the picture's rows top to bottom, each
    a bytearray of width * channels bytes. Only the 8-bit RGB and RGBA layouts
    without interlace, which the player writes, are accepted; libpng decodes."""
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG file')
    length, kind = struct.unpack('>I4s', data[8:16])
    if kind != b'IHDR' or length != 13 or len(data) < 33:
        raise ValueError('PNG without its header')
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', data[16:29])
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError('unsupported PNG layout')
    channels = 3 if colour == 2 else 4
    library = _library()
    image = _Image(version=_IMAGE_VERSION)
    buffer = ctypes.create_string_buffer(data, len(data))
    if not library.png_image_begin_read_from_memory(ctypes.byref(image), buffer, len(data)):
        raise ValueError('unreadable PNG: %s' % image.message.decode(errors='replace'))
    image.format = _FORMAT_RGB if channels == 3 else _FORMAT_RGBA
    stride = width * channels
    pixels = ctypes.create_string_buffer(stride * height)
    if not library.png_image_finish_read(ctypes.byref(image), None, pixels, stride, None):
        message = image.message.decode(errors='replace')
        library.png_image_free(ctypes.byref(image))
        raise ValueError('unreadable PNG: %s' % message)
    raw = pixels.raw
    return width, height, channels, [bytearray(raw[y * stride:(y + 1) * stride]) for y in range(height)]


def main():
    width, height, channels, rows = read_png(sys.argv[1])
    print(width, height)
    for point in sys.argv[2:]:
        x, y = (int(v) for v in point.split(','))
        row = rows[height - 1 - y]
        print(*row[x * channels:x * channels + 3])


if __name__ == '__main__':
    main()

#include "Runtime/Core/Hash/CRC32.h"

#include <zlib.h>

#include <climits>

// zlib's crc32 keeps its running value complemented: it takes and returns the
// finished checksum. Its sliced tables run several times faster than a
// byte-at-a-time loop; its length argument is 32 bits wide, so longer buffers
// go in pieces.
uint32_t CRCFeed(uint32_t crc, const void* data, size_t length)
{
    const Bytef* bytes = static_cast<const Bytef*>(data);
    uLong value = ~crc;
    while (length > 0)
    {
        const uInt piece = length > UINT_MAX ? UINT_MAX : (uInt)length;
        value = crc32(value, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    return ~(uint32_t)value;
}

#pragma once

// Cuts a particle fuzz input into values: what is read past its end is zero.

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ParticleFuzzReader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Take(void* out, size_t n)
    {
        if (size - at < n)
        {
            std::memset(out, 0, n);
            at = size;
            return false;
        }
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    uint8_t Byte()
    {
        uint8_t b = 0;
        Take(&b, 1);
        return b;
    }
    template<class T>
    T Value()
    {
        T value;
        Take(&value, sizeof(value));
        return value;
    }
    bool AtEnd() const { return at >= size; }
};

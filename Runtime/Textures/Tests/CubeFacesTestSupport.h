#pragma once

#include "Runtime/Textures/CubemapFiltering.h"

/// Makes the six faces owned surfaces of size x size x channels, each channel
/// filled by value(face, u, v, channel).
template<class F>
void FillCubeFaces(CImageSurface (&faces)[6], int size, int channels, F value)
{
    for (int f = 0; f < 6; ++f)
    {
        faces[f].Init(size, size, channels);
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
                for (int c = 0; c < channels; ++c)
                    faces[f].GetSurfaceTexelPtr(u, v)[c] = value(f, u, v, c);
    }
}

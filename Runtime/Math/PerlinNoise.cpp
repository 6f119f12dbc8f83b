/*
 * Computes a repeatable noise value for a point by hashing the four corners of its unit cell
 * through a permutation table, taking a gradient term at each corner and blending the four with a
 * smooth curve. The table is constant and no other state is kept, so equal inputs give equal
 * results.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <cmath>

namespace
{
// The reference permutation of 0..255, twice, so that no index wraps.
#define ORVEL_PERMUTATION                                                                                              \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240,  \
        21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33,   \
        88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158,  \
        231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63,   \
        161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, \
        198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, 59,  \
        227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101,  \
        155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, \
        228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192,   \
        214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222,    \
        114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

const int p[512] = {ORVEL_PERMUTATION, ORVEL_PERMUTATION};
#undef ORVEL_PERMUTATION

float Fade(float t)
{
    // No lower clamp is needed, because Noise passes fractions in [0, 1). The curve has zero slope
    // at 0 and 1, which hides the cell borders; Fade(0.5) is 0.125 · 4 = 0.5.
    if (t > 1.0f)
        t = 1.0f;
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Gradient(int hash, float u, float v)
{
    // The low four bits choose the direction. For h = 1 the result is −u + v, for h = 13 it is −v,
    // and for h = 14 it is v − u.
    const int h = hash & 15;
    const float a = h < 8 ? u : v;
    const float b = h < 4 ? v : (h == 12 || h == 14 ? u : 0.0f);
    return ((h & 1) != 0 ? -a : a) + ((h & 2) != 0 ? -b : b);
}
}

float PerlinNoise::Noise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    // Magnitudes beyond the integer range and non-finite inputs give 0.
    if (!(x < 2147483648.0f) || !(y < 2147483648.0f))
        return 0.0f;
    // Truncation equals floor here because x is not negative; x = 2.25 gives X = 2 and fx = 0.25,
    // so the horizontal corner offsets are 0.25 and −0.75.
    const int X = (int)x;
    const int Y = (int)y;
    const int xi = X & 255;
    const int yi = Y & 255;
    const float fx = x - (float)X;
    const float fy = y - (float)Y;
    // The largest index used is 255 + 255 + 1 = 511, the last entry of p.
    const int A = p[xi] + yi;
    const int B = p[xi + 1] + yi;
    const float g00 = Gradient(p[p[A]], fx, fy);
    const float g10 = Gradient(p[p[B]], fx - 1.0f, fy);
    const float g01 = Gradient(p[p[A + 1]], fx, fy - 1.0f);
    const float g11 = Gradient(p[p[B + 1]], fx - 1.0f, fy - 1.0f);
    const float u = Fade(fx);
    const float v = Fade(fy);
    // At integer points the fractions are 0, so both blends reduce to g00, which is 0.
    const float a = g00 + u * (g10 - g00);
    const float b = g01 + u * (g11 - g01);
    return a + v * (b - a);
}

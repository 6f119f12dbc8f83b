#include "Runtime/Lighting/AmbientProbeBaker.h"

#include <cmath>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Textures/Image.h"

bool AmbientProbeBaker::BakeAmbientProbe(Object*, SphericalHarmonicsL2&, float)
{
    return false;
}

const Vector3f kCubemapOrthoBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

namespace
{
const float kBandFactors[SphericalHarmonicsL2::kCoeffCount] = {
    0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
    -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656855f,
};
} // namespace

void CalculateAmbientFaceProcessor::operator()(const ImageReference& image, int, const Vector3f& a, const Vector3f& b,
                                               const Vector3f& centre) const
{
    const TextureFormat format = image.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        return;
    const bool linearFloat = format == kTexFormatARGBFloat && GetActiveColorSpace() == kLinearColorSpace;
    const int size = image.GetWidth();
    const int height = image.GetHeight();
    const float step = (2.0f - 2.0f / size) / (size - 1 > 0 ? size - 1 : 1);
    const float start = -1.0f + 1.0f / size;

    SphericalHarmonicsL2 sum;
    sum.SetZero();
    float weightSum = 0.0f;
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = image.GetImageData() + (size_t)y * image.GetRowBytes();
        const float v = start + y * step;
        for (int x = 0; x < size; ++x)
        {
            const float u = start + x * step;
            const float r2 = 1.0f + u * u + v * v;
            const float weight = 4.0f / (r2 * std::sqrt(r2));
            Vector3f dir(u * a.x + v * b.x + centre.x, u * a.y + v * b.y + centre.y, u * a.z + v * b.z + centre.z);
            const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
            dir = Vector3f(dir.x / length, dir.y / length, dir.z / length);

            float color[3];
            for (int c = 0; c < 3; ++c)
            {
                // Texels are stored A, R, G, B.
                float value;
                if (format == kTexFormatARGB32)
                    value = row[x * 4 + 1 + c] * m_Intensity / 255.0f;
                else
                {
                    value = reinterpret_cast<const float*>(row)[x * 4 + 1 + c];
                    if (linearFloat)
                        value = LinearToGammaSpace(value);
                    value *= m_Intensity;
                }
                color[c] = GammaToLinearSpace(value);
            }

            const float basis[SphericalHarmonicsL2::kCoeffCount] = {
                0.2820948f,
                -0.48860252f * dir.y,
                0.48860252f * dir.z,
                -0.48860252f * dir.x,
                1.0925485f * dir.x * dir.y,
                -1.0925485f * dir.y * dir.z,
                0.9461747f * (dir.z * dir.z - 0.33333334f),
                -1.0925485f * dir.x * dir.z,
                0.54627424f * (dir.x * dir.x - dir.y * dir.y),
            };
            for (int c = 0; c < 3; ++c)
            {
                float* coefficients = sum.sh + c * SphericalHarmonicsL2::kCoeffCount;
                for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
                    coefficients[k] += color[c] * weight * basis[k];
            }
            weightSum += weight;
        }
    }
    for (int c = 0; c < 3; ++c)
    {
        for (int k = 0; k < SphericalHarmonicsL2::kCoeffCount; ++k)
            sum.sh[c * SphericalHarmonicsL2::kCoeffCount + k] *= kBandFactors[k];
    }
    if (weightSum > 0.0f)
        m_Output->AddWeighted(sum, (12.566371f / weightSum) / 6.0f);
}

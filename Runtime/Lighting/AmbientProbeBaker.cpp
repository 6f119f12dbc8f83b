#include "Runtime/Lighting/AmbientProbeBaker.h"

bool AmbientProbeBaker::BakeAmbientProbe(Object*, SphericalHarmonicsL2&, float)
{
    return false;
}

#include "Runtime/Math/ColorSpace.h"

#include "Runtime/Player/PlayerSettings.h"

ColorSpace gCachedActiveColorSpace = kUninitializedColorSpace;

ColorSpace GetActiveColorSpace()
{
    if (GetPlayerSettingsPtr() == nullptr)
        return kUninitializedColorSpace;
    gCachedActiveColorSpace = GetPlayerSettings().GetValidatedColorSpace();
    return gCachedActiveColorSpace;
}

ColorSpace GetCachedActiveColorSpace()
{
    return gCachedActiveColorSpace;
}

void SetActiveColorSpaceForTests(ColorSpace space)
{
    gCachedActiveColorSpace = space;
}

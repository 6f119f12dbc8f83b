#pragma once

#include <atomic>

/// The player's colour space.
enum ColorSpace : int
{
    kUninitializedColorSpace = -1, ///< not known: no player settings yet
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

/// The last colour space GetActiveColorSpace found; −1 until then.
extern std::atomic<ColorSpace> gCachedActiveColorSpace;

/// Fills space with the player settings' validated colour space; false while no
/// settings exist. The settings library installs it; without it there are none.
typedef bool (*ActiveColorSpaceQuery)(ColorSpace& space);
/// Installs the query (null removes it).
void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query);
ActiveColorSpaceQuery GetActiveColorSpaceQuery();

/// The validated colour space of the player settings, which is also cached; −1 while
/// no settings exist (the cache is then left alone).
ColorSpace GetActiveColorSpace();
/// The cached colour space, without asking the settings.
ColorSpace GetCachedActiveColorSpace();
/// Overwrites the cached colour space.
void SetActiveColorSpaceForTests(ColorSpace space);

/// One channel from gamma (sRGB) to linear space: v/12.92 up to 0.04045 (negative values
/// included), ((v + 0.055)/1.055)^2.4 below 1, exactly 1 at 1, v^2.2 above (and NaN).
float GammaToLinearSpace(float value);
/// One channel from linear to gamma space: 0 up to 0, 12.92·v up to 0.0031308,
/// 1.055·v^0.41666669 − 0.055 below 1, exactly 1 at 1, v^0.45454547 above.
float LinearToGammaSpace(float value);

#pragma once

/// The player's colour space.
enum ColorSpace : int
{
    kUninitializedColorSpace = -1, ///< not known: no player settings yet
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

/// The last colour space GetActiveColorSpace found; −1 until then.
extern ColorSpace gCachedActiveColorSpace;

/// The validated colour space of the player settings, which is also cached; −1 while
/// no settings exist (the cache is then left alone).
ColorSpace GetActiveColorSpace();
/// The cached colour space, without asking the settings.
ColorSpace GetCachedActiveColorSpace();
/// Overwrites the cached colour space.
void SetActiveColorSpaceForTests(ColorSpace space);

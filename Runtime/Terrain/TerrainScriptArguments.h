#pragma once

// The argument tests of the terrain's array calls for scripts, as plain
// functions: the script bindings raise the exceptions they name, and tests and
// fuzzing reach them without a scripting runtime. Each answers the exception
// message to raise, or null when the call may go ahead.

#include <cstddef>
#include <cstdint>

class DetailDatabase;
class Heightmap;
struct TreeInstance;

namespace TerrainScriptArguments
{
extern const char* const kHeightsOutOfBounds;  // "Trying to access out-of-bounds terrain height information."
extern const char* const kArrayLengthMismatch;  // "The array's length does not match the rectangle."
extern const char* const kNegativeArraySize;    // "Arithmetic operation resulted in an overflow."

extern const char* const kGetAlphamapsInvalid;  // "Invalid argument for GetAlphaMaps"
extern const char* const kSetAlphamapsInvalid;  // "Invalid argument for SetAlphaMaps"
extern const char* const kTreeIndex;            // "index"
extern const char* const kTreePrototypeChanged; // "Cannot change the tree prototype."
extern const char* const kTreePositionChanged;  // "Cannot change the tree position."
extern const char* const kTooManySplatPrototypes; // "A terrain asset holds at most 32 splat prototypes."

/// GetHeights, before the asset is looked at: the four sums are not negative.
const char* GetHeightsSigns(int xBase, int yBase, int width, int height);
/// GetHeights on the asset: the rectangle lies in the heightmap.
const char* GetHeightsBounds(const Heightmap& heightmap, int xBase, int yBase, int width, int height);
/// A result array of width x height elements can be made: neither is
/// negative (as the scripting runtime's own array creation refuses them).
const char* ResultRectangle(int width, int height);
/// GetDetailLayer on the asset: neither side of the result is longer than the
/// detail layers can hold (their resolution, or one patch of the largest kind
/// when that is more); a longer one is refused as a negative size is.
const char* DetailLayerRectangle(const DetailDatabase& details, int width, int height);
/// A script array handed to a setter holds exactly width x height x layers
/// elements, none of the three negative (a product past 64 bits matches no
/// array).
const char* ArrayMatchesRectangle(int64_t length, int width, int height, int layers);
/// GetAlphamaps, before the asset is looked at: none of the four negative.
const char* GetAlphamapsSigns(int xBase, int yBase, int width, int height);
/// The rectangle lies in alphamaps of resolution x resolution texels;
/// refused answers the given message.
const char* AlphamapRectangle(int resolution, int xBase, int yBase, int width, int height, const char* refused);
/// A splat prototype array a terrain asset can hold (an ArgumentException otherwise).
const char* SplatPrototypeCount(int64_t count);
/// A tree instance index names one of count instances (else "index", an
/// IndexOutOfRangeException).
const char* TreeInstanceIndex(int index, size_t count);
/// A script may change anything of a placed tree but its prototype and its
/// position (a NaN component counts as a change).
const char* TreeInstanceChange(const TreeInstance& stored, const TreeInstance& given);
}

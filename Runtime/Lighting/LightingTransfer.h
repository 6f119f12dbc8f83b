#pragma once

// Serialized forms shared by the lighting classes: colours as "ColorRGBA"
// nodes flagged 0x200000, and the spherical-harmonics probe "SphericalHarmonicsL2"
// as 27 floats "sh[ 0]" … "sh[26]".

#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"

/// The meta flag every "ColorRGBA" node carries.
constexpr TransferMetaFlags kColorNodeMetaFlag = (TransferMetaFlags)0x200000;

/// A colour field: a "ColorRGBA" node of four floats with the colour flag added to metaFlags.
template<class TransferFunction>
void TransferColor(TransferFunction& transfer, ColorRGBAf& color, const char* name,
                   TransferMetaFlags metaFlags = kNoTransferFlags)
{
    transfer.Transfer(color, name, (TransferMetaFlags)(metaFlags | kColorNodeMetaFlag));
}

template<>
struct SerializeTraits<SphericalHarmonicsL2>
{
    typedef SphericalHarmonicsL2 value_type;
    static const char* GetTypeString(const void* = nullptr) { return "SphericalHarmonicsL2"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr size_t MinimumStreamedSize() { return 108; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        static const char* const kNames[27] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(data.sh[i], kNames[i]);
    }
};

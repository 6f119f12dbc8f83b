#pragma once

// The records of a procedural material's input list: one input with its
// current value and its enumeration choices, and what their flag words and
// kit types mean.

#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

#include "Runtime/Textures/Texture2D.h"

/// The kit's input types (SubstanceInput::internalType).
enum SubstanceInputType
{
    kSubstanceInputFloat1 = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputString = 6,
    kSubstanceInputFont = 7,
    kSubstanceInputInteger2 = 8,
    kSubstanceInputInteger3 = 9,
    kSubstanceInputInteger4 = 10
};

/// The value components of a kit input type: 1-4 for floats and integers,
/// 0 for images, the unsupported kinds and unknown values.
int GetSubstanceInputComponentCount(int internalType);

/// A scalar as an integer by truncation toward zero; values outside int
/// saturate and a NaN gives 0.
int TruncateSubstanceScalar(float value);

/// Bits of SubstanceInput::flags.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x1,     ///< never sent to the kit as a caching hint
    kSubstanceInputModified = 0x2,   ///< changed since it was last pushed
    kSubstanceInputCached = 0x4,     ///< the kit keeps the results of this input
    kSubstanceInputNeedsPush = 0x8,  ///< pushed at the next generation
    kSubstanceInputHasRange = 0x10   ///< set values are clamped to [minimum, maximum]
};

/// The property kinds scripts see (SubstanceInput::type) that the engine acts on.
enum SubstanceInputPropertyType
{
    kSubstancePropertyBoolean = 0,
    kSubstancePropertyEnum = 7,
    kSubstancePropertyTexture = 8
};

/// The current value of an input: up to four scalars, or the image of an image input.
struct SubstanceValue
{
    SubstanceValue() : scalar{0.0f, 0.0f, 0.0f, 0.0f} {}

    float scalar[4];
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// One choice of an enumeration input.
struct SubstanceEnumItem
{
    SubstanceEnumItem() : value(0) {}

    int value;
    OrvelStr text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SubstanceInput
{
    SubstanceInput();

    OrvelStr name;
    OrvelStr label;
    OrvelStr group;
    OrvelStr visibleIf;
    int type;
    SubstanceValue value;
    int internalType;
    unsigned int internalIndex;
    unsigned int internalIdentifier;
    /// The identifier after linking renamed colliding UIDs; never stored.
    unsigned int shuffledIdentifier;
    std::vector<OrvelStr> componentLabels;
    float minimum;
    float maximum;
    float step;
    std::vector<SubstanceEnumItem> enumValues;
    unsigned int flags;
    std::set<unsigned int> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

/// A set: stored as a "set" node over an "Array" of its elements in order;
/// readers replace the contents with the stored elements.
template<class T, class Compare, class Allocator>
struct SerializeTraits<std::set<T, Compare, Allocator> >
{
    typedef std::set<T, Compare, Allocator> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "set"; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        std::vector<T> elements(data.begin(), data.end());
        transfer.TransferSTLStyleArray(elements);
        if constexpr (TransferFunction::IsReading())
            data = value_type(elements.begin(), elements.end());
    }
};

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template<class TransferFunction>
void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(label, "label");
    transfer.Transfer(group, "group");
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    // A freshly read input is not cached and is pushed at the next generation.
    if constexpr (TransferFunction::IsReading())
        flags = (flags & ~(uint32_t)(kSubstanceInputCached | kSubstanceInputNeedsPush)) | kSubstanceInputNeedsPush;
}

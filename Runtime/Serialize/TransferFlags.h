#pragma once

#include <cstdint>

/// One word that steers a whole transfer; set by the caller before the
/// transfer runs. Only the bits named here are set or tested by the
/// serialization core.
enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    /// References are the file-local pair m_FileID/m_PathID, converted by the
    /// persistent manager; without it m_FileID carries the instance ID and
    /// m_PathID is 0.
    kFileLocalReferences = 0x1,
    /// Type-tree generation gives nodes flagged kIndexOptionalFlag the index -1.
    kOmitOptionalIndices = 0x20,
    /// Carried into every object read from a serialized file.
    kSerializedFileSource = 0x100,
    /// The data is big-endian; the type-tree reader swaps every basic value.
    kSwapByteOrder = 0x200,
    /// The type tree is built to be compared with a stored one.
    kLayoutComparison = 0x2000,
    /// Game objects, components and transforms leave out their links to each other.
    kSkipObjectLinks = 0x4000,
    /// Reading on the loading thread: references are preallocated in its mode.
    kLoadingThreadRead = 0x800000,
    /// Every object read gets all six hide-flag bits.
    kBuiltinResourceFile = 0x1000000,
    /// The script mapper leaves its shader table out unless it preloads its shaders.
    kSkipShaderTableUnlessPreloaded = 0x2000000,
    /// The build target can take relocatable blobs.
    kBlobificationSupported = 0x4000000
};

inline TransferInstructionFlags operator|(TransferInstructionFlags a, TransferInstructionFlags b)
{
    return (TransferInstructionFlags)((uint32_t)a | (uint32_t)b);
}

/// 32 bits given with each field and kept in its type-tree node. Bits without
/// a name here are only carried into type trees.
enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    /// Carried only: set on a string's "Array" node and on the two fields of a reference.
    kHiddenFieldFlag = 0x1,
    /// The reference is followed when the objects reachable from an object are collected.
    kStrongReferenceFlag = 0x40,
    /// With kOmitOptionalIndices the node gets no index.
    kIndexOptionalFlag = 0x1000,
    /// The stream is padded to a multiple of 4 after this field.
    kAlignBytesFlag = 0x4000,
    /// Some descendant carries kAlignBytesFlag; propagated upwards, never inherited.
    kChildAlignsFlag = 0x8000
};

inline TransferMetaFlags operator|(TransferMetaFlags a, TransferMetaFlags b)
{
    return (TransferMetaFlags)((uint32_t)a | (uint32_t)b);
}

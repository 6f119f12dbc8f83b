#pragma once

/// The memory label every allocation names. 0..120 are built in; from 121 on
/// a label names a custom allocator (121 + slot).
typedef int MemLabelIdentifier;

/// The built-in labels (and the bounds of the label space).
enum MemLabelConstant : MemLabelIdentifier
{
#define MEM_LABEL(value, name) kMem##name = value,
#include "Runtime/Core/Allocator/MemoryLabels.inc"
#undef MEM_LABEL
    kMemLabelCount = 121,
    kMemFirstCustomLabel = kMemLabelCount,
    kMaxCustomAllocators = 512
};

/// A label where a count could be taken for one (the one-argument constructor
/// of dynamic_array): made from a label constant as it is, from a label held
/// in an integer only when written MemLabel(label), never from a count.
class MemLabel
{
public:
    constexpr MemLabel(MemLabelConstant label) : m_Label(label) {}
    constexpr explicit MemLabel(MemLabelIdentifier label) : m_Label(label) {}
    constexpr operator MemLabelIdentifier() const { return m_Label; }

private:
    MemLabelIdentifier m_Label;
};

/// Name of a built-in label; "Custom" for any label at or above 121 (and below 0).
const char* GetMemLabelName(MemLabelIdentifier label);

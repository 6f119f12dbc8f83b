#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Allocator/MemoryLabels.h"

/// The word before a heap text: bits 0-15 the reference count, bits 16-31 the
/// memory label the block was allocated under. Changed atomically with full barriers.
struct AllocatedStringHeader
{
    std::atomic<int> word;
};
static_assert(sizeof(AllocatedStringHeader) == 4, "the header is one 32-bit word");

/// The label kept in a header (bits 16-31).
MemLabelIdentifier GetLabel(const AllocatedStringHeader& header);
/// Replaces the label bits of a header and keeps the count.
void SetLabel(AllocatedStringHeader& header, MemLabelIdentifier label);
/// The reference count of a header word (bits 0-15).
int GetRefCount(int word);

/// An immutable, shared name. It points into the common string buffer (no
/// bookkeeping, never freed) or to a reference-counted heap copy shared by
/// every copy of the string. Copies may be taken and released on different threads.
class ConstantString
{
public:
    /// Holds no text (c_str gives "").
    ConstantString() : m_Text(nullptr) {}
    ConstantString(const ConstantString& other);
    ~ConstantString() { cleanup(); }

    /// Takes the common string when text is one, else a new heap copy under label.
    /// Null holds no text.
    void assign(const char* text, MemLabelIdentifier label);
    /// Shares other's text.
    void assign(const ConstantString& other);
    /// assign(text, String).
    ConstantString& operator=(const char* text);
    ConstantString& operator=(const ConstantString& other);
    /// Holds the common empty string.
    void create_empty();
    /// Releases the text and holds none.
    void cleanup();

    /// The zero-terminated text; "" when no text is held.
    const char* c_str() const;
    /// Whether the text is a heap copy (not a common string).
    bool owns_string() const;

private:
    /// The header of a heap text.
    static AllocatedStringHeader* HeaderOf(const char* text);
    static const char* CopyToHeap(const char* text, MemLabelIdentifier label);
    /// Counts one more holder of text; returns the text to hold.
    static const char* Retain(const char* text);
    static void Release(const char* text);

    const char* m_Text;
};

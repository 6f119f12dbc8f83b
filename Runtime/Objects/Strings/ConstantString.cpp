/*
 * Implements a string that holds one pointer, which is null, points into the common string buffer,
 * or points just past the header of a reference-counted heap block. Assignment prefers the common
 * buffer and copies to the heap only when no equal text is found there. Copying a string shares
 * its block through Retain, and Release frees the block with its last holder. Label and count
 * share one atomic word, so both change together.
 */
#include "Runtime/Objects/Strings/ConstantString.h"

#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/Strings/CommonString.h"
#include "Runtime/Objects/Strings/CommonStringTable.h"

using namespace Orvel::CommonString;

static const int kRefCountMask = 0xFFFF;
static const int kLabelShift = 16;

MemLabelIdentifier GetLabel(const AllocatedStringHeader& header)
{
    // Unsigned, so that a label with its top bit set is not sign-extended by the shift.
    return (MemLabelIdentifier)((unsigned)header.word.load() >> kLabelShift);
}

void SetLabel(AllocatedStringHeader& header, MemLabelIdentifier label)
{
    int word = header.word.load();
    // A failed exchange reloads word, so a count changed meanwhile by another thread is kept.
    while (!header.word.compare_exchange_weak(word, (int)(((unsigned)label << kLabelShift) | (word & kRefCountMask))))
    {
    }
}

int GetRefCount(int word)
{
    return word & kRefCountMask;
}

// Valid only for the start of a heap text; Retain and Release rule out null and common strings
// first.
AllocatedStringHeader* ConstantString::HeaderOf(const char* text)
{
    return reinterpret_cast<AllocatedStringHeader*>(const_cast<char*>(text) - sizeof(AllocatedStringHeader));
}

const char* ConstantString::CopyToHeap(const char* text, MemLabelIdentifier label)
{
    const size_t length = std::strlen(text);
    // The 5 extra bytes hold the header and the terminating zero.
    char* block = static_cast<char*>(malloc_internal(length + 5, 16, label, 0, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    AllocatedStringHeader* header = new (block) AllocatedStringHeader;
    // The caller is the first holder: label 5 gives 0x00050001.
    header->word.store((int)(((unsigned)label << kLabelShift) | 1u));
    char* characters = block + sizeof(AllocatedStringHeader);
    std::memcpy(characters, text, length + 1);
    return characters;
}

const char* ConstantString::Retain(const char* text)
{
    if (text == nullptr || IsCommonString(text))
        return text;
    AllocatedStringHeader* header = HeaderOf(text);
    int word = header->word.load();
    for (;;)
    {
        // A count at its 16-bit limit would carry into the label: a further
        // holder gets a copy of its own instead.
        if (GetRefCount(word) == kRefCountMask)
            return CopyToHeap(text, (MemLabelIdentifier)((unsigned)word >> kLabelShift));
        if (header->word.compare_exchange_weak(word, word + 1))
            return text;
    }
}

void ConstantString::Release(const char* text)
{
    if (text == nullptr || IsCommonString(text))
        return;
    AllocatedStringHeader* header = HeaderOf(text);
    // Count and label are both taken from this one result, since once the count is dropped another
    // holder may free the block. With label 5 and one holder, 0x00050001 becomes 0x00050000: count
    // 0, so the block is freed under label 5.
    const int word = header->word.fetch_sub(1) - 1;
    if (GetRefCount(word) == 0)
        free_alloc_internal(header, (MemLabelIdentifier)((unsigned)word >> kLabelShift));
}

ConstantString::ConstantString(const ConstantString& other) : m_Text(Retain(other.m_Text))
{
}

// The label matters only when the text is copied to the heap; null text leaves the string null.
void ConstantString::assign(const char* text, MemLabelIdentifier label)
{
    // The new text is taken over before the old one is released: text may lie
    // inside the heap block this string is about to release.
    const char* newText = nullptr;
    if (text != nullptr)
    {
        CommonStringTable* table = GetCommonStringTablePtr();
        // Without a table, only a pointer already inside the buffer counts as common; an equal
        // text from elsewhere is copied.
        newText = table != nullptr ? table->FindCommonString(text) : (IsCommonString(text) ? text : nullptr);
        if (newText == nullptr)
            newText = CopyToHeap(text, label);
    }
    Release(m_Text);
    m_Text = newText;
}

void ConstantString::assign(const ConstantString& other)
{
    // Retained first, so that assigning a string to itself keeps its text.
    const char* newText = Retain(other.m_Text);
    Release(m_Text);
    m_Text = newText;
}

ConstantString& ConstantString::operator=(const char* text)
{
    assign(text, kMemString);
    return *this;
}

ConstantString& ConstantString::operator=(const ConstantString& other)
{
    assign(other);
    return *this;
}

void ConstantString::create_empty()
{
    Release(m_Text);
    // Needs no allocation, and Release ignores it because it lies in the common buffer.
    m_Text = gLiteralEmpty;
}

void ConstantString::cleanup()
{
    Release(m_Text);
    m_Text = nullptr;
}

const char* ConstantString::c_str() const
{
    // A null string reads as empty, so callers need no null check.
    return m_Text != nullptr ? m_Text : gLiteralEmpty;
}

// True for any heap text, even one shared with other strings.
bool ConstantString::owns_string() const
{
    return m_Text != nullptr && !IsCommonString(m_Text);
}

#pragma once

#include <cstddef>
#include <cstdint>

/// A growable byte buffer made of cells: a full cell is followed by one of
/// twice its capacity, so stored data never moves until Collapse copies all
/// cells into one block.
class CustomArray
{
public:
    struct CustomCell
    {
        CustomCell* next;
        uint8_t* data;
        size_t used;
        size_t capacity;
    };

    explicit CustomArray(size_t startSize);
    ~CustomArray();

    CustomArray(const CustomArray&) = delete;
    CustomArray& operator=(const CustomArray&) = delete;

    /// Appends a cell of size bytes after previous (or as the first cell) and makes it current.
    void NewBlock(CustomCell* previous, size_t size);
    /// Makes room for bytes more in the current cell, opening a new cell when needed.
    void CheckArray(size_t bytes);
    /// Appends the four bytes of value.
    CustomArray& StoreU32(uint32_t value);
    /// Total bytes stored.
    size_t GetOffset() const;
    /// Copies all cells in order into userBuffer, or without one into a block
    /// the array owns (replacing the previous one); null when nothing is stored.
    void* Collapse(void* userBuffer = nullptr);

    const CustomCell* GetFirstCell() const { return m_InitCell; }

private:
    CustomCell* m_CurrentCell;
    CustomCell* m_InitCell;
    uint8_t* m_CollapsedBuffer;
    size_t m_StartSize;
};

#include "Runtime/Geometry/CustomArray.h"

#include <cstring>

CustomArray::CustomArray(size_t startSize)
    : m_CurrentCell(nullptr), m_InitCell(nullptr), m_CollapsedBuffer(nullptr), m_StartSize(startSize)
{
    NewBlock(nullptr, startSize);
}

CustomArray::~CustomArray()
{
    delete[] m_CollapsedBuffer;
    CustomCell* cell = m_InitCell;
    while (cell != nullptr)
    {
        CustomCell* next = cell->next;
        delete[] cell->data;
        delete cell;
        cell = next;
    }
}

void CustomArray::NewBlock(CustomCell* previous, size_t size)
{
    CustomCell* cell = new CustomCell;
    cell->next = nullptr;
    cell->data = new uint8_t[size > 0 ? size : 1];
    cell->used = 0;
    cell->capacity = size;
    if (previous != nullptr)
        previous->next = cell;
    else
        m_InitCell = cell;
    m_CurrentCell = cell;
}

void CustomArray::CheckArray(size_t bytes)
{
    if (m_CurrentCell == nullptr)
    {
        NewBlock(nullptr, m_StartSize);
    }
    while (m_CurrentCell->used + bytes > m_CurrentCell->capacity)
    {
        const size_t doubled = m_CurrentCell->capacity > 0 ? m_CurrentCell->capacity * 2 : (bytes > 0 ? bytes : 1);
        NewBlock(m_CurrentCell, doubled);
    }
}

CustomArray& CustomArray::StoreU32(uint32_t value)
{
    CheckArray(sizeof(value));
    memcpy(m_CurrentCell->data + m_CurrentCell->used, &value, sizeof(value));
    m_CurrentCell->used += sizeof(value);
    return *this;
}

size_t CustomArray::GetOffset() const
{
    size_t total = 0;
    for (const CustomCell* cell = m_InitCell; cell != nullptr; cell = cell->next)
        total += cell->used;
    return total;
}

void* CustomArray::Collapse(void* userBuffer)
{
    uint8_t* destination = static_cast<uint8_t*>(userBuffer);
    if (destination == nullptr)
    {
        delete[] m_CollapsedBuffer;
        m_CollapsedBuffer = nullptr;
        const size_t total = GetOffset();
        if (total == 0)
            return nullptr;
        m_CollapsedBuffer = new uint8_t[total];
        destination = m_CollapsedBuffer;
    }
    size_t offset = 0;
    for (const CustomCell* cell = m_InitCell; cell != nullptr; cell = cell->next)
    {
        if (cell->used)
            memcpy(destination + offset, cell->data, cell->used);
        offset += cell->used;
    }
    return destination;
}

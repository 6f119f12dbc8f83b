#pragma once

// A 3×4 float matrix (three rows, four columns) held column-major: element
// (row, column) lives at index column * 3 + row.

class Matrix3x4f
{
public:
    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }

    float m_Data[12];
};

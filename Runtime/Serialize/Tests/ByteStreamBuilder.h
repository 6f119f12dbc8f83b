#pragma once

// Builds serialized bytes in tests from the documented layout: basic values at
// their natural width in little- or big-endian order, counts, NUL-terminated
// strings and zero padding. Never linked into the player.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"

class ByteStreamBuilder
{
public:
    explicit ByteStreamBuilder(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    template<class T>
    ByteStreamBuilder& Value(T value)
    {
        uint8_t bytes[sizeof(T)];
        memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            m_Bytes.push_back(bytes[m_BigEndian ? sizeof(T) - 1 - i : i]);
        return *this;
    }
    ByteStreamBuilder& Int(int32_t value) { return Value(value); }
    ByteStreamBuilder& UInt(uint32_t value) { return Value(value); }
    ByteStreamBuilder& Int64(int64_t value) { return Value(value); }
    ByteStreamBuilder& Float(float value) { return Value(value); }
    ByteStreamBuilder& Byte(uint8_t value) { return Value(value); }
    ByteStreamBuilder& Bytes(const std::vector<uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    /// A streamed string: its 32-bit length and its characters (no padding).
    ByteStreamBuilder& String(const std::string& text)
    {
        Int((int32_t)text.size());
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return *this;
    }
    /// A NUL-terminated string, as the recursive type-tree form stores names.
    ByteStreamBuilder& CString(const std::string& text)
    {
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        m_Bytes.push_back(0);
        return *this;
    }
    /// Zero bytes up to the next multiple of 4.
    ByteStreamBuilder& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    ByteStreamBuilder& Zeros(size_t count)
    {
        m_Bytes.insert(m_Bytes.end(), count, 0);
        return *this;
    }

    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

    /// The bytes as an engine byte array.
    dynamic_array<uint8_t> ToArray() const
    {
        dynamic_array<uint8_t> array;
        array.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
        return array;
    }

private:
    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};

/// The bytes of an engine byte array, for comparisons.
inline std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& array)
{
    return std::vector<uint8_t>(array.begin(), array.end());
}

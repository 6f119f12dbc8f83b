#pragma once

// RapidJSON streams over the serialization's cached writers and cache readers.

#include <cstddef>

class CachedWriter;
class CacheReaderBase;

/// An output stream that hands every byte to CachedWriter::Write.
class CachedWriterWrapper
{
public:
    typedef char Ch;

    explicit CachedWriterWrapper(CachedWriter& writer) : m_Writer(writer) {}

    void Put(char c);
    void Flush() {}

private:
    CachedWriter& m_Writer;
};

/// An input stream over the bytes [begin, end) of a cache reader, fetched one
/// byte at a time with ReadFileCache. Past the end it reads zero bytes.
class CacheReaderWrapper
{
public:
    typedef char Ch;

    CacheReaderWrapper(CacheReaderBase& reader, size_t begin, size_t end);

    char Peek();
    char Take();
    /// The number of bytes taken.
    size_t Tell() const { return m_Position - m_Begin; }

    // The in-place parser's writing side, which this stream does not offer.
    char* PutBegin() { return nullptr; }
    void Put(char) {}
    void Flush() {}
    size_t PutEnd(char*) { return 0; }

private:
    CacheReaderBase& m_Reader;
    size_t m_Begin;
    size_t m_End;
    size_t m_Position;
    /// The byte at m_Position, fetched once.
    char m_Current;
    bool m_HasCurrent;
};

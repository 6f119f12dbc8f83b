/*
 * Adapts the cached writer and the cache reader to RapidJSON's character streams, one byte per
 * call.
 */
#include "Runtime/Serialize/Json/JSONCacheStreams.h"

#include "Runtime/Serialize/CacheWrap/CacheReaderBase.h"
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"

void CachedWriterWrapper::Put(char c)
{
    m_Writer.Write(&c, 1);
}

CacheReaderWrapper::CacheReaderWrapper(CacheReaderBase& reader, size_t begin, size_t end)
    : m_Reader(reader), m_Begin(begin), m_End(end < begin ? begin : end), m_Position(begin), m_Current(0),
      m_HasCurrent(false)
{
    // Never read past the stream, whatever range the caller names.
    const size_t length = m_Reader.GetFileLength();
    // With a length of 30, the range 10 to 50 ends at 30, and one beginning at 40 becomes empty at
    // 40.
    if (m_End > length)
        m_End = length < m_Begin ? m_Begin : length;
}

char CacheReaderWrapper::Peek()
{
    if (m_Position >= m_End)
        return '\0';
    if (!m_HasCurrent)
    {
        m_Current = '\0';
        ReadFileCache(m_Reader, &m_Current, m_Position, 1);
        m_HasCurrent = true;
    }
    return m_Current;
}

char CacheReaderWrapper::Take()
{
    const char c = Peek();
    // At the end the position stays put, so Tell never exceeds the range's size.
    if (m_Position < m_End)
    {
        ++m_Position;
        m_HasCurrent = false;
    }
    return c;
}

/*
 * Serves a file as blocks through two buffers, each paired with its own asynchronous read command.
 * LockCacheBlock finds or requests the wanted block, starts reading the following one into the
 * other buffer, then waits for the wanted one, so sequential access tends to find its next block
 * already requested. A buffer's block number says what it was last asked to hold, and -1 marks a
 * request that could not be made. DirectRead goes past both buffers with a third command.
 */
#include "Runtime/Serialize/CacheWrap/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/FileIO/FileUtilities.h"

FileCacherRead::FileCacherRead(const std::string& path, size_t cacheSize, size_t /*cacheCount*/)
    : m_CacheSize(cacheSize), m_FileSize(0), m_Path(PathToAbsolutePath(path))
{
    m_FileSize = (size_t)::GetFileLength(m_Path);
    for (int i = 0; i < 2; ++i)
    {
        m_CacheBlocks[i].data = AllocateBlock();
        m_ReadCommands[i].fileName = m_Path;
    }
    m_DirectReadCommand.fileName = m_Path;
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
    {
        // A pending read still writes into the buffer, so it has to finish before the memory is
        // freed.
        AsyncReadWaitDone(&m_ReadCommands[i]);
        DeallocateBlock(m_CacheBlocks[i].data);
    }
    AsyncReadForceCloseFile(m_Path);
}

uint8_t* FileCacherRead::AllocateBlock()
{
    uint8_t* data = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemFile, m_CacheSize, 16);
    // A failed block read leaves the buffer as it was: start it as zeros.
    if (data != nullptr)
        memset(data, 0, m_CacheSize);
    return data;
}

void FileCacherRead::DeallocateBlock(uint8_t* data)
{
    if (data != nullptr)
        ORVEL_FREE(kMemFile, data);
}

size_t FileCacherRead::BlockBytes(size_t block) const
{
    const size_t start = block * m_CacheSize;
    // The last block may be short: a 1000-byte file in 256-byte blocks gives 232 for block 3 and 0
    // for block 4. Testing start first keeps the subtraction from wrapping.
    return start < m_FileSize ? std::min(m_CacheSize, m_FileSize - start) : 0;
}

bool FileCacherRead::IsInFlight(int index) const
{
    return m_ReadCommands[index].status == AsyncReadCommand::kAsyncReadInProgress;
}

bool FileCacherRead::Request(size_t block, AsyncReadCommand& command, CacheBlock& cacheBlock)
{
    const size_t bytes = BlockBytes(block);
    if (bytes == 0 || cacheBlock.data == nullptr)
        return false;
    command.buffer = cacheBlock.data;
    command.size = bytes;
    command.offset = block * m_CacheSize;
    // Set before the bytes arrive, so a matching number means requested, not loaded; whoever uses
    // the buffer must wait on its command first.
    cacheBlock.block = (int)block;
    AsyncReadRequest(&command);
    return true;
}

int FileCacherRead::RequestBlock(size_t block)
{
    for (int i = 0; i < 2; ++i)
    {
        if (m_CacheBlocks[i].block == (int)block)
            return i;
    }
    int chosen;
    // Takes a buffer with no read pending, trying 1 before 0; when both are busy it waits for
    // buffer 0.
    if (!IsInFlight(1))
        chosen = 1;
    else if (!IsInFlight(0))
        chosen = 0;
    else
    {
        AsyncReadWaitDone(&m_ReadCommands[0]);
        chosen = 0;
    }
    if (!Request(block, m_ReadCommands[chosen], m_CacheBlocks[chosen]))
        m_CacheBlocks[chosen].block = -1;
    return chosen;
}

void FileCacherRead::LockCacheBlock(size_t block, uint8_t** start, uint8_t** end)
{
    const int chosen = RequestBlock(block);

    // Read ahead the next block into the other buffer.
    const int other = 1 - chosen;
    // Started before the wait below so both reads can overlap. Past the end of the file Request
    // returns before changing anything, and the other buffer keeps the block it had.
    if (!IsInFlight(other) && m_CacheBlocks[other].block != (int)(block + 1))
        Request(block + 1, m_ReadCommands[other], m_CacheBlocks[other]);

    AsyncReadWaitDone(&m_ReadCommands[chosen]);
    CacheBlock& cacheBlock = m_CacheBlocks[chosen];
    // False when the request could not be made, for example past the end of the file; the window
    // is then empty, with start equal to end.
    const bool holdsBlock = cacheBlock.block == (int)block;
    cacheBlock.locked = holdsBlock;
    *start = cacheBlock.data;
    *end = cacheBlock.data + (holdsBlock ? BlockBytes(block) : 0);
}

void FileCacherRead::UnlockCacheBlock(size_t block)
{
    for (CacheBlock& cacheBlock : m_CacheBlocks)
    {
        // Only the flag changes: the number and bytes stay, so locking this block again needs no
        // new read until the buffer is reused.
        if (cacheBlock.block == (int)block)
            cacheBlock.locked = false;
    }
}

void FileCacherRead::DirectRead(void* data, size_t position, size_t size)
{
    // Position is compared first because the unsigned subtraction would wrap: for position 1200 in
    // a 1000-byte file it would give a huge remainder.
    if (position > m_FileSize || m_FileSize - position < size)
        DebugStringToFile("m_FileSize - position < size", 0, __FILE__, __LINE__, 1);
    m_DirectReadCommand.buffer = data;
    m_DirectReadCommand.size = size;
    m_DirectReadCommand.offset = position;
    AsyncReadRequest(&m_DirectReadCommand);
    AsyncReadWaitDone(&m_DirectReadCommand);
}

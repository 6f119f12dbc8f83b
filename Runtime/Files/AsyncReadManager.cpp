/*
 * Serves read and close commands on the calling thread, so a command has its final status by the
 * time AsyncReadRequest returns and the wait has nothing to do. One descriptor is kept between
 * calls, together with the path it was opened from, and a read of the same path reuses it. One
 * mutex guards both and is held for the whole request, so no other request can close the
 * descriptor in the middle of a read.
 */
#include "Runtime/Files/AsyncReadManager.h"

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace
{
// The last file read stays open, as the real manager keeps its recent files.
std::mutex gOpenFileMutex;
std::string gOpenFilePath;
int gOpenFile = -1;

void CloseOpenFile()
{
    if (gOpenFile >= 0)
        close(gOpenFile);
    gOpenFile = -1;
    gOpenFilePath.clear();
}

int OpenFile(const std::string& path)
{
    if (gOpenFile >= 0 && gOpenFilePath == path)
        return gOpenFile;
    CloseOpenFile();
    gOpenFile = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The path is stored only for an open descriptor; after a failed open it stays empty.
    if (gOpenFile >= 0)
        gOpenFilePath = path;
    return gOpenFile;
}
}

void AsyncReadRequest(AsyncReadCommand* command)
{
    command->status = AsyncReadCommand::kAsyncReadInProgress;
    std::lock_guard<std::mutex> lock(gOpenFileMutex);
    if (command->request == AsyncReadCommand::kAsyncReadRequestCloseAllFiles ||
        (command->request == AsyncReadCommand::kAsyncReadRequestCloseFile && command->fileName == gOpenFilePath))
    {
        CloseOpenFile();
    }
    if (command->request != AsyncReadCommand::kAsyncReadRequestRead)
    {
        command->status = AsyncReadCommand::kAsyncReadComplete;
        return;
    }

    char* out = static_cast<char*>(command->buffer);
    uint64_t done = 0;
    const int file = OpenFile(command->fileName);
    while (file >= 0 && done < command->size)
    {
        // Reads at an explicit position, so a reused descriptor needs no seek. After a short read
        // the loop goes on: 60 of 100 bytes leave 40 at offset + 60.
        const ssize_t got = pread(file, out + done, (size_t)(command->size - done), (off_t)(command->offset + done));
        if (got <= 0)
            break;
        done += (uint64_t)got;
    }
    if (done < command->size)
        memset(out + done, 0, (size_t)(command->size - done));
    command->status = done == command->size ? AsyncReadCommand::kAsyncReadComplete : AsyncReadCommand::kAsyncReadFailed;
}

void AsyncReadWaitDone(AsyncReadCommand* /*command*/)
{
}

void AsyncReadForceCloseFile(const std::string& path)
{
    AsyncReadCommand command;
    command.request = AsyncReadCommand::kAsyncReadRequestCloseFile;
    command.fileName = path;
    AsyncReadRequest(&command);
}

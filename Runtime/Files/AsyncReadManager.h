#pragma once

// Stand-in until the asynchronous read manager lands: the command and the
// calls the serialization core makes, served synchronously on the calling
// thread with POSIX reads. Callers use them exactly as with the threaded
// manager (request, then wait); only the overlap is missing.

#include <cstdint>
#include <string>

/// One read request; owned by the requester.
struct AsyncReadCommand
{
    enum Status
    {
        kAsyncReadComplete = 0,
        kAsyncReadInProgress = 1,
        kAsyncReadFailed = 2,
        kAsyncReadNotStarted = 3
    };
    enum Request
    {
        kAsyncReadRequestRead = 0,
        kAsyncReadRequestCloseFile = 1,
        kAsyncReadRequestCloseAllFiles = 2
    };

    std::string fileName;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    Status status = kAsyncReadNotStarted;
    int request = kAsyncReadRequestRead;
    void* userData = nullptr;
    bool waiting = false;
};

/// Performs the command: status becomes complete, or failed when fewer bytes
/// could be read (the bytes not read are zero).
void AsyncReadRequest(AsyncReadCommand* command);
/// Returns once the command is no longer in flight.
void AsyncReadWaitDone(AsyncReadCommand* command);
/// Closes the handle kept for the file, if any (the last file read stays open).
void AsyncReadForceCloseFile(const std::string& path);

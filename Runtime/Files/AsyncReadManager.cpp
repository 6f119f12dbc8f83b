#include "Runtime/Files/AsyncReadManager.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void AsyncReadRequest(AsyncReadCommand* command)
{
    command->status = AsyncReadCommand::kAsyncReadInProgress;
    if (command->request != AsyncReadCommand::kAsyncReadRequestRead)
    {
        command->status = AsyncReadCommand::kAsyncReadComplete;
        return;
    }
    char* out = static_cast<char*>(command->buffer);
    uint64_t done = 0;
    const int file = open(command->fileName.c_str(), O_RDONLY);
    if (file >= 0)
    {
        while (done < command->size)
        {
            const ssize_t got = pread(file, out + done, (size_t)(command->size - done), (off_t)(command->offset + done));
            if (got <= 0)
                break;
            done += (uint64_t)got;
        }
        close(file);
    }
    if (done < command->size)
        memset(out + done, 0, (size_t)(command->size - done));
    command->status = done == command->size ? AsyncReadCommand::kAsyncReadComplete : AsyncReadCommand::kAsyncReadFailed;
}

void AsyncReadWaitDone(AsyncReadCommand* /*command*/)
{
}

void AsyncReadForceCloseFile(const std::string& /*path*/)
{
}

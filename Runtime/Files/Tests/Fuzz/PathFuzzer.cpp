// Fuzz entry of the path functions and the memory file system. The input is a
// script: the first byte's bit 0 runs it from two threads at once (the
// operations alternate between them), then operations follow, each an opcode
// byte and its arguments. A path argument is a length byte, that many bytes
// and a repeat byte: the bytes repeated 1 to 64 times, so paths reach past
// what an entry holds. File operations work on a fresh memory file system
// mounted at "fuzz:" and reach it through entries, the file helpers and its
// own interface.
// Properties: flattened paths never hold "//"; a skipped prefix leaves a
// pointer inside the path; locked contents are as large as reported; nothing
// crashes, hangs, deadlocks or grows without bound.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"

namespace
{
// Operations past this count are dropped unread, which bounds the work one input can cause.
const size_t kMaxOperations = 256;
// The longest path a script can spell, 255 bytes repeated 64 times, has 16320 bytes and still
// fits.
const size_t kMaxPathLength = 16384;
const char kMount[] = "fuzz:";

// Aborts so that a broken property ends the run like a crash. The path may hold zero bytes: its
// size counts them, while the printed text stops at the first.
[[noreturn]] void Fail(const char* what, const std::string& path)
{
    fprintf(stderr, "path script: %s (path of %zu bytes: %.200s)\n", what, path.size(), path.c_str());
    abort();
}

// Reads in the order AppendPath writes: length, bytes, repeat. The bytes 2, 'a', '/', 2 give "a/"
// three times, "a/a/a/".
std::string ReadPath(FuzzEntrySupport::InputCursor& input)
{
    const std::string fragment = input.Text(input.Byte());
    const size_t repeat = (size_t)(input.Byte() % 64) + 1;
    std::string path;
    for (size_t i = 0; i < repeat && path.size() + fragment.size() <= kMaxPathLength; ++i)
        path += fragment;
    return path;
}

/// Text in a heap block of exactly its size, so that reading past it is caught.
struct ExactText
{
    // A zero byte inside the text is kept, so a function given c_str() sees the path end there.
    explicit ExactText(const std::string& text) : bytes(text.begin(), text.end()) { bytes.push_back('\0'); }
    const char* c_str() const { return bytes.data(); }
    std::vector<char> bytes;
};

// One decoded step of the script. Bit 0 of flags is the switch both runners call flag; some
// operations also use the whole byte as a number, so the two are not independent.
struct Operation
{
    uint8_t opcode;
    uint8_t flags;
    std::string path;
    std::string other;
};

// Most results here are dropped on purpose: the calls only have to return without crashing. Just
// the first two cases check what they get.
void RunPathFunctions(const Operation& op)
{
    const ExactText path(op.path);
    const ExactText other(op.other);
    const bool flag = (op.flags & 1) != 0;
    switch (op.opcode % 4)
    {
    case 0:
    {
        const std::string flat = FlattenRelativePathAndRemoveMountpoint(op.path, flag);
        if (flat.find("//") != std::string::npos)
            Fail("flattening left \"//\"", op.path);
        break;
    }
    case 1:
    {
        // Measured with strlen and not op.path.size(), because the function only sees the path up
        // to its first zero byte. A result pointing at the terminator is still inside.
        const size_t length = strlen(path.c_str());
        const char* rest = SkipPathPrefix(path.c_str(), other.c_str(), op.flags, flag);
        if (rest < path.c_str() || rest > path.c_str() + length)
            Fail("SkipPathPrefix pointed outside the path", op.path);
        break;
    }
    case 2:
        RemoveMountpoint(op.path);
        DeleteLastPathNameComponent(op.path);
        DeleteLastPathNameComponentWithAnySlash(op.path);
        GetLastPathNameComponent(op.path);
        DeleteFirstPathNameComponent(op.path);
        GetPathNameExtension(op.path);
        DeletePathNameExtension(op.path);
        StandardizePathName(op.path);
        break;
    default:
        AppendPathName(op.path, op.other);
        AppendPathNameExtension(op.path, op.other);
        StartsWithPath(op.path, op.other);
        DecodePath(EncodePath(op.path));
        break;
    }
}

// Both paths get the mount prefix, so they reach the memory file system through the global one.
// op.other without the prefix doubles as file contents.
void RunFileOperation(MemoryFileSystem& memory, const Operation& op)
{
    const std::string path = std::string(kMount) + "/" + op.path;
    const std::string other = std::string(kMount) + "/" + op.other;
    const bool flag = (op.flags & 1) != 0;
    // The remainder is taken of the whole byte, high bit included: 0x80 is 128 and picks case 8,
    // 0x82 is 130 and picks case 0.
    switch (op.opcode % 10)
    {
    case 0:
    {
        FileAccessor file;
        if (file.Open(path.c_str(), flag ? kAppendPermission : kWritePermission, 0))
        {
            uint64_t written = 0;
            file.Write(op.other.size(), op.other.data(), &written);
            file.Close();
        }
        break;
    }
    case 1:
    {
        FileAccessor file;
        if (file.Open(path.c_str(), kReadPermission, 0))
        {
            std::vector<char> buffer(4096);
            uint64_t read = 0;
            // With flag clear, op.flags is even, so the read starts at an even offset up to 254:
            // flags 6 reads from 6, flags 7 from 0.
            file.Read(flag ? 0 : op.flags, buffer.size(), buffer.data(), &read);
            file.Close();
        }
        break;
    }
    case 2:
    {
        // The extra byte holds the terminator and keeps the block from being empty when the
        // contents are. It is not part of the size given to CreateFileFromData, and the block is
        // not freed here.
        void* block = malloc_internal(op.other.size() + 1, 16, kMemFile, 0, __FILE__, __LINE__);
        memcpy(block, op.other.c_str(), op.other.size() + 1);
        memory.CreateFileFromData(path.c_str(), block, op.other.size(), true);
        break;
    }
    case 3:
    {
        FileSystemEntry entry(path.c_str());
        entry.Delete(flag);
        break;
    }
    case 4:
        if (flag)
            CreateDirectoryRecursive(path);
        else
            CreateAsDirectoryIfNotExists(path.c_str());
        break;
    case 5:
    {
        // Nothing keeps the two paths apart, so a script may move or copy an entry onto itself or
        // into its own folder.
        FileSystemEntry from(path.c_str());
        FileSystemEntry to(other.c_str());
        if (flag)
            from.AtomicMove(to);
        else
            from.CopyTo(to, kCopyMoveReplace);
        break;
    }
    case 6:
    {
        dynamic_array<FileEntryInfo> rows(kMemFile);
        void* cursor = nullptr;
        // Bit 0 is already spent on flag, so the other seven bits become the enumeration flags, in
        // any combination from 0 to 127.
        memory.Enumerate(path.c_str(), &rows, flag, &cursor, (FileEnumerationFlag)(op.flags >> 1));
        for (const FileEntryInfo& row : rows)
        {
            // strnlen stops at the end of the array, so a row without a terminator is reported and
            // not read past.
            if (strnlen(row.path, sizeof(row.path)) >= sizeof(row.path))
                Fail("a listed row is not terminated", path);
        }
        break;
    }
    case 7:
    {
        // In a two-thread run the other thread may write, move or delete the same file between the
        // lock and the unlock.
        void* block = nullptr;
        uint64_t size = 0;
        if (memory.LockFileData(path.c_str(), &block, &size))
        {
            // Every byte reported is there to be read.
            volatile uint8_t sum = 0;
            // The sum is volatile so that the compiler can't drop the reads, which are the actual
            // check. An empty file may come with a null block.
            for (uint64_t i = 0; block != nullptr && i < size; ++i)
                sum += ((const uint8_t*)block)[i];
            (void)sum;
            memory.UnlockFileData(path.c_str(), &block);
        }
        break;
    }
    case 8:
        IsDirectoryCreated(path);
        IsFileCreated(path);
        GetFileLength(path);
        break;
    default:
    {
        FileSystemEntry entry(path.c_str());
        entry.Exists();
        entry.IsDir();
        entry.Size();
        memory.IsEmpty();
        break;
    }
    }
}

// The high bit picks the family and the runner picks the case: 0x05 is path case 1 (5 % 4), 0x85
// is file case 3 (133 % 10).
void Run(MemoryFileSystem& memory, const Operation& op)
{
    if ((op.opcode & 0x80) != 0)
        RunFileOperation(memory, op);
    else
        RunPathFunctions(op);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs both start-up calls in order and yields true; being a static's
    // initializer, it runs once per process and not once per input.
    static const bool initialized = (FuzzEntrySupport::InitializeFuzzEntry(), FileSystem::Start(), true);
    (void)initialized;
    if (size < 1)
        return 0;
    FuzzEntrySupport::InputCursor input(data, size);
    const bool twoThreads = (input.Byte() & 1) != 0;
    std::vector<Operation> operations;
    // The end is only checked between operations, so the last one may run out of input among its
    // arguments.
    while (!input.AtEnd() && operations.size() < kMaxOperations)
    {
        Operation op;
        op.opcode = input.Byte();
        op.flags = input.Byte();
        op.path = ReadPath(input);
        op.other = ReadPath(input);
        operations.push_back(std::move(op));
    }

    // Made anew for each input, so no file outlives the script that wrote it and a failing input
    // can be replayed alone.
    MemoryFileSystem memory(kMount);
    gFileSystem->MountHandler(&memory);
    if (twoThreads)
    {
        // Five operations split into 0, 2, 4 here and 1, 3 on the second thread. Each thread keeps
        // its own order; the vector is complete before the thread starts and is only read from
        // then on.
        std::thread second([&]() {
            for (size_t i = 1; i < operations.size(); i += 2)
                Run(memory, operations[i]);
        });
        for (size_t i = 0; i < operations.size(); i += 2)
            Run(memory, operations[i]);
        // The lambda holds references to memory and operations, so the thread must end before the
        // unmount and before either goes out of scope.
        second.join();
    }
    else
    {
        for (const Operation& op : operations)
            Run(memory, op);
    }
    // The global file system was given a pointer to a local, which would dangle once this function
    // returns.
    gFileSystem->UnmountHandler(&memory);
    return 0;
}

namespace
{
// The counterpart of ReadPath. The size goes into a single byte, so a fragment may have at most
// 255 bytes; a stored repeat of 0 means once.
void AppendPath(std::string& seed, const std::string& fragment, uint8_t repeat)
{
    seed += (char)fragment.size();
    seed += fragment;
    seed += (char)repeat;
}

// The field order must match the reading loop in LLVMFuzzerTestOneInput, or the seeds decode into
// other operations. The second path is stored to appear once.
void AppendOperation(std::string& seed, uint8_t opcode, uint8_t flags, const std::string& path, uint8_t repeat,
                     const std::string& other)
{
    seed += (char)opcode;
    seed += (char)flags;
    AppendPath(seed, path, repeat);
    AppendPath(seed, other, 0);
}
}

// Seeds: each path function and each file operation once, on short and on
// long paths, then a script that creates, writes, lists, moves, locks and
// deletes, from one and from two threads.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    for (uint8_t opcode = 0; opcode < 4; ++opcode)
    {
        std::string seed(1, '\0');
        AppendOperation(seed, opcode, 0, "C:/dir/./x/../y//z.txt", 0, "mem:");
        // A stored 60 means 61 copies, so this path has 244 bytes.
        AppendOperation(seed, opcode, 1, "a/./", 60, "a/");
        FuzzEntrySupport::WriteSeed(folder, "path" + std::to_string(opcode), seed.data(), seed.size());
    }
    // Ten consecutive opcodes reach each of the ten file cases once, whichever case the first
    // lands on.
    for (uint8_t opcode = 0; opcode < 10; ++opcode)
    {
        std::string seed(1, '\0');
        AppendOperation(seed, 0x80, 0, "dir/file", 0, "contents");
        AppendOperation(seed, (uint8_t)(0x80 | opcode), 1, "dir/file", 0, "dir/other");
        AppendOperation(seed, (uint8_t)(0x80 | opcode), 1, "d/", 63, "x");
        FuzzEntrySupport::WriteSeed(folder, "file" + std::to_string(opcode), seed.data(), seed.size());
    }
    // The same nine operations under both mode bytes: with two threads the calling thread takes
    // five of them and the second four.
    for (char threads : {'\0', '\1'})
    {
        std::string seed(1, threads);
        AppendOperation(seed, 0x84, 1, "a/b/c", 0, "");
        AppendOperation(seed, 0x80, 0, "a/b/c/f", 0, "some bytes");
        AppendOperation(seed, 0x82, 0, "a/g", 0, "borrowed");
        AppendOperation(seed, 0x86, 1, "a", 0, "");
        AppendOperation(seed, 0x87, 0, "a/g", 0, "");
        AppendOperation(seed, 0x85, 1, "a/g", 0, "a/h");
        AppendOperation(seed, 0x81, 0, "a/b/c/f", 0, "");
        AppendOperation(seed, 0x88, 0, "a/b", 0, "");
        AppendOperation(seed, 0x83, 1, "a", 0, "");
        FuzzEntrySupport::WriteSeed(folder, std::string("script") + (threads ? "_two_threads" : ""), seed.data(), seed.size());
    }
}

#pragma once

// Helpers shared by the file-system tests: scratch folders, captured log
// lines, environment overrides and a memory handler with scripted failures.

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "Tests/Support/ScopedEnv.h"
#include "Tests/Support/TemporaryFolder.h"

namespace filestest
{
/// A fresh folder under the temporary folder, removed with its contents (read-only ones included).
class TempFolder : public testsupport::TemporaryFolder
{
public:
    TempFolder() : testsupport::TemporaryFolder("orvel-files") {}
};

inline void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

inline bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// Records console lines and logged messages (with their modes) while alive.
class LogCapture
{
public:
    LogCapture()
    {
        s_Current = this;
        SetLogEntryHandler(&LogCapture::ConsoleHandler);
        RegisterLogToConsole(&LogCapture::MessageHook);
    }
    ~LogCapture()
    {
        UnregisterLogToConsole(&LogCapture::MessageHook);
        SetLogEntryHandler(nullptr);
        s_Current = nullptr;
    }

    /// Every console line, in order.
    std::vector<std::string> consoleLines;
    /// Every logged message with its mode; the message is cut at its first line break.
    std::vector<std::pair<std::string, int> > messages;

    bool HasConsoleText(const std::string& text) const
    {
        for (const std::string& line : consoleLines)
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    bool HasMessage(const std::string& text, int mode) const
    {
        for (const auto& message : messages)
        {
            if (message.first == text && message.second == mode)
                return true;
        }
        return false;
    }

private:
    static bool ConsoleHandler(LogType, const char* format, va_list args)
    {
        char buffer[8192];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Current->consoleLines.emplace_back(buffer);
        return false;
    }
    static void MessageHook(const std::string& text, int, const char*, int, int mode, int, int, CppLogCallback)
    {
        s_Current->messages.emplace_back(text.substr(0, text.find('\n')), mode);
    }
    static inline LogCapture* s_Current = nullptr;
};


/// A memory file system that counts some calls and can be told to fail them.
class ScriptedMemoryFileSystem : public MemoryFileSystem
{
public:
    explicit ScriptedMemoryFileSystem(const char* mountPoint) : MemoryFileSystem(mountPoint) {}

    int reads = 0;
    int atomicMoves = 0;
    /// The (mask, values) of every SetFlags call.
    std::vector<std::pair<uint32_t, uint32_t> > setFlags;
    bool failReads = false;
    bool failCloses = false;
    bool failDeletes = false;
    /// Refuses to move anything whose path ends with ".bak".
    bool failMovesFromBackup = false;

    bool Read(FileEntryData& entry, uint64_t count, void* buffer, uint64_t* actual) override
    {
        ++reads;
        if (failReads)
            return false;
        return MemoryFileSystem::Read(entry, count, buffer, actual);
    }
    bool Close(FileEntryData& entry) override
    {
        const bool closed = MemoryFileSystem::Close(entry);
        return closed && !failCloses;
    }
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        if (failDeletes)
            return false;
        return MemoryFileSystem::Delete(entry, recursive);
    }
    bool SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) override
    {
        setFlags.emplace_back(mask, values);
        return MemoryFileSystem::SetFlags(entry, mask, values);
    }
    bool AtomicMove(FileEntryData& from, FileEntryData& to) override
    {
        ++atomicMoves;
        const std::string path = from.path;
        if (failMovesFromBackup && path.size() >= 4 && path.compare(path.size() - 4, 4, ".bak") == 0)
            return false;
        return MemoryFileSystem::AtomicMove(from, to);
    }
};

/// Mounts a handler for one scope.
class ScopedMount
{
public:
    explicit ScopedMount(FileSystemHandler* handler) : m_Handler(handler) { gFileSystem->MountHandler(handler); }
    ~ScopedMount() { gFileSystem->UnmountHandler(m_Handler); }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

private:
    FileSystemHandler* m_Handler;
};

/// Mounts the process-wide memory file system for one scope.
class ScopedMemoryFileSystem
{
public:
    ScopedMemoryFileSystem() : fileSystem(gFileSystem->MountMemoryFileSystem()) {}
    ~ScopedMemoryFileSystem() { gFileSystem->UnmountMemoryFileSystem(); }
    ScopedMemoryFileSystem(const ScopedMemoryFileSystem&) = delete;
    ScopedMemoryFileSystem& operator=(const ScopedMemoryFileSystem&) = delete;

    MemoryFileSystem* fileSystem;
};
}

#pragma once

// The folders tests, fuzz entries and benchmarks make for their files: under
// $TMPDIR when it is set (else /tmp), each removed with what it holds by what
// made it. The child process of a death test dies before its destructors run:
// a folder made there names the test program's process in its name, and the
// test program removes what its children left when each test ends (the
// listener of Tests/Support/TestMain.cpp). Header only, over POSIX alone, so
// that programs of every level use it.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
/// The environment variable that names the test program's process to its children (set by the test main).
constexpr const char* kTestProgramVariable = "ORVEL_TEST_PROGRAM_PID";

/// The folder temporary files go in: $TMPDIR when set and not empty, else /tmp (without a trailing "/").
inline std::string TemporaryRoot()
{
    const char* root = std::getenv("TMPDIR");
    std::string path = root != nullptr && root[0] != '\0' ? root : "/tmp";
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

/// The part of a folder's name that says a child of the test program of process id made it.
inline std::string ChildMark(long programProcess)
{
    return "-child-of-" + std::to_string(programProcess) + "-";
}

/// The test program's process id when this process is one of its children (0 otherwise).
inline long TestProgramOfChild()
{
    const char* program = std::getenv(kTestProgramVariable);
    const long id = program != nullptr ? std::strtol(program, nullptr, 10) : 0;
    return id > 0 && id != (long)getpid() ? id : 0;
}

/// A new folder "<root>/<prefix>-XXXXXX" (mkdtemp), in a child of a test program with the child mark
/// before the random part; empty when it cannot be made.
inline std::string MakeTemporaryFolder(const std::string& prefix)
{
    const long program = TestProgramOfChild();
    std::string pattern = TemporaryRoot() + "/" + prefix + (program != 0 ? ChildMark(program) : "-") + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

/// A new file "<root>/<prefix>-XXXXXX" (mkstemp), open for reading and writing, marked as a folder is:
/// its descriptor (-1 when it cannot be made), its path in path.
inline int MakeTemporaryFile(const std::string& prefix, std::string& path)
{
    const long program = TestProgramOfChild();
    const std::string pattern = TemporaryRoot() + "/" + prefix + (program != 0 ? ChildMark(program) : "-") + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int descriptor = mkstemp(buffer.data());
    path = descriptor >= 0 ? std::string(buffer.data()) : std::string();
    return descriptor;
}

/// Removes path and everything under it (a link is removed, never followed); false when something stayed.
inline bool RemoveTree(const std::string& path)
{
    struct stat info;
    if (path.empty() || lstat(path.c_str(), &info) != 0)
        return true;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;
    // A folder made read-only by a test is opened up first so its entries can go.
    if ((info.st_mode & 0700) != 0700)
        chmod(path.c_str(), info.st_mode | 0700);
    bool removed = true;
    if (DIR* folder = opendir(path.c_str()))
    {
        std::vector<std::string> names;
        while (dirent* entry = readdir(folder))
        {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(folder);
        for (const std::string& name : names)
            removed = RemoveTree(path + "/" + name) && removed;
    }
    return rmdir(path.c_str()) == 0 && removed;
}

/// In the test program: removes what its children made under the temporary root and left.
inline void RemoveFoldersOfChildren()
{
    const std::string root = TemporaryRoot();
    const std::string mark = ChildMark((long)getpid());
    std::vector<std::string> left;
    if (DIR* folder = opendir(root.c_str()))
    {
        while (dirent* entry = readdir(folder))
        {
            if (std::strstr(entry->d_name, mark.c_str()) != nullptr)
                left.push_back(root + "/" + entry->d_name);
        }
        closedir(folder);
    }
    for (const std::string& path : left)
        RemoveTree(path);
}

/// A fresh folder under the temporary root, removed with its contents when it goes.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& prefix = "orvel-test") : m_Path(MakeTemporaryFolder(prefix)) {}
    ~TemporaryFolder() { RemoveTree(m_Path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    /// Empty when it could not be made.
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
} // namespace testsupport

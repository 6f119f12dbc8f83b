// Feeds every file of the given files and folders to the fuzz entry once: a
// seed corpus replayed as a plain test, without libFuzzer.
//
//   <replay> [--write-seeds <folder>] [--limits <seconds> <megabytes>] <files or folders>...
//
// With --write-seeds the target first writes its seed corpus into the folder
// (OrvelWriteFuzzSeeds, defined by targets whose seeds are made by writers).
// With --limits (hostile inputs: each must be refused cheaply) the entry is
// first warmed up with an empty input; then every input must end within the
// seconds given, and the process's data may grow by at most the megabytes
// given over what it held after the warm-up (a larger allocation fails).

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) void OrvelWriteFuzzSeeds(const char* folder);
/// Defined by targets that leave threads or services for the end of the replay to stop.
extern "C" __attribute__((weak)) void OrvelFinishFuzzReplay();

#if defined(__SANITIZE_ADDRESS__)
#define ORVEL_REPLAY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEL_REPLAY_UNDER_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ORVEL_REPLAY_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVEL_REPLAY_UNDER_TSAN 1
#endif
#endif

#if defined(ORVEL_REPLAY_UNDER_TSAN)
// The thread sanitizer's allocator, too, ends the process where the system's
// heap returns null for an allocation the data limit refuses.
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif

#if defined(ORVEL_REPLAY_UNDER_ASAN)
// Under the address sanitizer an allocation the data limit refuses must come
// back null, as it does from the system's heap, for the reader to report it
// (the sanitizer's allocator ends the process instead by default); and the
// blocks it keeps in quarantine after their release count against that limit,
// where a reader's freed blocks would not, so the quarantine is kept small.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:quarantine_size_mb=8";
}
#endif

namespace
{
void CollectFiles(const std::string& path, std::vector<std::string>& files)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return;
    if (!S_ISDIR(info.st_mode))
    {
        files.push_back(path);
        return;
    }
    if (DIR* folder = opendir(path.c_str()))
    {
        while (dirent* entry = readdir(folder))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                CollectFiles(path + "/" + name, files);
        }
        closedir(folder);
    }
}

const char* gCurrentInput = "";

void InputTookTooLong(int)
{
    const char text[] = "hostile input not refused in time: ";
    ssize_t written = write(2, text, sizeof(text) - 1);
    written = write(2, gCurrentInput, strlen(gCurrentInput));
    written = write(2, "\n", 1);
    (void)written;
    _exit(3);
}

/// The data segment the process holds now (private writable memory), in bytes; 0 when unknown.
unsigned long long DataSegmentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, 7, "VmData:") == 0)
            return std::stoull(line.substr(7)) * 1024ull;
    }
    return 0;
}

/// Warms the entry up, then bounds what each further input may take.
bool ApplyLimits(unsigned long long megabytes)
{
    static const uint8_t kNothing = 0;
    LLVMFuzzerTestOneInput(&kNothing, 0);
    const unsigned long long held = DataSegmentBytes();
    if (held == 0)
        return false;
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = held + megabytes * 1024ull * 1024ull;
    if (setrlimit(RLIMIT_DATA, &limit) != 0)
        return false;
    signal(SIGALRM, &InputTookTooLong);
    return true;
}
}

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    unsigned limitSeconds = 0;
    unsigned long long limitMegabytes = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--limits") == 0 && i + 2 < argc)
        {
            limitSeconds = (unsigned)std::strtoul(argv[i + 1], nullptr, 10);
            limitMegabytes = std::strtoull(argv[i + 2], nullptr, 10);
            i += 2;
            continue;
        }
        if (std::strcmp(argv[i], "--write-seeds") == 0 && i + 1 < argc)
        {
            if (OrvelWriteFuzzSeeds == nullptr)
            {
                fprintf(stderr, "this target has no seed writer\n");
                return 1;
            }
            // Every missing folder of the path, like mkdir -p.
            const std::string folder = argv[i + 1];
            for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
                mkdir(folder.substr(0, slash).c_str(), 0755);
            mkdir(folder.c_str(), 0755);
            OrvelWriteFuzzSeeds(argv[++i]);
            continue;
        }
        CollectFiles(argv[i], files);
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
    {
        fprintf(stderr, "no inputs\n");
        return 1;
    }
    if (limitSeconds != 0 && !ApplyLimits(limitMegabytes))
    {
        fprintf(stderr, "the limits could not be set\n");
        return 1;
    }
    for (const std::string& file : files)
    {
        std::ifstream stream(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // A block of exactly the input's size, so that a read past it is caught by the sanitizers.
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        gCurrentInput = file.c_str();
        if (limitSeconds != 0)
            alarm(limitSeconds);
        LLVMFuzzerTestOneInput(input.data(), input.size());
        if (limitSeconds != 0)
            alarm(0);
    }
    printf("%zu inputs replayed\n", files.size());
    if (OrvelFinishFuzzReplay != nullptr)
        OrvelFinishFuzzReplay();
    return 0;
}

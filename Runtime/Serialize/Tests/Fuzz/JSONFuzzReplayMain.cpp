// Feeds every file of the given files and folders to the fuzz entry once: a
// seed corpus replayed as a plain test, without libFuzzer.
//
//   <replay> [--write-seeds <folder>] <files or folders>...
//
// With --write-seeds the target first writes its seed corpus into the folder
// (OrvelWriteFuzzSeeds, defined by targets whose seeds are made by writers).

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) void OrvelWriteFuzzSeeds(const char* folder);
/// Defined by targets that leave threads or services for the end of the replay to stop.
extern "C" __attribute__((weak)) void OrvelFinishFuzzReplay();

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
}

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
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
    for (const std::string& file : files)
    {
        std::ifstream stream(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        // A block of exactly the input's size, so that a read past it is caught by the sanitizers.
        std::vector<uint8_t> input(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    printf("%zu inputs replayed\n", files.size());
    if (OrvelFinishFuzzReplay != nullptr)
        OrvelFinishFuzzReplay();
    return 0;
}

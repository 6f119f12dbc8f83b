// Feeds the seed inputs of the Transform reader fuzz entry to it once, as a
// plain test without libFuzzer. With "--write-seeds <folder>" it writes them
// as files instead, to start a libFuzzer corpus:
//   TransformFuzzReplay --write-seeds corpus && TransformReadFuzzer -max_total_time=60 corpus

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Objects/Tests/Fuzz/TransformFuzzSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    const std::vector<std::vector<uint8_t> > seeds = TransformFuzzSeeds();
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0)
    {
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            std::ofstream file(std::string(argv[2]) + "/seed" + std::to_string(i), std::ios::binary);
            file.write((const char*)seeds[i].data(), (std::streamsize)seeds[i].size());
        }
        printf("%zu seeds written\n", seeds.size());
        return 0;
    }
    for (const std::vector<uint8_t>& seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    printf("%zu inputs replayed\n", seeds.size());
    return 0;
}

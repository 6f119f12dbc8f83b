// The memory and file hooks the audio manager hands the kit, and the meters'
// time constant.

#include "Runtime/Audio/AudioHooks.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Checks the label chosen for a kit memory type, then the life of one block through allocate, grow
// and free.
TEST(AudioHooks, MemoryTypesMapToTheirLabels)
{
    struct Case
    {
        FMOD_MEMORY_TYPE type;
        MemLabelIdentifier label;
    };
    // Types 3, 5 and 9 get the plain label although they contain the bits of 1, 4 or 8, so the
    // mapping compares whole values and not single bits. The high bits in the last two entries are
    // ignored: 0x10004 is labelled like 4.
    const Case cases[] = {{0, kMemFMOD},           {1, kMemFMODStream},   {2, kMemFMODStream}, {3, kMemFMOD},
                          {4, kMemFMODSample},     {5, kMemFMOD},         {8, kMemFMODExtraDSP}, {9, kMemFMOD},
                          {0x10004, kMemFMODSample}, {0x80000001u, kMemFMODStream}};
    for (const Case& c : cases)
        EXPECT_EQ(c.label, FMODMemoryLabel(c.type)) << c.type;
    void* p = FMODMemoryAlloc(100, 4);
    ASSERT_NE(nullptr, p);
    // The block is aligned to 16 bytes.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16);
    std::memset(p, 7, 100);
    p = FMODMemoryRealloc(p, 5000, 4);
    ASSERT_NE(nullptr, p);
    // Byte 99 is the last one of the old block, so it shows that growing kept the whole content.
    EXPECT_EQ(7, static_cast<unsigned char*>(p)[99]);
    FMODMemoryFree(p, 4);
}

TEST(AudioHooks, FileHooksReadThroughTheFileSystem)
{
    std::string path;
    const int fd = testsupport::MakeTemporaryFile("orvel-audio-hooks", path);
    ASSERT_GE(fd, 0);
    const std::string bytes = "0123456789";
    ASSERT_EQ((ssize_t)bytes.size(), write(fd, bytes.data(), bytes.size()));
    close(fd);

    unsigned size = 0;
    void* handle = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD_FILE_Open(path.c_str(), 0, &size, &handle, nullptr));
    EXPECT_EQ(10u, size);
    char buffer[8] = {};
    unsigned read = 0;
    EXPECT_EQ(FMOD_OK, FMOD_FILE_Read(handle, buffer, 4, &read, nullptr));
    EXPECT_EQ(4u, read);
    EXPECT_EQ("0123", std::string(buffer, 4));
    // The position counts from the start of the file: of 10 bytes, 3 remain after 7. The read of 8
    // then reports the end of the file but still delivers those 3, so a caller has to use the
    // count even with this result.
    EXPECT_EQ(FMOD_OK, FMOD_FILE_Seek(handle, 7, nullptr));
    EXPECT_EQ(FMOD_ERR_FILE_EOF, FMOD_FILE_Read(handle, buffer, 8, &read, nullptr));  // short read
    EXPECT_EQ(3u, read);
    EXPECT_EQ("789", std::string(buffer, 3));
    EXPECT_EQ(FMOD_OK, FMOD_FILE_Close(handle, nullptr));
    std::remove(path.c_str());

    // Missing files, null handles.
    handle = reinterpret_cast<void*>(1);
    // The handle starts out non-null, so the check below proves that a failed open clears it.
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, FMOD_FILE_Open(path.c_str(), 0, &size, &handle, nullptr));
    EXPECT_EQ(nullptr, handle);
    EXPECT_EQ(FMOD_ERR_FILE_BAD, FMOD_FILE_Close(nullptr, nullptr));
    EXPECT_EQ(FMOD_ERR_INTERNAL, FMOD_FILE_Read(nullptr, buffer, 1, &read, nullptr));
    EXPECT_EQ(FMOD_ERR_INTERNAL, FMOD_FILE_Seek(nullptr, 0, nullptr));
}

TEST(AudioHooks, TimeConstantFollowsTheStepWithFastApproximations)
{
    struct Case
    {
        float fraction, samples;
    };
    const Case cases[] = {{0.5f, 1.0f}, {0.5f, 10.0f}, {0.9f, 480.0f}, {0.99f, 4800.0f}, {0.1f, 3.0f}};
    for (const Case& c : cases)
    {
        // The step that leaves 1 - fraction of the distance after the given number of samples. For
        // 0.5 over 10 samples it is 1 - 0.5^0.1, about 0.067.
        const double exact = 1.0 - std::pow(1.0 - c.fraction, 1.0 / c.samples);
        // The quadratic exp2 is a few per cent off near 2^0: close, not exact.
        EXPECT_NEAR(exact, AudioMeasurement_GetTimeConstant(c.fraction, c.samples), 0.05 * exact) << c.samples;
    }
    EXPECT_NEAR(0.5f, AudioMeasurement_GetTimeConstant(0.5f, 1.0f), 1e-3);
    // A count of zero or less gives a full step of 1, so the value jumps to its target and nothing
    // is divided by zero.
    EXPECT_EQ(1.0f, AudioMeasurement_GetTimeConstant(0.5f, 0.0f));
    EXPECT_EQ(1.0f, AudioMeasurement_GetTimeConstant(0.5f, -3.0f));
}
}

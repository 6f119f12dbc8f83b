/*
 * Gives a sound test a running audio manager and takes it down again afterwards, and records log
 * messages for checking. SetUp configures the kit, creates and registers the manager, starts FMOD
 * and fetches the sound manager, in that order. A test then writes files into its own folder and
 * opens them through Open, which wraps the path in a StreamedResource and asks the sound manager
 * for a handle. TearDown undoes all this even after a SetUp that stopped half way. Log capture
 * goes through one static pointer, so captures must follow one another and not overlap.
 */
#pragma once

// Shared set-up of the sound layer tests: an audio manager running the kit on
// the capture output, a private folder of sound files, and a log capture that
// keeps instance IDs.

#include "Platform/FMOD/KitTest.h"
#include "Platform/FMOD/Tests/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace soundtest
{
/// Every message logged while it lives, with its mode and instance ID.
class MessageCapture
{
public:
    struct Message
    {
        std::string text;
        int mode;
        int instanceID;
    };
    // The target is set before the hook is registered, so no message is lost in between. A second
    // capture started while this one lives would take over the messages, and its end would leave
    // this one without any.
    MessageCapture()
    {
        s_Current = this;
        RegisterLogToConsole(&MessageCapture::Hook);
    }
    ~MessageCapture()
    {
        UnregisterLogToConsole(&MessageCapture::Hook);
        s_Current = nullptr;
    }
    // Counts messages that contain the text, not occurrences; a message with the text twice counts
    // once.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (const Message& message : messages)
            count += message.text.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    /// The first message containing text, or an empty one.
    Message Find(const std::string& text) const
    {
        for (const Message& message : messages)
            if (message.text.find(text) != std::string::npos)
                return message;
        // -1 differs from the modes and IDs the tests expect, including ID 0, so a message that
        // was not found cannot pass as a match.
        return Message{"", -1, -1};
    }
    std::vector<Message> messages;

private:
    // The registration takes a plain function without a context argument, which is why the hook is
    // static and finds the capture through s_Current.
    static void Hook(const std::string& text, int, const char*, int, int mode, int instanceID, int, CppLogCallback)
    {
        if (s_Current)
            s_Current->messages.push_back(Message{text, mode, instanceID});
    }
    static inline MessageCapture* s_Current = nullptr;
};

class SoundLayerTest : public ObjectModelTest
{
protected:
    // An ASSERT that fails here ends SetUp at once and leaves the later members null; TearDown is
    // still run and checks for that.
    void SetUp() override
    {
        m_Dir = testsupport::MakeTemporaryFolder("orvel-sound");
        ASSERT_FALSE(m_Dir.empty());
        // Must come before InitFMOD, which brings up the system on the output chosen here.
        ASSERT_TRUE(FMOD::KitTest::Configure(Output()));
        manager = static_cast<AudioManager*>(Produce(AudioManager::GetClassIDStatic()));
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        ASSERT_TRUE(manager->InitFMOD());
        system = manager->GetFMODSystem();
        sounds = GetSoundManager();
        ASSERT_NE(nullptr, sounds);
    }
    void TearDown() override
    {
        FMOD::KitTest::LogChannelCalls(false);
        FMOD::KitTest::LogGraphCalls(false);
        // The system is null if SetUp stopped early or if a test has already shut the manager
        // down. Otherwise a test may end with an open still held, and it is let go before the
        // cleanup.
        if (system)
            FMOD::KitTest::HoldNonBlockingOpens(system, false);
        if (manager)
            manager->MainThreadCleanup();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        FMOD::KitTest::ResetConfiguration();
        // Null pool and callbacks put FMOD back on its default allocation. FMOD wants this call
        // made while no system exists, so it follows the cleanup.
        FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, FMOD_MEMORY_ALL);
        // The result is ignored, as a test may have deleted its file itself.
        for (const std::string& file : m_Files)
            std::remove(file.c_str());
        testsupport::RemoveTree(m_Dir);
        ObjectModelTest::TearDown();
    }
    // A derived fixture can override this to run on another output; SetUp calls it once.
    virtual FMOD::KitTest::OutputSetup Output()
    {
        FMOD::KitTest::OutputSetup setup;
        setup.output = "nrt";
        return setup;
    }

    // Writing the same name again replaces the file. The path is recorded even if the open failed.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Dir + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(nullptr, file);
        if (file)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        m_Files.push_back(path);
        return path;
    }
    /// A 16-bit WAV of frames distinct values per channel.
    std::string WriteWav16(const std::string& name, int channels, int rate, unsigned frames)
    {
        return WriteFile(name, kittest::WriteWav(channels, rate, 16, kittest::Pcm16(kittest::RampValues(frames, channels))));
    }
    // A size of 0 means from the offset to the file's end: offset 200 in a 1000-byte file gives
    // 800. A size given by the caller is taken as it is without touching the file, so a test can
    // describe bytes that are not there.
    static StreamedResource Resource(const std::string& path, uint64_t offset = 0, uint64_t size = 0)
    {
        StreamedResource resource;
        resource.m_Source = path.c_str();
        resource.m_Offset = offset;
        resource.m_Size = size;
        if (size == 0)
        {
            FILE* file = std::fopen(path.c_str(), "rb");
            if (file)
            {
                std::fseek(file, 0, SEEK_END);
                resource.m_Size = (uint64_t)std::ftell(file) - offset;
                std::fclose(file);
            }
        }
        return resource;
    }
    // Opens the whole file. By default no sub-sound is chosen (-1) and the instance is not
    // shareable.
    SoundHandle Open(const std::string& path, FMOD_MODE mode = FMOD_CREATESAMPLE, uint32_t flags = 0, SampleClip* clip = nullptr,
                     int subSound = -1)
    {
        return sounds->GetHandle(Resource(path), subSound, mode, flags, clip, false);
    }
    /// Runs manager updates until done() holds (bounded generously: the
    /// kit's loader thread finishes background opens).
    template<class Done>
    bool UpdateUntil(Done done)
    {
        for (int i = 0; i < 20000 && !done(); ++i)
        {
            sounds->Update();
            // Checked again after the update, so that no sleep follows success. The condition is
            // called several times per round and must allow that.
            if (!done())
                Thread::Sleep(0.0005);
        }
        return done();
    }
    AudioClip* NewClip(const char* name)
    {
        AudioClip* clip = static_cast<AudioClip*>(Produce(AudioClip::GetClassIDStatic()));
        clip->SetName(name);
        return clip;
    }
    std::vector<std::string> Calls(FMOD::Channel* channel)
    {
        std::vector<std::string> calls;
        FMOD::KitTest::TakeChannelCalls(channel, &calls);
        return calls;
    }
    /// Ends a channel the test made: stops a playing one, frees a waiting one.
    static void Destroy(SoundChannel& channel)
    {
        // Null means the channel has already ended, so nothing is left to free.
        SoundChannelInstance* instance = channel.Get();
        if (!instance)
            return;
        if (instance->GetFMODChannel())
            instance->Stop();
        else
            ORVEL_DELETE(instance, kMemAudio);
    }

    AudioManager* manager = nullptr;
    FMOD::System* system = nullptr;
    SoundManager* sounds = nullptr;
    std::string m_Dir;
    std::vector<std::string> m_Files;
};
}

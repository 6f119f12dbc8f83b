#pragma once

// The fixture of the audio call tests: the audio manager running on the
// kit's non-real-time output at 48 kHz with the scripting runtime, sources on
// game objects, clips read from generated WAV files, a small mixer, and the
// engine assembly's internal calls invoked as scripts call them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerConstant.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioMixerSnapshot.h"
#include "Runtime/Audio/Tests/TwoGroupMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/SoundSceneFixture.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"

class AudioBindingTest : public soundtest::SoundSceneTest
{
protected:
    void SetUp() override
    {
        SoundSceneTest::SetUp();
        ASSERT_TRUE(ManagedRuntimeStarted());
    }

    template<class T>
    T& AddTo(Orvel::GameObject& go)
    {
        return *static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr));
    }
    AudioSource& NewSource()
    {
        AudioSource& source = AddTo<AudioSource>(NewObject("Source"));
        source.SetPlayOnAwake(false);
        source.SetSpatialBlendMix(0.0f);
        return source;
    }
    /// A 48 kHz clip of frames ramp frames read from a generated WAV file.
    AudioClip& RampClip(const char* name, int channels, unsigned frames)
    {
        AudioClip* clip = NewClip(name);
        clip->m_Resource = Resource(WriteWav16(std::string(name) + std::to_string(m_Files.size()) + ".wav", channels, 48000, frames));
        clip->m_Channels = channels;
        clip->m_Frequency = 48000;
        clip->m_Length = (float)frames / 48000.0f;
        clip->AwakeFromLoad(kDefaultAwakeFromLoad);
        return *clip;
    }
    void Frame()
    {
        manager->Update();
        sounds->Update();
    }

    /// The managed wrapper of an engine object.
    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }
    /// Invokes a method of an engine-assembly class (private ones included)
    /// by name and parameter count, on self (null for static ones); a raised
    /// exception goes to exception.
    static MonoObject* Engine(const char* type, const char* method, std::vector<void*> arguments, MonoObject** exception,
                              MonoObject* self = nullptr)
    {
        const std::string full(type);
        const size_t dot = full.rfind('.');
        MonoClass* klass = dot == std::string::npos ? TestClass("OrvelEngine", type)
                                                    : TestClass(full.substr(0, dot).c_str(), full.substr(dot + 1).c_str());
        EXPECT_NE(nullptr, klass) << type;
        MonoMethod* target = klass ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << type << "::" << method;
        *exception = nullptr;
        return target ? mono_runtime_invoke(target, self, arguments.data(), exception) : nullptr;
    }
    /// The same where no exception is expected.
    static MonoObject* Engine(const char* type, const char* method, std::vector<void*> arguments = {}, MonoObject* self = nullptr)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = Engine(type, method, arguments, &exception, self);
        EXPECT_EQ(nullptr, exception) << type << "::" << method << " raised " << ExceptionText(exception);
        return result;
    }
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        EXPECT_NE(nullptr, boxed);
        return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }
    /// "Class: message" of a raised exception, "" for none.
    static std::string ExceptionText(MonoObject* exception)
    {
        if (!exception)
            return std::string();
        MonoClass* klass = mono_object_get_class(exception);
        MonoProperty* message = mono_class_get_property_from_name(klass, "Message");
        MonoObject* text = message ? mono_property_get_value(message, exception, nullptr, nullptr) : nullptr;
        std::string result = std::string(mono_class_get_name(klass)) + ": ";
        if (text)
        {
            char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
            result += utf8;
            mono_free(utf8);
        }
        return result;
    }
    static MonoArray* FloatArray(const std::vector<float>& values)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), values.size());
        if (!values.empty())
            std::memcpy(mono_array_addr_with_size(array, sizeof(float), 0), values.data(), values.size() * sizeof(float));
        return array;
    }
    static std::vector<float> Floats(MonoArray* array)
    {
        const size_t length = array ? mono_array_length(array) : 0;
        std::vector<float> values(length);
        if (length)
            std::memcpy(values.data(), mono_array_addr_with_size(array, sizeof(float), 0), length * sizeof(float));
        return values;
    }
    static MonoObject* String(const char* text) { return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text)); }
    static MonoClass* Fixture(const char* name)
    {
        return FixtureAssemblyClass(ORVEL_AUDIO_BINDING_SCRIPTS, "AudioBindingFixtures", name);
    }
    static std::string FixtureString(const char* className, const char* method, std::vector<void*> arguments)
    {
        MonoClass* klass = Fixture(className);
        MonoMethod* target = klass ? mono_class_get_method_from_name(klass, method, (int)arguments.size()) : nullptr;
        EXPECT_NE(nullptr, target) << className << "::" << method;
        MonoObject* exception = nullptr;
        MonoObject* result = target ? mono_runtime_invoke(target, nullptr, arguments.data(), &exception) : nullptr;
        EXPECT_EQ(nullptr, exception) << ExceptionText(exception);
        if (!result)
            return std::string();
        char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
        std::string text(utf8);
        mono_free(utf8);
        return text;
    }

    /// A mixer with the groups Master and Music, the snapshots "Open" and
    /// "Muffled" (Music at -10 dB) and the exposed "MusicVolume" on Music's volume.
    AudioMixer& NewMixer(const char* name, uint32_t base) { return AddTwoGroupMixer(name, base); }
    static AudioMixerGroup* Music(AudioMixer& mixer)
    {
        return static_cast<AudioMixerGroup*>(static_cast<AudioMixerGroup*>(mixer.m_MasterGroup)->m_Children[0]);
    }
};

// The snapshot's internal calls: their names in registration order, each
// bound to a declaration of the engine assembly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
// Kept at file scope because the observer is a plain function pointer and cannot capture a local
// list.
std::vector<std::string> gSnapshotCalls;
void RecordSnapshotCall(const char* name, const void*)
{
    gSnapshotCalls.emplace_back(name);
}
}

TEST(AudioMixerSnapshotBindings, RegistersItsTwoNamesInOrder)
{
    gSnapshotCalls.clear();
    // The observer is installed only around the export call, so registrations made elsewhere are
    // not recorded.
    SetInternalCallObserver(&RecordSnapshotCall);
    ExportAudioMixerSnapshotBindings();
    SetInternalCallObserver(nullptr);
    EXPECT_EQ((std::vector<std::string>{"OrvelEngine.Audio.AudioMixerSnapshot::get_audioMixer",
                                        "OrvelEngine.Audio.AudioMixerSnapshot::TransitionTo"}),
              gSnapshotCalls);
    MonoClass* snapshot = TestClass("OrvelEngine.Audio", "AudioMixerSnapshot");
    ASSERT_NE(nullptr, snapshot);
    // The last argument is the parameter count without the instance: none for the getter, one for
    // TransitionTo. A changed C# signature therefore fails here.
    EXPECT_NE(nullptr, mono_class_get_method_from_name(snapshot, "get_audioMixer", 0));
    EXPECT_NE(nullptr, mono_class_get_method_from_name(snapshot, "TransitionTo", 1));
}

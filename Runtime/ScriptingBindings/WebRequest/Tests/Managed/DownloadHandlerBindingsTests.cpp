/*
 * Feeds bytes straight into native download handlers that managed test classes have created, and
 * checks what the scripts saw. A test gets a managed handler from InvokeStatic, takes the native
 * pointer out of it with NativeHandler, and plays the part of the request by calling the handler's
 * receive methods. InvokeScript then runs the script side, whose calls are collected in a log that
 * TakeLog returns as one string. Disposing the managed handler ends its use, so native pointers
 * must not be used after that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/WebRequest/DownloadHandler.h"

// Download handlers made by scripts, driven the way the request's worker and
// the web request manager's frame update drive them.

namespace
{
template<class T>
T* NativeHandler(MonoObject* managed)
{
    void* pointer = nullptr;
    // Reads the pointer field directly from the managed object, so the field must stay 16 bytes
    // from its start. Because no binding is involved, this also works on a destroyed handler,
    // where it yields null instead of an exception.
    memcpy(&pointer, reinterpret_cast<char*>(managed) + 16, sizeof(pointer));
    return static_cast<T*>(pointer);
}

MonoObject* MakeRecording(int bufferLength, bool refuse, bool throws)
{
    // Arguments of value type are passed to managed code by address, so each flag needs a one-byte
    // variable of its own.
    unsigned char refuseFlag = refuse, throwsFlag = throws;
    return InvokeStatic("Handlers", "Calls", "MakeRecording", {&bufferLength, &refuseFlag, &throwsFlag});
}

/// One 10-byte record (bytes 1..10), then completion; the frame update until the handler is finished.
void DeliverOneRecord(DownloadHandlerScript& handler)
{
    unsigned char body[10];
    // Values that count up from 1 let the first byte of a chunk show where it began in the record:
    // a chunk that starts with 5 begins at the fifth byte.
    for (int i = 0; i < 10; ++i)
        body[i] = (unsigned char)(i + 1);
    handler.OnReceiveContentLength(10);
    handler.OnReceiveData(body, sizeof(body));
    handler.OnCompleteContent();
    // InvokeScript returns true once the handler is finished. The limit of 10 frames makes a
    // handler that never finishes fail its test instead of hanging it.
    for (int frame = 0; frame < 10 && !handler.InvokeScript(); ++frame)
    {
    }
}

TEST(DownloadHandlerBindings, AScriptHandlerGetsEachRecordInChunksOfItsArray)
{
    MonoObject* managed = MakeRecording(4, false, false);
    DownloadHandlerScript* handler = NativeHandler<DownloadHandlerScript>(managed);
    ASSERT_NE(nullptr, handler);
    EXPECT_FLOAT_EQ(1.0f, handler->GetProgress()) << "the script's progress is clamped";
    DeliverOneRecord(*handler);
    // Each data entry is the chunk's length and its first byte. The 10 bytes pass through the
    // array of 4 as bytes 1 to 4, 5 to 8 and 9 to 10.
    EXPECT_EQ("length 10;data 4:1;data 4:5;data 2:9;complete;", InvokeStaticString("Handlers", "Calls", "TakeLog"));
    InvokeStatic("Handlers", "Calls", "Dispose", {managed});
    EXPECT_EQ(nullptr, NativeHandler<DownloadHandlerScript>(managed));
}

TEST(DownloadHandlerBindings, AScriptHandlerThatRefusesOrThrowsStopsTheTransfer)
{
    MonoObject* refusing = MakeRecording(4, true, false);
    DownloadHandlerScript* handler = NativeHandler<DownloadHandlerScript>(refusing);
    DeliverOneRecord(*handler);
    // The refusal comes with the first chunk, so the other 6 bytes of the record are dropped as
    // well.
    EXPECT_EQ("length 10;data 4:1;", InvokeStaticString("Handlers", "Calls", "TakeLog")) << "no completion";
    unsigned char more[2] = { 1, 2 };
    EXPECT_EQ(0u, handler->OnReceiveData(more, sizeof(more))) << "the next data fails the transfer";
    InvokeStatic("Handlers", "Calls", "Dispose", {refusing});

    ConsoleCapture console;
    MonoObject* throwing = MakeRecording(4, false, true);
    DeliverOneRecord(*NativeHandler<DownloadHandlerScript>(throwing));
    // The script throws before it logs the chunk, which leaves the content length as its only
    // entry.
    EXPECT_EQ("length 10;", InvokeStaticString("Handlers", "Calls", "TakeLog"));
    EXPECT_TRUE(console.Contains("receive failed")) << console.Text();
    InvokeStatic("Handlers", "Calls", "Dispose", {throwing});

    // An exception from the content length stops the handler as well: no
    // data, no completion, and the transfer fails at its next bytes.
    MonoObject* lengthRefusing = InvokeStatic("Handlers", "Calls", "MakeLengthRefusing");
    DownloadHandlerScript* refusingLength = NativeHandler<DownloadHandlerScript>(lengthRefusing);
    DeliverOneRecord(*refusingLength);
    EXPECT_EQ("", InvokeStaticString("Handlers", "Calls", "TakeLog"));
    EXPECT_TRUE(console.Contains("length refused")) << console.Text();
    EXPECT_EQ(0u, refusingLength->OnReceiveData(more, sizeof(more)));
    InvokeStatic("Handlers", "Calls", "Dispose", {lengthRefusing});
}

TEST(DownloadHandlerBindings, AScriptHandlersExceptionIsLoggedWithTheScriptObjectsInstanceID)
{
    // Static because the recorder has to be a lambda without captures to serve as the log
    // callback. It therefore outlives the test and is cleared first for repeated runs.
    static std::vector<std::pair<std::string, int>> s_Logged;
    s_Logged.clear();
    const LogToConsoleFunc recorder = [](const std::string& text, int, const char*, int, int, int instanceID, int,
                                         CppLogCallback) { s_Logged.emplace_back(text, instanceID); };
    MonoObject* throwing = MakeRecording(4, false, true);
    const int expected = Scripting::GetInstanceIDFromScriptingWrapper(throwing);
    RegisterLogToConsole(recorder);
    DeliverOneRecord(*NativeHandler<DownloadHandlerScript>(throwing));
    // Unregistered before the handler is disposed, so that only messages from the delivery are
    // recorded.
    UnregisterLogToConsole(recorder);
    InvokeStatic("Handlers", "Calls", "Dispose", {throwing});
    ASSERT_NE(0, expected) << "the script object holds a number where a wrapper holds its ID";
    int found = 0;
    for (const auto& entry : s_Logged)
    {
        if (entry.first.find("receive failed") == std::string::npos)
            continue;
        ++found;
        EXPECT_EQ(expected, entry.second);
    }
    // One message and no more: the first exception stops the handler, so the later chunks never
    // reach the script.
    EXPECT_EQ(1, found);
}

TEST(DownloadHandlerBindings, AScriptHandlerIsCalledThroughTheOverridesItsClassInherits)
{
    int four = 4;
    MonoObject* managed = InvokeStatic("Handlers", "Calls", "MakeHiding", {&four});
    DeliverOneRecord(*NativeHandler<DownloadHandlerScript>(managed));
    // The same log as for a plain recording handler with an array of 4.
    EXPECT_EQ("length 10;data 4:1;data 4:5;data 2:9;complete;", InvokeStaticString("Handlers", "Calls", "TakeLog"))
        << "a method that only hides the override is not called";
    InvokeStatic("Handlers", "Calls", "Dispose", {managed});
}

TEST(DownloadHandlerBindings, BufferAndTextureHandlersAsScriptsReadThem)
{
    MonoObject* managed = InvokeStatic("Handlers", "Calls", "MakeBuffer");
    DownloadHandlerBuffer* buffer = NativeHandler<DownloadHandlerBuffer>(managed);
    ASSERT_NE(nullptr, buffer);
    // The parts are the text, the number of bytes and whether the handler is done.
    EXPECT_EQ("/0/False", InvokeStaticString("Handlers", "Calls", "Text", {managed}));
    // 18 is the length of the text without its terminating zero.
    buffer->OnReceiveData("Hello from the web", 18);
    buffer->OnCompleteContent();
    EXPECT_EQ("Hello from the web/18/True", InvokeStaticString("Handlers", "Calls", "Text", {managed}));
    InvokeStatic("Handlers", "Calls", "Dispose", {managed});

    // The first message comes from reading the texture too early, the second from using the
    // handler after its destruction.
    EXPECT_EQ("Texture has not yet finished downloading / DownloadHandler has already been destroyed",
              InvokeStaticString("Handlers", "Calls", "TextureHandler"));
}
}

/*
 * Checks the names under which the upload, download and request bindings register their internal
 * calls, and the order in which they do so. An observer records each name while an export function
 * runs, and the result is compared with a list written out by hand. The recording goes through one
 * global vector, so only one export can be observed at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// Global because the observer is a plain function pointer and can carry no state of its own.
std::vector<std::string> gWebCalls;
void RecordWebCall(const char* name, const void*)
{
    gWebCalls.emplace_back(name);
}

// Clears what an earlier group left behind and removes the observer again afterwards, so that
// later registrations are not recorded. The names are returned as a copy, which the next call
// cannot change.
std::vector<std::string> Registered(void (*exportBindings)())
{
    gWebCalls.clear();
    SetInternalCallObserver(&RecordWebCall);
    exportBindings();
    SetInternalCallObserver(nullptr);
    return gWebCalls;
}

// Builds the full names from class and method, for instance
// "OrvelEngine.Experimental.Networking.UploadHandler::InternalDestroy". Classes and methods keep
// the order in which they are listed.
std::vector<std::string> Named(const std::vector<std::pair<const char*, std::vector<const char*> > >& classes)
{
    std::vector<std::string> names;
    for (const auto& entry : classes)
        for (const char* method : entry.second)
            names.push_back(std::string("OrvelEngine.Experimental.Networking.") + entry.first + "::" + method);
    return names;
}
}

// The three web request groups register their calls one by one, in the order scripts' classes declare them.
TEST(WebBindingRegistration, EachGroupRegistersItsCallsInOrder)
{
    // Whole lists are compared, so a missing, additional, renamed or moved call makes the test
    // fail. A change to a group's table needs the same change here.
    EXPECT_EQ(Named({ { "UploadHandler", { "InternalCreateRaw", "InternalDestroy" } },
                      { "UploadHandlerRaw",
                        { "InternalGetContentType", "InternalSetContentType", "InternalGetData", "InternalGetProgress" } } }),
              Registered(&ExportUploadHandlerBindings));
    EXPECT_EQ(Named({ { "DownloadHandler",
                        { "InternalCreateString", "InternalCreateScript", "InternalCreateTexture", "InternalCreateWebStream",
                          "INTERNAL_CALL_InternalCreateWebStream", "InternalDestroy", "get_isDone" } },
                      { "DownloadHandlerBuffer", { "InternalGetData", "InternalGetText" } },
                      { "DownloadHandlerScript", { "InternalSetPreallocatedBuffer" } },
                      { "DownloadHandlerTexture", { "InternalGetTexture", "InternalGetData" } },
                      { "DownloadHandlerAssetBundle", { "get_assetBundle" } } }),
              Registered(&ExportDownloadHandlerBindings));
    EXPECT_EQ(Named({ { "OrvelWebRequest",
                        { "InternalCreate", "InternalDestroy", "InternalBegin", "InternalAbort", "InternalSetMethod",
                          "InternalSetCustomMethod", "InternalGetMethod", "InternalGetCustomMethod", "InternalGetError",
                          "get_error", "get_useHttpContinue", "set_useHttpContinue", "InternalGetUrl", "InternalSetUrl",
                          "get_responseCode", "get_uploadProgress", "get_isModifiable", "get_isDone", "get_isError",
                          "get_downloadProgress", "get_uploadedBytes", "get_downloadedBytes", "get_redirectLimit",
                          "set_redirectLimit", "get_chunkedTransfer", "set_chunkedTransfer", "GetRequestHeader",
                          "InternalSetRequestHeader", "GetResponseHeader", "InternalGetResponseHeaderKeys",
                          "get_uploadHandler", "set_uploadHandler", "get_downloadHandler", "set_downloadHandler" } } }),
              Registered(&ExportWebRequestBindings));
}

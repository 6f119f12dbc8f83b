/* A native plug-in with every optional entry point; each call is appended to
   a log the tests read through TestPluginLog. Unloading also appends the
   library's file name to the process's ORVEL_TEST_PLUGIN_UNLOADS variable, so
   that the unload order of several copies can be seen. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct IOrvelInterfaces;

static char s_Log[4096];
static struct IOrvelInterfaces* s_Interfaces;

static void Append(const char* text)
{
    size_t used = strlen(s_Log);
    snprintf(s_Log + used, sizeof(s_Log) - used, "%s;", text);
}

__attribute__((visibility("default"))) const char* TestPluginLog(void)
{
    return s_Log;
}

__attribute__((visibility("default"))) struct IOrvelInterfaces* TestPluginInterfaces(void)
{
    return s_Interfaces;
}

__attribute__((visibility("default"))) void OrvelPluginLoad(struct IOrvelInterfaces* interfaces)
{
    s_Interfaces = interfaces;
    Append("load");
}

__attribute__((visibility("default"))) void OrvelPluginUnload(void)
{
    Append("unload");
    Dl_info info;
    if (dladdr((void*)&OrvelPluginUnload, &info) == 0 || info.dli_fname == NULL)
        return;
    const char* slash = strrchr(info.dli_fname, '/');
    const char* before = getenv("ORVEL_TEST_PLUGIN_UNLOADS");
    char unloads[1024];
    snprintf(unloads, sizeof(unloads), "%s%s;", before ? before : "", slash ? slash + 1 : info.dli_fname);
    setenv("ORVEL_TEST_PLUGIN_UNLOADS", unloads, 1);
}

__attribute__((visibility("default"))) void OrvelSetGraphicsDevice(void* device, int deviceType, int eventType)
{
    char text[64];
    snprintf(text, sizeof(text), "device %s %d %d", device ? "set" : "null", deviceType, eventType);
    Append(text);
}

__attribute__((visibility("default"))) void OrvelRenderEvent(int eventID)
{
    char text[32];
    snprintf(text, sizeof(text), "render %d", eventID);
    Append(text);
}

__attribute__((visibility("default"))) int OrvelGetAudioEffectDefinitions(void*** definitions)
{
    *definitions = 0;
    Append("effects");
    return 0;
}

#include "Runtime/GfxDevice/opengl/GlewLoaderGL.h"

#include <GL/glew.h>

bool LoadGLEntryPointsGL()
{
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // The contexts come from EGL, not GLX: GLEW loads every GL entry point and
    // then reports that there is no GLX display for its own window-system
    // extensions, which the device never uses.
    return result == GLEW_OK || result == GLEW_ERROR_NO_GLX_DISPLAY;
}

bool IsGLExtensionLoadedGL(const char* name)
{
    return name != nullptr && name[0] != '\0' && glewIsSupported(name) == GL_TRUE;
}

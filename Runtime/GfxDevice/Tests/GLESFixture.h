#pragma once

// A GL core API object over the recording GL, with the capability record reset
// around each test and an optional command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Utilities/Argv.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGL.h"
#include "Runtime/GfxDevice/gles/ApiGLES.h"
#include "Runtime/GfxDevice/gles/DeviceStateGLES.h"

class GLESFakeTest : public ::testing::Test
{
protected:
    GLESFakeTest()
    {
        gGraphicsCaps = GraphicsCaps();
        gl.integers[GL_MAJOR_VERSION] = 4;
        gl.integers[GL_MINOR_VERSION] = 5;
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 16;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        gl.integers[GL_MAX_COLOR_ATTACHMENTS] = 8;
        gl.integers[GL_MAX_UNIFORM_BUFFER_BINDINGS] = 4;
        gl.extensions = {"GL_ARB_ES2_compatibility", "GL_EXT_texture_filter_anisotropic"};
    }
    ~GLESFakeTest() override
    {
        SetupArgv(0, nullptr);
        gGL = nullptr;
        gGraphicsCaps = GraphicsCaps();
    }

    /// Runs ApiGLES::Init at the level and returns the level in force.
    GfxDeviceLevelGL InitAt(GfxDeviceLevelGL level)
    {
        api.Init(nullptr, level);
        gl.Reset();
        return level;
    }

    void SetArguments(std::vector<std::string> arguments)
    {
        m_Arguments = std::move(arguments);
        m_Arguments.insert(m_Arguments.begin(), "/path/to/OrvelPlayer");
        m_Pointers.clear();
        for (const std::string& a : m_Arguments)
            m_Pointers.push_back(a.c_str());
        SetupArgv((int)m_Pointers.size(), m_Pointers.data());
    }

    RecordingGL gl;
    ApiGLES api;

private:
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Pointers;
};

/// The fake at core 4.5 with a device state over it, common state set up.
class GLESStateFakeTest : public GLESFakeTest
{
protected:
    void SetUp() override
    {
        InitAt(kGfxLevelCore45);
        gGL = &api;
        state.api = &api;
        gles::InitCommonState(state, nullptr);
        gl.Reset();
    }

    DeviceStateGLES state;
};

// The sample's frame as a small program would draw it with no engine: one
// program per material, one vertex array per mesh, the matrices and light
// computed on the CPU, one draw per object, then a swap. The scene matches the
// generated sample: the camera 3 up and 8 back looking at the origin (60
// degrees, near 0.3, far 100), the clear colour, the sun pitched 50 degrees,
// the lit ground, the cubes on the driver's grid turning 45 degrees a second
// of 50-frame game time, and the unlit ball.
#include "Benchmarks/Mono/HandWrittenSampleFrames.h"

// Has to come before the GL headers: it makes glext.h declare the newer functions as ordinary
// prototypes, which this code calls directly.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Rendering/Tests/FixtureGeometry.h"

namespace
{
const int kWidth = 640, kHeight = 480;
const float kPi = 3.14159265f;

/// Column-major 4x4 matrices, as GL takes them.
struct Mat4
{
    // Starts as the identity, so the builders below write only the elements that differ. Row r of
    // column c is m[c * 4 + r], which puts the translation in m[12] to m[14].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Returns a * b, so b is applied to a point first. The sum goes into a separate result, so either
// input may be reused by the caller.
Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = sum;
        }
    return r;
}

// The angle is the full vertical one. Multiplying by pi / 360 halves it and converts it to
// radians: 60 degrees gives 1 / tan(30) = 1.732 for y, and 1.299 for x at 4:3. Depth maps to GL's
// -1..1 range, with z = -near at -1 and z = -far at 1. m[15] is cleared because w comes from -z
// alone.
Mat4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane)
{
    const float f = 1.0f / std::tan(fovDegrees * kPi / 360.0f);
    Mat4 r;
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.m[11] = -1.0f;
    r.m[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    r.m[15] = 0.0f;
    return r;
}

/// The view from eye towards the origin, y up (right-handed: the camera looks down -z).
Mat4 LookAtOrigin(float ex, float ey, float ez)
{
    // The forward direction is the negated eye position, normalized. The eye must not be on the y
    // axis: there the cross product with up has zero length and the division below fails.
    float f[3] = {-ex, -ey, -ez};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f)
        v /= fl;
    // s = f x up, u = s x f
    float s[3] = {-f[2], 0.0f, f[0]};
    const float sl = std::sqrt(s[0] * s[0] + s[2] * s[2]);
    s[0] /= sl;
    s[2] /= sl;
    const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    Mat4 r;
    r.m[0] = s[0]; r.m[4] = s[1]; r.m[8] = s[2];
    r.m[1] = u[0]; r.m[5] = u[1]; r.m[9] = u[2];
    r.m[2] = -f[0]; r.m[6] = -f[1]; r.m[10] = -f[2];
    // The last column moves the eye to the origin. The third row is -f, so its term has a plus
    // sign. For the eye (0, 3, -8) it is -8.544, which places the world origin that far in front
    // of the camera.
    r.m[12] = -(s[0] * ex + s[1] * ey + s[2] * ez);
    r.m[13] = -(u[0] * ex + u[1] * ey + u[2] * ez);
    r.m[14] = f[0] * ex + f[1] * ey + f[2] * ez;
    return r;
}

/// Translation, turn about y, uniform scale.
Mat4 Model(float x, float y, float z, float yawDegrees, float scale)
{
    // The scale is multiplied into the rotation's columns and the translation is left unscaled, so
    // x, y and z are world units whatever the size.
    const float c = std::cos(yawDegrees * kPi / 180.0f), s = std::sin(yawDegrees * kPi / 180.0f);
    Mat4 r;
    r.m[0] = c * scale; r.m[2] = -s * scale;
    r.m[5] = scale;
    r.m[8] = s * scale; r.m[10] = c * scale;
    r.m[12] = x; r.m[13] = y; r.m[14] = z;
    return r;
}

GLuint Compile(GLenum stage, const char* code)
{
    // The fixture programs hold both stages behind VERTEX and FRAGMENT.
    const std::string source(code);
    // A GLSL #version directive has to precede other code, so the stage's define is inserted after
    // the first line. Without a newline, find returns npos, the addition wraps to 0 and the define
    // goes in front.
    const size_t line = source.find('\n') + 1;
    const std::string text = source.substr(0, line) + (stage == GL_VERTEX_SHADER ? "#define VERTEX\n" : "#define FRAGMENT\n") +
                             source.substr(line);
    const char* pointer = text.c_str();
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    return shader;
}

struct Program
{
    GLuint name = 0;
    // GL returns -1 for a uniform the linked program does not use and ignores uploads to that
    // location.
    GLint mvp = -1, world = -1, color = -1, lightColor = -1, lightDirection = -1;

    explicit Program(const char* code)
    {
        name = glCreateProgram();
        const GLuint vs = Compile(GL_VERTEX_SHADER, code), fs = Compile(GL_FRAGMENT_SHADER, code);
        glAttachShader(name, vs);
        glAttachShader(name, fs);
        // Attribute locations take effect at link time, so they are bound before glLinkProgram.
        // Positions at 0 and normals at 1 match the arrays that MeshBuffers sets up.
        glBindAttribLocation(name, 0, "in_POSITION0");
        glBindAttribLocation(name, 1, "in_NORMAL0");
        glLinkProgram(name);
        // The shaders are still attached, so this only marks them, and GL frees them together with
        // the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        mvp = glGetUniformLocation(name, "glstate_matrix_mvp");
        world = glGetUniformLocation(name, "_Object2World");
        color = glGetUniformLocation(name, "_Color");
        lightColor = glGetUniformLocation(name, "_LightColor0");
        lightDirection = glGetUniformLocation(name, "_WorldSpaceLightPos0");
    }
};

struct MeshBuffers
{
    GLuint vao = 0, buffers[3] = {0, 0, 0};
    GLsizei count = 0;

    // The vertex array records the attribute pointers, the buffer each one reads and the index
    // buffer, so drawing needs only the vertex array bound. Each glVertexAttribPointer captures
    // whichever array buffer is bound at that moment, so the bind, upload and pointer calls must
    // stay in this order.
    explicit MeshBuffers(const FixtureShaders::Geometry& g)
    {
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(3, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(g.positions.size() * sizeof(Vector3f)), g.positions.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3f), nullptr);
        glEnableVertexAttribArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(g.normals.size() * sizeof(Vector3f)), g.normals.data(), GL_STATIC_DRAW);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3f), nullptr);
        glEnableVertexAttribArray(1);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(g.indices.size() * sizeof(uint32_t)), g.indices.data(), GL_STATIC_DRAW);
        count = (GLsizei)g.indices.size();
        // Unbound so that later buffer calls do not change this mesh's recorded index buffer.
        glBindVertexArray(0);
    }
    // Deletes GL objects, so the context must still be current when a mesh goes out of scope.
    ~MeshBuffers()
    {
        glDeleteBuffers(3, buffers);
        glDeleteVertexArrays(1, &vao);
    }
};

/// One object drawn with a program: its matrices and colour set, then one indexed draw.
void Draw(const Program& program, const MeshBuffers& mesh, const Mat4& viewProjection, const Mat4& model, const float color[4])
{
    // Uniform uploads go to the program in use, so the caller must already have made this program
    // current with glUseProgram.
    const Mat4 mvp = Multiply(viewProjection, model);
    glUniformMatrix4fv(program.mvp, 1, GL_FALSE, mvp.m);
    if (program.world >= 0)
        glUniformMatrix4fv(program.world, 1, GL_FALSE, model.m);
    glUniform4fv(program.color, 1, color);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
}

/// The X window with its EGL display, context and surface, released in reverse.
struct WindowContext
{
    ::Display* x = nullptr;
    Window window = 0;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;

    // Stops at the first step that fails and returns false, leaving the later members at their
    // empty values. The destructor tests those values, so it can release a half-opened window.
    bool Open()
    {
        x = XOpenDisplay(nullptr);
        if (x == nullptr)
            return false;
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(x, window);
        // Waits until the X server has handled the window's creation and mapping before EGL uses
        // it.
        XSync(x, False);
        display = eglGetDisplay((EGLNativeDisplayType)x);
        // Desktop GL has to be selected before the context is created, because EGL otherwise
        // defaults to OpenGL ES.
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
            return false;
        const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                                     EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint found = 0;
        if (!eglChooseConfig(display, attributes, &config, 1, &found) || found == 0)
            return false;
        // Asks for a 4.1 core profile context. A core profile draws only with a vertex array
        // bound, which is why each mesh has its own.
        const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 1, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
        surface = eglCreateWindowSurface(display, config, (EGLNativeWindowType)window, nullptr);
        return context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context);
    }
    // The context is released from the thread before it is destroyed, since EGL defers destroying
    // one that is current. EGL is shut down before the X connection it was opened on is closed.
    ~WindowContext()
    {
        if (display != EGL_NO_DISPLAY)
        {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (surface != EGL_NO_SURFACE)
                eglDestroySurface(display, surface);
            if (context != EGL_NO_CONTEXT)
                eglDestroyContext(display, context);
            eglTerminate(display);
        }
        if (x != nullptr)
        {
            if (window != 0)
                XDestroyWindow(x, window);
            XCloseDisplay(x);
        }
    }
};
} // namespace

// Draws warmUp frames untimed and then timed frames, and returns the seconds the timed ones took
// in total, or -1 when the window or context could not be opened.
double HandWrittenFrames(int cubes, int warmUp, int timed)
{
    WindowContext window;
    if (!window.Open())
        return -1.0;
    // An interval of 0 keeps swaps from waiting for the display's refresh, which would otherwise
    // cap the measured frame rate.
    eglSwapInterval(window.display, 0);
    double seconds = -1.0;
    {
        // The inner block ends the meshes' lifetime while the window's context is still current,
        // so their buffers can be deleted.
        const Program diffuse(FixtureShaders::kDiffuseGLSL), unlit(FixtureShaders::kUnlitGLSL);
        const MeshBuffers cube(FixtureShaders::CubeGeometry()), ground(FixtureShaders::GroundGeometry(40.0f)),
            ball(FixtureShaders::SphereGeometry());
        const Mat4 viewProjection = Multiply(Perspective(60.0f, (float)kWidth / (float)kHeight, 0.3f, 100.0f), LookAtOrigin(0.0f, 3.0f, -8.0f));
        const float pitch = 50.0f * kPi / 180.0f;
        // The light is a unit direction with w = 0. For 50 degrees it is about (0, 0.766, -0.643).
        const float light[4] = {0.0f, std::sin(pitch), -std::cos(pitch), 0.0f}, white[4] = {1, 1, 1, 1};
        const float groundColor[4] = {0.3f, 0.7f, 0.3f, 1.0f}, cubeColor[4] = {0.9f, 0.3f, 0.2f, 1.0f}, ballColor[4] = {0.9f, 0.9f, 0.2f, 1.0f};

        // The driver's grid (SampleDriver.PlaceOnGrid); one cube stands at the scene's spot.
        const int side = (int)std::ceil(std::sqrt((double)cubes));
        // The grid is the smallest square that holds all the cubes, fitted into 6 units. Ten cubes
        // need a side of 4, so a cell is 1.5 and a cube's scale 0.9. Cube 5 is in column 1, row 1,
        // at -3 + 1.5 * 1.5 = -0.75 on both axes. A single cube stands at the origin at full size.
        const float gridSide = 6.0f, cell = gridSide / (float)side, scale = cubes > 1 ? cell * 0.6f : 1.0f;
        std::vector<float> xs, zs;
        for (int i = 0; i < cubes; ++i)
        {
            xs.push_back(cubes > 1 ? -gridSide * 0.5f + cell * ((float)(i % side) + 0.5f) : 0.0f);
            zs.push_back(cubes > 1 ? -gridSide * 0.5f + cell * ((float)(i / side) + 0.5f) : 0.0f);
        }

        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        std::chrono::steady_clock::time_point start;
        for (int frame = 0; frame < warmUp + timed; ++frame)
        {
            if (frame == warmUp)
            {
                // Waits for the warm-up frames to finish on the GPU, so their remaining work is
                // not counted in the timed part.
                glFinish();
                start = std::chrono::steady_clock::now();
            }
            // Each frame adds 45 / 50 = 0.9 degrees, and the first is already one step on. At
            // frame 399 the angle reaches 360 and wraps to 0.
            const float angle = std::fmod(45.0f * (float)(frame + 1) / 50.0f, 360.0f);
            glClearColor(0.2f, 0.3f, 0.5f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // The program is made current before its light and the per-object uniforms are set.
            // Objects are grouped by program, so a frame switches program only twice.
            glUseProgram(diffuse.name);
            glUniform4fv(diffuse.lightColor, 1, white);
            glUniform4fv(diffuse.lightDirection, 1, light);
            Draw(diffuse, ground, viewProjection, Mat4(), groundColor);
            for (int i = 0; i < cubes; ++i)
                Draw(diffuse, cube, viewProjection, Model(xs[i], scale * 0.5f, zs[i], angle, scale), cubeColor);
            glUseProgram(unlit.name);
            Draw(unlit, ball, viewProjection, Model(2.5f, 1.0f, 0.0f, 0.0f, 1.0f), ballColor);
            eglSwapBuffers(window.display, window.surface);
        }
        // Swapping does not mean the GPU has finished, so this wait brings the last frames' work
        // into the measured time.
        glFinish();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds;
}

// The drawing floor: the bare window's SDL window and OpenGL 3.3 core
// context, but every frame draws what a 2-D game draws at the least, through
// one small shader program: a textured quad with alpha blending, an
// untextured coloured quad with the same blending and a textured quad with
// additive blending. With "sound" it also opens the default OpenAL device
// and makes a context current, as a game with sound does. What it costs over
// the bare window is the driver's own price of drawing (and of sound), not
// the game's.
//   floor_window [seconds] [sound]
#define GL_GLEXT_PROTOTYPES 1
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "reference_window.h"

namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
uniform vec4 rect;
out vec2 texcoord;
void main() {
    texcoord = uv;
    gl_Position = vec4(rect.xy + position * rect.zw, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec2 texcoord;
uniform sampler2D picture;
uniform vec4 colour;
uniform float textured;
out vec4 result;
void main() {
    vec4 texel = textured > 0.5 ? texture(picture, texcoord) : vec4(1.0);
    result = texel * colour;
}
)";

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "floor_window: shader: %s\n", log);
    }
    return shader;
}

GLuint makeProgram() {
    const GLuint program = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? program : 0;
}

// A 64 x 64 RGBA picture: a soft disc over a checker, so that both the
// colours and the alpha vary across it.
GLuint makeTexture() {
    const int size = 64;
    std::vector<unsigned char> pixels(size * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &pixels[(y * size + x) * 4];
            const int dx = x - size / 2, dy = y - size / 2;
            const int d2 = dx * dx + dy * dy;
            const bool checker = ((x / 8) + (y / 8)) % 2 == 0;
            p[0] = checker ? 230 : 60;
            p[1] = static_cast<unsigned char>(x * 4);
            p[2] = static_cast<unsigned char>(y * 4);
            p[3] = d2 < 28 * 28 ? static_cast<unsigned char>(255 - d2 * 255 / (28 * 28)) : 0;
        }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return texture;
}

struct Quad {
    float x, y, w, h;        // lower left corner and size, in clip space
    float r, g, b, a;        // colour the texel is multiplied by
    bool textured;
    GLenum destination;      // GL_ONE_MINUS_SRC_ALPHA or GL_ONE (additive)
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const bool sound = argc > 2 && std::strcmp(argv[2], "sound") == 0;
    ReferenceWindow w;
    if (!w.Open("floor_window")) return 1;

    ALCdevice* device = nullptr;
    ALCcontext* soundContext = nullptr;
    if (sound) {
        device = alcOpenDevice(nullptr);
        // As the game's engine asks: no effect sends.
        const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
        soundContext = device ? alcCreateContext(device, attributes) : nullptr;
        if (!soundContext || !alcMakeContextCurrent(soundContext)) {
            std::fprintf(stderr, "floor_window: no OpenAL context\n");
            return 1;
        }
    }

    const GLuint program = makeProgram();
    if (!program) {
        std::fprintf(stderr, "floor_window: the shader program does not link\n");
        return 1;
    }
    // Two triangles over the unit square: position and texture coordinate.
    const float corners[] = {0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0};
    GLuint vertexArray = 0, vertexBuffer = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    const GLuint texture = makeTexture();
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    const GLint rect = glGetUniformLocation(program, "rect");
    const GLint colour = glGetUniformLocation(program, "colour");
    const GLint textured = glGetUniformLocation(program, "textured");
    glEnable(GL_BLEND);

    const Quad quads[] = {
        {-0.8f, -0.5f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f, true, GL_ONE_MINUS_SRC_ALPHA},
        {-0.3f, -0.3f, 0.6f, 0.6f, 0.9f, 0.6f, 0.1f, 0.6f, false, GL_ONE_MINUS_SRC_ALPHA},
        {0.2f, -0.5f, 0.6f, 0.8f, 0.5f, 0.7f, 1.0f, 0.8f, true, GL_ONE},
    };
    w.Run(seconds, [&] {
        for (const Quad& q : quads) {
            glBlendFunc(GL_SRC_ALPHA, q.destination);
            glUniform4f(rect, q.x, q.y, q.w, q.h);
            glUniform4f(colour, q.r, q.g, q.b, q.a);
            glUniform1f(textured, q.textured ? 1.0f : 0.0f);
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
    });

    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &vertexBuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteProgram(program);
    if (soundContext) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(soundContext);
    }
    if (device) alcCloseDevice(device);
    w.Close();
    return 0;
}

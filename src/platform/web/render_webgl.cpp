// The render layer in the browser: the fixed-function subset the engine
// draws with, on WebGL 2. Immediate-mode vertices collect into batches that
// are drawn when the state changes; display lists record their state changes
// and keep their vertices in a buffer of their own; lighting (eight lights,
// spot, attenuation, colour material), fog, sphere-map texture coordinates,
// the texture environments, alpha test and smoothed lines are one shader
// program steered by uniforms. The state lives here and reaches WebGL only
// when something is drawn.
#include "platform/render.h"
#include "platform/web/web_local.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Entry points either append a ListCommand to the list in web.recording or draw the pending batch
// and then write their value into web.state. Vertices pass from vertex() into
// web.primitiveVertices, and wEnd has assemble turn them into triangles in web.batch or in the
// list's own vertices. flushBatch and drawFromList do the drawing, and both call applyState first,
// which sends WebGL the differences from applied and uniformCache. webRenderInitialise has to run
// before anything draws, since it makes the program and the stream buffer. webRenderFinishFrame
// and webRenderPresent draw what is still pending.
constexpr int lightCount = 8;
// The shaders spell these counts out too: the light arrays and loop use a literal 8, and the two
// units are the x and y parts of their vector uniforms. Changing a count here means changing the
// shaders with it.
constexpr int unitCount = 2;
// The stack depths of Mesa's GL: pushes beyond them are ignored, as there.
constexpr int attribStackDepth = 16, modelViewStackDepth = 32, projectionStackDepth = 32;

// Twenty floats, 80 bytes, copied to the vertex buffers as they stand. The member offsets are
// handed to WebGL in setupVertexArray, whose attribute numbers 0 to 6 match the locations in the
// vertex shader.
struct Vertex {
    float pos[4];
    float normal[3];
    float colour[4];
    float tex0[2];
    float tex1[2];
    // Lines are drawn as quads: the segment's other end and the side of the
    // quad this corner lies on (0 for triangles).
    float other[4];
    float side;
};

// The defaults are GL's for lights 1 to 7; webRenderInitialise makes the diffuse colour of light 0
// white. The position and spot direction have already been through the modelview matrix when they
// are stored.
struct Light {
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float position[4] = {0, 0, 1, 0};  // eye coordinates
    float spotDirection[3] = {0, 0, -1};
    float spotExponent = 0, spotCutoff = 180;
    // Constant, linear and quadratic factors, in that order: the light is divided by k0 + k1 * d +
    // k2 * d * d at distance d.
    float attenuation[3] = {1, 0, 0};
};

// The environment modes the shader knows.
enum EnvMode : int { EnvModulate = 0, EnvAdd = 1, EnvReplace = 2, EnvInterpolate = 3, EnvDecal = 4 };

// The modes are kept as the GL enums the caller gave and become shader codes in envModeCode.
// combineRgb counts only while envMode is GL_COMBINE_ARB.
struct TextureUnit {
    bool enabled = false;
    bool genS = false, genT = false;
    GLuint binding = 0;
    GLint envMode = GL_MODULATE;
    GLint combineRgb = GL_MODULATE;
    float envColour[4] = {0, 0, 0, 0};
};

// Attribute groups as glPushAttrib saves them.
struct CurrentGroup {
    float colour[4] = {1, 1, 1, 1};
    float normal[3] = {0, 0, 1};
    float tex[unitCount][2] = {};
};
struct LightingGroup {
    bool lighting = false;
    bool lightOn[lightCount] = {};
    Light lights[lightCount];
    bool colourMaterial = false;
    // The diffuse colour used for lighting while colourMaterial is off. While it is on, the shader
    // takes the vertex colour instead, and this value follows the current colour so that switching
    // off leaves the last one in force.
    float materialDiffuse[4] = {0.8f, 0.8f, 0.8f, 1};
};
struct TextureGroup {
    TextureUnit units[unitCount];
    // Index of the unit that the texture calls and the texture enables act on.
    int active = 0;
};
struct FogGroup {
    bool on = false;
    float colour[4] = {0, 0, 0, 0};
    float start = 0, end = 1;
};
struct ColourGroup {
    bool blend = false, alphaTest = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    GLenum alphaFunc = GL_ALWAYS;
    float alphaRef = 0;
    float clear[4] = {0, 0, 0, 0};
};
struct DepthGroup {
    bool test = false, mask = true;
    GLenum func = GL_LESS;
};
struct PolygonGroup {
    bool cull = false;
    GLenum cullMode = GL_BACK;
};
struct ViewGroup {
    bool scissor = false;
    GLint scissorBox[4] = {0, 0, 0, 0};
    GLint viewport[4] = {0, 0, 0, 0};
    bool normalize = false;
    bool lineSmooth = false;
};

// Plain values without pointers, so one assignment saves or restores the lot. The matrix stacks
// and the pixel store lie outside it, because glPushAttrib does not save them.
struct State {
    CurrentGroup current;
    LightingGroup lighting;
    TextureGroup texture;
    FogGroup fog;
    ColourGroup colour;
    DepthGroup depth;
    PolygonGroup polygon;
    ViewGroup view;
};

struct SavedAttrib {
    GLbitfield mask;
    State state;
};

struct PixelStore {
    GLint alignment = 4, rowLength = 0, skipRows = 0, skipPixels = 0;
};

// A display list: the calls it recorded, in order; draws refer to ranges of
// its vertex buffer.
enum ListOp : uint8_t {
    // An operation needs three parts: an entry here, a test of web.recording in its entry point,
    // and a case in wCallList that replays it.
    OpEnable, OpDisable, OpCullFace, OpAlphaFunc, OpBindTexture, OpBlendFunc, OpPushAttrib,
    OpPopAttrib, OpColour, OpNormal, OpTexCoord, OpTranslate, OpDraw, OpCallList,
};
// What a, b and f hold depends on op: OpBlendFunc keeps its two factors in a and b, OpTexCoord the
// unit in a and the coordinates in f, and OpDraw the colour left current after the primitive in f.
struct ListCommand {
    ListOp op;
    GLenum a = 0, b = 0;
    float f[4] = {};
    // OpDraw: the range, whether it is lines, and which attributes come from
    // the current values at execution (never set inside the list).
    int first = 0, count = 0;
    bool lines = false, inheritColour = false, inheritNormal = false, inheritTex = false;
};
// The vertices are here only while the list is being recorded; wEndList moves them to the buffer
// and empties the vector. Both WebGL names stay 0 for a list that has never held vertices.
struct DisplayList {
    std::vector<ListCommand> commands;
    std::vector<Vertex> vertices;
    GLuint buffer = 0, vertexArray = 0;
};

// Uniform locations, filled in once by createProgram. They also serve as indices into
// uniformCache.
struct Program {
    GLuint id = 0;
    GLint modelView, projection, normalMatrix, normalize, lighting, lightOn, lightAmbient,
        lightDiffuse, lightPosition, spotDirection, spotExponent, spotCosCutoff, attenuation,
        colourMaterial, materialDiffuse, texGen, viewport, line, texOn, envMode, envColour,
        sampler0, sampler1, fog, fogColour, fogRange, alphaFunc, alphaRef, lineSmooth;
};

struct Matrix {
    float m[16];
};

// The single instance, web, holds the emulated GL state together with the WebGL objects made for
// drawing.
struct WebRender {
    bool ready = false;
    State state;
    std::vector<SavedAttrib> attribStack;
    std::vector<PixelStore> pixelStack;
    PixelStore pixels;
    Matrix modelView[modelViewStackDepth], projection[projectionStackDepth];
    // Index of the top matrix of each stack. GL counts the bottom entry as well, so the depth
    // reported to callers is one more.
    int modelViewDepth = 0, projectionDepth = 0;
    GLenum matrixMode = GL_MODELVIEW;

    // The batch being collected: triangles or line quads.
    std::vector<Vertex> batch;
    // One batch holds either triangles or line quads, never both, because the shader learns which
    // through a uniform that is fixed for the whole draw.
    bool batchLines = false;
    // Between begin and end: the primitive and its vertices as given.
    bool inBegin = false;
    GLenum primitive = 0;
    // Kept between primitives so that its memory is reused; wBegin empties it.
    std::vector<Vertex> primitiveVertices;

    // Recording a display list.
    DisplayList* recording = nullptr;
    bool setInList[3] = {};  // colour, normal, texture coordinates since newList
    CurrentGroup currentBeforeList;
    // References to elements of an unordered_map survive insertion, so web.recording stays valid
    // when further lists are generated while one is being recorded.
    std::unordered_map<GLuint, DisplayList> lists;
    GLuint nextList = 1;

    // Borrowed from the caller: only the pointer is kept, and wDrawElements reads through it
    // later.
    const uint8_t* interleaved = nullptr;

    Program program;
    // Buffer and vertex array that batches are streamed through; streamCapacity is the buffer's
    // size in bytes.
    GLuint streamBuffer = 0, streamArray = 0;
    size_t streamCapacity = 0;
};

WebRender web;

// Matrices: column-major, as GL keeps them.
void identity(float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}

// Computes a * b, so b acts on a vector first. The product is built in r and copied at the end,
// which lets out be the same array as a, as multiplyCurrent needs.
void multiply(float* out, const float* a, const float* b) {
    float r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// Any mode but GL_PROJECTION selects the modelview stack. The pointer refers to the top entry, so
// it is out of date after a push or pop.
float* currentMatrix() {
    return web.matrixMode == GL_PROJECTION ? web.projection[web.projectionDepth].m
                                           : web.modelView[web.modelViewDepth].m;
}

// Writes out while still reading v, so the two must not overlap.
void transformVector(const float* m, const float* v, float* out) {
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
}

// The inverse transpose of the upper 3 x 3, for normals.
void normalMatrix(const float* m, float* out) {
    const float a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6],
                i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    float det = a * A + b * B + c * C;
    // A singular matrix has no inverse; with 1 in its place the cofactors go out undivided and no
    // infinities reach the shader.
    if (det == 0) det = 1;
    // For a uniform scale of 2 the cofactors on the diagonal are 4 and det is 8, giving 0.5:
    // normals come out at half length, which is why scaled models need GL_NORMALIZE.
    const float k = 1 / det;
    // The inverse is the transposed cofactor matrix over det, so its
    // transpose is the cofactor matrix itself over det (column-major here).
    out[0] = A * k; out[1] = D * k; out[2] = G * k;
    out[3] = B * k; out[4] = E * k; out[5] = H * k;
    out[6] = C * k; out[7] = F * k; out[8] = I * k;
}

// Works in eye coordinates, where the lights are stored. Lighting starts from the scene's ambient
// 0.2 times the material's 0.2, which is 0.04, and adds the lights whose bit is set in uLightOn.
// With factors 1, 0.5 and 0, a light at distance 2 is scaled by 1 / (1 + 1) = 0.5. A position with
// w = 0 is a direction and is not attenuated. Alpha comes from the diffuse material alone. For
// lines, the corner moves one pixel sideways; the multiplication by clip.w cancels the later
// perspective division.
const char* vertexShader = R"(#version 300 es
precision highp float;
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTex0;
layout(location = 4) in vec2 aTex1;
layout(location = 5) in vec4 aOther;
layout(location = 6) in float aSide;
uniform mat4 uModelView, uProjection;
uniform mat3 uNormalMatrix;
uniform bool uNormalize, uLighting, uColourMaterial, uLine;
uniform int uLightOn;
uniform vec4 uLightAmbient[8], uLightDiffuse[8], uLightPosition[8];
uniform vec3 uSpotDirection[8], uAttenuation[8];
uniform float uSpotExponent[8], uSpotCosCutoff[8];
uniform vec4 uMaterialDiffuse;
uniform bvec2 uTexGen;
uniform vec2 uViewport;
out vec4 vColour;
out vec2 vTex0, vTex1;
out float vFogDepth, vLineDistance;

vec2 sphereMap(vec3 eye, vec3 n) {
    vec3 u = normalize(eye);
    vec3 r = u - 2.0 * n * dot(n, u);
    float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
    return r.xy / m + 0.5;
}

void main() {
    vec4 eye = uModelView * aPos;
    vec3 n = uNormalMatrix * aNormal;
    if (uNormalize) n = normalize(n);
    vec4 clip = uProjection * eye;
    vLineDistance = 0.0;
    if (uLine) {
        // A quad one pixel either side of the segment, in window pixels.
        vec4 otherClip = uProjection * (uModelView * aOther);
        vec2 a = clip.xy / clip.w * uViewport, b = otherClip.xy / otherClip.w * uViewport;
        vec2 d = b - a;
        float len = length(d);
        vec2 perpendicular = len > 0.0 ? vec2(-d.y, d.x) / len : vec2(0.0, 1.0);
        clip.xy += perpendicular * aSide / uViewport * clip.w;
        vLineDistance = aSide;
    }
    gl_Position = clip;
    vec4 diffuseMaterial = uColourMaterial ? aColour : uMaterialDiffuse;
    if (uLighting) {
        const vec4 ambientMaterial = vec4(0.2, 0.2, 0.2, 1.0);
        vec3 c = vec3(0.2) * ambientMaterial.rgb;
        for (int i = 0; i < 8; ++i) {
            if ((uLightOn & (1 << i)) == 0) continue;
            vec4 p = uLightPosition[i];
            vec3 l;
            float attenuation = 1.0;
            if (p.w == 0.0) {
                l = normalize(p.xyz);
            } else {
                vec3 v = p.xyz / p.w - eye.xyz / eye.w;
                float d = length(v);
                l = v / d;
                vec3 k = uAttenuation[i];
                attenuation = 1.0 / (k.x + k.y * d + k.z * d * d);
            }
            if (uSpotCosCutoff[i] > -1.5) {
                float s = dot(-l, normalize(uSpotDirection[i]));
                attenuation *= s >= uSpotCosCutoff[i] ? pow(max(s, 0.0), uSpotExponent[i]) : 0.0;
            }
            float lambert = max(dot(n, l), 0.0);
            c += attenuation * (uLightAmbient[i].rgb * ambientMaterial.rgb +
                                lambert * uLightDiffuse[i].rgb * diffuseMaterial.rgb);
        }
        vColour = vec4(clamp(c, 0.0, 1.0), clamp(diffuseMaterial.a, 0.0, 1.0));
    } else {
        vColour = clamp(aColour, 0.0, 1.0);
    }
    vTex0 = uTexGen.x ? sphereMap(eye.xyz, n) : aTex0;
    vTex1 = uTexGen.y ? sphereMap(eye.xyz, n) : aTex1;
    vFogDepth = abs(eye.z / eye.w);
}
)";

// Unit 0 works on the vertex colour and unit 1 on unit 0's result. The mode numbers are those of
// EnvMode, and 0 falls through to the plain product. Adding 0.7 and 0.6 stops at 1.0. Fog changes
// the colour but not alpha: from 10 to 20, a depth of 15 gives f = 0.5, half fog and half surface.
// The alpha test comes last, with the codes of alphaFuncCode, and discarded fragments write
// neither colour nor depth.
const char* fragmentShader = R"(#version 300 es
precision highp float;
in vec4 vColour;
in vec2 vTex0, vTex1;
in float vFogDepth, vLineDistance;
uniform sampler2D uSampler0, uSampler1;
uniform bvec2 uTexOn;
uniform ivec2 uEnvMode;
uniform vec4 uEnvColour[2];
uniform bool uFog, uLine, uLineSmooth;
uniform vec4 uFogColour;
uniform vec2 uFogRange;
uniform int uAlphaFunc;
uniform float uAlphaRef;
out vec4 fragColour;

vec4 environment(int mode, vec4 previous, vec4 t, vec4 constant) {
    if (mode == 1) return vec4(min(previous.rgb + t.rgb, 1.0), previous.a * t.a);
    if (mode == 2) return t;
    if (mode == 3) return vec4(mix(previous.rgb, t.rgb, constant.a), previous.a * t.a);
    if (mode == 4) return vec4(mix(previous.rgb, t.rgb, t.a), previous.a);
    return previous * t;
}

void main() {
    vec4 c = vColour;
    if (uTexOn.x) c = environment(uEnvMode.x, c, texture(uSampler0, vTex0), uEnvColour[0]);
    if (uTexOn.y) c = environment(uEnvMode.y, c, texture(uSampler1, vTex1), uEnvColour[1]);
    if (uFog) {
        float f = clamp((uFogRange.y - vFogDepth) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
        c.rgb = mix(uFogColour.rgb, c.rgb, f);
    }
    if (uLine && uLineSmooth) c.a *= clamp(1.0 - abs(vLineDistance), 0.0, 1.0);
    float a = c.a, r = uAlphaRef;
    bool pass = uAlphaFunc == 0 ? false : uAlphaFunc == 1 ? a < r : uAlphaFunc == 2 ? a == r :
                uAlphaFunc == 3 ? a <= r : uAlphaFunc == 4 ? a > r : uAlphaFunc == 5 ? a != r :
                uAlphaFunc == 6 ? a >= r : true;
    if (!pass) discard;
    fragColour = c;
}
)";

// Returns the shader even when it does not compile. The log goes to stderr, and the link in
// createProgram then fails and reports as well.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "render layer: shader does not compile: %s\n", log);
    }
    return shader;
}

// The pointers are recorded in the vertex array together with the buffer bound at that moment, so
// the buffer has to be bound before them. Both are still bound on return, and wEndList relies on
// that to fill the buffer.
void setupVertexArray(GLuint array, GLuint buffer) {
    glBindVertexArray(array);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = sizeof(Vertex);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, pos));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, normal));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, colour));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, tex0));
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, tex1));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, other));
    glVertexAttribPointer(6, 1, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(Vertex, side));
    for (int i = 0; i < 7; ++i) glEnableVertexAttribArray(GLuint(i));
}

// Makes the one program used for drawing and leaves it in use. uniformCache is indexed by location
// alone, so a second program would need a cache of its own.
void createProgram() {
    Program& p = web.program;
    p.id = glCreateProgram();
    glAttachShader(p.id, compile(GL_VERTEX_SHADER, vertexShader));
    glAttachShader(p.id, compile(GL_FRAGMENT_SHADER, fragmentShader));
    glLinkProgram(p.id);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = "";
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        std::fprintf(stderr, "render layer: program does not link: %s\n", log);
    }
    glUseProgram(p.id);
    // A name the linked program does not use gives -1, and GL ignores uniform calls for that
    // location.
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.modelView = at("uModelView");
    p.projection = at("uProjection");
    p.normalMatrix = at("uNormalMatrix");
    p.normalize = at("uNormalize");
    p.lighting = at("uLighting");
    p.lightOn = at("uLightOn");
    p.lightAmbient = at("uLightAmbient");
    p.lightDiffuse = at("uLightDiffuse");
    p.lightPosition = at("uLightPosition");
    p.spotDirection = at("uSpotDirection");
    p.spotExponent = at("uSpotExponent");
    p.spotCosCutoff = at("uSpotCosCutoff");
    p.attenuation = at("uAttenuation");
    p.colourMaterial = at("uColourMaterial");
    p.materialDiffuse = at("uMaterialDiffuse");
    p.texGen = at("uTexGen");
    p.viewport = at("uViewport");
    p.line = at("uLine");
    p.lineSmooth = at("uLineSmooth");
    p.texOn = at("uTexOn");
    p.envMode = at("uEnvMode");
    p.envColour = at("uEnvColour");
    p.sampler0 = at("uSampler0");
    p.sampler1 = at("uSampler1");
    p.fog = at("uFog");
    p.fogColour = at("uFogColour");
    p.fogRange = at("uFogRange");
    p.alphaFunc = at("uAlphaFunc");
    p.alphaRef = at("uAlphaRef");
    // Samplers are tied to units 0 and 1 once and never change, so these calls go past the cache.
    glUniform1i(p.sampler0, 0);
    glUniform1i(p.sampler1, 1);
}

// Turns GL's environment enums into the numbers compared in the fragment shader's environment
// function.
int envModeCode(const TextureUnit& u) {
    switch (u.envMode) {
    case GL_ADD: return EnvAdd;
    case GL_REPLACE: return EnvReplace;
    case GL_DECAL: return EnvDecal;
    // Of the combine functions, interpolation has a shader mode of its own, which mixes by the
    // alpha of the environment colour: 0.25 gives a quarter texture and three quarters of the
    // previous colour. Others are drawn as modulation.
    case GL_COMBINE_ARB: return u.combineRgb == GL_INTERPOLATE_ARB ? EnvInterpolate : EnvModulate;
    default: return EnvModulate;
    }
}

// GL's eight comparisons are consecutive enums starting at GL_NEVER, so GL_NEVER becomes 0,
// GL_GEQUAL 6 and GL_ALWAYS 7. A value outside that range passes every fragment.
int alphaFuncCode(GLenum f) {
    return f >= GL_NEVER && f <= GL_ALWAYS ? int(f - GL_NEVER) : 7;
}

// What WebGL was last given, so that a draw hands over only what changed:
// each call into WebGL costs far more than the comparison.
struct UniformCache {
    // No upload has -1 bytes, so the first comparison for a location fails and the value is sent.
    int bytes = -1;
    // Room for the largest upload, a vec4 for each light: 8 * 4 floats, 128 bytes. A 4 x 4 matrix
    // needs 64.
    float value[lightCount * 4];
};
constexpr int cachedLocations = 256;
UniformCache uniformCache[cachedLocations];

// True when the location already holds these bytes; remembers them if not.
bool unchanged(GLint location, const void* value, size_t bytes) {
    // Locations or sizes the cache cannot hold are reported as changed, which costs a call but
    // never leaves an old value in the program.
    if (location < 0 || location >= cachedLocations || bytes > sizeof(UniformCache::value))
        return false;
    UniformCache& c = uniformCache[location];
    if (c.bytes == int(bytes) && !std::memcmp(c.value, value, bytes)) return true;
    // The value is noted before it is uploaded, so a caller that gets false has to send it;
    // otherwise the cache and the program would disagree from then on.
    c.bytes = int(bytes);
    std::memcpy(c.value, value, bytes);
    return false;
}

void uniform1i(GLint l, int v) {
    if (!unchanged(l, &v, sizeof v)) glUniform1i(l, v);
}
void uniform2i(GLint l, int x, int y) {
    const int v[2] = {x, y};
    if (!unchanged(l, v, sizeof v)) glUniform2i(l, x, y);
}
void uniform1f(GLint l, float v) {
    if (!unchanged(l, &v, sizeof v)) glUniform1f(l, v);
}
void uniform2f(GLint l, float x, float y) {
    const float v[2] = {x, y};
    if (!unchanged(l, v, sizeof v)) glUniform2f(l, x, y);
}
// The components value picks the type: 9 and 16 are the square matrices, which are sent
// untransposed as they are already column-major. A new size needs a case here, since unchanged has
// by then noted the value as sent.
void uniformfv(GLint l, int components, int count, const float* v) {
    if (unchanged(l, v, sizeof(float) * components * count)) return;
    switch (components) {
    case 1: glUniform1fv(l, count, v); break;
    case 3: glUniform3fv(l, count, v); break;
    case 4: glUniform4fv(l, count, v); break;
    case 9: glUniformMatrix3fv(l, count, GL_FALSE, v); break;
    case 16: glUniformMatrix4fv(l, count, GL_FALSE, v); break;
    default: break;
    }
}

// What WebGL was last told, apart from web.state, which is what the engine asked for. The -1 and
// ~0u values match no real setting, so the first use goes through. Code that calls WebGL directly
// for one of these settings has to update its field too.
struct AppliedGl {
    int blend = -1, depthTest = -1, cull = -1, scissor = -1, depthMask = -1;
    GLenum blendSrc = 0, blendDst = 0, depthFunc = 0, cullMode = 0;
    GLint scissorBox[4] = {-1, -1, -1, -1}, viewport[4] = {-1, -1, -1, -1};
    GLuint textures[unitCount] = {~0u, ~0u};
    GLint clearColour[4] = {};
};
AppliedGl applied;

// The was argument is the matching field of applied; it is compared and then updated, so each
// capability must be passed with its own field.
void setCapability(GLenum cap, bool on, int& was) {
    if (was == int(on)) return;
    was = on;
    if (on) glEnable(cap);
    else glDisable(cap);
}

void setScissorBox(const GLint* box) {
    if (!std::memcmp(applied.scissorBox, box, sizeof applied.scissorBox)) return;
    std::memcpy(applied.scissorBox, box, sizeof applied.scissorBox);
    glScissor(box[0], box[1], box[2], box[3]);
}

void setDepthMask(bool on) {
    if (applied.depthMask == int(on)) return;
    applied.depthMask = on;
    glDepthMask(on);
}

// WebGL's binding on a unit, through the cache.
void bindUnit(int unit, GLuint texture) {
    // The unit is selected even when the binding is already right, because callers such as
    // bindForUpload go on to make texture calls that act on the active unit.
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    if (applied.textures[unit] == texture) return;
    applied.textures[unit] = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Hands the fixed-function state to WebGL and the program before a draw.
void applyState(bool lines) {
    // Reads web.state as it is now, so a batch has to be drawn before a state change is written.
    // Values that the shader would not read, such as lights with lighting off, are left unsent and
    // catch up through the cache when they are needed.
    const State& s = web.state;
    const Program& p = web.program;
    const float* mv = web.modelView[web.modelViewDepth].m;
    uniformfv(p.modelView, 16, 1, mv);
    uniformfv(p.projection, 16, 1, web.projection[web.projectionDepth].m);
    // Only lighting and sphere mapping use the transformed normal, so the inverse is worked out
    // just for them.
    if (s.lighting.lighting || (s.texture.units[0].genS && s.texture.units[0].enabled) ||
        (s.texture.units[1].genS && s.texture.units[1].enabled)) {
        float nm[9];
        normalMatrix(mv, nm);
        uniformfv(p.normalMatrix, 9, 1, nm);
    }
    uniform1i(p.normalize, s.view.normalize);
    uniform1i(p.lighting, s.lighting.lighting);
    if (s.lighting.lighting) {
        int on = 0;
        float ambient[lightCount * 4], diffuse[lightCount * 4], position[lightCount * 4];
        float direction[lightCount * 3], exponent[lightCount], cosCutoff[lightCount],
            attenuation[lightCount * 3];
        for (int i = 0; i < lightCount; ++i) {
            const Light& l = s.lighting.lights[i];
            if (s.lighting.lightOn[i]) on |= 1 << i;
            std::memcpy(ambient + 4 * i, l.ambient, 16);
            std::memcpy(diffuse + 4 * i, l.diffuse, 16);
            std::memcpy(position + 4 * i, l.position, 16);
            std::memcpy(direction + 3 * i, l.spotDirection, 12);
            std::memcpy(attenuation + 3 * i, l.attenuation, 12);
            exponent[i] = l.spotExponent;
            // A cutoff of 180 means no cone. Cosines lie between -1 and 1, so -2 cannot be a real
            // one, and the shader leaves out the spot test for values up to -1.5. A cutoff of 60
            // degrees gives 0.5.
            cosCutoff[i] = l.spotCutoff >= 180 ? -2.0f : std::cos(l.spotCutoff * 3.14159265f / 180);
        }
        uniform1i(p.lightOn, on);
        uniformfv(p.lightAmbient, 4, lightCount, ambient);
        uniformfv(p.lightDiffuse, 4, lightCount, diffuse);
        uniformfv(p.lightPosition, 4, lightCount, position);
        uniformfv(p.spotDirection, 3, lightCount, direction);
        uniformfv(p.spotExponent, 1, lightCount, exponent);
        uniformfv(p.spotCosCutoff, 1, lightCount, cosCutoff);
        uniformfv(p.attenuation, 3, lightCount, attenuation);
    }
    uniform1i(p.colourMaterial, s.lighting.colourMaterial);
    uniformfv(p.materialDiffuse, 4, 1, s.lighting.materialDiffuse);
    const TextureUnit* u = s.texture.units;
    uniform2i(p.texGen, u[0].enabled && u[0].genS && u[0].genT,
              u[1].enabled && u[1].genS && u[1].genT);
    // A unit without a texture bound counts as off, since sampling name 0 would turn the surface
    // black.
    uniform2i(p.texOn, u[0].enabled && u[0].binding, u[1].enabled && u[1].binding);
    uniform2i(p.envMode, envModeCode(u[0]), envModeCode(u[1]));
    float envColour[8];
    std::memcpy(envColour, u[0].envColour, 16);
    std::memcpy(envColour + 4, u[1].envColour, 16);
    uniformfv(p.envColour, 4, 2, envColour);
    // Unit 1 goes first so that unit 0 is left as WebGL's active unit.
    bindUnit(1, u[1].binding);
    bindUnit(0, u[0].binding);
    // Half the size in pixels turns clip coordinates of -1..1 into pixel distances: 640 x 480
    // gives 320 and 240.
    uniform2f(p.viewport, s.view.viewport[2] * 0.5f, s.view.viewport[3] * 0.5f);
    uniform1i(p.line, lines);
    uniform1i(p.lineSmooth, s.view.lineSmooth);
    uniform1i(p.fog, s.fog.on);
    if (s.fog.on) {
        uniformfv(p.fogColour, 4, 1, s.fog.colour);
        uniform2f(p.fogRange, s.fog.start, s.fog.end);
    }
    // With the test off, code 7 lets every fragment pass, so the shader needs no separate switch.
    uniform1i(p.alphaFunc, s.colour.alphaTest ? alphaFuncCode(s.colour.alphaFunc) : 7);
    uniform1f(p.alphaRef, s.colour.alphaRef);

    setCapability(GL_BLEND, s.colour.blend, applied.blend);
    if (applied.blendSrc != s.colour.blendSrc || applied.blendDst != s.colour.blendDst) {
        applied.blendSrc = s.colour.blendSrc;
        applied.blendDst = s.colour.blendDst;
        glBlendFunc(s.colour.blendSrc, s.colour.blendDst);
    }
    setCapability(GL_DEPTH_TEST, s.depth.test, applied.depthTest);
    if (applied.depthFunc != s.depth.func) glDepthFunc(applied.depthFunc = s.depth.func);
    setDepthMask(s.depth.mask);
    // GL culls polygons but not lines. The line quads are triangles to WebGL, so culling has to be
    // off while they are drawn.
    setCapability(GL_CULL_FACE, s.polygon.cull && !lines, applied.cull);
    if (applied.cullMode != s.polygon.cullMode) glCullFace(applied.cullMode = s.polygon.cullMode);
    setCapability(GL_SCISSOR_TEST, s.view.scissor, applied.scissor);
    setScissorBox(s.view.scissorBox);
    if (std::memcmp(applied.viewport, s.view.viewport, sizeof applied.viewport)) {
        std::memcpy(applied.viewport, s.view.viewport, sizeof applied.viewport);
        glViewport(s.view.viewport[0], s.view.viewport[1], s.view.viewport[2], s.view.viewport[3]);
    }
}

// Draws the collected batch, if any.
void flushBatch() {
    // Leaving early for an empty batch keeps the frequent calls from changing() cheap: nothing is
    // applied until there is something to draw.
    if (web.batch.empty()) return;
    applyState(web.batchLines);
    const size_t bytes = web.batch.size() * sizeof(Vertex);
    glBindVertexArray(web.streamArray);
    glBindBuffer(GL_ARRAY_BUFFER, web.streamBuffer);
    // Growing to twice the need spares reallocation while batches get larger: 100 vertices are
    // 8000 bytes and make a buffer of 16000. The old contents need not survive, as the upload
    // below follows at once.
    if (bytes > web.streamCapacity) {
        web.streamCapacity = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(web.streamCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), web.batch.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(web.batch.size()));
    // clear keeps the vector's memory for the next batch.
    web.batch.clear();
}

// Every state change ends the batch drawn with the state before it.
void changing() {
    // Call this before writing to web.state: flushBatch draws with whatever the state holds, so
    // vertices collected earlier would otherwise take on the new values.
    if (!web.recording) flushBatch();
}

// Copies the current attributes into the vertex, which is why a colour or normal may change
// between two vertices without ending the batch.
Vertex currentVertex(float x, float y, float z, float w) {
    const CurrentGroup& c = web.state.current;
    Vertex v;
    v.pos[0] = x, v.pos[1] = y, v.pos[2] = z, v.pos[3] = w;
    std::memcpy(v.normal, c.normal, sizeof v.normal);
    std::memcpy(v.colour, c.colour, sizeof v.colour);
    std::memcpy(v.tex0, c.tex[0], sizeof v.tex0);
    std::memcpy(v.tex1, c.tex[1], sizeof v.tex1);
    std::memset(v.other, 0, sizeof v.other);
    v.side = 0;
    return v;
}

// For a segment running to the right, corners 0 and 1 are the upper and lower ones at a, and
// corners 2 and 3 the lower and upper ones at b. The shader finds the perpendicular from pos and
// other, so the width is in pixels whatever the view.
void lineQuad(std::vector<Vertex>& out, const Vertex& a, const Vertex& b) {
    Vertex corners[4] = {a, a, b, b};
    std::memcpy(corners[0].other, b.pos, 16);
    std::memcpy(corners[1].other, b.pos, 16);
    // The far end's perpendicular points the other way: its sides swap.
    std::memcpy(corners[2].other, a.pos, 16);
    std::memcpy(corners[3].other, a.pos, 16);
    corners[0].side = 1, corners[1].side = -1, corners[2].side = 1, corners[3].side = -1;
    // Two triangles that share the diagonal from corner 1 to corner 3.
    const int order[6] = {0, 1, 3, 1, 2, 3};
    for (int i : order) out.push_back(corners[i]);
}

// The primitive between begin and end as triangles or line quads.
void assemble(GLenum mode, const std::vector<Vertex>& in, std::vector<Vertex>& out) {
    // Output is appended, so several primitives can share one vector, and out must not be the same
    // vector as in. Vertices left over from an incomplete triangle, quad or line are dropped:
    // seven vertices of GL_TRIANGLES give two triangles.
    const size_t n = in.size();
    switch (mode) {
    case GL_TRIANGLES:
        for (size_t i = 0; i + 2 < n; i += 3) out.insert(out.end(), &in[i], &in[i] + 3);
        break;
    case GL_QUADS:
        for (size_t i = 0; i + 3 < n; i += 4) {
            // Vertices 0 1 2 3 become the triangles 0 1 2 and 0 2 3, which keep the quad's winding
            // so that culling treats both alike.
            const size_t q[6] = {i, i + 1, i + 2, i, i + 2, i + 3};
            for (size_t k : q) out.push_back(in[k]);
        }
        break;
    case GL_QUAD_STRIP:
        for (size_t i = 0; i + 3 < n; i += 2) {
            // Strip vertices come in pairs, so the outline of the first quad is 0 1 3 2 and its
            // triangles are 0 1 3 and 0 3 2.
            const size_t q[6] = {i, i + 1, i + 3, i, i + 3, i + 2};
            for (size_t k : q) out.push_back(in[k]);
        }
        break;
    case GL_TRIANGLE_STRIP:
        for (size_t i = 0; i + 2 < n; ++i) {
            // Every second triangle of a strip runs the other way round; swapping its first two
            // vertices gives all of them the same winding.
            if (i % 2 == 0) out.insert(out.end(), {in[i], in[i + 1], in[i + 2]});
            else out.insert(out.end(), {in[i + 1], in[i], in[i + 2]});
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        // Triangles spread from the first vertex, which for GL_POLYGON relies on the polygon being
        // convex, as GL requires.
        for (size_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {in[0], in[i], in[i + 1]});
        break;
    case GL_LINES:
        for (size_t i = 0; i + 1 < n; i += 2) lineQuad(out, in[i], in[i + 1]);
        break;
    case GL_LINE_STRIP:
        for (size_t i = 0; i + 1 < n; ++i) lineQuad(out, in[i], in[i + 1]);
        break;
    case GL_LINE_LOOP:
        for (size_t i = 0; i + 1 < n; ++i) lineQuad(out, in[i], in[i + 1]);
        // The closing segment is added from three vertices up; two vertices give the single
        // segment between them.
        if (n > 2) lineQuad(out, in[n - 1], in[0]);
        break;
    default:
        break;
    }
}

bool isLines(GLenum mode) { return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP; }

// Needs a list being recorded: web.recording is used without a test.
void record(const ListCommand& command) { web.recording->commands.push_back(command); }

ListCommand op(ListOp o, GLenum a = 0, GLenum b = 0) {
    ListCommand c;
    c.op = o;
    c.a = a;
    c.b = b;
    return c;
}

// Entry points.

void GLAPIENTRY wEnableCap(GLenum cap, bool on);

// Recording and doing are separate functions, so that a replay can go straight to wEnableCap.
void GLAPIENTRY wEnable(GLenum cap) {
    if (web.recording) return record(op(OpEnable, cap));
    wEnableCap(cap, true);
}
void GLAPIENTRY wDisable(GLenum cap) {
    if (web.recording) return record(op(OpDisable, cap));
    wEnableCap(cap, false);
}

// Texture enables apply to the active unit, the others to the whole state. Capabilities not named
// here are ignored.
void GLAPIENTRY wEnableCap(GLenum cap, bool on) {
    changing();
    State& s = web.state;
    TextureUnit& u = s.texture.units[s.texture.active];
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + lightCount) {
        s.lighting.lightOn[cap - GL_LIGHT0] = on;
        return;
    }
    switch (cap) {
    case GL_LIGHTING: s.lighting.lighting = on; break;
    case GL_COLOR_MATERIAL:
        // Enabling copies the current colour into the tracked parameter.
        if (on) std::memcpy(s.lighting.materialDiffuse, s.current.colour, 16);
        s.lighting.colourMaterial = on;
        break;
    case GL_TEXTURE_2D: u.enabled = on; break;
    case GL_TEXTURE_GEN_S: u.genS = on; break;
    case GL_TEXTURE_GEN_T: u.genT = on; break;
    case GL_FOG: s.fog.on = on; break;
    case GL_BLEND: s.colour.blend = on; break;
    case GL_ALPHA_TEST: s.colour.alphaTest = on; break;
    case GL_DEPTH_TEST: s.depth.test = on; break;
    case GL_CULL_FACE: s.polygon.cull = on; break;
    case GL_SCISSOR_TEST: s.view.scissor = on; break;
    case GL_NORMALIZE: s.view.normalize = on; break;
    case GL_LINE_SMOOTH: s.view.lineSmooth = on; break;
    default: break;
    }
}

// Answers from web.state, so it needs no call to WebGL and does not end the batch. Enables
// recorded into an open list do not show here until the list runs.
GLboolean GLAPIENTRY wIsEnabled(GLenum cap) {
    const State& s = web.state;
    const TextureUnit& u = s.texture.units[s.texture.active];
    if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + lightCount) return s.lighting.lightOn[cap - GL_LIGHT0];
    switch (cap) {
    case GL_LIGHTING: return s.lighting.lighting;
    case GL_COLOR_MATERIAL: return s.lighting.colourMaterial;
    case GL_TEXTURE_2D: return u.enabled;
    case GL_TEXTURE_GEN_S: return u.genS;
    case GL_TEXTURE_GEN_T: return u.genT;
    case GL_FOG: return s.fog.on;
    case GL_BLEND: return s.colour.blend;
    case GL_ALPHA_TEST: return s.colour.alphaTest;
    case GL_DEPTH_TEST: return s.depth.test;
    case GL_CULL_FACE: return s.polygon.cull;
    case GL_SCISSOR_TEST: return s.view.scissor;
    case GL_NORMALIZE: return s.view.normalize;
    case GL_LINE_SMOOTH: return s.view.lineSmooth;
    default: return GL_FALSE;
    }
}

void GLAPIENTRY wAlphaFunc(GLenum func, GLclampf ref) {
    if (web.recording) {
        ListCommand c = op(OpAlphaFunc, func);
        // The reference is kept as given and clamped when the list runs and comes back through
        // this function.
        c.f[0] = ref;
        return record(c);
    }
    changing();
    web.state.colour.alphaFunc = func;
    web.state.colour.alphaRef = ref < 0 ? 0 : ref > 1 ? 1 : ref;
}

void GLAPIENTRY wBlendFunc(GLenum src, GLenum dst) {
    if (web.recording) return record(op(OpBlendFunc, src, dst));
    changing();
    web.state.colour.blendSrc = src;
    web.state.colour.blendDst = dst;
}

void GLAPIENTRY wCullFace(GLenum mode) {
    if (web.recording) return record(op(OpCullFace, mode));
    changing();
    web.state.polygon.cullMode = mode;
}

void GLAPIENTRY wDepthFunc(GLenum func) {
    changing();
    web.state.depth.func = func;
}

void GLAPIENTRY wDepthMask(GLboolean flag) {
    changing();
    web.state.depth.mask = flag;
}

void GLAPIENTRY wBindTexture(GLenum, GLuint texture) {
    if (web.recording) return record(op(OpBindTexture, texture));
    changing();
    web.state.texture.units[web.state.texture.active].binding = texture;
}

// Takes GL_TEXTURE0 plus the unit. A unit beyond the two is ignored and the active one stays.
void GLAPIENTRY wActiveTexture(GLenum unit) {
    changing();
    const int i = int(unit - GL_TEXTURE0);
    if (i >= 0 && i < unitCount) web.state.texture.active = i;
}

// Saves the whole state and the mask with it; wPopAttrib does the choosing. Nothing visible
// changes, so the batch may go on.
void GLAPIENTRY wPushAttrib(GLbitfield mask) {
    if (web.recording) return record(op(OpPushAttrib, mask));
    if (int(web.attribStack.size()) >= attribStackDepth) return;
    web.attribStack.push_back({mask, web.state});
}

void GLAPIENTRY wPopAttrib() {
    if (web.recording) return record(op(OpPopAttrib));
    if (web.attribStack.empty()) return;
    changing();
    // Copied out, because pop_back destroys the entry while its values are still needed below.
    const SavedAttrib saved = web.attribStack.back();
    web.attribStack.pop_back();
    const GLbitfield m = saved.mask;
    State& s = web.state;
    const State& o = saved.state;
    if (m & GL_CURRENT_BIT) s.current = o.current;
    // A group's own bit restores it whole, while GL_ENABLE_BIT alone restores just its switches.
    // After a push with GL_ENABLE_BIT, for example, blending goes back to on or off but the blend
    // factors set since then stay.
    if (m & GL_LIGHTING_BIT) s.lighting = o.lighting;
    else if (m & GL_ENABLE_BIT) {
        s.lighting.lighting = o.lighting.lighting;
        std::memcpy(s.lighting.lightOn, o.lighting.lightOn, sizeof s.lighting.lightOn);
        s.lighting.colourMaterial = o.lighting.colourMaterial;
    }
    if (m & GL_TEXTURE_BIT) s.texture = o.texture;
    else if (m & GL_ENABLE_BIT)
        for (int i = 0; i < unitCount; ++i) {
            s.texture.units[i].enabled = o.texture.units[i].enabled;
            s.texture.units[i].genS = o.texture.units[i].genS;
            s.texture.units[i].genT = o.texture.units[i].genT;
        }
    if (m & GL_FOG_BIT) s.fog = o.fog;
    else if (m & GL_ENABLE_BIT) s.fog.on = o.fog.on;
    if (m & GL_COLOR_BUFFER_BIT) s.colour = o.colour;
    else if (m & GL_ENABLE_BIT) {
        s.colour.blend = o.colour.blend;
        s.colour.alphaTest = o.colour.alphaTest;
    }
    if (m & GL_DEPTH_BUFFER_BIT) s.depth = o.depth;
    else if (m & GL_ENABLE_BIT) s.depth.test = o.depth.test;
    if (m & GL_POLYGON_BIT) s.polygon = o.polygon;
    else if (m & GL_ENABLE_BIT) s.polygon.cull = o.polygon.cull;
    if (m & GL_SCISSOR_BIT) {
        s.view.scissor = o.view.scissor;
        std::memcpy(s.view.scissorBox, o.view.scissorBox, sizeof s.view.scissorBox);
    } else if (m & GL_ENABLE_BIT) s.view.scissor = o.view.scissor;
    if (m & GL_VIEWPORT_BIT) std::memcpy(s.view.viewport, o.view.viewport, sizeof s.view.viewport);
    if (m & (GL_TRANSFORM_BIT | GL_ENABLE_BIT)) s.view.normalize = o.view.normalize;
    if (m & (GL_LINE_BIT | GL_ENABLE_BIT)) s.view.lineSmooth = o.view.lineSmooth;
}

// The mask is not looked at: the pixel store is the only client state kept here.
void GLAPIENTRY wPushClientAttrib(GLbitfield) { web.pixelStack.push_back(web.pixels); }
void GLAPIENTRY wPopClientAttrib() {
    if (web.pixelStack.empty()) return;
    web.pixels = web.pixelStack.back();
    web.pixelStack.pop_back();
    // WebGL holds its own copy of these values and uses it for uploads, so the restored ones have
    // to be sent.
    glPixelStorei(GL_UNPACK_ALIGNMENT, web.pixels.alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, web.pixels.rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, web.pixels.skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, web.pixels.skipPixels);
}

// Values are noted for wPushClientAttrib and passed on at once. Uploads are not batched, so there
// is nothing to draw first.
void GLAPIENTRY wPixelStorei(GLenum pname, GLint param) {
    switch (pname) {
    case GL_UNPACK_ALIGNMENT: web.pixels.alignment = param; break;
    case GL_UNPACK_ROW_LENGTH: web.pixels.rowLength = param; break;
    case GL_UNPACK_SKIP_ROWS: web.pixels.skipRows = param; break;
    case GL_UNPACK_SKIP_PIXELS: web.pixels.skipPixels = param; break;
    default: return;  // byte swapping and bit order: always off in WebGL
    }
    glPixelStorei(pname, param);
}

// Current attributes.
void setColour(float r, float g, float b, float a) {
    if (web.recording) {
        // Inside begin and end the vertices carry the colour themselves; outside, the change has
        // to be replayed at its place in the list.
        if (!web.inBegin) {
            ListCommand c = op(OpColour);
            c.f[0] = r, c.f[1] = g, c.f[2] = b, c.f[3] = a;
            record(c);
        }
        // Marked in both cases, so that wEnd knows the list's vertices hold a colour of the list's
        // own.
        web.setInList[0] = true;
    }
    float* c = web.state.current.colour;
    c[0] = r, c[1] = g, c[2] = b, c[3] = a;
    if (web.state.lighting.colourMaterial && !web.recording) {
        // Outside a batch the tracked parameter follows at once; inside one,
        // each vertex carries its colour.
        if (!web.inBegin) changing();
        std::memcpy(web.state.lighting.materialDiffuse, c, 16);
    }
}

void GLAPIENTRY wColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { setColour(r, g, b, a); }
void GLAPIENTRY wColor4fv(const GLfloat* v) { setColour(v[0], v[1], v[2], v[3]); }
void GLAPIENTRY wColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    setColour(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}
void GLAPIENTRY wColor4ubv(const GLubyte* v) { wColor4ub(v[0], v[1], v[2], v[3]); }

// No batch is ended here, since the normal travels in the vertices. While recording, the current
// normal is still updated so that later vertices of the list pick it up; wEndList puts the old one
// back.
void setNormal(float x, float y, float z) {
    if (web.recording) web.setInList[1] = true;
    if (web.recording && !web.inBegin) {
        ListCommand c = op(OpNormal);
        c.f[0] = x, c.f[1] = y, c.f[2] = z;
        record(c);
    }
    float* n = web.state.current.normal;
    n[0] = x, n[1] = y, n[2] = z;
}
void GLAPIENTRY wNormal3f(GLfloat x, GLfloat y, GLfloat z) { setNormal(x, y, z); }
void GLAPIENTRY wNormal3d(GLdouble x, GLdouble y, GLdouble z) {
    setNormal(float(x), float(y), float(z));
}

void setTexCoord(int unit, float s, float t) {
    // One flag covers both units: a list that sets coordinates for either uses its stored ones for
    // both.
    if (web.recording) web.setInList[2] = true;
    if (web.recording && !web.inBegin) {
        ListCommand c = op(OpTexCoord, GLenum(unit));
        c.f[0] = s, c.f[1] = t;
        record(c);
    }
    web.state.current.tex[unit][0] = s;
    web.state.current.tex[unit][1] = t;
}
void GLAPIENTRY wTexCoord2f(GLfloat s, GLfloat t) { setTexCoord(0, s, t); }
void GLAPIENTRY wMultiTexCoord2f(GLenum unit, GLfloat s, GLfloat t) {
    const int i = int(unit - GL_TEXTURE0);
    if (i >= 0 && i < unitCount) setTexCoord(i, s, t);
}

void vertex(float x, float y, float z) {
    // The position is completed with w = 1. Vertices given outside begin and end are ignored.
    if (web.inBegin) web.primitiveVertices.push_back(currentVertex(x, y, z, 1));
}
void GLAPIENTRY wVertex2f(GLfloat x, GLfloat y) { vertex(x, y, 0); }
void GLAPIENTRY wVertex2i(GLint x, GLint y) { vertex(float(x), float(y), 0); }
void GLAPIENTRY wVertex3f(GLfloat x, GLfloat y, GLfloat z) { vertex(x, y, z); }
void GLAPIENTRY wVertex3d(GLdouble x, GLdouble y, GLdouble z) {
    vertex(float(x), float(y), float(z));
}
void GLAPIENTRY wVertex3dv(const GLdouble* v) { wVertex3d(v[0], v[1], v[2]); }

// Only notes the primitive; the work is done in wEnd, when the number of vertices is known.
void GLAPIENTRY wBegin(GLenum mode) {
    web.inBegin = true;
    web.primitive = mode;
    web.primitiveVertices.clear();
}

// Primitives with the same state join one batch: two separate GL_QUADS pairs of begin and end give
// 12 vertices and a single WebGL draw call.
void GLAPIENTRY wEnd() {
    web.inBegin = false;
    const bool lines = isLines(web.primitive);
    if (web.recording) {
        DisplayList& list = *web.recording;
        ListCommand c = op(OpDraw);
        c.first = int(list.vertices.size());
        assemble(web.primitive, web.primitiveVertices, list.vertices);
        c.count = int(list.vertices.size()) - c.first;
        c.lines = lines;
        // The flags cover the time since wNewList. A primitive drawn before the list's first
        // colour call takes the colour current when the list is run, and one after it keeps the
        // recorded colours.
        c.inheritColour = !web.setInList[0];
        c.inheritNormal = !web.setInList[1];
        c.inheritTex = !web.setInList[2];
        // The batch's last attributes become the current ones when it runs.
        const CurrentGroup& cur = web.state.current;
        std::memcpy(c.f, cur.colour, 16);
        if (c.count > 0) record(c);
        return;
    }
    // Lines and triangles need different shader settings, so a change of kind ends the batch. An
    // empty batch simply changes kind.
    if (web.batchLines != lines) {
        flushBatch();
        web.batchLines = lines;
    }
    assemble(web.primitive, web.primitiveVertices, web.batch);
}

// The format and stride are fixed by the reader, wDrawElements: callers have to supply packed
// 24-byte vertices.
void GLAPIENTRY wInterleavedArrays(GLenum, GLsizei, const GLvoid* pointer) {
    web.interleaved = static_cast<const uint8_t*>(pointer);
}

void GLAPIENTRY wDrawElements(GLenum mode, GLsizei count, GLenum, const GLvoid* indices) {
    // T2F_C4UB_V3F: texture coordinates, colour bytes, position.
    const GLuint* index = static_cast<const GLuint*>(indices);
    const uint8_t* base = web.interleaved;
    if (!base) return;
    float saved[4];
    std::memcpy(saved, web.state.current.colour, 16);
    float savedTex[2] = {web.state.current.tex[0][0], web.state.current.tex[0][1]};
    wBegin(mode);
    for (GLsizei i = 0; i < count; ++i) {
        // A vertex is 8 bytes of coordinates, 4 of colour and 12 of position, 24 together, so
        // index 2 starts at byte 48. The floats are copied out with memcpy, so the array needs no
        // particular alignment.
        const uint8_t* v = base + size_t(index[i]) * 24;
        float tex[2], pos[3];
        std::memcpy(tex, v, 8);
        std::memcpy(pos, v + 12, 12);
        // Written directly and not through setColour, so the tracked material colour does not
        // follow the array's colours, which are only in place for this call.
        float* c = web.state.current.colour;
        c[0] = v[8] / 255.0f, c[1] = v[9] / 255.0f, c[2] = v[10] / 255.0f, c[3] = v[11] / 255.0f;
        web.state.current.tex[0][0] = tex[0];
        web.state.current.tex[0][1] = tex[1];
        vertex(pos[0], pos[1], pos[2]);
    }
    wEnd();
    // Arrays leave the current colour and coordinates as they were... as GL
    // leaves them undefined, keep the ones set before.
    std::memcpy(web.state.current.colour, saved, 16);
    web.state.current.tex[0][0] = savedTex[0];
    web.state.current.tex[0][1] = savedTex[1];
}

// Matrices.
void GLAPIENTRY wMatrixMode(GLenum mode) { web.matrixMode = mode; }
// The batch holds untransformed positions and the matrix reaches the shader as a uniform, so
// earlier vertices have to be drawn before the matrix changes.
void GLAPIENTRY wLoadIdentity() {
    changing();
    identity(currentMatrix());
}
// The new matrix goes on the right: translating and then scaling gives T * S, and vertices are
// scaled first.
void multiplyCurrent(const float* m) {
    changing();
    float* c = currentMatrix();
    multiply(c, c, m);
}
void GLAPIENTRY wMultMatrixf(const GLfloat* m) { multiplyCurrent(m); }
// Translation is the matrix call that lists record; a text list, say, can use it to advance after
// each character.
void GLAPIENTRY wTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (web.recording) {
        ListCommand c = op(OpTranslate);
        c.f[0] = x, c.f[1] = y, c.f[2] = z;
        return record(c);
    }
    float m[16];
    identity(m);
    m[12] = x, m[13] = y, m[14] = z;
    multiplyCurrent(m);
}
// Copies the top entry, so the matrix in force is the same before and after and the batch may
// continue. At the last entry, index 31, the push does nothing.
void GLAPIENTRY wPushMatrix() {
    if (web.matrixMode == GL_PROJECTION) {
        if (web.projectionDepth + 1 < projectionStackDepth) {
            web.projection[web.projectionDepth + 1] = web.projection[web.projectionDepth];
            ++web.projectionDepth;
        }
    } else if (web.modelViewDepth + 1 < modelViewStackDepth) {
        web.modelView[web.modelViewDepth + 1] = web.modelView[web.modelViewDepth];
        ++web.modelViewDepth;
    }
}
// The bottom matrix stays: a pop without a push leaves it as it is.
void GLAPIENTRY wPopMatrix() {
    changing();
    if (web.matrixMode == GL_PROJECTION) {
        if (web.projectionDepth > 0) --web.projectionDepth;
    } else if (web.modelViewDepth > 0) {
        --web.modelViewDepth;
    }
}

void multiplyDouble(const double* m) {
    float f[16];
    for (int i = 0; i < 16; ++i) f[i] = float(m[i]);
    multiplyCurrent(f);
}

// For 90 degrees and aspect 2 the cotangent is 1, so x is scaled by 0.5 and y by 1. With planes at
// 1 and 3, m[10] is -2 and m[14] is -3: a point at z = -1 ends at depth -3 + 2 = -1 with w = 1,
// and one at z = -3 at 3 / 3 = 1.
void GLAPIENTRY wPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    const double radians = fovy / 2 * 3.14159265358979323846 / 180;
    const double deltaZ = zFar - zNear, sine = std::sin(radians);
    // Values that would divide by zero leave the current matrix alone.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    double m[16] = {};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(zFar + zNear) / deltaZ;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    multiplyDouble(m);
}

// Builds a side, an up and a backward axis as the rows of a rotation. The true up vector is
// recomputed from the other two, so the one given only has to lie roughly upwards, not at right
// angles to the view.
void GLAPIENTRY wLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy,
                        GLdouble cz, GLdouble ux, GLdouble uy, GLdouble uz) {
    float f[3] = {float(cx - ex), float(cy - ey), float(cz - ez)};
    float up[3] = {float(ux), float(uy), float(uz)};
    auto normalise = [](float* v) {
        const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (r != 0) v[0] /= r, v[1] /= r, v[2] /= r;
    };
    auto cross = [](const float* a, const float* b, float* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    normalise(f);
    float s[3], u[3];
    cross(f, up, s);
    normalise(s);
    cross(s, f, u);
    float m[16];
    identity(m);
    m[0] = s[0], m[4] = s[1], m[8] = s[2];
    m[1] = u[0], m[5] = u[1], m[9] = u[2];
    m[2] = -f[0], m[6] = -f[1], m[10] = -f[2];
    // The rotation is multiplied in first and the move second, so a point is first taken relative
    // to the eye and then turned.
    multiplyCurrent(m);
    float t[16];
    identity(t);
    t[12] = float(-ex), t[13] = float(-ey), t[14] = float(-ez);
    multiplyCurrent(t);
}

// Maps the rectangle to -1..1. With l = 0 and r = 640, m[0] is 0.003125 and m[12] is -1, so x = 0
// goes to -1 and x = 640 to 1. Depth is only negated, which keeps z between -1 and 1.
void GLAPIENTRY wOrtho2D(GLdouble l, GLdouble r, GLdouble b, GLdouble t) {
    double m[16] = {};
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -1;
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[15] = 1;
    multiplyDouble(m);
}

// Lights and fog.
void GLAPIENTRY wLightfv(GLenum light, GLenum pname, const GLfloat* v) {
    const int i = int(light - GL_LIGHT0);
    if (i < 0 || i >= lightCount) return;
    changing();
    Light& l = web.state.lighting.lights[i];
    const float* mv = web.modelView[web.modelViewDepth].m;
    switch (pname) {
    case GL_AMBIENT: std::memcpy(l.ambient, v, 16); break;
    case GL_DIFFUSE: std::memcpy(l.diffuse, v, 16); break;
    case GL_SPECULAR: break;  // the material's specular colour is black
    // Stored in eye coordinates with the matrix of this moment; later matrix changes do not move
    // the light until its position is set again.
    case GL_POSITION: transformVector(mv, v, l.position); break;
    case GL_SPOT_DIRECTION: {
        // A w of 0 keeps the translation out, as a direction turns with the view but does not move
        // with it. The shader brings it to unit length.
        const float d[4] = {v[0], v[1], v[2], 0};
        float e[4];
        transformVector(mv, d, e);
        std::memcpy(l.spotDirection, e, 12);
        break;
    }
    case GL_SPOT_EXPONENT: l.spotExponent = v[0]; break;
    case GL_SPOT_CUTOFF: l.spotCutoff = v[0]; break;
    case GL_CONSTANT_ATTENUATION: l.attenuation[0] = v[0]; break;
    case GL_LINEAR_ATTENUATION: l.attenuation[1] = v[0]; break;
    case GL_QUADRATIC_ATTENUATION: l.attenuation[2] = v[0]; break;
    default: break;
    }
}
// For the single-valued parameters only: colours, positions and directions would read past the one
// float.
void GLAPIENTRY wLightf(GLenum light, GLenum pname, GLfloat param) { wLightfv(light, pname, &param); }

// The shader lets the vertex colour replace the diffuse material and nothing else, so the face and
// mode chosen here have no effect.
void GLAPIENTRY wColorMaterial(GLenum, GLenum) {}

// Start and end are distances from the eye along the view axis. Parameters other than these and
// the colour are ignored.
void GLAPIENTRY wFogfv(GLenum pname, const GLfloat* v) {
    changing();
    FogGroup& f = web.state.fog;
    if (pname == GL_FOG_COLOR) std::memcpy(f.colour, v, 16);
    else if (pname == GL_FOG_START) f.start = v[0];
    else if (pname == GL_FOG_END) f.end = v[0];
}
void GLAPIENTRY wFogf(GLenum pname, GLfloat param) { wFogfv(pname, &param); }
void GLAPIENTRY wFogi(GLenum, GLint) {}  // linear fog is the only mode drawn

void GLAPIENTRY wHint(GLenum, GLenum) {}
void GLAPIENTRY wTexGeni(GLenum, GLenum, GLint) {}  // sphere mapping is the only mode drawn

// The environment belongs to the active unit, so wActiveTexture has to come first when unit 1 is
// meant.
void GLAPIENTRY wTexEnvi(GLenum, GLenum pname, GLint param) {
    changing();
    TextureUnit& u = web.state.texture.units[web.state.texture.active];
    if (pname == GL_TEXTURE_ENV_MODE) u.envMode = param;
    else if (pname == GL_COMBINE_RGB_ARB) u.combineRgb = param;
}
void GLAPIENTRY wTexEnvfv(GLenum, GLenum pname, const GLfloat* v) {
    changing();
    if (pname == GL_TEXTURE_ENV_COLOR)
        std::memcpy(web.state.texture.units[web.state.texture.active].envColour, v, 16);
}

// Frame buffer.
void GLAPIENTRY wViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    changing();
    GLint* v = web.state.view.viewport;
    v[0] = x, v[1] = y, v[2] = w, v[3] = h;
}
void GLAPIENTRY wScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    changing();
    GLint* v = web.state.view.scissorBox;
    v[0] = x, v[1] = y, v[2] = w, v[3] = h;
}
// No batch is ended, because only wClear reads this colour and it flushes before clearing.
void GLAPIENTRY wClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    float* c = web.state.colour.clear;
    c[0] = r, c[1] = g, c[2] = b, c[3] = a;
}
void GLAPIENTRY wClear(GLbitfield mask) {
    // Vertices given before the clear have to be drawn first, or they would appear on top of the
    // cleared buffer.
    flushBatch();
    const State& s = web.state;
    // Clearing obeys the scissor box and the depth mask, which so far may have been changed in
    // web.state alone.
    setCapability(GL_SCISSOR_TEST, s.view.scissor, applied.scissor);
    setScissorBox(s.view.scissorBox);
    setDepthMask(s.depth.mask);
    glClearColor(s.colour.clear[0], s.colour.clear[1], s.colour.clear[2], s.colour.clear[3]);
    // GL ES rejects a clear with unknown bits and then clears nothing, so desktop bits such as the
    // accumulation buffer's are taken out.
    glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}
void GLAPIENTRY wFlush() { flushBatch(); }

// WebGL 2 has no matrix stacks or current colour to ask for, so the answers come from the state
// kept here. A parameter not listed gives a single 0.
void GLAPIENTRY wGetFloatv(GLenum pname, GLfloat* v) {
    switch (pname) {
    case GL_COLOR_CLEAR_VALUE: std::memcpy(v, web.state.colour.clear, 16); break;
    case GL_MODELVIEW_MATRIX: std::memcpy(v, web.modelView[web.modelViewDepth].m, 64); break;
    case GL_PROJECTION_MATRIX: std::memcpy(v, web.projection[web.projectionDepth].m, 64); break;
    case GL_CURRENT_COLOR: std::memcpy(v, web.state.current.colour, 16); break;
    default: v[0] = 0; break;
    }
}
void GLAPIENTRY wGetIntegerv(GLenum pname, GLint* v) {
    switch (pname) {
    case GL_VIEWPORT: std::memcpy(v, web.state.view.viewport, 16); break;
    case GL_ATTRIB_STACK_DEPTH: v[0] = GLint(web.attribStack.size()); break;
    // GL counts the bottom matrix, so a stack with nothing pushed reports 1.
    case GL_MODELVIEW_STACK_DEPTH: v[0] = web.modelViewDepth + 1; break;
    case GL_PROJECTION_STACK_DEPTH: v[0] = web.projectionDepth + 1; break;
    case GL_MAX_ATTRIB_STACK_DEPTH: v[0] = attribStackDepth; break;
    case GL_MAX_MODELVIEW_STACK_DEPTH: v[0] = modelViewStackDepth; break;
    case GL_MAX_PROJECTION_STACK_DEPTH: v[0] = projectionStackDepth; break;
    // Limits and other values not emulated here, such as the largest texture size, come from WebGL
    // itself.
    default: glGetIntegerv(pname, v); break;
    }
}
// The extensions named are those built in this layer. GL_ARB_multitexture goes with the two
// functions handed out by webRenderProcAddress, and the environment ones with the modes in
// envModeCode.
const GLubyte* GLAPIENTRY wGetString(GLenum name) {
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>(
            "GL_ARB_multitexture GL_ARB_texture_env_combine GL_ARB_texture_env_add");
    return glGetString(name);
}

// Textures.
void GLAPIENTRY wGenTextures(GLsizei n, GLuint* names) { glGenTextures(n, names); }
void GLAPIENTRY wDeleteTextures(GLsizei n, const GLuint* names) {
    // The pending batch may still use these textures, so it is drawn before they go.
    changing();
    for (int u = 0; u < unitCount; ++u)
        for (GLsizei i = 0; i < n; ++i)
            if (web.state.texture.units[u].binding == names[i]) web.state.texture.units[u].binding = 0;
    // WebGL unbinds what it deletes, and the names come back.
    for (int u = 0; u < unitCount; ++u)
        for (GLsizei i = 0; i < n; ++i)
            if (applied.textures[u] == names[i]) applied.textures[u] = ~0u;
    glDeleteTextures(n, names);
}
// WebGL's own binding for the texture calls that follow.
void bindForUpload() { bindUnit(0, web.state.texture.units[web.state.texture.active].binding); }
void GLAPIENTRY wTexParameteri(GLenum target, GLenum pname, GLint param) {
    changing();
    // The texture of GL's active unit is put on WebGL's unit 0 for the call. That may displace
    // unit 0's own texture, which applyState binds again before the next draw.
    bindForUpload();
    // WebGL has no GL_CLAMP; clamping to the edge is the nearest mode it offers.
    if (param == GL_CLAMP) param = GL_CLAMP_TO_EDGE;
    glTexParameteri(target, pname, param);
}
void GLAPIENTRY wTexParameterf(GLenum target, GLenum pname, GLfloat param) {
    changing();
    bindForUpload();
    glTexParameterf(target, pname, param);
}
void GLAPIENTRY wTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei w,
                            GLsizei h, GLint border, GLenum format, GLenum type,
                            const GLvoid* pixels) {
    // The image may replace one that the collected vertices are to be drawn with, so they are
    // drawn first.
    changing();
    bindForUpload();
    // Old GL allowed a plain number of components here. WebGL 2 does not, so 4 and 3 become the
    // sized formats with 8 bits a channel.
    if (internalFormat == 4 || internalFormat == GL_RGBA) internalFormat = GL_RGBA8;
    if (internalFormat == 3 || internalFormat == GL_RGB) internalFormat = GL_RGB8;
    glTexImage2D(target, level, internalFormat, w, h, border, format, type, pixels);
}
GLint GLAPIENTRY wBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei w, GLsizei h,
                                 GLenum format, GLenum type, const void* data) {
    // Only level 0 is uploaded, at its own size, and WebGL derives the smaller levels. wTexImage2D
    // leaves the texture bound on the active unit, which glGenerateMipmap depends on. The result 0
    // is GLU's success.
    wTexImage2D(target, 0, internalFormat, w, h, 0, format, type, data);
    glGenerateMipmap(target);
    return 0;
}
void GLAPIENTRY wCopyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x,
                                GLint y, GLsizei w, GLsizei h, GLint border) {
    // The copy reads the frame buffer, so the vertices still waiting have to reach it first.
    changing();
    bindForUpload();
    // Parts beyond the frame buffer come out as zeros, as on the desktop.
    glCopyTexImage2D(target, level, internalFormat, x, y, w, h, border);
}
void GLAPIENTRY wCopyTexSubImage2D(GLenum target, GLint level, GLint xo, GLint yo, GLint x,
                                   GLint y, GLsizei w, GLsizei h) {
    changing();
    bindForUpload();
    glCopyTexSubImage2D(target, level, xo, yo, x, y, w, h);
}

// Display lists.
GLuint GLAPIENTRY wGenLists(GLsizei range) {
    // Names are handed out upwards and not used again: a first call for three lists returns 1, and
    // the next call returns 4. The empty entries made below let a list be called before it is
    // filled.
    const GLuint first = web.nextList;
    web.nextList += GLuint(range);
    for (GLsizei i = 0; i < range; ++i) web.lists[first + GLuint(i)];
    return first;
}
void GLAPIENTRY wDeleteLists(GLuint first, GLsizei range) {
    for (GLsizei i = 0; i < range; ++i) {
        auto it = web.lists.find(first + GLuint(i));
        // Names that were never made or are already gone are passed over, as in GL.
        if (it == web.lists.end()) continue;
        if (it->second.buffer) glDeleteBuffers(1, &it->second.buffer);
        if (it->second.vertexArray) glDeleteVertexArrays(1, &it->second.vertexArray);
        web.lists.erase(it);
    }
}
// Recording over an existing name replaces its commands but keeps its WebGL buffer for wEndList to
// refill. The list is only recorded, not run at the same time.
void GLAPIENTRY wNewList(GLuint name, GLenum) {
    DisplayList& list = web.lists[name];
    list.commands.clear();
    list.vertices.clear();
    web.recording = &list;
    web.setInList[0] = web.setInList[1] = web.setInList[2] = false;
    // Compiling sets the attributes the list's vertices carry; the current
    // ones are back when it ends.
    web.currentBeforeList = web.state.current;
}
void GLAPIENTRY wEndList() {
    DisplayList* list = web.recording;
    // Recording ends before anything else, so that the calls after this one act directly again.
    web.recording = nullptr;
    if (!list) return;
    web.state.current = web.currentBeforeList;
    if (!list->vertices.empty()) {
        if (!list->buffer) glGenBuffers(1, &list->buffer);
        if (!list->vertexArray) glGenVertexArrays(1, &list->vertexArray);
        // Leaves the list's buffer bound to GL_ARRAY_BUFFER, which is the one glBufferData fills
        // next.
        setupVertexArray(list->vertexArray, list->buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list->vertices.size() * sizeof(Vertex)),
                     list->vertices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
    }
    // The buffer now has the vertices, and OpDraw needs only ranges within it, so the memory here
    // is released.
    list->vertices.clear();
    list->vertices.shrink_to_fit();
}

void GLAPIENTRY wCallList(GLuint name);

void drawFromList(const DisplayList& list, const ListCommand& c) {
    // Immediate vertices given before the list come first on the screen; blending and equal depths
    // depend on that order.
    flushBatch();
    applyState(c.lines);
    glBindVertexArray(list.vertexArray);
    const CurrentGroup& cur = web.state.current;
    // Attributes the list never set come from the current values.
    auto inherit = [](GLuint index, bool on, const float* v, int n) {
        // Whether an attribute array is enabled is stored in the list's vertex array, so each draw
        // sets it either way; an earlier draw of the same list may have left it disabled.
        if (!on) return glEnableVertexAttribArray(index);
        glDisableVertexAttribArray(index);
        if (n == 4) glVertexAttrib4f(index, v[0], v[1], v[2], v[3]);
        else if (n == 3) glVertexAttrib3f(index, v[0], v[1], v[2]);
        else glVertexAttrib2f(index, v[0], v[1]);
    };
    inherit(1, c.inheritNormal, cur.normal, 3);
    inherit(2, c.inheritColour, cur.colour, 4);
    inherit(3, c.inheritTex, cur.tex[0], 2);
    inherit(4, c.inheritTex, cur.tex[1], 2);
    glDrawArrays(GL_TRIANGLES, c.first, c.count);
    glBindVertexArray(0);
    // After the draw, the primitive's last colour is current, as if its colour calls had just been
    // made. The batch is empty at this point, so the material colour can be changed without
    // flushing.
    if (!c.inheritColour) {
        std::memcpy(web.state.current.colour, c.f, 16);
        if (web.state.lighting.colourMaterial)
            std::memcpy(web.state.lighting.materialDiffuse, c.f, 16);
    }
}

void GLAPIENTRY wCallList(GLuint name) {
    if (web.recording) {
        ListCommand c = op(OpCallList, name);
        return record(c);
    }
    // A name without a list is ignored, as GL does.
    auto it = web.lists.find(name);
    if (it == web.lists.end()) return;
    const DisplayList& list = it->second;
    // Replays through the ordinary entry points. web.recording is null here, so they act instead
    // of recording, and the state they set stays in force after the list unless the list itself
    // pushes and pops it.
    for (const ListCommand& c : list.commands) {
        switch (c.op) {
        case OpEnable: wEnableCap(c.a, true); break;
        case OpDisable: wEnableCap(c.a, false); break;
        case OpCullFace: wCullFace(c.a); break;
        case OpAlphaFunc: wAlphaFunc(c.a, c.f[0]); break;
        case OpBindTexture: wBindTexture(GL_TEXTURE_2D, c.a); break;
        case OpBlendFunc: wBlendFunc(c.a, c.b); break;
        case OpPushAttrib: wPushAttrib(c.a); break;
        case OpPopAttrib: wPopAttrib(); break;
        case OpColour: setColour(c.f[0], c.f[1], c.f[2], c.f[3]); break;
        case OpNormal: setNormal(c.f[0], c.f[1], c.f[2]); break;
        case OpTexCoord: setTexCoord(int(c.a), c.f[0], c.f[1]); break;
        case OpTranslate: wTranslatef(c.f[0], c.f[1], c.f[2]); break;
        case OpDraw: drawFromList(list, c); break;
        case OpCallList: wCallList(c.a); break;
        }
    }
}
void GLAPIENTRY wCallLists(GLsizei n, GLenum, const GLvoid* names) {
    // Names are read as 32-bit values and used as they are, with no list base added.
    const GLuint* list = static_cast<const GLuint*>(names);
    for (GLsizei i = 0; i < n; ++i) wCallList(list[i]);
}

// Quadrics: cylinders and cones around the z axis, as quad strips with
// outward normals, without texture coordinates.
struct WebQuadric {
    int unused;
};
WebQuadric theQuadric;
// A quadric carries no settings here, so one shared object serves every caller and deleting it
// does nothing.
GLUquadric* GLAPIENTRY wNewQuadric() { return reinterpret_cast<GLUquadric*>(&theQuadric); }
void GLAPIENTRY wDeleteQuadric(GLUquadric*) {}
void GLAPIENTRY wCylinder(GLUquadric*, GLdouble base, GLdouble top, GLdouble height, GLint slices,
                          GLint stacks) {
    // Fewer slices enclose no volume, and no stacks would leave nothing to draw.
    if (slices < 2 || stacks < 1) return;
    const double pi = 3.14159265358979323846;
    // The slant tips the normals along z. For base 1, top 0 and height 1 the slope is 1 and len is
    // the square root of 2, so the z part is about 0.707; a straight cylinder gets 0.
    const double slope = height != 0 ? (base - top) / height : 0;
    const double len = std::sqrt(1 + slope * slope);
    for (int j = 0; j < stacks; ++j) {
        // Stacks divide height and radius evenly: base 2, top 0, height 4 and two stacks give
        // rings of radius 2, 1 and 0 at z = 0, 2 and 4.
        const double zLow = j * height / stacks, zHigh = (j + 1) * height / stacks;
        const double rLow = base - (base - top) * j / stacks;
        const double rHigh = base - (base - top) * (j + 1) / stacks;
        wBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; ++i) {
            // The last pair uses angle 0 itself and not 2 * pi, whose sine is not exactly 0, so
            // the seam closes without a gap.
            const double angle = 2 * pi * (i == slices ? 0 : i) / slices;
            const double s = std::sin(angle), c = std::cos(angle);
            setNormal(float(s / len), float(c / len), float(slope / len));
            // The lower vertex precedes the upper one in each pair, which makes the outside
            // counter-clockwise, WebGL's front face.
            vertex(float(rLow * s), float(rLow * c), float(zLow));
            vertex(float(rHigh * s), float(rHigh * c), float(zHigh));
        }
        wEnd();
    }
}

}  // namespace

// The functions above are private to this file, and the engine reaches them through this table.
// Its entries are set before the program runs, but the drawing ones need webRenderInitialise
// first.
RenderApi render = {
    .alphaFunc = wAlphaFunc,
    .begin = wBegin,
    .bindTexture = wBindTexture,
    .blendFunc = wBlendFunc,
    .callList = wCallList,
    .callLists = wCallLists,
    .clear = wClear,
    .clearColor = wClearColor,
    .color4f = wColor4f,
    .color4fv = wColor4fv,
    .color4ub = wColor4ub,
    .color4ubv = wColor4ubv,
    .colorMaterial = wColorMaterial,
    .copyTexImage2D = wCopyTexImage2D,
    .copyTexSubImage2D = wCopyTexSubImage2D,
    .cullFace = wCullFace,
    .deleteLists = wDeleteLists,
    .deleteTextures = wDeleteTextures,
    .depthFunc = wDepthFunc,
    .depthMask = wDepthMask,
    .disable = wDisable,
    .drawElements = wDrawElements,
    .enable = wEnable,
    .end = wEnd,
    .endList = wEndList,
    .flush = wFlush,
    .fogf = wFogf,
    .fogfv = wFogfv,
    .fogi = wFogi,
    .genLists = wGenLists,
    .genTextures = wGenTextures,
    .getFloatv = wGetFloatv,
    .getIntegerv = wGetIntegerv,
    .getString = wGetString,
    .hint = wHint,
    .interleavedArrays = wInterleavedArrays,
    .isEnabled = wIsEnabled,
    .lightf = wLightf,
    .lightfv = wLightfv,
    .loadIdentity = wLoadIdentity,
    .matrixMode = wMatrixMode,
    .multMatrixf = wMultMatrixf,
    .newList = wNewList,
    .normal3d = wNormal3d,
    .normal3f = wNormal3f,
    .pixelStorei = wPixelStorei,
    .popAttrib = wPopAttrib,
    .popClientAttrib = wPopClientAttrib,
    .popMatrix = wPopMatrix,
    .pushAttrib = wPushAttrib,
    .pushClientAttrib = wPushClientAttrib,
    .pushMatrix = wPushMatrix,
    .scissor = wScissor,
    .texCoord2f = wTexCoord2f,
    .texEnvfv = wTexEnvfv,
    .texEnvi = wTexEnvi,
    .texGeni = wTexGeni,
    .texImage2D = wTexImage2D,
    .texParameteri = wTexParameteri,
    .texParameterf = wTexParameterf,
    .translatef = wTranslatef,
    .vertex2f = wVertex2f,
    .vertex2i = wVertex2i,
    .vertex3d = wVertex3d,
    .vertex3dv = wVertex3dv,
    .vertex3f = wVertex3f,
    .viewport = wViewport,
    .build2DMipmaps = wBuild2DMipmaps,
    .cylinder = wCylinder,
    .deleteQuadric = wDeleteQuadric,
    .lookAt = wLookAt,
    .newQuadric = wNewQuadric,
    .ortho2D = wOrtho2D,
    .perspective = wPerspective,
};

void webRenderInitialise(int width, int height) {
    // The WebGL objects are made on the first call only; later calls go on to reset the GL state
    // and size.
    if (!web.ready) {
        createProgram();
        glGenBuffers(1, &web.streamBuffer);
        glGenVertexArrays(1, &web.streamArray);
        setupVertexArray(web.streamArray, web.streamBuffer);
        glBindVertexArray(0);
        web.ready = true;
    }
    // Neither applied nor uniformCache is reset, as they describe WebGL, which keeps its settings;
    // the next draw sends whatever differs from the fresh state.
    web.state = State{};
    // Light 0 starts white, the others black.
    for (float& c : web.state.lighting.lights[0].diffuse) c = 1;
    identity(web.modelView[0].m);
    identity(web.projection[0].m);
    web.modelViewDepth = web.projectionDepth = 0;
    // The offsets are already 0 from the fresh state, so only width and height are filled in, as a
    // new GL context does for its window.
    GLint* v = web.state.view.viewport;
    v[2] = width, v[3] = height;
    GLint* s = web.state.view.scissorBox;
    s[2] = width, s[3] = height;
}

// Draws the vertices that no later state change has pushed out yet.
void webRenderFinishFrame() { flushBatch(); }

// Finishes the picture and then sets alpha to 1 over the whole canvas, with the colours masked off
// so that they stay as drawn.
void webRenderPresent() {
    flushBatch();
    // The page shows the canvas opaque, as a window shows its frame.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    // A scissor box left by the engine would limit the clear to part of the canvas. Going through
    // applied lets the next draw or clear switch the scissor back on if the state asks for it.
    setCapability(GL_SCISSOR_TEST, false, applied.scissor);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Gives out the multitexture calls, which have no member in RenderApi. Any other name gives null,
// so callers have to test the result.
void* webRenderProcAddress(const char* name) {
    if (!std::strcmp(name, "glMultiTexCoord2fARB")) return reinterpret_cast<void*>(wMultiTexCoord2f);
    if (!std::strcmp(name, "glActiveTextureARB")) return reinterpret_cast<void*>(wActiveTexture);
    return nullptr;
}

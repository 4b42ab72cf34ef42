// The render layer: every fixed-function drawing call the engine makes goes
// through this one table. The platform fills it: on the desktop with the
// OpenGL 1.x and GLU entry points themselves (render_gl.cpp), in the browser
// with a WebGL 2 implementation of the same subset (web/render_webgl.cpp).
// Enumerations and types are OpenGL's, so callers read as plain GL.
#pragma once

#include "platform/gl.h"

#ifndef GLAPIENTRY
#define GLAPIENTRY
#endif

// Holds one function pointer per drawing call, so a caller writes render.begin(GL_QUADS) and the
// platform's own function runs. GL's calling rules pass through unchanged: colour, normal and
// texture coordinates are current values that the next vertex picks up, and vertices count between
// begin and end. A new call needs a member here and an entry in the platform tables. The web table
// names its members in designated initialisers, which C++ requires in the order of declaration, so
// reordering members here means reordering them there.
struct RenderApi {
    // The test drops fragments only while GL_ALPHA_TEST is enabled. The reference is clamped to
    // 0..1.
    void(GLAPIENTRY* alphaFunc)(GLenum func, GLclampf ref);
    void(GLAPIENTRY* begin)(GLenum mode);
    void(GLAPIENTRY* bindTexture)(GLenum target, GLuint texture);
    void(GLAPIENTRY* blendFunc)(GLenum sfactor, GLenum dfactor);
    void(GLAPIENTRY* callList)(GLuint list);
    // The web table reads the names as GLuint whatever type says, so pass GL_UNSIGNED_INT arrays.
    void(GLAPIENTRY* callLists)(GLsizei n, GLenum type, const GLvoid* lists);
    void(GLAPIENTRY* clear)(GLbitfield mask);
    void(GLAPIENTRY* clearColor)(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
    void(GLAPIENTRY* color4f)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void(GLAPIENTRY* color4fv)(const GLfloat* v);
    void(GLAPIENTRY* color4ub)(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha);
    void(GLAPIENTRY* color4ubv)(const GLubyte* v);
    void(GLAPIENTRY* colorMaterial)(GLenum face, GLenum mode);
    void(GLAPIENTRY* copyTexImage2D)(GLenum target, GLint level, GLenum internalformat, GLint x,
                                     GLint y, GLsizei width, GLsizei height, GLint border);
    void(GLAPIENTRY* copyTexSubImage2D)(GLenum target, GLint level, GLint xoffset, GLint yoffset,
                                        GLint x, GLint y, GLsizei width, GLsizei height);
    void(GLAPIENTRY* cullFace)(GLenum mode);
    void(GLAPIENTRY* deleteLists)(GLuint list, GLsizei range);
    void(GLAPIENTRY* deleteTextures)(GLsizei n, const GLuint* textures);
    void(GLAPIENTRY* depthFunc)(GLenum func);
    void(GLAPIENTRY* depthMask)(GLboolean flag);
    void(GLAPIENTRY* disable)(GLenum cap);
    // Vertices come from the pointer last given to interleavedArrays, which must still be valid at
    // this call. The web table reads 32-bit indices.
    void(GLAPIENTRY* drawElements)(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
    void(GLAPIENTRY* enable)(GLenum cap);
    void(GLAPIENTRY* end)();
    void(GLAPIENTRY* endList)();
    void(GLAPIENTRY* flush)();
    void(GLAPIENTRY* fogf)(GLenum pname, GLfloat param);
    void(GLAPIENTRY* fogfv)(GLenum pname, const GLfloat* params);
    void(GLAPIENTRY* fogi)(GLenum pname, GLint param);
    // Returns the first of range consecutive names; the others follow from it by adding 1, 2 and
    // so on.
    GLuint(GLAPIENTRY* genLists)(GLsizei range);
    void(GLAPIENTRY* genTextures)(GLsizei n, GLuint* textures);
    void(GLAPIENTRY* getFloatv)(GLenum pname, GLfloat* params);
    void(GLAPIENTRY* getIntegerv)(GLenum pname, GLint* params);
    const GLubyte*(GLAPIENTRY* getString)(GLenum name);
    void(GLAPIENTRY* hint)(GLenum target, GLenum mode);
    void(GLAPIENTRY* interleavedArrays)(GLenum format, GLsizei stride, const GLvoid* pointer);
    GLboolean(GLAPIENTRY* isEnabled)(GLenum cap);
    void(GLAPIENTRY* lightf)(GLenum light, GLenum pname, GLfloat param);
    // GL_POSITION and GL_SPOT_DIRECTION are transformed by the modelview matrix of the moment, so
    // the camera has to be set before the lights.
    void(GLAPIENTRY* lightfv)(GLenum light, GLenum pname, const GLfloat* params);
    void(GLAPIENTRY* loadIdentity)();
    void(GLAPIENTRY* matrixMode)(GLenum mode);
    // The matrix is column-major and is multiplied on the right of the current one, so the latest
    // transform reaches the vertices first.
    void(GLAPIENTRY* multMatrixf)(const GLfloat* m);
    void(GLAPIENTRY* newList)(GLuint list, GLenum mode);
    void(GLAPIENTRY* normal3d)(GLdouble nx, GLdouble ny, GLdouble nz);
    void(GLAPIENTRY* normal3f)(GLfloat nx, GLfloat ny, GLfloat nz);
    void(GLAPIENTRY* pixelStorei)(GLenum pname, GLint param);
    void(GLAPIENTRY* popAttrib)();
    void(GLAPIENTRY* popClientAttrib)();
    void(GLAPIENTRY* popMatrix)();
    // The mask chooses what the matching popAttrib puts back, not what may change in between.
    void(GLAPIENTRY* pushAttrib)(GLbitfield mask);
    void(GLAPIENTRY* pushClientAttrib)(GLbitfield mask);
    void(GLAPIENTRY* pushMatrix)();
    void(GLAPIENTRY* scissor)(GLint x, GLint y, GLsizei width, GLsizei height);
    void(GLAPIENTRY* texCoord2f)(GLfloat s, GLfloat t);
    void(GLAPIENTRY* texEnvfv)(GLenum target, GLenum pname, const GLfloat* params);
    void(GLAPIENTRY* texEnvi)(GLenum target, GLenum pname, GLint param);
    void(GLAPIENTRY* texGeni)(GLenum coord, GLenum pname, GLint param);
    void(GLAPIENTRY* texImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                 GLsizei height, GLint border, GLenum format, GLenum type,
                                 const GLvoid* pixels);
    void(GLAPIENTRY* texParameteri)(GLenum target, GLenum pname, GLint param);
    void(GLAPIENTRY* texParameterf)(GLenum target, GLenum pname, GLfloat param);
    void(GLAPIENTRY* translatef)(GLfloat x, GLfloat y, GLfloat z);
    void(GLAPIENTRY* vertex2f)(GLfloat x, GLfloat y);
    void(GLAPIENTRY* vertex2i)(GLint x, GLint y);
    void(GLAPIENTRY* vertex3d)(GLdouble x, GLdouble y, GLdouble z);
    void(GLAPIENTRY* vertex3dv)(const GLdouble* v);
    void(GLAPIENTRY* vertex3f)(GLfloat x, GLfloat y, GLfloat z);
    void(GLAPIENTRY* viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
    // GLU.
    GLint(GLAPIENTRY* build2DMipmaps)(GLenum target, GLint internalFormat, GLsizei width,
                                      GLsizei height, GLenum format, GLenum type, const void* data);
    void(GLAPIENTRY* cylinder)(GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height,
                               GLint slices, GLint stacks);
    void(GLAPIENTRY* deleteQuadric)(GLUquadric* quad);
    // Multiplies onto the current matrix like the other GLU matrix calls, so it usually follows
    // loadIdentity.
    void(GLAPIENTRY* lookAt)(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX,
                             GLdouble centerY, GLdouble centerZ, GLdouble upX, GLdouble upY,
                             GLdouble upZ);
    // The handle goes to cylinder and is given back through deleteQuadric.
    GLUquadric*(GLAPIENTRY* newQuadric)();
    void(GLAPIENTRY* ortho2D)(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top);
    // The angle is the vertical one, in degrees; zNear and zFar are positive distances in front of
    // the eye.
    void(GLAPIENTRY* perspective)(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
};

// The table of the platform the program is built for.
extern RenderApi render;

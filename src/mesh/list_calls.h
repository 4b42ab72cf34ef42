// The GL calls a Scene's display lists are compiled from, as a table so that
// the compiled stream can be observed (tests record it instead of calling GL).
#pragma once

#include "platform/render.h"

struct ListCalls {
    void (*newList)(GLuint list, GLenum mode);
    void (*endList)();
    void (*begin)(GLenum mode);
    void (*end)();
    void (*color4ub)(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
    void (*enable)(GLenum capability);
    void (*disable)(GLenum capability);
    void (*cullFace)(GLenum mode);
    void (*alphaFunc)(GLenum function, GLclampf reference);
    void (*bindTexture)(GLenum target, GLuint texture);
    void (*blendFunc)(GLenum source, GLenum destination);
    void (*pushAttrib)(GLbitfield mask);
    void (*popAttrib)();
    void (*normal3f)(GLfloat x, GLfloat y, GLfloat z);
    void (*texCoord2f)(GLfloat s, GLfloat t);
    void (*vertex3f)(GLfloat x, GLfloat y, GLfloat z);
};

// The real OpenGL entry points.
extern const ListCalls openGlListCalls;

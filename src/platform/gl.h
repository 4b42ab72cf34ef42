// OpenGL 1.x and GLU, the engine's drawing interface.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glext.h>

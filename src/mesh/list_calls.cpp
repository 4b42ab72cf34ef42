/*
 * Fills the table by position, so the functions must follow ListCalls' member order.
 */
#include "mesh/list_calls.h"

const ListCalls openGlListCalls = {
    glNewList,   glEndList,   glBegin,       glEnd,     glColor4ub, glEnable,
    glDisable,   glCullFace,  glAlphaFunc,   glBindTexture, glBlendFunc, glPushAttrib,
    glPopAttrib, glNormal3f,  glTexCoord2f,  glVertex3f,
};

/*
 * Fills the ListCalls table with lambdas that forward to the members of render; the initialisers
 * are positional, so their order has to match the fields in list_calls.h.
 */
#include "mesh/list_calls.h"

// The lambdas capture nothing, so they convert to plain function pointers, and render's members
// are looked up at each call.
const ListCalls openGlListCalls = {
    [](auto... a) { return render.newList(a...); },
    [](auto... a) { return render.endList(a...); },
    [](auto... a) { return render.begin(a...); },
    [](auto... a) { return render.end(a...); },
    [](auto... a) { return render.color4ub(a...); },
    [](auto... a) { return render.enable(a...); },
    [](auto... a) { return render.disable(a...); },
    [](auto... a) { return render.cullFace(a...); },
    [](auto... a) { return render.alphaFunc(a...); },
    [](auto... a) { return render.bindTexture(a...); },
    [](auto... a) { return render.blendFunc(a...); },
    [](auto... a) { return render.pushAttrib(a...); },
    [](auto... a) { return render.popAttrib(a...); },
    [](auto... a) { return render.normal3f(a...); },
    [](auto... a) { return render.texCoord2f(a...); },
    [](auto... a) { return render.vertex3f(a...); },
};

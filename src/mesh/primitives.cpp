/*
 * Runs the generator that an object's type selects, then finishes the mesh: the texture transform
 * first, the shade override last, so that it replaces the generator's shades. A type without a
 * generator still counts as Built and, unless it is a raw mesh, ends up empty.
 */
#include "mesh/primitives.h"

#include "mesh/mesh.h"

using Generator = PrimitiveStatus (*)(SceneObject&);

// Indexed by type; types without geometry have no entry.
static const Generator generators[] = {
    generateCube,     generateSphere, generateCylinder, generateCone,    generateGrid,
    generateArcPath,  generateLinePath, generateSweep,  nullptr,         nullptr,
    generateRing,     nullptr,        nullptr,          generateScatter, generateSupershape,
};

PrimitiveStatus buildPrimitive(SceneObject& object) {
    const bool raw = object.type == ObjectType::RawMesh;
    if (!raw) {
        object.vertexCount = 0;
        object.faceCount = 0;
    }
    PrimitiveStatus status = PrimitiveStatus::Built;
    // The unsigned cast turns a negative type into a large number, so one comparison covers both
    // ends of the table.
    const unsigned type = unsigned(object.type);
    if (type < sizeof generators / sizeof generators[0] && generators[type])
        status = generators[type](object);
    if (status != PrimitiveStatus::Built) {
        // Whatever a refused generator started is dropped.
        object.vertexCount = 0;
        object.faceCount = 0;
        object.edgeCount = 0;
    }
    if (!raw) applyUvTransform(object);
    if (object.shadeOverride != 0)
        for (int i = 0; i < object.faceCount; ++i)
            object.faces[i].shade = uint8_t(object.shadeOverride);
    return status;
}

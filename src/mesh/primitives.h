// The primitive generators: unit-sized shapes centred on the origin, built
// from an object's type and parameters when its record has been read.
#pragma once

#include "mesh/scene.h"

// Largest mesh a generator builds; data asking for more (a Sweep of two
// large meshes, a dense Scatter) is refused rather than allocated.
constexpr int32_t maxMeshVertices = 1 << 20;
constexpr int32_t maxMeshFaces = 1 << 21;

enum class PrimitiveStatus {
    Built,         // generated (possibly nothing, as the type defines)
    BelowMinimum,  // parameters below the generator's minimums: nothing built
    TooLarge,      // the mesh would exceed maxMeshVertices: nothing built
};

// Empties the mesh (unless RawMesh), generates it by type, applies the
// texture-coordinate transform (unless RawMesh) and the shade override.
PrimitiveStatus buildPrimitive(SceneObject& object);

// (|cos(m a / 4) / a|^n2 + |sin(m a / 4) / b|^n3)^(-1 / n1), in double.
double superformula(double m, double n1, double n2, double n3, double a, double b, double angle);

// The generators, one per type that has geometry (called by buildPrimitive).
PrimitiveStatus generateCube(SceneObject& object);
PrimitiveStatus generateSphere(SceneObject& object);
PrimitiveStatus generateCylinder(SceneObject& object);
PrimitiveStatus generateCone(SceneObject& object);
PrimitiveStatus generateGrid(SceneObject& object);
PrimitiveStatus generateRing(SceneObject& object);
PrimitiveStatus generateArcPath(SceneObject& object);
PrimitiveStatus generateLinePath(SceneObject& object);
PrimitiveStatus generateSweep(SceneObject& object);
PrimitiveStatus generateScatter(SceneObject& object);
PrimitiveStatus generateSupershape(SceneObject& object);

// Degrees to radians as the generators convert them (3.1415 / 180).
constexpr float degreesToRadians = 0.017452778f;
// The generators' full turn.
constexpr float fullTurn = 6.283f;

// Matrices as a Project image stores them.
#include "anim/math.h"

void readMatrix(ProjectStream& s, int n, Matrix4& matrix, bool linearPresent,
                bool translationPresent) {
    // The values arrive column by column but m is row-major, so the second one goes to m[4]. An
    // absent part consumes no bytes and keeps its identity values.
    static const int linearOrder[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
    matrix = matrixIdentity();
    if (linearPresent)
        for (int index : linearOrder) matrix.m[index] = readPackedFloat(s, n);
    if (translationPresent) {
        matrix.m[3] = readPackedFloat(s, n);
        matrix.m[7] = readPackedFloat(s, n);
        matrix.m[11] = readPackedFloat(s, n);
    }
}

// Selection-list and scene sections: replaced by the mesh subsystem.
#include "mesh/scene_section.h"

#include "mesh/scene.h"

int readSelectionListSection(ProjectStream& stream, SelectionList** lists) {
    streamBeginSection(stream, "selection-list");
    *lists = nullptr;
    int count = readU8(stream);
    if (count != 0) streamError(stream, "selection lists are not supported yet");
    streamEndSection(stream, count);
    return 0;
}

int readSceneSection(ProjectStream& stream, Scene** scenes, TextureNode*, SelectionList*, int) {
    streamBeginSection(stream, "scene");
    *scenes = nullptr;
    int count = readU8(stream);
    if (count != 0) streamError(stream, "scenes are not supported yet");
    streamEndSection(stream, count);
    return 0;
}

#pragma once

#include "project/stream.h"

struct SelectionList;
struct Scene;
struct TextureNode;

int readSelectionListSection(ProjectStream& stream, SelectionList** lists);
int readSceneSection(ProjectStream& stream, Scene** scenes, TextureNode* textures,
                     SelectionList* lists, int listCount);

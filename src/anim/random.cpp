#include "anim/random.h"

RandomState randomState;

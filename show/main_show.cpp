// The main show: the invitation to Quarvel 08, ending with EndShow on the
// final hit of the soundtrack.
#include "main_show.h"

void buildMainShow(ShowBuilder& show) {
    show.soundtrack(BeatGrid::lengthHundredths);
    MainShow::textures(show);
    MainShow::scenes(show);
    MainShow::worlds(show);
    MainShow::timeline(show);
}

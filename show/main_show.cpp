// The main show. Until the invitation is written: clear-colour events in
// the grid's bars, ending with EndShow on the final hit.
#include "shows.h"

void buildMainShow(ShowBuilder& show) {
    const Rgba colours[] = {rgba(200, 30, 50), rgba(40, 160, 50), rgba(40, 30, 220)};
    for (int n = 0; n < BeatGrid::finalHitBar; ++n) show.clear(bars(n), colours[n % 3]);
    show.clear(between(0, bar(0)), black);
    show.endShow(BeatGrid::showEnd);
}

// The two shows, each written as a score on a ShowBuilder.
#pragma once

#include "show_builder.h"

// The loading show: played while the main Project builds, its time being
// the loading progress (0..1000).
void buildLoadingShow(ShowBuilder& show);
// The main show: the invitation, ending with EndShow at 185.19 s.
void buildMainShow(ShowBuilder& show);

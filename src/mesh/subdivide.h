#pragma once

// Builds the butterfly subdivision weight table; called once at start-up.
void initButterflyWeights();

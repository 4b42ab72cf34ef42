// What the player and the tool do when an allocation fails.
#pragma once

// The new-handler of the player and the tool: prints describeOutOfMemory's
// message and ends the process with exit code 1, never with an abort. Only
// the shell ends the process: below it an allocation that fails calls the
// installed new-handler, or throws std::bad_alloc when there is none.
[[noreturn]] void endProcessOutOfMemory();

#pragma once

namespace tavlen {

// Hands back to the system the memory a large body took once it is let
// go. The C library keeps what a program freed for its next allocations,
// and a reply read a megabyte at a time leaves a heap of hundreds of
// megabytes that no later allocation fills: after a body sent without end
// failed, the program would hold that much for the rest of the run.
// Main thread only: it walks every arena of the heap (a few milliseconds).
void returnFreedMemory();

}  // namespace tavlen

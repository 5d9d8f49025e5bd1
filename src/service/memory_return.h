#pragma once

namespace tavlen {

// Hands back to the system the memory a large body took once it is let
// go. The C library keeps what a program freed for its next allocations,
// and a reply read a megabyte at a time leaves a heap of hundreds of
// megabytes that no later allocation fills: after a body sent without end
// failed, the program would hold that much for the rest of the run.
// Main thread only: it walks every arena of the heap (a few milliseconds).
void returnFreedMemory();

// Large blocks (a megabyte and more: a long answer's text, its record, a
// save's body) are mapped on their own and go back to the system the
// moment they are freed. Left to itself the C library raises that size to
// the largest block freed so far, and a block freed on a worker thread
// then stays in that thread's heap: a long answer's save left tens of
// megabytes there for the rest of the run. Called first thing in main.
void giveLargeBlocksBack();

}  // namespace tavlen

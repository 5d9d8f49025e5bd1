#pragma once

namespace tavlen {

class Store;

// Runs the start-up of `store` with the probe (TAVLEN_PROBE "1") inside a
// local event loop and returns the exit status: that of the probe, 1 when the
// start-up failed, 0 when the start-up ended without anything to probe (demo
// mode, or the sign-in screen of TAVLEN_DEMO "login").
int runProbe(Store& store);
// The probe run of the program: a headless application, one store, its
// start-up and the probe; returns the process's exit status.
int runProbeHeadless(int argc, char** argv);

}  // namespace tavlen

#pragma once
// The threads of this process as the system lists them, read without Qt, so
// that they can be read after the application and Qt's own globals are gone.
//
// A test program ends with its main thread alone. Qt's wait for a thread
// returns once the thread has said it is done, a moment before it is gone
// (Qt's threads are detached and never joined), and the leak checker, which
// stops every thread of the process at exit to read its stack, can crash on
// one still running or on its way out. So the exit waits until every other
// thread has left the system's list, and a thread that stays fails the
// program, named.
#include <string>
#include <vector>

struct ThreadSeen {
    long id = 0;
    std::string name;  // at most 15 characters, as the system keeps it
};

// Every thread of this process now, the main one first.
std::vector<ThreadSeen> threadsNow();

// The threads beside the main one, once those on their way out have left
// the list, waiting at most `waitMs`; empty when none stays.
std::vector<ThreadSeen> threadsStaying(int waitMs);

// "name (id), …" of `threads`.
std::string threadList(const std::vector<ThreadSeen>& threads);

// From now on the process's normal exit, after the globals made from here
// on have ended (Qt's D-Bus thread ends with its library's), waits for the
// threads beside the main one to be gone before the leak check runs; one
// still there after a generous while ends the process with a failure that
// names it. Called first thing in main.
void checkThreadsAtExit();

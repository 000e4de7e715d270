#pragma once

// The console's key test and key read without echo.

#ifdef _WIN32

// Nonzero when a key is waiting at the console. The first call starts the wait for one.
int KeyWaiting();
// Reads one key without echo (waiting for it when none is waiting) and returns its code; an extended
// key gives its two codes to two reads, as the console hands them out.
int ReadKey();

#else

// Nonzero when a key is waiting. On a terminal, the first call turns echo, line editing and flow
// control off until the program ends (also by a signal) or is suspended, and again when it
// continues; from a pipe a byte is a key and the end of input is none. Ctrl-C counts as a key.
int KeyWaiting();
// Reads one key (waiting for it when none is waiting) and returns its byte; -1 at the end of input.
// On a terminal the rest of a key's sequence (an arrow or function key) goes with it.
int ReadKey();

#endif

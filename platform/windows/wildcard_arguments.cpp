// The start-up code expands every unquoted argument holding "*" or "?" into the names of the files
// that match it; a pattern that matches nothing is passed on as it stands. The C runtime of MinGW
// does so when the program defines this flag (the start-up code refers to it, so the linker takes
// it from here). Builds with the Microsoft runtime link setargv.obj for the same effect.

#ifdef __MINGW32__
int _dowildcard = -1;
#endif

#pragma once

// Points each closed standard descriptor (input, output, error) at the null device, so that the
// first file the program opens does not take its number: a module opened as descriptor 0 would
// otherwise be read as keys. A closed input then behaves like one at its end. Call it first thing.
void OpenClosedStandardDescriptors();

/*
 * Copies argv into owned strings, taking each argument as it stands.
 */
#include "platform/program_arguments.h"

ProgramArguments::ProgramArguments(int argc, char** argv) : arguments(argv, argv + argc) {}

#pragma once

class Driver;
class Module;
class QINPUT;

// The loader descriptor through which the play loop reaches the IT loader (itLoaderEntry, which the
// player defines, since what it loads is a player).
struct LoaderEntry {
    const void* reserved1;
    const void* reserved2;
    const void* reserved3;
    int (*Test)(QINPUT& stream);
    Module* (*Load)(Driver& driver, QINPUT& stream);
};

// 1 when the stream starts with "IMPM", "IMPI" or "ziRC". Sets littleEndian and leaves the stream after
// the signature.
int ItTest(QINPUT& stream);

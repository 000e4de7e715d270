#pragma once

class Driver;
class QINPUT;

// The abstract module player that the play loop and the tick function drive.
class Module {
public:
    Module(Driver* driverIn, QINPUT* inputIn) : driver(driverIn), input(inputIn) {}
    virtual void Start() {}
    virtual void Stop() {}
    // One tick of playback, on the audio thread (see TickFunction).
    virtual void HandleTick() noexcept {}
    virtual ~Module() {}

protected:
    Driver* driver;  // not owned
    QINPUT* input;   // not owned; used only while the module is built
};

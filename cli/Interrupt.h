#pragma once

// Ctrl-C, TERM and HUP during a render or a cabinet run. The handler only
// notes the signal; the work loops ask between blocks and unwind, so the
// writer's destructor removes its temporary file and main exits with
// 128 + the signal's number, as a shell reports a program the signal ended.

#include <csignal>
#include <exception>

#include <signal.h>

namespace quarbell::cli
{

// The signal caught, or 0.
inline volatile std::sig_atomic_t caughtSignal = 0;

// What the work loops throw once a signal came.
struct Interrupted : std::exception
{
    explicit Interrupted (int number) noexcept
        : signal (number)
    {
    }

    const char* what () const noexcept override { return "interrupted"; }

    int signal;
};

extern "C" inline void noteInterrupt (int number)
{
    // A second one while the first is honoured ends the program at once:
    // the user's way out of anything that stopped asking.
    if (caughtSignal != 0)
    {
        std::signal (number, SIG_DFL);
        std::raise (number);
        return;
    }

    caughtSignal = number;
}

// From here on INT, TERM and HUP stop the work at the next block. A signal
// that was ignored when the program started (nohup, a background job of a
// script) stays ignored.
inline void catchInterrupts ()
{
    struct sigaction action
    {
    };
    action.sa_handler = noteInterrupt;
    action.sa_flags = SA_RESTART; // file writes in progress finish rather than fail
    sigemptyset (&action.sa_mask);

    for (const int number : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction previous
        {
        };

        if (sigaction (number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
            sigaction (number, &previous, nullptr);
    }
}

// Throws Interrupted once a signal came.
inline void stopIfInterrupted ()
{
    if (const int number = caughtSignal; number != 0)
        throw Interrupted (number);
}

} // namespace quarbell::cli

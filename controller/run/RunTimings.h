#pragma once

// How long the controller's own runs wait for the board and how often they
// try again. The defaults are the program's; each run takes its values when
// it is made, so a controller (and a test) can set shorter ones.

// The identification handshake: each query answered within the time-out; a
// failure starts the sequence again after the delay; the failure after
// maxRetries gives up.
struct IdentificationTimings
{
    int commandTimeoutMs = 1000;
    int retryDelayMs = 1000;
    int maxRetries = 15;
};

// The configuration read: the whole answer within the time-out; maxRetries
// attempts after the first, each after the delay.
struct ConfigReadTimings
{
    int commandTimeoutMs = 2000;
    int retryDelayMs = 1000;
    int maxRetries = 3;
};

#pragma once
// Results of every display operation. Zero or a positive count or length is success; each
// failure has its own code so that callers, the command log and tests can tell them apart.

using CommandResult = int;

constexpr CommandResult kCommandSuccess = 0;
// A backup-input set frame without parameter: no error, the outputs are left as they were.
constexpr CommandResult kCommandNoParameter = 1;

// Missing argument, value out of range, or a frame that cannot be built.
constexpr CommandResult kCommandInvalidArgument = -1;
// The reply answers another command; also an allocation failure or a failed login digest.
constexpr CommandResult kCommandOtherCommand = -2;
// A binary data reply that carries another command code.
constexpr CommandResult kCommandWrongCode = -4;
// A field of a multi-screen reply is malformed.
constexpr CommandResult kCommandMalformedField = -5;

constexpr CommandResult kCommandIoError = -101;
constexpr CommandResult kCommandTimeout = -102;
constexpr CommandResult kCommandConnectionClosed = -103;
constexpr CommandResult kCommandOpenFailed = -104;
// Not sent: the conversation with the display had been given up (its link failed, or the user
// cancelled) before this command's turn came.
constexpr CommandResult kCommandNotSent = -105;

// Binary reply frame malformed (header, ID, fixed bytes, length or checksum wrong).
constexpr CommandResult kCommandBinaryMalformed = -500;
constexpr CommandResult kCommandResponseError = -501;
constexpr CommandResult kCommandInvalidCommand = -502;
constexpr CommandResult kCommandStandby = -503;

// Text reply unexpected or malformed.
constexpr CommandResult kCommandTextMalformed = -700;
// The display's "ER401" reply, or any unframed text reply.
constexpr CommandResult kCommandTextUnframed = -701;
// The LAN greeting is not a control greeting.
constexpr CommandResult kCommandNotControlGreeting = -702;
// The display's "ERR1" to "ERR5" and "ERRA" replies.
constexpr CommandResult kCommandErr1 = -710;
constexpr CommandResult kCommandErr2 = -711;
constexpr CommandResult kCommandErr3 = -712;
constexpr CommandResult kCommandErr4 = -713;
constexpr CommandResult kCommandErr5 = -714;
constexpr CommandResult kCommandErrA = -715;

// A failure of the link itself rather than an answer of the display: nothing came back in time,
// the connection closed or could not be opened, or the peer does not greet as a display does.
constexpr bool IsTransportFailure(CommandResult result)
{
    return (result <= kCommandIoError && result >= kCommandNotSent) || result == kCommandNotControlGreeting;
}

// An answer of the display that turns a request down or that the program cannot read: an error
// word or status, a reply that answers another command, a malformed reply. Not a failure of the
// link, nor one of the program's own (a frame it could not build).
constexpr bool IsDisplayRefusal(CommandResult result)
{
    return result == kCommandOtherCommand || result == kCommandWrongCode || result == kCommandMalformedField ||
           (result <= kCommandBinaryMalformed && result >= kCommandStandby) || result == kCommandTextMalformed ||
           result == kCommandTextUnframed || (result <= kCommandErr1 && result >= kCommandErrA);
}

// Size of the request and reply areas of a command record; no frame is longer.
constexpr int kCommandFrameCapacity = 512;

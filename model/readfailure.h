#pragma once
// Why a read of a display came to nothing: the display turned a request down (the request and its
// answer are kept, as the command log names them), it reported an input the program has no input
// for, it did not answer, the connection to it could not be opened, or the connection was lost
// part-way through the read.

#include "control/commandinfo.h"

struct ReadFailure {
    enum class Kind { None, NoAnswer, NotOpened, LinkLost, Refused, InputUnreadable };
    Kind kind = Kind::None;
    // Refused: the request the display turned down; its result is what the display answered.
    _CommandInfo refused;
};

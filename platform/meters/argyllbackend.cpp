#include "platform/meters/argyllbackend.h"

#include "platform/meters/argyll/argylli1prolibrary.h"

bool InstallArgyllI1ProLibrary()
{
    const SpotreadProgram program = SpotreadProgram::FromEnvironment();
    if (!program.Exists()) {
        return false;
    }
    // Lives as long as the program: the meter classes call it through the library's functions.
    static CArgyllI1ProLibrary library(program);
    SetI1ProLibrary(&library);
    return true;
}

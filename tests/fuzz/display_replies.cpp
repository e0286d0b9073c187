// A display's reply, in either command set, into every reply parser, on a first- and a
// second-generation model.
#include "app/appglobals.h"
#include "tests/fuzz/replyparsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    for (int model : {2, 20}) {
        ScopedModelType scoped(model);
        FeedEveryReplyParser(input);
    }
    return 0;
}

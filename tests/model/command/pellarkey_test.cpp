// Command keys of text requests, their split into command word and sub-item, ID addressing and
// the input-change test.

#include "tests/model/command/pellartestsupport.h"

#include <cstring>

namespace {

// Tests the handling of raw request frames, mostly without a device: deriving a command key,
// splitting a frame into command word and sub-item, adding the ID prefix and recognising an input
// change. The helper copies a text into a record and sets its length, and the text must fit the
// request array because the copy does not check. The checks then work on that record in place, so
// each case builds a new one. The model type matters for some keys and is set before the key is
// derived.
_CommandInfo Record(const std::string& text)
{
    _CommandInfo record;
    std::memcpy(record.request.data(), text.data(), text.size());
    record.requestLength = static_cast<int>(text.size());
    return record;
}

struct KeyCase {
    int modelType;
    const char* request;
    int result;
    const char* key;
    const char* command;
    const char* subItem;
};

TEST(PellarCommandKey, KeysAndSplitsRequests)
{
    // The ID prefix never becomes part of the key. DAM:ZOOM is keyed by DAM alone but DAM:NORM as
    // DAM:NOR, and SBI:ON keeps its ON for models 20 and 25 but not for model 5. AMT:1 gets a key
    // although the check returns -700. Literals are split after \x02 where the next letter is a
    // hex digit, since it would otherwise extend the escape.
    const KeyCase cases[] = {
        {5, "\x02VPC:BLT050\x03", 0, "VPC:BLT", "VPC", "BLT"},
        {5, "\x02" "AD94;RAD:007;VPC:BLT050\x03", 0, "VPC:BLT", "VPC", "BLT"},
        {5, "\x02IMS:HM1\x03", 0, "IMS", "IMS", ""},
        {5, "\x02" "DAM:ZOOM\x03", 0, "DAM", "DAM", ""},
        {5, "\x02" "DAM:NORM\x03", 0, "DAM:NOR", "DAM", "NOR"},
        {5, "\x02TIM:NOW00930\x03", 0, "TIM:NOW", "TIM", "NOW"},
        {5, "\x02PON\x03", 0, "PON", "PON", ""},
        {5, "\x02" "AMT:1\x03", -700, "AMT", "AMT", ""},
        {20, "\x02SBI:ON\x03", 0, "SBI:ON", "SBI", "ON"},
        {25, "\x02SBI:ON\x03", 0, "SBI:ON", "SBI", "ON"},
        {5, "\x02SBI:ON\x03", 0, "SBI", "SBI", ""},
        {5, "\x02VPC\x03", 0, "VPC", "VPC", ""},
        {5, "\x02VP:C\x03", -1, "", "", ""},
        {5, "\x02VPC:BLT" "AD94;\x03", -700, "", "", ""},
        // A long free text keeps 11 characters and its terminating zero.
        {5, "\x02" "ABCDEFGHIJKLMNOP\x03", 0, "ABCDEFGHIJK", "ABC", "EFG"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.request);
        // Has to be in force before the check, because the key of SBI:ON depends on the model.
        ScopedModelType modelType(c.modelType);
        _CommandInfo record = Record(c.request);
        EXPECT_EQ(theDisplayCommandControlPellar.CheckCommandInfo(&record), c.result);
        EXPECT_EQ(CommandKeyText(record), c.key);
        // The key is read as text, so its last byte must stay zero even when a long request fills
        // it.
        EXPECT_EQ(record.commandKey.back(), '\0');
        std::string command = "x";
        std::string subItem = "x";
        // Splitting returns 0 for refused requests too; an empty key then simply gives two empty
        // parts.
        EXPECT_EQ(theDisplayCommandControlPellar.SplitCommandFrame(record, command, subItem), 0);
        EXPECT_EQ(command, c.command);
        EXPECT_EQ(subItem, c.subItem);
    }
}

TEST(PellarCommandKey, ShortRequestLeavesTheKeyAsItWas)
{
    // Two characters are too few for a command word. The key is left alone here, whereas the
    // refused "VP:C" above ends with an empty key.
    _CommandInfo record = Record("\x02PO\x03");
    record.commandKey = {'O', 'L', 'D'};
    EXPECT_EQ(theDisplayCommandControlPellar.CheckCommandInfo(&record), -1);
    EXPECT_EQ(CommandKeyText(record), "OLD");
    EXPECT_EQ(theDisplayCommandControlPellar.CheckCommandInfo(nullptr), static_cast<int>(E_POINTER));
}

TEST(PellarCommandKey, AddressingByDisplayId)
{
    struct Case {
        std::optional<int> id;
        int result;
        // No ID and ID 0 both mean no prefix. Others are padded to three digits, 12 as 012, and
        // 101 is refused with the request unchanged.
        const char* request;
    } const cases[] = {
        {std::nullopt, 0, "\x02QPC:BLT\x03"},
        {0, 0, "\x02QPC:BLT\x03"},
        {12, 0, "\x02" "AD94;RAD:012;QPC:BLT\x03"},
        {100, 0, "\x02" "AD94;RAD:100;QPC:BLT\x03"},
        {101, -1, "\x02QPC:BLT\x03"},
    };
    for (const Case& c : cases) {
        ScriptedPellarDevice device;
        if (c.id)
            device.SetDisplayId(*c.id);
        _CommandInfo record = Record("\x02QPC:BLT\x03");
        EXPECT_EQ(CDisplayCommandControlPellar::AddressCommand(&device, record), c.result);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.request.data()),
                              static_cast<size_t>(record.requestLength)),
                  c.request);
    }
}

TEST(PellarCommandKey, AddressingRefusesAFrameThatWouldOutgrowTheRequest)
{
    ScriptedPellarDevice device;
    device.SetDisplayId(3);
    // The frame has 1 + 498 + 1 = 500 bytes and the prefix would add 13 more. The call refuses and
    // leaves the length at 500.
    _CommandInfo record = Record("\x02" + std::string(498, 'A') + "\x03");
    EXPECT_EQ(CDisplayCommandControlPellar::AddressCommand(&device, record), -1);
    EXPECT_EQ(record.requestLength, 500);
}

TEST(PellarCommandKey, InputChangeToOneCode)
{
    struct Case {
        const char* frame;
        const char* code;
        // The code has to match as a whole, so MV does not match MV1. The closing ETX is required,
        // and a second IMS later in the frame does not count.
        bool result;
    } const cases[] = {
        {"\x02IMS:MV1\x03", "MV1", true},
        {"\x02" "AD94;RAD:003;IMS:MV1\x03", "MV1", true},
        {"\x02IMS:MV1\x03", "MV", false},
        {"\x02IMS:MV1", "MV1", false},
        {"\x02IMS:\x03", "MV1", false},
        {"\x02IMS:UD1IMS:MV1\x03", "MV1", false},
        {"\x02VPC:MV1\x03", "MV1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::string frame = c.frame;
        EXPECT_EQ(theDisplayCommandControlPellar.IsInputChangeTo(reinterpret_cast<const uint8_t*>(frame.data()),
                                                                 static_cast<int>(frame.size()), c.code),
                  c.result);
    }
    // A null frame gives false even with a non-zero length.
    EXPECT_FALSE(theDisplayCommandControlPellar.IsInputChangeTo(nullptr, 5, "MV1"));
}

TEST(PellarCommandKey, CommandNamesCompareExactly)
{
    EXPECT_TRUE(EqualsCommandName("VPC", "VPC"));
    EXPECT_FALSE(EqualsCommandName("vpc", "VPC"));
    // A longer or a shorter name is no match, so prefixes do not count.
    EXPECT_FALSE(EqualsCommandName("VPCX", "VPC"));
    EXPECT_FALSE(EqualsCommandName("VP", "VPC"));
}

}  // namespace

// Random, truncated and corrupted replies into every parser: no parser may read outside the
// bytes it is given (the sanitizer build catches it) or crash. Fixed seeds keep runs repeatable.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "app/appglobals.h"
#include "control/binarycommands.h"
#include "control/binaryframe.h"
#include "control/inputcodetable.h"
#include "control/textcalibration.h"
#include "control/textcolormatching.h"
#include "control/textcommandkey.h"
#include "control/textcommands.h"
#include "control/textpicturecommands.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"
#include "tests/control/frametestsupport.h"

namespace {

// Replies and frames each parser expects; the fuzzer starts from these and damages them.
const char* const kSeedTexts[] = {
    "QPW:1", "QMI:HM1", "IMS:DP1", "QMN:55PV", "QRV:ABCDEF123", "QFR:H067.43 059.940",
    "VPC:MENSTD", "QPC:MENDCM", "QWB:RDR511", "VWB:GCT255", "QWB:BBS012", "VWB:RGN300",
    "CTP:CGPG1", "QTP:CGPR0", "VWB:CMLB-51100000127", "QWB:CMLR0999-9990000",
    "VWB:CWLRY0005-0050127", "QWB:CWLMR-12700000000", "CTP:CMGY204800001024",
    "QTP:CMGY204800001024", "DGE:HPO-124", "QGE:VSZ0124", "DGE:CLK63", "QGE:DCL-5",
    "DGE:DBD1", "QGE:OVS0", "SSU:AOF1", "QSU:D1C0", "QSP:WOB1", "QSU:DOR2",
    "QIM:DAT202612312359", "TIM:DAT202612312359", "SBI:OFFNONNON1", "QBI:OFFOFFOFFXX",
    "SBI:QICHM1DV11", "QBI:NORSL1NON0", "SBI:ONDP1QN11", "QBI:ON DP1QN10",
    "QDC:EXP10510012999050", "QDC:MSC1PBP", "QDC:FCT5", "VWB:CAL1", "VWB:GMS0",
    "AD94;RAD:012;PON", "ERR3", "ER401", "SBI:", "AMT:1",
};

class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed) : m_random(seed) {}

    Bytes Next()
    {
        switch (Pick(6)) {
        case 0:
            return RandomBytes(Pick(40));
        case 1:
            return Damage(TextFrame(Seed()));
        case 2:
            return Damage(LanReply(Seed()));
        case 3:
            return Damage(Prefixed(TextFrame(Seed()), static_cast<int>(Pick(101))));
        case 4:
            return Damage(BinaryReply());
        default:
            return Truncate(TextFrame(Seed()));
        }
    }

    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_random); }

private:
    std::string Seed() { return kSeedTexts[Pick(std::size(kSeedTexts))]; }

    uint8_t AnyByte()
    {
        static constexpr uint8_t kInteresting[] = {0x00, kStx, kEtx, kCr, ':', ';', '-', '0', '1', '9', 'A', 0x21, 0xA6, 0xFF};
        return Pick(3) == 0 ? static_cast<uint8_t>(Pick(256)) : kInteresting[Pick(std::size(kInteresting))];
    }

    Bytes RandomBytes(size_t count)
    {
        Bytes bytes(count);
        for (uint8_t& b : bytes)
            b = AnyByte();
        return bytes;
    }

    Bytes BinaryReply()
    {
        const uint8_t codes[] = {0x00, 0x19, 0x53, 0xA2, 0x33};
        Bytes reply{kBinaryReplyHeader, static_cast<uint8_t>(Pick(3)), 0, 0, 0, 0x01, codes[Pick(std::size(codes))]};
        const Bytes data = RandomBytes(Pick(36));
        reply.insert(reply.end(), data.begin(), data.end());
        reply[4] = static_cast<uint8_t>(Pick(4) == 0 ? Pick(256) : data.size() + 3);
        reply.push_back(ComputeXorChecksum(reply.data(), static_cast<int>(reply.size())));
        return reply;
    }

    Bytes Truncate(Bytes bytes)
    {
        bytes.resize(Pick(bytes.size() + 1));
        return bytes;
    }

    Bytes Damage(Bytes bytes)
    {
        if (bytes.empty())
            return bytes;
        switch (Pick(4)) {
        case 0:
            return Truncate(bytes);
        case 1:
            bytes[Pick(bytes.size())] = AnyByte();
            return bytes;
        case 2:
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(Pick(bytes.size() + 1)), AnyByte());
            return bytes;
        default:
            return bytes;
        }
    }

    std::mt19937 m_random;
};

// Hands the bytes to every parser from an allocation of exactly their size.
void FeedEveryParser(const Bytes& input)
{
    const int n = static_cast<int>(input.size());
    std::unique_ptr<uint8_t[]> owned(new uint8_t[input.empty() ? 1 : input.size()]);
    std::copy(input.begin(), input.end(), owned.get());
    const uint8_t* p = input.empty() ? nullptr : owned.get();
    const std::string_view text(reinterpret_cast<const char*>(owned.get()), input.size());

    int i1 = 0, i2 = 0, i3 = 0, i4 = 0, i5 = 0;
    bool b1 = false;
    uint8_t u1 = 0, u2 = 0, u3 = 0;
    double d1 = 0, d2 = 0;
    std::string s1, s2;
    std::vector<int> list;
    char c1 = 0;
    char key[kCommandKeyCapacity];
    std::array<uint8_t, kCommandFrameCapacity> out{};

    ParseBinaryReply(input.size() > 1 ? input[1] : 0, p, n, &b1, true);
    ParseBinaryReply(1, p, n, &b1, false);
    CheckBinaryReplyStatus(p, n);
    ParseBinaryGetPowerStateReply(1, p, n, &u1);
    ParseBinaryGetVideoParameters2Reply(1, p, n, &u1, &u2, &u3);
    ParseBinaryGetPlatformLabelReply(1, p, n, &s1);

    CheckTextErrorReply(p, n);
    StripReplyFraming(p, n, &s1);
    ParseTextReply("QPW", "", p, n, &s1, false);
    ParseTextReply("QPC", "BLT", p, n, &s1, true);
    ExtractTextCommandKey(p, n, key, &i1);
    GetIdPrefixLength(p, n, &i1);
    AddDisplayIdPrefix(5, p, n, out.data(), &i1);
    ParseCalibrationReply(p, n, &i1);
    ParseGammaTableStateReply(p, n, &i1);

    ParseGetPowerStateReply(p, n, &i1);
    ParseSetInputChangeFrame(p, n, &i1);
    ParseGetInputChangeReply(p, n, &i1);
    ParseGetModelNameReply(p, n, &s1);
    ParseGetSoftVersionReply(p, n, &s1);
    ParseGetFrequencyReply(p, n, &d1, &d2);

    ParseSetPictureModeFrame(p, n, &i1);
    ParseGetPictureModeReply(p, n, &i1);
    for (int channel = -1; channel <= 3; ++channel) {
        ParseSetDriveFrame(channel, p, n, &i1);
        ParseGetDriveReply(channel, p, n, &i1);
        ParseSetGainFrame(channel, p, n, &i1);
        ParseGetGainReply(channel, p, n, &i1);
        ParseSetCutoffFrame(channel, p, n, &i1);
        ParseGetCutoffReply(channel, p, n, &i1);
        ParseSetBiasFrame(channel, p, n, &i1);
        ParseGetBiasReply(channel, p, n, &i1);
    }

    ParseSetColorMatchingTestPatternFrame(p, n, &i1);
    ParseGetColorMatchingTestPatternReply(p, n, &i1);
    ParseSet6SegmentColorValueFrame(p, n, &i1, &i2, &i3, &i4);
    ParseGet6SegmentColorValueReply(p, n, &i2, &i3, &i4);
    ParseSet12SegmentColorValueFrame(p, n, &i1, &i2, &i3, &i4);
    ParseGet12SegmentColorValueReply(p, n, &i2, &i3, &i4);
    ParseSetColorMatchingValueFrame(p, n, &i1, &i2, &i3, &i4);
    ParseGetColorMatchingValueReply(p, n, &i2, &i3, &i4);

    for (int item = -1; item <= 4; ++item) {
        ParseSetPositionSizeFrame(item, p, n, &i1);
        ParseGetPositionSizeReply(item, p, n, &i1);
        ParseSetClockFrame(item, p, n, &i1);
        ParseGetClockReply(item, p, n, &i1);
        ParseSetScanModeFrame(item, p, n, &b1);
        ParseGetScanModeReply(item, p, n, &b1);
    }
    for (int item = -1; item <= kSetupSwitchItemCount; ++item) {
        ParseSetSetupItemFrame(item, p, n, &b1);
        ParseGetSetupItemReply(item, p, n, &b1);
    }
    ParseGetDisplayOrientationReply(p, n, &i1);

    ParseGetDateAndTimeReply(p, n, &i1, &i2, &i3, &i4, &i5);
    ParseSetDateAndTimeFrame(p, n, &i1, &i2, &i3);
    ParseSetInputChangeModeOffFrame(p, n, &b1);
    ParseGetInputChangeModeOffReply(p, n, &b1);
    ParseSetInputChangeModeQuickFrame(p, n, &b1, &i1, &i2);
    ParseGetInputChangeModeQuickReply(p, n, &b1, &i1, &i2);
    ParseSetInputChangeModeNormalFrame(p, n, &b1, &i1, &i2);
    ParseGetInputChangeModeNormalReply(p, n, &b1, &i1, &i2);
    ParseSetInputChangeModeOnFrame(p, n, &b1, &i1, &i2);
    ParseGetInputChangeModeOnReply(p, n, &b1, &i1, &i2);
    ParseGetMultiDisplaySetupReply(p, n, &b1, &i1, &i2, &i3, &i4, &i5);
    ParseGetMultiSettingCurrentReply(p, n, &i1, &s1);
    ParseGetFrameDelayReply(p, n, &i1);
    ParseGet4InputReply(text, &i1, &s1, &list);
    ParseGetPictureInPictureReply(text, &i1, &c1, &s2, &list);

    CheckNumericField(static_cast<int>(input.size() % 6), static_cast<int>(input.size() % 2), text, &i1);
    SplitAtDelimiter(text, "IMS:", &s1, &s2);
    GetQueryCommandName(text, &s1);
    IsKnownSubCommand(text, &b1);
    IsOnSubCommand(text, &b1);
    GetInputCodeNumber(text);
    s1.assign(text);
    NormalizeModelName(&s1);
}

} // namespace

TEST(ParserFuzz, SurvivesRandomTruncatedAndCorruptedReplies)
{
    for (int model : {2, 4, 5, 20, 29}) {
        ScopedModelType scoped(model);
        Fuzzer fuzzer(0x5EED0000u + static_cast<uint32_t>(model));
        for (int round = 0; round < 4000; ++round)
            FeedEveryParser(fuzzer.Next());
    }
}

TEST(ParserFuzz, SurvivesEveryPrefixOfEverySeed)
{
    ScopedModelType scoped(20);
    for (const char* seed : kSeedTexts) {
        for (const Bytes& whole : {TextFrame(seed), LanReply(seed), Prefixed(TextFrame(seed), 7)}) {
            for (size_t length = 0; length <= whole.size(); ++length)
                FeedEveryParser(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        }
    }
}

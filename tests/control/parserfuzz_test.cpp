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
#include "tests/fuzz/replyparsers.h"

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

// Makes reply bytes from one random generator. All choices draw from it in turn, so an added or
// removed draw changes every reply that follows for the same seed.
class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed) : m_random(seed) {}

    // Six sources with equal chances: pure noise of 0 to 39 bytes, three kinds of damaged text
    // reply, a damaged binary reply, and a text frame that is only cut. The prefix gets an ID from
    // 0 to 100; if it is refused, Prefixed returns no bytes and Damage passes them on empty.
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

    // Gives 0 to count - 1, so count must be at least 1: zero would wrap round to the largest
    // size_t.
    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_random); }

private:
    std::string Seed() { return kSeedTexts[Pick(std::size(kSeedTexts))]; }

    uint8_t AnyByte()
    {
        static constexpr uint8_t kInteresting[] = {0x00, kStx, kEtx, kCr, ':', ';', '-', '0', '1', '9', 'A', 0x21, 0xA6, 0xFF};
        // Two bytes in three come from the list, so that delimiters, signs and digits turn up far
        // more often than by pure chance.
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
        // Three times in four the length is right: with 10 data bytes it is 13, for the two bytes
        // before the data, the data and the checksum. Otherwise it is any value from 0 to 255. The
        // checksum is computed afterwards, so it matches even a wrong length.
        reply[4] = static_cast<uint8_t>(Pick(4) == 0 ? Pick(256) : data.size() + 3);
        reply.push_back(ComputeXorChecksum(reply.data(), static_cast<int>(reply.size())));
        return reply;
    }

    Bytes Truncate(Bytes bytes)
    {
        // The + 1 allows both ends: nothing left, or nothing cut.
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
        // Some replies stay whole, so the parsers also get past their first checks.
        default:
            return bytes;
        }
    }

    std::mt19937 m_random;
};

} // namespace

TEST(ParserFuzz, SurvivesRandomTruncatedAndCorruptedReplies)
{
    for (int model : {2, 4, 5, 20, 29}) {
        ScopedModelType scoped(model);
        // Each model has its own seed, so its 4000 replies do not depend on which models ran
        // before it.
        Fuzzer fuzzer(0x5EED0000u + static_cast<uint32_t>(model));
        for (int round = 0; round < 4000; ++round)
            FeedEveryReplyParser(fuzzer.Next());
    }
}

TEST(ParserFuzz, SurvivesEveryPrefixOfEverySeed)
{
    ScopedModelType scoped(20);
    for (const char* seed : kSeedTexts) {
        for (const Bytes& whole : {TextFrame(seed), LanReply(seed), Prefixed(TextFrame(seed), 7)}) {
            // Both ends are included: "QPW:1" makes a 7-byte frame and so 8 prefixes, from empty
            // to whole.
            for (size_t length = 0; length <= whole.size(); ++length)
                FeedEveryReplyParser(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        }
    }
}

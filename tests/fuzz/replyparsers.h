/*
 * Feeds one byte string to the parsers of a display's answers and discards what they return, so a
 * run is judged only by whether a parser crashes or reads where it must not. The input is first
 * copied to the heap. From that copy the binary and text frame parsers take a pointer and a
 * length, while the later helpers take a string view. Item and channel parsers are called in loops
 * that also pass index -1. The output variables are shared by the calls and keep what earlier ones
 * left.
 */
#pragma once
// Every parser of a display's reply (both command sets) and of a frame read back, fed the same
// bytes: the fuzz harness and the seeded parser test share it. No parser may read outside the
// bytes it is given.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/binarycommands.h"
#include "control/binaryframe.h"
#include "control/inputcodetable.h"
#include "control/textcalibration.h"
#include "control/textcolormatching.h"
#include "control/textcommandkey.h"
#include "control/textcommands.h"
#include "control/textcommandsupport.h"
#include "control/textframe.h"
#include "control/textpicturecommands.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"

// Hands the bytes to every parser from an allocation of exactly their size.
inline void FeedEveryReplyParser(const std::vector<uint8_t>& input)
{
    const int n = static_cast<int>(input.size());
    // A vector may hold spare capacity behind its last byte, which would hide a read past the end.
    // A block of exactly the input's size lets a memory checker such as AddressSanitizer report
    // it. Empty input still gets one byte, so the view below has a real address with length 0.
    std::unique_ptr<uint8_t[]> owned(new uint8_t[input.empty() ? 1 : input.size()]);
    std::copy(input.begin(), input.end(), owned.get());
    // Empty input reaches the pointer parsers as null with length 0, so they must test the length
    // before they read.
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

    // The first argument is the input's own second byte, or 0 when there are fewer than two, so it
    // varies with the input; the next call fixes it at 1.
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
    // Only a bare pointer to the output is passed, not its capacity, while n can be larger than
    // the array.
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
    // The upper bound is included, so the count itself is tried as an index as well as -1.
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

    // Both numbers come from the input's length: 9 bytes give 3 and 1, 8 bytes give 2 and 0.
    CheckNumericField(static_cast<int>(input.size() % 6), static_cast<int>(input.size() % 2), text, &i1);
    SplitAtDelimiter(text, "IMS:", &s1, &s2);
    GetQueryCommandName(text, &s1);
    IsKnownSubCommand(text, &b1);
    IsOnSubCommand(text, &b1);
    GetInputCodeNumber(text);
    // The name is changed in place, so the parser gets a copy and not the view.
    s1.assign(text);
    NormalizeModelName(&s1);
}

// Every value a set builder accepts (within what the device stores) must come back unchanged
// from the matching set-frame parser, with and without the display-ID prefix: the device
// model is updated from the frame that was sent.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/inputcodetable.h"
#include "control/textcalibration.h"
#include "control/textcolormatching.h"
#include "control/textcommands.h"
#include "control/textpicturecommands.h"
#include "control/textsetupcommands.h"
#include "control/texttimercommands.h"
#include "tests/control/frametestsupport.h"

namespace {

// Builds the frame and hands it, plain and prefixed for IDs 1 and 100, to the parse check.
void RoundTrip(const FrameBuilder& build, const std::function<void(const Bytes&)>& check)
{
    // The builder runs once, and both prefixed forms are made from its bytes, so a failure for
    // just one form points at the handling of the prefix rather than at the builder.
    const BuiltFrame built = Build(build);
    // A fatal assertion leaves only the function it stands in, and that function must return void.
    // A refused value therefore ends this call alone, and the loops in the tests go on to their
    // next value.
    ASSERT_EQ(kCommandSuccess, built.result);
    check(built.bytes);
    for (int id : {1, 100}) {
        const Bytes prefixed = Prefixed(built.bytes, id);
        // An empty frame would reach the parser as a second, misleading failure, so the check is
        // not run on one.
        ASSERT_FALSE(prefixed.empty());
        check(prefixed);
    }
}

} // namespace

TEST(SetFrameRoundTrip, InputChangeForEveryFamily)
{
    // The current model decides which input list is in force, for the builder as well as the
    // parser. The scoped model has to stay alive through both, because the same index can stand
    // for another input, or for none, under another model.
    for (int model : {29, 14, 6, 5, 12, 13, 8, 19, 21, 22, 30, 23, 20}) {
        ScopedModelType scoped(model);
        const int count = static_cast<int>(GetInputCodeList(GetInputFamily()).size());
        // A model without an input list would leave the loop below empty and the test would pass
        // with nothing checked. This assertion sits in the test body, so it ends the whole test
        // and not just the turn of this model.
        ASSERT_GT(count, 0) << model;
        for (int index = 0; index < count; ++index) {
            RoundTrip([&](uint8_t* f, int* l) { return BuildSetInputChangeCommand(index, f, l); },
                      [&](const Bytes& frame) {
                          // No list has an index of -1, so a parser that returns 0 without writing
                          // its result is caught even at index 0.
                          int parsed = -1;
                          EXPECT_EQ(0, ParseSetInputChangeFrame(frame.data(), Size(frame), &parsed));
                          EXPECT_EQ(index, parsed) << "model " << model;
                      });
        }
    }
}

TEST(SetFrameRoundTrip, PictureModeAndWhiteBalance)
{
    // The number of picture modes depends on the model: indexes 0 to 2 for models 4 and 14, 0 to 5
    // for model 5. The lambdas below use only the index, so the structured bindings are not
    // captured.
    for (const auto& [model, count] : {std::pair{4, 3}, std::pair{14, 3}, std::pair{5, 6}}) {
        ScopedModelType scoped(model);
        for (int index = 0; index < count; ++index)
            RoundTrip([&](uint8_t* f, int* l) { return BuildSetPictureModeCommand(index, f, l); },
                      [&](const Bytes& frame) {
                          int parsed = -1;
                          EXPECT_EQ(0, ParseSetPictureModeFrame(frame.data(), Size(frame), &parsed));
                          EXPECT_EQ(index, parsed);
                      });
    }

    using Builder = int (*)(int, int, uint8_t*, int*);
    using Parser = int (*)(int, const uint8_t*, int, int*);
    // One row ties a set builder to the parser that must undo it, with the highest value to try.
    // Both take the channel as an argument: the parser is told which channel to expect and does
    // not report one, unlike the colour matching parsers further down.
    struct Kind {
        Builder build;
        Parser parse;
        int max;
    };
    // Drive and gain run from 0 to 511, cutoff and bias from 0 to 255. Over three channels that
    // makes 3 * (512 + 512 + 256 + 256) = 4608 frames, each parsed three times by the helper. A
    // row whose builder and parser do not belong together fails here.
    const Kind kinds[] = {{BuildSetDriveCommand, ParseSetDriveFrame, 511},
                          {BuildSetGainCommand, ParseSetGainFrame, 511},
                          {BuildSetCutoffCommand, ParseSetCutoffFrame, 255},
                          {BuildSetBiasCommand, ParseSetBiasFrame, 255}};
    for (const Kind& kind : kinds) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int value = 0; value <= kind.max; ++value) {
                RoundTrip([&](uint8_t* f, int* l) { return kind.build(channel, value, f, l); },
                          [&](const Bytes& frame) {
                              int parsed = -1;
                              EXPECT_EQ(0, kind.parse(channel, frame.data(), Size(frame), &parsed));
                              EXPECT_EQ(value, parsed);
                          });
            }
        }
    }
}

TEST(SetFrameRoundTrip, ColorMatching)
{
    // Pattern 0 is part of the loop, so switching the pattern off must survive the trip like any
    // colour.
    for (int pattern = 0; pattern < kColorMatchingPatternCount; ++pattern)
        RoundTrip([&](uint8_t* f, int* l) { return BuildSetColorMatchingTestPatternCommand(pattern, f, l); },
                  [&](const Bytes& frame) {
                      int parsed = -1;
                      EXPECT_EQ(0, ParseSetColorMatchingTestPatternFrame(frame.data(), Size(frame), &parsed));
                      EXPECT_EQ(pattern, parsed);
                  });

    for (int color = 0; color < 6; ++color) {
        for (int v = -511; v <= 511; ++v) {
            // The first value may reach 511 either way, the other two only 127, so they follow v
            // up to that limit and stay there. With v = 300 the frame carries 300, 127 and -127;
            // with v = -300 it carries -300, -127 and 127. The opposite signs show up a parser
            // that swaps the last two fields.
            const int small = std::clamp(v, -127, 127);
            RoundTrip([&](uint8_t* f, int* l) { return BuildSet6SegmentColorValueCommand(color, v, small, -small, f, l); },
                      [&](const Bytes& frame) {
                          int c = -1, h = 0, s = 0, val = 0;
                          EXPECT_EQ(0, ParseSet6SegmentColorValueFrame(frame.data(), Size(frame), &c, &h, &s, &val));
                          EXPECT_EQ(color, c);
                          EXPECT_EQ(v, h);
                          EXPECT_EQ(small, s);
                          EXPECT_EQ(-small, val);
                      });
        }
        // The three fields move differently but stay within 0 to 2048: v = 100 sends 100, 1948 and
        // 50. Fields read in the wrong order therefore give wrong numbers for nearly all v, and
        // the first two each pass through their full range.
        for (int v = 0; v <= 2048; ++v) {
            RoundTrip([&](uint8_t* f, int* l) { return BuildSetColorMatchingValueCommand(color, v, 2048 - v, v / 2, f, l); },
                      [&](const Bytes& frame) {
                          int c = -1, r = 0, g = 0, b = 0;
                          EXPECT_EQ(0, ParseSetColorMatchingValueFrame(frame.data(), Size(frame), &c, &r, &g, &b));
                          EXPECT_EQ(color, c);
                          EXPECT_EQ(v, r);
                          EXPECT_EQ(2048 - v, g);
                          EXPECT_EQ(v / 2, b);
                      });
        }
    }
    for (int axis = 0; axis < 12; ++axis) {
        // All three fields stay within the limit of 127 either way. The division cuts towards
        // zero, so v = -127 sends -127, 127 and -42, and the expected value has to be worked out
        // with the same division.
        for (int v = -127; v <= 127; ++v) {
            RoundTrip([&](uint8_t* f, int* l) { return BuildSet12SegmentColorValueCommand(axis, v, -v, v / 3, f, l); },
                      [&](const Bytes& frame) {
                          int a = -1, h = 0, s = 0, val = 0;
                          EXPECT_EQ(0, ParseSet12SegmentColorValueFrame(frame.data(), Size(frame), &a, &h, &s, &val));
                          EXPECT_EQ(axis, a);
                          EXPECT_EQ(v, h);
                          EXPECT_EQ(-v, s);
                          EXPECT_EQ(v / 3, val);
                      });
        }
    }
}

TEST(SetFrameRoundTrip, GeometryClockAndScan)
{
    // Position and size values are signed, so the trip covers 124 steps to either side of zero for
    // each of the four items.
    for (int item = 0; item < 4; ++item)
        for (int v = -124; v <= 124; ++v)
            RoundTrip([&](uint8_t* f, int* l) { return BuildSetPositionSizeCommand(item, v, f, l); },
                      [&](const Bytes& frame) {
                          // Zero and small negative numbers are valid here, so the start value has
                          // to lie outside the range: 999 can't be mistaken for a parsed result,
                          // while -1 could.
                          int parsed = 999;
                          EXPECT_EQ(0, ParseSetPositionSizeFrame(item, frame.data(), Size(frame), &parsed));
                          EXPECT_EQ(v, parsed);
                      });

    // The ranges the device stores: clock phase 0-30, dot clock -5..5.
    const std::pair<int, std::pair<int, int>> clocks[] = {{kClockPhase, {0, 30}}, {kDotClock, {-5, 5}}};
    // Plain variables, not structured bindings: clang 14 cannot capture those in a lambda.
    for (const auto& clock : clocks) {
        const int item = clock.first;
        // Both ends are included, which gives 31 clock phases and 11 dot clock values.
        for (int v = clock.second.first; v <= clock.second.second; ++v)
            RoundTrip([&](uint8_t* f, int* l) { return BuildSetClockCommand(item, v, f, l); },
                      [&](const Bytes& frame) {
                          int parsed = 999;
                          EXPECT_EQ(0, ParseSetClockFrame(item, frame.data(), Size(frame), &parsed));
                          EXPECT_EQ(v, parsed);
                      });
    }

    for (int item = 0; item < 2; ++item)
        for (int v = 0; v <= 1; ++v)
            RoundTrip([&](uint8_t* f, int* l) { return BuildSetScanModeCommand(item, v, f, l); },
                      [&](const Bytes& frame) {
                          // A bool has no spare value to mark "not written", so it starts as the
                          // opposite of what is expected: true for v = 0, false for v = 1. A
                          // parser that returns 0 and leaves it alone then fails the comparison.
                          bool parsed = v == 0;
                          EXPECT_EQ(0, ParseSetScanModeFrame(item, frame.data(), Size(frame), &parsed));
                          EXPECT_EQ(v == 1, parsed);
                      });
}

TEST(SetFrameRoundTrip, SetupItemsFramedByTheCommandControl)
{
    // No set builder is called for these items; the test composes the frame text itself and checks
    // that the parser knows each item by its command and sub-command.
    for (int item = 0; item < kSetupSwitchItemCount; ++item) {
        // The position in this table is the item number handed to the parser, so the order
        // matters, and there must be an entry for each item below kSetupSwitchItemCount. A swapped
        // pair would send one item's sub-command while the parser is asked for the other.
        static constexpr const char* kSubCommands[] = {"WOB", "NAO", "AOF", "DPM", "DPD", "D1V",
                                                       "D2V", "D1H", "D1L", "D1P", "ADD", "CRV",
                                                       "EXP", "D2H", "D1S", "D3H", "D1C"};
        for (int v = 0; v <= 1; ++v)
            RoundTrip([&](uint8_t* f, int* l) {
                          *l = kCommandFrameCapacity;
                          // Item 0 is the exception: it goes out under OSP with WOB, while item 1
                          // and those after it use SSU, for example SSU with NAO.
                          return FrameTextCommand(item == 0 ? "OSP" : "SSU", kSubCommands[item], v ? "1" : "0", f, l);
                      },
                      [&](const Bytes& frame) {
                          bool parsed = v == 0;
                          EXPECT_EQ(0, ParseSetSetupItemFrame(item, frame.data(), Size(frame), &parsed));
                          EXPECT_EQ(v == 1, parsed);
                      });
    }
}

TEST(SetFrameRoundTrip, DateTimeAndBackupInput)
{
    // The fields are plain numbers of up to four digits, not checked against a calendar: 1231
    // sends 1231, 8768 and 1231, and 8768 is neither a date nor a time. Small values such as 0 and
    // 1 show that short numbers come back unchanged too.
    for (int v : {0, 1, 101, 1231, 2026, 2359, 9999})
        RoundTrip([&](uint8_t* f, int* l) { return BuildSetDateAndTimeCommand(v, 9999 - v, v, f, l); },
                  [&](const Bytes& frame) {
                      int a = -1, b = -1, c = -1;
                      EXPECT_EQ(0, ParseSetDateAndTimeFrame(frame.data(), Size(frame), &a, &b, &c));
                      EXPECT_EQ(v, a);
                      EXPECT_EQ(9999 - v, b);
                      EXPECT_EQ(v, c);
                  });

    for (int flag = 0; flag <= 1; ++flag)
        RoundTrip([&](uint8_t* f, int* l) { return BuildSetInputChangeModeOffCommand(flag, f, l); },
                  [&](const Bytes& frame) {
                      bool parsed = flag == 0;
                      EXPECT_EQ(0, ParseSetInputChangeModeOffFrame(frame.data(), Size(frame), &parsed));
                      EXPECT_EQ(flag == 1, parsed);
                  });

    using Builder = int (*)(int, int, int, uint8_t*, int*);
    using Parser = int (*)(const uint8_t*, int, bool*, int*, int*);
    // These three modes share one signature, a flag and two inputs, so one loop serves them. The
    // off mode above carries the flag alone and needs its own check.
    const std::pair<Builder, Parser> modes[] = {
        {BuildSetInputChangeModeQuickCommand, ParseSetInputChangeModeQuickFrame},
        {BuildSetInputChangeModeNormalCommand, ParseSetInputChangeModeNormalFrame},
        {BuildSetInputChangeModeOnCommand, ParseSetInputChangeModeOnFrame}};
    for (const auto& mode : modes) {
        const Builder build = mode.first;
        const Parser parse = mode.second;
        // All pairs are tried, including the same input as primary and secondary, so neither
        // builder nor parser may refuse equal inputs. Unequal pairs reveal a parser that swaps the
        // two.
        for (int primary = 0; primary < kBackupInputSourceCount; ++primary)
            for (int secondary = 0; secondary < kBackupInputSourceCount; ++secondary)
                for (int flag = 0; flag <= 1; ++flag)
                    RoundTrip([&](uint8_t* f, int* l) { return build(flag, primary, secondary, f, l); },
                              [&](const Bytes& frame) {
                                  bool parsedFlag = flag == 0;
                                  int p = -1, s = -1;
                                  EXPECT_EQ(0, parse(frame.data(), Size(frame), &parsedFlag, &p, &s));
                                  EXPECT_EQ(flag == 1, parsedFlag);
                                  EXPECT_EQ(primary, p);
                                  EXPECT_EQ(secondary, s);
                              });
    }
}

TEST(SetFrameRoundTrip, CalibrationMode)
{
    using Builder = int (*)(uint8_t*, int*);
    // The number is the flag the parser must report for the frame: 1 after a start, 0 after an
    // end.
    const std::pair<Builder, int> builders[] = {{BuildStartCalibrationCommand, 1},
                                                {BuildEndCalibrationCommand, 0}};
    for (const auto& builder : builders) {
        const Builder build = builder.first;
        const int expected = builder.second;
        RoundTrip([&](uint8_t* f, int* l) {
                      *l = kCommandFrameCapacity;
                      // These builders get the buffer's capacity through the length argument,
                      // which is why it is set just before the call.
                      return build(f, l);
                  },
                  [&](const Bytes& frame) {
                      int flag = -1;
                      // The frame that was sent is read with the reply parser, so that parser has
                      // to accept the command's own form, with and without the prefix.
                      EXPECT_EQ(0, ParseCalibrationReply(frame.data(), Size(frame), &flag));
                      EXPECT_EQ(expected, flag);
                  });
    }
}

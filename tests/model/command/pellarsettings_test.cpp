// Tiling, multi input, input, picture mode, aspect and colour temperature of the
// second-generation controller against a scripted transport.

#include "tests/model/command/pellartestsupport.h"

#include "platform/hresult.h"

namespace {

// Base fixture for the settings tests: a scripted display over LAN, a fake clock and the shared
// controller. The model type is a parameter because the commands a model knows decide which frames
// are sent; derived fixtures pass their own. Tests queue replies first, call the controller, then
// check the frames, the log and the values filed in the device.
class PellarSettings : public ::testing::Test {
protected:
    explicit PellarSettings(int modelType = 10) : m_modelType(modelType), m_device(modelType) {}

    std::vector<std::string> SentTexts() const
    {
        std::vector<std::string> texts;
        for (size_t i = 0; i < m_device.sent.size(); ++i) {
            const std::string text = m_device.SentText(i);
            // Cuts off the start and end mark, so expected texts can be written as bare commands.
            // A recorded text must hold at least these two characters.
            texts.push_back(text.substr(1, text.size() - 2));
        }
        return texts;
    }

    // A tile in a wall of 2 columns and 3 rows with orientation left at its default 0. It goes out
    // as EXP 1 02 03 010 005 004: enable, columns, rows, the two bezels and the position.
    static tagTilingInfo WallTile(int frameControl)
    {
        tagTilingInfo tiling;
        tiling.enable = 1;
        tiling.hDisplays = 2;
        tiling.vDisplays = 3;
        tiling.bezelH = 10;
        tiling.bezelV = 5;
        tiling.position = 4;
        tiling.frameControl = frameControl;
        tiling.reverseScan = 1;
        return tiling;
    }

    // Answers each sent set command with its own echo.
    void Acknowledge(size_t count)
    {
        // Replies are queued ahead and used up one per command. The count should equal the number
        // of commands expected, since a command without a reply times out.
        for (size_t i = 0; i < count; ++i)
            m_device.Reply("OK");
    }

    // The constructor relies on this order: model type and connection mode are set before the
    // device is built, and the log attaches to the device after that.
    ScopedModelType m_modelType;
    ScopedConnectionMode m_mode{kConnectionModeLan};
    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    ScriptedPellarDevice m_device;
    CapturedLog m_log{{&m_device}};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

// Reverse scan is sent only with frame control on: with 3 the RVS command follows, with 0 it is
// left out. The stored record still keeps the requested reverse scan of 1 in both cases.
TEST_F(PellarSettings, TilingWriteSendsOrientationExpansionFrameControlAndReverseScan)
{
    struct Case {
        int frameControl;
        std::vector<std::string> sent;
    } const cases[] = {
        {3, {"SSU:DOR0", "MDC:EXP10203010005004", "MDC:FCT3", "MDC:RVS1"}},
        {0, {"SSU:DOR0", "MDC:EXP10203010005004", "MDC:FCT0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameControl);
        m_device.sent.clear();
        Acknowledge(c.sent.size());
        EXPECT_EQ(m_control.SetMultiDisplaySetup(&m_device, WallTile(c.frameControl)), 0);
        EXPECT_EQ(SentTexts(), c.sent);
        // The whole record is filed once the commands were acknowledged, so a later offline read
        // can return it.
        EXPECT_EQ(m_device.GetTilingInfo(), WallTile(c.frameControl));
    }
    EXPECT_EQ(m_log.Posted(), 0);
}

TEST_F(PellarSettings, TilingValueOutsideItsFieldIsRefusedNotShifted)
{
    struct Case {
        const char* name;
        tagTilingInfo tiling;
    };
    tagTilingInfo wide = WallTile(0);
    // Columns have two digits. 100 would take three and push the fields behind it out of place, so
    // it must be refused instead of sent.
    wide.hDisplays = 100;
    tagTilingInfo negative = WallTile(0);
    negative.bezelH = -1;
    for (const Case& c : {Case{"columns", wide}, Case{"bezel", negative}}) {
        SCOPED_TRACE(c.name);
        m_device.sent.clear();
        Acknowledge(1);
        EXPECT_EQ(m_control.SetMultiDisplaySetup(&m_device, c.tiling), -1);
        // The orientation goes out before the expansion text is built, so that one command is
        // already sent when the refusal comes. The tiling record must then stay empty, because the
        // display did not take it.
        EXPECT_EQ(SentTexts(), std::vector<std::string>{"SSU:DOR0"});
        EXPECT_EQ(m_log.Lines().size(), 1u);
        EXPECT_FALSE(m_device.GetTilingInfo().has_value());
    }
}

TEST_F(PellarSettings, TilingReadDecodesEveryFieldAndRefusesShortReplies)
{
    m_device.Reply("QDC:EXP10203010005004");
    m_device.Reply("QSU:DOR1");
    m_device.Reply("QDC:FCT3");
    m_device.Reply("QDC:RVS1");
    tagTilingInfo tiling;
    // No reply carries the frame compensation, so a read has to keep the value the caller had
    // there.
    tiling.frameCompensation = 9;
    ASSERT_EQ(m_control.GetMultiDisplaySetup(&m_device, &tiling), 0);
    tagTilingInfo expected = WallTile(3);
    expected.orientation = 1;
    expected.frameCompensation = 9;
    EXPECT_EQ(tiling, expected);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"QDC:EXP", "QSU:DOR", "QDC:FCT", "QDC:RVS"}));

    struct Case {
        const char* reply;
        int result;
    } const cases[] = {{"QDC:EXP1020301000500", -700}, {"QDC:EXP", -700}, {"QDC:EXP1A203010005004", -5}};
    // The first two replies are too short, 13 digits and none where 14 are needed, and give -700.
    // The third has the right length but a letter in the columns field and gives -5. All of them
    // leave the output untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        tagTilingInfo untouched;
        EXPECT_EQ(m_control.GetMultiDisplaySetup(&m_device, &untouched), c.result);
        EXPECT_EQ(untouched, tagTilingInfo{});
        EXPECT_EQ(m_log.Lines().size(), 1u);
    }
}

TEST_F(PellarSettings, OfflineTilingAndMultiInputComeFromTheCache)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    tagTilingInfo tiling;
    int orientation = 0;
    MultiInputInfo info;
    // Nothing has been stored yet, so offline reads have no value to give and say so rather than
    // returning zeros. A null pointer is reported ahead of that.
    EXPECT_EQ(m_control.GetMultiDisplaySetup(&m_device, &tiling), E_UNEXPECTED);
    EXPECT_EQ(m_control.GetDisplayOrientation(&m_device, &orientation), E_UNEXPECTED);
    EXPECT_EQ(m_control.GetMultiInput(&m_device, &info), E_UNEXPECTED);
    EXPECT_EQ(m_control.GetMultiInput(&m_device, nullptr), E_POINTER);

    // Once written offline, the record serves both getters: the orientation read takes its 1 from
    // the stored tiling.
    tagTilingInfo portrait = WallTile(5);
    portrait.orientation = 1;
    EXPECT_EQ(m_control.SetMultiDisplaySetup(&m_device, portrait), 0);
    EXPECT_EQ(m_control.GetMultiDisplaySetup(&m_device, &tiling), 0);
    EXPECT_EQ(tiling, portrait);
    EXPECT_EQ(m_control.GetDisplayOrientation(&m_device, &orientation), 0);
    EXPECT_EQ(orientation, 1);
    const MultiInputInfo four{1, {1, 2, 3, 4}, 2};
    EXPECT_EQ(m_control.SetMultiInput(&m_device, four), 0);
    EXPECT_EQ(m_control.GetMultiInput(&m_device, &info), 0);
    EXPECT_EQ(info, four);
    EXPECT_TRUE(m_device.sent.empty());
}

TEST_F(PellarSettings, OrientationReply)
{
    struct Case {
        const char* reply;
        int result;
        int value;
    } const cases[] = {{"QSU:DOR2", 0, 2}, {"QSU:DOR1", 0, 1}, {"QSU:DOR3", -700, 0}, {"QSU:DOR", -700, 0}};
    // Orientations 0 to 2 are known; 3 and a missing digit are refused with -700.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_device.Reply(c.reply);
        int value = -9;
        EXPECT_EQ(m_control.GetDisplayOrientation(&m_device, &value), c.result);
        if (c.result == 0) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// The base tests on model 20, which has no reverse scan command.
class PellarSettingsModel20 : public PellarSettings {
protected:
    PellarSettingsModel20() : PellarSettings(20) {}
};

TEST_F(PellarSettingsModel20, TilingWithoutReverseScanStoresItAsZero)
{
    Acknowledge(3);
    EXPECT_EQ(m_control.SetMultiDisplaySetup(&m_device, WallTile(2)), 0);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"SSU:DOR0", "MDC:EXP10203010005004", "MDC:FCT2"}));
    ASSERT_TRUE(m_device.GetTilingInfo().has_value());
    // The request held 1, but this model cannot carry it out, so 0 is filed. On model 10 with
    // frame control 0 the requested 1 stays, since there the feature exists.
    EXPECT_EQ(m_device.GetTilingInfo()->reverseScan, 0);
}

// The base tests on model 15, which cannot switch the orientation through the normal tiling write.
class PellarSettingsModel15 : public PellarSettings {
protected:
    PellarSettingsModel15() : PellarSettings(15) {}
};

TEST_F(PellarSettingsModel15, PortraitWithoutOrientationCommandSendsNothing)
{
    tagTilingInfo portrait = WallTile(0);
    portrait.orientation = 1;
    // The missing orientation command is noticed before the first frame, so the wall is not left
    // half set up, and nothing is logged.
    EXPECT_EQ(m_control.SetMultiDisplaySetup(&m_device, portrait), E_POINTER);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Posted(), 0);

    // The expansion form always sends the orientation and waits before storing.
    Acknowledge(2);
    // Taken from the fake clock, which the controller's wait moves forward, so the full second can
    // be checked.
    const uint64_t before = m_clock.TickCount64();
    EXPECT_EQ(m_control.SetMultiDisplayExpansion(&m_device, portrait), 0);
    // This form sends the expansion first and the orientation second, the reverse of
    // SetMultiDisplaySetup.
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"MDC:EXP10203010005004", "SSU:DOR1"}));
    EXPECT_GE(m_clock.TickCount64() - before, 1000u);
    EXPECT_EQ(m_device.GetTilingInfo(), portrait);
}

// Multi input tests on model 21, whose words for the first two inputs are HM1 and HM2.
class PellarMultiInput : public PellarSettings {
protected:
    PellarMultiInput() : PellarSettings(21) {}
};

// The first query names the mode and a second one, if needed, its layout. MSD means a single
// picture, so it ends after one query with type -1. PIP12 with MAN gives type 4 and sound 5; an
// unknown sound word such as XYZ gives 0 without failing. The 4IN1 reply with two inputs instead
// of four fails with -1, and a mode reply without its digit with -5.
TEST_F(PellarMultiInput, ReadsEachModeAndResetsOnFailure)
{
    const int hm1 = GetInputFamilyBase(GetInputFamily());
    struct Case {
        std::vector<std::string> replies;
        int result;
        int type;
        size_t inputs;
        int sound;
        size_t logLines;
    } const cases[] = {
        {{"QDC:MSC1MSD"}, 0, -1, 0, 0, 0},
        {{"QDC:MSC1PIP", "QDC:PIP12HM1HM2MAN"}, 0, 4, 2, 5, 0},
        {{"QDC:MSC1PIP", "QDC:PIP02HM1HM2SUB"}, 0, 0, 2, 6, 0},
        {{"QDC:MSC1PBP", "QDC:PBP11HM1HM2XYZ"}, 0, 7, 2, 0, 0},
        {{"QDC:MSC14IN", "QDC:4IN1HM1HM2HM1HM2UPR"}, 0, 1, 4, 2, 0},
        {{"QDC:MSC14IN", "QDC:4IN1HM1HM2"}, -1, -1, 0, 0, 1},
        {{"QDC:MSCPIP"}, -5, -1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies.back());
        for (const std::string& reply : c.replies)
            m_device.Reply(reply);
        MultiInputInfo info;
        // A value no case expects, so a failed read must reset the record to -1 and not leave the
        // old type standing.
        info.type = 9;
        EXPECT_EQ(m_control.GetMultiInput(&m_device, &info), c.result);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.sources.size(), c.inputs);
        EXPECT_EQ(info.sound, c.sound);
        if (!info.sources.empty()) {
            EXPECT_EQ(info.sources[0], hm1);
        }
        EXPECT_EQ(m_log.Lines().size(), c.logLines);
    }
}

TEST_F(PellarMultiInput, WritesTheFrameOfEachType)
{
    const int hm1 = GetInputFamilyBase(GetInputFamily());
    // Alternates the two inputs so that a mix-up of positions shows in the frame.
    const std::vector<int> four{hm1, hm1 + 1, hm1, hm1 + 1};
    // What is filed is what a read of the display then gives back: the sources the frame carries,
    // and for a switch-off the held mode's, nothing while none is held.
    struct Case {
        int type;
        std::vector<int> sources;
        int sound;
        const char* sent;
        std::optional<MultiInputInfo> filed;
    } const cases[] = {
        {0, {}, 0, "MDC:MSC0KEP", std::nullopt},
        {-1, {}, 3, "MDC:MSC0KEP", std::nullopt},
        // A sound source without a word is sent as "OFF", which reads back as 0.
        {3, {hm1, hm1 + 1}, 11, "MDC:PIP11HM1HM2OFF", MultiInputInfo{3, {hm1, hm1 + 1}, 0}},
        {3, four, 1, "MDC:PIP11HM1HM2UPL", MultiInputInfo{3, {hm1, hm1 + 1}, 1}},
        {7, {hm1 + 1, hm1, hm1, hm1}, 7, "MDC:PBP11HM2HM1IN1", MultiInputInfo{7, {hm1 + 1, hm1}, 7}},
        {1, four, 4, "MDC:4IN1HM1HM2HM1HM2LOR", MultiInputInfo{1, four, 4}},
        {0, {hm1 + 1, hm1 + 1}, 0, "MDC:MSC0KEP", MultiInputInfo{0, four, 4}},
    };
    // The cases share one device and their order matters. The first two switch off while no mode
    // is held, so nothing is filed; the last follows the four-screen case and therefore keeps its
    // sources and sound 4 with type 0, whatever sources the request named.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        m_device.sent.clear();
        Acknowledge(1);
        const MultiInputInfo info{c.type, c.sources, c.sound};
        EXPECT_EQ(m_control.SetMultiInput(&m_device, info), 0);
        EXPECT_EQ(SentTexts(), std::vector<std::string>{c.sent});
        EXPECT_EQ(m_device.GetMultiInputInfo(), c.filed);
    }
    // Four screens need exactly four inputs.
    m_device.sent.clear();
    // Refused with -1 before any frame is built; unlike a picture-in-picture request, which
    // ignores surplus sources, the count must match.
    EXPECT_EQ(m_control.SetMultiInput(&m_device, MultiInputInfo{1, {hm1}, 0}), -1);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 1u);
    // An input without a word on this model keeps the builder's own code.
    EXPECT_EQ(m_control.SetMultiInput(&m_device, MultiInputInfo{1, {hm1, 999, hm1, hm1 + 1}, 0}), -700);
    EXPECT_EQ(m_control.SetMultiInput(&m_device, MultiInputInfo{3, {hm1, 999}, 0}), -700);
    EXPECT_TRUE(m_device.sent.empty());
    EXPECT_EQ(m_log.Lines().size(), 2u);
}

// The base tests on model 5, whose input and picture mode codes include 401 and 303.
class PellarInput : public PellarSettings {
protected:
    PellarInput() : PellarSettings(5) {}
};

TEST_F(PellarInput, InputPictureModeColourTemperatureAndAspect)
{
    Acknowledge(1);
    EXPECT_EQ(m_control.SetInput(&m_device, 401, false), 0);
    EXPECT_EQ(m_device.GetCurrentInput()->code, 401);
    // 300 belongs to another family and 99 to none known here. The list of sent texts further down
    // holds four commands only, so the refused calls sent nothing.
    EXPECT_EQ(m_control.SetInput(&m_device, 300, false), E_INVALIDARG);
    EXPECT_EQ(m_control.SetInput(&m_device, 99, false), E_INVALIDARG);

    Acknowledge(1);
    EXPECT_EQ(m_control.SetPictureMode(&m_device, 303), 0);
    EXPECT_EQ(m_device.GetCurrentPictureSetting()->code, 303);
    EXPECT_EQ(m_control.SetPictureMode(&m_device, 306), E_INVALIDARG);

    Acknowledge(1);
    EXPECT_EQ(m_control.SetColorTemperature(&m_device, 263), 0);
    EXPECT_EQ(m_device.GetColorTemperature(), 263);
    // This refusal comes back as E_POINTER, while codes such as 266 give E_INVALIDARG, so a caller
    // should test for failure and not for one code.
    EXPECT_EQ(m_control.SetColorTemperature(&m_device, 7), E_POINTER);

    Acknowledge(1);
    EXPECT_EQ(m_control.SetAspect(&m_device, 3), 0);
    EXPECT_EQ(m_device.GetAspect(), 3);
    EXPECT_EQ(m_control.SetAspect(&m_device, 7), E_INVALIDARG);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"IMS:HM2", "VPC:MENSUV", "VPC:TMPNTV", "DAM:ZOM2"}));

    // Pairs a getter with a reply, so the reads of all four settings go through one loop. TMPNTV
    // is read as 263 but TMPNTVX is refused, as the whole word has to match.
    struct Read {
        int (CDisplayCommandControlPellarEx::*get)(CDisplayDevice*, int*);
        const char* reply;
        int result;
        int value;
    } const reads[] = {
        {&CDisplayCommandControlPellarEx::GetInput, "QMI:VK1", 0, 402},
        {&CDisplayCommandControlPellarEx::GetInput, "QMI:XX1", -700, 0},
        {&CDisplayCommandControlPellarEx::GetPictureMode, "QPC:MENSUV", 0, 303},
        {&CDisplayCommandControlPellarEx::GetColorTemperature, "QPC:TMPNTV", 0, 263},
        {&CDisplayCommandControlPellarEx::GetColorTemperature, "QPC:TMPNTVX", -700, 0},
        {&CDisplayCommandControlPellarEx::GetAspect, "QAS:HFIT", 0, 5},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.reply);
        m_device.Reply(r.reply);
        int value = 0;
        // The inner parentheses are needed because a call binds tighter than the member pointer
        // operator.
        EXPECT_EQ((m_control.*r.get)(&m_device, &value), r.result);
        if (r.result == 0) {
            EXPECT_EQ(value, r.value);
        }
    }
}

// Online this model refuses input 300; offline it can be selected. The read back fails at first
// because no picture mode is held for it, yet the selection stands. After 302 is stored, going to
// 401 and back finds it again, so the picture mode is kept per input.
TEST_F(PellarInput, OfflineInputOfAnotherFamilyIsSelectedAndReadBackFromTheCache)
{
    ScopedConnectionMode offline(kConnectionModeOffline);
    EXPECT_EQ(m_control.SetInput(&m_device, 300, true), E_UNEXPECTED);
    EXPECT_EQ(m_device.GetCurrentInput()->code, 300);
    m_device.SelectPictureMode(302);
    EXPECT_EQ(m_control.SetInput(&m_device, 401, false), 0);
    EXPECT_EQ(m_control.SetInput(&m_device, 300, true), 0);
    EXPECT_EQ(m_device.GetCurrentPictureSetting()->code, 302);
    EXPECT_TRUE(m_device.sent.empty());
}

// The base tests on model 14, for the read back that follows an input change.
class PellarInputModel14 : public PellarSettings {
protected:
    PellarInputModel14() : PellarSettings(14) {}
};

TEST_F(PellarInputModel14, ReadBackOfTheUsbInputSkipsTheTiling)
{
    const tagTilingInfo tiling = WallTile(0);
    // A stored tiling is put in place first, so that the missing QDC:EXP below is due to the USB
    // input and not to an empty record.
    m_device.SetTilingInfo(&tiling);
    Acknowledge(1);
    m_device.Reply("QPC:MENDYN");
    m_device.Reply("QAS:NORM");
    EXPECT_EQ(m_control.SetInput(&m_device, 205, true), 0);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"IMS:UD1", "QPC:MEN", "QAS"}));
    EXPECT_EQ(m_device.GetCurrentPictureSetting()->code, 201);
    EXPECT_EQ(m_device.GetAspect(), 1);

    // Any other input also reads the tiling record again; its failure does not fail the change.
    m_device.sent.clear();
    // Of the three reads after the change, the aspect reply is unreadable and the tiling times
    // out. Each leaves a log line, but the input did change, so the result stays 0.
    Acknowledge(1);
    m_device.Reply("QPC:MENDYN");
    m_device.Reply("QAS:XXXX");
    m_device.Fail(kCommandTimeout);
    EXPECT_EQ(m_control.SetInput(&m_device, 201, true), 0);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"IMS:HM2", "QPC:MEN", "QAS", "QDC:EXP"}));
    EXPECT_EQ(m_log.Lines().size(), 2u);
}

}  // namespace

namespace {

// Both models get the same replies with a bad aspect. Model 29 goes on to read the tiling and
// returns 0; model 4 has no tiling read after the USB input, so the call ends with -700 and the
// last four replies stay unused.
TEST(PellarInputModels, UsbInputReadsTheTilingOnlyOnModel29)
{
    struct Case {
        int modelType;
        std::vector<std::string> sent;
        int result;
    } const cases[] = {
        {29, {"IMS:UD1", "QPC:MEN", "QAS", "QDC:EXP", "QSU:DOR", "QDC:FCT", "QDC:RVS"}, 0},
        {4, {"IMS:UD1", "QPC:MEN", "QAS"}, -700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelType);
        ScopedModelType model(c.modelType);
        ScopedConnectionMode mode(kConnectionModeLan);
        ScriptedPellarDevice device(c.modelType);
        CapturedLog log({&device});
        tagTilingInfo stored;
        stored.frameCompensation = 1;
        device.SetTilingInfo(&stored);
        for (const char* reply : {"OK", "QPC:MENSTD", "QAS:BAD", "QDC:EXP10203010005004", "QSU:DOR1", "QDC:FCT2",
                                  "QDC:RVS1"})
            device.Reply(reply);
        EXPECT_EQ(theDisplayCommandControlPellar.SetInput(&device, 108, true), c.result);
        std::vector<std::string> sent;
        for (size_t i = 0; i < device.sent.size(); ++i)
            sent.push_back(device.SentText(i).substr(1, device.SentText(i).size() - 2));
        EXPECT_EQ(sent, c.sent);
        // On model 29 the 02 of the expansion reply replaces the stored columns; on model 4 the
        // default 0 remains. The frame compensation is in no reply and survives on both.
        EXPECT_EQ(device.GetTilingInfo()->hDisplays, c.modelType == 29 ? 2 : 0);
        EXPECT_EQ(device.GetTilingInfo()->frameCompensation, 1);
    }
}

TEST_F(PellarInput, CodesOutsideTheModelsOwnFamilyAreRefusedOnlineAndOffline)
{
    m_device.SelectInput(GetInputFamilyBase(GetInputFamily()));
    m_device.SelectPictureMode(302);
    m_device.SetColorTemperature(259);
    // Run once online and once offline: the check of the code must come before the split between
    // the two, or an offline call would file a value the model cannot take.
    const auto refusedUnsentUnlogged = [&](const char* label) {
        SCOPED_TRACE(label);
        for (const int mode : {101, 201, 300 + 6})
            EXPECT_EQ(m_control.SetPictureMode(&m_device, mode), E_INVALIDARG);
        for (const int code : {266, 300, 511, -1})
            EXPECT_EQ(m_control.SetColorTemperature(&m_device, code), E_INVALIDARG);
        EXPECT_TRUE(m_device.sent.empty());
        EXPECT_EQ(m_log.Lines().size(), 0u);
        // The values selected at the start are still there, so a refused code does not reach the
        // device's record.
        EXPECT_EQ(m_device.GetCurrentPictureSetting()->code, 302);
        EXPECT_EQ(m_device.GetColorTemperature(), 259);
    };
    refusedUnsentUnlogged("online");
    // Replaces the fixture's LAN mode until the end of the test, so the second pass runs offline
    // on the same device.
    ScopedConnectionMode offline(kConnectionModeOffline);
    refusedUnsentUnlogged("offline");
}

}  // namespace

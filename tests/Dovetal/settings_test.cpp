/*
 * Checks how settings travel both ways between a caller and the simulated camera: list getters
 * turn camera items into names and values, and setters turn an index, flag, quality or exposure
 * value into a camera request. A test that needs unusual camera contents prepares them before
 * Open(), then makes its calls and compares the results with what the simulator holds. Refusals
 * are judged by the returned 0 and, in many tests, also by a request count that must not move.
 */
#include "tests/Dovetal/simcamerafixture.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace maid;

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// Reads a list through a getter and gives it back; current receives the current value.
Entries ReadList(int (*getter)(CameraModeEntry**, int*, int*), int* current = nullptr)
{
    CameraModeEntry* items = nullptr;
    int count = -1;
    Entries entries;
    // A failed read marks the test as failed but does not stop it; the caller goes on with an
    // empty list.
    if (getter(&items, &count, current) != 1) {
        ADD_FAILURE() << "list not read";
        return entries;
    }
    for (int i = 0; i < count; ++i) {
        // The name is copied into a std::string, so the entries stay valid after the library's
        // list is deleted below.
        entries.emplace_back(items[i].name, items[i].value);
    }
    DVT_DeleteSetModeList(&items);
    EXPECT_EQ(items, nullptr);
    return entries;
}

// Builds a white balance value: list position in the upper 16 bits, sub-value in the lower 16.
// Packed(6, 5) is 6 * 65536 + 5 = 393221.
constexpr int Packed(int position, int subValue = 0)
{
    return (position << 16) | subValue;
}

}  // namespace

TEST_F(DovetalTest, WhiteBalanceListNamesPresetsByColourTemperatureWithPackedValues)
{
    Open();
    // Entries are ordered by rising temperature between Auto and Manual, not by camera position:
    // 2700K at position 6 precedes 3000K at position 1. The five entries at position 6 share one
    // camera item and differ only in the sub-value.
    const Entries expected = {
        {"Auto", Packed(0)},     {"2700K", Packed(6, 0)}, {"3000K", Packed(1)},    {"4200K", Packed(6, 3)},
        {"5000K", Packed(6, 4)}, {"5200K", Packed(2)},    {"5400K", Packed(3)},    {"6000K", Packed(4)},
        {"6500K", Packed(6, 5)}, {"7200K", Packed(6, 6)}, {"8000K", Packed(5)},    {"Manual", Packed(7)},
    };
    int current = -1;
    EXPECT_EQ(ReadList(&DVT_GetWBModeList, &current), expected);
    EXPECT_EQ(current, Packed(0));
}

TEST_F(DovetalTest, WhiteBalanceListWithoutMeasureOrFluorescentUsesPositionZero)
{
    // Item texts are matched in any letter case. 3000K, 5400K and 6000K vanish because no item
    // matches them, while Manual and the five fluorescent entries stay and fall back to position
    // 0. Auto, 2700K and Manual therefore all carry the value 0.
    m_sim->SetTexts(kCapWhiteBalance, {"auto", "SUNNY", "Shade"}, 1);
    Open();
    const Entries expected = {
        {"Auto", Packed(0)},     {"2700K", Packed(0, 0)}, {"4200K", Packed(0, 3)}, {"5000K", Packed(0, 4)},
        {"5200K", Packed(1)},    {"6500K", Packed(0, 5)}, {"7200K", Packed(0, 6)}, {"8000K", Packed(2)},
        {"Manual", Packed(0)},
    };
    int current = -1;
    EXPECT_EQ(ReadList(&DVT_GetWBModeList, &current), expected);
    EXPECT_EQ(current, Packed(1));
}

TEST_F(DovetalTest, SetWhiteBalanceSelectsItemThenSubValue)
{
    Open();
    // The upper half, 6, selects the list item and the lower half, 5, goes to the separate
    // sub-value capability.
    ASSERT_EQ(DVT_SetWBMode(Packed(6, 5)), 1);  // "6500K"
    EXPECT_EQ(m_sim->CurrentIndex(kCapWhiteBalance), 6u);
    EXPECT_EQ(m_sim->Value(kCapWhiteBalanceSubValue), 5u);
    // The current value of a fluorescent kind is that list entry's value.
    int current = -1;
    ReadList(&DVT_GetWBModeList, &current);
    EXPECT_EQ(current, Packed(6, 5));

    // A leftover 9 is planted so that the 0 expected below must come from the setter and not from
    // the starting state.
    m_sim->SetValue(kCapWhiteBalanceSubValue, 9);
    ASSERT_EQ(DVT_SetWBMode(Packed(0)), 1);  // "Auto"
    EXPECT_EQ(m_sim->CurrentIndex(kCapWhiteBalance), 0u);
    EXPECT_EQ(m_sim->Value(kCapWhiteBalanceSubValue), 0u);
}

TEST_F(DovetalTest, ModeListsFollowTheCameraOrderWithCurrentItem)
{
    Open();
    int current = -1;
    const Entries apertures = ReadList(&DVT_GetFNumberList, &current);
    const Entries expected = {{"F3.5", 0},  {"F4", 1},   {"F4.5", 2}, {"F5", 3},   {"F5.6", 4},  {"F6.3", 5},
                              {"F7.1", 6},  {"F8", 7},   {"F9", 8},   {"F10", 9},  {"F11", 10},  {"F13", 11},
                              {"F14", 12},  {"F16", 13}, {"F18", 14}, {"F20", 15}, {"F22", 16}};
    EXPECT_EQ(apertures, expected);
    EXPECT_EQ(current, 4);
    EXPECT_EQ(ReadList(&DVT_GetCompressionLevelList).at(6), (std::pair<std::string, int>{"RAW + JPEG Fine", 6}));
    EXPECT_EQ(ReadList(&DVT_GetImageSize).size(), 3u);
    EXPECT_EQ(ReadList(&DVT_GetFocusAreaMode).size(), 3u);
    EXPECT_EQ(ReadList(&DVT_GetISOList).size(), 19u);
    EXPECT_EQ(ReadList(&DVT_GetShutterSpeedList).size(), 40u);
}

TEST_F(DovetalTest, ModeListEdgeCases)
{
    // An empty list is still a successful read: ReadList would report a failure if the getter
    // returned anything but 1.
    m_sim->SetTexts(kCapImageSize, {}, 0);
    m_sim->SetTexts(kCapFocusAreaMode, {std::string(40, 'x'), "ok"}, 1);
    m_sim->RemoveCapability(kCapAperture);
    Open();
    EXPECT_TRUE(ReadList(&DVT_GetImageSize).empty());
    const Entries focus = ReadList(&DVT_GetFocusAreaMode);
    ASSERT_EQ(focus.size(), 2u);
    // A name of 40 characters is cut to 31, and the entry after it is still read.
    EXPECT_EQ(focus[0].first, std::string(31, 'x'));
    CameraModeEntry* items = nullptr;
    int count = 0;
    // A capability the camera lacks gives 0, as does a null list or count pointer. Only the
    // current value is optional.
    EXPECT_EQ(DVT_GetFNumberList(&items, &count, nullptr), 0);
    EXPECT_EQ(DVT_GetISOList(nullptr, &count, nullptr), 0);
    EXPECT_EQ(DVT_GetISOList(&items, nullptr, nullptr), 0);
    EXPECT_EQ(items, nullptr);
}

TEST_F(DovetalTest, IndexSettersSelectTheItemOfTheirCapability)
{
    Open();
    // Each row ties a setter to the one capability it must change, so a setter wired to the wrong
    // capability fails its row.
    const std::vector<std::tuple<int (*)(int), uint32_t, int>> cases = {
        {&DVT_SetShutterSpeed, kCapShutterSpeed, 9}, {&DVT_SetISO, kCapSensitivity, 4},
        {&DVT_SetFNumber, kCapAperture, 6},          {&DVT_SetFocusAreaMode, kCapFocusAreaMode, 2},
        {&DVT_SetImageSize, kCapImageSize, 1},       {&DVT_SetEVInterval, kCapExposureStep, 1},
        {&DVT_SetPictureControl, kCapPictureControl, 3}, {&DVT_SetExposureMode, kCapExposureMode, 3},
        {&DVT_SetShootingMode, kCapShootingMode, 2},
    };
    for (const auto& [setter, capability, index] : cases) {
        SCOPED_TRACE(capability);
        EXPECT_EQ(setter(index), 1);
        EXPECT_EQ(m_sim->CurrentIndex(capability), static_cast<uint32_t>(index));
    }
}

// The element count of a list of texts counts bytes; an index must name one of its items.
TEST_F(DovetalTest, IndexSettersRefuseAnIndexBeyondTheItems)
{
    m_sim->SetTexts(kCapSensitivity, {"100", "200", "400", "800", "1600"}, 1);  // 5 items, 22 bytes
    Open();
    // 5 is the first index past the items. 10 and 21 lie below the byte count of 22, so a check
    // against the element count would let them through. 65536 + 9 keeps 9 in its low 16 bits,
    // which is also past the end.
    for (const int index : {5, 10, 21, -1, 65536 + 9}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(DVT_SetISO(index), 0);
        EXPECT_EQ(DVT_SetExposureMode(index), 0);
    }
    EXPECT_EQ(m_sim->SetRequests(kCapSensitivity), 0);
    EXPECT_EQ(m_sim->SetRequests(kCapExposureMode), 0);
    EXPECT_EQ(m_sim->CurrentIndex(kCapSensitivity), 1u);
    // The low 16 bits are the index.
    EXPECT_EQ(DVT_SetISO(65536 + 3), 1);
    EXPECT_EQ(m_sim->CurrentIndex(kCapSensitivity), 3u);
}

TEST_F(DovetalTest, SettersReturnZeroWhenTheCameraCannotSet)
{
    // Three kinds of refusal are prepared: a capability that can only be read, one that is absent,
    // and one whose set the camera itself turns down. For the read-only ones the request counts
    // below show that the camera was not even asked.
    m_sim->SetOperations(kCapShutterSpeed, kOpGet);
    m_sim->SetOperations(kCapExposureMode, kOpGet);
    m_sim->RemoveCapability(kCapMeteringMode);
    m_sim->RemoveCapability(kCapBracketing);
    m_sim->Behaviour().refuseSetOf = kCapAperture;
    Open();
    EXPECT_EQ(DVT_SetShutterSpeed(1), 0);
    EXPECT_EQ(DVT_SetExposureMode(1), 0);
    EXPECT_EQ(DVT_SetMeteringMode(2), 0);
    EXPECT_EQ(DVT_SetEnableBracketing(1), 0);
    EXPECT_EQ(DVT_SetFNumber(1), 0);
    EXPECT_EQ(m_sim->SetRequests(kCapShutterSpeed), 0);
    EXPECT_EQ(m_sim->SetRequests(kCapExposureMode), 0);
}

TEST_F(DovetalTest, FlagSettersSendOneForOnAndTwoForOff)
{
    Open();
    const std::vector<std::pair<int (*)(int), uint32_t>> cases = {
        {&DVT_SetLockCamera, kCapLockCamera},       {&DVT_SetCameraInclinationMode, kCapInclination},
        {&DVT_SetEnableBracketing, kCapBracketing}, {&DVT_SetIsoControl, kCapIsoControl},
        {&DVT_SetNoiseReduction, kCapNoiseReduction},
    };
    for (const auto& [setter, capability] : cases) {
        SCOPED_TRACE(capability);
        // 7 stands for a non-zero argument and must arrive as 1, not as 7. Off arrives as 2, so a
        // 0 in the camera would be wrong too.
        EXPECT_EQ(setter(7), 1);
        EXPECT_EQ(m_sim->Value(capability), 1u);
        EXPECT_EQ(setter(0), 1);
        EXPECT_EQ(m_sim->Value(capability), 2u);
    }
}

TEST_F(DovetalTest, ValueSettersPassTheValueUnchanged)
{
    Open();
    const std::vector<std::pair<int (*)(int), uint32_t>> cases = {
        {&DVT_SetAFMode, kCapAfMode},
        {&DVT_SetMeteringMode, kCapMeteringMode},
        {&DVT_SetAutoDistortion, kCapAutoDistortion},
        {&DVT_SetNoiseReductionHighISO, kCapNoiseReductionHighIso},
        {&DVT_SetImageColorSpace, kCapColorSpace},
        {&DVT_SetActiveDLighting, kCapActiveDLighting},
        {&DVT_SetHDRMode, kCapHdrMode},
    };
    // The value grows with each row, from 2 to 8, so every capability receives a different number.
    int value = 2;
    for (const auto& [setter, capability] : cases) {
        SCOPED_TRACE(capability);
        EXPECT_EQ(setter(value), 1);
        EXPECT_EQ(m_sim->Value(capability), static_cast<uint32_t>(value));
        ++value;
    }
}

// A camera that never reports completion cannot hold the call gate: the wait gives up.
TEST_F(DovetalTest, CommandThatNeverCompletesGivesZeroAfterTheTimeOut)
{
    Open();
    // Set only after Open(), because opening can itself wait for the camera, as the fault case for
    // model 4 shows.
    m_sim->Behaviour().neverComplete = true;
    const uint64_t start = m_clock.TickCount64();
    EXPECT_EQ(DVT_SetAFMode(4), 0);
    EXPECT_GE(m_clock.TickCount64() - start, 180000u);
    EXPECT_EQ(DVT_AutoFocus(), 0);
    EXPECT_EQ(DVT_PreCapture(), 0);
    // The gate was given back each time.
    EXPECT_EQ(DVT_SetISO(2), 1);
}

TEST_F(DovetalTest, AutoFocusAndPreCaptureWaitForTheCamera)
{
    Open();
    EXPECT_EQ(DVT_AutoFocus(), 1);
    EXPECT_EQ(DVT_PreCapture(), 1);
}

TEST_F(DovetalTest, ExposureCompensationBecomesTheCameraStep)
{
    Open();
    // The range runs from -5 to 5 over indexes 0 to 30, three steps per EV, so the index is (ev +
    // 5) * 3: 1.0 gives 18. For -0.5 the result is 13.5, which becomes 13.
    for (const auto& [ev, index] : std::vector<std::pair<double, uint32_t>>{
             {0.0, 15}, {-5.0, 0}, {5.0, 30}, {1.0, 18}, {-0.5, 13}}) {
        SCOPED_TRACE(ev);
        EXPECT_EQ(DVT_SetExposureComp(ev), 1);
        EXPECT_EQ(m_sim->CurrentIndex(kCapExposureComp), index);
    }
}

TEST_F(DovetalTest, ExposureCompensationOutsideTheRangeIsRefused)
{
    Open();
    const int before = m_sim->SetRequests(kCapExposureComp);
    // The value itself must be checked, not the index: -5.01 gives about -0.03, which would
    // truncate to a valid index 0. NaN compares false with both limits, so a test for too low or
    // too high alone would miss it.
    for (const double ev : {5.5, -5.01, 100.0, std::nan("")}) {
        SCOPED_TRACE(ev);
        EXPECT_EQ(DVT_SetExposureComp(ev), 0);
    }
    EXPECT_EQ(m_sim->SetRequests(kCapExposureComp), before);
    EXPECT_EQ(m_sim->CurrentIndex(kCapExposureComp), 15u);
}

// A module reporting a range that is not finite or not ordered made the step index NaN, which
// became index 0 and success.
TEST_F(DovetalTest, ExposureCompensationOnARangeThatIsNotFiniteAndOrderedIsRefused)
{
    const double infinity = std::numeric_limits<double>::infinity();
    struct Range {
        double lower;
        double upper;
        uint32_t steps;
    };
    // The bounds of 1e308 are finite, but their difference overflows a double to infinity. Rows
    // with 0 steps cover the path that sets the value without computing an index.
    for (const Range& range : {Range{-infinity, 5.0, 31}, Range{-5.0, infinity, 31}, Range{-1e308, 1e308, 31},
                               Range{std::nan(""), 5.0, 31}, Range{-infinity, infinity, 0}, Range{5.0, -5.0, 31},
                               Range{-1e308, 1e308, 0}}) {
        SCOPED_TRACE(testing::Message() << range.lower << " " << range.upper << " " << range.steps);
        m_sim->SetRange(kCapExposureComp, range.lower, range.upper, range.steps);
        Open();
        const int before = m_sim->SetRequests(kCapExposureComp);
        EXPECT_EQ(DVT_SetExposureComp(0.0), 0);
        EXPECT_EQ(m_sim->SetRequests(kCapExposureComp), before);
        // Without this close, the next round's Open() would be refused as a second open.
        DVT_CloseDevice();
    }
}

// A module reporting absurd list sizes is handed no buffer of that size: the call fails.
TEST_F(DovetalTest, AbsurdListSizesFailTheCallWithoutABufferOfThatSize)
{
    Open();
    struct Sizes {
        uint32_t elements;
        int16_t elementBytes;  // 0: the list's own
    };
    // Each pair asks for more than 65536 bytes in its own way: a huge count, a count just over the
    // limit at 1 byte each, and 200 * 32767 = 6553400, where the count alone looks harmless.
    for (const Sizes& sizes : {Sizes{1000000, 0}, Sizes{70000, 1}, Sizes{200, 32767}}) {
        SCOPED_TRACE(testing::Message() << sizes.elements << " x " << sizes.elementBytes);
        m_sim->Behaviour().reportedListElements = sizes.elements;
        m_sim->Behaviour().reportedElementBytes = sizes.elementBytes;
        CameraModeEntry* items = nullptr;
        int count = 0;
        EXPECT_EQ(DVT_GetShutterSpeedList(&items, &count, nullptr), 0);
        EXPECT_EQ(items, nullptr);
        EXPECT_EQ(DVT_SetISO(1), 0);
        EXPECT_EQ(DVT_SetExposureMode(1), 0);
        EXPECT_EQ(DVT_SetCompressionLevel(CaptureJpegBasic), 0);
    }
    EXPECT_LE(m_sim->LargestBuffer(), 65536u);
    // 0 in both fields ends the override; the set that follows shows that the failed calls did no
    // lasting harm.
    m_sim->Behaviour().reportedListElements = 0;
    m_sim->Behaviour().reportedElementBytes = 0;
    EXPECT_EQ(DVT_SetISO(1), 1);
}

TEST_F(DovetalTest, ExposureCompensationWithoutStepsSetsTheValue)
{
    // With 0 steps there is no index to compute, so 1.7 reaches the camera as it is. The limits
    // still hold, and 3.5 is refused.
    m_sim->SetRange(kCapExposureComp, -3.0, 3.0, 0);
    Open();
    EXPECT_EQ(DVT_SetExposureComp(1.7), 1);
    EXPECT_DOUBLE_EQ(m_sim->RangeValue(kCapExposureComp), 1.7);
    EXPECT_EQ(DVT_SetExposureComp(3.5), 0);
}

TEST_F(DovetalTest, ExposureStatusIsReadIntoTheDouble)
{
    m_sim->SetExposureStatus(-1.3);
    Open();
    double status = 0.0;
    EXPECT_EQ(DVT_GetExposureStatus(&status), 1);
    EXPECT_DOUBLE_EQ(status, -1.3);
    EXPECT_EQ(DVT_GetExposureStatus(nullptr), 0);
}

TEST_F(DovetalTest, CompressionLevelIsChosenByItsTextInAnyLetterCase)
{
    // The texts stand in the order of the quality codes 0 to 6, so the selected index must equal
    // the quality despite the mixed letter case.
    m_sim->SetTexts(kCapCompressionLevel,
                    {"jpeg basic", "JPEG NORMAL", "Jpeg Fine", "raw", "RAW + JPEG BASIC", "Raw + Jpeg Normal",
                     "raw + jpeg fine"},
                    0);
    Open();
    for (int quality = 0; quality <= 6; ++quality) {
        SCOPED_TRACE(quality);
        EXPECT_EQ(DVT_SetCompressionLevel(quality), 1);
        EXPECT_EQ(m_sim->CurrentIndex(kCapCompressionLevel), static_cast<uint32_t>(quality));
    }
}

TEST_F(DovetalTest, CompressionLevelWithoutMatchingTextSetsNothing)
{
    m_sim->SetTexts(kCapCompressionLevel, {"JPEG Basic", "JPEG Normal", "JPEG Fine", "RAW"}, 1);
    Open();
    const int before = m_sim->SetRequests(kCapCompressionLevel);
    // 7 and -1 are not quality codes. CaptureRawJpegFine is one, but this camera offers no item
    // with its text; both cases end without a request.
    EXPECT_EQ(DVT_SetCompressionLevel(7), 0);
    EXPECT_EQ(DVT_SetCompressionLevel(-1), 0);
    EXPECT_EQ(DVT_SetCompressionLevel(CaptureRawJpegFine), 0);
    EXPECT_EQ(m_sim->SetRequests(kCapCompressionLevel), before);
    EXPECT_EQ(m_sim->CurrentIndex(kCapCompressionLevel), 1u);
}

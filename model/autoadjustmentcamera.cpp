// The camera operations of CAutoAdjustment: shooting configuration, mode lists, autofocus, the
// automatic set-up with its exposure search, and the white capture.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/tracelog.h"
#include "app/utilities.h"
#include "model/autoadjustment.h"
#include "model/imagefiles.h"
#include "platform/clock.h"

namespace {

constexpr double kExposureBand = 0.33;
constexpr uint32_t kFocusAreaWaitMs = 500;
// Counts the terminating zero, so the longest path that fits has 259 UTF-16 units. Both capture
// methods refuse a longer one instead of sending it cut short.
constexpr int kNameBufferChars = 260;
// Red, green and blue 250: a display area with a tenth of its pixels there is overexposed.
constexpr int kSaturationThreshold = 0xFAFAFA;
// A shutter time is usable when it is a whole multiple of 1/60 s (no flicker of the panels).
constexpr long long kShutterBase = 60;

// The position in this table is what ConfigureCamera stores as the saved image kind, so reordering
// the names changes the meaning of that number. The texts must equal the camera's own entry names.
const char* const kImageKindNames[] = {"JPEG Basic",       "JPEG Normal",       "JPEG Fine",      "RAW",
                                       "RAW + JPEG Basic", "RAW + JPEG Normal", "RAW + JPEG Fine"};

// Does no range check: the caller must have shown that the index lies inside the list.
int ValueAt(const CameraModeList& list, int index)
{
    return list[size_t(index)].value;
}

int FindByName(const CameraModeList& list, const char* name)
{
    return FindCameraModeEntryByName(std::span<const CameraModeEntry>(list), name);
}

int FindByValue(const CameraModeList& list, int value)
{
    return FindCameraModeEntryByValue(std::span<const CameraModeEntry>(list), value);
}

// Cross-multiplies instead of dividing, so no rounding enters. "1/4" gives 1000 * 60 % 4000 = 0
// and passes; "1/50" gives 60000 % 50000 = 10000 and is refused. A text without a slash has
// denominator 1 and therefore passes.
bool IsAllowedShutter(const CameraModeEntry& entry)
{
    int denominator = 0;
    int numerator = 0;
    ParseShutterSpeedText(entry.name, denominator, numerator);
    // Widened before the multiplication, since a numerator may reach 2000000000 and 60 times that
    // does not fit an int. The parser returns no denominator of 0, which this remainder depends
    // on.
    return (long long)numerator * kShutterBase % denominator == 0;
}

// UTF-8 to the UTF-16 text the camera library takes; bytes that are not UTF-8 become U+FFFD.
std::u16string ToUtf16(const std::string& text)
{
    std::u16string result;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The leading bits give the sequence length. A continuation byte (10xxxxxx) standing in
        // the lead position gets length 0 and is rejected below.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // Checked before the loop reads on, so a sequence cut off at the end of the text is not
        // followed past it.
        bool valid = length > 0 && i + size_t(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + size_t(k)]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        // Surrogate codes and values above U+10FFFF are refused as well. Just one byte is
        // consumed, so decoding picks up again at the next byte and a valid character after a bad
        // one is kept.
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            result += u'\uFFFD';
            i += 1;
            continue;
        }
        // Codes above the 16-bit range become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200, give
        // 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            result += char16_t(0xD800 + (code >> 10));
            result += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            result += char16_t(code);
        }
        i += size_t(length);
    }
    return result;
}

}  // namespace

// "1/2.5" yields numerator 1000 and denominator 2500. Null or empty text yields 0 and 1. The scale
// cancels out where both parts are present; a text without a slash keeps its numerator in
// thousandths over a denominator of 1.
void ParseShutterSpeedText(const char* text, int& denominator, int& numerator)
{
    // Both parts in thousandths; a part of more digits than an int holds stops growing.
    auto parse = [](const char*& cursor) {
        long long value = 0;
        int decimals = 0;
        bool inDecimals = false;
        // The cursor is taken by reference and stops on the slash, which is how the caller knows
        // whether a second part follows.
        for (; *cursor != '\0' && *cursor != '/'; ++cursor) {
            if (*cursor == '.') {
                inDecimals = true;
                continue;
            }
            // Further digits are dropped once the value reaches 1000000000, and dropped decimals
            // are not counted either, so the scaling below still matches the digits that were
            // kept.
            if (value < 1000000000LL) {
                value = value * 10 + (*cursor >= '0' && *cursor <= '9' ? *cursor - '0' : 0);
                if (inDecimals)
                    ++decimals;
            }
        }
        // Brings the value to three decimals: "2.5" arrives as 25 with one decimal and becomes
        // 2500, while "1.2345" arrives as 12345 with four and is cut to 1234.
        for (int i = decimals; i < 3; ++i)
            value *= 10;
        for (int i = 3; i < decimals; ++i)
            value /= 10;
        // Even a capped value times 1000 fits a long long; the limit makes it fit the int that is
        // returned.
        return int(std::min(value, 2000000000LL));
    };
    const char* cursor = text != nullptr ? text : "";
    numerator = parse(cursor);
    denominator = 0;
    if (*cursor == '/') {
        ++cursor;
        denominator = parse(cursor);
    }
    // Covers a missing second part as well as one that reads as zero, so callers may divide by the
    // result.
    if (denominator == 0)
        denominator = 1;
}

// The library allocates the entries; they are copied out and handed back before returning, so the
// list stays usable on its own. The list is cleared first and is therefore empty after a failure.
bool CAutoAdjustment::ReadModeList(ListFunction CCameraLibrary::*entry, CameraModeList& list, int* current)
{
    list.clear();
    CameraModeEntry* items = nullptr;
    int count = 0;
    int ignored = 0;
    // The library gets a valid address for the current value even when the caller does not want
    // it. A result other than 1 counts as failure.
    if (m_cameraLibrary.Call(entry, &items, &count, current != nullptr ? current : &ignored) != 1)
        return false;
    for (int i = 0; items != nullptr && i < count; ++i) {
        CameraModeEntry copy{};
        copy.value = items[i].value;
        std::memcpy(copy.name, items[i].name, sizeof copy.name);
        // The name array is copied whole and may arrive without a terminator; the last character
        // is given up for one because the names are later read as C strings.
        copy.name[sizeof copy.name - 1] = '\0';
        list.push_back(copy);
    }
    // The library allocated this memory, so its own function has to release it.
    if (items != nullptr)
        m_cameraLibrary.Call(&CCameraLibrary::DVT_DeleteSetModeList, &items);
    return true;
}

// Reports no failure. A list that could not be read is simply empty, and the lookups made in it
// afterwards find nothing.
void CAutoAdjustment::ReadModeLists(CameraModeLists& lists)
{
    GetCameraModeList(&lists.wb, &lists.wbCurrent, &lists.shutter, &lists.shutterCurrent, &lists.iso, &lists.isoCurrent,
                      &lists.fNumber, &lists.fNumberCurrent);
}

// The fallback is a raw camera value, not a list index, and it is sent when the name is absent.
// The library's result is passed on; SetupCamera treats 0 as failure.
int CAutoAdjustment::SetNamedItem(SetFunction CCameraLibrary::*entry, const CameraModeList& list, const char* name,
                                  int fallback)
{
    const int found = FindByName(list, name);
    return m_cameraLibrary.Call(entry, found >= 0 ? ValueAt(list, found) : fallback);
}

// Notes the present image kind, then sends a fixed series of settings. Their results are dropped
// except for the last one, so a nonzero return says that the exposure compensation was accepted,
// not that the whole series was.
int CAutoAdjustment::ConfigureCamera()
{
    if (!m_cameraLibrary.IsBound())
        return 0;
    CameraModeList kinds;
    int current = 0;
    if (ReadModeList(&CCameraLibrary::DVT_GetCompressionLevelList, kinds, &current)) {
        for (const CameraModeEntry& entry : kinds) {
            if (entry.value != current)
                continue;
            // Goes by the entry's name, because the camera's value for a kind need not equal its
            // position in the table. Without a match the saved kind keeps its old value.
            for (int kind = 0; kind < int(std::size(kImageKindNames)); ++kind)
                if (CameraModeNameEquals(entry.name, sizeof entry.name, kImageKindNames[kind]))
                    m_savedImageKind = kind;
        }
    }
    CCameraLibrary& camera = m_cameraLibrary;
    camera.Call(&CCameraLibrary::DVT_SetExposureMode, 3);
    camera.Call(&CCameraLibrary::DVT_SetIsoControl, 0);
    camera.Call(&CCameraLibrary::DVT_SetNoiseReduction, 0);
    camera.Call(&CCameraLibrary::DVT_SetNoiseReductionHighISO, 0);
    camera.Call(&CCameraLibrary::DVT_SetImageColorSpace, 1);
    camera.Call(&CCameraLibrary::DVT_SetActiveDLighting, 3);
    camera.Call(&CCameraLibrary::DVT_SetHDRMode, 0);
    camera.Call(&CCameraLibrary::DVT_SetShootingMode, 0);
    camera.Call(&CCameraLibrary::DVT_SetEnableBracketing, 0);
    camera.Call(&CCameraLibrary::DVT_SetEVInterval, 0);
    camera.Call(&CCameraLibrary::DVT_SetPictureControl, 0);
    return camera.Call(&CCameraLibrary::DVT_SetExposureComp, 0.0);
}

// A null list pointer skips that list, and a null current pointer is allowed. The result is 1 even
// when a list could not be read, so callers have to look at the lists themselves.
int CAutoAdjustment::GetCameraModeList(CameraModeList* wbList, int* wbCurrent, CameraModeList* shutterList,
                                       int* shutterCurrent, CameraModeList* isoList, int* isoCurrent,
                                       CameraModeList* fNumberList, int* fNumberCurrent)
{
    if (wbList != nullptr)
        ReadModeList(&CCameraLibrary::DVT_GetWBModeList, *wbList, wbCurrent);
    if (shutterList != nullptr)
        ReadModeList(&CCameraLibrary::DVT_GetShutterSpeedList, *shutterList, shutterCurrent);
    if (isoList != nullptr)
        ReadModeList(&CCameraLibrary::DVT_GetISOList, *isoList, isoCurrent);
    if (fNumberList != nullptr)
        ReadModeList(&CCameraLibrary::DVT_GetFNumberList, *fNumberList, fNumberCurrent);
    return 1;
}

int CAutoAdjustment::SetAutoFocusMode(int mode)
{
    const int result = m_cameraLibrary.Call(&CCameraLibrary::DVT_SetAFMode, mode);
    // For mode 2 the result of the mode call is not looked at; what is returned then comes from
    // the focus area steps.
    if (mode != 2)
        return result;
    // The area modes are asked for after the new focus mode has had half a second to take effect.
    GetClock().Sleep(kFocusAreaWaitMs);
    CameraModeList areas;
    if (!ReadModeList(&CCameraLibrary::DVT_GetFocusAreaMode, areas, nullptr))
        return 0;
    // Value sent when the camera lists no entry named "Auto".
    int value = 2;
    for (const CameraModeEntry& entry : areas)
        if (CameraModeNameEquals(entry.name, sizeof entry.name, "Auto"))
            value = entry.value;
    return m_cameraLibrary.Call(&CCameraLibrary::DVT_SetFocusAreaMode, value);
}

// Runs the preparations in order and ends in the exposure search, whose result it returns. Auto
// distortion and the focus area may fail with a warning; a failure in the other steps ends the
// set-up with 0.
int CAutoAdjustment::SetupCamera()
{
    CCameraLibrary& camera = m_cameraLibrary;
    LogSelected(kTraceInformation, "Auto Setup Camera", __LINE__);
    if (camera.Call(&CCameraLibrary::DVT_SetAutoDistortion, 1) == 0)
        LogSelected(kTraceWarning, "Failed to set auto distortion.", __LINE__);
    if (camera.Call(&CCameraLibrary::DVT_SetCameraInclinationMode, 0) == 0) {
        LogSelected(kTraceError, "Failed to set camera inclination mode.", __LINE__);
        return 0;
    }
    CameraModeList list;
    if (!ReadModeList(&CCameraLibrary::DVT_GetFocusAreaMode, list, nullptr)) {
        LogSelected(kTraceError, "Failed to get focus area mode.", __LINE__);
        return 0;
    }
    if (SetNamedItem(&CCameraLibrary::DVT_SetFocusAreaMode, list, "Auto", 2) == 0)
        LogSelected(kTraceWarning, "Failed to set focus area mode.", __LINE__);
    if (!ReadModeList(&CCameraLibrary::DVT_GetImageSize, list, nullptr)) {
        LogSelected(kTraceError, "Failed to get image size.", __LINE__);
        return 0;
    }
    if (SetNamedItem(&CCameraLibrary::DVT_SetImageSize, list, "L(6000*4000)", 0) == 0) {
        LogSelected(kTraceError, "Failed to set image size.", __LINE__);
        return 0;
    }
    CameraModeLists lists;
    ReadModeLists(lists);
    // Here a missing "1/4" falls back to value 0. AdjustExposure looks the same name up again and
    // has no fallback, so the set-up still fails there if the camera does not list it.
    if (SetNamedItem(&CCameraLibrary::DVT_SetShutterSpeed, lists.shutter, "1/4", 0) == 0) {
        LogSelected(kTraceError, "Failed to set shutter speed.", __LINE__);
        return 0;
    }
    if (SetNamedItem(&CCameraLibrary::DVT_SetWBMode, lists.wb, "Manual", 0) == 0) {
        LogSelected(kTraceError, "Failed to set white blance.", __LINE__);
        return 0;
    }
    return AdjustExposure();
}

// Searches twice, with metering mode 1 and then 0, both from 1/4 s and ISO 200, and finally
// applies one of the two end positions. A failure in either search ends the whole adjustment with
// 0.
int CAutoAdjustment::AdjustExposure()
{
    struct Indices {
        int fNumber = 0;
        int iso = 0;
        int shutter = 0;
    };
    CCameraLibrary& camera = m_cameraLibrary;
    LogSelected(kTraceInformation, "Adjust Camera Exposure", __LINE__);
    Indices attempts[2];
    // Declared outside the loop because the lists of the second attempt are still needed to apply
    // the result. The three references below stay valid while the lists are refilled.
    CameraModeLists lists;
    const CameraModeList& shutterList = lists.shutter;
    const CameraModeList& isoList = lists.iso;
    const CameraModeList& fNumberList = lists.fNumber;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (camera.Call(&CCameraLibrary::DVT_SetMeteringMode, attempt == 0 ? 1 : 0) == 0) {
            LogSelected(kTraceError, "Failed to set metering mode.", __LINE__);
            return 0;
        }
        // Read again for each attempt, which also refreshes the current f-number: the second
        // search starts from the aperture the camera reports after the first one, not from the
        // original aperture.
        ReadModeLists(lists);
        Indices& found = attempts[attempt];
        found.shutter = FindByName(shutterList, "1/4");
        if (found.shutter < 0 ||
            camera.Call(&CCameraLibrary::DVT_SetShutterSpeed, ValueAt(shutterList, found.shutter)) == 0) {
            LogSelected(kTraceError, "Failed to set shutter speed.", __LINE__);
            return 0;
        }
        found.iso = FindByName(isoList, "200");
        if (found.iso < 0 || camera.Call(&CCameraLibrary::DVT_SetISO, ValueAt(isoList, found.iso)) == 0) {
            LogSelected(kTraceError, "Failed to set iso.", __LINE__);
            return 0;
        }
        found.fNumber = FindByValue(fNumberList, lists.fNumberCurrent);
        if (found.fNumber < 0)
            return 0;
        // The three indices go in by reference and come back as the position where the search
        // ended.
        if (SearchExposure(fNumberList, found.fNumber, isoList, found.iso, shutterList, found.shutter,
                           kExposureTarget) == 0) {
            LogSelected(kTraceError, "Failed to auto adjust.", __LINE__);
            return 0;
        }
    }
    const Indices& first = attempts[0];
    const Indices& second = attempts[1];
    // One of the three conditions is enough to pick the second attempt; if none holds, ties
    // included, the first one stays. With f-number indices 5 and then 6, the second is taken.
    const Indices& chosen =
        second.fNumber > first.fNumber || second.iso > first.iso || second.shutter < first.shutter ? second : first;
    // The first attempt's indices are applied to the second attempt's lists.
    auto inList = [](const CameraModeList& list, int index) { return index >= 0 && size_t(index) < list.size(); };
    // The camera still stands where the second search stopped, so the three settings are sent
    // again to cover the case that the first attempt was picked.
    if (!inList(isoList, chosen.iso) || camera.Call(&CCameraLibrary::DVT_SetISO, ValueAt(isoList, chosen.iso)) == 0) {
        LogSelected(kTraceError, "Failed to set iso.", __LINE__);
        return 0;
    }
    if (!inList(shutterList, chosen.shutter) ||
        camera.Call(&CCameraLibrary::DVT_SetShutterSpeed, ValueAt(shutterList, chosen.shutter)) == 0) {
        LogSelected(kTraceError, "Failed to set shutter speed.", __LINE__);
        return 0;
    }
    // An index outside the list is handled like a refused command and ends in the same error.
    const int result = inList(fNumberList, chosen.fNumber)
                           ? camera.Call(&CCameraLibrary::DVT_SetFNumber, ValueAt(fNumberList, chosen.fNumber))
                           : 0;
    if (result == 0) {
        LogSelected(kTraceError, "Failed to set f-number.", __LINE__);
        return 0;
    }
    return result;
}

// Alternates between reading the exposure status and moving one step towards the target. Returns 1
// once a reading falls inside the band, and 0 on a failed command, a jump across the band or when
// no step is left.
int CAutoAdjustment::SearchExposure(const CameraModeList& fNumberList, int& fNumberIndex, const CameraModeList& isoList,
                                    int& isoIndex, const CameraModeList& shutterList, int& shutterIndex,
                                    double target)
{
    // Starting at the target keeps the crossing test quiet on the first pass. With a target of 0,
    // readings of -0.6 and then 0.5 end the search with 0.
    double previous = target;
    for (;;) {
        double status = 0.0;
        if (m_cameraLibrary.Call(&CCameraLibrary::DVT_GetExposureStatus, &status) == 0)
            return 0;
        if (target - kExposureBand < status && status < target + kExposureBand)
            return 1;
        // Stepped across the band between two readings: another step would only swing back.
        if ((status < target && previous > target) || (status > target && previous < target))
            return 0;
        previous = status;
        // A status below the target means too dark. Since a change of side returns above, one
        // search steps in a single direction, and running out of list entries ends the loop.
        const int stepped =
            status < target ? StepExposureBrighter(fNumberList, fNumberIndex, isoList, isoIndex, shutterList, shutterIndex)
                            : StepExposureDarker(fNumberList, fNumberIndex, isoList, isoIndex, shutterList, shutterIndex);
        if (stepped == 0)
            return 0;
    }
}

// Changes one setting per call: the aperture first, then ISO, and the shutter when both are used
// up. The lists must run from low to high f-number, from low to high ISO and from long to short
// shutter times.
int CAutoAdjustment::StepExposureBrighter(const CameraModeList& fNumberList, int& fNumberIndex,
                                          const CameraModeList& isoList, int& isoIndex,
                                          const CameraModeList& shutterList, int& shutterIndex)
{
    // The second test keeps the lowered index inside the list, also when the caller's index comes
    // from a list of another length.
    if (fNumberIndex > 0 && size_t(fNumberIndex) <= fNumberList.size()) {
        --fNumberIndex;
        return m_cameraLibrary.Call(&CCameraLibrary::DVT_SetFNumber, ValueAt(fNumberList, fNumberIndex));
    }
    if (isoIndex + 1 < int(isoList.size())) {
        ++isoIndex;
        return m_cameraLibrary.Call(&CCameraLibrary::DVT_SetISO, ValueAt(isoList, isoIndex));
    }
    if (shutterIndex <= 0)
        return 0;
    // Clamped to the list size so that the first decrement lands on a real entry.
    shutterIndex = std::min(shutterIndex, int(shutterList.size()));
    while (shutterIndex > 0) {
        --shutterIndex;
        if (IsAllowedShutter(shutterList[size_t(shutterIndex)]))
            return m_cameraLibrary.Call(&CCameraLibrary::DVT_SetShutterSpeed, ValueAt(shutterList, shutterIndex));
    }
    // No usable time was left: nothing was sent, but the index is now 0. The caller gets one more
    // reading, and the next call that reaches the shutter returns 0.
    return 1;
}

// Mirror image of StepExposureBrighter with the same priority: higher f-number, then lower ISO,
// then shorter shutter time. The index moves before the command is sent, so it has changed even
// when the camera refuses.
int CAutoAdjustment::StepExposureDarker(const CameraModeList& fNumberList, int& fNumberIndex,
                                        const CameraModeList& isoList, int& isoIndex, const CameraModeList& shutterList,
                                        int& shutterIndex)
{
    if (fNumberIndex + 1 < int(fNumberList.size())) {
        ++fNumberIndex;
        return m_cameraLibrary.Call(&CCameraLibrary::DVT_SetFNumber, ValueAt(fNumberList, fNumberIndex));
    }
    if (isoIndex > 0 && size_t(isoIndex) <= isoList.size()) {
        --isoIndex;
        return m_cameraLibrary.Call(&CCameraLibrary::DVT_SetISO, ValueAt(isoList, isoIndex));
    }
    if (shutterIndex + 1 >= int(shutterList.size()))
        return 0;
    // Passes over times that would flicker: from 1/30 it skips 1/40 and 1/50, where 60000 leaves a
    // remainder, and sets 1/60.
    while (shutterIndex + 1 < int(shutterList.size())) {
        ++shutterIndex;
        if (IsAllowedShutter(shutterList[size_t(shutterIndex)]))
            return m_cameraLibrary.Call(&CCameraLibrary::DVT_SetShutterSpeed, ValueAt(shutterList, shutterIndex));
    }
    return 1;
}

// Darkens the camera step by step until no given area is overexposed, and returns the result of
// the capture that passed. The folder must end with a separator because the file name is appended
// directly. The camera keeps the exposure it reached.
int CAutoAdjustment::CaptureWhiteWithExposure(const std::string& folder, std::span<const ImageRect> areas)
{
    const std::string imagePath = folder + "white.jpg";
    const std::string bmpPath = ReplaceExtension(imagePath, ".bmp");
    const std::u16string folderText = ToUtf16(folder);
    const std::u16string imageText = ToUtf16(imagePath);
    CameraModeLists lists;
    ReadModeLists(lists);
    const CameraModeList& shutterList = lists.shutter;
    const CameraModeList& isoList = lists.iso;
    const CameraModeList& fNumberList = lists.fNumber;
    int shutterIndex = FindByValue(shutterList, lists.shutterCurrent);
    int isoIndex = FindByValue(isoList, lists.isoCurrent);
    int fNumberIndex = FindByValue(fNumberList, lists.fNumberCurrent);
    for (;;) {
        if (IsCanceled()) {
            LogSelected(kTraceUserOperation, "It has been canceled.", __LINE__);
            return 0;
        }
        // Done before the first capture too, so the white picture is at least one step darker than
        // the exposure the method started with. Running out of steps is what ends a hopeless
        // search.
        if (StepExposureDarker(fNumberList, fNumberIndex, isoList, isoIndex, shutterList, shutterIndex) == 0) {
            LogSelected(kTraceError, "Failed to adjust dully.", __LINE__);
            return 0;
        }
        m_cameraLibrary.Call(&CCameraLibrary::DVT_PreCapture);
        // Built anew for each capture because the library takes a writable buffer. The zero fill
        // supplies the terminator.
        char16_t name[kNameBufferChars] = {};
        const size_t nameLength = std::min(imageText.size(), size_t(kNameBufferChars - 1));
        std::copy_n(imageText.begin(), nameLength, name);
        // A path that does not fit is treated as a failed capture. The name goes into the first
        // name slot; the second, which CaptureNamed uses for raw pictures, stays null.
        const int captured = imageText.size() < size_t(kNameBufferChars)
                                 ? m_cameraLibrary.Call(&CCameraLibrary::DVT_CaptureImage, folderText.c_str(), 2, name,
                                                        kNameBufferChars, static_cast<char16_t*>(nullptr), 0)
                                 : 0;
        if (captured == 0) {
            LogSelected(kTraceError, "Failed to capture image.", __LINE__);
            return 0;
        }
        // A BMP left from an earlier capture would be read in place of this one.
        std::error_code ignored;
        std::filesystem::remove(bmpPath, ignored);
        // A picture that cannot be decoded would count as saturated, and the camera would be
        // turned darker until it gave up: the run ends at once, naming the picture.
        if (const std::string problem = ConvertJpegToBmp(imagePath); !problem.empty()) {
            NoteFailure(nullptr, problem + ".", __LINE__);
            return 0;
        }
        // One overexposed area is enough to ask for another, darker picture. An empty set of areas
        // accepts the first capture.
        const bool unsaturated = std::all_of(areas.begin(), areas.end(), [&](const ImageRect& area) {
            return IsBmpRegionUnsaturated(bmpPath, area, kSaturationThreshold) != 0;
        });
        // Removed whether or not the picture passed; the JPEG stays in the folder.
        std::filesystem::remove(bmpPath, ignored);
        if (unsaturated)
            return captured;
    }
}

// Takes one picture under the given path. The quality decides which of the two name slots carries
// the path, and the unused slot is passed as null with length 0.
int CAutoAdjustment::CaptureNamed(const std::string& folder, int quality, const std::string& path)
{
    const std::u16string folderText = ToUtf16(folder);
    const std::u16string pathText = ToUtf16(path);
    // Equality is refused as well, since the terminator needs the last place in the buffer.
    if (pathText.size() >= size_t(kNameBufferChars))
        return 0;
    char16_t name[kNameBufferChars] = {};
    std::copy(pathText.begin(), pathText.end(), name);
    if (quality == CaptureRaw)
        return m_cameraLibrary.Call(&CCameraLibrary::DVT_CaptureImage, folderText.c_str(), quality,
                                    static_cast<char16_t*>(nullptr), 0, name, kNameBufferChars);
    return m_cameraLibrary.Call(&CCameraLibrary::DVT_CaptureImage, folderText.c_str(), quality, name,
                                kNameBufferChars, static_cast<char16_t*>(nullptr), 0);
}

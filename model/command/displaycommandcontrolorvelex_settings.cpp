// Picture, white-balance and other settings of the first generation.

#include "model/command/displaycommandcontrolorvelex.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "control/binarycommands.h"
#include "model/cachecontrol.h"
#include "model/command/orvelcommandpattern.h"

namespace {

// The six white-balance values of a gains and an offsets record (R, G, B in elements 1-3).
void WhiteBalanceValues(const ColorRecord& gains, const ColorRecord& offsets, int values[6])
{
    // Element 0 of a record is not used. Gains {0, 10, 20, 30} and offsets {0, 1, 2, 3} give {10,
    // 20, 30, 1, 2, 3}.
    for (int i = 0; i < 3; ++i) {
        values[i] = gains[static_cast<size_t>(i + 1)];
        values[i + 3] = offsets[static_cast<size_t>(i + 1)];
    }
}

// Files the gains in the device without sending anything; the setters below call it in offline
// mode or once the display has taken the values.
void StoreGains(COrvelDisplayDevice& device, const ColorRecord& gains)
{
    device.SetGainR(gains[1]);
    device.SetGainG(gains[2]);
    device.SetGainB(gains[3]);
}

// Kept apart from StoreGains because SetColorGain files gains alone, while SendColorTempRgb files
// zero offsets on their own for some models.
void StoreOffsets(COrvelDisplayDevice& device, const ColorRecord& offsets)
{
    device.SetOffsetR(offsets[1]);
    device.SetOffsetG(offsets[2]);
    device.SetOffsetB(offsets[3]);
}

// All or nothing: the three values are checked before the first is written, so a false return
// leaves the record unchanged. Element 0 is not touched in either case.
bool CopyGains(const COrvelDisplayDevice& device, ColorRecord* gains)
{
    const auto r = device.GetGainR();
    const auto g = device.GetGainG();
    const auto b = device.GetGainB();
    if (!r || !g || !b)
        return false;
    (*gains)[1] = *r;
    (*gains)[2] = *g;
    (*gains)[3] = *b;
    return true;
}

// All or nothing for the offsets alone. It can still fail after CopyGains has written, so callers
// that need both copy into temporaries first.
bool CopyOffsets(const COrvelDisplayDevice& device, ColorRecord* offsets)
{
    const auto r = device.GetOffsetR();
    const auto g = device.GetOffsetG();
    const auto b = device.GetOffsetB();
    if (!r || !g || !b)
        return false;
    (*offsets)[1] = *r;
    (*offsets)[2] = *g;
    (*offsets)[3] = *b;
    return true;
}

// A getter of one data byte that is taken as it is; an acknowledgement gives 0.
template <typename Cached>
int GetPlainByte(CDisplayDevice* device, int* out, uint8_t code, Cached cached)
{
    // Here cached is a pointer to one of the device's getters. The null check on out travels as a
    // flag, and the lambdas then write through out without checking it again.
    return RunOrvelGetter(
        device, out != nullptr, code, [=](COrvelDisplayDevice& d) { return CopyCached((d.*cached)(), out); },
        [=](const OrvelReply& reply) {
            // OrvelNeed lets an acknowledgement through, which is why the data byte is read only
            // behind isData.
            if (const int bad = OrvelNeed(reply, 1))
                return bad;
            *out = reply.isData ? reply.data[0] : 0;
            return 0;
        });
}

// A getter of one data byte looked up backward in a code map; an acknowledgement gives -1.
template <typename Cached>
int GetMappedByte(CDisplayDevice* device, int* out, uint8_t code, Cached cached,
                  std::optional<int> (*lookup)(uint8_t))
{
    // Here cached is a ready callable, not a member getter as in GetPlainByte, because the current
    // picture mode comes from a free function.
    return RunOrvelGetter(
        device, out != nullptr, code, cached, [=](const OrvelReply& reply) {
            // An acknowledgement has no byte to look up, so it is refused here, where GetPlainByte
            // takes it as 0. A data reply that is too short counts as malformed.
            if (!reply.Has(1))
                return reply.isData ? kCommandBinaryMalformed : kCommandInvalidArgument;
            const std::optional<int> value = lookup(reply.data[0]);
            // A byte the map does not know is an error and leaves *out as it was, so no raw byte
            // passes for one of the program's codes.
            if (!value)
                return kCommandInvalidArgument;
            *out = *value;
            return 0;
        });
}

}  // namespace

// --- picture mode and colour temperature ---------------------------------------------------

int CDisplayCommandControlOrvelEx::GetPictureStyle(CDisplayDevice* device, int* pictureModeCode)
{
    // Both ways deliver the program's own code: the cached answer holds it already, and a byte
    // from the display is translated by PictureModeFromByte.
    return GetMappedByte(
        device, pictureModeCode, kBinaryGetPictureStyle,
        [=](COrvelDisplayDevice& d) { return CopyCached(CurrentPictureModeOf(d), pictureModeCode); },
        PictureModeFromByte);
}

// Sends the picture mode for the current input and selects it in the device only if the send
// succeeds, so that after a failure the device still holds the mode it had.
int CDisplayCommandControlOrvelEx::SetPictureStyle(CDisplayDevice* device, int pictureModeCode)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    if (IsOfflineMode()) {
        // A mode the model does not have would become a picture setting of its own.
        if (!PictureModeByte(pictureModeCode))
            return E_INVALIDARG;
        orvel->SelectPictureMode(pictureModeCode);
        return 0;
    }
    // The builder wants the input as well as the mode; a device without a current input passes 0.
    const int inputCode = CurrentInputCodeOf(*orvel).value_or(0);
    _CommandInfo record;
    const int built = OrvelBuildPictureModeFrame(OrvelDisplayIdByte(*orvel), inputCode, pictureModeCode, record);
    // Nothing has to be sent, but the device must still follow the change. The special code is
    // handed on to the caller, whereas SetGamma returns 0 in the same case; a caller that tests
    // for a negative result treats both as success.
    if (built == kOrvelNoFrame) {
        orvel->SelectPictureMode(pictureModeCode);
        return kOrvelNoFrame;
    }
    const int result = OrvelSendBuilt(*orvel, record, built);
    if (result >= 0)
        orvel->SelectPictureMode(pictureModeCode);
    return result;
}

int CDisplayCommandControlOrvelEx::GetColorTemperatureCode(CDisplayDevice* device, int* code)
{
    // A byte outside the map fails through the shared lookup. GetVideoParameters2 builds on this
    // method for models that lack the combined frame.
    return GetMappedByte(
        device, code, kBinaryGetColorTemperature,
        [=](COrvelDisplayDevice& d) { return CopyCached(d.GetColorTemperature(), code); },
        ColorTemperatureFromByte);
}

int CDisplayCommandControlOrvelEx::SetColorTemperature(CDisplayDevice* device, int code)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    // Offline the value goes straight into the device and no frame is built.
    if (IsOfflineMode()) {
        orvel->SetColorTemperature(code);
        return 0;
    }
    _CommandInfo record;
    // Null stands for the source device: a single setting has none, whereas the preset walk of the
    // batches passes the container being copied.
    const int built = OrvelBuildColorTemperatureFrame(*orvel, code, nullptr, record);
    const int result = OrvelSendBuilt(*orvel, record, built);
    if (result >= 0)
        orvel->SetColorTemperature(code);
    return result;
}

// --- video parameters ----------------------------------------------------------------------

int CDisplayCommandControlOrvelEx::GetVideoParameters(CDisplayDevice* device, int* brightness, int* contrast,
                                                      int* sharpness, int* tint, int* color)
{
    // The five pointers are joined into one flag, so a single null output rules out the whole
    // call.
    return RunOrvelGetter(
        device, brightness && contrast && sharpness && tint && color, kBinaryGetVideoParameters,
        [=](COrvelDisplayDevice& d) {
            // All five values are fetched before any output is written, so a device with a gap
            // leaves the caller's variables alone.
            const auto b = d.GetBrightness();
            const auto c = d.GetContrast();
            const auto s = d.GetSharpness();
            const auto t = d.GetTint();
            const auto k = d.GetColor();
            if (!b || !c || !s || !t || !k)
                return false;
            *brightness = *b;
            *contrast = *c;
            *sharpness = *s;
            *tint = *t;
            *color = *k;
            return true;
        },
        [=](const OrvelReply& reply) {
            // The reply has its own order, with color second and not last as in the parameters:
            // bytes 50, 40, 60, 10, 30 mean brightness 50, color 40, contrast 60, sharpness 10,
            // tint 30.
            if (const int bad = OrvelNeed(reply, 5))
                return bad;
            // An acknowledgement carries no values and sets all five to 0 with a result of 0,
            // while a data reply returns its length byte. Callers have to test for a negative
            // result, not for 0.
            if (!reply.isData) {
                *brightness = *contrast = *sharpness = *tint = *color = 0;
                return 0;
            }
            *brightness = reply.data[0];
            *color = reply.data[1];
            *contrast = reply.data[2];
            *sharpness = reply.data[3];
            *tint = reply.data[4];
            return reply.lengthByte;
        });
}

int CDisplayCommandControlOrvelEx::SetVideoParameters(CDisplayDevice* device, int brightness, int contrast,
                                                      int sharpness, int tint, int color, int refresh)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    // One closure serves the offline path and the path after a send, so the two cannot come to
    // file different fields.
    const auto store = [=](COrvelDisplayDevice& d) {
        d.SetBrightness(brightness);
        d.SetContrast(contrast);
        d.SetSharpness(sharpness);
        d.SetTint(tint);
        d.SetColor(color);
    };
    if (IsOfflineMode()) {
        store(*orvel);
        return 0;
    }
    _CommandInfo record;
    // Color goes second, as in the reply that GetVideoParameters decodes and in the list
    // VideoValues makes for the batches. A change of order has to be made in all three.
    const int built = OrvelBuildValuesFrame(OrvelDisplayIdByte(*orvel), kBinarySetVideoParameters,
                                            {brightness, color, contrast, sharpness, tint}, 100, record);
    // This call is the only user of refresh, so the argument has no effect in offline mode.
    const int result = OrvelSendBuilt(*orvel, record, built, refresh);
    if (result >= 0)
        store(*orvel);
    return result;
}

int CDisplayCommandControlOrvelEx::SetVideoParametersCached(CDisplayDevice* device, int brightness, int contrast,
                                                            int sharpness, int tint, int color)
{
    // Differs from a direct call of SetVideoParameters only in fixing refresh at 1.
    return SetVideoParameters(device, brightness, contrast, sharpness, tint, color, 1);
}

// Takes colour temperature, gamma and black level from one of three places: the device in offline
// mode, two separate getters for models outside the Orvel family, or the combined frame. A null
// pointer gives E_POINTER before anything is sent.
int CDisplayCommandControlOrvelEx::GetVideoParameters2(CDisplayDevice* device, int* colorTemperatureCode,
                                                       int* gamma, int* blackLevel)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr || colorTemperatureCode == nullptr || gamma == nullptr || blackLevel == nullptr)
        return E_POINTER;
    if (IsOfflineMode()) {
        const auto c = orvel->GetColorTemperature();
        const auto g = orvel->GetGamma();
        const auto b = orvel->GetBlackLevel();
        // One missing value fails the call before any output is written.
        if (!c || !g || !b)
            return E_UNEXPECTED;
        *colorTemperatureCode = *c;
        *gamma = *g;
        *blackLevel = *b;
        return 0;
    }
    if (!IsOrvelFamily()) {
        // Locals take both answers, so a failed second query leaves the outputs unchanged. The
        // cause of a failure is folded into kCommandInvalidArgument, and the black level, for
        // which no query is made here, is given as 0.
        int code = 0;
        int gammaCode = 0;
        if (GetColorTemperatureCode(device, &code) < 0 || GetGamma(device, &gammaCode) < 0)
            return kCommandInvalidArgument;
        *colorTemperatureCode = code;
        *gamma = gammaCode;
        *blackLevel = 0;
        return 0;
    }
    // The pointers and offline mode were dealt with above, hence the fixed true and a cached step
    // that has nothing to offer.
    return RunOrvelGetter(
        device, true, kBinaryGetVideoParameters2, [](COrvelDisplayDevice&) { return false; },
        [=](const OrvelReply& reply) {
            // The bytes are handed out as received, without the lookups GetColorTemperatureCode
            // and GetGamma make. A gamma from here can thus be one the program does not list,
            // which SetVideoParameters2ShownGamma is able to send back.
            if (const int bad = OrvelNeed(reply, 3))
                return bad;
            if (!reply.isData) {
                *colorTemperatureCode = *gamma = *blackLevel = 0;
                return 0;
            }
            *colorTemperatureCode = reply.data[0];
            *gamma = reply.data[1];
            *blackLevel = reply.data[2];
            return reply.lengthByte;
        });
}

int CDisplayCommandControlOrvelEx::SetVideoParameters2(CDisplayDevice* device, int colorTemperatureCode, int gamma,
                                                       int blackLevel)
{
    // For a gamma chosen from the program's own list; in the Orvel family a gamma missing from
    // GetGammaCodeMap gives E_INVALIDARG.
    return SendVideoParameters2(device, colorTemperatureCode, gamma, blackLevel, true);
}

int CDisplayCommandControlOrvelEx::SetVideoParameters2ShownGamma(CDisplayDevice* device, int colorTemperatureCode,
                                                                 int gammaByte, int blackLevel)
{
    // For writing back a gamma byte as GetVideoParameters2 returned it, listed or not.
    return SendVideoParameters2(device, colorTemperatureCode, gammaByte, blackLevel, false);
}

// Does the work for both public forms, which differ only in how the gamma is checked. Orvel family
// models get one frame with three values, the others two separate commands.
int CDisplayCommandControlOrvelEx::SendVideoParameters2(CDisplayDevice* device, int colorTemperatureCode, int gamma,
                                                        int blackLevel, bool listedGamma)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    // Taken once, so that the range check, the choice of commands and the black level filed by
    // store all follow the same answer.
    const bool orvelFamily = IsOrvelFamily();
    // A gamma byte the display reported goes out as it is, as far as the frame carries it; the
    // device files only a gamma the program lists.
    const bool gammaTaken = listedGamma ? GetGammaCodeMap().contains(gamma) : gamma >= 0 && gamma <= 255;
    // Applies only to the combined frame; for other models the values go on to SetColorTemperature
    // and SetGamma, which build their own frames.
    if (orvelFamily && (colorTemperatureCode < 0 || colorTemperatureCode > 8 || !gammaTaken))
        return E_INVALIDARG;
    // Outside the family no frame carries the black level, so 0 is filed, the same value
    // GetVideoParameters2 reports there.
    const auto store = [=](COrvelDisplayDevice& d) {
        d.SetColorTemperature(colorTemperatureCode);
        d.SetGamma(gamma);
        d.SetBlackLevel(orvelFamily ? blackLevel : 0);
    };
    if (IsOfflineMode()) {
        store(*orvel);
        return 0;
    }
    if (!orvelFamily) {
        // Each setter files its own value, so only the black level is left to do afterwards. Gamma
        // is not sent if the colour temperature fails; if gamma itself fails, the colour
        // temperature has already been changed and filed.
        if (SetColorTemperature(device, colorTemperatureCode) < 0 || SetGamma(device, gamma) < 0)
            return kCommandInvalidArgument;
        orvel->SetBlackLevel(0);
        return 0;
    }
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            PrepareCommandInfo(record);
            // Checked before the cast below, since 256 would turn into 0 in a byte. Colour
            // temperature and gamma were checked on entry.
            if (blackLevel < 0 || blackLevel > 100)
                return kCommandInvalidArgument;
            return BuildSetVideoParameters2Frame(id, static_cast<uint8_t>(colorTemperatureCode),
                                                 static_cast<uint8_t>(gamma), static_cast<uint8_t>(blackLevel),
                                                 record.request.data(), &record.requestLength);
        },
        store);
}

// --- white balance -------------------------------------------------------------------------

int CDisplayCommandControlOrvelEx::GetColorTempRgb(CDisplayDevice* device, ColorRecord* gains,
                                                   ColorRecord* offsets)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr || gains == nullptr || offsets == nullptr)
        return E_POINTER;
    if (IsOfflineMode()) {
        // The temporaries start from the caller's records, so element 0 survives, and they are
        // written back only when gains and offsets are both complete.
        ColorRecord g = *gains;
        ColorRecord o = *offsets;
        if (!CopyGains(*orvel, &g) || !CopyOffsets(*orvel, &o))
            return E_UNEXPECTED;
        *gains = g;
        *offsets = o;
        return 0;
    }
    if (!IsOrvelFamily()) {
        // Model 34 delivers gains and offsets in one reply. For the remaining models of this
        // branch only the gains are queried, and the offsets are given as 0.
        if (ModelType.load() == 34)
            return GetColorCutoff(device, gains, offsets);
        (*offsets)[1] = (*offsets)[2] = (*offsets)[3] = 0;
        return GetColorGain(device, gains);
    }
    _CommandInfo record;
    OrvelReply reply;
    // The exchange is run by hand and not through RunOrvelGetter, because the error code depends
    // on whether the send itself failed, which record.result tells.
    int result = OrvelQuery(*orvel, record, kBinaryGetColorTempRgb, nullptr, 0, reply);
    // Anything but a whole data reply is malformed here; a failed send keeps its own code.
    if ((result < 0 && record.result >= 0) || (result >= 0 && !reply.Has(7)))
        result = kCommandBinaryMalformed;
    // Every failure from here on passes through OrvelFail with the code settled above, before
    // either output record is touched.
    if (result < 0)
        return OrvelFail(*orvel, record, result);
    // Byte 0 is passed over; in the frame SendColorTempRgb builds, that place holds the colour
    // temperature code. Bytes 1 to 3 are the gains and 4 to 6 the offsets, hence the seven bytes
    // required above.
    for (int i = 0; i < 3; ++i) {
        (*gains)[static_cast<size_t>(i + 1)] = reply.data[1 + i];
        (*offsets)[static_cast<size_t>(i + 1)] = reply.data[4 + i];
    }
    return 0;
}

int CDisplayCommandControlOrvelEx::SendColorTempRgb(CDisplayDevice* device, int colorTemperatureCode,
                                                    const ColorRecord& gains, const ColorRecord& offsets)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    if (IsOrvelFamily()) {
        // The code is checked only here because only this frame carries it; the paths for the
        // other models ignore it.
        if (colorTemperatureCode < 0 || colorTemperatureCode > 8)
            return E_INVALIDARG;
        int values[6];
        WhiteBalanceValues(gains, offsets, values);
        return RunOrvelSetter(
            device,
            [&](uint8_t id, _CommandInfo& record) {
                const int built = OrvelBuildValuesFrame(
                    id, kBinarySendColorTempRgb,
                    {colorTemperatureCode, values[0], values[1], values[2], values[3], values[4], values[5]}, 255,
                    record);
                // Anything but a finished frame becomes kCommandBinaryMalformed, kOrvelNoFrame
                // included.
                return built == 0 ? 0 : kCommandBinaryMalformed;
            },
            [&](COrvelDisplayDevice& d) {
                // Gains and offsets are filed, but not the colour temperature code that went out
                // with them; the device keeps the one it had.
                StoreGains(d, gains);
                StoreOffsets(d, offsets);
            });
    }
    if (ModelType.load() == 34)
        return SetColorCutoff(device, gains, offsets);
    // Only gains are sent on this path, and GetColorTempRgb reports the offsets as 0 for the same
    // models, so 0 is filed to match.
    StoreOffsets(*orvel, ColorRecord{0, 0, 0, 0});
    return SetColorGain(device, gains);
}

// Shares its request code with GetColorCutoff and differs in what it needs from the reply: three
// data bytes are enough here, six are needed there.
int CDisplayCommandControlOrvelEx::GetColorGain(CDisplayDevice* device, ColorRecord* gains)
{
    return RunOrvelGetter(
        device, gains != nullptr, kBinaryGetColorParameters,
        [=](COrvelDisplayDevice& d) { return CopyGains(d, gains); },
        [=](const OrvelReply& reply) {
            if (const int bad = OrvelNeed(reply, 3))
                return bad;
            // An acknowledgement succeeds and leaves the record as the caller had it, so a caller
            // that may get one should fill the record beforehand.
            if (reply.isData) {
                for (int i = 0; i < 3; ++i)
                    (*gains)[static_cast<size_t>(i + 1)] = reply.data[i];
            }
            return 0;
        });
}

int CDisplayCommandControlOrvelEx::SetColorGain(CDisplayDevice* device, const ColorRecord& gains)
{
    int values[6];
    // The builder takes six values even where only gains are set, so the offsets come as zeros
    // from an empty record.
    WhiteBalanceValues(gains, ColorRecord{}, values);
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    if (IsOfflineMode()) {
        StoreGains(*orvel, gains);
        return 0;
    }
    _CommandInfo record;
    const int built = OrvelBuildWhiteBalanceFrame(*orvel, values, nullptr, record);
    const int result = OrvelSendBuilt(*orvel, record, built);
    // Only the gains are filed; whatever offsets the device holds stay as they are.
    if (result >= 0)
        StoreGains(*orvel, gains);
    return result;
}

int CDisplayCommandControlOrvelEx::GetColorCutoff(CDisplayDevice* device, ColorRecord* gains, ColorRecord* offsets)
{
    return RunOrvelGetter(
        device, gains != nullptr && offsets != nullptr, kBinaryGetColorParameters,
        [=](COrvelDisplayDevice& d) {
            // The temporaries keep both outputs unchanged when the gains are complete but an
            // offset is missing.
            ColorRecord g = *gains;
            ColorRecord o = *offsets;
            if (!CopyGains(d, &g) || !CopyOffsets(d, &o))
                return false;
            *gains = g;
            *offsets = o;
            return true;
        },
        [=](const OrvelReply& reply) {
            // Gains are in bytes 0 to 2 and offsets in 3 to 5, with no leading byte to skip as
            // there is in GetColorTempRgb.
            if (const int bad = OrvelNeed(reply, 6))
                return bad;
            // As in GetColorGain, an acknowledgement gives 0 and changes neither record.
            if (reply.isData) {
                for (int i = 0; i < 3; ++i) {
                    (*gains)[static_cast<size_t>(i + 1)] = reply.data[i];
                    (*offsets)[static_cast<size_t>(i + 1)] = reply.data[3 + i];
                }
            }
            return 0;
        });
}

int CDisplayCommandControlOrvelEx::SetColorCutoff(CDisplayDevice* device, const ColorRecord& gains,
                                                  const ColorRecord& offsets)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    // Captures the records by reference, which holds because store is called only before this
    // method returns.
    const auto store = [&](COrvelDisplayDevice& d) {
        StoreGains(d, gains);
        StoreOffsets(d, offsets);
    };
    if (IsOfflineMode()) {
        store(*orvel);
        return 0;
    }
    int values[6];
    WhiteBalanceValues(gains, offsets, values);
    _CommandInfo record;
    // Null means that no colour temperature is named. The frame is the one SetColorGain builds,
    // here with the caller's offsets in place of zeros.
    const int built = OrvelBuildWhiteBalanceFrame(*orvel, values, nullptr, record);
    const int result = OrvelSendBuilt(*orvel, record, built);
    if (result >= 0)
        store(*orvel);
    return result;
}

// --- gamma and backlight -------------------------------------------------------------------

int CDisplayCommandControlOrvelEx::GetGamma(CDisplayDevice* device, int* gamma)
{
    // The display's byte is translated to the program's gamma code, unlike the raw gamma byte
    // GetVideoParameters2 takes from the combined frame.
    return GetMappedByte(
        device, gamma, kBinaryGetGamma, [=](COrvelDisplayDevice& d) { return CopyCached(d.GetGamma(), gamma); },
        GammaFromByte);
}

int CDisplayCommandControlOrvelEx::SetGamma(CDisplayDevice* device, int gamma)
{
    COrvelDisplayDevice* orvel = AsOrvel(device);
    if (orvel == nullptr)
        return E_POINTER;
    if (IsOfflineMode()) {
        orvel->SetGamma(gamma);
        return 0;
    }
    _CommandInfo record;
    const int built = OrvelBuildGammaFrame(OrvelDisplayIdByte(*orvel), gamma, record);
    // With nothing to send the value is still filed, and 0 is returned, so the caller cannot tell
    // this case from a completed send.
    if (built == kOrvelNoFrame) {
        orvel->SetGamma(gamma);
        return 0;
    }
    const int result = OrvelSendBuilt(*orvel, record, built);
    if (result >= 0)
        orvel->SetGamma(gamma);
    return result;
}

int CDisplayCommandControlOrvelEx::GetBacklightLevel(CDisplayDevice* device, int* level)
{
    // The byte is the level itself, with no map in between, so an acknowledgement reads as level
    // 0.
    return GetPlainByte(device, level, kBinaryGetBacklightLevel, &COrvelDisplayDevice::GetBackLight);
}

int CDisplayCommandControlOrvelEx::SetBacklightLevel(CDisplayDevice* device, int level)
{
    // Split into two callables, one that fills the record and one that files the value in the
    // device; the plain setters below have the same shape.
    return RunOrvelSetter(
        device, [=](uint8_t id, _CommandInfo& record) { return OrvelBuildBacklightFrame(id, level, record); },
        [=](COrvelDisplayDevice& d) { d.SetBackLight(level); });
}

int CDisplayCommandControlOrvelEx::VideoAlignment(CDisplayDevice* device)
{
    // Nothing is filed in the device for this command, hence the empty second callable.
    return RunOrvelSetter(
        device,
        [](uint8_t id, _CommandInfo& record) {
            return OrvelBuildValuesFrame(id, kBinaryVideoAlignment, {0x40, 0x00}, 255, record);
        },
        [](COrvelDisplayDevice&) {});
}

// --- position, format, sound, locks, initial input -----------------------------------------

int CDisplayCommandControlOrvelEx::GetHPosition(CDisplayDevice* device, int* position)
{
    return GetPlainByte(device, position, kBinaryGetHPosition, &COrvelDisplayDevice::GetHPosition);
}

int CDisplayCommandControlOrvelEx::SetHPosition(CDisplayDevice* device, int position)
{
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            // AppendOtherCommands passes the same limit of 100 for this command, so a change of
            // range has to be made in both places.
            return OrvelBuildValuesFrame(id, kBinarySetHPosition, {position}, 100, record);
        },
        [=](COrvelDisplayDevice& d) { d.SetHPosition(position); });
}

int CDisplayCommandControlOrvelEx::GetVPosition(CDisplayDevice* device, int* position)
{
    return GetPlainByte(device, position, kBinaryGetVPosition, &COrvelDisplayDevice::GetVPosition);
}

int CDisplayCommandControlOrvelEx::SetVPosition(CDisplayDevice* device, int position)
{
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            // The limit of 100 is shared with the vertical position record in AppendOtherCommands.
            return OrvelBuildValuesFrame(id, kBinarySetVPosition, {position}, 100, record);
        },
        [=](COrvelDisplayDevice& d) { d.SetVPosition(position); });
}

int CDisplayCommandControlOrvelEx::GetPictureFormat(CDisplayDevice* device, uint8_t* aspect)
{
    return RunOrvelGetter(
        device, aspect != nullptr, kBinaryGetPictureFormat,
        [=](COrvelDisplayDevice& d) { return CopyCached(d.GetZoomMode(), aspect); },
        [=](const OrvelReply& reply) {
            if (const int bad = OrvelNeed(reply, 1))
                return bad;
            // An acknowledgement is looked up as byte 0, not taken as code 0, so whether it
            // succeeds depends on the map having an entry for 0.
            const std::optional<int> code = AspectFromByte(reply.isData ? reply.data[0] : 0);
            if (!code)
                return kCommandInvalidArgument;
            *aspect = static_cast<uint8_t>(*code);
            return 0;
        });
}

int CDisplayCommandControlOrvelEx::SetPictureFormat(CDisplayDevice* device, int aspect)
{
    // What is filed as the zoom mode is the program's code, not the frame's byte; the cached
    // answer of GetPictureFormat and the batches both read it back in that form.
    return RunOrvelSetter(
        device, [=](uint8_t id, _CommandInfo& record) { return OrvelBuildAspectFrame(id, aspect, record); },
        [=](COrvelDisplayDevice& d) { d.SetZoomMode(aspect); });
}

int CDisplayCommandControlOrvelEx::GetVolume(CDisplayDevice* device, int* volume)
{
    return GetPlainByte(device, volume, kBinaryGetVolume, &COrvelDisplayDevice::GetVolume);
}

int CDisplayCommandControlOrvelEx::SetVolume(CDisplayDevice* device, int volume)
{
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            // Again the limit has its counterpart in AppendOtherCommands.
            return OrvelBuildValuesFrame(id, kBinarySetVolume, {volume}, 100, record);
        },
        [=](COrvelDisplayDevice& d) { d.SetVolume(volume); });
}

int CDisplayCommandControlOrvelEx::GetAudioParameters(CDisplayDevice* device, int* treble, int* bass)
{
    // AppendOtherCommands also calls this to fill a target that lacks one of the two values, and
    // then files both.
    return RunOrvelGetter(
        device, treble != nullptr && bass != nullptr, kBinaryGetAudioParameters,
        [=](COrvelDisplayDevice& d) { return CopyCachedPair(d.GetTreble(), d.GetBass(), treble, bass); },
        [=](const OrvelReply& reply) { return DecodeTwoBytes(reply, treble, bass);         });
}

int CDisplayCommandControlOrvelEx::SetAudioParameters(CDisplayDevice* device, int treble, int bass)
{
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            // Treble and bass travel in one frame, so changing one means sending the other along;
            // the caller has to supply both.
            return OrvelBuildValuesFrame(id, kBinarySetAudioParameters, {treble, bass}, 100, record);
        },
        [=](COrvelDisplayDevice& d) {
            d.SetTreble(treble);
            d.SetBass(bass);
        });
}

int CDisplayCommandControlOrvelEx::GetUserInputControl(CDisplayDevice* device, int* remoteControlLock,
                                                       int* consoleButtonLock)
{
    return RunOrvelGetter(
        device, remoteControlLock != nullptr && consoleButtonLock != nullptr, kBinaryGetUserInputControl,
        [=](COrvelDisplayDevice& d) {
            return CopyCachedPair(d.GetRemoteControlLock(), d.GetConsoleButtonLock(), remoteControlLock,
                                  consoleButtonLock);
        },
        [=](const OrvelReply& reply) {
            if (const int bad = OrvelNeed(reply, 1))
                return bad;
            // An acknowledgement counts as byte 0, which reads as both locks on.
            const uint8_t lockByte = reply.isData ? reply.data[0] : 0;
            // A clear bit means locked: byte 2 gives a remote lock of 1 and a button lock of 0. A
            // byte above 3 leaves both outputs as the caller set them and still returns 0, so they
            // should be initialised, as the batch code does.
            if (lockByte <= 3) {
                *remoteControlLock = (lockByte & 0x01) != 0 ? 0 : 1;
                *consoleButtonLock = (lockByte & 0x02) != 0 ? 0 : 1;
            }
            return 0;
        });
}

int CDisplayCommandControlOrvelEx::SetUserInputControl(CDisplayDevice* device, int remoteControlLock,
                                                       int consoleButtonLock)
{
    // The reverse of the decoding in GetUserInputControl: a non-zero lock clears its bit. Remote
    // locked with buttons free gives 0 | 2 = 2, and neither locked gives 1 | 2 = 3.
    const int lockByte = (remoteControlLock != 0 ? 0 : 1) | (consoleButtonLock != 0 ? 0 : 2);
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            return OrvelBuildValuesFrame(id, kBinarySetUserInputControl, {lockByte}, 3, record);
        },
        [=](COrvelDisplayDevice& d) {
            // The arguments are filed as given, not the inverted bits of the frame.
            d.SetRemoteControlLock(remoteControlLock);
            d.SetConsoleButtonLock(consoleButtonLock);
        });
}

int CDisplayCommandControlOrvelEx::GetInitialInput(CDisplayDevice* device, int* initialInput)
{
    return GetPlainByte(device, initialInput, kBinaryGetInitialInput, &COrvelDisplayDevice::GetInitialInput);
}

int CDisplayCommandControlOrvelEx::SetInitialInput(CDisplayDevice* device, int initialInput)
{
    // Checked ahead of the range, so a null device gives E_POINTER even when the input is out of
    // range as well.
    if (device == nullptr)
        return E_POINTER;
    // Refused before RunOrvelSetter is entered, so a value outside 0 to 5 is neither sent nor
    // filed in the device.
    if (initialInput < 0 || initialInput > 5)
        return E_INVALIDARG;
    return RunOrvelSetter(
        device,
        [=](uint8_t id, _CommandInfo& record) {
            return OrvelBuildValuesFrame(id, kBinarySetInitialInput, {initialInput}, 5, record);
        },
        [=](COrvelDisplayDevice& d) { d.SetInitialInput(initialInput); });
}

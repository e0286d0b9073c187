/*
 * Lets calibration code drive displays of either generation through one set of calls. Typed
 * operations pass through Forward to a command control: Orvel() for those of the first generation,
 * Pellar() for those of the other models, and Current() for those both offer, chosen by the model.
 * SendCommand, LogCommandResult and AddressCommand work on raw request bytes instead, which
 * FillRecord packs into a command record. A forwarded operation without a control or device gives
 * E_NOTIMPL, whereas the null arguments tested here give E_POINTER.
 */
#include "model/command/calibrationdisplayportadapter.h"

#include <algorithm>
#include <cstring>

#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "model/command/displaycommandcontrolorvelex.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/command/displaycommandmanager.h"
#include "model/command/orvelcommandsupport.h"
#include "model/displaydevice.h"
#include "platform/hresult.h"

namespace {

// Packs raw bytes into a freshly prepared record. A request longer than the record's buffer is cut
// to fit, and requestLength holds the number of bytes really copied, so later steps must go by it
// and not by the vector's size.
void FillRecord(_CommandInfo& record, const std::vector<uint8_t>& request, int result)
{
    PrepareCommandInfo(record);
    const size_t length = std::min(request.size(), record.request.size());
    std::memcpy(record.request.data(), request.data(), length);
    record.requestLength = static_cast<int>(length);
    record.result = result;
}

// Every operation goes to the generation's command control; without one (or a device) it is not
// available.
template <typename Control, typename Call>
int Forward(Control* control, CDisplayDevice* device, Call call)
{
    // Control is a template parameter so that the generic lambdas receive the concrete type and
    // can reach methods the common base may lack. Both pointers are tested first, so the lambdas
    // can use them freely; the control's result comes back unchanged, positive ones included.
    return control != nullptr && device != nullptr ? call(*control) : E_NOTIMPL;
}

}  // namespace

CDisplayCommandControlOrvelEx* CCalibrationDisplayPortAdapter::Orvel() const
{
    // A control set on the adapter wins over the shared one. The cast yields null when the shared
    // control is of another type, which Forward then reports as E_NOTIMPL.
    return m_orvel ? m_orvel : dynamic_cast<CDisplayCommandControlOrvelEx*>(GetOrvelCommandControl());
}

CDisplayCommandControlPellarEx* CCalibrationDisplayPortAdapter::Pellar() const
{
    return m_pellar ? m_pellar : dynamic_cast<CDisplayCommandControlPellarEx*>(GetPellarCommandControl());
}

CDisplayCommandControl* CCalibrationDisplayPortAdapter::Current() const
{
    // The casts give both branches the common base type, which the conditional operator needs. The
    // model is asked on each call, so a change of model takes effect at the next operation.
    return IsFirstGenerationModel() ? static_cast<CDisplayCommandControl*>(Orvel())
                                    : static_cast<CDisplayCommandControl*>(Pellar());
}

int CCalibrationDisplayPortAdapter::GetVideoParameters(CDisplayDevice* device, int* brightness, int* contrast,
                                                       int* sharpness, int* tint, int* colour)
{
    // Goes to the first generation's control whatever the current model is; on other models the
    // outcome depends on whether such a control can be found.
    return Forward(Orvel(), device, [&](auto& control) {
        return control.GetVideoParameters(device, brightness, contrast, sharpness, tint, colour);
    });
}

int CCalibrationDisplayPortAdapter::SetVideoParameters(CDisplayDevice* device, int brightness, int contrast,
                                                       int sharpness, int tint, int colour, int sendOption)
{
    return Forward(Orvel(), device, [&](auto& control) {
        return control.SetVideoParameters(device, brightness, contrast, sharpness, tint, colour, sendOption);
    });
}

int CCalibrationDisplayPortAdapter::SetVideoParameters2(CDisplayDevice* device, int colourTemperature, int gammaCode,
                                                        int blackLevel)
{
    return Forward(Orvel(), device, [&](auto& control) {
        return control.SetVideoParameters2(device, colourTemperature, gammaCode, blackLevel);
    });
}

int CCalibrationDisplayPortAdapter::SendColorTempRgb(CDisplayDevice* device, int colourTemperature,
                                                     const WhiteBalanceValues& gains, const WhiteBalanceValues& offsets)
{
    return Forward(Orvel(), device, [&](auto& control) {
        // ColorRecord has a leading element before red, green and blue, filled with 0 here;
        // GetColorTempRgb skips the same element when reading back.
        return control.SendColorTempRgb(device, colourTemperature, ColorRecord{0, gains.R, gains.G, gains.B},
                                        ColorRecord{0, offsets.R, offsets.G, offsets.B});
    });
}

int CCalibrationDisplayPortAdapter::SetGammaTable(CDisplayDevice* device, int gammaCode)
{
    return Forward(Orvel(), device, [&](auto& control) { return control.SetGammaTable(device, gammaCode); });
}

int CCalibrationDisplayPortAdapter::GetVideoParameters2(CDisplayDevice* device, int* colourTemperature, int* gammaCode,
                                                        int* blackLevel)
{
    return Forward(Orvel(), device, [&](auto& control) {
        return control.GetVideoParameters2(device, colourTemperature, gammaCode, blackLevel);
    });
}

int CCalibrationDisplayPortAdapter::SendGammaTableData(CDisplayDevice* device, uint16_t position, uint16_t count,
                                                       const uint16_t* values)
{
    return Forward(Orvel(), device,
                   [&](auto& control) { return control.SendGammaTableData(device, position, count, values); });
}

int CCalibrationDisplayPortAdapter::GetColorTempRgb(CDisplayDevice* device, WhiteBalanceValues* gains,
                                                    WhiteBalanceValues* offsets)
{
    // Checked ahead of the device, so null outputs give E_POINTER even where the operation would
    // be E_NOTIMPL.
    if (gains == nullptr || offsets == nullptr)
        return E_POINTER;
    // Local records keep the caller's values untouched when the query fails; both outputs are
    // filled together after success.
    ColorRecord g{};
    ColorRecord o{};
    const int result = Forward(Orvel(), device, [&](auto& control) { return control.GetColorTempRgb(device, &g, &o); });
    if (result < 0)
        return result;
    *gains = {0, g[1], g[2], g[3]};
    *offsets = {0, o[1], o[2], o[3]};
    return 0;
}

int CCalibrationDisplayPortAdapter::PutBackVideoParameters2(CDisplayDevice* device, int colourTemperature,
                                                            int gammaByte, int blackLevel)
{
    return Forward(Orvel(), device, [&](auto& control) {
        return control.SetVideoParameters2ShownGamma(device, colourTemperature, gammaByte, blackLevel);
    });
}

int CCalibrationDisplayPortAdapter::StartCalibration(CDisplayDevice* device)
{
    return Forward(Current(), device, [&](auto& control) { return control.StartCalibration(device); });
}

int CCalibrationDisplayPortAdapter::EndCalibration(CDisplayDevice* device)
{
    return Forward(Current(), device, [&](auto& control) { return control.EndCalibration(device); });
}

int CCalibrationDisplayPortAdapter::SendCommand(CDisplayDevice* device, const std::vector<uint8_t>& request)
{
    // Raw sending bypasses Forward, so the device has to be tested here, before it is dereferenced
    // for first-generation models.
    if (!device) return E_POINTER;
    _CommandInfo record;
    FillRecord(record, request, 0);
    if (IsFirstGenerationModel()) return SendOrvelRecord(record, *device, 0);
    // Set after FillRecord, because that prepares the record afresh; the length given is the full
    // frame capacity.
    record.replyLength = kCommandFrameCapacity;
    const int result = GetDisplayCommandManager().SendCommand(&record, device, true);
    // Positive results are folded into 0, so callers see either a negative error or plain success;
    // the first-generation path above returns its result as it comes.
    return result < 0 ? result : 0;
}

void CCalibrationDisplayPortAdapter::LogCommandResult(CDisplayDevice* device, const std::vector<uint8_t>& request,
                                                      int result)
{
    // Logging has no result to return, so a null device simply ends it.
    if (!device) return;
    _CommandInfo record;
    FillRecord(record, request, result);
    if (IsFirstGenerationModel())
        LogOrvelFailure(*device, record);
    else
        theMessageManager.LogCommandResult(device->GetSerialNumber(), record);
}

int CCalibrationDisplayPortAdapter::SetBackLight(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetBackLight(device, value); });
}

int CCalibrationDisplayPortAdapter::SetPattern(CDisplayDevice* device, int on, int r, int g, int b)
{
    // The flag becomes a bool here, so 2 or -1 switches the pattern on just as 1 does.
    return Forward(Pellar(), device, [&](auto& control) { return control.SetPattern(device, on != 0, r, g, b); });
}

int CCalibrationDisplayPortAdapter::SetGamma(CDisplayDevice* device, int gammaCode)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetGamma(device, gammaCode); });
}

int CCalibrationDisplayPortAdapter::SetColorTemperature(CDisplayDevice* device, int colourTemperature)
{
    return Forward(Pellar(), device,
                   [&](auto& control) { return control.SetColorTemperature(device, colourTemperature); });
}

int CCalibrationDisplayPortAdapter::SetRedDrive(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetRedDrive(device, value); });
}

int CCalibrationDisplayPortAdapter::SetGreenDrive(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetGreenDrive(device, value); });
}

int CCalibrationDisplayPortAdapter::SetBlueDrive(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetBlueDrive(device, value); });
}

int CCalibrationDisplayPortAdapter::SetRedCutoff(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetRedCutoff(device, value); });
}

int CCalibrationDisplayPortAdapter::SetGreenCutoff(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetGreenCutoff(device, value); });
}

int CCalibrationDisplayPortAdapter::SetBlueCutoff(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetBlueCutoff(device, value); });
}

int CCalibrationDisplayPortAdapter::GetWhiteBalance(CDisplayDevice* device, WhiteBalanceValues* drives,
                                                    WhiteBalanceValues* cutoffs)
{
    if (drives == nullptr || cutoffs == nullptr)
        return E_POINTER;
    return Forward(Pellar(), device, [&](auto& control) {
        // The two arrays run in step: question i fills value i, so a change to one order needs the
        // same change in the other.
        int* values[6] = {&drives->R, &drives->G, &drives->B, &cutoffs->R, &cutoffs->G, &cutoffs->B};
        int (CDisplayCommandControlPellarEx::*questions[6])(CDisplayDevice*, int*) = {
            &CDisplayCommandControlPellarEx::GetRedDrive,   &CDisplayCommandControlPellarEx::GetGreenDrive,
            &CDisplayCommandControlPellarEx::GetBlueDrive,  &CDisplayCommandControlPellarEx::GetRedCutoff,
            &CDisplayCommandControlPellarEx::GetGreenCutoff, &CDisplayCommandControlPellarEx::GetBlueCutoff};
        for (int i = 0; i < 6; ++i) {
            // Stops at the first failure and returns its code. Values answered earlier have then
            // already been written: if the fourth question fails, the three drives are set while
            // the cutoffs are incomplete. Unlike with GetColorTempRgb, the caller must therefore
            // disregard both structures on error.
            if (const int result = (control.*questions[i])(device, values[i]); result < 0)
                return result;
        }
        // Positive results of single questions are dropped, so success is 0.
        return 0;
    });
}

int CCalibrationDisplayPortAdapter::SetQXRBeginEnd(CDisplayDevice* device, int begin)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetQXRBeginEnd(device, begin); });
}

int CCalibrationDisplayPortAdapter::SuspendDisturbingFeatures(CDisplayDevice* device, int* switched)
{
    // The adapter keeps no record of what was suspended; RestoreDisturbingFeatures passes just the
    // device, so undoing rests on the control.
    return Forward(Pellar(), device,
                   [&](auto& control) { return control.SuspendDisturbingFeatures(device, switched); });
}

bool CCalibrationDisplayPortAdapter::AskShownBeforeMeasurement(CDisplayDevice* device)
{
    // Forward does not fit here, since its E_NOTIMPL would convert to true; a missing control has
    // to read as false.
    CDisplayCommandControlPellarEx* pellar = Pellar();
    return pellar != nullptr && pellar->AskShownBeforeMeasurement(device);
}

int CCalibrationDisplayPortAdapter::RestoreDisturbingFeatures(CDisplayDevice* device)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.RestoreDisturbingFeatures(device); });
}

int CCalibrationDisplayPortAdapter::SetTestPattern(CDisplayDevice* device, int on, int pattern, float level)
{
    // Offered by both generations, so the model decides which control receives the request.
    return Forward(Current(), device,
                   [&](auto& control) { return control.SetTestPattern(device, on, pattern, level); });
}

int CCalibrationDisplayPortAdapter::GetPictureMode(CDisplayDevice* device, int* pictureMode)
{
    return Forward(Current(), device, [&](auto& control) { return control.GetPictureMode(device, pictureMode); });
}

int CCalibrationDisplayPortAdapter::SetPictureMode(CDisplayDevice* device, int pictureMode)
{
    return Forward(Current(), device, [&](auto& control) { return control.SetPictureMode(device, pictureMode); });
}

int CCalibrationDisplayPortAdapter::SetInput(CDisplayDevice* device, int inputCode, int readBack)
{
    return Forward(Current(), device,
                   [&](auto& control) { return control.SetInput(device, inputCode, readBack != 0); });
}

int CCalibrationDisplayPortAdapter::GetGamma(CDisplayDevice* device, int* gammaCode)
{
    // Goes to the Pellar control alone, while GetColorTemperature below follows the model;
    // first-generation gamma comes from GetVideoParameters2.
    return Forward(Pellar(), device, [&](auto& control) { return control.GetGamma(device, gammaCode); });
}

int CCalibrationDisplayPortAdapter::GetColorTemperature(CDisplayDevice* device, int* colourTemperature)
{
    return Forward(Current(), device,
                   [&](auto& control) { return control.GetColorTemperature(device, colourTemperature); });
}

int CCalibrationDisplayPortAdapter::SetLocalDimming(CDisplayDevice* device, int on)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetLocalDimming(device, on); });
}

int CCalibrationDisplayPortAdapter::GetLocalDimming(CDisplayDevice* device, int* on)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.GetLocalDimming(device, on); });
}

int CCalibrationDisplayPortAdapter::SetOnScreenDisplay(CDisplayDevice* device, int value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.SetOnScreenDisplay(device, value); });
}

int CCalibrationDisplayPortAdapter::GetBackLight(CDisplayDevice* device, int* value)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.GetBackLight(device, value); });
}

int CCalibrationDisplayPortAdapter::ClearOnScreenDisplay(CDisplayDevice* device)
{
    return Forward(Pellar(), device, [&](auto& control) { return control.ClearOnScreenDisplay(device); });
}

int CCalibrationDisplayPortAdapter::AddressCommand(CDisplayDevice* device, std::vector<uint8_t>& request)
{
    // First-generation requests are not changed here, so the bytes stay as given and the call
    // counts as success.
    if (IsFirstGenerationModel()) return 0;
    _CommandInfo record;
    FillRecord(record, request, 0);
    // A static call on the class, so no control instance has to exist, unlike for the forwarded
    // operations.
    const int result = CDisplayCommandControlPellar::AddressCommand(device, record);
    if (result < 0) return result;
    // The record may come back with another length, so the vector is rebuilt from requestLength
    // bytes; on an error above it keeps its old content.
    request.assign(record.request.begin(), record.request.begin() + record.requestLength);
    return 0;
}

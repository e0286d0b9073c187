#include "model/displaydeviceserializer.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "model/displaydevice.h"
#include "model/displaydeviceserializerorvel.h"
#include "model/displaydeviceserializerpellar.h"
#include "model/displayinfovalues.h"
#include "model/modelcodetable.h"
#include "model/pellardisplaydevice.h"

#include <cerrno>
#include <cstring>
#include <memory>

CDisplayDeviceSerializer::CDisplayDeviceSerializer() = default;

CDisplayDeviceSerializer::~CDisplayDeviceSerializer() = default;

int CDisplayDeviceSerializer::WritePictureAdjustment(const PictureAdjustment*) { return 0; }
int CDisplayDeviceSerializer::WriteOther(CDisplayDevice*) { return 0; }
int CDisplayDeviceSerializer::WriteTiling(const PictureAdjustment*) { return 0; }
int CDisplayDeviceSerializer::WriteColorMatching(CDisplayDevice*) { return 0; }

void CDisplayDeviceSerializer::WriteKnownInt(const char* key, const std::optional<int>& value)
{
    if (value)
        WriteInt(key, *value);
}

void CDisplayDeviceSerializer::WriteOnOff(const char* key, const std::optional<int>& value)
{
    if (value)
        WriteText(key, *value != 0 ? "ON" : "OFF");
}

void CDisplayDeviceSerializer::WriteEnableDisable(const char* key, const std::optional<int>& value)
{
    if (value)
        WriteText(key, *value != 0 ? "Enable" : "Disable");
}

int CDisplayDeviceSerializer::WriteVideoInput(int inputCode)
{
    WriteText("VideoInput", GetInputText(inputCode));
    return 0;
}

int CDisplayDeviceSerializer::WritePictureMode(int pictureModeCode)
{
    WriteText("PictureMode", GetPictureModeText(pictureModeCode));
    return 0;
}

int CDisplayDeviceSerializer::WriteColorTemperature(int colorTemperatureCode)
{
    WriteText("ColorTemperature", GetColorTemperatureText(colorTemperatureCode));
    return 0;
}

int CDisplayDeviceSerializer::WriteGammaSelection(int gammaCode)
{
    WriteText("GammaSelection", GetGammaText(gammaCode));
    return 0;
}

int CDisplayDeviceSerializer::WriteHeader(const std::vector<CDisplayDevice*>& devices)
{
    if (!IsOpen() || devices.empty())
        return E_ACCESSDENIED;
    if (devices.front() != nullptr) {
        BeginSection("FileInfo");
        WriteText("Version", "1.0");
        WriteText("StringCode", "UTF-8");
        WriteText("FileType", IsFirstGenerationModel() ? "DisplayInformationOrvel" : "DisplayInformationPellar");
        EndSection("FileInfo");
    }
    BeginSection("DisplayInfos");
    for (CDisplayDevice* device : devices)
        WriteDisplayInfo(device);
    EndSection("DisplayInfos");
    return 0;
}

int CDisplayDeviceSerializer::WriteDisplayInfo(CDisplayDevice* device)
{
    if (device == nullptr)
        return E_POINTER;
    const auto lock = device->Lock();
    const int modelType = ModelType;
    auto* pellar = dynamic_cast<CPellarDisplayDevice*>(device);

    BeginSection("DisplayInfo");
    WriteText("ModelType", GetModelCode(device->GetModelType()));
    if (const auto name = device->GetDisplayName())
        WriteString("DisplayName", *name);
    if (const auto modelName = device->GetModelName())
        WriteString("ModelName", *modelName);
    if (const auto version = device->GetVersion())
        WriteString("Version", *version);
    if (const auto serialCode = device->GetSerialCode())
        WriteString("SerialCode", *serialCode);
    if (const auto frequency = device->GetHorizontalFrequency())
        WriteDouble("Horizontal_Frequency", *frequency);
    if (const auto frequency = device->GetVerticalFrequency())
        WriteDouble("Vertical_Frequency", *frequency);
    WriteKnownInt("AccumulatedTime", device->GetAccumulatedTime());
    if (const ConnectionSettings* lan = device->IsLan() ? device->GetLanSettings() : nullptr) {
        WriteString("IPAddress", std::string(lan->address, strnlen(lan->address, sizeof(lan->address))));
        WriteInt("PortNumber", lan->port);
    }
    WriteKnownInt("DisplayID", device->GetDisplayId());
    if (const SerialPortSettings* serial = device->IsSerial() ? device->GetSerialSettings() : nullptr)
        WriteInt("ComPortNumber", serial->portNumber);

    if (ModelHasDisplayOrientation()) {
        if (const auto tiling = device->GetTilingInfo()) {
            BeginSection("DisplayOrientation");
            WriteText("DisplayOrientation", tiling->orientation != 0 ? "Portrait" : "Landscape");
            EndSection("DisplayOrientation");
        }
    }
    WriteColorMatching(device);
    if (pellar != nullptr && ModelHasBeamtag()) {
        if (const auto beamtag = pellar->GetBeamtagFunction()) {
            BeginSection("BeamtagFunction");
            WriteInt("Beamtag Function", *beamtag);
            EndSection("BeamtagFunction");
        }
    }
    if (pellar != nullptr && modelType >= 23 && modelType <= 27) {
        if (const auto sensor = pellar->GetAmbientLightSensor()) {
            BeginSection("AmbientLightSensor");
            WriteInt("Ambient Light Sensor", *sensor);
            EndSection("AmbientLightSensor");
        }
    }
    if (pellar != nullptr && !IsFirstGenerationModel()) {
        if (const auto osd = pellar->GetOnScreenDisplay()) {
            BeginSection("OSD");
            if (*osd >= 0 && *osd <= 2)
                WriteInt("OSDONOFF", *osd);
            EndSection("OSD");
        }
    }

    BeginSection("PictureAdjustments");
    if (device->GetCurrentInput() != nullptr) {
        const int count = device->GetInputCount();
        for (int index = 0; index < count; ++index)
            WritePictureAdjustment(device->GetInputAt(index));
    }
    EndSection("PictureAdjustments");
    m_writtenColorTemperatures.clear();
    WriteOther(device);
    EndSection("DisplayInfo");
    return 0;
}

namespace {

HRESULT MapCloseResult(HRESULT closed, int systemError)
{
    if (closed == E_ACCESSDENIED)
        return E_DSI_WRITE_ACCESS_DENIED;
    if (systemError == ENOSPC)
        return E_DSI_WRITE_DISK_FULL;
    return E_DSI_WRITE_FAILED;
}

}  // namespace

int SaveDisplayInformationFile(const std::string& path, const std::vector<CDisplayDevice*>& devices)
{
    std::unique_ptr<CDisplayDeviceSerializer> writer;
    if (IsFirstGenerationModel())
        writer = std::make_unique<CDisplayDeviceSerializerOrvel>();
    else
        writer = std::make_unique<CDisplayDeviceSerializerPellar>();
    // Checked before the target is touched: an empty list must not replace a saved wall.
    if (devices.empty())
        return E_ACCESSDENIED;
    const HRESULT opened = writer->Open(path, false);
    if (Failed(opened))
        return opened;
    writer->WriteHeader(devices);
    const HRESULT closed = writer->Close();
    return Failed(closed) ? MapCloseResult(closed, writer->LastError()) : S_OK;
}

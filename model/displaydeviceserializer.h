#pragma once
// Writer of the display-information file (.dsi): the settings of a set of displays, saved to be
// loaded back onto displays of the same model type. This class writes the parts common to both
// generations; COrvel/CPellar writers add the generation's sections.

#include "app/serializer.h"

#include <optional>
#include <string>
#include <vector>

class CDisplayDevice;
struct PictureAdjustment;

// Results of saving and loading besides the common HRESULTs.
inline constexpr HRESULT E_DSI_WRITE_FAILED = MakeHresult(0x80000100u);
inline constexpr HRESULT E_DSI_WRITE_ACCESS_DENIED = MakeHresult(0x80000101u);
inline constexpr HRESULT E_DSI_WRITE_DISK_FULL = MakeHresult(0x80000102u);
inline constexpr HRESULT E_DSI_WRONG_DEVICE_CLASS = MakeHresult(0x80000200u);
inline constexpr HRESULT E_DSI_READ_EXCEPTION = MakeHresult(0x80000201u);

class CDisplayDeviceSerializer : public CSerializer {
public:
    CDisplayDeviceSerializer();
    ~CDisplayDeviceSerializer() override;

    virtual int WritePictureAdjustment(const PictureAdjustment* record);
    virtual int WriteOther(CDisplayDevice* device);
    virtual int WriteTiling(const PictureAdjustment* record);
    virtual int WriteColorMatching(CDisplayDevice* device);

    // [FileInfo] and [DisplayInfos]; E_ACCESSDENIED when no file is open or the list is empty.
    int WriteHeader(const std::vector<CDisplayDevice*>& devices);
    // One [DisplayInfo]; E_POINTER for a null device.
    int WriteDisplayInfo(CDisplayDevice* device);

    // Each writes its key when the code has a text.
    int WriteVideoInput(int inputCode);
    int WritePictureMode(int pictureModeCode);
    int WriteColorTemperature(int colorTemperatureCode);
    int WriteGammaSelection(int gammaCode);

protected:
    // Key written only when the value is known.
    void WriteKnownInt(const char* key, const std::optional<int>& value);
    void WriteOnOff(const char* key, const std::optional<int>& value);  // non-zero "ON", else "OFF"
    void WriteEnableDisable(const char* key, const std::optional<int>& value);

    // Colour temperatures whose white balance the device in hand has already written.
    std::vector<int> m_writtenColorTemperatures;
};

// Writes the file for the devices in list order with the writer of the current model type's
// generation. The list is checked before the target is touched, and the file is written to a
// temporary file that replaces the target only when complete, so an empty list or a failed write
// leaves an existing file as it was. 0 on success; E_ACCESSDENIED for an empty list or a file that
// cannot be opened; E_DSI_WRITE_ACCESS_DENIED when the target may not be replaced; any other
// failure while writing or replacing gives E_DSI_WRITE_FAILED (a full disk included, which the
// sectioned text file does not yet tell apart from other write errors).
int SaveDisplayInformationFile(const std::string& path, const std::vector<CDisplayDevice*>& devices);

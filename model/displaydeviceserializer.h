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

// A key of a device's entry that the device held no value for: the labels of the sections it
// belongs in (as CSerializer::SectionLabel gives them, outermost first) and its name. An empty key
// stands for a whole section the entry lacks, the last of the labels.
struct UnfilledKey {
    std::vector<std::string> sections;
    std::string key;
    // The device holds a value for it that the file has no name for (a gamma the program does
    // not list): read, yet not in the entry.
    bool unlisted = false;

    bool operator==(const UnfilledKey&) const = default;
};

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

    // Which inputs an entry must hold whole, each with every picture mode: every input of the
    // model, or only the current one (the other inputs a device holds are written as held).
    bool everyInputRequired = false;
    // Whether every input the device holds must be whole too, besides those above.
    bool heldInputsRequired = false;
    // For each entry written, in device order, the keys of the model's entry its device held no
    // value for: an entry that lacks none brings the display back whole.
    const std::vector<std::vector<UnfilledKey>>& Unfilled() const { return m_unfilled; }
    // The keys the writer found unfilled, wherever the entry had to be whole or not: with the keys
    // it wrote, the keys it knows for the devices written.
    const std::vector<std::string>& UnfilledKeyNames() const { return m_keysNamed; }

protected:
    // Records a key of the entry at the writer's place that the device holds no value for; only
    // where the entry must be whole (see everyInputRequired).
    void ReportUnfilled(const char* key);
    // The same for a key whose value the device holds but the file has no name for.
    void ReportUnlisted(const char* key);
    // Names a key the writer writes for the model only when the device holds a value, without
    // reporting it unfilled: a reader that finds it in an entry knows it as a key of the entry.
    void NameKey(const char* key);
    // A whole section the entry lacks (sections ends with its label), or a key of that place.
    void ReportUnfilledSection(std::vector<std::string> sections, const char* key = "");
    // Runs write without reporting the keys it leaves unfilled: keys the model's entry does not
    // hold, written only when a display reports them anyway.
    template <class Write>
    void WithoutReporting(Write&& write)
    {
        const bool checking = m_checking;
        m_checking = false;
        write();
        m_checking = checking;
    }

    // Key written only when the value is known.
    void WriteKnownInt(const char* key, const std::optional<int>& value);
    void WriteOnOff(const char* key, const std::optional<int>& value);  // non-zero "ON", else "OFF"
    void WriteEnableDisable(const char* key, const std::optional<int>& value);

    // Whether the device in hand holds its tiling as read from the display: an input without
    // tiling values then has no tiling, rather than tiling not read.
    bool m_tilingRead = false;
    // The input the device in hand shows (-1: none known).
    int m_currentInputCode = -1;
    // Whether a read left the display of the device in hand on a colour temperature it chose
    // (the display refused the switch back): no picture mode's colour temperature read in it is
    // the display's own.
    bool m_colorTemperatureLeft = false;
    // Colour temperatures whose white balance the device in hand has already written.
    std::vector<int> m_writtenColorTemperatures;

private:
    std::vector<std::vector<UnfilledKey>> m_unfilled;
    std::vector<std::string> m_keysNamed;
    bool m_checking = false;
    size_t m_entryDepth = 0;  // the sections open around the entry being written
};

// Writes the file for the devices in list order with the writer of the current model type's
// generation. The list is checked before the target is touched, and the file is written to a
// temporary file that replaces the target only when complete, so an empty list or a failed write
// leaves an existing file as it was. 0 on success; E_ACCESSDENIED for an empty list or a file that
// cannot be opened; E_DSI_WRITE_ACCESS_DENIED when the target may not be replaced; any other
// failure while writing or replacing gives E_DSI_WRITE_FAILED (a full disk included, which the
// sectioned text file does not yet tell apart from other write errors).
// When unfilled is given, the entries must hold every input of the model (everyInput) or the
// current one, and it receives for each device the keys its entry lacks (see UnfilledKey).
int SaveDisplayInformationFile(const std::string& path, const std::vector<CDisplayDevice*>& devices,
                               std::vector<std::vector<UnfilledKey>>* unfilled = nullptr, bool everyInput = false);

// The entry the writer of the current generation writes for a device, written into memory: its
// text, and the keys and sections it lacks for an entry that holds every input the device holds
// whole, as a save of those inputs names them. keysNamed receives the names of the keys it found unfilled anywhere.
std::string WriteEntryText(CDisplayDevice* device, std::vector<UnfilledKey>& unfilled,
                           std::vector<std::string>& keysNamed);

// An entry of a display ("[DisplayInfo]" to "[/DisplayInfo]" lines) completed from the entry an
// earlier file holds for the same display: each unfilled key or whole section the earlier entry
// holds at the same place is added, in the earlier entry's order among what the fresh entry holds.
// kept, when given, tells for each unfilled key whether the earlier entry gave it.
std::string KeepEarlierValues(const std::string& entry, const std::string& earlier,
                              const std::vector<UnfilledKey>& unfilled, std::vector<bool>* kept = nullptr);

// The keys and whole sections the earlier entry of a display holds that the fresh entry lacks, as
// KeepEarlierValues takes them: a section missing whole is named, not its keys. Places are matched
// by what they stand for (the input, picture mode, colour temperature), not by where they stand:
// a white balance (first generation: the tiling) is the display's, under whichever input the entry
// holds it. With inputs given, the earlier inputs not among them are outside what was read: only
// their display-wide sections count.
std::vector<UnfilledKey> HeldOnlyEarlier(const std::string& entry, const std::string& earlier,
                                        const std::vector<std::string>* inputs = nullptr);

// A section label as it stands for a place of an entry: a keyed section (input, picture mode,
// colour temperature, input-change mode) by its first value, any other by its name alone.
std::string MeaningLabel(const std::string& label);

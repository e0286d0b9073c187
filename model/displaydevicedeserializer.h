#pragma once
// Reader of the display-information file (.dsi): turns each [DisplayInfo] into a new free-standing
// device of the model code's class, filled through the device's own setters. Section names, keys
// and value texts are compared with letter case ignored; unknown lines, keys, sections and texts
// are skipped; a value that is not a number leaves its setting as it was. A line of an entry that
// is not a line of the format at all (CSerializer::IsReadableLine) is damage: it is skipped too,
// and the entry is marked, so that its settings are never taken for what the file held. This
// class reads the
// header, the identity keys and the sections common to both generations; the generation readers
// add [PictureAdjustment] and [Other].

#include "model/displaydeviceserializer.h"
#include "model/displayinfovalues.h"

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDisplayDevice;

class CDisplayDeviceDeserializer : public CDisplayDeviceSerializer {
public:
    CDisplayDeviceDeserializer();
    ~CDisplayDeviceDeserializer() override;

    virtual int ReadPictureAdjustment(CDisplayDevice* device);
    virtual int ReadOther(CDisplayDevice* device);

    // 0 when the end of the file was reached at the top level; E_ACCESSDENIED without an open
    // file; E_FAIL for a file that ends inside a section or a [DisplayInfo] without a known model
    // code; E_DSI_READ_EXCEPTION when reading raised an error, or when a line that cannot be read
    // leaves unknown which display an entry is for (a line of an entry's identity, before its
    // first section, or a line of [DisplayInfos] between entries, where an entry's opening line
    // may have stood); else a section reader's failure. Devices read before a failure stay in the
    // list.
    int Read();

    // Answered by the last reader of the generation-reader chain.
    int GetDeviceCount() const;
    CDisplayDevice* GetDevice(int index) const;  // null outside the list; the reader keeps it
    int GetFileGeneration() const;               // 0 unknown, 1 first, 2 second generation
    // Whether the entry of the device at index held a line that could not be read: what the
    // device holds is not all that the entry held. False outside the list.
    bool HasUnreadableLines(int index) const;

    void ClearDevices();
    // Takes ownership of the reader that did the reading, so that the queries answer from it.
    void SetGenerationReader(std::unique_ptr<CDisplayDeviceDeserializer> reader);

    int ReadFileInfo();
    int ReadDisplayInfos();
    int ReadDisplayInfo();
    int ReadDisplayOrientation(CDisplayDevice* device);
    int ReadColorMatching(CDisplayDevice* device);
    int ReadBeamtagFunction(CDisplayDevice* device);
    int ReadAmbientLightSensor(CDisplayDevice* device);
    int ReadOsd(CDisplayDevice* device);
    int ReadPictureAdjustments(CDisplayDevice* device);
    int ReadTiling(CDisplayDevice* device);

protected:
    using SectionHandler = std::function<HRESULT(std::string_view token)>;
    using ValueHandler = std::function<void(std::string_view key, const std::string& value)>;

    // Consumes the lines of the section just opened, up to and including its closing line.
    // onSection sees every other section token (opening or closing; the caller acts on the
    // openings it knows); a negative result of it ends the section with that result. onValue
    // sees every value line. A line that cannot be read reaches neither and is counted.
    // E_ACCESSDENIED without an open file, E_FAIL at the end of the file.
    HRESULT ReadSection(std::string_view name, const SectionHandler& onSection, const ValueHandler& onValue);

    static bool IsKey(std::string_view key, std::string_view name);
    static bool Opens(std::string_view token, std::string_view name);
    static HRESULT SkipSections(std::string_view token);
    static void SkipValues(std::string_view key, const std::string& value);

    // The values of a section's keys, one holder per key; the last value of a key wins and an
    // empty text counts as absent.
    template <size_t N>
    struct KeyHolders {
        explicit KeyHolders(const std::array<const char*, N>& keyNames) : keys(keyNames) {}

        void Take(std::string_view key, const std::string& value)
        {
            for (size_t index = 0; index < N; ++index) {
                if (IsKey(key, keys[index])) {
                    values[index] = value;
                    return;
                }
            }
        }
        const std::string& Text(size_t index) const { return values[index]; }
        // Nothing for an absent value or one that is not a number.
        std::optional<int> Number(size_t index) const { return ParseFileNumber(values[index]); }

        std::array<const char*, N> keys;
        std::array<std::string, N> values;
    };

    // A section whose subsections are all skipped and whose keys go to the holders.
    template <size_t N>
    HRESULT ReadKeys(std::string_view name, KeyHolders<N>& holders)
    {
        return ReadSection(name, SkipSections,
                           [&holders](std::string_view key, const std::string& value) { holders.Take(key, value); });
    }

private:
    const CDisplayDeviceDeserializer& LastReader() const;

    int m_fileGeneration = 0;
    std::vector<std::unique_ptr<CDisplayDevice>> m_devices;
    std::vector<bool> m_unreadableEntries;  // beside m_devices
    size_t m_unreadableLines = 0;           // counted by ReadSection
    std::unique_ptr<CDisplayDeviceDeserializer> m_generationReader;
};

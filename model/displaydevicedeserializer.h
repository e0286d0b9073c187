#pragma once
// Reader of the display-information file (.dsi): turns each [DisplayInfo] into a new free-standing
// device of the model code's class, filled through the device's own setters. Section names, keys
// and value texts are compared with letter case ignored; lines that are neither section nor value
// lines, unknown keys and texts are skipped, and so is an unknown section with all it holds; a
// value that is not a number leaves its setting as it was. An entry is marked incomplete when its
// device did not get all the entry held: a section line of it was lost or stands out of place,
// the device lacks a key or section the writer writes for it, a value line lost its closing quote,
// an entry's own line stands among its sections, or a value of a key the writer knows does not
// come back as the reader took it (the reader could not take it, took it as out of range, or
// filled the line from elsewhere). A lost closing line ends its section where the next section
// line shows it, so that a damaged entry never takes in the next one, and damage in one entry
// never refuses the others. This class reads the header, the identity keys and the sections common to both
// generations; the generation readers add [PictureAdjustment] and [Other].

#include "model/displaydeviceserializer.h"
#include "model/displayinfovalues.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CDisplayDevice;

// Why the reader did not give an entry's device all the entry held, in the file's words: an entry
// with anything here is marked incomplete, and one with nothing is whole.
struct EntryGaps {
    // Damage that is no key of the entry's sections.
    enum Damage : unsigned {
        kLines = 1u << 0,        // a section line lost or out of place, a value cut short, an own line among its sections
        kOpeningLine = 1u << 1,  // its opening line ("[DisplayInfo]") was lost
        kModelType = 1u << 2,    // its model code was lost, or is one the program does not know
        kAddress = 1u << 3,      // its address is none, or it holds none where other entries do
        kDisplayId = 1u << 4,    // likewise its display ID
    };
    unsigned damage = 0;
    // The keys and sections the entry lacks of what the writer writes for its display, or holds
    // with a value the reader did not take as written; named as the writer names what a save
    // lacks (UnfilledKey).
    std::vector<UnfilledKey> keys;

    bool Any() const { return damage != 0 || !keys.empty(); }
};

class CDisplayDeviceDeserializer : public CDisplayDeviceSerializer {
public:
    CDisplayDeviceDeserializer();
    ~CDisplayDeviceDeserializer() override;

    virtual int ReadPictureAdjustment(CDisplayDevice* device);
    virtual int ReadOther(CDisplayDevice* device);

    // 0 when the end of the file was reached at the top level; E_ACCESSDENIED without an open
    // file; E_FAIL for a file that ends inside a section, or whose entries name no model the
    // program knows; E_DSI_READ_EXCEPTION when reading raised an error; else a section reader's
    // failure. Devices read before a failure stay in the list. Damage never refuses the file: an
    // entry that lost its opening lines or its model code is read from what it still holds (as a
    // display of the wall's model type), marked, and told by its address or display ID; one that
    // tells no display is marked unplaced (IsUnplaced).
    int Read();

    // Answered by the last reader of the generation-reader chain.
    int GetDeviceCount() const;
    CDisplayDevice* GetDevice(int index) const;  // null outside the list; the reader keeps it
    int GetFileGeneration() const;               // 0 unknown, 1 first, 2 second generation
    // Whether the device at index did not get all that its entry held (see above). False outside
    // the list.
    bool IsIncomplete(int index) const;
    // Why the entry at index is marked incomplete; nothing for a whole entry, or outside the list.
    EntryGaps GetEntryGaps(int index) const;
    // Whether the entry at index does not tell which display it is for: it lacks the address (on an
    // RS-232C chain, the display ID) that other entries hold, or holds one that is none. Such an
    // entry is marked incomplete too. False outside the list.
    bool IsUnplaced(int index) const;

    void ClearDevices();
    // Takes ownership of the reader that did the reading, so that the queries answer from it.
    void SetGenerationReader(std::unique_ptr<CDisplayDeviceDeserializer> reader);

    int ReadFileInfo();
    int ReadDisplayInfos();
    // headless: the entry's opening line was lost, and its first line is the next to read.
    int ReadDisplayInfo(bool headless = false);
    // Whether the next line of the format (past blank lines, comments and noise) is one of an
    // entry's own lines; nothing is taken from the file.
    bool NextLineIsIdentity();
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
    // onSection sees every other opening token; a negative result of it ends the section with
    // that result, and a section it does not read is passed over whole. onValue sees every value
    // line. A section line of this section or of one around it ends the section early (its
    // closing line was lost) and is left to the section around it; so is a key of an entry's own
    // lines inside the entry's sections. Such lines, and closing lines of sections not open, are
    // counted as damage. E_ACCESSDENIED without an open file, E_FAIL at the end of the file.
    HRESULT ReadSection(std::string_view name, const SectionHandler& onSection, const ValueHandler& onValue);

    // While set, the value lines ReadSection counts for the entry go here instead, for the
    // section reader to count with CountEntryValues once it knows they are values of the entry.
    std::vector<std::string>* m_heldValueLines = nullptr;
    void CountEntryValues(const std::vector<std::string>& lines);
    // A value the entry's section readers cannot take: the entry did not give its device all it
    // held.
    void CountDamage() { ++m_damage; }
    // Whether the value line just given to a value handler lost its closing quote (was cut short).
    bool m_valueCut = false;

    // Reads an input section ([PictureAdjustment]) just opened, as ReadSection does, and counts
    // its value lines among the entry's unless it names no input and holds only a tiling.
    HRESULT ReadInputSection(const SectionHandler& onSection, const ValueHandler& onValue);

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
    bool IsOpenSection(std::string_view name) const;
    // What the device read from the entry just read lacks of all the entry held, as the writer
    // judges a save's entry: nothing when it is whole.
    std::vector<UnfilledKey> EntryLacks(CDisplayDevice* device) const;

    int m_fileGeneration = 0;
    std::vector<std::unique_ptr<CDisplayDevice>> m_devices;
    std::vector<EntryGaps> m_entryGaps;                     // beside m_devices
    // What an entry holds of the lines that tell its display.
    struct EntryIdentity {
        bool address = false;
        bool comPort = false;
        bool displayId = false;
        bool unplaced = false;  // it tells no display where others do
    };
    std::vector<EntryIdentity> m_entryIdentities;  // beside m_devices
    size_t m_damage = 0;                                    // section lines out of place, counted by ReadSection
    std::vector<std::string> m_readStack;                   // the sections being read, outermost first
    size_t m_entryDepth = 0;  // m_readStack's size inside the entry being read; 0 outside entries
    bool m_entryBody = false;  // the entry being read is past its own lines
    bool m_knownModelRead = false;  // an entry of the file names a model the program knows
    static constexpr size_t kNoLine = static_cast<size_t>(-1);
    // The first of an entry's own lines met at the entry's level after its first section, while no
    // section followed it yet (kNoLine: none).
    size_t m_strayLine = kNoLine;
    std::unordered_set<std::string> m_entryValues;  // the value lines in the entry's sections
    std::string m_valueLine;                             // room for one of them
    std::string m_place;  // the entry's sections open around the line being read, as compared
    // The places of the file's entries by number, which the compared lines hold.
    mutable std::unordered_map<std::string, uint32_t> m_places;
    uint32_t m_placeNumber = 0;     // m_place's number,
    bool m_placeNumbered = false;   // while this holds
    HRESULT m_valueFailure = S_OK;  // a failure of a value handler, ending its section
    std::unique_ptr<CDisplayDeviceDeserializer> m_generationReader;
};

#pragma once
// Saving a wall to its display-information file: the read of each display for the save and the
// file written afterwards. One rule for every key of a display's entry: where the fresh read did
// not give a key that the entry the file held for the same display (of the same model type)
// holds, the earlier value is kept, and the display is not reported as saved whole.

#include "model/displaydevicedeserializer.h"
#include "model/displaydeviceserializer.h"
#include "model/readfailure.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDisplayDevice;

// A save's read of a display that ran but did not end whole.
inline constexpr int kSaveReadNotWhole = 1;

// Reads what the device lacks of the inputs a save writes (every input, or the current one),
// switching the display through their picture modes as needed, and the multi-input setting on
// the models that have one. 1 when the read ran whole (see CCacheManager::ReadAllSettings); what
// it could not fill, the file's writer tells. Why a read came to nothing (what the display turned
// down, or how its link failed) is noted on the device, and SaveWallFile takes it from there.
int ReadDisplayForSave(CDisplayDevice* device, bool everyInput, const std::function<void(double)>& progress);

// How the read of a display for a save ended.
enum class SaveRead { NotRead, Whole, NotWhole };

// A display that a save did not save whole, and what became of the entry the file held for it.
struct WallSaveNote {
    // Kept: the earlier entry is of the display's model type and is kept (whole when nothing of
    // the display was read); Dropped: it was of another model type and is not in the file any
    // more; Left: of another model type, but the file was not written, so it is still there.
    // OtherUnit: the earlier entry was another unit's of the same model type (another serial
    // code), and the fresh entry replaces it.
    enum class Earlier { None, Kept, Dropped, Left, OtherUnit };
    size_t display = 0;  // its index in the list saved
    Earlier earlier = Earlier::None;
    bool read = false;                  // read with gaps: its fresh entry is in the file
    std::vector<UnfilledKey> kept;      // not given by the read; the earlier entry's value is kept
    std::vector<UnfilledKey> missing;   // not given by the read and not held before either
    // Read, but the display holds a value the file has no name for (a gamma the program does not
    // list): not in the file, nor the earlier entry's value, which is not the display's.
    std::vector<UnfilledKey> unlisted;
    // What the read left the display switched to, the display having refused to be put back
    // ("InputChangeMode=Normal"); the file keeps the value the display had before.
    std::vector<std::string> leftIn;
    // The same, the link to the display having failed before it was put back.
    std::vector<std::string> leftInLinkLost;
    // The same, the link having failed as the request putting it back went out: the display may
    // have taken that request.
    std::vector<std::string> leftInMaybe;
    // Not saved because its serial code could not be read, although the display answered: without
    // it the entry could not be told from another unit's. An earlier entry is kept as it was.
    bool serialCodeUnread = false;
    // Why it could not be read (None for a display read with gaps, or one whose serial code alone
    // was not read): what the display answered that ended its read, or how its connection failed.
    ReadFailure notReadBecause;
    // Why Load all would not load its entry in the file written whole (the file read back by Load
    // all's own reader); nothing when it would.
    EntryGaps entryGaps;
};

struct WallSaveResult {
    int result = 0;          // 0, or a write error of SaveDisplayInformationFile
    bool written = false;    // false: the file was left as it was (nothing read)
    size_t savedWhole = 0;   // displays whose entry is what the read gave, nothing missing
    std::vector<WallSaveNote> notSaved;
    // Displays whose place the file held for another unit of their model (a display replaced):
    // that entry is replaced by the display's own. The serial code the file held.
    struct OtherUnit {
        size_t display = 0;
        std::string serialCode;
    };
    std::vector<OtherUnit> otherUnits;
};

// The reader of the wall's generation, as Load all reads a display-information file.
std::unique_ptr<CDisplayDeviceDeserializer> MakeWallFileReader();

// Writes the displays read and, for each that was not (or whose read brought back nothing worth
// keeping: not its identity, or no input at all), the entry the file at path held for it;
// writes nothing when no display was read worth an entry. The entry of a display read is completed from its
// earlier entry wherever the read did not give a key that the earlier entry holds. The entries
// must hold every input (everyInput) or the current ones. An offline wall is what the program
// holds: it is written as held. The file a read wrote is read back as Load all reads it: a display
// whose entry that reader would not load whole is not saved whole (its note's entryGaps), so
// that no file a save calls saved is one its Load all refuses.
WallSaveResult SaveWallFile(const std::string& path, const std::vector<CDisplayDevice*>& displays,
                            const std::vector<SaveRead>& reads, bool everyInput);

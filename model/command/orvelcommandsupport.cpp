/*
 * Carries first-generation command records to the display and translates between program codes and
 * the bytes of their frames. A command operation takes its address byte and encoded values from
 * here, fills a record, passes it to SendOrvelRecord and, on failure, hands the same record to the
 * log. The translations keep no state of their own: the tiling functions work on the column count
 * they are given, and the code lookups search the maps of the model catalog. A value without a
 * translation comes back as an empty optional, 255 or zeros, depending on the function, so callers
 * must test for it.
 */
#include "model/command/orvelcommandsupport.h"

#include "model/command/displaycommandmanager.h"

#include "app/messagemanager.h"
#include "app/modelcatalog.h"
#include "model/displaydevice.h"

uint8_t OrvelDisplayIdByte(const CDisplayDevice& device)
{
    const std::optional<int> id = device.GetDisplayId();
    // The cast keeps the low eight bits only, so an ID of 256 would give 0, the same byte as no
    // ID.
    return id ? static_cast<uint8_t>(*id) : 0;
}

int SendOrvelRecord(_CommandInfo& record, CDisplayDevice& device, int refresh)
{
    record.serialNumber = device.GetSerialNumber();
    // Preset to the full buffer size before sending; afterwards the field is read as the length of
    // the reply.
    record.replyLength = kCommandFrameCapacity;
    // Through the command manager: it waits for a running batch, holds the transport and
    // reads video parameters 2 back after a video-parameters change when asked to.
    record.result = GetDisplayCommandManager().SendCommand(&record, &device, refresh != 0);
    // A length outside the buffer becomes 0, so code that walks the reply by this length stays
    // inside it. The result is left as it is.
    if (record.replyLength < 0 || record.replyLength > kCommandFrameCapacity)
        record.replyLength = 0;
    return record.result;
}

void LogOrvelFailure(const CDisplayDevice& device, const _CommandInfo& record)
{
    theMessageManager.LogCommandResult(device.GetSerialNumber(), record);
}

int InputCodeFromCurrentSource(uint8_t sourceByte)
{
    switch (sourceByte) {
    case 1: return 1;
    case 2: return 6;
    case 6: return 2;
    case 8: return 3;
    case 9: return 7;
    case 10: return 4;
    case 11: return 5;
    case 13: return 9;
    case 14: return 10;
    case 15: return 11;
    case 16: return 12;
    default: return 255;
    }
}

std::optional<int> InputCodeFromInputSourceBytes(uint8_t source, uint8_t variant)
{
    switch (source) {
    case 1:
        if (variant == 0)
            return 1;
        if (variant == 1)
            return 6;
        return std::nullopt;
    case 3: return 2;
    case 5:
        if (variant == 0)
            return 3;
        if (variant == 1)
            return 7;
        return std::nullopt;
    case 7:
        if (variant == 0)
            return 8;
        if (variant == 1)
            return 9;
        return std::nullopt;
    case 8:
        if (variant == 0)
            return 10;
        if (variant == 1)
            return 11;
        return std::nullopt;
    // Source 9 accepts every variant: 0 gives 4 and any other byte gives 5, where the other
    // sources with variants reject unknown ones.
    case 9: return variant == 0 ? 4 : 5;
    case 10:
        if (variant == 0)
            return 12;
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<uint8_t> EncodeTilingScale(int vDisplays, int hDisplays, int columns)
{
    // Scale 0 is what a display without a matrix reports, and it reads back as V = H = 0.
    if (vDisplays == 0 && hDisplays == 0)
        return uint8_t{0};
    if (columns < 1 || vDisplays < 1 || vDisplays > columns || hDisplays < 1 || hDisplays > columns)
        return std::nullopt;
    // Cells are numbered row by row from 1. With 5 columns, V = 2 and H = 3 give (2 - 1) * 5 + 3 =
    // 8.
    const int scale = (vDisplays - 1) * columns + hDisplays;
    // The scale has to fit one byte: 16 by 16 with 16 columns gives 256 and is refused.
    if (scale > 255)
        return std::nullopt;
    return static_cast<uint8_t>(scale);
}

void DecodeTilingScale(int scale, int columns, int* vDisplays, int* hDisplays)
{
    *vDisplays = 0;
    *hDisplays = 0;
    if (columns < 1 || scale < 1 || scale > columns * columns)
        return;
    // Undoes the encoding, with H = columns where the remainder is 0. With 5 columns, 8 gives H =
    // 3 and V = 12 / 5 = 2, and 10 gives H = 5 and V = 14 / 5 = 2. The column count must be the
    // one used to encode: with 4 columns, 8 reads as H = 4 and V = 2.
    const int h = scale % columns;
    *hDisplays = h == 0 ? columns : h;
    *vDisplays = (scale + columns - 1) / columns;
}

int TilingColumns() { return TilingMatrixLimit().maxHorizontal; }

namespace {

template <typename Map>
std::optional<uint8_t> Forward(const Map& map, int code)
{
    for (const auto& [key, value] : map) {
        // The key is compared as an int, so a code outside the key type's values simply finds
        // nothing and needs no cast.
        if (static_cast<int>(key) == code)
            return value;
    }
    return std::nullopt;
}

// Maps are ordered by code, so the first match is the lowest code.
template <typename Map>
std::optional<int> Backward(const Map& map, uint8_t value)
{
    for (const auto& [key, mapped] : map) {
        if (mapped == value)
            return static_cast<int>(key);
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint8_t> PictureModeByte(int code) { return Forward(GetPictureModeCodeMap(), code); }
std::optional<int> PictureModeFromByte(uint8_t value) { return Backward(GetPictureModeCodeMap(), value); }
std::optional<uint8_t> GammaByte(int code) { return Forward(GetGammaCodeMap(), code); }
std::optional<int> GammaFromByte(uint8_t value) { return Backward(GetGammaCodeMap(), value); }
std::optional<uint8_t> ColorTemperatureByte(int code) { return Forward(GetColorTemperatureCodeMap(), code); }
std::optional<int> ColorTemperatureFromByte(uint8_t value) { return Backward(GetColorTemperatureCodeMap(), value); }
std::optional<uint8_t> AspectByte(int code) { return Forward(GetAspectCodeMap(), code); }
std::optional<int> AspectFromByte(uint8_t value) { return Backward(GetAspectCodeMap(), value); }

bool IsOrvelFamily() { return GetModelGeneration() == 0; }

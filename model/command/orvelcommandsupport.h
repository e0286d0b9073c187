#pragma once
// Pieces every first-generation command operation shares: the command record, addressing,
// sending, logging, the input-source and tiling encodings and the code-map lookups.

#include <cstdint>
#include <optional>

#include "control/commandinfo.h"
#include "control/commandresult.h"

class CDisplayDevice;

// The display ID byte of a device's frames: its display ID, or 0 without one.
uint8_t OrvelDisplayIdByte(const CDisplayDevice& device);

// Sends the record's request over the device's connection, fills reply and result and returns
// the result.
int SendOrvelRecord(_CommandInfo& record, CDisplayDevice& device, int refresh);

// Hands a failed record to the command log under the device's serial number.
void LogOrvelFailure(const CDisplayDevice& device, const _CommandInfo& record);

// InputCode of a GetCurrentSource source byte; 255 for an unknown byte.
int InputCodeFromCurrentSource(uint8_t sourceByte);
// InputCode of the source and variant bytes of a SetInputSource frame; none for an unknown pair.
std::optional<int> InputCodeFromInputSourceBytes(uint8_t source, uint8_t variant);

// Scale byte of a tiling matrix of v rows and h columns, c columns at most; 0 for v = h = 0
// (no matrix, as the display reports it); otherwise none unless both lie in 1..c.
std::optional<uint8_t> EncodeTilingScale(int vDisplays, int hDisplays, int columns);
// Rows and columns of a scale byte; both 0 unless the byte lies in 1..c*c.
void DecodeTilingScale(int scale, int columns, int* vDisplays, int* hDisplays);
// Columns of the current model's largest tiling matrix.
int TilingColumns();

// Forward lookups (program code to byte) and backward lookups (byte to the lowest code).
std::optional<uint8_t> PictureModeByte(int code);
std::optional<int> PictureModeFromByte(uint8_t value);
std::optional<uint8_t> GammaByte(int code);
std::optional<int> GammaFromByte(uint8_t value);
std::optional<uint8_t> ColorTemperatureByte(int code);
std::optional<int> ColorTemperatureFromByte(uint8_t value);
std::optional<uint8_t> AspectByte(int code);
std::optional<int> AspectFromByte(uint8_t value);

// Model families of the first generation.
bool IsOrvelFamily();   // model types 1-3

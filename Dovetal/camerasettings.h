#pragma once
// Bodies of the setting and list exports, on the camera (source) node.

#include "Dovetal/cameranode.h"
#include "Dovetal/dovetal.h"

#include <cstdint>

// Item text of a capture quality; none for an unknown code.
const char* CaptureQualityText(int quality);

int SetTextEnumIndex(CameraNode& source, uint32_t capability, int index);
int SetValueEnumIndex(CameraNode& source, uint32_t capability, int index);
int SetWhiteBalance(CameraNode& source, int value);
int SetExposureCompensation(CameraNode& source, double ev);
int GetExposureStatus(CameraNode& source, double& status);
// Selects the compression-level item whose text (any letter case) belongs to quality.
int SetCompressionByQuality(CameraNode& source, int quality);
int SelectTextItemByName(CameraNode& source, uint32_t capability, maid::EnumRecord& record, const char* text);

int BuildModeList(CameraNode& source, uint32_t capability, CameraModeEntry** items, int* count, int* current);
int BuildWhiteBalanceList(CameraNode& source, CameraModeEntry** items, int* count, int* current);

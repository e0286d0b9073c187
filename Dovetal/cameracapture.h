#pragma once
// Camera processes and captures: autofocus, pre-capture, and images transferred into files.

#include "Dovetal/cameranode.h"
#include "Dovetal/capturefile.h"
#include "platform/camera/cameramodule.h"

#include <cstddef>
#include <cstdint>
#include <string>

// State of one capture, handed to the data callback.
struct CaptureContext {
    std::string folder;    // without a trailing separator
    std::string jpegName;  // the caller's name, or the name of the stored JPEG file
    std::string rawName;
    int jpegChars = -1;  // room in the caller's name buffer, -1 for no buffer
    int rawChars = -1;
    CaptureFile file;
    uint32_t fileType = 0;
    bool skipping = false;  // the rest of an image that is not being stored
    bool failed = false;    // an image of this acquisition could not be stored whole
    int stored = 0;         // images of this acquisition stored whole
};

// Far above any image these cameras make: a longer image is not stored.
inline constexpr uint32_t kMaxImageBytes = 1u << 30;

inline constexpr int kNewItemTries = 40;
inline constexpr uint32_t kNewItemPollMs = 50;

// Capability 30 (autofocus) or 0x8104 (pre-capture) on the open camera.
int StartCameraProcess(uint32_t capability);
int CaptureToFolder(const char16_t* folder, int quality, char16_t* jpegName, int jpegNameChars, char16_t* rawName,
                    int rawNameChars);
int AcquireNewItem(CameraNode& source, size_t childrenBefore, CaptureContext& context);
int32_t DataProc(void* reference, const maid::FileDataInfo* info, const void* data);
void TrimTrailingSeparator(std::string& folder);

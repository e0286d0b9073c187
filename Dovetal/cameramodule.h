#pragma once
// The open camera of the process: the loaded module, the module node and the camera (source) node.

#include "Dovetal/cameranode.h"
#include "Dovetal/modulebinding.h"

#include <string>

struct OpenCameraState {
    ModuleBinding binding;
    NodeHolder module;
    CameraNode* source = nullptr;  // the module node's only child
};

OpenCameraState& CameraState();

// The module file of a model below the folder of the host program; empty for an unknown model.
std::string CameraModulePath(const std::string& programFolder, int model);
bool LoadCameraModule(int model);
// Body of DVT_OpenDevice: 1 with the camera open; 0 with everything released again.
int OpenCamera(int model);
// Body of DVT_CloseDevice, also run when the library is unloaded: always 1.
int CloseCamera();

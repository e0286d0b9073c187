// Camera-control library: exports come with the camera-control work.

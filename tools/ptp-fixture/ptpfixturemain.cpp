// quilvane-ptp-fixture: makes a fixture for the simulated PTP/IP camera from a real camera.
//   gphoto2 --summary --debug --debug-logfile camera.log            (camera on USB or PTP/IP)
//   gphoto2 --capture-image-and-download                           (RAW + JPEG: one .jpg, one .nef)
//   quilvane-ptp-fixture camera.log camera.fixture [--jpeg DSC_0001.JPG] [--nef DSC_0001.NEF]
//   quilvane-ptpcamera --fixture camera.fixture
// Writes the fixture and the images beside it; each thing of the log left out is named on
// standard error.

#include "sim/ptpcamera/ptpfixturefile.h"
#include "tools/ptp-fixture/ptpdebuglog.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: quilvane-ptp-fixture LOG FIXTURE [--jpeg FILE] [--nef FILE]\n");
    return 2;
}

bool ReadImage(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return Usage();
    }
    std::string jpegPath;
    std::string nefPath;
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc || (option != "--jpeg" && option != "--nef")) {
            return Usage();
        }
        (option == "--jpeg" ? jpegPath : nefPath) = argv[i + 1];
    }
    std::ifstream log(argv[1]);
    if (!log) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> notes;
    std::optional<PtpCameraFixture> camera = ReadPtpDebugLog(log, notes);
    for (const std::string& note : notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    if (!camera) {
        return 1;
    }
    if ((!jpegPath.empty() && !ReadImage(jpegPath, camera->jpeg)) ||
        (!nefPath.empty() && !ReadImage(nefPath, camera->nef))) {
        return 1;
    }
    std::string error;
    if (!WriteFixtureFile(*camera, argv[2], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s %s: %zu operations, %zu properties\n", camera->manufacturer.c_str(), camera->model.c_str(),
                camera->operations.size(), camera->properties.size());
    return 0;
}

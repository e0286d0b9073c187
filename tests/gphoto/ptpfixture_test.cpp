// The fixture taken from a camera's debug log: from a real gphoto2 log of the simulated camera
// (PTP/IP), from a log of USB containers, and the fixture file both ways.

#include "sim/ptpcamera/ptpcamerafixture.h"
#include "sim/ptpcamera/ptpfixturedatasets.h"
#include "sim/ptpcamera/ptpfixturefile.h"
#include "sim/ptpcamera/ptpipcamera.h"
#include "tools/ptp-fixture/ptpdebuglog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A loopback address, so the simulated camera and gphoto2 talk within this machine. The port is
// not fixed here: the camera is started on port 0 and asked afterwards which one it got.
constexpr const char* kCameraAddress = "127.0.104.1";

// Holds a folder for one test and deletes it with everything inside when the test's scope ends,
// also when an ASSERT returns early.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal. On failure m_path stays empty, which a test can check through
        // Path().
        char pattern[] = "/tmp/qv_ptpfixture_XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            m_path = pattern;
        }
    }
    ~TempFolder() { fs::remove_all(m_path); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty text, so this can be used inside a failure message
// without checking first.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A dump as libgphoto2's debug log prints it: the announcing line, then rows of sixteen bytes
// with a '-' after the eighth and the bytes again as text.
std::string Dump(const std::string& label, const std::vector<uint8_t>& bytes, size_t rowsKept = SIZE_MAX)
{
    // The announced size is that of all the bytes, even when rowsKept drops rows below. That
    // mismatch is what makes a dump look cut to the log reader.
    std::string text = "0.100000 ptp_usb_getdata             (3): " + label + " (hexdump of " +
                       std::to_string(bytes.size()) + " bytes)\n";
    // Twenty bytes give two rows, at offsets 0000 and 0010, the second holding four bytes. No
    // bytes give the announcing line alone.
    for (size_t row = 0; row * 16 < bytes.size() && row < rowsKept; ++row) {
        char line[96];
        std::snprintf(line, sizeof line, "%04zx  ", row * 16);
        text += line;
        std::string ascii;
        for (size_t i = 0; i < 16; ++i) {
            const size_t at = row * 16 + i;
            if (at < bytes.size()) {
                std::snprintf(line, sizeof line, "%02x", bytes[at]);
                text += line;
                ascii += bytes[at] >= 0x20 && bytes[at] < 0x7F ? static_cast<char>(bytes[at]) : '.';
            } else {
                // Blanks stand in for the missing digits of a short last row, so its text column
                // lines up with the rows above.
                text += "  ";
            }
            text += i == 7 ? '-' : ' ';
        }
        text += " " + ascii + "\n";
    }
    return text + "\n";
}

// Builds a PTP USB container: a twelve-byte little-endian header (length, type, code, transaction
// id), then the payload. The length counts the header too: code 0x1014 with two payload bytes
// starts 0e 00 00 00, then 14 10 for the code after the type. The type's high byte is written as
// 0, so only types below 256 come out right. The transaction id is 7 in each container.
std::vector<uint8_t> UsbContainer(uint16_t type, uint16_t code, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes;
    const uint32_t length = static_cast<uint32_t>(12 + payload.size());
    bytes.reserve(length);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(length >> (8 * i)));
    }
    bytes.insert(bytes.end(), {static_cast<uint8_t>(type), 0, static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                               7, 0, 0, 0});
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

// One USB transaction: the data container read in 512-byte pieces, then the response.
std::string UsbTransaction(uint16_t code, const std::vector<uint8_t>& payload, uint16_t response = 0x2001,
                           size_t rowsKept = SIZE_MAX)
{
    char name[64];
    std::snprintf(name, sizeof name, "PTP_OC 0x%04x (Operation)", code);
    std::string text = std::string("0.1 ptp_usb_sendreq (2): Sending ") + name + " request...\n";
    text += std::string("0.1 ptp_usb_getdata (2): Reading ") + name + " data...\n";
    const std::vector<uint8_t> container = UsbContainer(2, code, payload);
    // The header belongs to the container and not to the piece, so only the first dump starts with
    // one. A 612-byte container becomes dumps of 512 and 100 bytes, which the reader has to join.
    // rowsKept cuts each of these dumps, while the response below is always whole.
    for (size_t at = 0; at < container.size(); at += 512) {
        const size_t end = std::min(container.size(), at + 512);
        text += Dump("usb/getdata", std::vector<uint8_t>(container.begin() + static_cast<std::ptrdiff_t>(at),
                                                         container.begin() + static_cast<std::ptrdiff_t>(end)),
                     rowsKept);
    }
    text += std::string("0.1 ptp_usb_getresp (2): Reading ") + name + " response...\n";
    return text + Dump("usb/getresp", UsbContainer(3, response, {}));
}

// Takes its argument by value, so the caller's fixture keeps its images. The USB log built here
// carries no captures, so a fixture read from it can only equal one without them.
PtpCameraFixture WithoutImages(PtpCameraFixture camera)
{
    camera.jpeg.clear();
    camera.nef.clear();
    return camera;
}

}  // namespace

// The whole way a user takes: gphoto2 logs a camera (here the simulated one over PTP/IP), the
// tool turns the log and two captures into a fixture, and the fixture plays that camera again.
TEST(PtpFixtureTest, AGphotoLogOfTheSimulatedCameraGivesItsFixtureBack)
{
    TempFolder home;
    ASSERT_FALSE(home.Path().empty());
    const PtpCameraFixture original = PtpCameraFixture::D7500();
    PtpIpCamera camera(original);
    ASSERT_TRUE(camera.Start(kCameraAddress, 0));
    // Read after Start, because port 0 leaves the choice of port to the system.
    const std::string port = std::to_string(camera.Port());
    const fs::path log = home.Path() / "camera.log";
    // HOME points into the temporary folder, so gphoto2 neither reads nor changes the settings of
    // whoever runs the test. Both output streams go to summary.txt, which the assertion below
    // prints on failure.
    const std::string gphoto = "HOME='" + home.Path().string() + "' gphoto2 --port ptpip:" + kCameraAddress + ":" + port +
                               ":" + port + " --camera 'PTP/IP Camera' --summary --debug --debug-logfile '" +
                               log.string() + "' > '" + (home.Path() / "summary.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(gphoto.c_str()), 0) << "gphoto2 (scripts/deps.sh installs it): "
                                              << ReadText(home.Path() / "summary.txt");
    // From here on the tool has only the log and the two captures to work from.
    camera.Stop();

    WriteFile(home.Path() / "DSC_0001.JPG", original.jpeg);
    WriteFile(home.Path() / "DSC_0001.NEF", original.nef);
    // A folder apart from the captures, so the image looked for below can only be the copy the
    // tool wrote beside the fixture, under the fixture's own name.
    const fs::path fixture = home.Path() / "out" / "d7500.fixture";
    fs::create_directory(home.Path() / "out");
    const std::string tool = std::string(QUILVANE_PTP_FIXTURE) + " '" + log.string() + "' '" + fixture.string() +
                             "' --jpeg '" + (home.Path() / "DSC_0001.JPG").string() + "' --nef '" +
                             (home.Path() / "DSC_0001.NEF").string() + "' > '" + (home.Path() / "tool.txt").string() +
                             "' 2>&1";
    ASSERT_EQ(std::system(tool.c_str()), 0) << ReadText(home.Path() / "tool.txt");
    // Standard error is in this file as well, so one extra line of output from the tool fails the
    // comparison.
    EXPECT_EQ(ReadText(home.Path() / "tool.txt"), "Nikon Corporation D7500: 17 operations, 21 properties\n");
    EXPECT_TRUE(fs::exists(home.Path() / "out" / "d7500.jpg"));

    std::string error;
    const std::optional<PtpCameraFixture> loaded = ReadFixtureFile(fixture.string(), error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, original);
}

TEST(PtpFixtureTest, AUsbLogGivesTheDescribedPropertiesAndNamesWhatItLeftOut)
{
    // Four properties are added to the simulated camera, alike but for their codes. The first is
    // described properly; the other three each lose their description in a different way. Those
    // three must stay last, because the expected result drops them by shortening the list.
    PtpCameraFixture camera = WithoutImages(PtpCameraFixture::D7500());
    PtpPropertyFixture range;
    range.code = 0xD163;
    range.dataType = 4;
    range.current = 60;
    range.range = true;
    range.rangeMin = 0;
    range.rangeMax = 255;
    range.rangeStep = 1;
    camera.properties.push_back(range);
    PtpPropertyFixture refused = range;
    refused.code = 0xD164;
    camera.properties.push_back(refused);
    PtpPropertyFixture cut = range;
    cut.code = 0xD165;
    camera.properties.push_back(cut);
    PtpPropertyFixture silent = range;
    silent.code = 0xD166;
    camera.properties.push_back(silent);

    // The device information runs over 512 bytes, so it comes in two dumps.
    camera.operations.resize(300, 0x9999);
    // The device information is packed after the four properties were added, so it lists them all,
    // including the one the log never describes.
    std::string log = "0.0 gp_camera_init (2): Initializing camera...\n";
    log += UsbTransaction(0x1001, PackDeviceInfo(camera));
    for (const PtpPropertyFixture& property : camera.properties) {
        if (property.code == silent.code) {
            continue;
        }
        // The refused property still sends a complete description; only the response code tells
        // the reader to discard it. The cut one answers normally but keeps one row: the twelve
        // header bytes and four of the payload.
        const uint16_t response = property.code == refused.code ? 0x2002 : 0x2001;
        log += UsbTransaction(0x1014, PackPropertyDescription(property), response,
                              property.code == cut.code ? 1 : SIZE_MAX);
    }
    // A later read of a property gives its latest value.
    PtpPropertyFixture changed = *camera.Find(0x5007);
    changed.current = 800;
    // The bytes 20 03 are 0x0320, or 800, low byte first. This container does not say which
    // property was read; the description after it names 0x5007 and carries the same value.
    log += UsbTransaction(0x1015, {0x20, 0x03});
    log += UsbTransaction(0x1014, PackPropertyDescription(changed));

    std::istringstream in(log);
    std::vector<std::string> notes;
    const std::optional<PtpCameraFixture> read = ReadPtpDebugLog(in, notes);
    ASSERT_TRUE(read);

    PtpCameraFixture expected = camera;
    expected.Find(0x5007)->current = 800;
    expected.properties.resize(expected.properties.size() - 3);  // refused, cut, silent
    EXPECT_EQ(*read, expected);
    // Notes about transactions come first, in log order, and name only the operation. Notes about
    // listed properties follow in list order, so the refused and the cut property each account for
    // two notes and the silent one for a single note.
    EXPECT_EQ(notes, (std::vector<std::string>{"0x1014 answered 0x2002: left out", "0x1014 data cut or unframed: left out",
                                               "property 0xd164 listed but never described: left out",
                                               "property 0xd165 listed but never described: left out",
                                               "property 0xd166 listed but never described: left out"}));
}

TEST(PtpFixtureTest, ALogWithoutACompleteDeviceInformationGivesNoFixture)
{
    // In "ends early" the container's length agrees with its 40 payload bytes, so the framing is
    // whole and only the dataset inside stops short. In "dump cut" the dataset is whole but just
    // two rows of each dump are kept. Every case must also leave a note saying why there is no
    // fixture.
    const std::vector<uint8_t> info = PackDeviceInfo(PtpCameraFixture::D7500());
    const struct {
        const char* name;
        std::string log;
    } cases[] = {
        {"empty", ""},
        {"refused", UsbTransaction(0x1001, info, 0x2019)},
        {"ends early", UsbTransaction(0x1001, std::vector<uint8_t>(info.begin(), info.begin() + 40))},
        {"dump cut", UsbTransaction(0x1001, info, 0x2001, 2)},
    };
    for (const auto& test : cases) {
        std::istringstream in(test.log);
        std::vector<std::string> notes;
        EXPECT_FALSE(ReadPtpDebugLog(in, notes)) << test.name;
        EXPECT_FALSE(notes.empty()) << test.name;
    }
}

TEST(PtpFixtureTest, AFixtureFileKeepsEveryFieldAndImage)
{
    TempFolder folder;
    PtpCameraFixture camera = PtpCameraFixture::D7500();
    // A quote, a backslash and a control character must each be escaped on writing and restored on
    // reading.
    camera.model = "D7500 \"test\" \\ \x01";
    PtpPropertyFixture range;
    range.code = 0xD163;
    range.dataType = 3;
    // Negative numbers in the value, the limits and the list of fields show that signs survive the
    // text form.
    range.current = -5;
    range.range = true;
    range.rangeMin = -10;
    range.rangeMax = 10;
    range.rangeStep = 5;
    range.settable = false;
    camera.properties.push_back(range);

    std::string error;
    const std::string path = (folder.Path() / "camera.fixture").string();
    ASSERT_TRUE(WriteFixtureFile(camera, path, error)) << error;
    const std::optional<PtpCameraFixture> read = ReadFixtureFile(path, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, camera);
    // The writer does not create a missing parent folder; it reports failure.
    EXPECT_FALSE(WriteFixtureFile(camera, (folder.Path() / "missing" / "x.fixture").string(), error));
}

TEST(PtpFixtureTest, ABadFixtureLineIsNamed)
{
    TempFolder folder;
    // Each entry breaks the format in one place, such as an unquoted or unclosed text, a code one
    // above what 16 bits hold, or a range without its third number.
    const struct {
        const char* line;
    } cases[] = {
        {"colour \"red\""},
        {"model D7500"},
        {"model \"open"},
        {"model \"bad \\q escape\""},
        {"operations 0x1001 0x10000"},
        {"property 0x5004 9 rw current 2"},
        {"property 0x5004 2 rw current \"2\""},
        {"property 0x5003 string rw current 2"},
        {"property 0x5004 2 maybe current 2"},
        {"property 0x5004 2 rw current 2 range 0 1"},
        {"property 0x5004 2 rw current 2 list 0 1"},
        {"jpeg \"absent.jpg\""},
    };
    for (const auto& test : cases) {
        const fs::path path = folder.Path() / "bad.fixture";
        std::ofstream(path) << "manufacturer \"Nikon Corporation\"\n" << test.line << "\nmodel \"D7500\"\n";
        std::string error;
        EXPECT_FALSE(ReadFixtureFile(path.string(), error)) << test.line;
        EXPECT_NE(error.find("bad.fixture:2:"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(ReadFixtureFile((folder.Path() / "none.fixture").string(), error));
}

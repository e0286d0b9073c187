#include "tests/Dovetal/simcamerafixture.h"

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <vector>

using namespace maid;

namespace {

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

class DovetalCaptureTest : public DovetalTest {
protected:
    void SetUp() override { Open(); }

    std::string In(const std::string& name) const { return m_folder.Path() + "/" + name; }
    std::string Jpeg() { return Bytes(m_sim->ImageBytes(kFileTypeJpeg)); }
    std::string Raw() { return Bytes(m_sim->ImageBytes(kFileTypeNef)); }

    int Capture(int quality)
    {
        return DVT_CaptureImage(m_folder.Wide().c_str(), quality, m_jpegName, 260, m_rawName, 260);
    }

    char16_t m_jpegName[260] = {};
    char16_t m_rawName[260] = {};
};

TEST_F(DovetalCaptureTest, JpegCaptureWritesImg001AndHandsBackItsName)
{
    ASSERT_EQ(Capture(CaptureJpegFine), 1);
    EXPECT_EQ(FolderContents(m_folder.Path()), std::vector<std::string>{"IMG_001.jpg"});
    EXPECT_EQ(ReadFile(In("IMG_001.jpg")), Jpeg());
    EXPECT_EQ(Narrow(m_jpegName), In("IMG_001.jpg"));
    EXPECT_EQ(Narrow(m_rawName), "");
    EXPECT_EQ(m_sim->CurrentIndex(kCapCompressionLevel), 2u);
    EXPECT_EQ(m_sim->SetRequests(kCapHdrMode), 1);
    // The transferred item has left the camera; the next capture takes the next free number.
    m_jpegName[0] = 0;
    ASSERT_EQ(Capture(CaptureJpegBasic), 1);
    EXPECT_EQ(Narrow(m_jpegName), In("IMG_002.jpg"));
}

TEST_F(DovetalCaptureTest, WithoutNameBuffersTheImagesGetMadeNames)
{
    WriteFile(In("IMG_001.nef"), "older");
    ASSERT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureRaw, nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(ReadFile(In("IMG_002.nef")), Raw());
    EXPECT_EQ(ReadFile(In("IMG_001.nef")), "older");
}

TEST_F(DovetalCaptureTest, RawAndJpegCaptureWritesBothFiles)
{
    ASSERT_EQ(Capture(CaptureRawJpegNormal), 1);
    EXPECT_EQ(FolderContents(m_folder.Path()), (std::vector<std::string>{"IMG_001.jpg", "IMG_001.nef"}));
    EXPECT_EQ(ReadFile(In("IMG_001.jpg")), Jpeg());
    EXPECT_EQ(ReadFile(In("IMG_001.nef")), Raw());
    EXPECT_EQ(Narrow(m_jpegName), In("IMG_001.jpg"));
    EXPECT_EQ(Narrow(m_rawName), In("IMG_001.nef"));
}

TEST_F(DovetalCaptureTest, GivenFullPathIsUsedReplacedAndHandedBack)
{
    TempFolder elsewhere;
    const std::string target = elsewhere.Path() + "/wall pass 3.nef";
    WriteFile(target, "an older image");
    const std::u16string given = Wide(target);
    std::copy(given.begin(), given.end(), m_rawName);
    ASSERT_EQ(Capture(CaptureRaw), 1);
    EXPECT_EQ(ReadFile(target), Raw());
    EXPECT_EQ(Narrow(m_rawName), target);
    EXPECT_EQ(FolderContents(elsewhere.Path()), std::vector<std::string>{"wall pass 3.nef"});
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
}

TEST_F(DovetalCaptureTest, FolderWithTrailingSeparatorActsLikeTheFolder)
{
    const std::u16string folder = m_folder.Wide() + u"/";
    ASSERT_EQ(DVT_CaptureImage(folder.c_str(), CaptureJpegNormal, m_jpegName, 260, nullptr, 0), 1);
    EXPECT_EQ(Narrow(m_jpegName), In("IMG_001.jpg"));
}

TEST_F(DovetalCaptureTest, MissingFolderGivesZeroWithoutReleasingTheShutter)
{
    const std::u16string missing = m_folder.Wide() + u"/absent";
    EXPECT_EQ(DVT_CaptureImage(missing.c_str(), CaptureJpegFine, m_jpegName, 260, nullptr, 0), 0);
    EXPECT_EQ(DVT_CaptureImage(nullptr, CaptureJpegFine, m_jpegName, 260, nullptr, 0), 0);
    WriteFile(In("plain file"), "x");
    const std::u16string file = m_folder.Wide() + u"/plain file";
    EXPECT_EQ(DVT_CaptureImage(file.c_str(), CaptureJpegFine, m_jpegName, 260, nullptr, 0), 0);
    EXPECT_EQ(m_sim->SetRequests(kCapHdrMode), 0);
}

TEST_F(DovetalCaptureTest, RefusedCaptureLeavesTheNameBuffersUntouched)
{
    m_sim->Behaviour().refuseCapture = true;
    std::copy_n(u"keep", 5, m_jpegName);
    EXPECT_EQ(Capture(CaptureJpegFine), 0);
    EXPECT_EQ(Narrow(m_jpegName), "keep");
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
}

TEST_F(DovetalCaptureTest, NoNewImageGivesZeroAfterFortyLooks)
{
    m_sim->Behaviour().captureWithoutImage = true;
    const uint64_t start = m_clock.TickCount64();
    EXPECT_EQ(Capture(CaptureJpegFine), 0);
    // 40 looks 50 ms apart: 2 s, not a look more.
    EXPECT_GE(m_clock.TickCount64() - start, 2000u);
    EXPECT_LT(m_clock.TickCount64() - start, 2050u);
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
}

TEST_F(DovetalCaptureTest, CaptureThatNeverCompletesGivesZero)
{
    m_sim->Behaviour().neverComplete = true;
    const uint64_t start = m_clock.TickCount64();
    EXPECT_EQ(Capture(CaptureJpegFine), 0);
    // Each wait for a completion gives up after 180 s: the HDR switch's, then the capture's.
    EXPECT_GE(m_clock.TickCount64() - start, 2 * 180000u);
    EXPECT_LT(m_clock.TickCount64() - start, 2 * 180000u + 1000u);
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
}

// The camera fails the idle calls after the autofocus start and reports the autofocus complete
// only at a later call, after the export has returned: the report lands in a record that still
// lives, and the calls after it work as usual.
TEST_F(DovetalCaptureTest, LateCompletionOfAnAutofocusGivenUpOnLandsInLiveMemory)
{
    m_sim->Behaviour().failIdleCalls = 2;
    DVT_AutoFocus();
    EXPECT_EQ(DVT_PreCapture(), 1);
    ASSERT_EQ(Capture(CaptureJpegFine), 1);
    EXPECT_EQ(ReadFile(In("IMG_001.jpg")), Jpeg());
    m_sim->Behaviour().failIdleCalls = 2;
    DVT_AutoFocus();
    m_jpegName[0] = 0;
    ASSERT_EQ(Capture(CaptureJpegFine), 1);
    EXPECT_EQ(Narrow(m_jpegName), In("IMG_002.jpg"));
}

// An image whose blocks run past its reported length, or whose length no image of the camera can
// have, is not stored.
TEST_F(DovetalCaptureTest, ImageThatDoesNotFitItsReportedLengthIsNotStored)
{
    m_sim->Behaviour().blockBytes = 100000;
    for (const uint32_t reported : {100u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(reported);
        m_sim->Behaviour().reportedImageBytes = reported;
        EXPECT_EQ(Capture(CaptureJpegFine), 0);
        EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
    }
}

// A transfer cut short leaves no partial file, and an older file of the given name stays whole.
TEST_F(DovetalCaptureTest, TransferCutShortGivesZeroAndLeavesNoPartialFile)
{
    m_sim->Behaviour().cutTransferShort = true;
    EXPECT_EQ(Capture(CaptureJpegFine), 0);
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());

    WriteFile(In("given.jpg"), "the older image");
    const std::u16string given = Wide(In("given.jpg"));
    std::copy(given.begin(), given.end() + 1, m_jpegName);
    EXPECT_EQ(Capture(CaptureJpegFine), 0);
    EXPECT_EQ(FolderContents(m_folder.Path()), std::vector<std::string>{"given.jpg"});
    EXPECT_EQ(ReadFile(In("given.jpg")), "the older image");
}

// An image stored whole and then followed by one more block is a failed capture, not a success:
// the camera sent more than the image it described.
TEST_F(DovetalCaptureTest, ABlockAfterTheImagesLastBlockFailsTheCapture)
{
    m_sim->Behaviour().extraBlockAfterLast = true;
    for (const int quality : {CaptureJpegFine, CaptureRawJpegFine}) {
        SCOPED_TRACE(quality);
        EXPECT_EQ(Capture(quality), 0);
    }
}

// Every block says where in the image it belongs; one that is not the next (two swapped, one sent
// twice, one left out) fails the capture instead of storing the image in the wrong order.
TEST_F(DovetalCaptureTest, ABlockOutOfPlaceFailsTheCaptureAndStoresNothing)
{
    m_sim->Behaviour().blockBytes = 2000;  // five blocks of the 10000-byte JPEG
    for (const SimBlockOrder order :
         {SimBlockOrder::SecondAndThirdSwapped, SimBlockOrder::SecondTwice, SimBlockOrder::SecondLeftOut}) {
        SCOPED_TRACE(static_cast<int>(order));
        m_sim->Behaviour().blockOrder = order;
        EXPECT_EQ(Capture(CaptureJpegFine), 0);
        EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
    }
    m_sim->Behaviour().blockOrder = SimBlockOrder::InOrder;
    ASSERT_EQ(Capture(CaptureJpegFine), 1);
    const std::vector<std::string> files = FolderContents(m_folder.Path());
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(ReadFile(In(files[0])), Jpeg());
}

TEST_F(DovetalCaptureTest, FileThatCannotBeCreatedGivesZero)
{
    const std::u16string given = Wide(In("no such folder/image.jpg"));
    std::copy(given.begin(), given.end() + 1, m_jpegName);
    EXPECT_EQ(Capture(CaptureJpegFine), 0);
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
}

TEST_F(DovetalCaptureTest, FileThatCannotBeWrittenWholeGivesZeroAndLeavesNoFile)
{
    // Writes beyond 4000 bytes fail part-way through the 10000-byte image.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = Capture(CaptureJpegFine);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
}

TEST_F(DovetalCaptureTest, NameThatDoesNotFitItsBufferGivesZeroAndNoFile)
{
    char16_t small[8] = u"";
    EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureJpegFine, small, 8, nullptr, 0), 0);
    EXPECT_EQ(Narrow(small), "");
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
    // Exactly the room of the name and its terminator is enough.
    const int exact = static_cast<int>(In("IMG_001.jpg").size()) + 1;
    EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureJpegFine, m_jpegName, exact, nullptr, 0), 1);
    EXPECT_EQ(Narrow(m_jpegName), In("IMG_001.jpg"));
}

TEST_F(DovetalCaptureTest, UnterminatedGivenNameIsRefused)
{
    std::fill(std::begin(m_jpegName), std::end(m_jpegName), u'a');
    EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureJpegFine, m_jpegName, 4, nullptr, 0), 0);
    EXPECT_EQ(m_jpegName[0], u'a');
    EXPECT_TRUE(FolderContents(m_folder.Path()).empty());
}

TEST_F(DovetalCaptureTest, AllMadeNamesTakenStoresNothingAndGivesZero)
{
    char name[32];
    for (int number = 1; number <= 999; ++number) {
        std::snprintf(name, sizeof(name), "IMG_%03d.jpg", number);
        WriteFile(In(name), "");
    }
    EXPECT_EQ(Capture(CaptureJpegFine), 0);
    EXPECT_EQ(FolderContents(m_folder.Path()).size(), 999u);
    EXPECT_EQ(ReadFile(In("IMG_999.jpg")), "");
}

TEST_F(DovetalCaptureTest, NamesOutsideAsciiCrossAsUtf16)
{
    const std::string folder = In("Wand \xC3\x9C \xE5\xA3\x81 \xF0\x9F\x93\xB7");  // "Wand Ü 壁 📷"
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::u16string wide = m_folder.Wide() + u"/Wand \u00DC \u58C1 \U0001F4F7";
    ASSERT_EQ(DVT_CaptureImage(wide.c_str(), CaptureJpegFine, m_jpegName, 260, nullptr, 0), 1);
    EXPECT_EQ(ReadFile(folder + "/IMG_001.jpg"), Jpeg());
    EXPECT_EQ(std::u16string(m_jpegName), wide + u"/IMG_001.jpg");
    // An unpaired surrogate names no file.
    const std::u16string broken = m_folder.Wide() + u"/" + char16_t(0xD800);
    EXPECT_EQ(DVT_CaptureImage(broken.c_str(), CaptureJpegFine, nullptr, 0, nullptr, 0), 0);
}

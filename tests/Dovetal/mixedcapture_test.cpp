// A raw-and-JPEG capture that stores one image and loses the other is a failed capture: the
// caller must not go on as if both files were there. Only here can a failure be told from
// success, because one image did arrive.

#include "tests/Dovetal/simcamerafixture.h"

#include <vector>

using namespace maid;

class DovetalMixedCaptureTest : public DovetalTest {
protected:
    void SetUp() override { Open(); }

    std::string In(const std::string& name) const { return m_folder.Path() + "/" + name; }
    // A given name in a folder that does not exist: that image cannot be stored.
    void GiveUnstorableName(char16_t* buffer) const
    {
        const std::u16string name = Wide(In("no such folder/lost image"));
        std::copy(name.begin(), name.end() + 1, buffer);
    }

    char16_t m_jpegName[260] = {};
    char16_t m_rawName[260] = {};
};

TEST_F(DovetalMixedCaptureTest, LostJpegGivesZeroAndKeepsTheCallersName)
{
    GiveUnstorableName(m_jpegName);
    EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureRawJpegFine, m_jpegName, 260, m_rawName, 260), 0);
    EXPECT_EQ(Narrow(m_jpegName), In("no such folder/lost image"));
    EXPECT_FALSE(Exists(In("no such folder/lost image")));
}

TEST_F(DovetalMixedCaptureTest, JpegStoredButRawLostGivesZeroAndNamesTheStoredJpeg)
{
    GiveUnstorableName(m_rawName);
    EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureRawJpegNormal, m_jpegName, 260, m_rawName, 260), 0);
    // The JPEG that did arrive is whole and named; the raw name still is the caller's.
    EXPECT_EQ(FolderContents(m_folder.Path()), std::vector<std::string>{"IMG_001.jpg"});
    const std::vector<uint8_t> jpeg = m_sim->ImageBytes(kFileTypeJpeg);
    EXPECT_EQ(ReadFile(In("IMG_001.jpg")), std::string(jpeg.begin(), jpeg.end()));
    EXPECT_EQ(Narrow(m_jpegName), In("IMG_001.jpg"));
    EXPECT_EQ(Narrow(m_rawName), In("no such folder/lost image"));
}

// Every raw-and-JPEG quality, losing one kind or the other: never 1 unless both files are stored.
TEST_F(DovetalMixedCaptureTest, EitherImageLostMakesTheWholeCaptureFail)
{
    for (int quality : {CaptureRawJpegBasic, CaptureRawJpegNormal, CaptureRawJpegFine}) {
        SCOPED_TRACE(quality);
        m_jpegName[0] = 0;
        m_rawName[0] = 0;
        GiveUnstorableName(quality == CaptureRawJpegNormal ? m_rawName : m_jpegName);
        EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), quality, m_jpegName, 260, m_rawName, 260), 0);
    }
    // And with nothing lost the same capture succeeds.
    m_jpegName[0] = 0;
    m_rawName[0] = 0;
    EXPECT_EQ(DVT_CaptureImage(m_folder.Wide().c_str(), CaptureRawJpegFine, m_jpegName, 260, m_rawName, 260), 1);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <utility>
#include <filesystem>
#include <thread>

#include "model/debuglog.h"
#include "model/displayareafinder.h"
#include "model/imagebufferpool.h"
#include "model/imagefiles.h"
#include "platform/raw/jpegdecoder.h"
#include "platform/atomicfilewriter.h"
#include "platform/clock.h"
#include "tests/model/autoadjust/testimages.h"
#include "tests/platform/jpegcoding.h"
#include "tests/platform/tempfolder.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator interface (g++ ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace {

// The settings folder (and with it debug.txt) inside the test's own folder.
struct ImageFixture {
    ImageFixture() { setenv("QUILVANE_CONFIG_DIR", folder.Path().c_str(), 1); }
    ~ImageFixture() { unsetenv("QUILVANE_CONFIG_DIR"); }
    std::string DebugText() const { return TempFolder::ReadFile(folder / "debug.txt"); }
    std::string WriteBmp(const std::string& name, const TestImage& image) const
    {
        const std::string path = folder / name;
        EXPECT_TRUE(WriteBmpFile(path, image.width, image.height, image.rgb));
        return path;
    }

    TempFolder folder;
    FakeClock clock;
    ScopedClock scopedClock{clock};
};

std::vector<uint8_t> Header(int width, int height, int infoSize = 40, int bits = 24)
{
    std::vector<uint8_t> header(kBmpHeaderSize, 0);
    header[0] = 'B';
    header[1] = 'M';
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            header[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    put(14, uint32_t(infoSize));
    put(18, uint32_t(width));
    put(22, uint32_t(height));
    header[26] = 1;
    header[28] = uint8_t(bits);
    return header;
}

}  // namespace

TEST(ImageFiles, FlatJpegBecomesBmpOfItsSizeAndColour)
{
    ImageFixture f;
    // Width 13: rows of 39 bytes are padded to 40 in the BMP.
    ASSERT_TRUE(WriteTestJpeg(f.folder / "flat.jpg", TestImage(13, 5, 200, 100, 50)));
    ConvertJpegToBmp(f.folder / "flat.jpg");
    BmpInfo info;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadBmpFile(f.folder / "flat.bmp", info, pixels));
    EXPECT_EQ(info.width, 13);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.rowLength, 40);
    EXPECT_EQ(std::filesystem::file_size(f.folder / "flat.bmp"), kBmpHeaderSize + 200);
    for (int row = 0; row < 5; ++row) {
        for (int x = 0; x < 13; ++x) {
            const uint8_t* pixel = &pixels[size_t(row) * 40 + size_t(x) * 3];
            EXPECT_NEAR(pixel[0], 50, 2);
            EXPECT_NEAR(pixel[1], 100, 2);
            EXPECT_NEAR(pixel[2], 200, 2);
        }
    }
}

// A capture that is larger than a camera takes is refused from its header, before anything is
// allocated for it, and one that is cut off is refused, not padded; either way the answer names
// the file and says why, and no BMP is left.
TEST(ImageFiles, UndecodableJpegIsRefusedNamingTheFileAndWhy)
{
    ImageFixture f;
    TestImage noisy(64, 64);
    for (int i = 0; i < 64 * 64 * 3; ++i)
        noisy.rgb[size_t(i)] = uint8_t(i * 37 % 251);
    ASSERT_TRUE(WriteTestJpeg(f.folder / "full.jpg", noisy));
    const std::string whole = TempFolder::ReadFile(f.folder / "full.jpg");
    struct Case {
        const char* name;
        std::string content;
        const char* why;
    };
    const Case cases[] = {
        {"huge.jpg", JpegSaying(f.folder / "huge.jpg", 30000, 30000),
         "was refused: it says it is 30000 x 30000 pixels, more than a camera takes"},
        {"long.jpg", JpegSaying(f.folder / "long.jpg", 40000, 16), "was refused: it says it is 40000 x 16 pixels, more than a camera takes"},
        {"cut.jpg", whole.substr(0, whole.size() * 2 / 3), "was refused: it is cut off"},
        // Cut, then padded as a file system or a container may pad it: the decoder would take the
        // zeros for picture data.
        {"padded.jpg", whole.substr(0, whole.size() * 2 / 3) + std::string(65536, '\0'), "was refused: it is cut off"},
        // Cut, and ended with an end-of-image marker: the decoder meets it inside the picture data.
        {"ended.jpg", whole.substr(0, whole.size() * 2 / 3) + "\xFF\xD9", "was refused: it is cut off"},
        {"text.jpg", "no picture", "was refused: it is not a JPEG picture"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.content.empty()) << c.name;
        TempFolder::WriteFile(f.folder / c.name, c.content);
        const std::string path = f.folder / c.name;
        EXPECT_EQ(ConvertJpegToBmp(path), "The picture " + path + " " + c.why);
        EXPECT_FALSE(std::filesystem::exists(ReplaceExtension(path, ".bmp"))) << c.name;
    }
    const std::string missing = f.folder / "missing.jpg";
    EXPECT_EQ(ConvertJpegToBmp(missing), "The picture " + missing + " could not be read");
}

namespace {

// The most heap the watching thread held at once while HeapWatch ran, and all it asked for,
// counted from the blocks it asked for and gave back: what the code takes, whatever an allocator
// or a sanitizer spends on it.
thread_local bool t_watching = false;
thread_local long long t_held = 0;
thread_local long long t_mostHeld = 0;
thread_local long long t_taken = 0;

void NoteTaken(size_t bytes)
{
    if (t_watching) {
        t_held += static_cast<long long>(bytes);
        t_mostHeld = std::max(t_mostHeld, t_held);
        t_taken += static_cast<long long>(bytes);
    }
}

void NoteGiven(size_t bytes)
{
    if (t_watching)
        t_held -= static_cast<long long>(bytes);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
void OnHeapTaken(const volatile void*, size_t bytes)
{
    NoteTaken(bytes);
}

// Called before the block is released, so its size can still be asked.
void OnHeapGiven(const volatile void* block)
{
    if (t_watching && block != nullptr)
        NoteGiven(__sanitizer_get_allocated_size(block));
}

bool CountHeap()
{
    static const int installed = __sanitizer_install_malloc_and_free_hooks(&OnHeapTaken, &OnHeapGiven);
    return installed != 0;
}
#else
bool CountHeap()
{
    return true;  // the replaced operator new and delete below count
}
#endif

struct HeapUse {
    long long mostHeld = -1;  // bytes held at once at most
    long long taken = -1;     // bytes asked for in all
};

// Runs `work` and returns the heap it used (-1s when it cannot be counted).
template <typename Work>
HeapUse HeapWatch(Work&& work)
{
    if (!CountHeap())
        return {};
    t_held = 0;
    t_mostHeld = 0;
    t_taken = 0;
    t_watching = true;
    work();
    t_watching = false;
    return {t_mostHeld, t_taken};
}

}  // namespace

// A file of a few hundred bytes whose header claims 16384 x 16384 pixels, inside the size limit:
// its data cannot fill the picture, and it is refused without taking the 805 MB the whole picture
// would fill. A whole picture still decodes to the samples libjpeg gives, taking its buffer once.
TEST(ImageFiles, JpegClaimingAHugePictureIsRefusedWhereItsDataEnds)
{
    ImageFixture f;
    const std::string claims = f.folder / "claims.jpg";
    const std::string content = JpegSaying(claims, 16384, 16384);
    ASSERT_FALSE(content.empty());
    ASSERT_LT(content.size(), 2000u);
    std::string said;
    const long long mostHeld = HeapWatch([&] { said = ConvertJpegToBmp(claims); }).mostHeld;
    EXPECT_EQ(said, "The picture " + claims + " was refused: it is cut off");
    // Its data cannot hold the picture, so nothing is taken for the lines; libjpeg's own line
    // buffers for 16384 pixels take about 0.6 MB.
    ASSERT_GE(mostHeld, 0) << "the heap cannot be counted";
    EXPECT_LT(mostHeld, 1LL << 20);
    EXPECT_FALSE(std::filesystem::exists(ReplaceExtension(claims, ".bmp")));

    // A small picture and larger ones, also an arithmetic-coded one (its data shows no floor of
    // bits a block). Each takes its buffer once: a buffer that grew by a line at a time, by a
    // fixed step or by doubling would ask for many times the picture (a copy of all lines so far
    // at each step). Below 1 MiB libjpeg's own buffers weigh too much beside the picture's.
    const struct {
        int width;
        int height;
        JpegCoding coding;
    } pictures[] = {
        {40, 24, {}},
        {720, 560, {}},
        {1280, 1200, {}},
        {2000, 1500, {.arithmetic = true}},
    };
    for (const auto& p : pictures) {
        const std::string data = EncodeJpegLines(p.width, p.height, p.coding, [&](int y, uint8_t* row) {
            for (size_t i = 0; i < size_t(p.width) * 3; ++i)
                row[i] = uint8_t((size_t(y) * size_t(p.width) * 3 + i) * 53 % 241);
        });
        const std::string name = std::to_string(p.width) + " x " + std::to_string(p.height) +
                                 (p.coding.arithmetic ? ", arithmetic-coded" : "");
        std::vector<uint8_t> rgb;
        int width = 0;
        int height = 0;
        bool decoded = false;
        const HeapUse use = HeapWatch([&] {
            decoded = DecodeJpegRgb(reinterpret_cast<const uint8_t*>(data.data()), data.size(), rgb, width, height);
        });
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(width, p.width) << name;
        EXPECT_EQ(height, p.height) << name;
        EXPECT_TRUE(rgb == DecodeJpegWithLibjpeg(data)) << name;
        const long long picture = 3LL * p.width * p.height;
        if (picture > (1LL << 20)) {
            ASSERT_GE(use.taken, 0) << "the heap cannot be counted";
            EXPECT_LE(use.taken, 2 * picture)
                << name << ": decoding asked for " << use.taken << " bytes in all, " << double(use.taken) / double(picture)
                << " times the picture's " << picture;
        }
    }
}

// Whether a file's data can fill the picture is judged from its scan; every coding a file may use
// still decodes whole to the samples libjpeg gives, and the same file cut short is refused, also
// when it is cut a few bytes into its picture data.
TEST(ImageFiles, JpegOfEveryCodingDecodesWholeAndIsRefusedCut)
{
    TestImage noisy(200, 150);
    for (size_t i = 0; i < noisy.rgb.size(); ++i)
        noisy.rgb[i] = uint8_t(i * 53 % 241);
    const TestImage flat(200, 150, 90, 120, 150);
    struct Case {
        const char* name;
        JpegCoding coding;
        bool flat = false;  // a flat picture takes a few bits a block
    };
    const Case cases[] = {
        {"baseline", {}},
        {"grey", {.grey = true}},
        {"progressive", {.progressive = true}},
        {"restart markers every line", {.restartRows = 1}},
        {"grey with restart markers", {.grey = true, .restartRows = 1}},
        {"flat", {}, true},
        {"flat with restart markers", {.restartRows = 1}, true},
        {"arithmetic", {.arithmetic = true}},
        {"progressive arithmetic", {.progressive = true, .arithmetic = true}},
    };
    for (const Case& c : cases) {
        const TestImage& image = c.flat ? flat : noisy;
        const std::string jpeg = EncodeJpegLines(image.width, image.height, c.coding, [&](int y, uint8_t* row) {
            for (int x = 0; x < image.width; ++x) {
                if (c.coding.grey)
                    row[x] = image.At(x, y)[1];
                else
                    std::copy_n(image.At(x, y), 3, row + 3 * x);
            }
        });
        ASSERT_GT(jpeg.size(), 500u) << c.name;
        std::vector<uint8_t> rgb;
        int width = 0;
        int height = 0;
        std::string why;
        const auto* data = reinterpret_cast<const uint8_t*>(jpeg.data());
        ASSERT_TRUE(DecodeJpegRgb(data, jpeg.size(), rgb, width, height, &why)) << c.name << ": " << why;
        EXPECT_EQ(width, 200) << c.name;
        EXPECT_EQ(height, 150) << c.name;
        EXPECT_TRUE(rgb == DecodeJpegWithLibjpeg(jpeg)) << c.name;

        // Cut in the middle, and cut a few bytes into its (first) scan's data. Arithmetic-coded
        // data may end at any marker, the rest read as zeros, so a cut one is not told from a
        // whole one.
        if (c.coding.arithmetic)
            continue;
        const size_t scan = jpeg.find("\xFF\xDA");
        ASSERT_NE(scan, std::string::npos) << c.name;
        const size_t scanData = scan + 2 + (size_t(uint8_t(jpeg[scan + 2])) << 8 | uint8_t(jpeg[scan + 3]));
        for (const size_t end : {jpeg.size() / 2, scanData + 16}) {
            const std::string cut = jpeg.substr(0, end) + "\xFF\xD9";
            why.clear();
            EXPECT_FALSE(
                DecodeJpegRgb(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), rgb, width, height, &why))
                << c.name << " cut at " << end;
            EXPECT_EQ(why, "it is cut off") << c.name << " cut at " << end;
            EXPECT_TRUE(rgb.empty()) << c.name << " cut at " << end;
        }
    }
}

TEST(ImageFiles, JpegKeepsItsOrientationInTheBottomUpBmp)
{
    ImageFixture f;
    TestImage image(16, 16, 0, 0, 0);
    image.Fill(0, 0, 16, 8, 255, 255, 255);  // white top half
    ASSERT_TRUE(WriteTestJpeg(f.folder / "half.jpg", image));
    ConvertJpegToBmp(f.folder / "half.jpg");
    BmpInfo info;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadBmpFile(f.folder / "half.bmp", info, pixels));
    EXPECT_LT(pixels[0], 10);                                   // stored row 0: the picture's bottom
    EXPECT_GT(pixels[size_t(15) * size_t(info.rowLength)], 245);  // stored row 15: its top
}

TEST(ImageFiles, ExistingBmpIsKeptAndCutJpegLeavesNone)
{
    ImageFixture f;
    ASSERT_TRUE(WriteTestJpeg(f.folder / "white.jpg", TestImage(8, 8, 255, 255, 255)));
    TempFolder::WriteFile(f.folder / "white.bmp", "older");
    ConvertJpegToBmp(f.folder / "white.jpg");
    EXPECT_EQ(TempFolder::ReadFile(f.folder / "white.bmp"), "older");

    TestImage noisy(64, 64);
    for (int i = 0; i < 64 * 64 * 3; ++i)
        noisy.rgb[size_t(i)] = uint8_t(i * 37 % 251);
    ASSERT_TRUE(WriteTestJpeg(f.folder / "full.jpg", noisy));
    const std::string whole = TempFolder::ReadFile(f.folder / "full.jpg");
    TempFolder::WriteFile(f.folder / "cut.jpg", whole.substr(0, whole.size() * 2 / 3));
    ConvertJpegToBmp(f.folder / "cut.jpg");
    EXPECT_FALSE(std::filesystem::exists(f.folder / "cut.bmp"));
    ConvertJpegToBmp(f.folder / "missing.jpg");
    EXPECT_FALSE(std::filesystem::exists(f.folder / "missing.bmp"));
}

TEST(ImageFiles, HeaderIsAcceptedOnlyInTheWrittenForm)
{
    const BmpInfo good = ReadBmpHeader(Header(7, 3).data());
    EXPECT_EQ(good.width, 7);
    EXPECT_EQ(good.height, 3);
    EXPECT_EQ(good.rowLength, 24);
    EXPECT_EQ(good.bitsPerPixel, 24);
    EXPECT_EQ(good.planes, 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> header;
    };
    std::vector<uint8_t> notBm = Header(7, 3);
    notBm[1] = 'A';
    const Case refused[] = {{"108-byte info header", Header(7, 3, 108)}, {"32 bits", Header(7, 3, 40, 32)},
                            {"not BM", notBm},                         {"width 0", Header(0, 3)},
                            {"negative height", Header(7, -3)},        {"width 30001", Header(30001, 3)}};
    for (const Case& c : refused) {
        const BmpInfo info = ReadBmpHeader(c.header.data());
        EXPECT_EQ(info.width, 0) << c.what;
        EXPECT_EQ(info.height, 0) << c.what;
        EXPECT_EQ(info.rowLength, 0) << c.what;
        EXPECT_EQ(info.planes, 0) << c.what;
        EXPECT_EQ(info.bitsPerPixel, 0) << c.what;
    }
}

TEST(ImageFiles, MangledBmpsAreRefusedByEveryReader)
{
    ImageFixture f;
    const std::string good = f.WriteBmp("good.bmp", TestImage(100, 100, 255, 255, 255));
    const std::string whole = TempFolder::ReadFile(good);
    auto withHeader = [&](std::vector<uint8_t> header) {
        return std::string(header.begin(), header.end()) + whole.substr(kBmpHeaderSize);
    };
    const std::pair<const char*, std::string> mangled[] = {
        {"short.bmp", whole.substr(0, 30)},
        {"cut.bmp", whole.substr(0, whole.size() - 1)},
        {"tall.bmp", withHeader(Header(100, 30000))},
        {"wide.bmp", withHeader(Header(30000, 100))},
        {"negative.bmp", withHeader(Header(100, -100))},
        {"huge.bmp", withHeader(Header(0x7FFFFFFF, 0x7FFFFFFF))},
    };
    ImageBufferPool pool;
    for (const auto& [name, content] : mangled) {
        TempFolder::WriteFile(f.folder / name, content);
        EXPECT_EQ(IsBmpRegionUnsaturated(f.folder / name, {0, 0, 50, 50}, 0xFAFAFA), 0) << name;
        EXPECT_EQ(SubtractImages(pool, f.folder / name, good, f.folder / "out.bmp", {}), 0) << name;
        EXPECT_EQ(SubtractImages(pool, good, f.folder / name, f.folder / "out.bmp", {0, 0, 10, 10}), 0) << name;
        EXPECT_EQ(FindDisplayArea(pool, f.folder / name), nullptr) << name;
    }
    EXPECT_EQ(pool.GetHeld(), 0);
}

TEST(ImageFiles, SaturationCountsATenthOfTheRectangle)
{
    ImageFixture f;
    // The rectangle (0, 0, 100, 10) scans image rows 1 to 10: 1000 pixels.
    auto answer = [&](int saturatedPixels) {
        TestImage image(100, 20, 100, 100, 100);
        for (int i = 0; i < saturatedPixels; ++i)
            image.Set(i % 100, 1 + i / 100, 100, 250, 100);
        return IsBmpRegionUnsaturated(f.WriteBmp("s.bmp", image), {0, 0, 100, 10}, 0xFAFAFA);
    };
    EXPECT_EQ(answer(99), 1);
    EXPECT_EQ(answer(100), 0);
    EXPECT_EQ(IsBmpRegionUnsaturated(f.WriteBmp("e.bmp", TestImage(10, 10, 255, 255, 255)), {5, 5, 5, 9}, 0xFAFAFA),
              1);
    EXPECT_EQ(IsBmpRegionUnsaturated(f.folder / "missing.bmp", {0, 0, 5, 5}, 0xFAFAFA), 0);
    // A rectangle beyond the picture is cut to it.
    EXPECT_EQ(IsBmpRegionUnsaturated(f.WriteBmp("w.bmp", TestImage(10, 10, 255, 255, 255)), {-5, -5, 50, 50}, 0xFAFAFA),
              0);
}

TEST(ImageFiles, PaddedRowsGiveTheSameAnswerAsUnpaddedOnes)
{
    ImageFixture f;
    // Image row 11, just below the rectangle, is saturated; rows 1 to 10 are not.
    for (const int width : {7, 8}) {
        TestImage image(width, 20, 100, 100, 100);
        image.Fill(0, 11, width, 12, 255, 255, 255);
        EXPECT_EQ(IsBmpRegionUnsaturated(f.WriteBmp("p.bmp", image), {0, 0, width, 10}, 0xFAFAFA), 1) << width;
    }
}

TEST(ImageFiles, DifferenceIsSaturatingInsideTheRectangleAndBlackOutside)
{
    ImageFixture f;
    TestImage white(7, 6, 200, 100, 50);
    TestImage black(7, 6, 20, 150, 50);
    ImageBufferPool pool;
    std::vector<uint64_t> ticks;
    ASSERT_EQ(SubtractImages(pool, f.WriteBmp("w.bmp", white), f.WriteBmp("b.bmp", black), f.folder / "d.bmp",
                             {2, 1, 5, 4}, &ticks),
              1);
    EXPECT_EQ(ticks.size(), 6U);
    BmpInfo info;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadBmpFile(f.folder / "d.bmp", info, pixels));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            const uint8_t* pixel = &pixels[size_t(5 - y) * 24 + size_t(x) * 3];
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 4;
            EXPECT_EQ(pixel[2], inside ? 180 : 0) << x << "," << y;
            EXPECT_EQ(pixel[1], 0);
            EXPECT_EQ(pixel[0], 0);
        }
    }
    ASSERT_EQ(SubtractImages(pool, f.folder / "w.bmp", f.folder / "b.bmp", f.folder / "all.bmp", {}), 1);
    ASSERT_TRUE(ReadBmpFile(f.folder / "all.bmp", info, pixels));
    EXPECT_EQ(pixels[2], 180);
    EXPECT_EQ(pixels[size_t(5) * 24 + 6 * 3 + 2], 180);
    EXPECT_EQ(pixels[21], 0);  // padding stays 0
    // A rectangle reaching beyond the picture is cut to it.
    ASSERT_EQ(SubtractImages(pool, f.folder / "w.bmp", f.folder / "b.bmp", f.folder / "big.bmp", {-3, -3, 70, 60}), 1);
    EXPECT_EQ(TempFolder::ReadFile(f.folder / "big.bmp"), TempFolder::ReadFile(f.folder / "all.bmp"));
    EXPECT_EQ(pool.GetPeak(), 1);
    EXPECT_EQ(pool.GetHeld(), 0);
    EXPECT_EQ(f.DebugText(), "");
}

TEST(ImageFiles, FailedDifferenceIsReportedInDebugLog)
{
    ImageFixture f;
    ImageBufferPool pool;
    const std::string first = f.WriteBmp("first.bmp", TestImage(8, 6));
    const std::string second = f.WriteBmp("second.bmp", TestImage(8, 5));
    const std::string output = f.folder / "out.bmp";
    EXPECT_EQ(SubtractImages(pool, first, second, output, {}), 0);
    char expected[1024];
    std::snprintf(expected, sizeof expected, "%-64s%4d%4d ---%10d ---\n%-64s%4d%4d ---%10d ---\n%-64s%4d ---%4d ---------%4d\n",
                  first.c_str(), 0, 54, 0, second.c_str(), 0, 54, 0, output.c_str(), 0, 0, 0);
    EXPECT_EQ(f.DebugText(), std::string(expected) + std::string(118, '-') + "\n");

    const uint64_t before = f.clock.TickCount64();
    EXPECT_EQ(SubtractImagesWithRetry(pool, first, f.folder / "none.bmp", output, {}), 0);
    EXPECT_EQ(f.clock.TickCount64() - before, 500U);
    const std::string text = f.DebugText();
    EXPECT_NE(text.find(f.folder / "none.bmp" + std::string(64 - (f.folder / "none.bmp").size(), ' ') + "   2"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 14), "Retry Failed.\n");
}

TEST(ImageFiles, AreaFileNames)
{
    EXPECT_EQ(MakeAreaFileName("/tmp/white3.jpg"), "/tmp/white_diff3.bmp");
    EXPECT_EQ(MakeAreaFileName("/tmp/white12.jpg"), "/tmp/white1_diff2.bmp");
    EXPECT_EQ(MakeAreaFileName("a.b"), "_diffa.bmp");
    EXPECT_EQ(ReplaceExtension("/tmp/a.b/white", ".bmp"), "/tmp/a.b/white.bmp");
}

TEST(ImageBufferPool, FailedAllocationWaitsForARelease)
{
    // The clock releases the held buffer on the first pause of the waiting allocation.
    class ReleasingClock : public IClock {
    public:
        explicit ReleasingClock(ImageBufferPool*& pool) : m_pool(pool) {}
        uint64_t TickCount64() override { return m_ticks; }
        void Sleep(uint32_t ms) override
        {
            m_ticks += ms;
            if (m_ticks == ms)
                m_pool->Release();
        }
        LocalTime GetLocalTime() override { return {}; }

    private:
        ImageBufferPool*& m_pool;
        uint64_t m_ticks = 0;
    };
    ImageBufferPool* target = nullptr;
    ReleasingClock clock(target);
    ScopedClock scoped(clock);
    int calls = 0;
    ImageBufferPool pool([&](size_t size) {
        ++calls;
        return calls == 2 ? nullptr : ImageBufferPool::Buffer(new uint8_t[size]);
    });
    target = &pool;
    int held = -1;
    auto first = pool.WaitableAllocate(10, held);
    EXPECT_EQ(held, 0);
    auto second = pool.WaitableAllocate(10, held);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(pool.GetPeak(), 1);
}

TEST(ImageBufferPool, GivesUpAfterAMinuteWithoutARelease)
{
    FakeClock clock;
    ScopedClock scoped(clock);
    bool fail = false;
    ImageBufferPool pool([&](size_t size) { return fail ? nullptr : ImageBufferPool::Buffer(new uint8_t[size]); });
    int held = 0;
    auto first = pool.WaitableAllocate(10, held);
    fail = true;
    EXPECT_EQ(pool.WaitableAllocate(10, held), nullptr);
    EXPECT_EQ(clock.TickCount64(), ImageBufferPool::kReleaseWaitMs);
    pool.Release();
    // Nothing held: no wait at all.
    EXPECT_EQ(pool.WaitableAllocate(10, held), nullptr);
    EXPECT_EQ(clock.TickCount64(), ImageBufferPool::kReleaseWaitMs);
}

TEST(ImageFiles, BmpIsWrittenWholeOrNotAtAll)
{
    ImageFixture f;
    ASSERT_TRUE(WriteTestJpeg(f.folder / "white.jpg", TestImage(40, 30, 255, 255, 255)));
    {
        const ScopedWriteFault fault(100);
        ConvertJpegToBmp(f.folder / "white.jpg");
        EXPECT_FALSE(WriteBmpFile(f.folder / "other.bmp", 40, 30, TestImage(40, 30).rgb));
    }
    EXPECT_FALSE(std::filesystem::exists(f.folder / "white.bmp"));
    EXPECT_FALSE(std::filesystem::exists(f.folder / "other.bmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder.Path()), {}), 1);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Without a sanitizer the heap is counted here (the C++ heap: the decoded picture's buffer).
void* operator new(std::size_t bytes)
{
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr)
        throw std::bad_alloc();
    NoteTaken(malloc_usable_size(block));
    return block;
}

void operator delete(void* block) noexcept
{
    if (block != nullptr)
        NoteGiven(malloc_usable_size(block));
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ::operator delete(block);
}
#endif

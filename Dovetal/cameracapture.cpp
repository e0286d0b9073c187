/*
 * Takes pictures with the open camera and stores the images it sends as files. CaptureToFolder
 * checks folder and names, counts the camera's children and fires the capture; AcquireNewItem then
 * finds the new child and starts its transfer. During the transfer DataProc receives the blocks
 * and opens, fills and commits one file per image. They share a CaptureContext on
 * CaptureToFolder's stack, which carries names, flags and the stored count.
 */
#include "Dovetal/cameracapture.h"

#include "Dovetal/cameramodule.h"
#include "Dovetal/camerasettings.h"
#include "Dovetal/libraryclock.h"
#include "Dovetal/widetext.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <vector>

using namespace maid;

namespace {

intptr_t Pointer(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// TrimTrailingSeparator turns the root folder "/" into an empty string, so an empty path is tested
// as the root here.
bool IsDirectory(const std::string& path)
{
    struct stat info{};
    return stat(path.empty() ? "/" : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The first "IMG_%03d" name (1-999) that names no file; empty when all are taken.
std::string FirstFreeName(const std::string& folder, const char* extension)
{
    // lstat does not follow links, so a dangling link also counts as a taken name. With
    // IMG_001.jpg and IMG_002.jpg present the result ends in /IMG_003.jpg.
    for (int number = 1; number <= 999; ++number) {
        char name[32];
        std::snprintf(name, sizeof(name), "/IMG_%03d.%s", number, extension);
        const std::string path = folder + name;
        struct stat info{};
        if (lstat(path.c_str(), &info) != 0) {
            return path;
        }
    }
    return {};
}

// Counts UTF-16 units plus the terminator: /a/IMG_001.jpg is 14 units and needs chars of at least
// 15. A negative chars means there is no buffer to fill, so the name fits.
bool FitsBuffer(const std::string& name, int chars)
{
    return chars < 0 || Utf8ToUtf16(name).size() + 1 <= static_cast<size_t>(chars);
}

// Leaves context.file open when the image can be stored. For another image kind the file stays
// closed and failed unset, so DataProc skips that image without marking the acquisition failed.
void BeginImage(CaptureContext& context, uint32_t fileType)
{
    std::string* name = nullptr;
    int chars = -1;
    const char* extension = nullptr;
    if (fileType == kFileTypeJpeg) {
        name = &context.jpegName;
        chars = context.jpegChars;
        extension = "jpg";
    } else if (fileType == kFileTypeNef) {
        name = &context.rawName;
        chars = context.rawChars;
        extension = "nef";
    } else {
        return;  // not an image kind that is stored
    }
    const std::string target = name->empty() ? FirstFreeName(context.folder, extension) : *name;
    // A name the caller cannot be told is as good as no file.
    if (target.empty() || !FitsBuffer(target, chars) || !context.file.Open(target)) {
        context.failed = true;
        return;
    }
    context.fileType = fileType;
}

// The caller's name in a buffer of chars characters; nothing when it is not terminated within
// them or is not valid UTF-16.
std::optional<std::string> ReadGivenName(const char16_t* buffer, int chars)
{
    if (buffer == nullptr || chars <= 0) {
        return std::string();
    }
    const std::u16string_view room(buffer, static_cast<size_t>(chars));
    const size_t end = room.find(u'\0');
    if (end == std::u16string_view::npos) {
        return std::nullopt;
    }
    return Utf16ToUtf8(room.substr(0, end));
}

// Writes the name whole or, when it does not fit, an empty text with false. With no room nothing
// is written, and just an empty name succeeds.
bool CopyNameBack(char16_t* buffer, int chars, const std::string& name)
{
    if (chars <= 0) {
        return name.empty();
    }
    const std::u16string text = Utf8ToUtf16(name);
    if (text.size() + 1 > static_cast<size_t>(chars)) {
        buffer[0] = u'\0';
        return false;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return true;
}

}  // namespace

void TrimTrailingSeparator(std::string& folder)
{
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
}

int StartCameraProcess(uint32_t capability)
{
    CameraNode* source = CameraState().source;
    if (source == nullptr) {
        return 0;
    }
    return CallModuleAndWait(source->object, kCommandCapStart, capability, kDataNone, 0, true) ? 1 : 0;
}

// The returns before the capture leave the name buffers as they were. Once the wait for the
// capture is over, the names are written back even when the result is 0.
int CaptureToFolder(const char16_t* folder, int quality, char16_t* jpegName, int jpegNameChars, char16_t* rawName,
                    int rawNameChars)
{
    OpenCameraState& state = CameraState();
    if (folder == nullptr || !state.module || state.source == nullptr) {
        return 0;
    }
    CameraNode& source = *state.source;
    CaptureContext context;
    const std::optional<std::string> folderText = Utf16ToUtf8(folder);
    const std::optional<std::string> givenJpeg = ReadGivenName(jpegName, jpegNameChars);
    const std::optional<std::string> givenRaw = ReadGivenName(rawName, rawNameChars);
    if (!folderText || !givenJpeg || !givenRaw) {
        return 0;
    }
    context.folder = *folderText;
    context.jpegName = *givenJpeg;
    context.rawName = *givenRaw;
    // A buffer with no room counts as 0, not -1: no name fits it, so an image of that kind is not
    // stored.
    context.jpegChars = jpegName != nullptr ? std::max(jpegNameChars, 0) : -1;
    context.rawChars = rawName != nullptr ? std::max(rawNameChars, 0) : -1;
    TrimTrailingSeparator(context.folder);
    if (!IsDirectory(context.folder)) {
        return 0;
    }
    std::vector<uint32_t> ids;
    // Counted before the capture starts, since AcquireNewItem knows the new item by a child count
    // that differs from this one.
    ListChildren(source, ids);
    const size_t before = ids.size();
    SetCompressionByQuality(source, quality);
    const bool rawAndJpeg = quality >= CaptureRawJpegBasic && quality <= CaptureRawJpegFine;
    SetUnsignedCapability(source, kCapHdrMode, 0);
    CompletionRecord* completion = nullptr;
    if (CallModuleAsync(source.object, kCommandCapStart, kCapCapture, kDataNone, 0, completion) != kResultOk) {
        ReleaseCompletion(source.object, completion);
        return 0;
    }
    bool result = WaitForCompletion(source.object, *completion);
    CallModule(source.object, kCommandIdle);
    ReleaseCompletion(source.object, completion);
    if (result) {
        result = AcquireNewItem(source, before, context) == 1;
        // RAW with JPEG needs two acquisitions, both measured against the count from before the
        // capture.
        if (result && rawAndJpeg) {
            result = AcquireNewItem(source, before, context) == 1;
        }
    }
    if (jpegName != nullptr && !CopyNameBack(jpegName, jpegNameChars, context.jpegName)) {
        result = false;
    }
    if (rawName != nullptr && !CopyNameBack(rawName, rawNameChars, context.rawName)) {
        result = false;
    }
    return result ? 1 : 0;
}

// Waits up to 40 polls of 50 ms, about 2 s, for the child count to change, and takes the last id
// as the new item. With 2 children before, a list of 5, 6, 7 opens 7.
int AcquireNewItem(CameraNode& source, size_t childrenBefore, CaptureContext& context)
{
    IClock& clock = LibraryClock();
    std::vector<uint32_t> ids;
    for (int attempt = 1;; ++attempt) {
        ids.clear();
        ListChildren(source, ids);
        if (!ids.empty() && ids.size() != childrenBefore) {
            break;
        }
        clock.Sleep(kNewItemPollMs);
        if (attempt >= kNewItemTries) {
            return 0;
        }
    }
    ModuleBinding& binding = CameraState().binding;
    NodeHolder item = OpenNode(binding, &source, ids.back());
    if (!item) {
        return 0;
    }
    NodeHolder data = OpenNode(binding, item.get(), 1);
    if (!data) {
        CloseNode(*item);
        ReleaseNode(item);
        return 0;
    }
    // With RAW and JPEG the same context serves a second acquisition, so flags and count start
    // afresh while the names stay.
    context.failed = false;
    context.skipping = false;
    context.stored = 0;
    const CallbackRecord callback{reinterpret_cast<GenericProc>(&DataProc), &context};
    CallModule(data->object, kCommandCapSet, kCapDataProc, kDataCallback, Pointer(&callback));
    const bool completed = CallModuleAndWait(data->object, kCommandCapStart, kCapAcquire, kDataNone, 0, false);
    // The callback refers to a local record and the caller's context, so it is taken out before
    // this method returns.
    CallModule(data->object, kCommandCapSet, kCapDataProc, kDataNone);
    if (context.file.IsOpen()) {
        // The transfer ended before the image's last block.
        context.file.Abort();
        context.failed = true;
    }
    CloseNode(*data);
    ReleaseNode(data);
    CloseNode(*item);
    ReleaseNode(item);
    return completed && !context.failed && context.stored > 0 ? 1 : 0;
}

// skipping carries the state between blocks: once an image is given up, its later blocks are
// dropped until one reaches totalLength. The return value is 0 in each case; trouble shows in
// context->failed.
int32_t DataProc(void* reference, const FileDataInfo* info, const void* data)
{
    auto* context = static_cast<CaptureContext*>(reference);
    if (context == nullptr || info == nullptr || (info->dataKind & kDataKindFile) == 0) {
        return 0;
    }
    CaptureFile& file = context->file;
    // A block that runs past the image's stated length, or an image longer than any the camera
    // makes, cannot be stored; the rest of that image is skipped.
    if (info->totalLength > kMaxImageBytes || info->start > info->totalLength ||
        info->length > info->totalLength - info->start) {
        file.Abort();
        context->failed = true;
        context->skipping = true;
        return 0;
    }
    // For a total of 1000 sent as 400, 400 and 200, the third block ends at 800 + 200 = 1000 and
    // is the last. The sum is taken in 64 bits so that it cannot wrap.
    const bool last = static_cast<uint64_t>(info->start) + info->length >= info->totalLength;
    if (!file.IsOpen()) {
        if (!context->skipping) {
            if (info->start == 0) {
                BeginImage(*context, info->fileDataType);
            } else {
                context->failed = true;  // the image's first blocks never came
            }
        }
        if (!file.IsOpen()) {
            context->skipping = !last;
            return 0;
        }
    }
    // Blocks must follow one another without a gap: after 400 bytes, a block starting at 800 gives
    // up the image. An empty block may come without data.
    if (info->start != file.Written() || (info->length > 0 && data == nullptr) || !file.Write(data, info->length)) {
        file.Abort();
        context->failed = true;
        context->skipping = !last;
        return 0;
    }
    if (last) {
        const std::string target = file.Target();
        if (file.Commit()) {
            (context->fileType == kFileTypeJpeg ? context->jpegName : context->rawName) = target;
            ++context->stored;
        } else {
            context->failed = true;
        }
    }
    return 0;
}

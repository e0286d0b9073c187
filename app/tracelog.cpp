/*
 * Passes log lines to the logger that the helper currently holds, which is looked up anew on every
 * call. Texts arrive as views and are copied into terminated strings for the logger's C interface.
 */
#include "app/tracelog.h"

#include "app/pendrelhelper.h"

#include <string>

namespace {

std::string Bounded(std::string_view text)
{
    if (text.size() <= kMaxTraceTextLength) {
        return std::string(text);
    }
    // The text is longer than the limit, so text[end] exists. If a two-byte character occupies
    // bytes 1022 and 1023, end moves back to 1022 and the whole character is dropped.
    size_t end = kMaxTraceTextLength;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end));
}

std::string ModelText(std::string_view modelName)
{
    return modelName.empty() ? std::string("ModelType_Unknown") : std::string(modelName);
}

}  // namespace

bool IsTraceLogActive()
{
    return GetPendrelHelper().Logger() != nullptr;
}

void TraceLogLan(std::string_view mac, std::string_view ip, int level, std::string_view modelName, int direction,
                 std::string_view text, const char* sourcePath, int line)
{
    ITraceLogger* logger = GetPendrelHelper().Logger();
    if (logger == nullptr) {
        return;
    }
    // The temporary strings last only until this call returns, so a logger that needs them later
    // must copy them.
    logger->LogLan(std::string(mac).c_str(), std::string(ip).c_str(), level, ModelText(modelName).c_str(), direction,
                   Bounded(text).c_str(), sourcePath != nullptr ? sourcePath : "", line);
}

void TraceLogSerial(int displayId, int level, std::string_view modelName, int direction, std::string_view text,
                    const char* sourcePath, int line)
{
    ITraceLogger* logger = GetPendrelHelper().Logger();
    if (logger == nullptr) {
        return;
    }
    logger->LogSerial(displayId, level, ModelText(modelName).c_str(), direction, Bounded(text).c_str(),
                      sourcePath != nullptr ? sourcePath : "", line);
}

#pragma once
// "debug.txt" in the settings folder: an append-only record of why an image operation failed
// (file names, error codes, byte counts). Lines gather in a buffer and reach the file on Flush.

#include <mutex>
#include <string>
#include <string_view>

// The state of one difference-image operation. Error codes are errno values, 0 when none.
struct SubtractionReport {
    struct Input {
        std::string path;
        int openError = 0;
        long long headerBytesRead = 0;
        long long pixelBytesRead = 0;
    };
    Input first;
    Input second;
    std::string outputPath;
    int outputOpenError = 0;
    int headerWriteError = 0;
    int pixelWriteError = 0;
};

class DebugLog {
public:
    static DebugLog& Instance();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Four lines: the two inputs, the output and a rule of 118 '-'.
    void AppendFileReport(const SubtractionReport& report);
    // One line such as "Retry Failed." or "Memory AllocateError".
    void AppendLine(std::string_view text);
    // Appends the buffer to the file and empties it; when the file cannot be opened the text stays
    // for the next flush.
    void Flush();

    // The file the log writes: the settings folder followed by "debug.txt"; empty without one.
    static std::string GetFilePath();

private:
    DebugLog() = default;

    std::mutex m_lock;
    std::string m_buffer;
};

#pragma once
// The sectioned text file of the display-information and calibration-target files:
//   [Name] ... [/Name] sections, key="value" lines.
// Written as UTF-8 with a byte-order mark and CR LF line ends, through a temporary file that
// replaces the target only when complete. Read as UTF-8 with or without byte-order mark, or as
// UTF-16LE with its byte-order mark. Numbers never depend on the desktop's locale.

#include "platform/atomicfilewriter.h"
#include "platform/hresult.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSerializer {
public:
    CSerializer() = default;
    // Ends an open file. A file being written that was not closed explicitly is discarded and
    // the target keeps its old content: a writer left by an early return or an exception has
    // not written everything.
    virtual ~CSerializer();
    CSerializer(const CSerializer&) = delete;
    CSerializer& operator=(const CSerializer&) = delete;

    // E_UNEXPECTED when a file is already open; E_ACCESSDENIED when the file cannot be opened
    // (missing, a folder, unreadable, folder not writable); S_OK otherwise.
    HRESULT Open(const std::string& path, bool forReading);
    // Opens a file written into memory rather than to a path: the writers work as for a file, and
    // Close ends it; Written gives the text so far (without the byte-order mark). E_UNEXPECTED
    // when a file is already open.
    HRESULT OpenInMemory();
    const std::string& Written() const { return m_memoryText; }
    // Ends the file. For a written file: S_OK when it replaced the target, else the error
    // (E_FAIL, or E_ACCESSDENIED when the rename was refused), with the old file left intact.
    // S_OK for a file being read; S_FALSE when nothing is open.
    HRESULT Close();
    // The system error (errno) behind the last failed Close of a written file, else 0: lets a
    // caller tell a full disk from other failures.
    int LastError() const { return m_lastError; }
    bool IsOpen() const;

    // Writers: each does nothing when no file is open for writing. A CR, LF or NUL in a name,
    // key or value is written as a blank, so that a value can never start a new line.
    void BeginSection(const char* name);
    void EndSection(const char* name);
    void WriteString(const char* key, const std::string& value);
    void WriteText(const char* key, const char* value);  // a null value writes nothing
    void WriteInt(const char* key, int value);
    void WriteDouble(const char* key, double value);  // fixed point, six decimals: 2.200000

    // The next line without its line end; false at the end of the file or when nothing is open.
    bool ReadLine(std::string& line);

    // 1 for a section line (token between the brackets), 2 for a value line (key and value),
    // 0 otherwise; outputs that do not belong to the result are left unchanged.
    static int ParseLine(std::string_view line, std::string& token, std::string& key, std::string& value);
    // 1 when token equals name, 2 when it equals "/" + name (letter case ignored), else 0.
    static int MatchSection(std::string_view token, std::string_view name);

    // How a section of a written file is known among its siblings: its name, and the first value
    // line it holds, which tells repeated sections apart ("PictureSetting{PictureMode=STANDARD}").
    static std::string SectionLabel(std::string_view name, std::string_view firstKey, std::string_view firstValue);

protected:
    // Gives the line last read again at the next ReadLine: a line that ends the section being read
    // is left for the section around it.
    void UnreadLine();
    // How many lines were read so far.
    size_t LinesRead() const { return m_nextLine; }
    // Reads again from the line of that index (a count LinesRead gave): lines read as one thing
    // turned out to be another's.
    void ReturnToLine(size_t index)
    {
        if (m_reading && index <= m_nextLine)
            m_nextLine = index;
    }

    // Where the writer stands: the labels of the sections open, outermost first. A section's
    // label gains its first value line when that is written.
    const std::vector<std::string>& OpenSections() const { return m_openSections; }

private:
    void WriteLine(std::string_view text);
    void WriteValueLine(const char* key, std::string_view value);

    bool IsWriting() const { return m_writer != nullptr || m_inMemory; }

    std::unique_ptr<CAtomicFileWriter> m_writer;
    bool m_inMemory = false;
    std::string m_memoryText;
    std::vector<std::string> m_lines;
    size_t m_nextLine = 0;
    bool m_reading = false;
    std::vector<std::string> m_openSections;
    std::vector<std::string> m_openNames;
    bool m_sectionLabelled = false;  // the innermost open section has its first value line
    int m_lastError = 0;
};

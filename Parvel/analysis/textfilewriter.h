#pragma once
// Writes a work file as a whole: the text goes to a new temporary file beside the target, which
// replaces the target only when everything was written and synced, so a failed write or a
// crash never leaves a half file where the next pass or the host reads.

#include <cstdio>
#include <string>

class CTextFileWriter {
public:
    CTextFileWriter() = default;
    ~CTextFileWriter();
    CTextFileWriter(const CTextFileWriter&) = delete;
    CTextFileWriter& operator=(const CTextFileWriter&) = delete;

    // 0, or the system error number when the file cannot be created.
    int Open(const std::string& path);
    void Write(const std::string& text);
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // 0, or the system error number of the first failed write, close or rename.
    int Commit();

private:
    void Discard();

    std::string m_path;
    std::string m_temporary;
    FILE* m_file = nullptr;
    int m_error = 0;
};

// Writes the path and error number as the libraries report a file they cannot open or create.
void PrintOpenError(const std::string& path, int error);

// Copies a file over another (through CTextFileWriter). 0 or the system error number.
int CopyTextFile(const std::string& from, const std::string& to);

#include "Parvel/analysis/textfilewriter.h"

#include <cerrno>
#include <cstdarg>

#include "Parvel/analysis/textscanner.h"

CTextFileWriter::~CTextFileWriter()
{
    Discard();
}

int CTextFileWriter::Open(const std::string& path)
{
    Discard();
    m_path = path;
    m_temporary = path + ".tmp";
    m_error = 0;
    m_file = std::fopen(m_temporary.c_str(), "w");
    if (!m_file) {
        m_error = errno;
        return m_error;
    }
    return 0;
}

void CTextFileWriter::Write(const std::string& text)
{
    if (m_file && !m_error && std::fwrite(text.data(), 1, text.size(), m_file) != text.size()) {
        m_error = errno ? errno : EIO;
    }
}

void CTextFileWriter::Print(const char* format, ...)
{
    if (!m_file || m_error) {
        return;
    }
    va_list args;
    va_start(args, format);
    if (std::vfprintf(m_file, format, args) < 0) {
        m_error = errno ? errno : EIO;
    }
    va_end(args);
}

int CTextFileWriter::Commit()
{
    if (!m_file) {
        return m_error ? m_error : EBADF;
    }
    if (std::fflush(m_file) != 0 && !m_error) {
        m_error = errno;
    }
    if (std::fclose(m_file) != 0 && !m_error) {
        m_error = errno;
    }
    m_file = nullptr;
    if (!m_error && std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        m_error = errno;
    }
    if (m_error) {
        std::remove(m_temporary.c_str());
    }
    m_temporary.clear();
    return m_error;
}

void CTextFileWriter::Discard()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_temporary.c_str());
    }
}

void PrintOpenError(const std::string& path, int error)
{
    std::fprintf(stderr, "*E* [%s] File Open Error (errno=%d)\n", path.c_str(), error);
}

int CopyTextFile(const std::string& from, const std::string& to)
{
    std::string text;
    if (const int error = ReadWholeFile(from, text)) {
        return error;
    }
    CTextFileWriter writer;
    if (const int error = writer.Open(to)) {
        return error;
    }
    writer.Write(text);
    return writer.Commit();
}

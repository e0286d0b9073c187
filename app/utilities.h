#pragma once
// Small shared functions: number parsing of texts, network address texts, folders and files,
// time-stamped file names and camera mode list lookups. None keeps state; any thread may call.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised by the strict conversions; what() is "error".
class ParseError : public std::runtime_error {
public:
    ParseError() : std::runtime_error("error") {}
};

// The C library's decimal conversion: leading white space, optional sign, digits; stops at the
// first other character; 0 without digits; clamped to the int range.
int ParseDecimalPrefix(std::string_view text);

// Decimal conversion that refuses texts that are not numbers: a non-zero result is returned; a
// zero result only when the text is empty or begins with '0' or '-'. Otherwise throws ParseError.
// So "0", "-0", "0abc" and "" give 0, "12abc" gives 12, "abc" and " 0" throw.
int ParseIntStrict(std::string_view text);

// The value of the trailing run of hexadecimal digits, read from the end (32-bit: digits past
// the eighth from the end add nothing). "1033" and "0x1033" give 0x1033, "12x34" gives 0x34,
// the empty text -1.
int ParseHexText(std::string_view text);

// The digits 0-9 of the text in their order, converted; -1 when there are none ("COM12" 12).
int ParseDigits(std::string_view text);

// True when the text is "ON" in any letter case.
bool IsOnText(std::string_view text);

// Part-wise AND of address and mask over up to four parts ("192.168.10.25" with
// "255.255.255.0" gives "192.168.10.0"; "10.1" with "255.255.255.0" gives "10.1").
std::string ComputeNetworkAddress(std::string_view address, std::string_view mask);

// The PC's own IPv4 address and mask: the first adapter with a hardware address that is not a
// loopback and whose first address is not 0.0.0.0; else "192.168.0.8" and "255.255.255.0".
void GetLocalAdapterAddress(std::string& address, std::string& mask);

// Creates every missing folder of the path (parts at '/', empty parts skipped, a leading '/'
// kept). False at the first folder that cannot be created or for a path that is too long.
bool CreateFolderPath(std::string_view path);

// Deletes everything inside the folder and then the folder. Symbolic links are removed, never
// followed. False when the folder cannot be listed or an entry cannot be deleted.
bool DeleteFolderTree(const std::string& folder);

// Deletes the files directly inside the folder whose names end in ".bmp" (exact case).
bool DeleteBitmapFiles(const std::string& folder);

// Moves the capture folders of a work folder on by one run: TempFolder becomes S_LastFolder (run
// succeeded) or E_LastFolder; older runs move back, the oldest success is deleted and the oldest
// failure is kept as ErrorFolder. Always true.
bool RotateCaptureFolders(const std::string& workFolder, bool runSucceeded);

// prefix + "vw" + YYYYMMDDhhmm + "." + extension at the clock's local time; with a folder, a
// counter _001.._999 is added while the name exists there. extensionSource gives the extension
// (the text after its last '.'); a null source gives the empty name; a null prefix is empty.
std::string MakeTimestampedFileName(const std::string& folder, const char* extensionSource, const char* prefix);

// Index of the first entry whose name equals the text in any letter case (A-Z), or -1.
// Entry is a camera mode record with a zero-terminated char name[] and an int value.
bool CameraModeNameEquals(const char* entryName, size_t capacity, std::string_view name);

template <typename Entry>
int FindCameraModeEntryByName(std::span<const Entry> list, std::string_view name)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (CameraModeNameEquals(list[i].name, sizeof(list[i].name), name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Index of the first entry with the value, or -1.
template <typename Entry>
int FindCameraModeEntryByValue(std::span<const Entry> list, int value)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].value == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

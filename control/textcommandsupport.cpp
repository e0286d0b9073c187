/*
 * Shared steps under the text command builders and parsers. The digit and word builders check
 * their value and then go through BuildTextFrame, the one place here that calls the framing
 * routine; on the reading side ReadTextParameter extracts a parameter that CutField and
 * ReadOnOffCharacter can take apart. The functions keep no state and report bad input through
 * their results.
 */
#include "control/textcommandsupport.h"

#include <array>
#include <charconv>

#include "control/textframe.h"

int BuildTextFrame(std::string_view command, std::string_view subCommand,
                   std::string_view parameter, uint8_t* frame, int* length)
{
    if (frame == nullptr || length == nullptr)
        return kCommandInvalidArgument;
    // Passed in as the buffer size and read back as the frame length. The local variable keeps the
    // caller's length unchanged when framing fails.
    int capacity = kCommandFrameCapacity;
    const int result = FrameTextCommand(command, subCommand, parameter, frame, &capacity);
    if (result == kCommandSuccess)
        *length = capacity;
    return result;
}

bool AppendDecimalField(std::string* text, int value, int width, bool allowSign)
{
    if (text == nullptr || width < 1 || (value < 0 && !allowSign))
        return false;
    std::array<char, 16> digits{};
    // Widened before negation because the smallest int has no positive counterpart in int.
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(),
                                            value < 0 ? -static_cast<long long>(value) : value);
    if (error != std::errc())
        return false;
    const size_t digitCount = static_cast<size_t>(end - digits.data());
    const size_t signCount = value < 0 ? 1 : 0;
    // The sign takes up one place of the width, and the check precedes the first append so that a
    // refused value leaves text unchanged.
    if (digitCount + signCount > static_cast<size_t>(width))
        return false;
    if (signCount != 0)
        text->push_back('-');
    // Zeros go between sign and digits: -5 in width 4 gives "-005".
    text->append(static_cast<size_t>(width) - digitCount - signCount, '0');
    text->append(digits.data(), digitCount);
    return true;
}

int LowByte(int value)
{
    // The result is 0-255 for negative values too; -1 gives 255.
    return value & 0xFF;
}

int BuildDigitCommand(std::string_view command, std::string_view subCommand, int value,
                      int maxValue, uint8_t* frame, int* length)
{
    // The limit of 9 holds even for a larger maxValue, since '0' + 10 would no longer be a digit.
    if (value < 0 || value > maxValue || value > 9)
        return kCommandInvalidArgument;
    const char digit = static_cast<char>('0' + value);
    return BuildTextFrame(command, subCommand, std::string_view(&digit, 1), frame, length);
}

int BuildWordCommand(std::string_view command, std::string_view subCommand,
                     std::span<const std::string_view> words, int index, uint8_t* frame,
                     int* length)
{
    if (index < 0 || index >= static_cast<int>(words.size()))
        return kCommandInvalidArgument;
    return BuildTextFrame(command, subCommand, words[static_cast<size_t>(index)], frame, length);
}

int FindWord(std::span<const std::string_view> words, std::string_view text)
{
    // With duplicate words the lowest index is returned.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

int ReadTextParameter(std::string_view command, std::string_view subCommand,
                      const uint8_t* bytes, int length, std::string* parameter)
{
    if (bytes == nullptr || parameter == nullptr)
        return kCommandInvalidArgument;
    return ParseTextReply(command, subCommand, bytes, length, parameter, false);
}

std::string_view CutField(std::string_view text, size_t position, size_t width)
{
    // substr throws when the position lies beyond the end, so a field that starts there comes back
    // empty instead.
    if (position >= text.size())
        return {};
    return text.substr(position, width);
}

int ReadOnOffCharacter(std::string_view parameter, bool* value)
{
    // Only the first character is examined, so "10" reads as true. The caller's value stays
    // unchanged on failure.
    if (parameter.empty() || (parameter[0] != '0' && parameter[0] != '1'))
        return kCommandTextMalformed;
    *value = parameter[0] == '1';
    return kCommandSuccess;
}

/*
 * Builds the byte frames of the text protocol and takes them apart again, working on the caller's
 * buffers and keeping no state between calls. FrameTextCommand checks the parts and assembles a
 * frame, and AddDisplayIdPrefix can then splice an address in behind its first byte. For replies,
 * CheckTextErrorReply picks out error words, while ParseTextReply finds the echoed command and
 * hands over what follows it. Neither calls the other, so a caller that wants error words told
 * apart has to check before it parses. CheckNumericField turns a piece of the resulting text into
 * a number.
 */
#include "control/textframe.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

struct ErrorWord {
    std::string_view word;
    int result;
};

// Each word has exactly four characters, because CheckTextErrorReply cuts four-byte pieces for the
// lookup; a word of another length would never match.
constexpr std::array<ErrorWord, 6> kErrorWords{{
    {"ERR1", kCommandErr1},
    {"ERR2", kCommandErr2},
    {"ERR3", kCommandErr3},
    {"ERR4", kCommandErr4},
    {"ERR5", kCommandErr5},
    {"ERRA", kCommandErrA},
}};
// One character longer than the words in the table, so CheckTextErrorReply tests it separately
// with offsets shifted by one.
constexpr std::string_view kEr401 = "ER401";

// The view borrows the bytes, so they must outlive it. Callers make sure that length is positive,
// since a negative one would become a huge size.
std::string_view AsText(const uint8_t* bytes, int length)
{
    return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)};
}

// kCommandSuccess doubles as "not an error word", so callers carry on with their next test when
// they get it.
int ErrorWordResult(std::string_view word)
{
    for (const ErrorWord& entry : kErrorWords) {
        if (entry.word == word)
            return entry.result;
    }
    return kCommandSuccess;
}

std::string_view UpToZero(std::string_view text)
{
    const size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

} // namespace

bool IsSafeFrameText(std::string_view text)
{
    for (char c : text) {
        // Where char is signed, a byte such as 0xE9 would compare as -23 and be refused as a
        // control character; as unsigned it is 233 and passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

int FrameTextCommand(std::string_view command, std::string_view subCommand,
                     std::string_view parameter, uint8_t* buffer, int* length)
{
    if (buffer == nullptr || length == nullptr || command.empty())
        return kCommandInvalidArgument;
    if (!IsSafeFrameText(command) || !IsSafeFrameText(subCommand) || !IsSafeFrameText(parameter))
        return kCommandInvalidArgument;

    std::string text;
    text.reserve(command.size() + subCommand.size() + parameter.size() + 3);
    text.push_back(static_cast<char>(kStx));
    text.append(command);
    // "VPC", "MEN" and "STD" give STX VPC:MENSTD ETX, 12 bytes. A parameter without a sub-command
    // still gets the colon.
    if (!subCommand.empty() || !parameter.empty()) {
        text.push_back(':');
        text.append(subCommand);
        text.append(parameter);
    }
    text.push_back(static_cast<char>(kEtx));

    const int frameLength = static_cast<int>(text.size());
    // The extra byte is the closing zero, which the returned length leaves out: a frame of 12
    // bytes needs a capacity of 13.
    if (frameLength + 1 > *length || frameLength + 1 > kCommandFrameCapacity)
        return kCommandInvalidArgument;
    std::memcpy(buffer, text.data(), text.size());
    buffer[frameLength] = 0;
    *length = frameLength;
    return kCommandSuccess;
}

int AddDisplayIdPrefix(int displayId, const uint8_t* frame, int frameLength, uint8_t* out,
                       int* outLength)
{
    if (displayId < 0 || displayId > kMaxDisplayId || frame == nullptr || out == nullptr ||
        outLength == nullptr)
        return kCommandInvalidArgument;
    if (frameLength < 5 || frameLength + kDisplayIdPrefixLength > kCommandFrameCapacity)
        return kCommandInvalidArgument;

    // The result is put together in a separate area because out may be the same buffer as frame;
    // writing the prefix there directly would destroy the bytes from frame[1] on before they were
    // moved.
    std::array<uint8_t, kCommandFrameCapacity> work{};
    work[0] = frame[0];
    char prefix[kDisplayIdPrefixLength + 1];
    // ID 7 becomes "AD94;RAD:007;". The limit of 100 keeps the number at three digits and so the
    // prefix at 13 characters.
    std::snprintf(prefix, sizeof prefix, "AD94;RAD:%03d;", displayId);
    std::memcpy(&work[1], prefix, kDisplayIdPrefixLength);
    std::memcpy(&work[1 + kDisplayIdPrefixLength], frame + 1, static_cast<size_t>(frameLength - 1));

    const int prefixedLength = frameLength + kDisplayIdPrefixLength;
    // No zero byte is written behind the prefixed frame; only *outLength tells where it ends.
    std::memcpy(out, work.data(), static_cast<size_t>(prefixedLength));
    *outLength = prefixedLength;
    return kCommandSuccess;
}

int CheckTextErrorReply(const uint8_t* reply, int length)
{
    if (reply == nullptr || length <= 0)
        return kCommandInvalidArgument;
    const std::string_view text = AsText(reply, length);
    const size_t n = text.size();

    const bool stxFramed = reply[0] == kStx && reply[n - 1] == kEtx;
    const bool lanStart = text.starts_with(kLanReplyStart);
    // A missing CR is not judged here; ParseTextReply answers kCommandTextMalformed for such a
    // reply.
    if (lanStart && reply[n - 1] != kCr)
        return kCommandSuccess;
    const bool lanForm = lanStart;

    if (!stxFramed && !lanForm) {
        // A bare error word is exactly four characters and CR, as in "ERR1" CR.
        if (n == 5 && reply[4] == kCr) {
            const int result = ErrorWordResult(text.substr(0, 4));
            if (result != kCommandSuccess)
                return result;
        }
        return kCommandTextUnframed;
    }

    // The word must fill the text right up to ETX and start directly after STX or the prefix's
    // last ';', so a parameter that merely ends in "ERR1" is not taken for an error. In STX ERR1
    // ETX, n is 6, index 0 holds STX and the word starts at index 1.
    if (stxFramed && n >= 6 && (text[n - 6] == ';' || reply[n - 6] == kStx)) {
        const int result = ErrorWordResult(text.substr(n - 5, 4));
        if (result != kCommandSuccess)
            return result;
    }
    // "00ERR1" CR has 7 bytes: the zeros stand at n - 7 and n - 6, the word starts at n - 5.
    if (lanForm && n >= 7 && text[n - 7] == '0' && text[n - 6] == '0') {
        const int result = ErrorWordResult(text.substr(n - 5, 4));
        if (result != kCommandSuccess)
            return result;
    }
    if (stxFramed && n >= 7 && (text[n - 7] == ';' || reply[n - 7] == kStx) &&
        text.substr(n - 6, 5) == kEr401)
        return kCommandTextUnframed;
    if (lanForm && n >= 8 && text[n - 8] == '0' && text[n - 7] == '0' &&
        text.substr(n - 6, 5) == kEr401)
        return kCommandTextUnframed;
    return kCommandSuccess;
}

int StripReplyFraming(const uint8_t* reply, int length, std::string* text)
{
    if (reply == nullptr || length <= 0 || text == nullptr)
        return kCommandInvalidArgument;
    std::string_view body = AsText(reply, length);
    if (reply[0] == kStx) {
        body.remove_prefix(1);
        // ETX is dropped only as the very last byte, so length must not count a zero behind it. A
        // reply without ETX is still accepted, whereas the LAN form insists on its CR.
        if (!body.empty() && static_cast<uint8_t>(body.back()) == kEtx)
            body.remove_suffix(1);
    } else if (body.starts_with(kLanReplyStart)) {
        body.remove_prefix(kLanReplyStart.size());
        if (body.empty() || static_cast<uint8_t>(body.back()) != kCr)
            return kCommandTextMalformed;
        body.remove_suffix(1);
    }
    body = UpToZero(body);

    const size_t tag = body.find(kDisplayIdPrefixTag);
    if (tag != std::string_view::npos) {
        if (tag != 0 || body.size() < static_cast<size_t>(kDisplayIdPrefixLength))
            return kCommandTextMalformed;
        // The prefix is removed by its fixed length once its tag has been found at the start.
        body.remove_prefix(kDisplayIdPrefixLength);
    }
    text->assign(body);
    return kCommandSuccess;
}

int ParseTextReply(std::string_view command, std::string_view subCommand, const uint8_t* reply,
                   int length, std::string* parameter, bool colon)
{
    if (command.empty() || reply == nullptr || length <= 0 || parameter == nullptr)
        return kCommandInvalidArgument;

    std::string_view body = AsText(reply, length);
    bool lanForm = false;
    if (reply[0] == kStx) {
        body.remove_prefix(1);
    } else if (body.starts_with(kLanReplyStart)) {
        body.remove_prefix(kLanReplyStart.size());
        lanForm = true;
    }
    if (lanForm) {
        if (body.empty() || static_cast<uint8_t>(body.back()) != kCr)
            return kCommandTextMalformed;
        body.remove_suffix(1);
    } else if (!body.empty() && static_cast<uint8_t>(body.back()) == kEtx) {
        body.remove_suffix(1);
    }
    body = UpToZero(body);

    std::string echo(command);
    // With an empty sub-command, colon true searches for the command alone, and a ':' that follows
    // it in the reply stays at the front of the parameter.
    if (!subCommand.empty() || !colon)
        echo.push_back(':');
    echo.append(subCommand);

    // The echo may stand anywhere, so a display-ID prefix needs no removal: STX
    // AD94;RAD:007;QPC:MENSTD ETX searched for "QPC" and "MEN" gives "STD".
    size_t found = body.find(echo);
    if (found != std::string_view::npos) {
        parameter->assign(body.substr(found + echo.size()));
        return kCommandSuccess;
    }
    if (lanForm) {
        // Over the LAN some displays answer with the value alone.
        if (subCommand.empty()) {
            parameter->assign(body);
            return kCommandSuccess;
        }
        // "00MENSTD" CR searched for "MEN" gives "STD".
        found = body.find(subCommand);
        if (found != std::string_view::npos) {
            parameter->assign(body.substr(found + subCommand.size()));
            return kCommandSuccess;
        }
    }
    return kCommandTextMalformed;
}

bool CheckNumericField(int expectedLength, int signPosition, std::string_view field, int* value)
{
    // Nine digits at most, so that the value always fits an int.
    if (expectedLength < 1 || expectedLength > 9 || (signPosition != 0 && signPosition != 1))
        return false;
    if (field.size() != static_cast<size_t>(expectedLength))
        return false;
    for (size_t i = static_cast<size_t>(signPosition); i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
    }

    const bool negative = field[0] == '-';
    int number = 0;
    // A first character that is no digit is skipped: "-012" with signPosition 1 counts 0, 1, 2 to
    // 12 and ends as -12.
    for (size_t i = (field[0] >= '0' && field[0] <= '9') ? 0 : 1; i < field.size(); ++i)
        number = number * 10 + (field[i] - '0');
    if (value != nullptr)
        *value = negative ? -number : number;

    // This verdict comes after the write, so "1234" with signPosition 1 stores 1234 and still
    // returns false; callers must go by the result.
    return signPosition == 0 || field[0] == '-' || field[0] == '0';
}

bool SplitAtDelimiter(std::string_view text, std::string_view delimiter, std::string* before,
                      std::string* after)
{
    if (before == nullptr || after == nullptr)
        return false;
    // Both outputs are cleared before text is read, so text must not be a view into either of
    // them.
    before->clear();
    after->clear();
    // An empty delimiter would be found at position 0, so it is treated as absent. "a;b;c" split
    // at ";" gives "a" and "b;c".
    const size_t found = delimiter.empty() ? std::string_view::npos : text.find(delimiter);
    if (text.empty() || found == std::string_view::npos) {
        before->assign(text);
        return false;
    }
    before->assign(text.substr(0, found));
    after->assign(text.substr(found + delimiter.size()));
    return true;
}

std::string AppendColon(std::string_view text)
{
    std::string joined(text);
    joined.push_back(':');
    return joined;
}

#pragma once
// The text command set of the second-generation displays as the controller uses it: the
// common run of a query or a set command (ID addressing, the send, the reply check, one log
// call per failure), the command key of a record and its parts, and the application of a sent
// set command back to the device model. No state: any thread may call.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "control/commandinfo.h"
#include "model/displaycommandcontrol.h"

class CPellarDisplayDevice;
struct MultiInputInfo;

// Exact, case-sensitive comparison of a whole text with a command word.
bool EqualsCommandName(std::string_view text, const char* name);

class CDisplayCommandControlPellar : public CDisplayCommandControl {
public:
    // Prefixes the request with "AD94;RAD:nnn;" when the device has a display ID of 1 or more.
    // -1, request unchanged, for an ID above 100 or a request the prefix cannot fit.
    static int AddressCommand(CDisplayDevice* device, _CommandInfo& record);

    // Command word and sub-item of the record's key (the sub-item empty when it has none).
    int SplitCommandFrame(const _CommandInfo& record, std::string& command, std::string& subItem) override;
    // Whether the request is "IMS:" followed by exactly this input code.
    bool IsInputChangeTo(const uint8_t* request, int requestLength, const std::string& inputCode) override;
    // Stores the value a sent set command carried; E_POINTER for a null device, else 0.
    int ApplyCommandInfo(CDisplayDevice* device, const _CommandInfo& record) override;

    // Reply value forms: the first width characters as digits ("DEF" gives -1 with the
    // marker); one digit from low to high; the index of a word (whole text, or its first width
    // characters). -700 when the text does not decode.
    static int DecodeNumber(const std::string& parameter, int width, bool defaultMarker, int* value);
    static int DecodeDigit(const std::string& parameter, int low, int high, int* value);
    static int DecodeWord(const std::string& parameter, std::span<const std::string_view> words, size_t width,
                          int* value);

    // Sub-window positions of the multi-input sound source: the word of a code ("OFF" for an
    // unknown one) and the code of a word (0 for an unknown one).
    static std::string MultiInputCodeToName(int code);
    static int MultiInputNameToCode(std::string_view word);
    // The multi-input setting of a mode word ("4IN", "PIP", "PBP") from the parameter of its
    // query reply or of its set frame, which carry the same fields: the type, the sub-windows'
    // inputs (added to info->sources) and the sound. Negative, info untouched, for a parameter
    // that does not parse or another word.
    static int ReadMultiInputParameter(std::string_view modeWord, const std::string& parameter, MultiInputInfo* info);

protected:
    using FrameBuilder = std::function<int(uint8_t* frame, int* length)>;
    using ParameterDecoder = std::function<int(const std::string& parameter, int* value)>;

    static CPellarDisplayDevice* AsPellar(CDisplayDevice* device);
    static bool IsOffline();

    // Addresses and sends a built record; a failure is logged once and returned.
    static int SendBuilt(CDisplayDevice* device, _CommandInfo& record);
    // Prepares the record, builds, addresses and sends; failures logged once.
    static int SendCommand(CDisplayDevice* device, _CommandInfo& record, const FrameBuilder& build);
    // Sends the query "command[:subItem]" and hands back the parameter of the reply's echo.
    static int Query(CDisplayDevice* device, _CommandInfo& record, std::string_view command,
                     std::string_view subItem, std::string* parameter);
    // Sends a built frame and hands the reply to a dedicated parser; failures logged once.
    static int Exchange(CDisplayDevice* device, _CommandInfo& record, const FrameBuilder& build,
                        const std::function<int(const uint8_t* reply, int length)>& parse);
    // Query and decode one int; a decoding failure is -700 and logged.
    static int QueryValue(CDisplayDevice* device, std::string_view command, std::string_view subItem,
                          const ParameterDecoder& decode, int* value);
    // Logs the record under the device's serial number and returns code; an answer of the
    // display that turned the request down is noted on the device (a read that came to nothing
    // names it).
    static int Fail(CDisplayDevice* device, _CommandInfo& record, int code);
    // Logs a request that could not be built (nothing went to the display); returns code.
    static int NotBuilt(CDisplayDevice* device, _CommandInfo& record, int code);


private:
    // Backup input, energy, set-up, clock, geometry and audio-mute rows.
    static void ApplyOtherRow(CPellarDisplayDevice& device, const std::string& command, const std::string& subItem,
                              const _CommandInfo& record);
    static void ApplyPictureRow(CPellarDisplayDevice& device, const std::string& command, const std::string& subItem,
                                const _CommandInfo& record);
};

#pragma once
// How the camera module shows the camera's PTP properties: which PTP property stands behind each
// module capability, and the module's item texts for the raw property values. libgphoto2's own
// texts differ between transports and versions, so the module reads the raw values (decimal
// texts of the "other" widgets) and names them itself. No libgphoto2 here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class GphotoPropertyTable {
public:
    // PTP properties the module uses.
    static constexpr uint16_t kImageSize = 0x5003;
    static constexpr uint16_t kCompression = 0x5004;
    static constexpr uint16_t kWhiteBalance = 0x5005;
    static constexpr uint16_t kFNumber = 0x5007;
    static constexpr uint16_t kMetering = 0x500B;
    static constexpr uint16_t kExposureTime = 0x500D;
    static constexpr uint16_t kExposureProgram = 0x500E;
    static constexpr uint16_t kExposureIndex = 0x500F;
    static constexpr uint16_t kExposureBias = 0x5010;
    static constexpr uint16_t kFocusMetering = 0x501C;
    static constexpr uint16_t kColorSpace = 0xD032;
    static constexpr uint16_t kIsoAuto = 0xD054;
    static constexpr uint16_t kExposureStep = 0xD056;
    static constexpr uint16_t kNoiseReduction = 0xD06B;
    static constexpr uint16_t kNoiseReductionHighIso = 0xD070;
    static constexpr uint16_t kBracketing = 0xD0C0;
    static constexpr uint16_t kAutoDistortion = 0xD0F8;
    static constexpr uint16_t kHdrMode = 0xD130;
    static constexpr uint16_t kActiveDLighting = 0xD14E;
    static constexpr uint16_t kAutofocusMode = 0xD161;
    static constexpr uint16_t kExposureIndicator = 0xD1B1;

    enum class Kind {
        TextList,   // enumeration of item texts, chosen by index
        ValueList,  // enumeration of the module's 4-byte codes, chosen by index
        Range,      // exposure compensation: steps over the camera's values
        Status,     // a float read from a signed indicator
        Flag,       // boolean capability: 1 on, 2 off
        Code,       // unsigned capability: the program's code through a table
    };

    struct Mapping {
        uint32_t capability;
        uint16_t property;
        Kind kind;
    };

    // Every capability that has a PTP property behind it.
    static const std::vector<Mapping>& Mappings();
    static const Mapping* ForCapability(uint32_t capability);

    // Item text of a raw value of a text-list property; a value without a text of ours gets a
    // stand-in text that matches no text the library looks for. model: "D7500" etc.
    static std::string Text(uint16_t property, const std::string& raw, const std::string& model);
    // Raw value of an item text; none when the text is not ours.
    static std::optional<std::string> Raw(uint16_t property, const std::string& text, const std::string& model);

    // Raw value of a code the program sends to a flag, code or value-list capability; none when
    // the code is refused. Flags take 1 (on) and 2 (off).
    static std::optional<int64_t> RawOfCode(uint32_t capability, uint32_t code);
    // The program's code of a raw value (for reading back); none for a value of no code.
    static std::optional<uint32_t> CodeOfRaw(uint32_t capability, int64_t raw);
    // Codes of a value-list capability, in the order the module offers them.
    static std::vector<uint32_t> Codes(uint32_t capability);

    // Exposure status in EV of the camera's exposure indicator (sixths of a stop).
    static double StatusEv(int64_t raw);

    // The decimal text of a range widget's value (libgphoto2 holds it as a float), truncated
    // towards zero; none when it is not finite or does not fit a 64-bit integer.
    static std::optional<std::string> RangeValueText(double value);

    // libgphoto2's model name of a module folder ("D7500" -> "Nikon DSC D7500").
    static std::string GphotoModelName(const std::string& model);
};

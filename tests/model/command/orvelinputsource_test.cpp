// A first-generation display takes an input switch only to an input its model has. Every input
// source of the set-input frame goes to the display over loopback, as the program frames it and as
// a hand-typed frame without the frame's fixed third byte ("AC 0A000000"): an input of the model
// is taken and answered, any other refused, and the display stays on the input it showed. Either
// way the display is still read and saved whole. Simulated displays on the loopback block
// 127.0.189.x.

#include "tests/model/command/savetablesupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "control/binarycommands.h"

namespace {

using namespace savetest;

// Where a request frame's data begins (after A6 ID 00 00 00 len 01 code).
constexpr size_t kData = 8;

class OrvelInputSource : public SaveFixture, public ::testing::WithParamInterface<int> {
protected:
    // A set-input frame sent to the display through the program's command manager; its result.
    int Send(CDisplayDevice& device, const std::vector<uint8_t>& frame)
    {
        _CommandInfo record;
        std::copy(frame.begin(), frame.end(), record.request.begin());
        record.requestLength = static_cast<int>(frame.size());
        record.replyLength = kCommandFrameCapacity;
        return GetDisplayCommandManager().SendCommand(&record, &device, true);
    }

    // The program's frame of the input code; with third, that byte of its data in place of 0x01,
    // as a hand-typed frame may have it.
    std::vector<uint8_t> Frame(int code, int third = -1)
    {
        const auto id = static_cast<uint8_t>(m_wall->Display(0).Config().displayId);
        std::vector<uint8_t> frame(kCommandFrameCapacity);
        int length = static_cast<int>(frame.size());
        EXPECT_EQ(BuildSetInputSourceFrame(id, code, frame.data(), &length), 0);
        frame.resize(static_cast<size_t>(length));
        if (third < 0)
            return frame;
        const std::vector<uint8_t> data{frame[kData], frame[kData + 1], static_cast<uint8_t>(third), frame[kData + 3]};
        length = kCommandFrameCapacity;
        frame.resize(kCommandFrameCapacity);
        EXPECT_EQ(BuildBinaryFrame(id, 0xAC, data.data(), 4, frame.data(), &length), 0);
        frame.resize(static_cast<size_t>(length));
        return frame;
    }

    int AskedInput(CDisplayDevice& device)
    {
        int input = -1;
        EXPECT_GE(device.GetCommandControl()->GetInput(&device, &input), 0);
        return input;
    }
};

TEST_P(OrvelInputSource, OnlyAnInputOfTheModelIsTakenAndTheDisplayIsReadWholeEitherWay)
{
    const int type = GetParam();
    ScopedModelType model(type);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(type, "127.0.189." + std::to_string(type)));
    CDisplayDevice* device = OpenDevice();
    std::vector<int> inputs;
    device->ListInputCodes(inputs);
    std::vector<std::pair<int, std::vector<uint8_t>>> frames;
    for (int code = 0; code < kBinaryInputSourceCount; ++code)
        frames.emplace_back(code, Frame(code));
    frames.emplace_back(kBinaryInputSourceCount - 1, Frame(kBinaryInputSourceCount - 1, 0));
    for (const auto& [code, frame] : frames) {
        SCOPED_TRACE("input code " + std::to_string(code) + ", data third byte " + std::to_string(frame[kData + 2]));
        const int before = AskedInput(*device);
        const bool ofTheModel = std::find(inputs.begin(), inputs.end(), code) != inputs.end();
        const int sent = Send(*device, frame);
        if (ofTheModel) {
            EXPECT_GE(sent, 0);
            EXPECT_EQ(AskedInput(*device), code);
        } else {
            EXPECT_LT(sent, 0);
            EXPECT_EQ(AskedInput(*device), before);
        }
        const WallSaveResult save = Save(false);
        EXPECT_EQ(save.result, 0);
        EXPECT_EQ(save.savedWhole, 1U) << Named(save);
    }
}

INSTANTIATE_TEST_SUITE_P(FirstGeneration, OrvelInputSource, ::testing::Values(1, 33),
                         [](const ::testing::TestParamInfo<int>& info) { return "Type" + std::to_string(info.param); });

}  // namespace

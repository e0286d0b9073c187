#pragma once
// Shared pieces of the tests of the second-generation batches and special operations: a fixture
// with one scripted display of a given model and the request texts of a command list.

#include "tests/model/command/pellartestsupport.h"

// The request of each record without STX and ETX.
inline std::vector<std::string> Texts(const CommandInfoList& list)
{
    std::vector<std::string> texts;
    for (const _CommandInfo& record : list)
        texts.emplace_back(record.request.begin() + 1, record.request.begin() + record.requestLength - 1);
    return texts;
}

class PellarOperationTest : public ::testing::Test {
protected:
    explicit PellarOperationTest(int modelType) : m_modelType(modelType), m_device(modelType) {}

    ScopedModelType m_modelType;
    ScopedConnectionMode m_mode{kConnectionModeLan};
    FakeClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    ScriptedPellarDevice m_device;
    CapturedLog m_log{{&m_device}};
    CDisplayCommandControlPellarEx& m_control = theDisplayCommandControlPellar;
};

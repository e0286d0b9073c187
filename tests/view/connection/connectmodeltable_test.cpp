#include "view/connection/connectmodeltable.h"

#include "app/appglobals.h"
#include "app/stringtable.h"
#include "model/displaydevice.h"
#include "model/displaydevicemanager.h"
#include "sim/simidentity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

TEST(ConnectModelTable, ModelNameCheck)
{
    const std::string longName = "OV-32PA" + std::string(57, ' ');  // 64 bytes
    const std::string longestName = longName.substr(0, 63);
    struct Case {
        int modelType;
        const char* name;
        int accepted;
    } const cases[] = {
        {4, "OV-32PA", 1},
        {4, "  OV-32PA   ", 1},  // blanks at both ends trimmed
        {4, "ov-32pa", 0},       // letter case counts
        {4, "OV-32PA\t", 0},     // only the space is a blank
        {4, "OV-32PAX", 0},
        {4, "", 0},
        {4, nullptr, 0},
        {4, longName.c_str(), 0},
        {4, longestName.c_str(), 1},
        {5, "OV-49PA", 1},
        {6, "OV-75PA", 1},
        {7, "OV-55PA", 1},  // the variants share their base model's names
        {24, "OV-65PS", 1},
        {27, "OV-75PU", 1},
        {25, "OV-55PU", 1},
        {25, "OV-65PU", 0},
        {32, "OV-32PX", 1},
        {1, "OR-42X1", 1},
        {1, "OR-42X1X", 0},
        {33, "DR-55VA08", 1},
        {33, " DR-46VA08-B2 ", 1},  // any suffix after the nine-character base
        {33, "DR-55VA0", 0},        // shorter than the base
        {34, "DR-55WA08 rev2", 1},
        {34, "DR-55VA08", 0},
        {0, "OV-32PA", 0},
        {35, "OV-32PA", 0},
        {-1, "OV-32PA", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.modelType << " '" << (c.name ? c.name : "(null)") << "'");
        EXPECT_EQ(IsAcceptedModelNameFor(c.modelType, c.name), c.accepted);
    }
}

TEST(ConnectModelTable, EveryModelHasItsNamesAndOneItem)
{
    const size_t counts[35] = {0, 1, 1, 1, 1, 3, 3, 3, 4, 2, 1, 1, 2, 3, 1, 1, 1,
                               1, 1, 6, 6, 3, 4, 2, 2, 7, 2, 2, 3, 1, 1, 1, 4, 2, 1};
    for (int type = 1; type <= 34; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ListedModelNames(type).size(), counts[type]);
        for (std::string_view name : ListedModelNames(type)) {
            EXPECT_EQ(IsAcceptedModelNameFor(type, std::string(name).c_str()), 1);
            // No name of one model is accepted for another model (variants aside).
            for (int other = 1; other <= 34; ++other) {
                if (ListedModelNames(other).data() != ListedModelNames(type).data()) {
                    EXPECT_EQ(IsAcceptedModelNameFor(other, std::string(name).c_str()), 0) << other;
                }
            }
        }
        int series = -1;
        int item = -1;
        ASSERT_TRUE(FindModelItem(type, true, series, item));
        const int shown = type == 7 ? 6 : type == 24 ? 23 : type == 27 ? 26 : type;
        EXPECT_EQ(SeriesModelTypes(series, true)[static_cast<size_t>(item)], shown);
        EXPECT_NE(std::string(ModelNameKey(shown)), "");
    }
    int series = 0;
    int item = 0;
    EXPECT_FALSE(FindModelItem(32, false, series, item));
    EXPECT_FALSE(FindModelItem(35, true, series, item));
}

TEST(ConnectModelTable, ConnectionsOfEachModel)
{
    for (int type = 0; type <= 35; ++type) {
        SCOPED_TRACE(type);
        const bool firstGeneration = (type >= 1 && type <= 3) || type == 33 || type == 34;
        EXPECT_EQ(ModelSupportsLan(type), !firstGeneration);
        const bool lanOnly = type == 18 || type == 20 || (type >= 23 && type <= 27);
        EXPECT_EQ(ModelSupportsRs232c(type), !lanOnly);
    }
}

// Every model name the program lists and every name a simulated display reports is one of our own
// lines' (OV-, OR-, PL-, DR-), so that no name in the program or its demo stands for a real product.
TEST(ConnectModelTable, EveryModelNameIsOneOfOurOwnLines)
{
    const auto ours = [](std::string_view name) {
        for (std::string_view prefix : {"OV-", "OR-", "PL-", "DR-"}) {
            if (name.substr(0, prefix.size()) == prefix && name.size() > prefix.size()) return true;
        }
        return false;
    };
    for (int modelType = 1; modelType <= 34; ++modelType) {
        SCOPED_TRACE(modelType);
        EXPECT_TRUE(ours(SimModelName(modelType))) << SimModelName(modelType);
        for (std::string_view listed : ListedModelNames(modelType)) {
            EXPECT_TRUE(ours(listed)) << listed;
        }
    }
}

// An offline (virtual) display of each model type calls itself by a name of the model the user
// chose in the dialog: one the dialog accepts for that type and one its combo item shows.
TEST(ConnectModelTable, AnOfflineDisplayCallsItselfByTheModelChosen)
{
    for (int type = 1; type <= 34; ++type) {
        SCOPED_TRACE(type);
        const ScopedModelType model(type);
        std::unique_ptr<CDisplayDevice> device = GetDisplayDeviceManager().CreateDevice(type);
        ASSERT_NE(device, nullptr);
        device->SetVirtualDefaults();
        const std::string name = device->GetModelName().value_or("");
        EXPECT_EQ(IsAcceptedModelNameFor(type, name.c_str()), 1) << name;
        int series = -1;
        int item = -1;
        ASSERT_TRUE(FindModelItem(type, true, series, item));
        const int shown = SeriesModelTypes(series, true)[static_cast<size_t>(item)];
        std::string text;
        LoadStringByKey(ModelNameKey(shown), text);
        EXPECT_NE(text.find(name.substr(0, kModelNameBaseLength)), std::string::npos) << name << " / " << text;
    }
}

// The LAN connect as the user runs it (OK in the connection dialog) against simulated displays on
// loopback: what it connects, what it reports, whose login pair goes where, and the J variant.

#include "app/pendrelhelper.h"
#include "app/stringtable.h"
#include "platform/clock.h"
#include "platform/programfolder.h"
#include "tests/platform/tempfolder.h"
#include "tests/view/connection/lantabtestsupport.h"
#include "view/connection/lanconnectjob.h"

#include <QComboBox>

namespace {

// Expected text when one typed address fails to connect. Connects from a search list are checked
// differently, against the plain Error.FailConnect_Display text followed by a line with the failed
// address.
std::string SevenLines()
{
    return LanFailureMessage(StringKey("Error.FailConnect_Display"));
}

// Addresses come out in the manager's own order, so comparing this vector with another checks the
// order of adding as well as which displays were added.
std::vector<std::string> DeviceAddresses()
{
    std::vector<std::string> addresses;
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        addresses.push_back(device->GetIpAddressText());
    }
    return addresses;
}

CDisplayDevice* DeviceAt(const std::string& address)
{
    return GetDisplayDeviceManager().FindDeviceByIpAddress(address);
}

// Works on its own copy and keeps the order of the remaining entries, so an expected result can be
// derived from the listed addresses. An item that is not in the list leaves it unchanged.
std::vector<std::string> Without(std::vector<std::string> list, const std::string& item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
    return list;
}

std::vector<std::string> ToStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& text : list) {
        out.push_back(text.toStdString());
    }
    return out;
}

}  // namespace

// Three kinds of single address end in a message with the dialog still open: one already held, one
// that nobody answers, and one that is not an address. Each has its own text.
TEST_F(LanTabTest, AHeldSingleAddressIsNotContactedAndARefusedOneTellsWhatToCheck)
{
    GetUserSettings().tarselModelType = 6;
    SimAddress held("127.0.84.41", {DisplayConfig(6)});
    // Registers the address before the dialog exists. This is the one device that the counts
    // further down still expect.
    HoldDevice("127.0.84.41");
    LanDialogUnderTest t;
    t.dialog.show();

    t.SetSingle("127.0.84.41");
    t.Ok()->click();
    EXPECT_TRUE(t.dialog.isVisible());
    ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
    EXPECT_EQ(t.dialogBoxes.shown[0].text, TextByKey("Error.FailAlreadyAddedDisplay"));
    // The simulator would accept a connection here, so zero connections shows that the address is
    // compared with the held devices before a socket is opened.
    EXPECT_EQ(held.endpoint.ConnectionCount(), 0);
    EXPECT_TRUE(held.Display().Received().empty());

    t.SetSingle("127.0.84.42");  // nothing answers there
    t.Ok()->click();
    EXPECT_TRUE(t.dialog.isVisible());
    // The list of shown boxes was not cleared, so the first message still sits at index 0 and the
    // new one is at index 1.
    ASSERT_EQ(t.dialogBoxes.shown.size(), 2u);
    EXPECT_EQ(t.dialogBoxes.shown[1].text, SevenLines());
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);

    // A typo is told as a typo, not as a display that did not answer.
    for (const char* typo : {"127.0.84.300", "127.0.84", "256.0.84.1"}) {
        SCOPED_TRACE(typo);
        t.dialogBoxes.shown.clear();
        // The typos cover a last octet above 255, a missing fourth octet and a first octet above
        // 255.
        t.SetSingle(typo);
        t.Ok()->click();
        EXPECT_TRUE(t.dialog.isVisible());
        ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
        EXPECT_EQ(t.dialogBoxes.shown[0].text, TextByKey("Error.LanAddressInvalid"));
    }
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
}

// A partial failure still closes the dialog with OK: the two good displays are kept and one
// message names the address that failed.
TEST_F(LanTabTest, ThreeSelectedWithTheSecondFailingAddTwoInListOrder)
{
    GetUserSettings().tarselModelType = 6;
    std::vector<std::unique_ptr<SimAddress>> sims;
    for (const char* address : {"127.0.84.43", "127.0.84.44", "127.0.84.45"}) {
        sims.push_back(std::make_unique<SimAddress>(address, std::vector{DisplayConfig(6)}));
        // Gives each display a name holding its own address, so the check after the connect would
        // notice a name stored on the wrong device.
        sims.back()->Display().UpdateState([&](SimDisplayState& s) { s.values["QSU:LDN"] = std::string("Wall ") + address; });
    }
    LanDialogUnderTest t;
    t.dialog.show();
    t.SetRange("127.0.84.43", "127.0.84.45");
    t.Search();
    // Just the number is asserted. The three addresses are searched in separate parts, so their
    // order in the list can differ from run to run.
    ASSERT_EQ(t.Listed().size(), 3);
    // Between search and connect the middle display turns out to be another model.
    sims[1]->Display().ReportModel("OV-55PS");

    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    // The expected order is taken from the list itself, minus the failed address, because the
    // connect must follow the list and not the numeric order.
    EXPECT_EQ(DeviceAddresses(), Without(ToStd(t.Listed()), "127.0.84.44"));
    ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
    EXPECT_EQ(t.dialogBoxes.shown[0].text, TextByKey("Error.FailConnect_Display") + "\nIP Address 127.0.84.44");
    EXPECT_EQ(ModelType.load(), 6);
    EXPECT_EQ(ConnectionMode.load(), kConnectionModeLan);
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        EXPECT_EQ(device->GetDisplayName(), "Wall " + device->GetIpAddressText());
        EXPECT_EQ(device->GetLanSettings()->timeout, CLanConnectJob::kTimeoutMs);
        // A connected display must be known to the command manager's sender too, not just to the
        // device manager.
        EXPECT_NE(GetDisplayCommandManager().GetSendMgr().FindDisplay(*device), nullptr);
    }
}

// The login pair of a held device may be tried on another address only after a yes. The consent
// question appears in panelBoxes and the result of the connect in dialogBoxes. The No case comes
// first and leaves the device count at 1, so the Yes case starts from the same state.
TEST_F(LanTabTest, AStoredPairGoesToANewAddressOnlyAfterTheUserAgrees)
{
    GetUserSettings().tarselModelType = 6;
    SimAddress protectedDisplay("127.0.84.51", {DisplayConfig(6, 1, "admin", "wall-pass")});
    // This held device is the source of the stored pair. It carries the same pair that the display
    // at .51 demands, so a yes is enough to log in.
    HoldDevice("127.0.84.50", "admin", "wall-pass");

    {
        // No: the login prompt comes instead, preset with the typed user name; Skip fails the address.
        LanDialogUnderTest t;
        t.panelBoxes.answers = {IDNO};
        t.dialog.show();
        t.SetSingle("127.0.84.51");
        // The typed password is wrong on purpose. With the right one the login would succeed at
        // once and the stored pair would not come into play.
        t.SetLogin("admin", "typo");
        t.Ok()->click();
        ASSERT_EQ(t.panelBoxes.shown.size(), 1u);
        // The question has to name the address that would receive the pair, since that is what the
        // user is agreeing to.
        EXPECT_NE(t.panelBoxes.shown[0].text.find("127.0.84.51"), std::string::npos);
        EXPECT_EQ(t.panelBoxes.shown[0].style, MB_YESNO | MB_ICONQUESTION);
        // No answer is scripted in t.prompts for this address, which makes the prompt end as Skip.
        EXPECT_EQ(t.promptAddresses, std::vector<std::string>{"127.0.84.51"});
        EXPECT_EQ(t.promptPresets, std::vector<std::string>{"admin"});
        EXPECT_TRUE(t.dialog.isVisible());
        ASSERT_EQ(t.dialogBoxes.shown.size(), 1u);
        EXPECT_EQ(t.dialogBoxes.shown[0].text, SevenLines());
        EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    }
    {
        // Yes: the wall's pair logs in, and the new display keeps it.
        LanDialogUnderTest t;
        t.panelBoxes.answers = {IDYES};
        t.dialog.show();
        t.SetSingle("127.0.84.51");
        t.SetLogin("admin", "typo");
        t.Ok()->click();
        EXPECT_EQ(t.dialog.result(), IDOK);
        EXPECT_EQ(t.panelBoxes.shown.size(), 1u);
        EXPECT_TRUE(t.promptAddresses.empty());
        ASSERT_NE(DeviceAt("127.0.84.51"), nullptr);
        // The device keeps the pair that logged in, not the "typo" that was typed in the dialog.
        EXPECT_STREQ(DeviceAt("127.0.84.51")->GetLanSettings()->password, "wall-pass");
    }
}

// Follows one pair through several displays: the typed pair fails, the prompt repeats until the
// pair is right, and the accepted pair is then tried on later addresses before the user is asked
// again.
TEST_F(LanTabTest, APromptedPairIsAskedAgainWhenWrongAndTriedOnTheFollowingAddresses)
{
    GetUserSettings().tarselModelType = 6;
    SimAddress first("127.0.84.53", {DisplayConfig(6, 1, "op", "right")});
    SimAddress second("127.0.84.54", {DisplayConfig(6, 1, "op", "right")});
    // SplitLanSearchRange cuts .53 to .60 into the pairs 53-54, 55-56, 57-58 and 59-60. This
    // display is therefore in another part than the first two, and its place in the list relative
    // to them is open.
    SimAddress other("127.0.84.57", {DisplayConfig(6, 1, "other", "x")});
    LanDialogUnderTest t;
    t.dialog.show();
    // .53 and .54 share one search thread, so .53 is listed first.
    t.SetRange("127.0.84.53", "127.0.84.60");
    t.SetLogin("op", "typo");
    t.Search();
    ASSERT_EQ(t.Listed().size(), 3);
    // The two answers are used in turn, which accounts for .53 appearing twice among the prompted
    // addresses. The false in the entry for .57 makes that prompt a Skip.
    t.prompts["127.0.84.53"] = {{"op", "wrong"}, {"op", "right"}};
    t.prompts["127.0.84.57"] = {{"", "", false}};

    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_TRUE(t.panelBoxes.shown.empty());  // no wall pairs to ask about
    std::vector<std::string> prompted = t.promptAddresses;
    // Sorted because .57 may be listed, and so prompted, before or after the others. The absence
    // of .54 is the point: it was opened with the pair given for .53.
    std::sort(prompted.begin(), prompted.end());
    EXPECT_EQ(prompted, (std::vector<std::string>{"127.0.84.53", "127.0.84.53", "127.0.84.57"}));
    EXPECT_EQ(DeviceAddresses(), Without(ToStd(t.Listed()), "127.0.84.57"));
    EXPECT_STREQ(DeviceAt("127.0.84.54")->GetLanSettings()->password, "right");
    EXPECT_EQ(t.dialogBoxes.shown.at(0).text, TextByKey("Error.FailConnect_Display") + "\nIP Address 127.0.84.57");
}

// The selection is model 6, but the first listed display is a 7. The connect then runs as type 7
// for the whole list, so the plain 6 behind it no longer matches and is reported as failed.
TEST_F(LanTabTest, TheFirstListADisplayDecidesTheJVariantForTheConnect)
{
    GetUserSettings().tarselModelType = 6;
    SimAddress variant("127.0.84.61", {DisplayConfig(7)});
    SimAddress plain("127.0.84.62", {DisplayConfig(6)});
    variant.Display().SetVariantLetter("j");  // the letter in either case
    LanDialogUnderTest t;
    t.dialog.show();
    t.SetRange("127.0.84.61", "127.0.84.65");  // .61 and .62 in one search thread, in that order
    t.Search();
    // Five addresses split into parts of 2, 1, 1 and 1, so .61 and .62 are found one after the
    // other and the exact order can be asserted.
    ASSERT_EQ(t.Listed(), QStringList({"127.0.84.61", "127.0.84.62"}));

    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_EQ(t.lan->TabModelType(), 7);
    EXPECT_EQ(ModelType.load(), 7);
    ASSERT_EQ(DeviceAddresses(), std::vector<std::string>{"127.0.84.61"});
    EXPECT_EQ(DeviceAt("127.0.84.61")->GetModelType(), 7);
    EXPECT_EQ(t.dialogBoxes.shown.at(0).text, TextByKey("Error.FailConnect_Display") + "\nIP Address 127.0.84.62");
    // The variant changes the running ModelType and the tab's type, while the saved setting keeps
    // the model the user selected.
    EXPECT_EQ(GetUserSettings().tarselModelType, 6);
}

// The type detected during a failed connect must not carry over. The first attempt sees type 7 and
// fails, and the second has to begin again from the selected 6.
TEST_F(LanTabTest, AfterAFailedConnectThatSawTheVariantTheNextStartsFromTheSelection)
{
    GetUserSettings().tarselModelType = 6;
    SimAddress variant("127.0.84.66", {DisplayConfig(7)});
    SimAddress plain("127.0.84.67", {DisplayConfig(6)});
    // The variant display then fails on its name.
    variant.Display().SetTextHandler("QSU", [](SimDisplayState&, const SimTextRequest&) {
        SimTextResult refused;
        refused.error = "ERR3";
        return refused;
    });
    LanDialogUnderTest t;
    t.dialog.show();
    t.SetRange("127.0.84.66", "127.0.84.70");
    t.Search();
    ASSERT_EQ(t.Listed(), QStringList({"127.0.84.66", "127.0.84.67"}));

    // With the variant alone selected nothing can succeed, so the dialog stays open and can be
    // used for the second attempt.
    t.SelectOnly({"127.0.84.66"});
    t.Ok()->click();
    EXPECT_TRUE(t.dialog.isVisible());
    EXPECT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 0);

    // Had type 7 survived the first attempt, this plain display would be refused as a wrong model,
    // as in the test before.
    t.SelectOnly({"127.0.84.67"});
    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_EQ(ModelType.load(), 6);
    ASSERT_NE(DeviceAt("127.0.84.67"), nullptr);
    EXPECT_EQ(DeviceAt("127.0.84.67")->GetModelType(), 6);
}

TEST_F(LanTabTest, FirstGenerationDisplaysBehindOneAddressKeepTheirIds)
{
    GetUserSettings().tarselModelType = 33;
    // First-generation commands are paced; the pauses pass at once on the fake clock.
    FakeClock clock;
    // Installed before the dialog is created, so that search and connect run on the fake clock.
    // Locals are destroyed in reverse order, so the clock outlives both this object and the
    // dialog.
    ScopedClock useClock(clock);
    // Two displays with IDs 1 and 2 share one address, so the address alone cannot tell them
    // apart.
    SimAddress shared("127.0.84.71", {DisplayConfig(33, 1), DisplayConfig(33, 2)});
    LanDialogUnderTest t;
    t.dialog.show();
    ASSERT_EQ(ModelType.load(), 33);
    // The dialog offers these models on RS-232C; the LAN tab still serves them.
    t.SetRange("127.0.84.71", "127.0.84.71");
    t.Search();
    // The list holds one entry for each display found, so a shared address appears twice and is
    // not merged.
    ASSERT_EQ(t.Listed(), QStringList({"127.0.84.71", "127.0.84.71"}));

    // The tab is driven directly here instead of through OK, so the snapshot is taken by hand
    // before the connect.
    t.lan->TakeSnapshot();
    // The result is 1 although two devices are added, so it must not be read as the number of
    // displays.
    EXPECT_EQ(t.lan->ConnectDisplays(33, &t.dialog), 1);
    EXPECT_EQ(t.lan->MessageText(), "");
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 2);
    std::vector<int> ids;
    for (CDisplayDevice* device : GetDisplayDeviceManager().GetDevices()) {
        // A device without an ID would count as 0 and fail the comparison with 1 and 2.
        ids.push_back(device->GetDisplayId().value_or(0));
        EXPECT_EQ(device->GetDisplayName(), "Display" + std::to_string(device->GetSerialNumber() + 1));
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

TEST_F(LanTabTest, AfterAProtectedSearchAndConnectThePasswordIsInNoSettingsFileAndNoLogLine)
{
    const std::string secret = std::string("S3cr3t") + "-pw";
    GetUserSettings().tarselModelType = 6;
    SimAddress protectedDisplay("127.0.84.81", {DisplayConfig(6, 1, "admin", secret)});
    TempFolder folder;
    CPendrelHelper& trace = GetPendrelHelper();
    ASSERT_TRUE(trace.LoadFromFolder(GetProgramFolder(), "libqv_test_pendrel.so"));
    // Logging starts before the dialog exists, so the typed login, the search and the connect all
    // happen while it is on.
    ASSERT_TRUE(trace.StartLogger(folder.Path()));
    {
        LanDialogUnderTest t;
        t.dialog.show();
        t.SetRange("127.0.84.81", "127.0.84.81");
        t.SetLogin("admin", secret.c_str());
        t.Search();
        ASSERT_EQ(t.Listed(), QStringList({"127.0.84.81"}));
        t.Ok()->click();
        EXPECT_EQ(t.dialog.result(), IDOK);
    }
    // The dialog has been destroyed by the end of the block above, and the helper is released
    // before the log is read.
    trace.Release();
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);

    const std::string settingsPath = folder.Path() + "UserConfig.ini";
    ASSERT_TRUE(SaveUserSettings(settingsPath, GetUserSettings()));
    const std::string settingsText = TempFolder::ReadFile(settingsPath);
    // Finding the address shows that the file really holds data from this connect, so the missing
    // password below is not due to an empty file.
    EXPECT_NE(settingsText.find("127.0.84.81"), std::string::npos);
    EXPECT_EQ(settingsText.find(secret), std::string::npos);
    EXPECT_EQ(TempFolder::ReadFile(folder.Path() + "trace.log").find(secret), std::string::npos);
}

// With a wall already running as type 24, that type is the requirement and the list no longer
// decides. The plain 23 is refused even if it is listed first, although 23 is what the dialog has
// selected.
TEST_F(LanTabTest, AddingToAVariantWallRequiresTheVariantOfEveryListBDisplay)
{
    ModelType = 24;  // the running wall's type
    GetUserSettings().tarselModelType = 23;
    SimAddress plain("127.0.84.91", {DisplayConfig(23)});
    SimAddress variant("127.0.84.92", {DisplayConfig(24)});
    LanDialogUnderTest t(1);
    t.dialog.show();
    ASSERT_EQ(t.dialog.GetSelectedModelType(), 23);
    t.SetRange("127.0.84.91", "127.0.84.92");
    t.Search();
    // Two addresses fall into two search parts, so their order is not asserted.
    ASSERT_EQ(t.Listed().size(), 2);

    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    ASSERT_EQ(DeviceAddresses(), std::vector<std::string>{"127.0.84.92"});
    EXPECT_EQ(DeviceAt("127.0.84.92")->GetModelType(), 24);
    EXPECT_EQ(ModelType.load(), 24);
    EXPECT_EQ(t.dialogBoxes.shown.at(0).text, TextByKey("Error.FailConnect_Display") + "\nIP Address 127.0.84.91");
}

// For this model the connect sends no name query at all, and the name is built from the serial
// number: serial 0 gives "Display1".
TEST_F(LanTabTest, AModelThatKeepsNoDisplayNameIsNamedByItsNumberWithoutAsking)
{
    GetUserSettings().tarselModelType = 13;
    SimAddress display("127.0.84.95", {DisplayConfig(13)});
    LanDialogUnderTest t;
    t.dialog.show();
    t.SetSingle("127.0.84.95");
    t.Ok()->click();
    EXPECT_EQ(t.dialog.result(), IDOK);
    EXPECT_TRUE(t.dialogBoxes.shown.empty());
    ASSERT_EQ(GetDisplayDeviceManager().GetDeviceCount(), 1);
    CDisplayDevice* device = GetDisplayDeviceManager().GetDeviceAt(0);
    EXPECT_EQ(device->GetDisplayName(), "Display" + std::to_string(device->GetSerialNumber() + 1));
    // Searches each request the display received for QSU, the command that the name is read with
    // elsewhere in these tests.
    for (const std::vector<uint8_t>& request : display.Display().Received()) {
        EXPECT_EQ(std::string(request.begin(), request.end()).find("QSU"), std::string::npos);
    }
    // A connect also saves what was entered: a single address leaves the end of the range
    // unchecked and is stored as the start address, together with the port.
    EXPECT_FALSE(GetUserSettings().checkedEndIpAddress);
    ASSERT_TRUE(GetUserSettings().startIpAddress.has_value());
    EXPECT_EQ(GetUserSettings().startIpAddress->ToText(), "127.0.84.95");
    EXPECT_EQ(GetUserSettings().portNum, 1024);
}

// The satellite and LNB dialogs: the frequency calculator, what each model shows, Apply's checks
// and the settings it stages, the keys and fields, Exit, the LNB dialog's OK, and applies to an
// emulated K500, K500V and K500VCA.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <set>

#include "console/RFConfigDlg.h"
#include "core/ReceiverModel.h"
#include "k700/K700ConfigGroups.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/console/SettingsDialogDriver.h"
#include "tests/support/ui/StallMeter.h"
#include "tests/families/FamilyRig.h"
#include "tests/selfcontained/K500VRig.h"
#include "tests/k700/K700Rig.h"

namespace testsupport {
namespace {

const char* const kApplied = "New configuration successfully applied";
const char* const kExitQuestion = "You have made changes without committing them.  Exit anyway?";
const char* const kLoRefused = "The L.O. value entered is out of range (1-13999) or invalid!";

std::string LbandMessage(int mhz)
{
    return "The L-Band Frequency (" + std::to_string(mhz) +
           " MHz) that you are trying to use is outside the operating range of the receiver \n Your Receive frequency "
           "should by Higher than the Local oscilator by a minumum of 950 and a Maximum of 2150 \n";
}

// A receiver of the model tuned to 11.7 GHz through a 10600 MHz LO at 27.5 Msps, its LNB powered,
// horizontal, high band, 13-18 V switching and the 22 kHz tone; DVB-S2 with CCM and no ISI filter.
class Satellite : public ConsoleTest {
protected:
    ScriptedReceiver& Make(int model)
    {
        dialog.reset();
        receiver = ModelReceiver(model, log);
        const std::pair<int, const char*> values[] = {{SYMBOL_RATE, "27500"},
                                                      {LBAND_FREQUENCY, "1100"},
                                                      {LO_FREQUENCY, "10600"},
                                                      {CARRIER_OVER_LO, "1"},
                                                      {LNB_POWER, "1"},
                                                      {POLARITY, "1"},
                                                      {BAND, "1"},
                                                      {DVB_SIGNAL_TYPE_CONTROL, "2"},
                                                      {TARGET_MODCOD, "0"},
                                                      {ISI_ENABLE, "0"},
                                                      {INPUT_STREAM_IDENTIFIER, "0"},
                                                      {GOLD_CODE, "0"},
                                                      {AUTO_SYMBOL_RATE, "0"},
                                                      {HI_VOLTAGE_SWITCH, "0"},
                                                      {POLARITY_SWITCHING_VOLTAGE, "0"},
                                                      {BAND_SWITCHING_TONE_FREQUENCY, "0"},
                                                      {LONG_LINE_COMPENSATION_SWITCH, "0"}};
        for (const auto& [id, text] : values) receiver->SetCurrentParam(id, text);
        return *receiver;
    }
    // The dialog on the receiver, shown and active, its endings counted.
    void Open()
    {
        dialog.reset();
        dialog = std::make_unique<CRFConfigDlg>();
        dialog->SetDevice(receiver.get());
        QObject::connect(dialog.get(), &QDialog::finished, [this](int result) { results.push_back(result); });
        Activate(*dialog);
    }
    std::string Applied(int id) { return receiver->applied.count(id) ? receiver->applied.at(id) : "(not sent)"; }
    std::set<int> Dirty()
    {
        std::set<int> ids;
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
            if (receiver->IsDirty(id)) ids.insert(id);
        return ids;
    }
    template <typename T = QWidget>
    T* Control(int id)
    {
        T* control = dialog->findChild<T*>(ui::IdName(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    std::unique_ptr<ScriptedReceiver> receiver;
    std::unique_ptr<CRFConfigDlg> dialog;
    std::vector<int> results;  // the dialog's endings
};

// --- the frequency calculator ------------------------------------------------------------

TEST(FrequencyCalculator, RulesOfTheThreeFields)
{
    enum class Rule { Rf, Lband };
    struct Case {
        Rule rule;
        float rf, lo, lband;
        bool carrierOverLo;
        float rfAfter, lbandAfter;
        bool overAfter;
    };
    const Case cases[] = {
        {Rule::Rf, 12345.67f, 10600, 0, true, 12345.7f, 1745.7f, true},
        {Rule::Rf, 3900, 5150, 0, true, 3900, 1250, false},
        {Rule::Rf, 11549.94f, 10600, 0, false, 11549.9f, 949.9f, true},
        {Rule::Lband, 0, 9750, 1000, true, 10750, 1000, true},
        {Rule::Lband, 0, 5150, 1250, false, 3900, 1250, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rf << "/" << c.lo << "/" << c.lband);
        SatelliteForm form;
        form.rfFrequency = c.rf;
        form.loFrequency = c.lo;
        form.lbandFrequency = c.lband;
        form.carrierOverLo = c.carrierOverLo;
        if (c.rule == Rule::Rf)
            RfFrequencyEntered(form);
        else
            LbandFrequencyEntered(form);
        EXPECT_NEAR(form.rfFrequency, c.rfAfter, 0.01);
        EXPECT_NEAR(form.lbandFrequency, c.lbandAfter, 0.01);
        EXPECT_EQ(form.carrierOverLo, c.overAfter);
    }
}

// --- what each model shows -----------------------------------------------------------------

TEST_F(Satellite, EachModelShowsItsControls)
{
    struct Case {
        int model;
        std::set<int> shown;  // of the controls that depend on the model
        bool both;            // "Both" enabled
    };
    using D = CRFConfigDlg;
    const std::vector<int> optional = {D::kSymbolRateGroup, D::kAutoSymbolRate, D::kSymbolRateLabel, D::kGoldCode,
                                       D::kModcodList,      D::kSearchModeGroup, D::kIsiGroup, D::kLongLineCompensation,
                                       D::kHighVoltage};
    const Case cases[] = {
        {R_K500, {D::kSymbolRateLabel, D::kSearchModeGroup}, false},
        {R_K500V, {D::kSymbolRateLabel, D::kSearchModeGroup}, false},
        {R_K500VCA, {D::kSymbolRateLabel, D::kSearchModeGroup}, false},
        {R_K40PLUS, {D::kSymbolRateLabel}, false},
        {R_K700, {D::kSymbolRateGroup, D::kAutoSymbolRate}, false},
        {R_K700S2,
         {D::kSymbolRateGroup, D::kAutoSymbolRate, D::kGoldCode, D::kModcodList, D::kSearchModeGroup, D::kIsiGroup},
         true},
        {R_K700N,
         {D::kSymbolRateGroup, D::kAutoSymbolRate, D::kGoldCode, D::kModcodList, D::kSearchModeGroup, D::kIsiGroup},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ReceiverModelDisplayName(c.model));
        Make(c.model);
        Open();
        for (int id : optional) EXPECT_EQ(Control(id)->isVisible(), c.shown.count(id) == 1) << id;
        EXPECT_EQ(Control(D::kBoth)->isEnabled(), c.both);
        // Every model has an LO of its own: LO and L-band follow from the RF frequency.
        EXPECT_FALSE(Control(D::kLoFrequency)->isEnabled());
        EXPECT_FALSE(Control(D::kLbandFrequency)->isEnabled());
        EXPECT_TRUE(Control(D::kLnbParameters)->isEnabled());
        EXPECT_EQ(TextOf(dialog.get(), D::kRfFrequency), "11700");
        EXPECT_EQ(TextOf(dialog.get(), D::kSymbolRate), "27.5");
        if (c.shown.count(D::kModcodList)) {
            auto* list = Control<QComboBox>(D::kModcodList);
            ASSERT_EQ(list->count(), 29);
            EXPECT_EQ(list->itemText(0).toStdString(), "CCM");
            EXPECT_EQ(list->itemText(1).toStdString(), "1/4 QPSK");
            EXPECT_EQ(list->itemText(28).toStdString(), "9/10 32APSK");
        }
    }
}

// --- Apply ---------------------------------------------------------------------------------

// Apply checks the L-band range, the LO the receiver would get and the ISI before anything is
// staged; a refused Apply sends and stages nothing and the dialog stays open.
TEST_F(Satellite, ApplyChecksComeFirst)
{
    struct Case {
        const char* rf;  // through the LO of 10600 MHz
        const char* pendingLo;  // staged before the dialog opens, nullptr for none
        bool isiEnable;       // the filter as Apply finds it
        const char* isi;      // typed with the filter on, nullptr for none
        const char* caption;  // nullptr: applied
        std::string message;
    };
    const Case cases[] = {
        {"11549.9", nullptr, false, nullptr, "Parameter out of Range", LbandMessage(950)},
        {"11550", nullptr, false, nullptr, nullptr, ""},
        {"12750", nullptr, false, nullptr, nullptr, ""},
        {"12750.1", nullptr, false, nullptr, "Parameter out of Range", LbandMessage(2150)},
        {"11700", "-0.5", false, nullptr, "Parameter Out of Range", "Please edit the LO frequency of your LNB"},
        {"11700", "0", false, nullptr, nullptr, ""},
        {"11700", "14000", false, nullptr, nullptr, ""},
        {"11700", "14000.5", false, nullptr, "Parameter Out of Range", "Please edit the LO frequency of your LNB"},
        {"11700", nullptr, true, "256", "Error", "The ISI number should be between 0 and 255!"},
        {"11700", nullptr, false, "256", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rf) + " LO " + (c.pendingLo ? c.pendingLo : "-") + " ISI " + (c.isi ? c.isi : "-"));
        Make(R_K700S2);
        if (c.pendingLo) receiver->SetParam(LO_FREQUENCY, c.pendingLo);
        const std::set<int> before = Dirty();
        results.clear();
        Open();
        FillSatellite(*dialog, {.rfFrequency = c.rf});
        if (c.isi) {
            FillSatellite(*dialog, {.isiEnable = true, .isi = c.isi});
            SetChecked(dialog.get(), CRFConfigDlg::kIsiEnable, c.isiEnable);
        }
        ScriptedPrompter prompter;
        if (c.caption)
            prompter.Expect(c.caption, c.message, ui::Icon::Error);
        else
            prompter.Expect("Success", kApplied, ui::Icon::Information);
        Click(dialog.get(), CRFConfigDlg::kApplyButton);
        if (c.caption) {
            EXPECT_TRUE(results.empty());
            EXPECT_EQ(log->Count("apply"), 0);
            EXPECT_EQ(Dirty(), before);
        } else {
            EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
            EXPECT_EQ(Applied(INPUT_STREAM_IDENTIFIER), c.isi ? c.isi : "0");
        }
        log->events.clear();
    }
}

// Everything the dialog shows is staged, as the receiver takes it; the LO is left to the LNB dialog.
TEST_F(Satellite, ApplyStagesEverySetting)
{
    struct Case {
        int modcod;
        const char* staged;
    };
    for (const Case& c : {Case{0, "0"}, Case{28, "28"}}) {
        SCOPED_TRACE(c.modcod);
        Make(R_K700S2);
        Open();
        FillSatellite(*dialog, {.rfFrequency = "12000",
                                .autoSymbolRate = true,
                                .goldCode = "262141",
                                .targetModcod = c.modcod,
                                .horizontal = false,
                                .highBand = false,
                                .signalType = SignalType::Both,
                                .isiEnable = true,
                                .isi = "7"});
        ScriptedPrompter prompter;
        prompter.Expect("Success", kApplied, ui::Icon::Information);
        Click(dialog.get(), CRFConfigDlg::kApplyButton);
        const std::map<int, std::string> expected = {{GOLD_CODE, "262141"},
                                                     {AUTO_SYMBOL_RATE, "1"},
                                                     {SYMBOL_RATE, "27500.000000"},
                                                     {LBAND_FREQUENCY, "1400.000000"},
                                                     {CARRIER_OVER_LO, "1"},
                                                     {LNB_POWER, "1"},
                                                     {POLARITY, "0"},
                                                     {BAND, "0"},
                                                     {DVB_SIGNAL_TYPE_CONTROL, "0"},
                                                     {TARGET_MODCOD, c.staged},
                                                     {ISI_ENABLE, "1"},
                                                     {INPUT_STREAM_IDENTIFIER, "7"},
                                                     {INPUT_STREAM_IDENTIFIER_MASK, "255"}};
        EXPECT_EQ(receiver->applied, expected);
        EXPECT_TRUE(Dirty().empty());
    }
}

TEST_F(Satellite, LnbPowerOffOpensHorizontalAndHighBand)
{
    Make(R_K500);
    receiver->SetCurrentParam(LNB_POWER, "0");
    receiver->SetCurrentParam(POLARITY, "0");
    receiver->SetCurrentParam(BAND, "0");
    Open();
    for (int id : {CRFConfigDlg::kHorizontal, CRFConfigDlg::kHighBand}) {
        EXPECT_TRUE(Control<QRadioButton>(id)->isChecked()) << id;
        EXPECT_FALSE(Control(id)->isEnabled()) << id;
    }
    ScriptedPrompter prompter;
    prompter.Expect("Success", kApplied);
    Click(dialog.get(), CRFConfigDlg::kApplyButton);
    EXPECT_EQ(Applied(LNB_POWER), "0");
    EXPECT_EQ(Applied(POLARITY), "1");
    EXPECT_EQ(Applied(BAND), "1");
}

// The search mode radios: DVB-S takes the DVB-S2 settings away, DVB-S2 and Both give them back
// (the ISI field only with its filter on); a search mode no radio shows is not staged.
TEST_F(Satellite, SearchModeControlsTheDvbS2Settings)
{
    using D = CRFConfigDlg;
    Make(R_K700S2);
    receiver->SetCurrentParam(DVB_SIGNAL_TYPE_CONTROL, "5");
    Open();
    for (int id : {D::kDvbS, D::kDvbS2, D::kBoth}) EXPECT_FALSE(Control<QRadioButton>(id)->isChecked()) << id;
    const auto enabled = [this](std::initializer_list<int> ids) {
        std::vector<bool> states;
        for (int id : ids) states.push_back(Control(id)->isEnabled());
        return states;
    };
    const std::initializer_list<int> dependent = {D::kModcodList, D::kGoldCode, D::kIsiEnable, D::kIsi};
    Click(dialog.get(), D::kDvbS);
    EXPECT_EQ(enabled(dependent), (std::vector<bool>{false, false, false, false}));
    Click(dialog.get(), D::kBoth);
    EXPECT_EQ(enabled(dependent), (std::vector<bool>{true, true, true, false}));
    Click(dialog.get(), D::kIsiEnable);
    EXPECT_TRUE(Control(D::kIsi)->isEnabled());
    EXPECT_FALSE(Control<QRadioButton>(D::kDvbS)->isChecked());

    dialog.reset();
    Make(R_K700S2);
    receiver->SetCurrentParam(DVB_SIGNAL_TYPE_CONTROL, "5");
    Open();
    ScriptedPrompter prompter;
    prompter.Expect("Success", kApplied);
    Click(dialog.get(), D::kApplyButton);
    EXPECT_EQ(Applied(DVB_SIGNAL_TYPE_CONTROL), "(not sent)");
}

TEST_F(Satellite, ApplyFailures)
{
    {
        // The entry refuses a gold code out of range before anything is staged.
        Make(R_K700S2);
        Open();
        EnterField(dialog.get(), CRFConfigDlg::kGoldCode, "262142");
        ScriptedPrompter prompter;
        prompter.Expect("Satellite", "Please enter an integer between 0 and 262141.");
        Click(dialog.get(), CRFConfigDlg::kApplyButton);
        EXPECT_EQ(log->Count("apply"), 0);
        EXPECT_TRUE(Dirty().empty());
    }
    // A receiver that does not take the settings: the dialog stays open.
    Make(R_K500);
    receiver->applyAnswer = false;
    Open();
    ScriptedPrompter prompter;
    prompter.Expect("Error",
                    "Unable to apply new RF settings to K40 \n Please make sure the device is accessible over the "
                    "network, and that you are using the correct password ",
                    ui::Icon::Error);
    Click(dialog.get(), CRFConfigDlg::kApplyButton);
    EXPECT_EQ(log->Count("apply"), 1);
    EXPECT_TRUE(results.empty());
}

// --- keys and fields ---------------------------------------------------------------------------

// Enter in the symbol rate moves on to the RF frequency, in the RF frequency it calculates and
// moves on to Apply; elsewhere it does nothing, and nothing ends the dialog but Apply itself.
TEST_F(Satellite, EnterMovesOnAndEndsNothing)
{
    using D = CRFConfigDlg;
    Make(R_K500);
    Open();
    PressEnterIn(dialog.get(), D::kLnbPower);
    auto* rf = Control<QLineEdit>(D::kRfFrequency);
    PressEnterIn(dialog.get(), D::kSymbolRate);
    EXPECT_TRUE(rf->hasFocus());
    rf->selectAll();
    QTest::keyClicks(rf, QStringLiteral("11900"));
    QTest::keyClick(rf, Qt::Key_Return);
    EXPECT_EQ(TextOf(dialog.get(), D::kLbandFrequency), "1300");
    EXPECT_TRUE(Control(D::kApplyButton)->hasFocus());
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(dialog->Changed());
    ScriptedPrompter prompter;
    prompter.Expect("Success", kApplied);
    QTest::keyClick(Control(D::kApplyButton), Qt::Key_Return);
    EXPECT_EQ(results, std::vector<int>{QDialog::Accepted});
}

// A refused entry is told once, and its field gets the focus back.
TEST_F(Satellite, RefusedEntryIsToldOnce)
{
    Make(R_K700S2);
    Open();
    ScriptedPrompter prompter;
    prompter.Expect("Satellite", "Please enter a number.");
    EnterField(dialog.get(), CRFConfigDlg::kRfFrequency, "12x");
    EXPECT_EQ(prompter.Shown().size(), 1u);
    EXPECT_TRUE(Control(CRFConfigDlg::kRfFrequency)->hasFocus());
}

// --- Exit ------------------------------------------------------------------------------------

TEST_F(Satellite, ExitAsksOnlyAfterChangesAndDropsWhatWasStaged)
{
    Make(R_K500);
    Open();
    Click(dialog.get(), CRFConfigDlg::kExitButton);
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});

    Open();
    results.clear();
    Click(dialog.get(), CRFConfigDlg::kVertical);
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kExitQuestion, false);
        Click(dialog.get(), CRFConfigDlg::kExitButton);
    }
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(Control<QRadioButton>(CRFConfigDlg::kVertical)->isChecked());
    receiver->SetParam(SYMBOL_RATE, "1000");
    {
        ScriptedPrompter prompter;
        prompter.ExpectQuestion("WARNING", kExitQuestion, true);
        Click(dialog.get(), CRFConfigDlg::kExitButton);
    }
    EXPECT_EQ(results, std::vector<int>{QDialog::Rejected});
    EXPECT_TRUE(Dirty().empty());

    // The LNB dialog's run stages the satellite settings; left without a change, they go too.
    Open();
    ScriptedDialogs dialogs;
    dialogs.Then([](QDialog& lnb) { Click(&lnb, CLNBCfgDialog::kCancelButton); });
    Click(dialog.get(), CRFConfigDlg::kLnbParameters);
    EXPECT_FALSE(Dirty().empty());
    EXPECT_FALSE(dialog->Changed());
    Click(dialog.get(), CRFConfigDlg::kExitButton);
    EXPECT_TRUE(Dirty().empty());
}

// --- the LNB dialog ----------------------------------------------------------------------------

TEST_F(Satellite, LnbOkChecksTheLoAndStagesOnlyChanges)
{
    struct Case {
        std::string lo;
        const char* caption;  // of the refusal; null for a value taken
        const char* text;
        ui::Icon icon;
        const char* staged;
    };
    const char* const kNotANumber = "Please enter a number.";
    const Case cases[] = {
        {"0", "Error", kLoRefused, ui::Icon::Error, nullptr},
        {"0.5", "Error", kLoRefused, ui::Icon::Error, nullptr},
        {"14000", "Error", kLoRefused, ui::Icon::Error, nullptr},
        {"abc", "LNB Parameters", kNotANumber, ui::Icon::Warning, nullptr},
        {".", "LNB Parameters", kNotANumber, ui::Icon::Warning, nullptr},
        {"10600 MHz", "LNB Parameters", kNotANumber, ui::Icon::Warning, nullptr},
        {"13999.9", nullptr, nullptr, ui::Icon::None, "13999"},
        {"1", nullptr, nullptr, ui::Icon::None, "1"},
        {"10600", nullptr, nullptr, ui::Icon::None, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        Make(R_K500);
        CLNBCfgDialog lnb;
        ScriptedDialogs dialogs;
        dialogs.Then([&](QDialog&) {
            Activate(lnb);
            ScriptedPrompter prompter;
            // What is no number is refused as the field is left, and again by OK.
            const bool number = c.text != kNotANumber;
            if (!number) prompter.Expect(c.caption, c.text, c.icon);
            EnterField(&lnb, CLNBCfgDialog::kLoFrequency, c.lo);
            const bool refused = c.caption != nullptr;
            if (refused) prompter.Expect(c.caption, c.text, c.icon);
            Click(&lnb, CLNBCfgDialog::kOkButton);
            prompter.VerifyDone();
            if (refused && !number) {
                EXPECT_TRUE(lnb.isVisible());
                Click(&lnb, CLNBCfgDialog::kCancelButton);
            } else if (refused) {
                EXPECT_TRUE(lnb.isVisible());
                prompter.ExpectQuestion("WARNING", kExitQuestion, true);
                Click(&lnb, CLNBCfgDialog::kCancelButton);
            }
        });
        EXPECT_EQ(lnb.DoModal(receiver.get()), c.staged ? QDialog::Accepted : QDialog::Rejected);
        if (c.staged) {
            EXPECT_EQ(receiver->GetParam(LO_FREQUENCY, true)->Text(), c.staged);
            EXPECT_EQ(Dirty(), (std::set<int>{LO_FREQUENCY, POLARITY_SWITCHING_VOLTAGE, HI_VOLTAGE_SWITCH,
                                              LONG_LINE_COMPENSATION_SWITCH, BAND_SWITCHING_TONE_FREQUENCY}));
        } else {
            EXPECT_TRUE(Dirty().empty());
        }
    }
}

// Both switches on shows no voltage, and an OK that changes something else leaves them as they are.
TEST_F(Satellite, LnbWithoutAVoltageKeepsTheSwitches)
{
    Make(R_K40PLUS);
    receiver->SetCurrentParam(HI_VOLTAGE_SWITCH, "1");
    receiver->SetCurrentParam(POLARITY_SWITCHING_VOLTAGE, "1");
    CLNBCfgDialog lnb;
    ScriptedDialogs dialogs;
    dialogs.Then([&](QDialog&) {
        for (int id : {CLNBCfgDialog::kVoltage11To15, CLNBCfgDialog::kVoltage13To18, CLNBCfgDialog::kVoltage21})
            EXPECT_FALSE(lnb.findChild<QRadioButton*>(ui::IdName(id))->isChecked()) << id;
        EXPECT_EQ(TextOf(&lnb, CLNBCfgDialog::kVoltage21), "12-20 Volt Polarity Switch");
        Click(&lnb, CLNBCfgDialog::kTone44);
        Click(&lnb, CLNBCfgDialog::kOkButton);
    });
    EXPECT_EQ(lnb.DoModal(receiver.get()), QDialog::Accepted);
    EXPECT_EQ(Dirty(), (std::set<int>{LO_FREQUENCY, LONG_LINE_COMPENSATION_SWITCH, BAND_SWITCHING_TONE_FREQUENCY}));
    EXPECT_EQ(receiver->GetParam(BAND_SWITCHING_TONE_FREQUENCY, true)->Text(), "1");
}

// The LNB dialog's LO comes back into the calculator and goes out with the satellite settings.
TEST_F(Satellite, LnbParametersReachTheReceiverWithApply)
{
    Make(R_K500);
    Open();
    ScriptedDialogs dialogs;
    dialogs.Then(LnbParametersStep({.loFrequency = "9750", .voltage = CLNBCfgDialog::kVoltage11To15}));
    Click(dialog.get(), CRFConfigDlg::kLnbParameters);
    EXPECT_EQ(TextOf(dialog.get(), CRFConfigDlg::kLoFrequency), "9750");
    EXPECT_EQ(TextOf(dialog.get(), CRFConfigDlg::kLbandFrequency), "1950");
    EXPECT_TRUE(dialog->Changed());
    ScriptedPrompter prompter;
    prompter.Expect("Success", kApplied);
    Click(dialog.get(), CRFConfigDlg::kApplyButton);
    EXPECT_EQ(Applied(LO_FREQUENCY), "9750");
    EXPECT_EQ(Applied(POLARITY_SWITCHING_VOLTAGE), "1");
    EXPECT_EQ(Applied(LBAND_FREQUENCY), "1950.000000");
}

// --- end to end ----------------------------------------------------------------------------------

// The dialog on a K500 in the emulator, logged in and polled as the console does.
class SatelliteOnAnEmulatedK500 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.started);
        ASSERT_TRUE(console.loggedIn);
        ASSERT_TRUE(console.receiver->PollStatus());
    }

    familytest::RemoteHost host{*FindSignedModel(R_K500)};
    familytest::Console console{host};
};

// What the operator applies is what the receiver then holds.
TEST_F(SatelliteOnAnEmulatedK500, AppliedSettingsReachTheReceiver)
{
    ReceiverDevice& receiver = *console.receiver;
    CRFConfigDlg dialog;
    ScriptedDialogs dialogs;
    ScriptedPrompter prompter;
    dialogs.Then([&](QDialog&) {
        FillSatellite(dialog, {.rfFrequency = "11700", .symbolRate = "30", .horizontal = true, .highBand = true});
        ScriptedDialogs lnb;
        lnb.Then(LnbParametersStep({.loFrequency = "10600"}));
        Click(&dialog, CRFConfigDlg::kLnbParameters);
        EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kLbandFrequency), "1100");
        prompter.Expect("Success", kApplied, ui::Icon::Information);
        Click(&dialog, CRFConfigDlg::kApplyButton);
    });
    dialog.SetDevice(&receiver);
    EXPECT_EQ(ui::Exec(dialog), QDialog::Accepted);
    const emulator::SignedFamilyState state = host.State();
    EXPECT_EQ(state.symbolRate, 30000);
    EXPECT_EQ(state.lbandTenths, 11000);
    EXPECT_EQ(state.lo, 10600);
    EXPECT_EQ(state.lnb & 0x07, 0x07);  // powered, horizontal, high band
}

// Apply on a receiver that has gone silent: the write runs beside the event loop, so the dialog
// keeps painting while the tries are spent, and then the failure message comes and the dialog
// stays open. A window thread that waited for the write, or for one try of it, would stand still
// for a whole reply wait: the loop's longest stall must stay under half of it. The wait is the
// console's own, long enough that the turns of a loop that keeps turning stay far below that half
// on a loaded machine under a sanitizer too (the slowest seen there took some 130 ms); how short
// the turns are is for the ui-stall benchmark to tell.
TEST_F(SatelliteOnAnEmulatedK500, SilentReceiverKeepsTheDialogPaintingAndFails)
{
    ReceiverDevice& receiver = *console.receiver;
    ExchangeTiming timing = ShortTiming();
    timing.tries = 2;
    timing.replyWait = ExchangeTiming{}.replyWait;
    const std::chrono::milliseconds longestStall = timing.replyWait / 2;
    receiver.SetTiming(timing);
    host.device->SetFaults(emulator::Faults{.silent = true});

    CRFConfigDlg dialog;
    ScriptedDialogs dialogs;
    ScriptedPrompter prompter;
    StallMeter meter;
    dialogs.Then([&](QDialog&) {
        FillSatellite(dialog, {.rfFrequency = "11700", .symbolRate = "30"});
        prompter.Expect("Error",
                        "Unable to apply new RF settings to K40 \n Please make sure the device is accessible over the "
                        "network, and that you are using the correct password ",
                        ui::Icon::Error);
        meter.Start();
        Click(&dialog, CRFConfigDlg::kApplyButton);
        meter.Stop();
        EXPECT_TRUE(dialog.isVisible());
        prompter.ExpectQuestion("WARNING", kExitQuestion, true);
        Click(&dialog, CRFConfigDlg::kExitButton);
    });
    dialog.SetDevice(&receiver);
    EXPECT_EQ(ui::Exec(dialog), QDialog::Rejected);
    EXPECT_GE(meter.Measured(), timing.tries * timing.replyWait - timing.replyWait / 2) << "the tries were not spent";
    EXPECT_LT(meter.Longest(), longestStall) << "the dialog stood still";
}

// The dialog on an emulated K500V and K500VCA, logged in to and polled: a C-band carrier below its
// LO, DVB-S2 and every LNB switch reach the receiver in its RF message, and the next report, decoded
// as the poll thread does, opens the dialog on what was applied.
TEST(SatelliteEndToEnd, AppliedSettingsReachAnEmulatedK500VAndK500VCA)
{
    for (const uint8_t typeCode : {k500vtest::kK500VCode, k500vtest::kK500VCACode}) {
        SCOPED_TRACE(typeCode == k500vtest::kK500VCode ? "K500V" : "K500VCA");
        k500vtest::Host host(typeCode);
        ASSERT_TRUE(host.started);
        k500vtest::Console console(host);
        ASSERT_TRUE(console.loggedIn);
        ReceiverDevice& receiver = *console.receiver;
        auto poll = [&receiver] { return receiver.PollStatus() && receiver.DecodeStatus(); };
        ASSERT_TRUE(poll());

        CRFConfigDlg dialog;
        ScriptedDialogs dialogs;
        ScriptedPrompter prompter;
        dialogs.Then([&](QDialog&) {
            // What the receiver reported: an L-band of 1234 MHz (the report's tenths cut to whole
            // MHz) above a 9750 MHz LO, DVB-S, the LNB powered.
            EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kRfFrequency), "10984");
            EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kSymbolRate), "27.5");
            EXPECT_TRUE(dialog.findChild<QRadioButton*>(ui::IdName(CRFConfigDlg::kDvbS))->isChecked());
            ScriptedDialogs lnb;
            lnb.Then(LnbParametersStep({.loFrequency = "5150",
                                        .voltage = CLNBCfgDialog::kVoltage21,
                                        .tone44kHz = true,
                                        .longLineCompensation = true}));
            Click(&dialog, CRFConfigDlg::kLnbParameters);
            FillSatellite(dialog, {.rfFrequency = "3900",
                                   .symbolRate = "30",
                                   .horizontal = true,
                                   .highBand = true,
                                   .signalType = SignalType::DvbS2});
            EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kLbandFrequency), "1250");
            prompter.Expect("Success", kApplied, ui::Icon::Information);
            Click(&dialog, CRFConfigDlg::kApplyButton);
        });
        dialog.SetDevice(&receiver);
        EXPECT_EQ(ui::Exec(dialog), QDialog::Accepted);
        EXPECT_EQ(host.Received(emulator::SignedFamilyPersonality::kRfPort), 1);
        EXPECT_EQ(host.Received(emulator::SignedFamilyPersonality::kNetworkPort), 0);
        EXPECT_EQ(host.Received(emulator::K500VPersonality::kContentPort), 1);  // the login's read only
        const emulator::SignedFamilyState state = host.Settings();
        EXPECT_EQ(state.symbolRate, 30000);
        EXPECT_EQ(state.lbandTenths, 12500);
        EXPECT_EQ(state.lo, -5150);  // the carrier lies below the LO
        // DVB-S2, 44 kHz tone, long-line compensation, the higher voltage, high band, horizontal,
        // powered.
        EXPECT_EQ(state.lnb, 0x80 | 0x40 | 0x10 | 0x08 | 0x04 | 0x02 | 0x01);

        ASSERT_TRUE(poll());
        dialogs.Then([&](QDialog&) {
            EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kRfFrequency), "3900");
            EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kLoFrequency), "5150");
            EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kSymbolRate), "30");
            for (int id : {CRFConfigDlg::kDvbS2, CRFConfigDlg::kHorizontal, CRFConfigDlg::kHighBand})
                EXPECT_TRUE(dialog.findChild<QRadioButton*>(ui::IdName(id))->isChecked()) << id;
            Click(&dialog, CRFConfigDlg::kExitButton);
        });
        dialog.SetDevice(&receiver);
        EXPECT_EQ(ui::Exec(dialog), QDialog::Rejected);
        EXPECT_EQ(host.Received(emulator::SignedFamilyPersonality::kRfPort), 1);
    }
}

// The dialog on a K700S2 in the emulator, its settings read as the console reads them after the
// login: the dialog shows what the receiver holds, and what the operator applies goes out in the
// K700 RF message and is what the receiver then holds.
TEST(SatelliteEndToEnd, AppliedSettingsReachAnEmulatedK700S2)
{
    emulator::K700State state;
    // 27.5 Msps at 1100 MHz through a 10600 MHz LO, the LNB powered, vertical, low band; DVB-S2.
    state.rfSettings = {0x6B, 0x6C, 0x2A, 0xF8, 0x01, 0x04, 0x29, 0x68};
    k700test::K700Host host(R_K700S2, state);
    ASSERT_TRUE(host.started);
    k700test::K700Console console(host);
    ASSERT_TRUE(console.opened);
    K700ReceiverBase& receiver = *console.receiver;
    ASSERT_TRUE(receiver.Login(k700test::kPassword));
    ASSERT_TRUE(receiver.ReadRfSettings());

    CRFConfigDlg dialog;
    ScriptedDialogs dialogs;
    ScriptedPrompter prompter;
    dialogs.Then([&](QDialog&) {
        EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kRfFrequency), "11700");
        EXPECT_EQ(TextOf(&dialog, CRFConfigDlg::kSymbolRate), "27.5");
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(ui::IdName(CRFConfigDlg::kDvbS2))->isChecked());
        FillSatellite(dialog, {.rfFrequency = "12000",
                               .symbolRate = "30",
                               .goldCode = "262141",
                               .targetModcod = 13,
                               .horizontal = true,
                               .highBand = true,
                               .signalType = SignalType::Both,
                               .isiEnable = true,
                               .isi = "35"});
        prompter.Expect("Success", kApplied, ui::Icon::Information);
        Click(&dialog, CRFConfigDlg::kApplyButton);
    });
    dialog.SetDevice(&receiver);
    EXPECT_EQ(ui::Exec(dialog), QDialog::Accepted);
    // Symbol rate 30000, L-band 1400.0 MHz, LNB powered, horizontal, high band; both signal types
    // searched with the ISI filter; LO 10600 with the carrier above it; gold code 262141, ISI 35
    // under the full mask, target MODCOD 13.
    const std::array<uint8_t, 18> expected = {0x75, 0x30, 0x36, 0xB0, 0x07, 0x0E, 0x29, 0x68, 0x00,
                                              0x03, 0xFF, 0xFD, 0x00, 0x23, 0x00, 0xFF, 0x00, 0x0D};
    EXPECT_EQ(host.WithState([](emulator::K700State& s) { return s.rfSettings; }), expected);
    for (int id : K700RfParamIds) EXPECT_FALSE(receiver.IsDirty(id)) << id;
    EXPECT_EQ(console.Current(TARGET_MODCOD), "13");
}

}  // namespace
}  // namespace testsupport

/*
 * Drives the launched control panel against simulated devices and checks both ends: what the
 * window shows and which settings the devices receive. A test first calls start with its models,
 * then presets device values, then calls launch, which returns once the start-up requests are
 * answered; values set before launch therefore appear in the views. Later changes reach the window
 * through polling or plug events, so those tests run the main loop on virtual time. Terminating is
 * merely counted, which lets a test inspect the devices after OK or a window close.
 */
#include <gtest/gtest.h>

#include "ApplicationEvents.h"
#include "PanelRig.h"

namespace cptest {

namespace {

// Each new tab goes in front, so the device started last comes first and "No device" stays at the
// end. These four tabs use the small font; the three tabs of TwoDevicesGetTheSystemFont keep the
// normal size.
TEST_F(PanelTest, ThreeDevicesGetTabsInReverseOrderInTheSmallFont) {
  start({"TK9X", "TK7Z", "DJ7"});
  launch();
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"Quenhardt DJ7", "Quenhardt TK7Z",
                                                   "Quenhardt TK9X", "No device"}));
  EXPECT_EQ(delegate->tabView->font()->pointSize(), NSFont::smallSystemFontSize());
  EXPECT_EQ(delegate->tabView->indexOfTabViewItem(delegate->tabView->selectedTabViewItem()), 0);
}

// The TK3, last in start order, is the one left out: the limit is three device tabs beside "No
// device".
TEST_F(PanelTest, AFourthDeviceGetsNoTab) {
  start({"TK9X", "TK7Z", "DJ7", "TK3"});
  launch();
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"Quenhardt DJ7", "Quenhardt TK7Z",
                                                   "Quenhardt TK9X", "No device"}));
}

TEST_F(PanelTest, TwoDevicesGetTheSystemFont) {
  start({"TK3", "TK7Z"});
  launch();
  EXPECT_EQ(tabLabels(),
            (std::vector<std::string>{"Quenhardt TK7Z", "Quenhardt TK3", "No device"}));
  EXPECT_EQ(delegate->tabView->font()->pointSize(), NSFont::systemFontSize());
}

TEST_F(PanelTest, TheViewsShowTheDevicesValues) {
  start({"TK9X", "TK5Y", "DJ7"});
  device(0)->setValue("SR", 4);
  device(1)->setValue("AL", 1);
  device(1)->setValue("LM", 1);
  device(2)->setValue("UT", 1);
  launch();
  // Controllers are indexed in start order, the opposite of the tabs: controller 0 is the TK9X,
  // whose tab is the third.
  auto* tk9x = controller<TK9XView>(0);
  auto* tk5y = controller<TK5YView>(1);
  auto* dj7 = controller<DJ7AudioView>(2);
  ASSERT_TRUE(tk9x && tk5y && dj7);
  EXPECT_EQ(tk9x->checkSRMode->indexOfSelectedItem(), 4);
  EXPECT_EQ(tk9x->getCSModeCheck(), 0);
  EXPECT_TRUE(tk9x->checkSRMode->isEnabled());
  EXPECT_EQ(tk5y->checkALState->state(), NSControlStateValueOn);
  EXPECT_EQ(tk5y->checkALMode->indexOfSelectedItem(), 1);
  EXPECT_TRUE(tk5y->checkALMode->isEnabled());
  // UT 1 selects row 0, the USB 3.0 choice, because the view flips the lowest bit: 1 ^ 1 = 0.
  EXPECT_EQ(dj7->selectUSBMode->selectedRow(), 0);
  EXPECT_TRUE(dj7->selectUSBMode->isEnabled());
  EXPECT_TRUE(dj7->textUSBMode->isHidden());
}

TEST_F(PanelTest, AClockSourceOtherThanInternalGreysTheRateAndAnSRReplyKeepsItGrey) {
  start({"TK7Z", "TK3", "TK9X"});
  device(0)->setValue("PM", 1);
  device(2)->setValue("CS", 2);
  device(2)->setValue("SR", 5);
  launch();
  EXPECT_EQ(controller<TK7ZView>(0)->checkPMState->state(), NSControlStateValueOn);
  EXPECT_EQ(controller<TK3View>(1)->checkALState->state(), NSControlStateValueOff);
  auto* tk9x = controller<TK9XView>(2);
  EXPECT_EQ(tk9x->getCSModeCheck(), 2);
  EXPECT_EQ(tk9x->checkSRMode->indexOfSelectedItem(), 5);
  EXPECT_FALSE(tk9x->checkSRMode->isEnabled());
  // Changed behind the panel's back after launch. The 1500 ms give a poll time to fetch it, so the
  // index moves from 5 to 1, yet that reply must not enable the control while CS is 2.
  device(2)->setValue("SR", 1);
  runMainLoopFor(1500 * kMs);
  EXPECT_EQ(tk9x->checkSRMode->indexOfSelectedItem(), 1) << "the poll's reply";
  EXPECT_FALSE(tk9x->checkSRMode->isEnabled());
}

// The counterpart with CS at 0: the poll's reply still carries 2, and taking it over would wipe
// out the 3 the user has picked but not yet confirmed with OK.
TEST_F(PanelTest, AnSRReplyWhileInternalLeavesTheRateAsTheUserSetIt) {
  start({"TK9X"});
  device(0)->setValue("SR", 2);
  launch();
  auto* tk9x = controller<TK9XView>(0);
  tk9x->checkSRMode->selectItemAtIndex(3);
  runMainLoopFor(1500 * kMs);
  // One request belongs to the start-up, so a count of two proves that a poll was sent before the
  // selection is checked.
  EXPECT_GE(requestsFor(device(0), "SR"), 2u);
  EXPECT_EQ(tk9x->checkSRMode->indexOfSelectedItem(), 3);
  EXPECT_TRUE(tk9x->checkSRMode->isEnabled());
}

TEST_F(PanelTest, OKSendsEveryViewsItemsAndQuits) {
  start({"TK9X", "TK9X", "TK5Y"}, {2, 2, 2});
  launch();
  controller<TK9XView>(0)->checkSRMode->selectItemAtIndex(3);
  // With CS at 1 the rate is no longer the panel's to set, so the 5 chosen on the next line must
  // not reach the device. Device 0 keeps CS 0 and gets both items.
  controller<TK9XView>(1)->checkCSMode->selectItemAtIndex(1);
  controller<TK9XView>(1)->checkSRMode->selectItemAtIndex(5);
  controller<TK5YView>(2)->checkALMode->selectItemAtIndex(1);
  advancingAround([&] { delegate->clickedOKButton(nullptr); });
  EXPECT_EQ(panelApp->terminations, 1);
  EXPECT_EQ(requestsFor(device(0), "CS", true), 1u);
  EXPECT_EQ(requestsFor(device(0), "SR", true), 1u);
  EXPECT_EQ(device(0)->value("SR"), 3);
  EXPECT_EQ(requestsFor(device(1), "CS", true), 1u);
  EXPECT_EQ(requestsFor(device(1), "SR", true), 0u) << "SR only while CS is internal";
  EXPECT_EQ(device(1)->value("CS"), 1);
  EXPECT_EQ(requestsFor(device(2), "AL", true), 1u);
  EXPECT_EQ(requestsFor(device(2), "LM", true), 1u) << "LM even while AL is off";
  EXPECT_EQ(device(2)->value("LM"), 1);
  EXPECT_EQ(device(2)->value("AL"), 0);
}

TEST_F(PanelTest, ClosingTheWindowQuitsWithoutSendingAnything) {
  start({"TK9X", "TK3"});
  launch();
  controller<TK9XView>(0)->checkSRMode->selectItemAtIndex(3);
  controller<TK3View>(1)->checkALState->setState(NSControlStateValueOn);
  // Goes through the window's own close path, which also ends in terminate, but the two pending
  // edits above must be dropped.
  advancingAround([&] { delegate->window->performClose(nullptr); });
  EXPECT_EQ(panelApp->terminations, 1);
  for (const char* item : {"SR", "CS"}) EXPECT_EQ(requestsFor(device(0), item, true), 0u) << item;
  EXPECT_EQ(requestsFor(device(1), "AL", true), 0u);
}

TEST_F(PanelTest, TheUSBModeIsSentOnlyWhileTheDevicesAudioIsIdle) {
  start({"DJ7", "DJ5"});
  device(1)->setAudioRunning(true);
  launch();
  auto* idle = controller<DJ7AudioView>(0);
  auto* running = controller<DJ7AudioView>(1);
  EXPECT_TRUE(idle->selectUSBMode->isEnabled());
  EXPECT_FALSE(running->selectUSBMode->isEnabled());
  EXPECT_FALSE(running->textUSBMode->isHidden());
  idle->selectUSBMode->selectCellAtRow(0, 0);
  // Selecting from code works on a disabled matrix too, so the running device's view also holds a
  // changed choice when OK is clicked. That makes the zero count at the end meaningful: the choice
  // exists but is held back.
  running->selectUSBMode->selectCellAtRow(0, 0);
  advancingAround([&] { delegate->clickedOKButton(nullptr); });
  EXPECT_EQ(requestsFor(device(0), "UT", true), 1u);
  EXPECT_EQ(device(0)->value("UT"), 1);
  EXPECT_EQ(requestsFor(device(1), "UT", true), 0u);
}

TEST_F(PanelTest, ADeviceUnpluggedAndPluggedAgainIsOpenedAgain) {
  start({"TK3", "DJ7"});
  launch();
  ASSERT_EQ(tabLabels(), (std::vector<std::string>{"Quenhardt DJ7", "Quenhardt TK3", "No device"}));
  // Index 1 is the DJ7. Its tab goes, and the pane it brought leaves extraTK5XView empty, since
  // the remaining TK3 needs none.
  unplug(1);
  EXPECT_TRUE(runMainLoopUntil([&] { return tabLabels().size() == 2; }));
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"Quenhardt TK3", "No device"}));
  EXPECT_TRUE(delegate->extraTK5XView->subviews().empty());
  ASSERT_TRUE(plug("DJ7", 1));
  EXPECT_TRUE(runMainLoopUntil([&] { return tabLabels().size() == 3; }));
  // The tab alone does not show that the device answers; the UT request shows that it was opened
  // and asked again. The retry count of 0 below means this took no second attempt.
  EXPECT_TRUE(runMainLoopUntil([&] { return requestsFor(device(1), "UT") == 1; }));
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"Quenhardt DJ7", "Quenhardt TK3", "No device"}));
  EXPECT_EQ(engine()->RetryCount(), 0u);
}

TEST_F(PanelTest, TheMixableSwitchMakesTheDeviceMixableAndThePaneGoes) {
  start({"DJ7"});
  device(0)->setMixable(false);
  launch();
  ASSERT_NE(delegate->tk5XViewController, nullptr);
  EXPECT_FALSE(delegate->extraTK5XView->isHidden());
  EXPECT_TRUE(delegate->extraLM2VView->isHidden());
  NSButton* button = delegate->tk5XViewController->buttonRtoM;
  EXPECT_TRUE(button->isEnabled());
  advancingAround([&] { button->performClick(nullptr); });
  EXPECT_TRUE(device(0)->isMixable());
  // The device is mixable right after the click, but the pane hides only once the main loop has
  // handled the change, hence the wait.
  EXPECT_TRUE(runMainLoopUntil([&] { return delegate->extraTK5XView->isHidden(); }));
}

// The sole non-mixable device is busy with audio, so there is nothing the switch could act on: the
// pane stays visible with its button greyed.
TEST_F(PanelTest, WhileEveryNonMixableDeviceRunsTheSwitchIsDisabled) {
  start({"DJ7"});
  device(0)->setMixable(false);
  device(0)->setAudioRunning(true);
  launch();
  EXPECT_FALSE(delegate->extraTK5XView->isHidden());
  EXPECT_FALSE(delegate->tk5XViewController->buttonRtoM->isEnabled());
}

// Both devices have UT 1 and differ in the second list, 2 against 3. One device that qualifies is
// enough to show the note, even with the other present.
TEST_F(PanelTest, TheSuperSpeedNoteShowsForAUSB3ModeDeviceNotAtSuperSpeed) {
  start({"LM2V", "LM3V"}, {2, 3});
  device(0)->setValue("UT", 1);
  device(1)->setValue("UT", 1);
  launch();
  EXPECT_FALSE(delegate->extraLM2VView->isHidden());
  EXPECT_TRUE(delegate->extraTK5XView->isHidden());
}

// Device 0 alone would call for the note, as in the test before; the non-mixable DJ7 takes
// precedence, so the two panes do not show together.
TEST_F(PanelTest, ANonMixableDeviceShowsTheSwitchInPlaceOfTheSuperSpeedNote) {
  start({"LM2V", "DJ7"}, {2, 2});
  device(0)->setValue("UT", 1);
  device(1)->setMixable(false);
  launch();
  EXPECT_FALSE(delegate->extraTK5XView->isHidden());
  EXPECT_TRUE(delegate->extraLM2VView->isHidden());
}

// An LM1 counts as a device, with an entry in aDevices and both pane controllers loaded, but it
// has no tab. So the number of tabs cannot be used to derive the number of devices.
TEST_F(PanelTest, TheHiddenDJ7ModelAloneBringsBothPanesButNoTab) {
  start({"LM1"});
  launch();
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"No device"}));
  EXPECT_NE(delegate->tk5XViewController, nullptr);
  EXPECT_NE(delegate->lm2VViewController, nullptr);
  EXPECT_EQ(delegate->aDevices->count(), 1u);
  EXPECT_TRUE(delegate->extraTK5XView->isHidden());
  EXPECT_TRUE(delegate->extraLM2VView->isHidden());
}

TEST_F(PanelTest, TheTK5YLevelModeGreysWithItsCheckBox) {
  start({"TK5Y"});
  launch();
  auto* tk5y = controller<TK5YView>(0);
  tk5y->setALStateCheck(0);
  // Called directly because the state was set from code; the click further down toggles the box
  // and sends the action itself.
  tk5y->checkALStateAction(nullptr);
  EXPECT_FALSE(tk5y->checkALMode->isEnabled());
  EXPECT_EQ(tk5y->labelALMode->textColor(), NSColor::disabledControlTextColor());
  tk5y->checkALState->performClick(nullptr);
  EXPECT_TRUE(tk5y->checkALMode->isEnabled());
  EXPECT_EQ(tk5y->labelALMode->textColor(), NSColor::controlTextColor());
}

TEST_F(PanelTest, VersionAndNoticeLinesAreShown) {
  writePreference("version", "3.1.6");
  writePreference("CopyrightYear", "2026");
  start({});
  launch();
  EXPECT_EQ(delegate->text_version->text(), "Velmor Quenhardt USB Driver V3.1.6");
  EXPECT_EQ(delegate->text_copyright->text(), "Copyright (c) 2026 Velmor Quenhardt Corporation.");
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"No device"}));
}

TEST_F(PanelTest, OtherApplicationDefinedEventsAreDropped) {
  start({"TK3"});
  launch();
  // Taken after launch, so the start-up's own requests are not mistaken for a reaction to the
  // posted events.
  const size_t asked = requestsFor(device(0), "AL");
  for (auto [code, number] : {std::pair{kEventVusb, 3}, std::pair{kEventBulk, 2}}) {
    app->postEvent(NSEvent::otherEventWithType(NSEventTypeApplicationDefined, NSMakePoint(0, 0), 0,
                                               0, 0, nullptr, 0, code, number),
                   YES);
  }
  runMainLoopFor(100 * kMs);
  EXPECT_EQ(requestsFor(device(0), "AL"), asked);
  EXPECT_EQ(tabLabels(), (std::vector<std::string>{"Quenhardt TK3", "No device"}));
}

}  // namespace

}  // namespace cptest

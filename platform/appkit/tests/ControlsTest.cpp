/*
 * Checks the control and container classes directly: each test builds objects by hand, drives them
 * through their own methods and reads back state, selection, order or reference counts. Target
 * records who sent it an action. The fixture keeps an autorelease pool open for the length of a
 * test, while objects a test makes with new are released in its body.
 */
#include <AppKit/NSButton.h>
#include <AppKit/NSMatrix.h>
#include <AppKit/NSPopUpButton.h>
#include <AppKit/NSTabView.h>
#include <AppKit/NSTabViewItem.h>
#include <AppKit/NSViewController.h>
#include <Foundation/NSAutoreleasePool.h>
#include <Foundation/NSMutableArray.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <PlatformAppKit/NibRegistry.h>
#include <gtest/gtest.h>

namespace {

class Target final : public NSObject {
 public:
  // Keeps the bare pointer without a reference; the tests only compare it or count the entries.
  void clicked(id sender) { senders.push_back(sender); }
  std::vector<id> senders;
};

class ControlsTest : public testing::Test {
 protected:
  void SetUp() override { pool = new NSAutoreleasePool; }
  void TearDown() override { pool->drain(); }
  NSAutoreleasePool* pool = nullptr;
};

TEST_F(ControlsTest, ACheckBoxClickTogglesThenSendsItsAction) {
  auto* target = new Target;
  auto* box = new NSButton;
  box->setButtonType(NSButtonTypeSwitch);
  box->setTarget(target);
  box->setAction(ns_selector(&Target::clicked));
  box->performClick(nullptr);
  EXPECT_EQ(box->state(), NSControlStateValueOn);
  ASSERT_EQ(target->senders.size(), 1u);
  EXPECT_EQ(target->senders[0], box);
  // A disabled box must ignore the click: a toggle would turn the state off, and a sent action
  // would make two senders.
  box->setEnabled(NO);
  box->performClick(nullptr);
  EXPECT_EQ(box->state(), NSControlStateValueOn);
  EXPECT_EQ(target->senders.size(), 1u);
  box->release();
  target->release();
}

TEST_F(ControlsTest, SelectionsOutsideTheItemsSelectNothing) {
  auto* popUp = new NSPopUpButton;
  EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
  popUp->addItemWithTitle(NSString::stringWithUTF8String("a"));
  popUp->addItemWithTitle(NSString::stringWithUTF8String("b"));
  EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
  popUp->setObjectValue(NSNumber::numberWithInt(1));
  EXPECT_EQ(popUp->indexOfSelectedItem(), 1);
  // With two items, index 2 is one past the end; it clears the selection instead of leaving item 1
  // selected.
  popUp->selectItemAtIndex(2);
  EXPECT_EQ(popUp->indexOfSelectedItem(), -1);
  popUp->release();

  auto* matrix = new NSMatrix(NSMakeRect(0, 0, 100, 40), 2, 1);
  matrix->selectCellAtRow(1, 0);
  EXPECT_EQ(matrix->selectedRow(), 1);
  // The matrix has 2 rows but 1 column, so column 1 is outside and the valid row 0 does not count.
  matrix->selectCellAtRow(0, 1);
  EXPECT_EQ(matrix->selectedRow(), -1);
  matrix->release();
}

TEST_F(ControlsTest, TabItemsInsertedAtTheFrontStandInReverseOrder) {
  auto* tabs = new NSTabView;
  auto* kept = new NSTabViewItem(NSString::stringWithUTF8String("kept"));
  tabs->addTabViewItem(kept);
  // Each goes in at index 0 and pushes the others back: first, kept and then second, first, kept.
  // The title TK gives way to setLabel().
  for (const char* label : {"first", "second"}) {
    auto* item = new NSTabViewItem(NSString::stringWithUTF8String("TK"));
    item->setLabel(NSString::stringWithUTF8String(label));
    tabs->insertTabViewItem(item, 0);
    item->release();
  }
  ASSERT_EQ(tabs->numberOfTabViewItems(), 3);
  EXPECT_EQ(tabs->tabViewItemAtIndex(0)->labelText(), "second");
  EXPECT_EQ(tabs->tabViewItemAtIndex(1)->labelText(), "first");
  EXPECT_EQ(tabs->tabViewItemAtIndex(2), kept);
  while (tabs->numberOfTabViewItems() > 1) tabs->removeTabViewItem(tabs->tabViewItemAtIndex(0));
  EXPECT_EQ(tabs->tabViewItemAtIndex(0), kept);
  // One reference from new and one held by the tab view.
  EXPECT_EQ(kept->retainCount(), 2u);
  kept->release();
  tabs->release();
}

TEST_F(ControlsTest, AViewControllerLoadsItsNibForItselfOnce) {
  int loads = 0;
  NSObject* owner = nullptr;
  // The factory writes to locals by reference, so it may run only while this test does.
  platform::appkit::registerNib("TestNib", [&](NSObject* by) {
    ++loads;
    owner = by;
    return new NSView(NSMakeRect(0, 0, 10, 10));
  });
  auto* controller = new NSViewController;
  controller->initWithNibName(NSString::stringWithUTF8String("TestNib"), nullptr);
  NSView* view = controller->view();
  EXPECT_NE(view, nullptr);
  EXPECT_EQ(controller->view(), view);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(owner, controller);
  // The controller took over the reference from new without adding one.
  EXPECT_EQ(view->retainCount(), 1u);
  controller->release();

  auto* unknown = new NSViewController;
  unknown->initWithNibName(NSString::stringWithUTF8String("NoSuchNib"), nullptr);
  EXPECT_EQ(unknown->view(), nullptr);
  unknown->release();
}

TEST_F(ControlsTest, ArraysHoldAReferenceOnEachObject) {
  auto* array = new NSMutableArray;
  auto* object = new Target;
  array->addObject(object);
  // One from new, one from the array; removeAllObjects() gives back the array's.
  EXPECT_EQ(object->retainCount(), 2u);
  array->removeAllObjects();
  EXPECT_EQ(object->retainCount(), 1u);
  object->release();
  array->release();
}

}  // namespace

/*
 * Checks how QuickWindowProperties follows a target window: what it reads with and without one,
 * and which changes it signals. The windows are never shown; setting their geometry is enough to
 * drive the signals.
 */
#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QSignalSpy>
#include <memory>

#include "QuickWindowProperties.h"
#include "WithGuiApplication.h"

namespace {

using QuickToolkit::QuickWindowProperties;
using QuickWindowPropertiesTest = WithGuiApplication;

void expectNoTarget(const QuickWindowProperties& properties) {
  EXPECT_EQ(properties.target(), nullptr);
  EXPECT_EQ(properties.geometry(), QRect());
  EXPECT_EQ(properties.frameGeometry(), QRect());
  EXPECT_EQ(properties.leftFrameMargin(), 0.0);
  EXPECT_EQ(properties.bottomFrameMargin(), 0.0);
}

TEST_F(QuickWindowPropertiesTest, WithoutTargetEverythingIsEmpty) {
  QuickWindowProperties properties;
  expectNoTarget(properties);
}

TEST_F(QuickWindowPropertiesTest, TargetChangesAreSignalledOnceAndNullClearsTheGeometry) {
  QQuickWindow window;
  window.setGeometry(10, 20, 300, 200);
  QuickWindowProperties properties;
  QSignalSpy target(&properties, &QuickWindowProperties::targetChanged);
  properties.setTarget(&window);
  // Setting the same window again must not signal, so the count below stays at 1.
  properties.setTarget(&window);
  EXPECT_EQ(target.count(), 1);
  EXPECT_EQ(properties.geometry(), QRect(10, 20, 300, 200));
  EXPECT_EQ(properties.frameGeometry(), window.frameGeometry());
  properties.setTarget(nullptr);
  EXPECT_EQ(target.count(), 2);
  expectNoTarget(properties);
}

TEST_F(QuickWindowPropertiesTest, EveryPositionOrSizeChangeOfTheTargetOnlyIsSignalled) {
  QQuickWindow window;
  QQuickWindow other;
  QuickWindowProperties properties;
  // Another window is the target first, so that the switch has an old connection to cut.
  properties.setTarget(&other);
  properties.setTarget(&window);
  // The spy starts after both switches, so only the four setters below are counted, one signal
  // each.
  QSignalSpy geometry(&properties, &QuickWindowProperties::geometryChanged);
  window.setX(5);
  window.setY(6);
  window.setWidth(70);
  window.setHeight(80);
  EXPECT_EQ(geometry.count(), 4);
  other.setWidth(123);
  EXPECT_EQ(geometry.count(), 4) << "the old target is disconnected";
  EXPECT_EQ(properties.geometry(), QRect(5, 6, 70, 80));
}

TEST_F(QuickWindowPropertiesTest, ADestroyedTargetReadsAsNone) {
  auto window = std::make_unique<QQuickWindow>();
  QuickWindowProperties properties;
  properties.setTarget(window.get());
  // The window dies while it is still the target; the reads that follow must not reach through the
  // old pointer.
  window.reset();
  expectNoTarget(properties);
}

}  // namespace

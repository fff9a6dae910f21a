#include "TextsThatDoNotFit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QTextBoundaryFinder>
#include <QTextOption>

namespace {

// The text's pieces between the places where a line may break (after a
// space, between most ideographs, after a hyphen), without their spaces.
QStringList words(const QString& text) {
  QStringList found;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  for (qsizetype from = 0, to = breaks.toNextBoundary(); to > from;
       from = to, to = breaks.toNextBoundary())
    found.append(text.mid(from, to - from).trimmed());
  return found;
}

// A text that wraps at word boundaries breaks a word inside when its box
// cannot hold the word.
bool wordTooWide(const QQuickItem& item) {
  const int wrap = item.property("wrapMode").toInt();
  if (wrap != QTextOption::WordWrap && wrap != QTextOption::WrapAtWordBoundaryOrAnywhere)
    return false;
  const QFontMetricsF metrics(item.property("font").value<QFont>());
  const qreal room =
      item.width() - item.property("leftPadding").toReal() - item.property("rightPadding").toReal();
  for (const QString& word : words(item.property("text").toString()))
    if (metrics.horizontalAdvance(word) > room + 0.5) return true;
  return false;
}

QString place(const QQuickItem& item) {
  const QRectF at = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
  return QStringLiteral("at %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
}

// Quoted on one line.
QString quoted(QString text) {
  return '"' + text.replace('\n', QLatin1String("\\n")) + '"';
}

void collect(const QQuickItem& item, QStringList& found) {
  if (!item.isVisible() || item.opacity() == 0) return;
  const QVariant text = item.property("text");
  const QVariant truncated = item.property("truncated");
  if (text.metaType() == QMetaType::fromType<QString>() && truncated.isValid() &&
      !text.toString().isEmpty()) {
    // A one-line name too long for its place shows whole in its tool tip.
    const QVariant toolTipOn = item.property("toolTipOn");
    const bool toolTipped = item.property("toolTipText") == text &&
                            !(toolTipOn.isValid() && !toolTipOn.toBool()) &&
                            item.property("wrapMode").toInt() == QTextOption::NoWrap;
    // Each line is put together by one arg(), so that a "%2" in a text stays.
    if (truncated.toBool() && !toolTipped)
      found.append(QStringLiteral("elided: %1 (%2 of %3) %4")
                       .arg(quoted(text.toString()), QString::number(item.width()),
                            QString::number(item.implicitWidth()), place(item)));
    else if (item.property("lineCount").toInt() > 1 &&
             (item.property("wrapMode").toInt() == QTextOption::WrapAnywhere || wordTooWide(item)))
      found.append(
          QStringLiteral("wrapped inside a word: %1 %2").arg(quoted(text.toString()), place(item)));
  }
  for (const QQuickItem* child : item.childItems()) collect(*child, found);
}

}  // namespace

QStringList textsThatDoNotFit(QQuickItem* root) {
  QStringList found;
  if (root != nullptr) collect(*root, found);
  return found;
}

#pragma once
// The visible texts below an item that show less than they say: elided
// (unless their tool tip shows them whole), or wrapped inside a word, that
// is between two places where a line may break (a space, most ideographs).
// A text's implicit width is what it needs on one line. For the tests that look
// at the application's texts; not part of the application on its platform.

#include <QStringList>

class QQuickItem;

// One line a text: what is wrong, the text and its place in the scene.
QStringList textsThatDoNotFit(QQuickItem* root);

/*
 * Adapts QProcess to QML by turning a list of variants into the string list that QProcess expects.
 */
#include "QuickProcess.h"

#include <QStringList>

namespace QuickToolkit {

namespace {

QStringList texts(const QVariantList& arguments) {
  QStringList result;
  for (const QVariant& argument : arguments) result.append(argument.toString());
  return result;
}

}  // namespace

QuickProcess::QuickProcess(QObject* parent) : QProcess(parent) {}

void QuickProcess::start(const QString& program, const QVariantList& arguments) {
  QProcess::start(program, texts(arguments), QIODevice::ReadWrite);
}

bool QuickProcess::startDetached(const QString& program, const QVariantList& arguments) {
  // The member startDetached() reads program and arguments from this object, so both must be set
  // first.
  setProgram(program);
  setArguments(texts(arguments));
  return QProcess::startDetached();
}

}  // namespace QuickToolkit

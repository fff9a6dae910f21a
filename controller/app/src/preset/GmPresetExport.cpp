// The export of user presets into a folder the user picks, asking the GUI
// whether to overwrite a target that exists. Runs on a pool thread; the
// signals reach the pages queued on the GUI thread, where GmPreset lives.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include "GmPreset.h"

#if defined(__SANITIZE_THREAD__)
#define GM_PRESET_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GM_PRESET_UNDER_TSAN 1
#endif
#endif

#ifdef GM_PRESET_UNDER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// Clears the running batch's mark and its quit hook however the batch ends.
struct BatchEnd {
  std::atomic<bool>& exporting;
  QMetaObject::Connection quitHook;
  ~BatchEnd() {
    QObject::disconnect(quitHook);
    exporting = false;
  }
};

// QWaitCondition gives the mutex up and takes it back inside Qt, where a
// ThreadSanitizer build does not see it. QMutex's own inline code tells the
// sanitizer of its locks, so the wait tells it of these through the
// sanitizer's public mutex annotations; other builds do nothing here.
void waitReleasing(QWaitCondition& condition, QMutex& mutex) {
#ifdef GM_PRESET_UNDER_TSAN
  __tsan_mutex_pre_unlock(&mutex, 0);
  __tsan_mutex_post_unlock(&mutex, 0);
#endif
  condition.wait(&mutex);
#ifdef GM_PRESET_UNDER_TSAN
  __tsan_mutex_pre_lock(&mutex, 0);
  __tsan_mutex_post_lock(&mutex, 0, 0);
#endif
}

bool isDotName(const QString& name) {
  return name == QLatin1String(".") || name == QLatin1String("..");
}

}  // namespace

bool GmPreset::exportFiles(QStringList orgList, QStringList flList, bool gameExport) {
  if (exporting_.exchange(true)) return false;
  BatchEnd end{exporting_, {}};
  if (QCoreApplication* app = QCoreApplication::instance())
    end.quitHook = connect(
        app, &QCoreApplication::aboutToQuit, this, [this] { answerSkipAll(); },
        Qt::DirectConnection);
  {
    QMutexLocker lock(&mutex);
    skip = false;
    quitting_ = false;
  }
  const qsizetype pairs = qMin(orgList.size(), flList.size());
  for (qsizetype i = 0; i < pairs; ++i) {
    const QString& source = orgList[i];
    const QString target = createExportFilename(source, flList[i]);
    QMutexLocker lock(&mutex);
    if (quitting_) break;
    if (target.isEmpty()) {
      reportExportError(gameExport);
      continue;
    }
    if (QFileInfo::exists(target) && !(skip && overwrite)) {
      overwrite = false;
      const QString name = friendlyName(source);
      if (gameExport)
        emit existGameSignal(name);
      else
        emit existHpSignal(name);
      awaitAnswer();
      if (overwrite) {
        // A target that cannot be removed is passed over.
        if (QFile::remove(target) && !QFile::copy(source, target)) reportExportError(gameExport);
      } else if (skip) {
        break;
      }
      continue;
    }
    lock.unlock();
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
      lock.relock();
      reportExportError(gameExport);
    }
  }
  QMutexLocker lock(&mutex);
  skip = false;
  return true;
}

void GmPreset::reportExportError(bool gameExport) {
  if (gameExport)
    emit exportErrorGameSignal();
  else
    emit exportErrorHpSignal();
  awaitAnswer();
}

void GmPreset::awaitAnswer() {
  const quint64 asked = answers_;
  while (answers_ == asked && !quitting_) waitReleasing(waitCondition, mutex);
}

void GmPreset::answerSkipAll() {
  QMutexLocker lock(&mutex);
  quitting_ = true;
  overwrite = false;
  skip = true;
  ++answers_;
  waitCondition.wakeAll();
}

bool GmPreset::exportFile(QString fullpath, QString newPath) {
  const QString target = createExportFilename(fullpath, newPath);
  return !target.isEmpty() && !QFileInfo::exists(target) && QFile::copy(fullpath, target);
}

QString GmPreset::createExportFilename(QString srcPath, QString filePath) {
  const QFileInfo target(filePath);
  // The display name is one component of the chosen folder: separators are
  // replaced, and a name that would stand for a folder is refused.
  QString name = friendlyName(srcPath);
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QString component = name + QLatin1Char('.') + target.suffix();
  if (isDotName(name) || isDotName(component)) return QString();
  return target.absolutePath() + QLatin1Char('/') + component;
}

void GmPreset::setOverWrite(bool overwrite) {
  QMutexLocker lock(&mutex);
  this->overwrite = overwrite;
}

void GmPreset::setSkip(bool skip) {
  QMutexLocker lock(&mutex);
  this->skip = skip;
}

void GmPreset::waitApp() {
  QMutexLocker lock(&mutex);
  awaitAnswer();
}

void GmPreset::wakeApp() {
  QMutexLocker lock(&mutex);
  ++answers_;
  waitCondition.wakeAll();
}

void GmPreset::lockMutex() {
  mutex.lock();
}

void GmPreset::unlockMutex() {
  mutex.unlock();
}

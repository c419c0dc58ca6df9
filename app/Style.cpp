/*
 * Finds a style sheet in a directory by its file's base name, ignoring case, and applies it to the
 * whole application, or shows an error box when no matching file can be read.
 */
#include "Style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QString FindStyleSheet(const QString& name, const QString& dir) {
  const QFileInfoList files =
      QDir(dir).entryInfoList({QStringLiteral("*.qss")}, QDir::Files);
  for (const QFileInfo& file : files) {
    if (file.completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
      return file.filePath();
  }
  return {};
}

}  // namespace

bool ApplyStyle(QApplication& app, const QString& name, const QString& dir) {
  QFile file(FindStyleSheet(name, dir));
  // An empty path means no file matched; a match that cannot be opened counts as missing too, and
  // the application's current style sheet is left as it was.
  if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QStringLiteral("Style '%1' not found").arg(name),
                    QMessageBox::Close);
    box.exec();
    return false;
  }
  app.setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}

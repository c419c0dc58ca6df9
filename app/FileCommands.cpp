#include "FileCommands.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStatusBar>
#include <QStringDecoder>
#include <string>
#include <utility>

#include "Background.h"
#include "PasteEdit.h"
#include "TextBridge.h"
#include "text/TextDecode.h"

namespace {

using lanterwick::TextEncoding;

QString EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return QStringLiteral("UTF-8");
    case TextEncoding::kUtf8Bom:
      return QStringLiteral("UTF-8（带 BOM）");
    case TextEncoding::kUtf16Le:
      return QStringLiteral("UTF-16 LE");
    case TextEncoding::kUtf16Be:
      return QStringLiteral("UTF-16 BE");
    case TextEncoding::kGb18030:
      return QStringLiteral("GB18030");
  }
  return {};
}

struct Loaded {
  bool ok = false;
  QString text;
  QString message;
};

// Runs on a worker thread.
Loaded LoadTextFile(const QString& path) {
  Loaded loaded;
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
    loaded.message = QStringLiteral("无法打开文件“%1”：%2")
                         .arg(name, QFileInfo(path).isDir()
                                        ? QStringLiteral("这是一个文件夹")
                                        : file.errorString());
    return loaded;
  }
  if (file.size() > FileCommands::kMaxOpenBytes) {
    loaded.message = QStringLiteral("文件“%1”太大（%2 MB），最多可打开 %3 MB。")
                         .arg(name)
                         .arg(file.size() >> 20)
                         .arg(FileCommands::kMaxOpenBytes >> 20);
    return loaded;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    loaded.message =
        QStringLiteral("读取文件“%1”失败：%2").arg(name, file.errorString());
    return loaded;
  }
  const std::string_view all(bytes.constData(),
                             static_cast<std::size_t>(bytes.size()));
  const TextEncoding encoding = lanterwick::DetectEncoding(all);
  const std::string_view body = all.substr(lanterwick::MarkSize(encoding));
  bool decoded = false;
  if (encoding == TextEncoding::kGb18030) {
    QStringDecoder decoder("GB18030");
    if (decoder.isValid()) {
      loaded.text = decoder.decode(
          QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
      decoded = !decoder.hasError();
    }
  } else {
    std::u16string units;
    decoded = lanterwick::DecodeUnicode(body, encoding, units);
    if (decoded) loaded.text = QString::fromStdU16String(units);
  }
  if (!decoded || lanterwick::LooksBinary(Utf16View(loaded.text))) {
    loaded.text.clear();
    loaded.message = QStringLiteral(
                         "“%1”不是可读的文本文件（应为 UTF-8、UTF-16 或 "
                         "GB18030 编码的文本），输入框未改动。")
                         .arg(name);
    return loaded;
  }
  loaded.ok = true;
  loaded.message =
      QStringLiteral("已打开“%1”（%2 编码）").arg(name, EncodingName(encoding));
  return loaded;
}

QString LocalFileOf(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return urls.front().toLocalFile();
}

}  // namespace

FileCommands::FileCommands(QWidget* window, PasteEdit* input,
                           QPlainTextEdit* result, QStatusBar* status)
    : QObject(window),
      window_(window),
      input_(input),
      result_(result),
      status_(status) {
  setObjectName(QStringLiteral("FileCommands"));
  askOpenPath = [this] {
    return QFileDialog::getOpenFileName(
        window_, QStringLiteral("打开文本文件"), lastFolder_,
        QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
  };
  askSavePath = [this] {
    return QFileDialog::getSaveFileName(
        window_, QStringLiteral("保存结果"),
        QDir(lastFolder_).filePath(QStringLiteral("结果.txt")),
        QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
  };
  input_->setAcceptDrops(true);
  input_->viewport()->installEventFilter(this);
}

void FileCommands::Open() {
  const QString path = askOpenPath();
  if (!path.isEmpty()) OpenFile(path);
}

void FileCommands::Save() {
  const QString path = askSavePath();
  if (!path.isEmpty()) SaveResultTo(path);
}

void FileCommands::OpenFile(const QString& path) {
  lastFolder_ = QFileInfo(path).absolutePath();
  const int generation = ++openGeneration_;
  status_->showMessage(
      QStringLiteral("正在打开“%1”…").arg(QFileInfo(path).fileName()));
  RunInBackground(
      this, [path] { return LoadTextFile(path); },
      [this, generation](const Loaded& loaded) {
        if (generation != openGeneration_) return;  // a later open won
        if (loaded.ok) input_->ReplaceAll(loaded.text);
        Report(loaded.ok, loaded.message);
        emit OpenFinished(loaded.ok, loaded.message);
      });
}

void FileCommands::SaveResultTo(const QString& path) {
  lastFolder_ = QFileInfo(path).absolutePath();
  QString text = MemoText(result_);
#ifdef Q_OS_WIN
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
#endif
  RunInBackground(
      this,
      [path, text] {
        const QString name = QFileInfo(path).fileName();
        // Written beside the target and renamed over it only when complete.
        QSaveFile file(path);
        bool ok = file.open(QIODevice::WriteOnly);
        if (ok) {
          const QByteArray bytes = text.toUtf8();
          ok = file.write(bytes) == bytes.size();
          ok = ok && file.commit();
        }
        const QString message =
            ok ? QStringLiteral("已保存到“%1”（UTF-8 编码）").arg(name)
               : QStringLiteral("无法保存到“%1”：%2。原有文件未改动。")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        if (!ok) file.cancelWriting();
        return std::pair{ok, message};
      },
      [this](const std::pair<bool, QString>& saved) {
        Report(saved.first, saved.second);
        emit SaveFinished(saved.first, saved.second);
      });
}

void FileCommands::Report(bool ok, const QString& message) {
  if (ok) {
    status_->showMessage(message, kMessageMs);
    return;
  }
  status_->clearMessage();
  auto* box = new QMessageBox(QMessageBox::Warning, window_->windowTitle(),
                              message, QMessageBox::Ok, window_);
  box->setObjectName(QStringLiteral("FileMessage"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool FileCommands::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (LocalFileOf(drag->mimeData()).isEmpty()) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = LocalFileOf(drop->mimeData());
      if (path.isEmpty()) break;
      drop->acceptProposedAction();
      OpenFile(path);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

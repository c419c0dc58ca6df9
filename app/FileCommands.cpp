/*
 * Moves text files in and out of the window. An open checks that the path is a regular file, reads
 * it in chunks on the background pool, detects and decodes its encoding, and hands the text back
 * to the window thread. There, a generation counter drops results that were cancelled or
 * superseded. A shared atomic flag lets the window stop the read early. A progress dialog with
 * Cancel appears only if the open outlasts a delay. Saving copies the result text, then writes it
 * as UTF-8 on the pool through a file that replaces the target only on commit.
 */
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
#include <QProgressDialog>
#include <QSaveFile>
#include <QStatusBar>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "Background.h"
#include "PasteEdit.h"
#include "TextBridge.h"
#include "text/TextDecode.h"

namespace {

using lanterwick::TextEncoding;

// The encoding's name as shown in the success message.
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

// The worker's answer for one open: when ok is false, text is empty and message says why.
struct Loaded {
  bool ok = false;
  QString text;
  QString message;
};

// Bytes read between looks at the cancel flag and the size limit.
constexpr qint64 kReadChunk = qint64{1} << 20;

// For a file that grows past the limit while being read, although its reported size was within it.
QString TooLargeMessage(const QString& name) {
  return QStringLiteral("文件“%1”太大，最多可打开 %2 MB。输入框未改动。")
      .arg(name)
      .arg(FileCommands::kMaxOpenBytes >> 20);
}

QString NotRegularMessage(const QString& name) {
  return QStringLiteral(
             "“%1”不是普通文件（而是设备、管道或套接字），无法打开。"
             "输入框未改动。")
      .arg(name);
}

// Opens `path` for reading if it is a regular file. A FIFO or device is
// never opened for real: opening a FIFO waits for a writer, and a device
// may never end.
bool OpenRegularFile(const QString& path, QFile& file, QString& message) {
  const QString name = QFileInfo(path).fileName();
  const QFileInfo info(path);
  if (info.isDir()) {
    message = QStringLiteral("无法打开文件“%1”：这是一个文件夹").arg(name);
    return false;
  }
  // Something that exists but is neither a folder nor a regular file (device, pipe, socket) is
  // refused by name. A missing path goes on, so that the open reports the system's error.
  if (info.exists() && !info.isFile()) {
    message = NotRegularMessage(name);
    return false;
  }
#ifdef Q_OS_UNIX
  // Checked again on the open descriptor: the name may have been swapped
  // for a FIFO since, and O_NONBLOCK keeps that open from waiting.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    message = QStringLiteral("无法打开文件“%1”：%2")
                  .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  struct stat st {};
  // The type is checked on the descriptor itself, so a name swapped after the check above is still
  // caught.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    message = NotRegularMessage(name);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // With AutoCloseHandle, the QFile closes the descriptor once open; if the open fails, the
  // descriptor is closed by hand.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    message =
        QStringLiteral("无法打开文件“%1”：%2").arg(name, file.errorString());
    return false;
  }
  return true;
#else
  if (!file.open(QIODevice::ReadOnly)) {
    message =
        QStringLiteral("无法打开文件“%1”：%2").arg(name, file.errorString());
    return false;
  }
  // Without a descriptor check, a sequential device (pipe, device) is what gives a non-regular
  // file away.
  if (file.isSequential()) {
    message = NotRegularMessage(name);
    return false;
  }
  return true;
#endif
}

// Runs on a worker thread; gives up (with no text) once `cancelled` is set.
Loaded LoadTextFile(const QString& path, const std::atomic<bool>& cancelled) {
  Loaded loaded;
  const QString name = QFileInfo(path).fileName();
  QFile file;
  if (!OpenRegularFile(path, file, loaded.message)) return loaded;
  // A file already too big by its reported size is refused before any byte is read.
  if (file.size() > FileCommands::kMaxOpenBytes) {
    loaded.message = QStringLiteral("文件“%1”太大（%2 MB），最多可打开 %3 MB。")
                         .arg(name)
                         .arg(file.size() >> 20)
                         .arg(FileCommands::kMaxOpenBytes >> 20);
    return loaded;
  }
  // The limit holds for what is read, not for the size reported, which a
  // file still being written outgrows.
  QByteArray bytes;
  for (;;) {
    // The flag is checked once per chunk of at most kReadChunk bytes, so a cancel takes effect
    // within one chunk.
    if (cancelled) return loaded;
    // Reads are capped at one byte past the limit, so overflow is seen without reading further:
    // with exactly kMaxOpenBytes already read, room is 1, and one more byte makes the size exceed
    // the limit.
    const qint64 room = FileCommands::kMaxOpenBytes + 1 - bytes.size();
    const qsizetype at = bytes.size();
    bytes.resize(at + static_cast<qsizetype>(std::min(kReadChunk, room)));
    const qint64 got = file.read(bytes.data() + at, bytes.size() - at);
    if (got < 0) {
      loaded.message =
          QStringLiteral("读取文件“%1”失败：%2").arg(name, file.errorString());
      return loaded;
    }
    // The buffer shrinks back to the bytes actually read.
    bytes.resize(at + static_cast<qsizetype>(got));
    if (bytes.size() > FileCommands::kMaxOpenBytes) {
      loaded.message = TooLargeMessage(name);
      return loaded;
    }
    // A read of zero bytes is end of file.
    if (got == 0) break;
  }
  const std::string_view all(bytes.constData(),
                             static_cast<std::size_t>(bytes.size()));
  const TextEncoding encoding = lanterwick::DetectEncoding(all);
  // The byte-order mark, if the detected encoding has one, is skipped before decoding.
  std::string_view body = all.substr(lanterwick::MarkSize(encoding));
  bool decoded = false;
  std::size_t cut = 0;
  if (encoding == TextEncoding::kGb18030) {
    QStringDecoder decoder("GB18030");
    // If Qt has no GB18030 codec, decoded stays false and the file is refused as unreadable.
    if (decoder.isValid()) {
      loaded.text = decoder.decode(
          QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
      decoded = !decoder.hasError();
    }
  } else {
    if (encoding == TextEncoding::kUtf8 || encoding == TextEncoding::kUtf8Bom) {
      // An incomplete UTF-8 sequence at the very end is cut off; cut is the number of bytes
      // removed, and they are marked with a replacement character below.
      cut = lanterwick::CutUtf8Tail(body);
      body.remove_suffix(cut);
    }
    std::u16string units;
    decoded = lanterwick::DecodeUnicode(body, encoding, units);
    if (decoded) {
      // The character the file was cut inside stands as U+FFFD.
      if (cut != 0) units += u'\uFFFD';
      loaded.text = QString::fromStdU16String(units);
    }
  }
  // A cancel during decoding drops the text.
  if (cancelled) return loaded;
  // Decoding errors and text that looks binary are refused alike, and the input box is not
  // touched.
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
  if (cut != 0)
    loaded.message +=
        QStringLiteral("；文件在最后一个字符中间截断，该字符以 � 代替");
  return loaded;
}

// Only a drag of exactly one local file counts; anything else gives an empty path, and the drag is
// not taken.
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
  // The default answers are the file dialogs, opened in the last folder used.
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
  // Drag and drop events arrive at the scroll area's viewport, not at the edit itself.
  input_->viewport()->installEventFilter(this);
  progressDelay_.setSingleShot(true);
  progressDelay_.setInterval(kOpenProgressDelayMs);
  connect(&progressDelay_, &QTimer::timeout, this,
          &FileCommands::ShowOpenProgress);
}

FileCommands::~FileCommands() {
  // A read still going stops at its next piece; quitting never waits for
  // a whole file.
  if (opening_) opening_->store(true);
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
  // A later open supersedes an earlier one, which stops reading.
  if (opening_) opening_->store(true);
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  opening_ = cancelled;
  const int generation = ++openGeneration_;
  openingName_ = QFileInfo(path).fileName();
  status_->showMessage(QStringLiteral("正在打开“%1”…").arg(openingName_));
  // The dialog appears only if the result has not come back before the delay ends.
  progressDelay_.start();
  RunInBackground(
      this, [path, cancelled] { return LoadTextFile(path, *cancelled); },
      [this, generation](const Loaded& loaded) {
        // A result from a cancelled or superseded open leaves the input box and the status
        // untouched.
        if (generation != openGeneration_) return;  // cancelled or superseded
        EndOpen();
        if (loaded.ok) input_->ReplaceAll(loaded.text);
        Report(loaded.ok, loaded.message);
        emit OpenFinished(loaded.ok, loaded.message);
      });
}

void FileCommands::CancelOpen() {
  if (!opening_) return;
  opening_->store(true);
  // Bumping the generation drops the result even if the worker has already finished and its
  // callback is queued.
  ++openGeneration_;
  EndOpen();
  const QString message =
      QStringLiteral("已取消打开“%1”，输入框未改动。").arg(openingName_);
  status_->showMessage(message, kMessageMs);
  emit OpenFinished(false, message);
}

void FileCommands::ShowOpenProgress() {
  // The delay may end just after the open finished or after the dialog is up; either way, nothing
  // is shown.
  if (!opening_ || progress_) return;
  progress_ =
      new QProgressDialog(QStringLiteral("正在打开“%1”…").arg(openingName_),
                          QStringLiteral("取消"), 0, 0, window_);
  progress_->setObjectName(QStringLiteral("OpenProgress"));
  progress_->setWindowTitle(window_->windowTitle());
  progress_->setWindowModality(Qt::NonModal);
  // With a range of 0..0, the dialog shows a busy indicator. No auto reset or close, so only
  // EndOpen takes it down.
  progress_->setAutoReset(false);
  progress_->setAutoClose(false);
  connect(progress_, &QProgressDialog::canceled, this,
          &FileCommands::CancelOpen);
  progress_->show();
}

void FileCommands::EndOpen() {
  opening_.reset();
  progressDelay_.stop();
  if (progress_) {
    // Disconnected first, so nothing the dialog emits from now on reaches CancelOpen again.
    progress_->disconnect(this);
    progress_->hide();
    // Deleted later, because EndOpen can run inside the dialog's own canceled signal.
    progress_->deleteLater();
    progress_ = nullptr;
  }
}

void FileCommands::SaveResultTo(const QString& path) {
  lastFolder_ = QFileInfo(path).absolutePath();
  // The text is taken on the window thread; the worker gets its own copy.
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
          // A short write counts as failure; commit renames the finished file over the target.
          ok = file.write(bytes) == bytes.size();
          ok = ok && file.commit();
        }
        const QString message =
            ok ? QStringLiteral("已保存到“%1”（UTF-8 编码）").arg(name)
               : QStringLiteral("无法保存到“%1”：%2。原有文件未改动。")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        // The message is built before cancelWriting, so it reports the error that caused the
        // failure.
        if (!ok) file.cancelWriting();
        return std::pair{ok, message};
      },
      [this](const std::pair<bool, QString>& saved) {
        Report(saved.first, saved.second);
        emit SaveFinished(saved.first, saved.second);
      });
}

void FileCommands::Report(bool ok, const QString& message) {
  // Success gives a timed status message. Failure gives a warning box opened without blocking,
  // which deletes itself when closed.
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
      // A drop goes through OpenFile like any other open, superseding one in progress.
      OpenFile(path);
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

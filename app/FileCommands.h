// Text files in and out of the window: opening a file into the input box
// (UTF-8 with or without mark, UTF-16 with mark, GB18030 otherwise) and
// saving the result as UTF-8. Reading, decoding, encoding and writing run
// off the window's thread; the text goes into the input box in pieces and
// undoes as one step. A failed save leaves the file that was there intact.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class PasteEdit;
class QPlainTextEdit;
class QProgressDialog;
class QStatusBar;
class QWidget;

class FileCommands : public QObject {
  Q_OBJECT

 public:
  FileCommands(QWidget* window, PasteEdit* input, QPlainTextEdit* result,
               QStatusBar* status);
  ~FileCommands() override;

  // Asks for a file, then opens it / asks for a name, then saves there.
  void Open();
  void Save();
  void OpenFile(const QString& path);
  void SaveResultTo(const QString& path);
  // Stops an open still going; the input box stays as it was.
  void CancelOpen();
  bool IsOpening() const { return opening_ != nullptr; }

  // The file dialogs; tests put their own answer in place of them.
  std::function<QString()> askOpenPath;
  std::function<QString()> askSavePath;

  // Largest file opened; larger ones are refused with a message. Only
  // regular files open: devices and FIFOs are refused, as they may never
  // end or never begin.
  static constexpr qint64 kMaxOpenBytes = qint64{128} << 20;
  // An open that lasts longer shows its progress, with Cancel.
  static constexpr int kOpenProgressDelayMs = 500;
  // How long the transient status messages stay.
  static constexpr int kMessageMs = 8000;

 signals:
  // The file's text is in the input box (`ok`), or it was refused and the
  // input box left as it was.
  void OpenFinished(bool ok, const QString& message);
  void SaveFinished(bool ok, const QString& message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Report(bool ok, const QString& message);
  void ShowOpenProgress();
  void EndOpen();

  QWidget* window_;
  PasteEdit* input_;
  QPlainTextEdit* result_;
  QStatusBar* status_;
  QString lastFolder_;
  int openGeneration_ = 0;  // a later open supersedes an earlier one
  // Set to stop the open going on, if any.
  std::shared_ptr<std::atomic<bool>> opening_;
  QString openingName_;
  QTimer progressDelay_;
  QPointer<QProgressDialog> progress_;
};

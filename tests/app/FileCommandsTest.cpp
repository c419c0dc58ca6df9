// Opening text files into the input box and saving the result, on the real
// window.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>

#include "Background.h"
#include "FileCommands.h"
#include "Form1.h"
#include "FormHelpers.h"
#include "PasteEdit.h"

namespace {

// Each lookup goes through Control, which stops the whole test with qFatal when no child of that
// type has the name, so these helpers never return null.
QPlainTextEdit* Input(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo1");
}
QPlainTextEdit* Result(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo_Info");
}
FileCommands* Files(TForm1& form) {
  return Control<FileCommands>(form, "FileCommands");
}

// True only when the file opened and every byte was written, so a short write counts as a failed
// setup.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unopenable file reads as an empty array, which then compares unequal to any non-empty
// expected content.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens `path` as Ctrl+O does and waits for the outcome.
bool OpenThroughShortcut(TForm1& form, const QString& path) {
  // The hook stands in for the file dialog, so the shortcut runs with this path and no user input.
  Files(form)->askOpenPath = [path] { return path; };
  // The spy exists before the key press, so a signal emitted during keyClick itself is caught;
  // that is why isEmpty is checked before waiting.
  QSignalSpy done(Files(form), &FileCommands::OpenFinished);
  QTest::keyClick(form.windowHandle(), Qt::Key_O, Qt::ControlModifier);
  // The && stops before front() when no signal came within ten seconds, so an empty spy is never
  // indexed and a timeout reads as false.
  return (!done.isEmpty() || done.wait(10000)) && done.front().front().toBool();
}

// Same pattern as the open helper, driven by Ctrl+S and SaveFinished.
bool SaveThroughShortcut(TForm1& form, const QString& path) {
  Files(form)->askSavePath = [path] { return path; };
  QSignalSpy done(Files(form), &FileCommands::SaveFinished);
  QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  return (!done.isEmpty() || done.wait(10000)) && done.front().front().toBool();
}

// Found by object name; null when no such box exists, which the tests check before using it.
QMessageBox* Message(TForm1& form) {
  return form.findChild<QMessageBox*>(QStringLiteral("FileMessage"));
}

// The text has one CRLF and one bare LF line ending and ends with a character outside the BMP, so
// each encoding row also covers surrogate pairs and line-ending handling.
const QString kText =
    QStringLiteral("钓鱼岛是中国的领土\r\n神圣不可侵犯𬌗\n");

// Shortcuts reach only the active window.
bool ShowActive(TForm1& form) {
  // activateWindow is only a request; qWaitForWindowActive waits for the window to become active
  // and returns false if it times out.
  form.show();
  form.activateWindow();
  return QTest::qWaitForWindowActive(&form);
}

}  // namespace

// Each slot builds its own TForm1 and QTemporaryDir, so no window or file is shared between rows,
// and the directory is removed when it goes out of scope.
class FileCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void opensEachEncodingAndSaysWhich_data();
  void opensEachEncodingAndSaysWhich();
  void notTextLeavesTheInputAsItWas_data();
  void notTextLeavesTheInputAsItWas();
  void cutUtf8OpensAsUtf8AndSaysSo();
  void refusesWhatIsNotARegularFile_data();
  void refusesWhatIsNotARegularFile();
  void cancelLeavesTheInputAsItWas();
  void droppedFileOpens();
  void openUndoesInOneStep();
  void savesTheResultAsUtf8();
  void failedSaveKeepsTheOldFile_data();
  void failedSaveKeepsTheOldFile();
};

// Each row pairs the file bytes with the encoding name the status message must report; both UTF-16
// rows start with their byte order mark, while the GB18030 row has none.
void FileCommandsTest::opensEachEncodingAndSaysWhich_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("encoding");
  QStringEncoder utf16le(QStringConverter::Utf16LE);
  QStringEncoder utf16be(QStringConverter::Utf16BE);
  QStringEncoder gb18030("GB18030");
  // A Qt build without a GB18030 converter fails here instead of producing an empty row.
  QVERIFY(gb18030.isValid());
  QTest::newRow("UTF-8") << kText.toUtf8() << QStringLiteral("UTF-8");
  QTest::newRow("UTF-8 with mark")
      << QByteArray("\xEF\xBB\xBF") + kText.toUtf8()
      << QStringLiteral("UTF-8（带 BOM）");
  QTest::newRow("UTF-16 LE")
      << QByteArray("\xFF\xFE") + QByteArray(utf16le(kText))
      << QStringLiteral("UTF-16 LE");
  QTest::newRow("UTF-16 BE")
      << QByteArray("\xFE\xFF") + QByteArray(utf16be(kText))
      << QStringLiteral("UTF-16 BE");
  QTest::newRow("GB18030") << QByteArray(gb18030(kText))
                           << QStringLiteral("GB18030");
}

void FileCommandsTest::opensEachEncodingAndSaysWhich() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, encoding);
  QTemporaryDir dir;
  // A non-ASCII file name also exercises converting the path for the file system.
  const QString path = dir.filePath(QStringLiteral("输入.txt"));
  QVERIFY(WriteFile(path, bytes));
  TForm1 form;
  QVERIFY(ShowActive(form));
  auto* panel = Control<QLabel>(form, "StatusBar1Panel");
  // Captured before the open, so the final comparison shows the open only posts a passing message
  // and leaves the panel's text alone.
  const QString statusLine = panel->text();

  QVERIFY(OpenThroughShortcut(form, path));
  QString expected = kText;
  // The file's CRLF must arrive as LF in the input box; the lone LF stays as it is.
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QCOMPARE(MemoText(Input(form)), expected);
  // Said in passing; the status line itself stays as it was.
  const QString message =
      Control<QStatusBar>(form, "StatusBar1")->currentMessage();
  // For the GB18030 row, for example, the message must contain "（GB18030 编码）".
  QVERIFY2(message.contains(QStringLiteral("（%1 编码）").arg(encoding)),
           qPrintable(message));
  QCOMPARE(panel->text(), statusLine);
}

void FileCommandsTest::notTextLeavesTheInputAsItWas_data() {
  QTest::addColumn<QByteArray>("bytes");  // empty: no file at all
  QTest::addColumn<bool>("folder");
  // The explicit length 16 keeps the embedded zero bytes, which the C-string constructor would cut
  // off at the first NUL.
  QTest::newRow("image") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                         << false;
  QTest::newRow("bytes no encoding takes")
      << QByteArray("\xFF\xFF\xFF\x80\x81\xFE\x30") << false;
  // After the two-byte mark come three bytes, an odd count, so the last UTF-16 unit is incomplete.
  QTest::newRow("UTF-16 cut short")
      << QByteArray("\xFF\xFE\x2D\x4E\x0A") << false;
  // An empty array means no file is written; the folder row then swaps the path for the temporary
  // directory itself.
  QTest::newRow("missing") << QByteArray() << false;
  QTest::newRow("folder") << QByteArray() << true;
}

void FileCommandsTest::notTextLeavesTheInputAsItWas() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, folder);
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("data.bin"));
  if (!bytes.isEmpty()) QVERIFY(WriteFile(path, bytes));
  if (folder) path = dir.path();
  TForm1 form;
  QVERIFY(ShowActive(form));
  const QString before = MemoText(Input(form));

  QVERIFY(!OpenThroughShortcut(form, path));
  QCOMPARE(MemoText(Input(form)), before);
  QMessageBox* box = Message(form);
  QVERIFY(box);
  // For the folder row, fileName yields the directory's last path component, which the message
  // must still name.
  QVERIFY2(box->text().contains(QFileInfo(path).fileName()),
           qPrintable(box->text()));
  box->close();
}

void FileCommandsTest::cutUtf8OpensAsUtf8AndSaysSo() {
  // A UTF-8 file cut inside its last character, as head -c or an
  // interrupted download leaves it, once opened as GB18030 mojibake.
  const QString line = QStringLiteral("中国人民银行\n");
  // Three whole lines, then a partial line whose last character keeps only two of its three UTF-8
  // bytes.
  QByteArray bytes = line.repeated(3).toUtf8();
  bytes += QStringLiteral("中国人民银").toUtf8() + QByteArray("\xE8\xA1");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("截断.txt"));
  QVERIFY(WriteFile(path, bytes));
  TForm1 form;
  QVERIFY(ShowActive(form));
  QVERIFY(OpenThroughShortcut(form, path));
  // The complete lines come through unchanged and the two stray bytes become a single U+FFFD
  // replacement character.
  QCOMPARE(MemoText(Input(form)),
           line.repeated(3) + QStringLiteral("中国人民银\uFFFD"));
  const QString message =
      Control<QStatusBar>(form, "StatusBar1")->currentMessage();
  QVERIFY2(message.contains(QStringLiteral("（UTF-8 编码）")) &&
               message.contains(QStringLiteral("截断")),
           qPrintable(message));
}

void FileCommandsTest::refusesWhatIsNotARegularFile_data() {
  // Outside Unix no rows are added, so the test has no data to run.
  QTest::addColumn<QString>("kind");
#ifdef Q_OS_UNIX
  // /dev/zero never ends: reading it grew the window to gigabytes.
  QTest::newRow("endless device") << QStringLiteral("/dev/zero");
  // A FIFO with no writer never begins: the open hung, kept the process
  // from quitting and, twice over, froze the next save.
  QTest::newRow("FIFO without a writer") << QStringLiteral("fifo");
#endif
}

void FileCommandsTest::refusesWhatIsNotARegularFile() {
  QFETCH(QString, kind);
  QTemporaryDir dir;
  QString path = kind;
#ifdef Q_OS_UNIX
  if (kind == QLatin1String("fifo")) {
    path = dir.filePath(QStringLiteral("管道"));
    // mkfifo returns 0 on success; nothing ever opens the write end, so a reader would wait
    // indefinitely.
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  }
#endif
  TForm1 form;
  QVERIFY(ShowActive(form));
  const QString before = MemoText(Input(form));
  // Two attempts check that the first refusal leaves nothing behind that blocks the second.
  for (int time = 0; time < 2; ++time) {
    QVERIFY(!OpenThroughShortcut(form, path));
    QCOMPARE(MemoText(Input(form)), before);
    QMessageBox* box = Message(form);
    QVERIFY(box);
    QVERIFY2(box->text().contains(QStringLiteral("不是普通文件")),
             qPrintable(box->text()));
    // Deleting rather than closing guarantees that Message cannot find the first box again on the
    // second pass.
    delete box;
    // The message box may have taken focus, and shortcuts reach only the active window.
    QVERIFY(ShowActive(form));
  }
  // Nothing is left reading: other file work and quitting are free.
  QVERIFY(BackgroundPool()->waitForDone(5000));
  Result(form)->setPlainText(QStringLiteral("(zhōng)\n中"));
  QVERIFY(SaveThroughShortcut(form, dir.filePath(QStringLiteral("结果.txt"))));
}

void FileCommandsTest::cancelLeavesTheInputAsItWas() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("长.txt"));
  QVERIFY(WriteFile(path, QStringLiteral("中国\n").repeated(1000).toUtf8()));
  TForm1 form;
  QVERIFY(ShowActive(form));
  const QString before = MemoText(Input(form));
  // Every worker held, so that the open lasts until it is cancelled; the
  // window still paints its progress meanwhile.
  QThreadPool* pool = BackgroundPool();
  // The semaphore starts at zero, so each task blocks in acquire until release(workers); with
  // every thread occupied, the open's own background work stays queued.
  QSemaphore release;
  const int workers = pool->maxThreadCount();
  for (int i = 0; i < workers; ++i)
    pool->start([&release] { release.acquire(); });

  QSignalSpy done(Files(form), &FileCommands::OpenFinished);
  Files(form)->OpenFile(path);
  QProgressDialog* progress = nullptr;
  // QTRY_VERIFY keeps the event loop turning while it polls, so the progress dialog can appear
  // late.
  QTRY_VERIFY((progress = form.findChild<QProgressDialog*>(
                   QStringLiteral("OpenProgress"))) &&
              progress->isVisible());
  auto* cancel = progress->findChild<QPushButton*>();
  QVERIFY(cancel);
  QCOMPARE(cancel->text(), QStringLiteral("取消"));
  cancel->click();
  // Cancelling must report failure at once, while the workers are still held and the read has not
  // run.
  QCOMPARE(done.size(), 1);
  QCOMPARE(done.front().front().toBool(), false);
  QVERIFY(!Files(form)->IsOpening());

  release.release(workers);
  QVERIFY(pool->waitForDone(5000));
  // After the queued read finally runs, the short wait lets any late signal arrive; the count must
  // still be one and the input unchanged.
  QTest::qWait(50);
  QCOMPARE(done.size(), 1);
  QCOMPARE(MemoText(Input(form)), before);
  QVERIFY(Control<QStatusBar>(form, "StatusBar1")
              ->currentMessage()
              .contains(QStringLiteral("已取消")));
}

void FileCommandsTest::droppedFileOpens() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("拖放.txt"));
  // No byte order mark, and the bytes are not valid UTF-8, so only the GB18030 reading applies.
  QVERIFY(WriteFile(path, QByteArray("\xD6\xD0\xB9\xFA")));  // GB18030
  TForm1 form;
  QVERIFY(ShowActive(form));
  QWidget* viewport = Input(form)->viewport();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  const QPoint at = viewport->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  // An unaccepted drag-enter would keep the drop from being delivered in a real session.
  QVERIFY(enter.isAccepted());
  QSignalSpy done(Files(form), &FileCommands::OpenFinished);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  QVERIFY(!done.isEmpty() || done.wait(10000));
  // The text of the file, not its name or address.
  QCOMPARE(MemoText(Input(form)), QStringLiteral("中国"));
}

void FileCommandsTest::openUndoesInOneStep() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.txt"));
  // Larger than one paste piece, so that it goes in over several turns.
  QString big;
  while (big.size() < 3 * 65536) big += QStringLiteral("中国的和了行长为重\n");
  QVERIFY(WriteFile(path, big.toUtf8()));
  TForm1 form;
  QVERIFY(ShowActive(form));
  const QString before = MemoText(Input(form));
  QVERIFY(OpenThroughShortcut(form, path));
  auto* input = Control<PasteEdit>(form, "Memo1");
  // OpenFinished can arrive before the paste into the box completes, so this waits until PasteEdit
  // reports no paste in progress.
  QTRY_VERIFY(!input->IsPasting());
  QCOMPARE(MemoText(Input(form)), big);
  // One undo must remove the whole text even though it was inserted in several pieces.
  Input(form)->undo();
  QCOMPARE(MemoText(Input(form)), before);
}

void FileCommandsTest::savesTheResultAsUtf8() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("结果.txt"));
  // Longer than the new content, so any old bytes left past the end would show up if the file were
  // not truncated.
  QVERIFY(WriteFile(path, "old contents, longer than what replaces them"));
  TForm1 form;
  QVERIFY(ShowActive(form));
  Result(form)->setPlainText(QStringLiteral("(zhōng)\n中\n𬌗"));
  QVERIFY(SaveThroughShortcut(form, path));
  QByteArray expected = QStringLiteral("(zhōng)\n中\n𬌗").toUtf8();
#ifdef Q_OS_WIN
  // On Windows the saved file is expected to use CRLF line endings.
  expected.replace("\n", "\r\n");
#endif
  QCOMPARE(ReadFile(path), expected);
  QVERIFY(Control<QStatusBar>(form, "StatusBar1")
              ->currentMessage()
              .contains(QStringLiteral("结果.txt")));
  // Nothing left beside it.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

void FileCommandsTest::failedSaveKeepsTheOldFile_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("folder missing") << QStringLiteral("missing");
  QTest::newRow("folder in the way") << QStringLiteral("folder");
#ifdef Q_OS_UNIX
  // Even as root, a write past the file size limit fails.
  QTest::newRow("write fails midway") << QStringLiteral("limit");
#endif
}

void FileCommandsTest::failedSaveKeepsTheOldFile() {
  QFETCH(QString, how);
  QTemporaryDir dir;
  const QByteArray old = "the old file, which must survive";
  QString path = dir.filePath(QStringLiteral("结果.txt"));
  QVERIFY(WriteFile(path, old));
  if (how == QLatin1String("missing"))
    path = dir.filePath(QStringLiteral("no such folder/结果.txt"));
  if (how == QLatin1String("folder")) {
    // A directory now occupies the target name.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken.txt")));
    path = dir.filePath(QStringLiteral("taken.txt"));
  }
  TForm1 form;
  QVERIFY(ShowActive(form));
  // 100000 characters make 300000 bytes of UTF-8, far beyond the 4096-byte limit used by the limit
  // row.
  Result(form)->setPlainText(QString(100000, QChar(u'中')));

  bool saved = false;
  if (how == QLatin1String("limit")) {
#ifdef Q_OS_UNIX
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // Only the soft limit is lowered, and the saved limits are restored right after the save so
    // later rows are unaffected.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    saved = SaveThroughShortcut(form, path);
    setrlimit(RLIMIT_FSIZE, &before);
#endif
  } else {
    saved = SaveThroughShortcut(form, path);
  }
  QVERIFY(!saved);
  // Read by its original name, since path may point to a different location in the first two rows.
  QCOMPARE(ReadFile(dir.filePath(QStringLiteral("结果.txt"))), old);
  QMessageBox* box = Message(form);
  QVERIFY(box);
  QVERIFY2(box->text().contains(QStringLiteral("原有文件未改动")),
           qPrintable(box->text()));
  box->close();
  // No temporary file left behind.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
           QStringList{QStringLiteral("结果.txt")});
}

QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"

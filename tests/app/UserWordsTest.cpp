// The user's word list in the window: the default list's place agrees with
// the command line's, "记住这个读音…" from the reading menu, the word-list
// dialog, and a list another program changes meanwhile.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include "Form1.h"
#include "FormHelpers.h"
#include "ReadingPicker.h"
#include "ResultBox.h"
#include "UserWordActions.h"
#include "UserWordDialogs.h"
#include "UserWordStore.h"
#include "choice/UserWordsPath.h"

namespace {

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

void SetMode(TForm1& form, lanterwick::ReadingMode m) {
  auto* mode = Control<QComboBox>(form, "ComboBox_Mode");
  mode->setCurrentIndex(mode->findData(static_cast<int>(m)));
}

// "记住这个读音…" in the reading menu of the group opening at `open`.
QAction* RememberAction(TForm1& form, int open) {
  form.findChild<ResultBox*>()->Picker()->ShowMenu(
      open + 1, form.mapToGlobal(QPoint(10, 10)));
  auto* menu = form.findChild<QMenu*>(QStringLiteral("ResultMenu"));
  return menu ? menu->findChild<QAction*>(QStringLiteral("RememberReading"))
              : nullptr;
}

}  // namespace

class UserWordsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // The window's files go under a home of the test's own.
    qputenv("HOME", home_.path().toLocal8Bit());
    QApplication::setOrganizationName(
        QString::fromLatin1(lanterwick::kOrganizationName));
    QApplication::setApplicationName(
        QString::fromLatin1(lanterwick::kApplicationName));
  }

  // Both programs must read one file: the command line works out the place
  // Qt gives the window without Qt.
  void PathsAgree() {
    QStandardPaths::setTestModeEnabled(false);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    for (const QByteArray& dataHome :
         {home_.path().toLocal8Bit() + "/data", QByteArray(),
          QByteArray("relative/data")}) {
      if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
      else
        qputenv("XDG_DATA_HOME", dataHome);
      QCOMPARE(QString::fromStdString(lanterwick::DefaultUserWordsPath()),
               UserWordStore::DefaultPath());
    }
    if (saved.isNull())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", saved);
    QStandardPaths::setTestModeEnabled(true);
  }

  // "记住这个读音…": the word around the group, its readings as shown, an
  // extent the user widens; OK writes the entry, settles the group, and the
  // next "查询" reads the word so.
  void RememberFromTheMenu() {
    QFile::remove(UserWordStore::DefaultPath());
    TForm1 form;
    form.show();
    SetMode(form, lanterwick::ReadingMode::kBest);
    auto* input = Control<QPlainTextEdit>(form, "Memo1");
    auto* result = Control<QPlainTextEdit>(form, "Memo_Info");
    input->setPlainText(QStringLiteral("我去银行取钱"));
    QSignalSpy done(&form, &TForm1::AnnotationFinished);
    const auto search = [&] {
      form.Button_SearchClick();
      return done.wait(10000);
    };
    const auto firstLine = [&] {
      return result->document()->firstBlock().text();
    };
    QVERIFY(search());
    QCOMPARE(firstLine(), QStringLiteral("(wǒ)(qù)(yín)(háng)(qǔ)(qián)"));

    QAction* remember =
        RememberAction(form, static_cast<int>(firstLine().indexOf(u"(háng)")));
    QVERIFY(remember);
    QString word, readings, problem;
    QStringList extents;
    bool stayedOpen = false;
    QTimer::singleShot(0, this, [&] {
      auto* dialog =
          qobject_cast<RememberWordDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* extent = dialog->findChild<QComboBox*>(QStringLiteral("Extent"));
      auto* readingsEdit =
          dialog->findChild<QLineEdit*>(QStringLiteral("Readings"));
      word = dialog->findChild<QLineEdit*>(QStringLiteral("Word"))->text();
      readings = readingsEdit->text();
      for (int k = 0; k < extent->count(); ++k) extents << extent->itemText(k);
      // A wrong reading is refused with the reason, and the dialog stays.
      readingsEdit->setText(QStringLiteral("yin xing"));
      dialog->accept();
      stayedOpen = dialog->isVisible();
      problem = dialog->findChild<QLabel*>(QStringLiteral("Problem"))->text();
      readingsEdit->setText(QStringLiteral("yin2 xing2"));
      dialog->grab().save(QDir::temp().filePath(
          QStringLiteral("lanterwick-user-words-remember.png")));
      dialog->accept();
      if (dialog->isVisible()) dialog->reject();
    });
    remember->trigger();
    // The word the line is cut into, read as the result shows it; the
    // extent can take more or fewer characters.
    QCOMPARE(word, QStringLiteral("银行"));
    QCOMPARE(readings, QStringLiteral("yín háng"));
    QVERIFY(extents.contains(QStringLiteral("行")));
    QVERIFY(extents.contains(QStringLiteral("银行取")));
    QVERIFY(stayedOpen);
    QVERIFY2(problem.contains(QStringLiteral("没有声调")), qPrintable(problem));
    QCOMPARE(ReadFile(UserWordStore::DefaultPath()),
             QByteArray("银行\tyín xíng\n"));
    QCOMPARE(firstLine(), QStringLiteral("(wǒ)(qù)(yín)(xíng)(qǔ)(qián)"));
    QVERIFY(search());
    QCOMPARE(firstLine(), QStringLiteral("(wǒ)(qù)(yín)(xíng)(qǔ)(qián)"));
    // Another program's change shows in the next "查询", no restart needed.
    WriteFile(UserWordStore::DefaultPath(), QByteArray("银行\tyín héng\n"));
    QVERIFY(search());
    QCOMPARE(firstLine(), QStringLiteral("(wǒ)(qù)(yín)(héng)(qǔ)(qián)"));
  }

  // OK settles every group of the word the entry names in that line, in
  // one undo step; also in a line long enough to be cut into blocks, with
  // the word far along it.
  void RememberSettlesTheWholeWord() {
    struct Case {
      const char* name;
      int repeats;  // of the sentence in one line
      int at;       // the sentence whose 长 is clicked
    };
    const Case cases[] = {{"a short line", 1, 0},
                          {"a line of several blocks", 2000, 1500}};
    const QString sentence = QStringLiteral("他长大了");
    const QString group = QStringLiteral("(tā)(zhǎng,cháng)(dà,dài)(le,liǎo)");
    const QString settled = QStringLiteral("(tā)(cháng)(dài)(le,liǎo)");
    for (const Case& c : cases) {
      QFile::remove(UserWordStore::DefaultPath());
      TForm1 form;
      form.show();
      SetMode(form, lanterwick::ReadingMode::kAll);
      Control<QPlainTextEdit>(form, "Memo1")
          ->setPlainText(sentence.repeated(c.repeats));
      auto* result = Control<QPlainTextEdit>(form, "Memo_Info");
      QSignalSpy done(&form, &TForm1::AnnotationFinished);
      form.Button_SearchClick();
      QVERIFY2(done.wait(20000), c.name);
      const QString before = MemoText(result);
      const qsizetype line = before.indexOf(QLatin1Char('\n'));
      QCOMPARE(before.left(line), group.repeated(c.repeats));
      // The document position of the chosen 长's group: past a block break
      // for each block before it.
      const int offset = static_cast<int>(group.size() * c.at + 4);
      const QTextBlock block = result->document()->findBlockByNumber(0);
      int open = -1;
      for (QTextBlock b = block; b.isValid(); b = b.next()) {
        const int from = b.position() - b.blockNumber();
        if (offset >= from && offset < from + b.length() - 1) {
          open = b.position() + (offset - from);
          break;
        }
      }
      QVERIFY(open >= 0);
      QVERIFY2(c.repeats == 1 || result->document()->findBlock(open) != block,
               c.name);
      QAction* remember = RememberAction(form, open);
      QVERIFY(remember);
      QString word;
      QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<RememberWordDialog*>(
            QApplication::activeModalWidget());
        if (!dialog) return;
        auto* extent = dialog->findChild<QComboBox*>(QStringLiteral("Extent"));
        extent->setCurrentIndex(extent->findText(QStringLiteral("长大")));
        word = dialog->findChild<QLineEdit*>(QStringLiteral("Word"))->text();
        dialog->findChild<QLineEdit*>(QStringLiteral("Readings"))
            ->setText(QStringLiteral("cháng dài"));
        dialog->accept();
        if (dialog->isVisible()) dialog->reject();
      });
      remember->trigger();
      QCOMPARE(word, QStringLiteral("长大"));
      QCOMPARE(ReadFile(UserWordStore::DefaultPath()),
               QByteArray("长大\tcháng dài\n"));
      QString want = group.repeated(c.repeats);
      want.replace(group.size() * c.at, group.size(), settled);
      const QString after = MemoText(result);
      QCOMPARE(after.left(after.indexOf(QLatin1Char('\n'))), want);
      // One undo takes the whole word back.
      result->undo();
      QCOMPARE(MemoText(result), before);
    }
    QFile::remove(UserWordStore::DefaultPath());
  }

  // A "查询" that reads a list it cannot wholly use says so in the status
  // line, in passing, and runs with what it could read.
  void SearchSaysWhatTheListLacks() {
    const QString path = UserWordStore::DefaultPath();
    enum Place { kFile, kFolder, kPipe };  // what stands at the list's place
    struct Case {
      const char* name;
      Place place;
      QByteArray list;  // a file's bytes
      QString message;  // what the status line says; empty: nothing
      QString line;     // the first readings line
    };
    const Case cases[] = {
        {"a good list", kFile, QByteArray("银行\tyín xíng\n"), QString(),
         QStringLiteral("(wǒ)(qù)(yín)(xíng)")},
        {"bad lines skipped, the good one used", kFile,
         QByteArray("# mine\n银行\tyin2\n银行\tyín xíng\n钱\tqian\n"),
         QStringLiteral("词表有 2 行有误，已跳过（第 2 行起）；详见“我的词表…”"
                        "（Ctrl+Shift+W）"),
         QStringLiteral("(wǒ)(qù)(yín)(xíng)")},
        {"a folder where the list goes: the words last read stay", kFolder,
         QByteArray(),
         QStringLiteral(
             "词表 words.txt 未能读取：是文件夹，不是词表；详见“我的词"
             "表…”（Ctrl+Shift+W）"),
         QStringLiteral("(wǒ)(qù)(yín)(xíng)")},
        {"a pipe where the list goes: not waited on", kPipe, QByteArray(),
         QStringLiteral(
             "词表 words.txt 未能读取：不是普通文件，不是词表；详见“我的词"
             "表…”（Ctrl+Shift+W）"),
         QStringLiteral("(wǒ)(qù)(yín)(xíng)")},
        {"too large to be a list", kFile,
         QByteArray("银行\tyín héng\n") +
             QByteArray(static_cast<qsizetype>(lanterwick::kUserWordsMaxBytes),
                        '#'),
         QStringLiteral(
             "词表未采用：超过 16 MB，不是词表，未读取；详见“我的词表…”"
             "（Ctrl+Shift+W）"),
         QStringLiteral("(wǒ)(qù)(yín)(háng)")},
    };
    TForm1 form;
    form.show();
    SetMode(form, lanterwick::ReadingMode::kBest);
    Control<QPlainTextEdit>(form, "Memo1")
        ->setPlainText(QStringLiteral("我去银行"));
    auto* result = Control<QPlainTextEdit>(form, "Memo_Info");
    auto* status = Control<QStatusBar>(form, "StatusBar1");
    QSignalSpy done(&form, &TForm1::AnnotationFinished);
    for (const Case& c : cases) {
      QDir(path).removeRecursively();
      QFile::remove(path);
      if (c.place == kFolder)
        QVERIFY(QDir().mkpath(path));
      else if (c.place == kPipe)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
      else
        WriteFile(path, c.list);
      status->clearMessage();
      form.Button_SearchClick();
      QVERIFY2(done.wait(10000), c.name);
      QCOMPARE(status->currentMessage(), c.message);
      QCOMPARE(result->document()->firstBlock().text(), c.line);
      QFile::remove(path);
      if (c.message.contains(QStringLiteral("已跳过"))) {
        form.grab().save(QDir::temp().filePath(
            QStringLiteral("lanterwick-user-words-status.png")));
      }
    }
    QDir(path).removeRecursively();
  }

  // The list dialog writes each change at once, on top of the file as it
  // is then: a line another program added meanwhile stays.
  void ListDialogKeepsOtherProgramsLines() {
    const QString path = QDir(home_.path()).filePath("list/words.txt");
    WriteFile(path, QByteArray("# mine\n银行\tyín háng\n"));
    UserWordStore store(lanterwick::CarriedTable(), path);
    UserWordsDialog dialog(nullptr, store);
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("Entries"));
    QCOMPARE(table->rowCount(), 1);
    WriteFile(path, QByteArray("# mine\n银行\tyín háng\n单\tshàn\n"));
    const lanterwick::UserWordEdit edit{U"曾国藩", {}};
    QString error;
    auto parsed = ParseEntry(QStringLiteral("曾国藩"),
                             QStringLiteral("zēng guó fān"), &error);
    QVERIFY(parsed);
    const lanterwick::UserWordEdit add{parsed->word, parsed->readings};
    QVERIFY(store.Apply({&add, 1}, &error));
    QCOMPARE(ReadFile(path),
             QByteArray("# mine\n银行\tyín háng\n单\tshàn\n曾国藩\tzēng guó "
                        "fān\n"));
    QVERIFY(store.Apply({&edit, 1}, &error));
    QCOMPARE(ReadFile(path), QByteArray("# mine\n银行\tyín háng\n单\tshàn\n"));
    // A list that cannot be written says so; the file stays as it was.
    UserWordStore blocked(lanterwick::CarriedTable(),
                          QDir(home_.path()).filePath("list"));
    QVERIFY(!blocked.Apply({&add, 1}, &error));
    QVERIFY(!error.isEmpty());

    // Search narrows the rows; the screenshot shows the dialog.
    WriteFile(path, QByteArray("# mine\n银行\tyín háng\n单\tshàn\n曾国藩\tzēng "
                               "guó fān\n"));
    UserWordsDialog shown(nullptr, store);
    shown.show();
    auto* rows = shown.findChild<QTableWidget*>(QStringLiteral("Entries"));
    QCOMPARE(rows->rowCount(), 3);
    shown.findChild<QLineEdit*>(QStringLiteral("Search"))
        ->setText(QStringLiteral("shàn"));
    int visible = 0;
    for (int r = 0; r < rows->rowCount(); ++r) visible += !rows->isRowHidden(r);
    QCOMPARE(visible, 1);
    shown.findChild<QLineEdit*>(QStringLiteral("Search"))->clear();
    shown.grab().save(QDir::temp().filePath(
        QStringLiteral("lanterwick-user-words-list.png")));
  }

 private:
  QTemporaryDir home_;
};

QTEST_MAIN(UserWordsTest)
#include "UserWordsTest.moc"

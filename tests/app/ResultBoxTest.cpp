// The result box's one owner on the real window: saving only a whole
// result, the marks of unsure groups under undo and redo, which group the
// keyboard's menu belongs to, picks made during a run, and F3 over a long
// result.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "FileCommands.h"
#include "Form1.h"
#include "FormHelpers.h"
#include "PasteEdit.h"
#include "ReadingPicker.h"
#include "ResultBox.h"
#include "ResultCleanUp.h"
#include "UnsettledHighlighter.h"

namespace {

QPlainTextEdit* Result(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo_Info");
}

ResultBox* Box(TForm1& form) { return form.findChild<ResultBox*>(); }

bool ShowActive(TForm1& form) {
  form.show();
  form.activateWindow();
  return QTest::qWaitForWindowActive(&form);
}

void StartRun(TForm1& form, const QString& input) {
  Control<QPlainTextEdit>(form, "Memo1")->setPlainText(input);
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
}

bool Annotate(TForm1& form, const QString& input) {
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  StartRun(form, input);
  return finished.wait(60000);
}

// Input whose run lasts long enough to act during it.
QString LongInput() {
  return QStringLiteral("银行行长说中国人\n").repeated(50000);
}

[[nodiscard]] auto InBestMode(TForm1& form) {
  auto* mode = Control<QComboBox>(form, "ComboBox_Mode");
  mode->setCurrentIndex(2);
  return qScopeGuard([mode] { mode->setCurrentIndex(0); });
}

QMessageBox* Message(TForm1& form) {
  return form.findChild<QMessageBox*>(QStringLiteral("FileMessage"));
}

}  // namespace

class ResultBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void saveWhileTheResultIsWrittenSavesNothingAndSaysWhy_data();
  void saveWhileTheResultIsWrittenSavesNothingAndSaysWhy();
  void marksFollowUndoAndRedo_data();
  void marksFollowUndoAndRedo();
  void keyboardMenuBelongsToTheGroupItTouches_data();
  void keyboardMenuBelongsToTheGroupItTouches();
  void editsDuringARunUndoAfterIt_data();
  void editsDuringARunUndoAfterIt();
  void ampersandInAReadingIsShownAsItIs();
  void searchGoesOnOverSeveralTurns();
};

// Ctrl+S while the result was still arriving used to save the part that
// had arrived and report it saved.
void ResultBoxTest::saveWhileTheResultIsWrittenSavesNothingAndSaysWhy_data() {
  QTest::addColumn<bool>("duringRun");
  QTest::addColumn<QString>("why");
  QTest::newRow("a run") << true << QStringLiteral("查询尚未完成");
  QTest::newRow("a clean-up") << false << QStringLiteral("结果正在写入");
}

void ResultBoxTest::saveWhileTheResultIsWrittenSavesNothingAndSaysWhy() {
  QFETCH(bool, duringRun);
  QFETCH(QString, why);
  TForm1 form;
  QVERIFY(ShowActive(form));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.txt"));
  auto* files = form.findChild<FileCommands*>();
  int asked = 0;
  files->askSavePath = [&] {
    ++asked;
    return path;
  };
  QSignalSpy saved(files, &FileCommands::SaveFinished);
  QSignalSpy cleaned(&form, &TForm1::CleanUpFinished);
  if (duringRun) {
    StartRun(form, LongInput());
    QTRY_VERIFY(Result(form)->document()->characterCount() > 1000);
    QVERIFY(form.IsAnnotating());
  } else {
    SetMemoText(Result(form), QStringLiteral("(zhōng,zhòng)(guó)\n中国\n")
                                  .repeated(ResultCleanUp::kInlineUnits / 10));
    QTest::mouseClick(Control<QPushButton>(form, "Button3"), Qt::LeftButton);
    QVERIFY(Box(form)->IsHeld());
  }
  QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  QVERIFY(Message(form));
  QVERIFY(Message(form)->text().startsWith(why));
  QCOMPARE(asked, 0);
  Message(form)->close();
  QTest::qWait(50);
  QVERIFY(!QFile::exists(path));
  QVERIFY(saved.isEmpty());

  // Once complete, it is saved whole.
  if (duringRun)
    QVERIFY(QSignalSpy(&form, &TForm1::AnnotationFinished).wait(120000));
  else
    QTRY_COMPARE_WITH_TIMEOUT(cleaned.count(), 1, 60000);
  QTRY_VERIFY(!Message(form));
  Control<QAction>(form, "SaveResult")->trigger();
  QVERIFY(saved.wait(60000));
  QVERIFY(saved.front().front().toBool());
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QVERIFY(QString::fromUtf8(file.readAll()) == MemoText(Result(form)));
}

// The marks of groups the default alone decided used to be lost by undo:
// after 清理括号 and Ctrl+Z, or a pick and Ctrl+Z, F3 no longer found them.
void ResultBoxTest::marksFollowUndoAndRedo_data() {
  QTest::addColumn<bool>("cleanUp");
  QTest::addColumn<std::vector<int>>("afterEdit");
  QTest::newRow("remove parentheses") << true << std::vector<int>{};
  QTest::newRow("pick a reading") << false << std::vector<int>{4};
}

void ResultBoxTest::marksFollowUndoAndRedo() {
  QFETCH(bool, cleanUp);
  QFETCH(std::vector<int>, afterEdit);
  TForm1 form;
  QVERIFY(ShowActive(form));
  const auto best = InBestMode(form);
  QPlainTextEdit* memo = Result(form);
  ResultBox* box = Box(form);
  QVERIFY(Annotate(form, QStringLiteral("丌丂\n银行")));
  const QString annotated = MemoText(memo);
  const std::vector<int> marks = box->MarkedGroups();
  QCOMPARE(marks, (std::vector<int>{0, 4}));

  if (cleanUp) {
    QTest::mouseClick(Control<QPushButton>(form, "Button3"), Qt::LeftButton);
  } else {
    // 丌 read otherwise than the default.
    box->Picker()->ShowMenu(2, form.mapToGlobal(QPoint(100, 300)));
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    QVERIFY(ReadingEntries(menu).size() >= 2);
    menu->actions().at(1)->trigger();
    CloseMenu(menu);
  }
  const QString edited = MemoText(memo);
  QVERIFY(edited != annotated);
  QCOMPARE(box->MarkedGroups(), afterEdit);

  memo->undo();
  QCOMPARE(MemoText(memo), annotated);
  QCOMPARE(box->MarkedGroups(), marks);
  // F3 finds them again.
  memo->moveCursor(QTextCursor::Start);
  QTest::keyClick(form.windowHandle(), Qt::Key_F3);
  QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("(jī)"));

  memo->redo();
  QCOMPARE(MemoText(memo), edited);
  QCOMPARE(box->MarkedGroups(), afterEdit);
}

// Shift+F10 right after F3 used to open the menu of the group after the
// selected one, as the caret stands at the end of the selection.
void ResultBoxTest::keyboardMenuBelongsToTheGroupItTouches_data() {
  QTest::addColumn<int>("anchor");  // -1: F3 from the start makes it
  QTest::addColumn<int>("caret");
  QTest::addColumn<QStringList>("readings");
  // "(zhǎng,cháng)(shuō,shuì)\n长说\n": ")(" at 12 and 13.
  const QStringList first = {QStringLiteral("zhǎng"), QStringLiteral("cháng")};
  const QStringList second = {QStringLiteral("shuō"), QStringLiteral("shuì")};
  QTest::newRow("selected by F3") << -1 << 0 << first;
  QTest::newRow("selected by hand") << 13 << 24 << second;
  QTest::newRow("caret between ) and (: the group on its left")
      << 13 << 13 << first;
  QTest::newRow("caret after (: the group it opens") << 14 << 14 << second;
  QTest::newRow("caret at the line's start: the group on its right")
      << 0 << 0 << first;
  QTest::newRow("caret at the line's end") << 24 << 24 << second;
}

void ResultBoxTest::keyboardMenuBelongsToTheGroupItTouches() {
  QFETCH(int, anchor);
  QFETCH(int, caret);
  QFETCH(QStringList, readings);
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("(zhǎng,cháng)(shuō,shuì)\n长说\n"));
  memo->setFocus();
  if (anchor < 0) {
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClick(form.windowHandle(), Qt::Key_F3);
    QCOMPARE(memo->textCursor().selectedText(),
             QStringLiteral("(zhǎng,cháng)"));
  } else {
    QTextCursor cursor(memo->document());
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
  }
  QTest::keyClick(form.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QCOMPARE(ReadingEntries(menu), readings);
  // Choosing writes that group.
  menu->actions().at(1)->trigger();
  CloseMenu(menu);
  QVERIFY(MemoText(memo).contains(QStringLiteral("(") + readings.at(1) +
                                  QStringLiteral(")")));
}

// A reading picked (or a vowel written) while a run was going in used to
// be impossible to undo: undo is off while the run appends.
void ResultBoxTest::editsDuringARunUndoAfterIt_data() {
  QTest::addColumn<bool>("pick");
  QTest::addColumn<bool>("several");  // two groups picked at once
  QTest::newRow("a reading picked") << true << false;
  QTest::newRow("two groups picked at once") << true << true;
  QTest::newRow("a vowel from the palette") << false << false;
}

void ResultBoxTest::editsDuringARunUndoAfterIt() {
  QFETCH(bool, pick);
  QFETCH(bool, several);
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  const QString input = LongInput();
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  StartRun(form, input);
  QTRY_VERIFY(memo->document()->characterCount() > 1000);
  QVERIFY(form.IsAnnotating());
  const QString group = QStringLiteral("(xíng,háng,héng)");
  const int open = static_cast<int>(MemoText(memo).indexOf(group));
  QVERIFY(open > 0);
  QString expected = CoreAnnotation(input);
  if (several) {
    // This group and the next one like it, one step.
    const int next = static_cast<int>(MemoText(memo).indexOf(group, open + 1));
    QVERIFY(next > open);
    const QString contents = group.mid(1, group.size() - 2);
    QVERIFY(Box(form)->Picker()->Choose(
        {{open, contents, QStringLiteral("háng")},
         {next, contents, QStringLiteral("héng")}}));
    expected.replace(next, group.size(), QStringLiteral("(héng)"));
    expected.replace(open, group.size(), QStringLiteral("(háng)"));
  } else if (pick) {
    QVERIFY(Box(form)->Picker()->Choose(open, group.mid(1, group.size() - 2),
                                        QStringLiteral("háng")));
    expected.replace(open, group.size(), QStringLiteral("(háng)"));
  } else {
    QTextCursor cursor(memo->document());
    cursor.setPosition(open + 2);
    cursor.setPosition(open + 3, QTextCursor::KeepAnchor);  // "í"
    memo->setTextCursor(cursor);
    auto* palette = Control<QListWidget>(form, "ListBox1");
    palette->setCurrentRow(0);
    palette->currentItem()->setSelected(true);
    form.ListBox1DblClick();
    expected.replace(open + 2, 1, palette->currentItem()->text());
  }
  QVERIFY(finished.wait(120000));
  QVERIFY(MemoText(memo) == expected);
  QVERIFY(memo->document()->isUndoAvailable());
  memo->undo();
  QVERIFY(MemoText(memo) == CoreAnnotation(input));
  // The run's own output is no step of its own.
  QVERIFY(!memo->document()->isUndoAvailable());
  memo->redo();
  QVERIFY(MemoText(memo) == expected);
}

// A reading edited by hand to hold "&" used to show with the next letter
// underlined as a mnemonic.
void ResultBoxTest::ampersandInAReadingIsShownAsItIs() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("(a&b,c)\n中\n"));
  Box(form)->Picker()->ShowMenu(2, form.mapToGlobal(QPoint(100, 300)));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QCOMPARE(ReadingEntries(menu),
           (QStringList{QStringLiteral("a&&b"), QStringLiteral("c")}));
  QVERIFY(QKeySequence::mnemonic(ReadingEntries(menu).front()).isEmpty());
  menu->actions().front()->trigger();
  CloseMenu(menu);
  QCOMPARE(MemoText(memo), QStringLiteral("(a&b)\n中\n"));
}

// F3 on a long result goes on over several turns of the event loop (it
// used to hold the window for seconds when nothing was left); the search
// resumed finds what the search at once finds, around the wrap too.
void ResultBoxTest::searchGoesOnOverSeveralTurns() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  const QString settled = QStringLiteral("(zhōng)(guó)\n中国\n").repeated(3000);
  SetMemoText(memo, settled + QStringLiteral("(cháng,zhǎng)\n长\n") + settled);
  const int group = static_cast<int>(settled.size());
  UnsettledHighlighter* highlighter = Box(form)->Highlighter();
  for (const auto& [from, backward] :
       {std::pair{0, false}, std::pair{group + 5, false},
        std::pair{memo->document()->characterCount() - 1, true},
        std::pair{group - 1, true}}) {
    auto search = highlighter->StartSearch(from, backward);
    int turns = 1;
    while (!highlighter->Continue(search, 0)) ++turns;
    QVERIFY(turns > 100);
    QVERIFY(search.found);
    QCOMPARE(search.found->first, group);
    QVERIFY(search.found == highlighter->Find(from, backward));
  }

  // An edit meanwhile ends the search; nothing is selected after it.
  memo->moveCursor(QTextCursor::Start);
  QSignalSpy searched(Box(form), &ResultBox::SearchFinished);
  Box(form)->GoToUnsettled(false);
  if (Box(form)->IsSearching()) {
    QTextCursor(memo->document()).insertText(QStringLiteral("x"));
    QVERIFY(!Box(form)->IsSearching());
    QTest::qWait(50);
    QVERIFY(!memo->textCursor().hasSelection());
  } else {
    QCOMPARE(memo->textCursor().selectionStart(), group);
  }
}

QTEST_MAIN(ResultBoxTest)
#include "ResultBoxTest.moc"

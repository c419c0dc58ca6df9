// "查询": the whole input annotated into the result box, off the window's
// thread and inserted piece by piece; superseding, closing and touching up
// during a run.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "AnnotationRun.h"
#include "Form1.h"
#include "FormHelpers.h"
#include "PasteEdit.h"
#include "results/TouchUp.h"

namespace {

QPlainTextEdit* Input(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo1");
}
QPlainTextEdit* Result(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo_Info");
}

void ClickSearch(TForm1& form) {
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
}

bool WaitForResult(TForm1& form) {
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  return finished.count() > 0 || finished.wait(120000);
}

// Lines that cycle through common characters, polyphones and punctuation.
QString ChineseLines(qsizetype units) {
  const QString line = QStringLiteral(
      "中国的和了行长为重，还是“都”不得乐。𬌗分\n");
  QString text;
  text.reserve(units + line.size());
  while (text.size() < units) text += line;
  return text;
}

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT

 private slots:
  void sampleGivesFourLines();
  void inputCases_data();
  void inputCases();
  void runningTwiceGivesTheSameResult();
  void largeInputArrivesInPiecesAndComplete();
  void secondClickSupersedesTheFirst();
  void largeInputIsReadInPiecesAndHeldStill();
  void inputReplacedWhileBeingReadIsReadAnew();
  void inputEditedDuringRunDoesNotChangeIt();
  void toolsDuringRunLeaveTheRestIntact();
  void progressBarOnlyWhileALongRunLasts();
  void closingDuringRunClosesPromptly();
  void largePasteGoesInPiecesAndUndoesAsOne_data();
  void largePasteGoesInPiecesAndUndoesAsOne();
  void searchDuringPasteTakesTheWholePaste();
  void pasteIsOneEditForTheUser();
  void longLineIsShownInBlocks();
};

void SearchTest::sampleGivesFourLines() {
  TForm1 form;
  form.show();
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  const QString result = MemoText(Result(form));
  QCOMPARE(result, CoreAnnotation(MemoText(Input(form))));
  const QStringList lines = result.split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 5);  // four lines, each followed by a break
  QCOMPARE(lines[1], QStringLiteral("钓鱼岛是中国的领土和主权"));
  QCOMPARE(lines[3], QStringLiteral("神圣不可侵犯"));
  QCOMPARE(lines[4], QString());
  QCOMPARE(lines[0].count(QLatin1Char('(')), 12);
  QVERIFY(lines[0].startsWith(QStringLiteral("(diào)(yú)(dǎo)(shì)(")));
  QVERIFY(!lines[0].contains(QStringLiteral("()")));
  QCOMPARE(lines[2].count(QLatin1Char('(')), 6);
  QVERIFY(!form.IsAnnotating());
}

void SearchTest::inputCases_data() {
  QTest::addColumn<QString>("input");
  QTest::addColumn<QString>("expected");
  // The readings of 中 as carried; the rest are spelled out.
  const QString zhong =
      CoreAnnotation(QStringLiteral("中")).section(QLatin1Char('\n'), 0, 0);
  QTest::newRow("empty") << QString() << QString();
  QTest::newRow("final line break gives no extra pair")
      << QStringLiteral("中\n") << zhong + QStringLiteral("\n中\n");
  QTest::newRow("empty line in the middle")
      << QStringLiteral("中\n\n中")
      << zhong + QStringLiteral("\n中\n\n\n") + zhong +
             QStringLiteral("\n中\n");
  QTest::newRow("only an empty line")
      << QStringLiteral("\n") << QStringLiteral("\n\n");
  // One group for the pair, not two for its halves.
  QTest::newRow("beyond the BMP") << QStringLiteral("𬌗中")
                                  << CoreAnnotation(QStringLiteral("𬌗"))
                                             .section(QLatin1Char('\n'), 0, 0) +
                                         zhong + QStringLiteral("\n𬌗中\n");
  QTest::newRow("unknown units give empty groups")
      << QStringLiteral("a，") << QStringLiteral("()()\na，\n");
  QTest::newRow("no-break space is kept")
      << QStringLiteral("中\u00A0") << zhong + QStringLiteral("()\n中\u00A0\n");
}

void SearchTest::inputCases() {
  QFETCH(QString, input);
  QFETCH(QString, expected);
  TForm1 form;
  Input(form)->setPlainText(input);
  Result(form)->setPlainText(QStringLiteral("left over from before"));
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  QCOMPARE(MemoText(Result(form)), expected);
  QCOMPARE(expected, CoreAnnotation(input));
  // A pair from the BMP check: the readings line must hold one group.
  if (input.startsWith(QStringLiteral("𬌗")))
    QCOMPARE(expected.section(QLatin1Char('\n'), 0, 0).count(QLatin1Char('(')),
             2);
}

void SearchTest::runningTwiceGivesTheSameResult() {
  TForm1 form;
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  const QString once = MemoText(Result(form));
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  QCOMPARE(MemoText(Result(form)), once);
}

void SearchTest::largeInputArrivesInPiecesAndComplete() {
  TForm1 form;
  form.show();
  // Many core calls and pieces; one line longer than a piece, with pairs
  // that a careless cut would split.
  QString input = ChineseLines(5 * AnnotationRun::kInputStep);
  for (int i = 0; i < AnnotationRun::kPieceUnits; ++i)
    input += QStringLiteral("𬌗");
  input += QStringLiteral("\n");
  input += ChineseLines(3 * AnnotationRun::kInputStep);
  Input(form)->setPlainText(input);
  int turns = 0;
  QObject::connect(Result(form)->document(), &QTextDocument::contentsChange,
                   [&turns](int, int, int added) { turns += added > 0; });
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  const QString result = MemoText(Result(form));
  QCOMPARE(result.size(), CoreAnnotation(input).size());
  QVERIFY(result == CoreAnnotation(input));
  QVERIFY2(turns > 1, "the result must not arrive in one insertion");
  // The result is not recorded for undo, but later edits are.
  QVERIFY(!Result(form)->document()->isUndoAvailable());
  QVERIFY(Result(form)->document()->isUndoRedoEnabled());
}

void SearchTest::secondClickSupersedesTheFirst() {
  TForm1 form;
  form.show();
  const QString first = ChineseLines(400000);
  const QString second = QStringLiteral("和\n长\n");
  Input(form)->setPlainText(first);
  ClickSearch(form);
  // Let the first run put part of its output in place.
  QTRY_VERIFY(Result(form)->document()->characterCount() > 1000);
  QVERIFY(form.IsAnnotating());
  Input(form)->setPlainText(second);
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  // Let any output of the first run still under way arrive.
  QTest::qWait(200);
  QCOMPARE(MemoText(Result(form)), CoreAnnotation(second));
}

void SearchTest::largeInputIsReadInPiecesAndHeldStill() {
  TForm1 form;
  form.show();
  const QString text = ChineseLines(TForm1::kReadAtOnceUnits + 200000);
  Input(form)->setPlainText(text);
  ClickSearch(form);
  // Still reading: the input takes no typing until it has been read.
  QVERIFY(form.IsAnnotating());
  QVERIFY(Input(form)->isReadOnly());
  QTest::keyClicks(Input(form), QStringLiteral("xyz"));
  QVERIFY(WaitForResult(form));
  QVERIFY(!Input(form)->isReadOnly());
  QCOMPARE(MemoText(Input(form)), text);
  QCOMPARE(MemoText(Result(form)), CoreAnnotation(text));
}

void SearchTest::inputReplacedWhileBeingReadIsReadAnew() {
  TForm1 form;
  form.show();
  Input(form)->setPlainText(ChineseLines(TForm1::kReadAtOnceUnits * 4));
  ClickSearch(form);
  // Let part of the large input be read, then replace it under the reader.
  QCoreApplication::processEvents();
  QVERIFY(Input(form)->isReadOnly());
  const QString second = QStringLiteral("和\n\n长𬌗\n");
  Input(form)->setPlainText(second);
  QVERIFY(WaitForResult(form));
  QCOMPARE(MemoText(Result(form)), CoreAnnotation(second));
  // A click while reading starts over on the input as it stands.
  Input(form)->setPlainText(ChineseLines(TForm1::kReadAtOnceUnits + 200000));
  ClickSearch(form);
  QVERIFY(form.IsAnnotating());
  Input(form)->setPlainText(second + second);
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  QTest::qWait(100);
  QCOMPARE(MemoText(Result(form)), CoreAnnotation(second + second));
  QVERIFY(!Input(form)->isReadOnly());
}

void SearchTest::inputEditedDuringRunDoesNotChangeIt() {
  TForm1 form;
  form.show();
  const QString input = ChineseLines(200000);
  Input(form)->setPlainText(input);
  ClickSearch(form);
  Input(form)->setPlainText(QStringLiteral("别的"));
  QVERIFY(WaitForResult(form));
  QVERIFY(MemoText(Result(form)) == CoreAnnotation(input));
}

void SearchTest::toolsDuringRunLeaveTheRestIntact() {
  TForm1 form;
  form.show();
  const QString input = ChineseLines(400000);
  Input(form)->setPlainText(input);
  ClickSearch(form);
  QTRY_VERIFY(Result(form)->document()->characterCount() > 1000);
  QVERIFY(form.IsAnnotating());
  QTest::mouseClick(Control<QPushButton>(form, "Button3"), Qt::LeftButton);
  QVERIFY(WaitForResult(form));
  const QString result = MemoText(Result(form));
  const QString expected = CoreAnnotation(input);
  // What was there at the click lost its parentheses; everything after it
  // arrived whole, so the result ends with the run's own last lines and
  // equals the full annotation once parentheses are gone.
  QVERIFY(result.size() < expected.size());
  QVERIFY(result.endsWith(expected.right(1000)));
  std::u16string a = result.toStdU16String();
  std::u16string b = expected.toStdU16String();
  lanterwick::RemoveUnits(a, lanterwick::kParentheses);
  lanterwick::RemoveUnits(b, lanterwick::kParentheses);
  QVERIFY(a == b);
}

void SearchTest::progressBarOnlyWhileALongRunLasts() {
  TForm1 form;
  form.show();
  auto* bar = Control<QProgressBar>(form, "ProgressBar1");
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  QVERIFY(bar->isHidden());  // a short run never shows it

  const QString status = Control<QLabel>(form, "StatusBar1Panel")->text();
  Input(form)->setPlainText(ChineseLines(3000000));
  ClickSearch(form);
  QElapsedTimer clock;
  clock.start();
  bool shown = false;
  while (form.IsAnnotating()) {
    QTest::qWait(20);
    if (bar->isVisible()) {
      shown = true;
      QVERIFY(clock.elapsed() >= 450);
      QCOMPARE(Control<QLabel>(form, "StatusBar1Panel")->text(), status);
    }
  }
  QVERIFY2(shown || clock.elapsed() < 600, "a long run must show progress");
  QVERIFY(bar->isHidden());
}

void SearchTest::closingDuringRunClosesPromptly() {
  auto form = std::make_unique<TForm1>();
  form->show();
  Input(*form)->setPlainText(ChineseLines(2000000));
  ClickSearch(*form);
  QTRY_VERIFY(Result(*form)->document()->characterCount() > 1000);
  QVERIFY(form->IsAnnotating());
  QElapsedTimer clock;
  clock.start();
  QVERIFY(form->close());
  QVERIFY(!form->IsAnnotating());
  form.reset();
  QVERIFY2(clock.elapsed() < 1000,
           qPrintable(QString::number(clock.elapsed())));
  // Nothing queued for the closed window may run now.
  QTest::qWait(100);
}

void SearchTest::largePasteGoesInPiecesAndUndoesAsOne_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("text");
  const qsizetype piece = PasteEdit::kPieceUnits;
  const QString small = QStringLiteral("before");
  // A cut between CR and LF would make one line break two.
  QTest::newRow("CR LF on the boundary")
      << small
      << QString(piece - 1, QChar(u'中')) + QStringLiteral("\r\n") +
             ChineseLines(piece);
  QTest::newRow("many pieces") << small << ChineseLines(10 * piece);
  // A large selection goes piece by piece too, pairs and all.
  QString pairs;
  for (qsizetype i = 0; i < 3 * piece; ++i) pairs += QStringLiteral("𬌗");
  QTest::newRow("over a large selection") << pairs << QStringLiteral("after");
  QTest::newRow("large over large")
      << ChineseLines(5 * piece) << ChineseLines(3 * piece);
}

void SearchTest::largePasteGoesInPiecesAndUndoesAsOne() {
  QFETCH(QString, before);
  QFETCH(QString, text);
  // What a stock edit makes of the same paste.
  QPlainTextEdit reference;
  reference.setPlainText(before);
  reference.selectAll();
  QGuiApplication::clipboard()->setText(text);
  reference.paste();

  TForm1 form;
  form.show();
  auto* input = Control<PasteEdit>(form, "Memo1");
  input->setPlainText(before);
  input->selectAll();
  QSignalSpy finished(input, &PasteEdit::PasteFinished);
  input->paste();
  QVERIFY(input->IsPasting());
  QVERIFY(finished.wait(60000));
  QVERIFY(!input->IsPasting());
  QVERIFY(MemoText(input) == MemoText(&reference));
  input->undo();
  QVERIFY(MemoText(input) == before);
}

void SearchTest::searchDuringPasteTakesTheWholePaste() {
  const QString text = ChineseLines(8 * PasteEdit::kPieceUnits);
  TForm1 form;
  form.show();
  auto* input = Control<PasteEdit>(form, "Memo1");
  input->clear();
  QGuiApplication::clipboard()->setText(text);
  input->paste();
  QVERIFY(input->IsPasting());
  ClickSearch(form);
  QVERIFY(!input->IsPasting());
  QVERIFY(WaitForResult(form));
  QVERIFY(MemoText(Result(form)) == CoreAnnotation(text));
}

void SearchTest::pasteIsOneEditForTheUser() {
  // Ctrl+Z pressed while a large paste was still going in used to take
  // back only its first pieces (the rest went in after), and keys typed
  // meanwhile landed inside the pasted text.
  const QString text = ChineseLines((qsizetype{8} << 20) / 3);
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  auto* input = Control<PasteEdit>(form, "Memo1");
  input->clear();
  input->setFocus();
  QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QStringLiteral("Ж"),
                      Qt::NoModifier);
  QGuiApplication::clipboard()->setText(text);
  QSignalSpy finished(input, &PasteEdit::PasteFinished);

  QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
  QVERIFY(input->IsPasting());
  QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(finished.wait(60000));
  QCOMPARE(MemoText(input), QStringLiteral("Ж"));

  QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
  QVERIFY(input->IsPasting());
  QTest::keyClicks(input, QStringLiteral("xy"));
  QTest::keyClick(input, Qt::Key_Left);
  QTest::keyClicks(input, QStringLiteral("z"));
  QVERIFY(finished.wait(60000));
  QVERIFY(MemoText(input) ==
          QStringLiteral("Ж") + text + QStringLiteral("xzy"));
  // The typing after the paste undoes apart from it.
  for (int i = 0; i < 3 && MemoText(input).size() > text.size() + 1; ++i)
    input->undo();
  QVERIFY(MemoText(input) == QStringLiteral("Ж") + text);
  input->undo();
  QCOMPARE(MemoText(input), QStringLiteral("Ж"));
}

void SearchTest::longLineIsShownInBlocks() {
  // The window used to append a long line's readings to one ever longer
  // block, laying all of it out again each time: 320k characters took four
  // minutes. Lines are now held in blocks of bounded length.
  QString line;
  while (line.size() < 60000)
    line += QStringLiteral("中国的和了行长为重𬌗，");
  TForm1 form;
  form.show();
  SetMemoText(Input(form), line + QStringLiteral("\n短"));
  ClickSearch(form);
  QVERIFY(WaitForResult(form));
  QTextDocument* result = Result(form)->document();
  QVERIFY(MemoText(Result(form)) ==
          CoreAnnotation(line + QStringLiteral("\n短")));
  QVERIFY(result->blockCount() > 60000 * 4 / kBlockUnits);
  for (QTextBlock b = result->firstBlock(); b.isValid(); b = b.next())
    QVERIFY(b.length() <= kBlockUnits + 1);
  // The input box holds the line in blocks as well.
  QVERIFY(Input(form)->document()->blockCount() > 60000 / kBlockUnits);
}

QTEST_MAIN(SearchTest)
#include "SearchTest.moc"

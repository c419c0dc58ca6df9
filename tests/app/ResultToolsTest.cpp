// Picking a reading in place, the colouring of unsettled groups with F3,
// and copying as ruby HTML, on the real window.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <QtTest>

#include "Form1.h"
#include "FormHelpers.h"
#include "PasteEdit.h"
#include "ReadingPicker.h"
#include "ResultBox.h"
#include "RubyCopier.h"
#include "Style.h"
#include "UnsettledHighlighter.h"
#include "results/ResultGroups.h"
#include "results/RubyHtml.h"

namespace {

QPlainTextEdit* Result(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo_Info");
}

bool Annotate(TForm1& form, const QString& input) {
  Control<QPlainTextEdit>(form, "Memo1")->setPlainText(input);
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
  return finished.wait(10000);
}

// The point of the unit at `position` of the result box, in the window.
QPoint PointOf(TForm1& form, int position) {
  QPlainTextEdit* memo = Result(form);
  QTextCursor cursor(memo->document());
  cursor.setPosition(position);
  const QRect rect = memo->cursorRect(cursor);
  return memo->viewport()->mapTo(&form, rect.center() + QPoint(3, 0));
}

// The coloured ranges of the block holding `position`.
QList<QTextLayout::FormatRange> Coloured(QPlainTextEdit* memo, int position) {
  QList<QTextLayout::FormatRange> ranges;
  const QTextBlock block = memo->document()->findBlock(position);
  for (const auto& range : block.layout()->formats())
    if (range.format.foreground().color() == UnsettledHighlighter::Colour())
      ranges << range;
  return ranges;
}

const QString kSample =
    QStringLiteral("钓鱼岛是中国的领土和主权\n神圣不可侵犯");

// A result as the user may have left it.
const QString kFixture = QStringLiteral(
    "(zhōng,zhòng)(guó)(de,dì,dí,dī)(huì,)(hé,huo,hè,hú,huó,huò)\n"
    "中国的颒和\n"
    "(bù)(kě,kè)\n"
    "不可\n");

// Switches `form` to the best mode ("only the reading the context calls
// for") until the returned guard goes. The mode is remembered: the other
// tests expect every reading.
[[nodiscard]] auto InBestMode(TForm1& form) {
  auto* mode = Control<QComboBox>(form, "ComboBox_Mode");
  mode->setCurrentIndex(2);
  return qScopeGuard([mode] { mode->setCurrentIndex(0); });
}

// Shortcuts reach only the active window.
bool ShowActive(TForm1& form) {
  form.show();
  form.activateWindow();
  return QTest::qWaitForWindowActive(&form);
}

}  // namespace

class ResultToolsTest : public QObject {
  Q_OBJECT

 private slots:
  void rightClickOnAGroupOffersItsReadingsAndChoosingIsOneUndo();
  void keyboardOpensTheMenuAtTheCaret_data();
  void keyboardOpensTheMenuAtTheCaret();
  void groupsThatNoLongerParseOfferNothing_data();
  void groupsThatNoLongerParseOfferNothing();
  void oneReadingOffersTheCharactersReadings_data();
  void oneReadingOffersTheCharactersReadings();
  void settlingAMarkedGroupTakesItsMarkOff();
  void noReadingsWhileAPasteGoesIn();
  void aGroupAcrossTheCutOfALongLine();
  void unsettledGroupsAreColouredAndFollowEdits();
  void markedGroupsAreColouredAndMoveWithEdits();
  void groupsChosenByTheDefaultAloneAreMarked();
  void f3WalksTheUnsettledGroups();
  void copyAsRubyParsesBack();
  void rubyCopyTakesTheWholeText_data();
  void rubyCopyTakesTheWholeText();
  void menuEntriesReachAssistiveToolsEveryTime();
  void screenshots();
};

void ResultToolsTest::
    rightClickOnAGroupOffersItsReadingsAndChoosingIsOneUndo() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QVERIFY(Annotate(form, kSample));
  QPlainTextEdit* memo = Result(form);
  const QString before = MemoText(memo);
  // The group of 的, the seventh character of the first line.
  int open = -1;
  for (int i = 0; i < 7; ++i)
    open = static_cast<int>(before.indexOf(QLatin1Char('('), open + 1));
  const int close = static_cast<int>(before.indexOf(QLatin1Char(')'), open));
  const QStringList readings =
      before.mid(open + 1, close - open - 1).split(QLatin1Char(','));
  QVERIFY(readings.size() >= 2);

  // Through the window, as the platform delivers a right-click.
  QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                    PointOf(form, open + 4));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QCOMPARE(ReadingEntries(menu), readings);
  // The readings come first; the copy as ruby and the edit's own entries
  // follow.
  QCOMPARE(menu->actions().first()->text(), readings.first());
  QVERIFY(menu->actions().contains(
      menu->findChild<QAction*>(QStringLiteral("CopyAsRuby"))));
  QVERIFY(menu->actions().size() > readings.size() + 4);
  menu->actions().at(1)->trigger();
  CloseMenu(menu);

  QString after = before;
  after.replace(open + 1, close - open - 1, readings.at(1));
  QCOMPARE(MemoText(memo), after);
  memo->undo();
  QCOMPARE(MemoText(memo), before);
}

void ResultToolsTest::keyboardOpensTheMenuAtTheCaret_data() {
  QTest::addColumn<bool>("menuKey");
  QTest::newRow("menu key") << true;
  QTest::newRow("Shift+F10") << false;
}

void ResultToolsTest::keyboardOpensTheMenuAtTheCaret() {
  QFETCH(bool, menuKey);
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("(xíng)(zhōng,zhòng)\n行中\n"));
  QTextCursor cursor(memo->document());
  cursor.setPosition(8);
  memo->setTextCursor(cursor);
  memo->setFocus();
  if (menuKey) {
    // What the platform sends the focus widget for the menu key.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            memo->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(memo, &event);
  } else {
    QTest::keyClick(form.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
  }
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QCOMPARE(ReadingEntries(menu),
           (QStringList{QStringLiteral("zhōng"), QStringLiteral("zhòng")}));
  CloseMenu(menu);
}

void ResultToolsTest::groupsThatNoLongerParseOfferNothing_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("at");
  QTest::addColumn<QStringList>("readings");
  QTest::newRow("several") << QStringLiteral("(xíng,háng,héng)") << 3
                           << QStringList{QStringLiteral("xíng"),
                                          QStringLiteral("háng"),
                                          QStringLiteral("héng")};
  QTest::newRow("caret after the group")
      << QStringLiteral("(a,b) x") << 5
      << QStringList{QStringLiteral("a"), QStringLiteral("b")};
  QTest::newRow("closing deleted")
      << QStringLiteral("(xíng,háng x") << 3 << QStringList{};
  QTest::newRow("settled") << QStringLiteral("(háng)") << 2 << QStringList{};
  QTest::newRow("only an empty piece")
      << QStringLiteral("(huì,)") << 2 << QStringList{};
  QTest::newRow("echo line") << QStringLiteral("行") << 0 << QStringList{};
}

void ResultToolsTest::groupsThatNoLongerParseOfferNothing() {
  QFETCH(QString, text);
  QFETCH(int, at);
  QFETCH(QStringList, readings);
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(text);
  auto* box = form.findChild<ResultBox*>();
  box->Picker()->ShowMenu(at, form.mapToGlobal(QPoint(100, 300)));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QCOMPARE(ReadingEntries(menu), readings);
  CloseMenu(menu);
}

// What the context modes leave, one reading a group, is settled the same
// way: the menu offers the table's readings of the character below.
void ResultToolsTest::oneReadingOffersTheCharactersReadings_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("at");
  QTest::addColumn<QStringList>("readings");
  QTest::addColumn<QString>("checked");
  const QStringList hang = {QStringLiteral("xíng"), QStringLiteral("háng"),
                            QStringLiteral("héng")};
  QTest::newRow("over its character") << QStringLiteral("(zǒu)(háng)\n走行\n")
                                      << 7 << hang << QStringLiteral("háng");
  QTest::newRow("a reading the table lacks")
      << QStringLiteral("(hang)\n行") << 2 << hang << QString();
  QTest::newRow("after a character beyond the BMP")
      << QStringLiteral("()(háng)\n\U00020000行") << 4 << hang
      << QStringLiteral("háng");
  QTest::newRow("lines cut into blocks")
      << QStringLiteral("(háng)") + QStringLiteral("(zǒu)").repeated(5000) +
             QStringLiteral("\n行") + QStringLiteral("走").repeated(5000)
      << 2 << hang << QStringLiteral("háng");
  QTest::newRow("one reading in the table")
      << QStringLiteral("(zǒu)\n走") << 2 << QStringList{} << QString();
  QTest::newRow("groups and characters do not pair")
      << QStringLiteral("(háng)\n行走") << 2 << QStringList{} << QString();
  QTest::newRow("no line below")
      << QStringLiteral("(háng)") << 2 << QStringList{} << QString();
}

void ResultToolsTest::oneReadingOffersTheCharactersReadings() {
  QFETCH(QString, text);
  QFETCH(int, at);
  QFETCH(QStringList, readings);
  QFETCH(QString, checked);
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  SetMemoText(memo, text);
  const QString before = MemoText(memo);
  auto* picker = form.findChild<ResultBox*>()->Picker();
  picker->ShowMenu(at, form.mapToGlobal(QPoint(100, 300)));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QCOMPARE(ReadingEntries(menu), readings);
  QString shownChecked;
  for (QAction* action : menu->actions())
    if (action->objectName() == QLatin1String("Reading") && action->isChecked())
      shownChecked = action->text();
  QCOMPARE(shownChecked, checked);
  if (!readings.isEmpty()) {
    menu->actions().first()->trigger();  // xíng
    CloseMenu(menu);
    const auto group =
        lanterwick::GroupAt(Utf16View(before), static_cast<std::size_t>(at));
    QVERIFY(group);
    QString after = before;
    after.replace(static_cast<qsizetype>(group->ContentBegin()),
                  static_cast<qsizetype>(group->ContentSize()),
                  QStringLiteral("xíng"));
    QCOMPARE(MemoText(memo), after);
    memo->undo();
    QCOMPARE(MemoText(memo), before);
  } else {
    CloseMenu(menu);
  }
}

void ResultToolsTest::settlingAMarkedGroupTakesItsMarkOff() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  const auto best = InBestMode(form);
  auto* box = form.findChild<ResultBox*>();
  QPlainTextEdit* memo = Result(form);
  QVERIFY(Annotate(form, QStringLiteral("丌丂\n银行")));
  QCOMPARE(box->MarkedGroups(), (std::vector<int>{0, 4}));

  // Confirming the reading shown changes nothing but the mark.
  box->Picker()->ShowMenu(2, form.mapToGlobal(QPoint(100, 300)));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  const QStringList readings = ReadingEntries(menu);
  QVERIFY(readings.size() >= 2);
  QCOMPARE(readings.first(), QStringLiteral("jī"));
  menu->actions().first()->trigger();
  CloseMenu(menu);
  QCOMPARE(MemoText(memo),
           QStringLiteral("(jī)(kǎo)\n丌丂\n(yín)(háng)\n银行\n"));
  QCOMPARE(box->MarkedGroups(), (std::vector<int>{4}));

  // Another reading replaces it.
  box->Picker()->ShowMenu(6, form.mapToGlobal(QPoint(100, 300)));
  menu = OpenMenu();
  QVERIFY(menu);
  QVERIFY(ReadingEntries(menu).size() >= 2);
  menu->actions().at(1)->trigger();
  CloseMenu(menu);
  QVERIFY(box->MarkedGroups().empty());
  QVERIFY(!MemoText(memo).startsWith(QStringLiteral("(jī)(kǎo)")));
}

void ResultToolsTest::noReadingsWhileAPasteGoesIn() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  auto* memo = Control<PasteEdit>(form, "Memo_Info");
  QString big;
  while (big.size() < 4 * PasteEdit::kPieceUnits)
    big += QStringLiteral("(xíng,háng)(zǒu)\n行走\n");
  memo->ReplaceAll(big);
  QVERIFY(memo->IsPasting());
  // The text is not the user's to edit until the paste is complete.
  auto* picker = form.findChild<ResultBox*>()->Picker();
  picker->ShowMenu(3, form.mapToGlobal(QPoint(100, 300)));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QVERIFY(ReadingEntries(menu).isEmpty());
  CloseMenu(menu);
  QVERIFY(
      !picker->Choose(0, QStringLiteral("xíng,háng"), QStringLiteral("háng")));
  memo->FinishPaste();
  // Nor while the box is read-only, as during a clean-up.
  memo->setReadOnly(true);
  QVERIFY(
      !picker->Choose(0, QStringLiteral("xíng,háng"), QStringLiteral("háng")));
  memo->setReadOnly(false);
  QVERIFY(
      picker->Choose(0, QStringLiteral("xíng,háng"), QStringLiteral("háng")));
  QVERIFY(MemoText(memo).startsWith(QStringLiteral("(háng)(zǒu)\n")));
}

void ResultToolsTest::aGroupAcrossTheCutOfALongLine() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  // A readings line long enough to be cut into blocks, with a group too
  // long to be kept whole at the cut.
  QString line;
  while (line.size() < kBlockUnits - 46) line += QStringLiteral("(a)");
  const QString longGroup = QStringLiteral("(") + QString(40, u'x') +
                            QStringLiteral(",") + QString(40, u'y') +
                            QStringLiteral(")");
  const int open = static_cast<int>(line.size());
  line += longGroup + QStringLiteral("(b)");
  SetMemoText(memo, line + QStringLiteral("\n"));
  QCOMPARE(MemoText(memo), line + QStringLiteral("\n"));
  const QTextBlock second = memo->document()->firstBlock().next();
  QVERIFY(ContinuesLine(second));
  QVERIFY(second.position() > open + 1);
  QVERIFY(second.position() < open + longGroup.size());

  // Coloured in both blocks.
  memo->moveCursor(QTextCursor::End);
  memo->moveCursor(QTextCursor::Start);
  QTRY_COMPARE(Coloured(memo, 0).size(), 1);
  QTRY_COMPARE(Coloured(memo, second.position()).size(), 1);
  QCOMPARE(Coloured(memo, second.position()).front().start, 0);

  // F3 selects it whole.
  QTest::keyClick(form.windowHandle(), Qt::Key_F3);
  QCOMPARE(memo->textCursor().selectionStart(), open);
  QCOMPARE(memo->textCursor().selectedText().remove(QChar::ParagraphSeparator),
           longGroup);

  // Its readings are offered from its part in the second block, and the
  // choice replaces it whole.
  auto* picker = form.findChild<ResultBox*>()->Picker();
  picker->ShowMenu(second.position() + 3, form.mapToGlobal(QPoint(100, 300)));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QCOMPARE(ReadingEntries(menu),
           (QStringList{QString(40, u'x'), QString(40, u'y')}));
  menu->actions().at(1)->trigger();
  CloseMenu(menu);
  QString expected = line;
  expected.replace(
      open, longGroup.size(),
      QStringLiteral("(") + QString(40, u'y') + QStringLiteral(")"));
  QCOMPARE(MemoText(memo), expected + QStringLiteral("\n"));
}

void ResultToolsTest::unsettledGroupsAreColouredAndFollowEdits() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(kFixture);
  const QString text = MemoText(memo);
  const int zhong = static_cast<int>(text.indexOf(u"(zhōng,zhòng)"));
  QTRY_VERIFY(!Coloured(memo, 0).isEmpty());
  // 中, 的, 和 are unsettled, 颒 is not; no echo line is.
  const auto ranges = Coloured(memo, 0);
  QCOMPARE(ranges.size(), 3);
  QCOMPARE(ranges.front().start, zhong);
  QCOMPARE(ranges.front().length, 13);
  QVERIFY(Coloured(memo, static_cast<int>(text.indexOf(u"中"))).isEmpty());
  QCOMPARE(Coloured(memo, static_cast<int>(text.indexOf(u"(kě"))).size(), 1);

  // Settling one by hand takes its colour away.
  QTextCursor cursor(memo->document());
  cursor.setPosition(zhong + 6);
  cursor.setPosition(zhong + 12, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  QTRY_COMPARE(Coloured(memo, 0).size(), 2);
}

void ResultToolsTest::markedGroupsAreColouredAndMoveWithEdits() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->clear();
  auto* box = form.findChild<ResultBox*>();
  // As a run appends them: offsets into the piece, at the end of the box.
  MemoPiece piece;
  MemoCutter().Append(QStringLiteral("(zhōng)(guó)(de)\n中国的\n"), piece,
                      {0, 12});
  box->Append(piece);
  QTRY_COMPARE(Coloured(memo, 0).size(), 2);
  QCOMPARE(Coloured(memo, 0).at(1).start, 12);
  // Colouring changes formats only: the marks stay where they are.
  box->Highlighter()->rehighlight();
  QCOMPARE(box->MarkedGroups(), (std::vector<int>{0, 12}));

  // Text put before moves the marks; a removed "(" takes its mark along.
  QTextCursor cursor(memo->document());
  cursor.insertText(QStringLiteral("xx"));
  QCOMPARE(box->MarkedGroups(), (std::vector<int>{2, 14}));
  cursor.setPosition(2);
  cursor.setPosition(9, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();  // "(zhōng)"
  QCOMPARE(box->MarkedGroups(), (std::vector<int>{7}));
  QTRY_COMPARE(Coloured(memo, 0).size(), 1);
  QCOMPARE(Coloured(memo, 0).at(0).start, 7);
  memo->clear();
  QVERIFY(box->MarkedGroups().empty());
}

// A run in the best mode marks the groups the chooser settled by the
// per-character default alone, however the window cuts long lines into
// blocks: each mark must stand on the "(" of such a group.
void ResultToolsTest::groupsChosenByTheDefaultAloneAreMarked() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  const auto best = InBestMode(form);
  auto* box = form.findChild<ResultBox*>();
  QPlainTextEdit* memo = Result(form);

  // 丌 and 丂 alone: no word, rule or model speaks for a reading; 银行 is
  // a word.
  QVERIFY(Annotate(form, QStringLiteral("丌丂\n银行")));
  QCOMPARE(MemoText(memo),
           QStringLiteral("(jī)(kǎo)\n丌丂\n(yín)(háng)\n银行\n"));
  QCOMPARE(box->MarkedGroups(), (std::vector<int>{0, 4}));
  const auto colouredUnits = [&] {
    int units = 0;
    for (const auto& range : Coloured(memo, 0)) units += range.length;
    return units;
  };
  QTRY_COMPARE(colouredUnits(), 9);  // "(jī)(kǎo)", not "(yín)(háng)"

  // A frame mark the bridge escapes ahead of the marks in the same piece,
  // then a readings line far longer than a block.
  SetMemoText(Control<QPlainTextEdit>(form, "Memo1"),
              QString(QChar(0xFDD0)) + QChar(0x4E0C) + QLatin1Char('\n') +
                  QString(3000, QChar(0x4E0C)) + QString(3000, QChar(0x4E02)));
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
  QVERIFY(finished.wait(10000));
  const std::vector<int> marks = box->MarkedGroups();
  QCOMPARE(marks.size(), std::size_t{6001});
  for (const int at : marks)
    QCOMPARE(memo->document()->characterAt(at), QLatin1Char('('));
}

void ResultToolsTest::f3WalksTheUnsettledGroups() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(kFixture);
  memo->moveCursor(QTextCursor::Start);
  const QStringList forward = {
      QStringLiteral("(zhōng,zhòng)"), QStringLiteral("(de,dì,dí,dī)"),
      QStringLiteral("(hé,huo,hè,hú,huó,huò)"), QStringLiteral("(kě,kè)"),
      // Past the end it starts over.
      QStringLiteral("(zhōng,zhòng)")};
  for (const QString& group : forward) {
    QTest::keyClick(form.windowHandle(), Qt::Key_F3);
    QCOMPARE(memo->textCursor().selectedText(), group);
  }
  QTest::keyClick(form.windowHandle(), Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("(kě,kè)"));
  QTest::keyClick(form.windowHandle(), Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(memo->textCursor().selectedText(),
           QStringLiteral("(hé,huo,hè,hú,huó,huò)"));

  // With all settled, F3 leaves the selection and says so.
  memo->setPlainText(QStringLiteral("(zhōng)\n中\n"));
  QTest::keyClick(form.windowHandle(), Qt::Key_F3);
  QVERIFY(!memo->textCursor().hasSelection());
  QCOMPARE(Control<QStatusBar>(form, "StatusBar1")->currentMessage(),
           QStringLiteral("没有待定的读音"));
}

void ResultToolsTest::menuEntriesReachAssistiveToolsEveryTime() {
  // From the second time the menu opened, the entries it shares with the
  // window ("复制为注音 HTML", "下一个待定读音") came back to assistive
  // tools as empty objects.
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("(xíng,háng)(zǒu)\n行走\n"));
  memo->setFocus();
  for (int time = 1; time <= 3; ++time) {
    QTextCursor cursor(memo->document());
    cursor.setPosition(2);
    memo->setTextCursor(cursor);
    QTest::keyClick(form.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu* menu = OpenMenu();
    QVERIFY(menu);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(menu);
    QVERIFY(a);
    QStringList names;
    for (int i = 0; i < a->childCount(); ++i) {
      QAccessibleInterface* entry = a->child(i);
      QVERIFY2(entry && entry->isValid(), qPrintable(QString::number(time)));
      if (entry->role() != QAccessible::Separator)
        names << entry->text(QAccessible::Name);
    }
    for (const QString& wanted :
         {QStringLiteral("xíng"), QStringLiteral("háng"),
          QStringLiteral("复制为注音 HTML"), QStringLiteral("下一个待定读音")})
      QVERIFY2(names.contains(wanted),
               qPrintable(QStringLiteral("%1: %2").arg(time).arg(
                   names.join(QLatin1Char('|')))));
    CloseMenu(menu);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void ResultToolsTest::copyAsRubyParsesBack() {
  TForm1 form;
  QVERIFY(ShowActive(form));
  QVERIFY(Annotate(form, QStringLiteral("土国，<b>\n\n行")));
  QPlainTextEdit* memo = Result(form);
  // A line the user added, which pairs with nothing.
  QTextCursor end(memo->document());
  end.movePosition(QTextCursor::End);
  end.insertText(QStringLiteral("a&b\n"));
  memo->setFocus();
  QSignalSpy copied(form.findChild<RubyCopier*>(), &RubyCopier::RubyCopied);
  QTest::keyClick(form.windowHandle(), Qt::Key_C,
                  Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(!copied.isEmpty() || copied.wait(10000));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QVERIFY(data->hasHtml());
  QCOMPARE(data->text(), MemoText(memo));

  // Read back: per line, the base text and the ruby text of each character.
  QString html = data->html();
  html.remove(QStringLiteral("<meta charset=\"utf-8\">"));
  QXmlStreamReader xml(QStringLiteral("<r>") + html + QStringLiteral("</r>"));
  QStringList lines;
  QStringList rubies;
  QString line;
  bool inRt = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("rt")) inRt = true;
    if (xml.isEndElement() && xml.name() == QLatin1String("rt")) inRt = false;
    if (xml.isCharacters() && !xml.isWhitespace()) {
      if (inRt)
        rubies << xml.text().toString();
      else
        line += xml.text();
    }
    if (xml.isEndElement() && xml.name() == QLatin1String("div")) {
      lines << line;
      line.clear();
    }
  }
  QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
  QCOMPARE(lines, (QStringList{QStringLiteral("土国，<b>"), QString(),
                               QStringLiteral("行"), QStringLiteral("a&b")}));
  // First reading of each group; characters without a row have no ruby.
  QCOMPARE(rubies, (QStringList{QStringLiteral("tǔ"), QStringLiteral("guó"),
                                QStringLiteral("xíng")}));
}

void ResultToolsTest::rubyCopyTakesTheWholeText_data() {
  // The copy reads the box a slice at a time and builds UTF-8 off the
  // window's thread (it stalled a large result's window for seconds): the
  // text it takes must still be the box's whole text.
  QTest::addColumn<QString>("text");
  QTest::newRow("frame marks and line separators")
      << QStringLiteral("(zhōng)()\n中\uFDD0\n\uFDEF(a)\u2028b\n");
  QString pairs;
  for (int i = 0; i < 3000; ++i) pairs += QStringLiteral("(zhōng)");
  QTest::newRow("lines longer than a block")
      << pairs + QLatin1Char('\n') + QString(3000, QChar(u'中')) +
             QStringLiteral("\u0301\n(guó)\n国\n");
}

void ResultToolsTest::rubyCopyTakesTheWholeText() {
  QFETCH(QString, text);
  TForm1 form;
  QVERIFY(ShowActive(form));
  QPlainTextEdit* memo = Result(form);
  SetMemoText(memo, text);
  QCOMPARE(MemoText(memo), text);
  auto* copier = form.findChild<RubyCopier*>();
  QSignalSpy copied(copier, &RubyCopier::RubyCopied);
  copier->CopyAsRuby();
  QVERIFY(copied.wait(10000));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  QCOMPARE(data->text(), text);
  QCOMPARE(data->html(), QStringLiteral("<meta charset=\"utf-8\">") +
                             QString::fromStdU16String(
                                 lanterwick::RubyHtml(Utf16View(text))));
}

void ResultToolsTest::screenshots() {
  const QString dir = qEnvironmentVariable("LANTERWICK_SCREENS");
  if (dir.isEmpty()) QSKIP("set LANTERWICK_SCREENS to a folder for the PNGs");
  ApplyStyle(*qApp, QStringLiteral("Luna"));
  TForm1 form;
  QVERIFY(ShowActive(form));
  QVERIFY(Annotate(form, kSample));
  QPlainTextEdit* memo = Result(form);
  QTRY_VERIFY(!Coloured(memo, 0).isEmpty());
  QVERIFY(form.grab().save(dir + QStringLiteral("/highlighted.png")));
  const int open = static_cast<int>(MemoText(memo).indexOf(u"(hé,"));
  QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                    PointOf(form, open + 3));
  QMenu* menu = OpenMenu();
  QVERIFY(menu);
  QTest::qWait(50);
  QVERIFY(menu->grab().save(dir + QStringLiteral("/menu.png")));
  QVERIFY(form.screen()->grabWindow(0).save(
      dir + QStringLiteral("/menu-in-window.png")));
  CloseMenu(menu);

  // The best mode: one reading a group, the unsure ones marked; the menu
  // on one of them offers its character's readings.
  const auto best = InBestMode(form);
  QVERIFY(Annotate(form, kSample + QStringLiteral("\n他见了我，为难地笑了。")));
  const std::vector<int>& marks = form.findChild<ResultBox*>()->MarkedGroups();
  QVERIFY(!marks.empty());
  const int marked = marks.front();
  QTRY_VERIFY(!Coloured(memo, marked).isEmpty());
  QVERIFY(form.grab().save(dir + QStringLiteral("/best-mode.png")));
  QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                    PointOf(form, marked + 2));
  menu = OpenMenu();
  QVERIFY(menu);
  QTest::qWait(50);
  QVERIFY(form.screen()->grabWindow(0).save(
      dir + QStringLiteral("/best-mode-menu.png")));
  CloseMenu(menu);
}

QTEST_MAIN(ResultToolsTest)
#include "ResultToolsTest.moc"

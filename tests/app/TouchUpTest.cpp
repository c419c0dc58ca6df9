// The result touch-up tools, the vowel palette and the web links.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

#include "Form1.h"
#include "FormHelpers.h"
#include "ResultCleanUp.h"
#include "version/Version.h"

namespace {

// Gives back the result box, found by its object name "Memo_Info"; every tool and palette test
// below reads and writes through it.
QPlainTextEdit* Result(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo_Info");
}
// The vowel palette, used by row index. The rows below bear out these writes: 0 ā, 3 à, 4 a, 5 ō,
// 7 ǒ, 8 ò, 9 o, 24 ǖ, and 27 ǜ as the last item.
QListWidget* Palette(TForm1& form) {
  return Control<QListWidget>(form, "ListBox1");
}

// Presses the named button with a real mouse click, so the button's clicked signal runs its
// handler. Callers pass the name through qPrintable.
void Click(TForm1& form, const char* button) {
  QTest::mouseClick(Control<QPushButton>(form, button), Qt::LeftButton);
}

// Leaves the anchor at `from` and the caret at `to`. If `from` is greater than `to`, the selection
// runs backwards; if they are equal, it is a bare caret. The box's own cursor is replaced.
void Select(QPlainTextEdit* memo, int from, int to) {
  QTextCursor cursor(memo->document());
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
}

// Scrolls the row into view first, because an item off screen cannot be hit at its visual
// rectangle. The centre is in viewport coordinates and is mapped to the form, because the event
// goes to the window handle and not to the list.
void DoubleClickVowel(TForm1& form, int row) {
  QListWidget* list = Palette(form);
  list->scrollToItem(list->item(row));
  const QPoint at = list->visualItemRect(list->item(row)).center();
  // Through the window, as the platform delivers it: press, release, press
  // (which the application turns into the double-click), release.
  QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {},
                     list->viewport()->mapTo(&form, at));
}

}  // namespace

// Collects what the window asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Every URL the desktop was asked to open, in the order it arrived. The tests count its entries
  // to prove each click opens exactly once.
  QList<QUrl> urls;
 public slots:
  // Found by the slot name "open" given to setUrlHandler, so the name and the const QUrl&
  // parameter must stay as they are.
  void open(const QUrl& url) { urls << url; }
};

// Each test builds its own TForm1. The tests that need real focus, geometry or scrolling show the
// form and wait until it is exposed or active.
class TouchUpTest : public QObject {
  Q_OBJECT

 private slots:
  void removal_data();
  void removal();
  void nothingToRemoveLeavesCaretSelectionAndScroll();
  void removalIsOneUndoStep();
  void largeRemovalIsOneUndoStep();
  void copyPutsExactlyTheTextAndSelectsAll();
  void paletteWritesOverTheSelection_data();
  void paletteWritesOverTheSelection();
  void memoKeepsItsSelectionWhileThePaletteIsUsed();
  void paletteWritesOnDoubleClickEnterOrSpace();
  void doubleClickWithNoItemSelectedDoesNothing();
  void vowelCanBeUndone();
  void linksComposeTheExactAddress_data();
  void linksComposeTheExactAddress();
  void everyClickOpensOnce();
};

// Button3 drops half-width parentheses and Button6 drops commas. A doubled comma goes entirely,
// the full-width （，） and 、 stay, and "()" becomes an empty line.
void TouchUpTest::removal_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("buttons");
  QTest::addColumn<QString>("expected");
  const QStringList both{"Button3", "Button6"};
  QTest::newRow("parentheses") << "(zhōng)(guó)\n中国\n"
                               << QStringList{"Button3"} << "zhōngguó\n中国\n";
  QTest::newRow("polyphone, parentheses")
      << "(zhòng,zhōng)" << QStringList{"Button3"} << "zhòng,zhōng";
  QTest::newRow("polyphone, both") << "(zhòng,zhōng)" << both << "zhòngzhōng";
  QTest::newRow("doubled comma")
      << "(shī,,mē)" << QStringList{"Button6"} << "(shīmē)";
  QTest::newRow("typed in the echo line, full-width stay")
      << "()\n(a,b)（中，文）、\n"
      << both << "\nab（中，文）、\n";
  QTest::newRow("order does not matter")
      << "(a,b)" << QStringList{"Button6", "Button3"} << "ab";
}

// The result is compared right after the last click with no wait. For texts this short, the tools
// must have written back before the click returns.
void TouchUpTest::removal() {
  QFETCH(QString, text);
  QFETCH(QStringList, buttons);
  QFETCH(QString, expected);
  TForm1 form;
  Result(form)->setPlainText(text);
  for (const QString& button : buttons) Click(form, qPrintable(button));
  QCOMPARE(MemoText(Result(form)), expected);
}

// Each line is 16 UTF-16 units, so the 200 lines give 3200 units. They hold only full-width
// parentheses and no comma, so neither tool finds anything to remove.
void TouchUpTest::nothingToRemoveLeavesCaretSelectionAndScroll() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QString text;
  for (int i = 0; i < 200; ++i)
    text += QStringLiteral("zhōngguó 中国（全角）\n");
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(text);
  Select(memo, 1000, 1010);
  // Setting the scroll value needs the shown form, so that the viewport has a size and the text
  // overflows it.
  memo->verticalScrollBar()->setValue(50);
  const int revision = memo->document()->revision();
  Click(form, "Button3");
  Click(form, "Button6");
  // An unchanged document revision shows that the box was not written at all, not even with
  // identical text.
  QCOMPARE(memo->document()->revision(), revision);  // not written at all
  QCOMPARE(memo->textCursor().anchor(), 1000);
  QCOMPARE(memo->textCursor().position(), 1010);
  QCOMPARE(memo->verticalScrollBar()->value(), 50);
}

void TouchUpTest::removalIsOneUndoStep() {
  TForm1 form;
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("(zhòng,zhōng)\n中\n"));
  Click(form, "Button3");
  QCOMPARE(MemoText(memo), QStringLiteral("zhòng,zhōng\n中\n"));
  memo->undo();
  QCOMPARE(MemoText(memo), QStringLiteral("(zhòng,zhōng)\n中\n"));
}

// The texts below have no full-width characters, so the expected results can be built by removing
// the ASCII characters directly.
void TouchUpTest::largeRemovalIsOneUndoStep() {
  // On an 8 MB result the tools used to freeze the window for 1.7 s; they
  // now work off the window's thread and write back in pieces, and the
  // whole removal still undoes in one step.
  QString text;
  const QString pair = QStringLiteral("(zhòng,zhōng)(guó)\n中国\n");
  while (text.size() <= 2 * ResultCleanUp::kInlineUnits) text += pair;
  // One overlong line too, which the box holds in several blocks.
  text += QString(3 * kBlockUnits, QChar(u'(')) + QStringLiteral("\n");
  TForm1 form;
  form.show();
  QPlainTextEdit* memo = Result(form);
  SetMemoText(memo, text);
  QSignalSpy finished(&form, &TForm1::CleanUpFinished);
  Click(form, "Button3");
  // This click comes while the first tool is still running, so the second tool must queue behind
  // it rather than run over its output.
  Click(form, "Button6");  // waits for the first
  // The box stays read-only while a tool works off the window's thread, so the user cannot edit
  // text that is about to be replaced.
  QVERIFY(memo->isReadOnly());
  // CleanUpFinished is emitted once per tool, so two emissions mean both tools are done.
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 60000);
  QVERIFY(!memo->isReadOnly());
  QString noParentheses = text;
  noParentheses.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
  QString neither = noParentheses;
  neither.remove(QLatin1Char(','));
  QVERIFY(MemoText(memo) == neither);
  // Undone one tool at a time.
  memo->undo();
  QVERIFY(MemoText(memo) == noParentheses);
  memo->undo();
  QVERIFY(MemoText(memo) == text);
}

void TouchUpTest::copyPutsExactlyTheTextAndSelectsAll() {
  TForm1 form;
  QPlainTextEdit* memo = Result(form);
  const QString text = QStringLiteral("(zhōng)\n中\u00A0国 \n\n");
  memo->setPlainText(text);
  // Only units 2 to 3 are selected, yet the copy takes the whole text. That includes the no-break
  // space, the trailing space and both final line breaks.
  Select(memo, 2, 3);
  Click(form, "Button5");
  QCOMPARE(QGuiApplication::clipboard()->text(), text);
  // After copying, the tool selects everything, from 0 to the text's full length.
  QCOMPARE(memo->textCursor().selectionStart(), 0);
  QCOMPARE(memo->textCursor().selectionEnd(), text.size());
  QCOMPARE(MemoText(memo), text);
}

void TouchUpTest::paletteWritesOverTheSelection_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("expected");
  QTest::newRow("over a selected o") << "zhong" << 2 << 3 << 8 << "zhòng";
  QTest::newRow("selected backwards") << "zhong" << 3 << 2 << 8 << "zhòng";
  QTest::newRow("over a whole word") << "zhong guo" << 0 << 5 << 0 << "ā guo";
  // A caret with no selection inserts the vowel instead of replacing anything.
  QTest::newRow("at the caret") << "zhng" << 2 << 2 << 9 << "zhong";
  QTest::newRow("plain a") << "x" << 1 << 1 << 4 << "xa";
  // ǖ is the single code unit U+01D6, so it replaces the selected v one for one.
  QTest::newRow("u with diaeresis and macron is one unit")
      << "lv" << 1 << 2 << 24 << QStringLiteral("l\u01D6");
  QTest::newRow("last item") << "" << 0 << 0 << 27 << QStringLiteral("\u01DC");
}

void TouchUpTest::paletteWritesOverTheSelection() {
  QFETCH(QString, text);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(int, row);
  QFETCH(QString, expected);
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(text);
  Select(memo, from, to);
  DoubleClickVowel(form, row);
  QCOMPARE(MemoText(memo), expected);
  // The caret lands just past the one inserted unit, whichever way the selection ran. For the
  // backwards row, from 3 to 2, the minimum is 2, so the caret ends at 3.
  QCOMPARE(memo->textCursor().position(), std::min(from, to) + 1);
}

void TouchUpTest::memoKeepsItsSelectionWhileThePaletteIsUsed() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("zhong"));
  memo->setFocus();
  Select(memo, 2, 3);
  // Browse the palette first: click, then keys.
  QListWidget* list = Palette(form);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  QTest::keyClick(list, Qt::Key_Down);
  // Clicking the palette and moving in it with the keys must leave the selection from 2 to 3 in
  // place, so the double-click still writes over the o.
  QCOMPARE(memo->textCursor().anchor(), 2);
  QCOMPARE(memo->textCursor().position(), 3);
  DoubleClickVowel(form, 7);
  QCOMPARE(MemoText(memo), QStringLiteral("zhǒng"));
}

void TouchUpTest::paletteWritesOnDoubleClickEnterOrSpace() {
  // A click or the arrow keys only choose; a double-click, Enter or Space
  // write (the palette could not be used from the keyboard at all).
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("zhong"));
  Select(memo, 2, 3);
  QListWidget* list = Palette(form);
  const int revision = memo->document()->revision();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(3)).center());
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  // A click on row 3 and then Down gives row 4. The revision is unchanged, which proves that
  // choosing writes nothing.
  QCOMPARE(list->currentRow(), 4);
  QCOMPARE(memo->document()->revision(), revision);
  QCOMPARE(MemoText(memo), QStringLiteral("zhong"));

  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);  // the fourth tone of a
  QCOMPARE(MemoText(memo), QStringLiteral("zhàng"));
  Select(memo, 2, 3);
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Space);  // plain a
  QCOMPARE(MemoText(memo), QStringLiteral("zhang"));
  // Writing does not move the palette's current row.
  QCOMPARE(list->currentRow(), 4);
  // The palette's menu command, which screen readers offer, does the same.
  Select(memo, 2, 3);
  QTest::keyClick(list, Qt::Key_Down);
  // The action must be a child of the list and also in its actions(), so that it is offered as the
  // list's command.
  auto* write = list->findChild<QAction*>(QStringLiteral("Action_WriteVowel"));
  QVERIFY(write && list->actions().contains(write));
  write->trigger();
  QCOMPARE(MemoText(memo), QStringLiteral("zhōng"));
}

void TouchUpTest::doubleClickWithNoItemSelectedDoesNothing() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("zhong"));
  Select(memo, 2, 3);
  QVERIFY(Palette(form)->selectedItems().isEmpty());
  const int revision = memo->document()->revision();
  // The handler is called by name, so ListBox1DblClick must stay a slot or be invokable. No
  // palette item is selected when it runs.
  QVERIFY(QMetaObject::invokeMethod(&form, "ListBox1DblClick"));
  QCOMPARE(memo->document()->revision(), revision);
  QVERIFY(!QApplication::activeModalWidget());
  // Any other top-level window must be hidden, so the handler may not raise a message box or
  // dialog.
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows) QVERIFY(w == &form || !w->isVisible());
}

void TouchUpTest::vowelCanBeUndone() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QPlainTextEdit* memo = Result(form);
  memo->setPlainText(QStringLiteral("zhong"));
  Select(memo, 2, 3);
  DoubleClickVowel(form, 8);
  QCOMPARE(MemoText(memo), QStringLiteral("zhòng"));
  memo->undo();
  QCOMPARE(MemoText(memo), QStringLiteral("zhong"));
}

// These versions cover characters a URL treats specially: spaces, &, #, non-ASCII text, a lone %
// and an empty version.
void TouchUpTest::linksComposeTheExactAddress_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("version");
  const QString version = QString::fromLatin1(lanterwick::kVersionText);
  QTest::newRow("update") << "Button2" << version;
  QTest::newRow("more") << "Button4" << version;
  QTest::newRow("empty version") << "Button2"
                                 << "";
  QTest::newRow("spaces") << "Button2"
                          << " 1 .01 ";
  QTest::newRow("ampersand") << "Button4"
                             << "1&x=2";
  QTest::newRow("hash") << "Button2"
                        << "1#beta";
  QTest::newRow("non-ASCII") << "Button4"
                             << "版本1.01ü";
  QTest::newRow("lone percent sign") << "Button2"
                                     << "100%";
}

void TouchUpTest::linksComposeTheExactAddress() {
  QFETCH(QString, button);
  QFETCH(QString, version);
  TForm1 form;
  UrlCatcher catcher;
  // The handler is set only for https and removed right after the click, so the other tests fall
  // back to the desktop's own opening.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  // The version is read from the edit at the click.
  Control<QLineEdit>(form, "Edit_SoftVer")->setText(version);
  Click(form, qPrintable(button));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QCOMPARE(catcher.urls.size(), 1);
  // Button2 builds its address on SoftUpdateURL and Button4 on MoreQueryURL. Each address is the
  // base, then "Ombrelin", then the version.
  const QString base = button == "Button2" ? SoftUpdateURL : MoreQueryURL;
  const QUrl url = catcher.urls.front();
  QVERIFY(url.isValid());
  // What goes to the browser is the URL in its encoded form; decoded, it
  // is the composed text, character for character.
  QCOMPARE(QUrl::fromPercentEncoding(url.toEncoded()),
           base + QStringLiteral("Ombrelin") + version);
}

// Three clicks must give three URLs: nothing is merged and nothing is opened twice. Repeated
// clicks on one button give the same URL.
void TouchUpTest::everyClickOpensOnce() {
  TForm1 form;
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  Click(form, "Button2");
  Click(form, "Button2");
  Click(form, "Button4");
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QCOMPARE(catcher.urls.size(), 3);
  QCOMPARE(catcher.urls[0], catcher.urls[1]);
  QCOMPARE(catcher.urls[1].host(), QUrl(SoftUpdateURL).host());
  QCOMPARE(catcher.urls[2].host(), QUrl(MoreQueryURL).host());
}

QTEST_MAIN(TouchUpTest)
#include "TouchUpTest.moc"

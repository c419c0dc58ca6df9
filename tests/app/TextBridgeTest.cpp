// Text between the memos and the core: every code point survives the
// document, every break the user sees is a line break, and overlong lines
// are cut into blocks without changing the text.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>

#include "Form1.h"
#include "FormHelpers.h"
#include "PasteEdit.h"

namespace {

// Every code point but the surrogates, in order.
QString AllCodePoints() {
  QString text;
  text.reserve(0x110000 + 0x100000);
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    text += QString::fromUcs4(&c, 1);
  }
  return text;
}

// `text` as the window reads it back: the end of every block a '\n'; a
// U+2028 stays, a break for the core as it is.
QString WithLineBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (char16_t c : {u'\r', u'\u2029'})
    text.replace(QChar(c), QLatin1Char('\n'));
  return text;
}

// Types `text` one character at a time, as a keyboard with an input
// method would deliver it.
void Type(QWidget* widget, const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, n),
                        Qt::NoModifier);
    i += n - 1;
  }
}

bool WaitForResult(TForm1& form) {
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  return finished.wait(120000);
}

}  // namespace

class TextBridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void everyCodePointSurvives();
  void breaksAndMarks_data();
  void breaksAndMarks();
  void shiftEnterIsALineBreak();
  void typedFrameMarkSurvives();
  void overlongLineIsCutButReadWhole();
  void enterInACutLineIsALineBreak();
};

void TextBridgeTest::everyCodePointSurvives() {
  // U+FDD0 and U+FDD1 are the document's frame marks; it used to turn them
  // into line breaks, so they vanished from the window's output.
  const QString all = AllCodePoints();
  const QString expected = WithLineBreaks(all);
  TForm1 form;
  form.show();
  auto* input = Control<PasteEdit>(form, "Memo1");

  // Set by the program, read back.
  SetMemoText(input, all);
  QVERIFY(MemoText(input) == expected);

  // Pasted, then copied out again.
  input->clear();
  QGuiApplication::clipboard()->setText(all);
  input->paste();
  input->FinishPaste();
  QVERIFY(MemoText(input) == expected);
  input->selectAll();
  input->copy();
  QVERIFY(QGuiApplication::clipboard()->text() == expected);

  // Annotated: the result box holds the core's annotation of it.
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
  QVERIFY(WaitForResult(form));
  const QString result = MemoText(Control<QPlainTextEdit>(form, "Memo_Info"));
  QVERIFY(result == CoreAnnotation(expected));
  QVERIFY(result.contains(QChar(0xFDD0)) && result.contains(QChar(0xFDEF)));
}

void TextBridgeTest::breaksAndMarks_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("LF, CR, CR LF, U+2028, U+2029")
      << QStringLiteral("a\nb\rc\r\nd\u2028e\u2029f")
      << QStringLiteral("a\nb\nc\nd\u2028e\nf");
  QTest::newRow("LF CR is two breaks")
      << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
  QTest::newRow("frame marks and the escape")
      << QStringLiteral("\uFDD0\uFDD1\uFDEF\uFDE0\uFDEF\uFDEF\uFDE1\uFDEF")
      << QStringLiteral("\uFDD0\uFDD1\uFDEF\uFDE0\uFDEF\uFDEF\uFDE1\uFDEF");
  QTest::newRow("mark at a line's ends")
      << QStringLiteral("\uFDD1\n\uFDD0") << QStringLiteral("\uFDD1\n\uFDD0");
}

void TextBridgeTest::breaksAndMarks() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QPlainTextEdit memo;
  SetMemoText(&memo, text);
  QCOMPARE(MemoText(&memo), expected);
  // A selection in the middle reads the same way.
  QCOMPARE(
      DocumentText(memo.document(), 0, memo.document()->characterCount() - 1),
      expected);
}

void TextBridgeTest::shiftEnterIsALineBreak() {
  // Shift+Enter writes U+2028; the run used to take it for part of the
  // line and gave one pair with a "()" group where the user saw two lines.
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  auto* input = Control<PasteEdit>(form, "Memo1");
  input->clear();
  input->setFocus();
  Type(input, QStringLiteral("中"));
  QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
  Type(input, QStringLiteral("和"));
  QCOMPARE(MemoText(input), QStringLiteral("中\u2028和"));
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
  QVERIFY(WaitForResult(form));
  const QString result = MemoText(Control<QPlainTextEdit>(form, "Memo_Info"));
  QCOMPARE(result, CoreAnnotation(QStringLiteral("中\n和")));
  QCOMPARE(result.count(QLatin1Char('\n')), 4);
  QVERIFY(!result.contains(QStringLiteral("()")));
}

void TextBridgeTest::typedFrameMarkSurvives() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  auto* input = Control<PasteEdit>(form, "Memo1");
  input->clear();
  input->setFocus();
  Type(input, QStringLiteral("中\uFDD0和"));
  QCOMPARE(MemoText(input), QStringLiteral("中\uFDD0和"));
  QCOMPARE(input->document()->blockCount(), 1);
}

void TextBridgeTest::overlongLineIsCutButReadWhole() {
  QString line;
  for (int i = 0; i < 5 * kBlockUnits; ++i)
    line += i % 7 == 6 ? QStringLiteral("𠀀") : QStringLiteral("中");
  const QString text = QStringLiteral("短\n") + line + QStringLiteral("\n尾");
  PasteEdit memo;
  SetMemoText(&memo, text);
  QVERIFY(memo.document()->blockCount() > 5);
  for (QTextBlock b = memo.document()->firstBlock(); b.isValid(); b = b.next())
    QVERIFY(b.length() <= kBlockUnits + 1);
  QVERIFY(MemoText(&memo) == text);
  // Copying a stretch across cuts gives the line without breaks.
  QTextCursor cursor(memo.document());
  cursor.setPosition(2);
  cursor.setPosition(2 + 3 * kBlockUnits, QTextCursor::KeepAnchor);
  memo.setTextCursor(cursor);
  memo.copy();
  const QString copied = QGuiApplication::clipboard()->text();
  QVERIFY(!copied.contains(QLatin1Char('\n')));
  QVERIFY(line.startsWith(copied));
  // Pasted at the end, it is cut again and still reads whole.
  memo.moveCursor(QTextCursor::End);
  memo.paste();
  memo.FinishPaste();
  QVERIFY(MemoText(&memo) == text + copied);
}

void TextBridgeTest::enterInACutLineIsALineBreak() {
  const QString line(3 * kBlockUnits, QChar(u'中'));
  PasteEdit memo;
  SetMemoText(&memo, line + QStringLiteral("\n后"));
  memo.show();
  QVERIFY(QTest::qWaitForWindowExposed(&memo));
  // In the second block, which carries on the line.
  QTextCursor cursor(memo.document());
  cursor.setPosition(kBlockUnits + 10);
  memo.setTextCursor(cursor);
  QVERIFY(ContinuesLine(memo.textCursor().block()));
  QTest::keyClick(&memo, Qt::Key_Return);
  QTest::keyClicks(&memo, QStringLiteral("x"));
  const QString shown = MemoText(&memo);
  QCOMPARE(shown.count(QLatin1Char('\n')), 2);
  QCOMPARE(shown.indexOf(QLatin1Char('\n')), kBlockUnits + 9);
  QVERIFY(shown.startsWith(QString(kBlockUnits + 9, QChar(u'中')) +
                           QStringLiteral("\nx中")));
  QVERIFY(shown.endsWith(QStringLiteral("中\n后")));
  memo.undo();
  memo.undo();
  QVERIFY(MemoText(&memo) == line + QStringLiteral("\n后"));
}

QTEST_MAIN(TextBridgeTest)
#include "TextBridgeTest.moc"

// The window on a 50 MB paste: it keeps handling events throughout, and the
// result box ends up holding the complete annotation.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "Form1.h"
#include "FormHelpers.h"
#include "PasteEdit.h"
#include "version/Version.h"

namespace {

// About `bytes` of UTF-8: everyday characters, polyphones, punctuation,
// Latin, digits and a character beyond the BMP, in lines of varied length.
QString MixedText(qsizetype bytes) {
  const QString pieces[] = {
      QStringLiteral("中华人民共和国的首都是北京。"),
      QStringLiteral("行长说：“还得重新长大。”"),
      QStringLiteral("Qt 6 与 C++20，版本 ") +
          QString::fromLatin1(lanterwick::kVersionText) + QStringLiteral("；"),
      QStringLiteral("𬌗𠀀分份粉嗯"),
      QStringLiteral("（全角括号）和 (ASCII)、逗号,"),
  };
  QString text;
  text.reserve(bytes / 3 + 64);
  qsizetype utf8 = 0;
  for (int i = 0; utf8 < bytes; ++i) {
    const QString& piece = pieces[i % 5];
    text += piece;
    utf8 += piece.size() * 3;
    if (i % 3 == 2) {
      text += QLatin1Char('\n');
      ++utf8;
    }
  }
  return text;
}

}  // namespace

class LargeWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void fiftyMegabytePasteIsAnnotatedWhole();
};

void LargeWindowTest::fiftyMegabytePasteIsAnnotatedWhole() {
  const QString text = MixedText(qsizetype{50} << 20);
  TForm1 form;
  form.show();
  auto* input = Control<PasteEdit>(form, "Memo1");
  auto* result = Control<QPlainTextEdit>(form, "Memo_Info");

  // Ticks of a short timer show that the event loop keeps turning.
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start();

  input->selectAll();
  QGuiApplication::clipboard()->setText(text);
  QSignalSpy pasted(input, &PasteEdit::PasteFinished);
  input->paste();
  QVERIFY(pasted.count() > 0 || pasted.wait(300000));
  QVERIFY(ticks > 10);

  ticks = 0;
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(
      Control<QProgressBar>(form, "ProgressBar1")->isVisible(), 10000);
  QVERIFY(finished.count() > 0 || finished.wait(600000));
  QVERIFY(ticks > 10);

  QVERIFY(MemoText(input) == text);
  const QString shown = MemoText(result);
  const QString expected = CoreAnnotation(text);
  QCOMPARE(shown.size(), expected.size());
  QVERIFY(shown == expected);
}

QTEST_MAIN(LargeWindowTest)
#include "LargeWindowTest.moc"

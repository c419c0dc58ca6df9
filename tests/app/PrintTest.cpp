// Printing the result: the page layout on its own, the PDF as poppler reads
// it back, and the commands on the real window.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "Form1.h"
#include "FormHelpers.h"
#include "PageLayout.h"
#include "PrintPages.h"
#include "ReadingPicker.h"
#include "pinyin/Tones.h"

using lanterwick::PageMeasure;
using lanterwick::PageMetrics;
using lanterwick::PageSet;
using lanterwick::PrintText;

namespace {

// A character 10 wide, a reading 6 a letter: sizes a test can count.
PageMeasure CountingMeasure() {
  PageMeasure m;
  m.character = [](std::u16string_view) { return 10.0; };
  m.reading = [](std::u16string_view r) { return 6.0 * double(r.size()); };
  return m;
}

PageMetrics Metrics(double width, double height = 1000) {
  PageMetrics m;
  m.width = width;
  m.height = height;
  m.rowWithReadings = 30;
  m.rowPlain = 20;
  m.rowGap = 5;
  return m;
}

// The rows of a layout as their text, one string a row.
QStringList RowTexts(const PrintText& text, const PageSet& pages) {
  QStringList rows;
  for (const lanterwick::PlacedRow& row : pages.rows) {
    QString s;
    for (std::size_t c = row.begin; c < row.end; ++c) {
      const std::u16string_view t = text.cells[pages.cells[c].cell].text;
      s += QString::fromStdU16String(std::u16string(t));
    }
    rows << s;
  }
  return rows;
}

QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

bool HaveTool(const char* name) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
  }

  // Where rows break: never before closing or after opening punctuation,
  // never inside a run of Latin letters unless it is longer than a row.
  void rowsBreakWhereTheyMay_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("closing punctuation stays with the character before")
        << QStringLiteral("一二三四，五") << 40.0
        << QStringList{QStringLiteral("一二三"), QStringLiteral("四，五")};
    QTest::newRow("two closing marks")
        << QStringLiteral("一二三。”四") << 40.0
        << QStringList{QStringLiteral("一二"), QStringLiteral("三。”四")};
    QTest::newRow("opening punctuation stays with the character after")
        << QStringLiteral("一二三《四》") << 40.0
        << QStringList{QStringLiteral("一二三"), QStringLiteral("《四》")};
    QTest::newRow("a word moves whole; the space before it goes")
        << QStringLiteral("ab cd") << 30.0
        << QStringList{QStringLiteral("ab "), QStringLiteral("cd")};
    QTest::newRow("a word longer than a row breaks where it must")
        << QStringLiteral("abcdefgh") << 30.0
        << QStringList{QStringLiteral("abc"), QStringLiteral("def"),
                       QStringLiteral("gh")};
    QTest::newRow("Han text next to Latin breaks between them")
        << QStringLiteral("中文Qt6") << 30.0
        << QStringList{QStringLiteral("中文"), QStringLiteral("Qt6")};
    QTest::newRow("a character beyond the BMP is one cell")
        << QStringLiteral("𠀀𪚥一") << 20.0
        << QStringList{QStringLiteral("𠀀𪚥"), QStringLiteral("一")};
  }
  void rowsBreakWhereTheyMay() {
    QFETCH(QString, line);
    QFETCH(double, width);
    QFETCH(QStringList, rows);
    const PrintText text = lanterwick::ParsePrintText(
        Utf16View(line), lanterwick::ToneStyle::kMarks);
    PageSet pages;
    QVERIFY(lanterwick::LayOutPages(text, Metrics(width), CountingMeasure(),
                                    pages));
    QCOMPARE(RowTexts(text, pages), rows);
  }

  // A line that pairs with its readings line gives each character the
  // first reading of its group, restyled; any other line stays plain. A
  // wide reading widens its cell, so that readings never run together.
  void readingsPairWithTheirCharacters() {
    const QString result = QStringLiteral(
        "(háng,xíng)(zhuàng)()\n"
        "行状a\n"
        "(zhōng)\n"
        "这行不成对\n");
    const PrintText text = lanterwick::ParsePrintText(
        Utf16View(result), lanterwick::ToneStyle::kNumbers);
    QCOMPARE(text.lines.size(), std::size_t{3});
    const std::vector<std::u16string> readings{u"hang2", u"zhuang4", u""};
    for (std::size_t i = 0; i < readings.size(); ++i)
      QCOMPARE(text.cells[i].reading, readings[i]);
    QVERIFY(text.lines[0].readings);
    QVERIFY(!text.lines[1].readings);  // "(zhōng)" is plain text
    QVERIFY(!text.lines[2].readings);
    QCOMPARE(RowTexts(text,
                      [&] {
                        PageSet p;
                        lanterwick::LayOutPages(text, Metrics(500),
                                                CountingMeasure(), p);
                        return p;
                      }()),
             (QStringList{QStringLiteral("行状a"), QStringLiteral("(zhōng)"),
                          QStringLiteral("这行不成对")}));

    PageMetrics metrics = Metrics(500);
    metrics.readingGap = 4;
    PageSet pages;
    QVERIFY(lanterwick::LayOutPages(text, metrics, CountingMeasure(), pages));
    QCOMPARE(pages.cells[1].width, 7 * 6.0 + 4);  // zhuang4
    QCOMPARE(pages.cells[1].x, pages.cells[0].width);
  }

  // Rows go onto pages whole: a page holds as many as fit, the title takes
  // room on the first page only, and a row taller than a page stands alone.
  void pagesHoldWholeRows() {
    QString result;
    for (int i = 0; i < 10; ++i) result += QStringLiteral("(yī)\n一\n");
    const PrintText text = lanterwick::ParsePrintText(
        Utf16View(result), lanterwick::ToneStyle::kMarks);
    PageMetrics metrics = Metrics(100, 100);  // rows of 30 and gaps of 5
    PageSet pages;
    QVERIFY(lanterwick::LayOutPages(text, metrics, CountingMeasure(), pages));
    QCOMPARE(pages.pageStart, (std::vector<std::size_t>{0, 3, 6, 9, 10}));
    for (const lanterwick::PlacedRow& row : pages.rows)
      QVERIFY(row.y + row.height <= metrics.height);

    metrics.firstPageTop = 40;
    QVERIFY(lanterwick::LayOutPages(text, metrics, CountingMeasure(), pages));
    QCOMPARE(pages.pageStart.at(1), std::size_t{1});
    QCOMPARE(pages.rows.front().y, 40.0);
    QCOMPARE(pages.rows.at(1).y, 0.0);

    metrics = Metrics(100, 20);
    QVERIFY(lanterwick::LayOutPages(text, metrics, CountingMeasure(), pages));
    QCOMPARE(pages.PageCount(), std::size_t{10});

    // Stopped through its progress, the layout says so.
    QVERIFY(!lanterwick::LayOutPages(text, metrics, CountingMeasure(), pages,
                                     [](double) { return false; }));
  }

  // The whole road: a result as the user left it, written as a PDF and read
  // back by poppler. Every reading stands above its character, in order;
  // the fonts are embedded.
  void pdfShowsEachReadingAboveItsCharacter() {
    if (!HaveTool("pdftotext") || !HaveTool("pdffonts"))
      QSKIP("poppler-utils (pdftotext, pdffonts) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString longLine, longReadings;
    for (int i = 0; i < 40; ++i) {
      longLine += QStringLiteral("学");
      longReadings += QStringLiteral("(xué)");
    }
    const QString result =
        // Settled by hand, one group left with two readings (the first
        // prints), Latin and a character beyond the BMP in the line.
        QStringLiteral("(yín)(háng,xíng)()()(hē)\n银行Qt𠀀\n") +
        QStringLiteral("不成对的一行\n") + longReadings + QLatin1Char('\n') +
        longLine + QLatin1Char('\n');
    PrintOptions options;
    options.title = QStringLiteral("测试");
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QString error;
    const int pages = WritePdf(result, options, path, nullptr, &error);
    QVERIFY2(pages == 1, qPrintable(error));
    if (qEnvironmentVariableIsSet("LANTERWICK_KEEP_PDF"))
      QFile::copy(path, qEnvironmentVariable("LANTERWICK_KEEP_PDF"));

    // Each readings line, then the characters under it: the readings in
    // order, one for each character that has one, read back as the
    // characters themselves (not radicals that share their glyphs).
    const QString layout =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), path, QStringLiteral("-")});
    static const QRegularExpression pinyin(
        QStringLiteral("^[a-zāáǎàēéěèīíǐìōóǒòūúǔùüǖǘǚǜ]+$"));
    const QStringList lines = layout.split(QLatin1Char('\n'));
    QStringList readings, characters, plain;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QStringList words =
          lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
      const bool readingsLine =
          !words.isEmpty() &&
          std::all_of(words.begin(), words.end(), [](const QString& w) {
            return pinyin.match(w).hasMatch();
          });
      if (!readingsLine) {
        plain << QString(lines[i]).remove(QLatin1Char(' '));
        continue;
      }
      qsizetype below = i + 1;
      while (below < lines.size() && lines[below].trimmed().isEmpty()) ++below;
      QVERIFY2(below < lines.size(), qPrintable(layout));
      QStringList han;
      for (const uint cp : lines[below].toUcs4())
        if (cp >= 0x4E00)
          han << QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1);
      QVERIFY2(han.size() == words.size(), qPrintable(layout));
      readings << words;
      characters << han;
      // Gaps left for wide readings read as spaces.
      plain << QString(lines[below]).remove(QLatin1Char(' '));
      i = below;
    }
    QStringList expectedReadings{QStringLiteral("yín"), QStringLiteral("háng"),
                                 QStringLiteral("hē")};
    QStringList expectedCharacters{QStringLiteral("银"), QStringLiteral("行"),
                                   QStringLiteral("𠀀")};
    for (int i = 0; i < 40; ++i) {
      expectedReadings << QStringLiteral("xué");
      expectedCharacters << QStringLiteral("学");
    }
    QCOMPARE(readings, expectedReadings);
    QCOMPARE(characters, expectedCharacters);
    // The long line wrapped onto more than one row; the plain line and the
    // Latin text came through as text.
    QVERIFY(plain.contains(QStringLiteral("银行Qt𠀀")));
    QVERIFY(plain.contains(QStringLiteral("不成对的一行")));
    QVERIFY(plain.contains(QStringLiteral("测试")));
    QVERIFY(plain.filter(QRegularExpression(QStringLiteral("^学+$"))).size() >=
            2);

    // Every font embedded, each with a map back to text.
    const QString fonts = RunTool(QStringLiteral("pdffonts"), {path});
    static const QRegularExpression row(QStringLiteral(
        "^(\\S+).*\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    QStringList embedded;
    for (const QString& line : fonts.split(QLatin1Char('\n'))) {
      const auto m = row.match(line);
      if (!m.hasMatch()) continue;
      QVERIFY2(m.captured(2) == QLatin1String("yes"), qPrintable(line));
      QVERIFY2(m.captured(4) == QLatin1String("yes"), qPrintable(line));
      embedded << m.captured(1);
    }
    QVERIFY2(embedded.size() >= 2, qPrintable(fonts));
    qInfo().noquote() << "embedded:" << embedded.join(QStringLiteral(", "));
  }

  // Ctrl+P and the result's menu reach the printing commands; the export
  // writes the result as the user left it, and the options are remembered.
  void windowPrintsItsResult() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* result = Control<QPlainTextEdit>(form, "Memo_Info");
    SetMemoText(result, QStringLiteral("(yín)(háng,xíng)\n银行\n"));
    auto* printing = Control<PrintPages>(form, "PrintPages");
    QCOMPARE(printing->PreviewAction()->shortcut(),
             QKeySequence(QKeySequence::Print));

    // Ctrl+P opens the page view once the pages are laid out.
    QSignalSpy shown(printing, &PrintPages::PreviewShown);
    QTest::keyClick(form.windowHandle(), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!shown.isEmpty() || shown.wait(20000));
    auto* preview = shown.front().front().value<QWidget*>();
    QVERIFY(preview && preview->isVisible());
    if (qEnvironmentVariableIsSet("LANTERWICK_SCREENSHOT_DIR"))
      preview->grab().save(qEnvironmentVariable("LANTERWICK_SCREENSHOT_DIR") +
                           QStringLiteral("/print-preview-dialog.png"));
    preview->close();

    // The result's menu offers all three.
    auto* picker = form.findChild<ReadingPicker*>();
    QVERIFY(picker);
    result->setFocus();
    picker->ShowMenuAtCaret();
    auto* menu = form.findChild<QMenu*>(QStringLiteral("ResultMenu"));
    QVERIFY(menu);
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    for (const QString& wanted :
         {QStringLiteral("打印预览…"), QStringLiteral("导出 PDF…"),
          QStringLiteral("打印选项…")})
      QVERIFY2(texts.contains(wanted), qPrintable(texts.join(u'|')));
    menu->close();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("结果"));
    printing->askPdfPath = [path] { return path; };
    QSignalSpy done(printing, &PrintPages::ExportFinished);
    printing->ExportAction()->trigger();
    QVERIFY(!done.isEmpty() || done.wait(20000));
    QVERIFY2(done.front().front().toBool(),
             qPrintable(done.front().at(1).toString()));
    QFile pdf(path + QStringLiteral(".pdf"));  // the suffix is added
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");

    PrintOptions options;
    options.characterPt = 28;
    options.grid = PrintOptions::Grid::kMi;
    options.pageSize = QPageSize::A5;
    options.landscape = true;
    options.toneNumbers = true;
    options.title = QStringLiteral("第一课");
    printing->SetOptions(options);
    QVERIFY(PrintOptions::Load() == options);
    printing->SetOptions(PrintOptions{});
  }

  // Cancelled half-way, an export leaves the file that was there as it
  // was, and nothing beside it.
  void cancelledExportLeavesNoFile() {
    QWidget window;
    auto* result = new QPlainTextEdit(&window);
    auto* status = new QStatusBar(&window);
    PrintPages printing(&window, result, status);
    QString text;
    for (int i = 0; i < 20000; ++i)
      text += QStringLiteral(
          "(yín)(háng)(mén)(kǒu)(de)(xíng)(rén)\n银行门口的行人\n");
    SetMemoText(result, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.pdf"));
    {
      QFile old(path);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    QSignalSpy done(&printing, &PrintPages::ExportFinished);
    printing.ExportPdfTo(path);
    QVERIFY(printing.IsBusy());
    auto* progress = window.findChild<QProgressDialog*>();
    QVERIFY(progress);
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0 || !done.isEmpty(), 20000);
    // As the user would: its "取消" button.
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    cancel->click();
    QVERIFY(!done.isEmpty() || done.wait(60000));
    QVERIFY(!done.front().front().toBool());
    QVERIFY(!printing.IsBusy());
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("old.pdf")});
  }

  // Every control of the options dialog has a name, the one its label
  // shows, and Tab reaches it.
  void optionsDialogIsReachable() {
    PrintOptionsDialog dialog(PrintOptions{}, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QList<QWidget*> fields = dialog.findChildren<QWidget*>();
    int named = 0;
    for (QWidget* w : fields) {
      if (w->parentWidget() != &dialog || !w->isVisible() ||
          qobject_cast<QLabel*>(w) || w->focusPolicy() == Qt::NoFocus)
        continue;
      QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
      ++named;
    }
    QVERIFY(named >= 10);
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (!label->buddy()) continue;
      QString shown = label->text();
      shown.remove(QRegularExpression(QStringLiteral("\\(&\\w\\)")));
      QCOMPARE(label->buddy()->accessibleName(), shown);
    }
    if (qEnvironmentVariableIsSet("LANTERWICK_SCREENSHOT_DIR"))
      dialog.grab().save(qEnvironmentVariable("LANTERWICK_SCREENSHOT_DIR") +
                         QStringLiteral("/print-options-dialog.png"));
  }
};

QTEST_MAIN(PrintTest)
#include "PrintTest.moc"

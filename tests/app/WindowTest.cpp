// The main window as built: style, captions, status line, layout, focus
// order, fonts and the exit path.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "AppIcon.h"
#include "Form1.h"
#include "FormHelpers.h"
#include "Style.h"
#include "results/TouchUp.h"
#include "version/Version.h"

namespace {

// The version text, from the project's one source.
const QString kVersion = QString::fromLatin1(lanterwick::kVersionText);

}  // namespace

// QtTest runs these slots in the order they are declared here. Most slots build their own TForm1,
// but the style tests change the application's one style sheet. carriedLunaStyleApplies leaves its
// sheet applied, so every slot declared after it runs under that look.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Style tests come first: the first one needs the default look.
  void missingStyleShowsErrorAndKeepsDefaultLook();
  // QtTest calls this first and then runs styleMatchedWithoutRegardToCase once for each row it
  // adds.
  void styleMatchedWithoutRegardToCase_data();
  void styleMatchedWithoutRegardToCase();
  void carriedLunaStyleApplies();

  void captionsAndStatusLine();
  void windowOpensAtItsSizeAndGrows();
  void controlTree_data();
  void controlTree();
  void texts();
  void fontsFindAnInstalledCjkFont();
  void paletteHoldsTheVowels();
  void tabOrder();
  void iconHasEverySize();
  void exitButtonEndsTheLoopWithZero();
  void screenshots();
};

// Must run while no sheet is set: it checks that a failed lookup leaves the empty sheet empty, not
// merely unchanged.
void WindowTest::missingStyleShowsErrorAndKeepsDefaultLook() {
  QVERIFY(qApp->styleSheet().isEmpty());
  QString shown;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The zero-delay timer fires only once an event loop runs, so it finds the box only while
  // ApplyStyle holds it open. If no modal box appears, shown stays empty and the comparison below
  // fails.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    shown = box->text();
    icon = box->icon();
    box->close();
  });
  QTemporaryDir empty;
  // The empty directory holds no sheet of any name, so the lookup must fail and ApplyStyle must
  // return false.
  QVERIFY(!ApplyStyle(*qApp, QStringLiteral("Luna"), empty.path()));
  QCOMPARE(shown, QStringLiteral("Style 'Luna' not found"));
  QCOMPARE(icon, QMessageBox::Critical);
  QVERIFY(qApp->styleSheet().isEmpty());

  // Start-up goes on: the window is built and works in the default look.
  TForm1 form;
  QCOMPARE(form.windowTitle(), QStringLiteral("Lanterwick") + kVersion);
}

void WindowTest::styleMatchedWithoutRegardToCase_data() {
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("asked");
  QTest::newRow("same case") << "Luna.qss"
                             << "Luna";
  QTest::newRow("file upper") << "LUNA.qss"
                              << "Luna";
  QTest::newRow("asked lower") << "Luna.qss"
                               << "luna";
}

// In two of the three rows the file name and the asked name differ in case, one on each side, so
// the match must fold case on both.
void WindowTest::styleMatchedWithoutRegardToCase() {
  QFETCH(QString, fileName);
  QFETCH(QString, asked);
  QTemporaryDir dir;
  QFile file(dir.filePath(fileName));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("QPushButton { color: #123456; }");
  file.close();
  QVERIFY(ApplyStyle(*qApp, asked, dir.path()));
  // The file's bytes become the application's sheet exactly as written.
  QCOMPARE(qApp->styleSheet(),
           QStringLiteral("QPushButton { color: #123456; }"));
  // Clears the sheet so the next row, and the slot after this one, start from no sheet.
  qApp->setStyleSheet(QString());
}

void WindowTest::carriedLunaStyleApplies() {
  // No directory is given, and the name is asked in lower case; a sheet is still found.
  QVERIFY(ApplyStyle(*qApp, QStringLiteral("luna")));
  QVERIFY(qApp->styleSheet().contains(QStringLiteral("QTabBar::tab")));
}

void WindowTest::captionsAndStatusLine() {
  TForm1 form;
  QCOMPARE(SoftID, QStringLiteral("Ombrelin"));
  QCOMPARE(SoftName, QStringLiteral("Lanterwick"));
  QCOMPARE(form.windowTitle(), QStringLiteral("Lanterwick") + kVersion);
  auto* pages = Control<QTabWidget>(form, "PageControl1");
  QCOMPARE(pages->tabText(0), QStringLiteral("Lanterwick"));
  QCOMPARE(pages->tabText(1), QStringLiteral("关于"));
  QCOMPARE(pages->currentIndex(), 0);
  // The panel joins the version, a dot and the carried table's count. For example, version text
  // "1.2" and 20345 entries would read "当前数据库版本:1.2.20345".
  QCOMPARE(Control<QLabel>(form, "StatusBar1Panel")->text(),
           QStringLiteral("当前数据库版本:") + kVersion + QLatin1Char('.') +
               QString::number(lanterwick::CarriedTable().Count()));
  QVERIFY(lanterwick::CarriedTable().Count() > 20000);
}

void WindowTest::windowOpensAtItsSizeAndGrows() {
  // The window was of fixed size: on a small screen its buttons lay beyond
  // reach, and on a large one the result box showed seven lines.
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // 775 × 508 is both the opening size and the floor: the window may grow but never shrink below
  // it.
  QCOMPARE(form.size(), QSize(775, 508));
  QCOMPARE(form.minimumSize(), QSize(775, 508));
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(flags & Qt::WindowMaximizeButtonHint);
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  const QRect screen = form.screen()->availableGeometry();
  // Manhattan length adds the x and y offsets, so the window's centre may be at most 40 pixels off
  // the screen's centre in total.
  QVERIFY((form.geometry().center() - screen.center()).manhattanLength() <= 40);
  QVERIFY(screen.contains(form.geometry()));

  // Larger: the memos and the palette grow, the buttons keep their places
  // against their edges.
  const auto geometry = [&form](const char* name) {
    return Control<QWidget>(form, name)->geometry();
  };
  const int paletteWidth = geometry("ListBox1").width();
  // Grows the window by 200 × 150. Bottom-right buttons move by the same amount: Button1 goes from
  // (692, 458) to (892, 608).
  form.resize(975, 658);
  // Lets the layouts act on the resize before any geometry is read.
  QCoreApplication::processEvents();
  QCOMPARE(geometry("Button1"), QRect(892, 608, 75, 25));
  QCOMPARE(geometry("Button2"), QRect(802, 608, 75, 25));
  QCOMPARE(geometry("Button4"), QRect(712, 608, 75, 25));
  QCOMPARE(geometry("StatusBar1"), QRect(0, 639, 975, 19));
  QCOMPARE(geometry("PageControl1"), QRect(0, 0, 975, 602));
  QCOMPARE(geometry("Button_Search").topLeft(), QPoint(874, 34));
  // Of the 150 extra pixels of height, the input memo takes 50. The result box and the palette
  // share the rest, less whatever the style's tab bar uses.
  QCOMPARE(geometry("Memo1").size(), QSize(847, 154 + 50));
  QCOMPARE(geometry("Memo_Info").width(), 846);
  QCOMPARE(geometry("ListBox1").width(), paletteWidth);
  QVERIFY(geometry("Memo_Info").height() > 172 + 90);
  QCOMPARE(geometry("ListBox1").height(), geometry("Memo_Info").height());
  // Panel2's buttons are pinned to the panel's top-left, so Button3 keeps its stored place.
  QCOMPARE(geometry("Button3").topLeft(), QPoint(18, 6));
}

// Each row names a control, the object name of its parent and its stored geometry in the 775 × 508
// window. controlTree adjusts the docked ones for the page's real size.
void WindowTest::controlTree_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("parentName");
  QTest::addColumn<QRect>("geometry");
  // Where the page is 767 × 415 as laid out, docked controls come out at
  // exactly the stored places.
  QTest::newRow("StatusBar1") << "StatusBar1"
                              << "Form1" << QRect(0, 489, 775, 19);
  QTest::newRow("Button1") << "Button1"
                           << "Form1" << QRect(692, 458, 75, 25);
  QTest::newRow("Edit_SoftVer") << "Edit_SoftVer"
                                << "Form1" << QRect(8, 454, 121, 27);
  QTest::newRow("Button2") << "Button2"
                           << "Form1" << QRect(602, 458, 75, 25);
  QTest::newRow("PageControl1") << "PageControl1"
                                << "Form1" << QRect(0, 0, 775, 452);
  QTest::newRow("Button4") << "Button4"
                           << "Form1" << QRect(512, 458, 75, 25);
  QTest::newRow("GroupBox2") << "GroupBox2"
                             << "TabSheet1" << QRect(0, 0, 767, 177);
  QTest::newRow("Button_Search") << "Button_Search"
                                 << "GroupBox2" << QRect(674, 34, 75, 25);
  QTest::newRow("Memo1") << "Memo1"
                         << "GroupBox2" << QRect(2, 21, 647, 154);
  QTest::newRow("Panel2") << "Panel2"
                          << "TabSheet1" << QRect(0, 177, 767, 41);
  QTest::newRow("Button3") << "Button3"
                           << "Panel2" << QRect(18, 6, 75, 25);
  QTest::newRow("Button6") << "Button6"
                           << "Panel2" << QRect(112, 6, 75, 25);
  QTest::newRow("Button5") << "Button5"
                           << "Panel2" << QRect(205, 6, 75, 25);
  QTest::newRow("Panel1") << "Panel1"
                          << "TabSheet1" << QRect(0, 218, 767, 197);
  QTest::newRow("GroupBox1") << "GroupBox1"
                             << "Panel1" << QRect(1, 1, 765, 195);
  QTest::newRow("Memo_Info") << "Memo_Info"
                             << "GroupBox1" << QRect(2, 21, 646, 172);
  QTest::newRow("ListBox1") << "ListBox1"
                            << "GroupBox1" << QRect(648, 21, 115, 172);
  QTest::newRow("Label1") << "Label1"
                          << "TabSheet2" << QRect(296, 176, 142, 19);
}

void WindowTest::controlTree() {
  QFETCH(QString, name);
  QFETCH(QString, parentName);
  QFETCH(QRect, geometry);
  TForm1 form;
  // The geometries are laid out only once the window is shown and exposed.
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* widget = form.findChild<QWidget*>(name);
  QVERIFY2(widget, qPrintable(name));
  // Checks that each control sits in its named container, not only that it exists somewhere in the
  // form.
  QCOMPARE(widget->parentWidget()->objectName(), parentName);
  auto* sheet = Control<QWidget>(form, "TabSheet1");
  // The tab bar's height is the style's; the docked controls must still
  // fill the page exactly.
  const QRect page = sheet->rect();
  // dw and dh are how far the page differs from 767 × 415. For example, a 769 × 411 page gives dw
  // 2 and dh -4. GroupBox2 is then 769 wide, Panel1 is 769 × 193, Memo_Info is 168 high and
  // ListBox1 is 117 × 168.
  const int dw = page.width() - 767;
  const int dh = page.height() - 415;
  QRect expected = geometry;
  if (name == "GroupBox2" || name == "Panel2") expected.setWidth(767 + dw);
  if (name == "Panel1" || name == "GroupBox1") expected.adjust(0, 0, dw, dh);
  // Memo_Info keeps its stored width and takes only the height change; the width change goes to
  // ListBox1.
  if (name == "Memo_Info") expected.adjust(0, 0, 0, dh);
  if (name == "ListBox1") expected.adjust(0, 0, dw, dh);
  QCOMPARE(widget->geometry(), expected);
}

void WindowTest::texts() {
  TForm1 form;
  const std::pair<const char*, const char*> buttons[] = {
      {"Button1", "退出"},     {"Button2", "软件更新"},
      {"Button4", "更多查询"}, {"Button_Search", "查询"},
      {"Button3", "清理括号"}, {"Button5", "复制"},
      {"Button6", "清理逗号"}};
  for (const auto& [name, text] : buttons)
    QCOMPARE(Control<QPushButton>(form, name)->text(), QString::fromUtf8(text));
  QCOMPARE(Control<QGroupBox>(form, "GroupBox2")->title(),
           QStringLiteral("目前暂时文本框只能是汉字"));
  QCOMPARE(Control<QGroupBox>(form, "GroupBox1")->title(),
           QStringLiteral("结果") + QString(132, QLatin1Char(' ')) +
               QStringLiteral("左侧选中要替换字符双击即可修正"));
  QCOMPARE(MemoText(Control<QPlainTextEdit>(form, "Memo1")),
           QStringLiteral("钓鱼岛是中国的领土和主权\n神圣不可侵犯"));
  QVERIFY(MemoText(Control<QPlainTextEdit>(form, "Memo_Info")).isEmpty());
  auto* version = Control<QLineEdit>(form, "Edit_SoftVer");
  QCOMPARE(version->text(), kVersion);
  // The version is held in a hidden line edit; the window shows it only through the title and the
  // status panel.
  QVERIFY(version->isHidden());
  // The bare host of the update site, as a link to it.
  auto* site = Control<QLabel>(form, "Label1");
  // The label shows only the host taken from SoftUpdateURL. The link's target is that host's root,
  // and the update URL must start with the same host followed by "/?v=".
  const QString host = QUrl(SoftUpdateURL).host();
  QCOMPARE(site->text(),
           QStringLiteral("<a href=\"https://%1/\">%1</a>").arg(host));
  QVERIFY(SoftUpdateURL.startsWith(QStringLiteral("https://") + host +
                                   QStringLiteral("/?v=")));
  // Version, licence and the sources of the data.
  const QString about = Control<QLabel>(form, "Label_About")->text();
  QVERIFY(about.contains(QStringLiteral("Lanterwick ") + kVersion));
  for (const char* part :
       {"MIT", "Unihan", "phrase-pinyin-data", "jieba dict.txt", "Apache-2.0"})
    QVERIFY2(about.contains(QString::fromUtf8(part)), part);
  QVERIFY(MoreQueryURL.endsWith(QStringLiteral("/?v=")));
  QVERIFY(Control<QLabel>(form, "Label1")->wordWrap());
  // Input never wraps; the result wraps and scrolls vertically only.
  auto* input = Control<QPlainTextEdit>(form, "Memo1");
  auto* result = Control<QPlainTextEdit>(form, "Memo_Info");
  QCOMPARE(input->lineWrapMode(), QPlainTextEdit::NoWrap);
  QCOMPARE(result->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  QCOMPARE(result->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void WindowTest::fontsFindAnInstalledCjkFont() {
  TForm1 form;
  QCOMPARE(form.font().families().value(0), QStringLiteral("微软雅黑"));
  QCOMPARE(form.font().pixelSize(), 13);
  auto* result = Control<QPlainTextEdit>(form, "Memo_Info");
  QCOMPARE(result->font().pixelSize(), 15);
  // Every named control but the result box and the status bar shows the
  // window's font, whatever the platform or the style sheet sets for its
  // class. Each page is looked at while it is shown.
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* pages = Control<QTabWidget>(form, "PageControl1");
  auto* status = Control<QWidget>(form, "StatusBar1");
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    QCoreApplication::processEvents();
    for (QWidget* w : form.findChildren<QWidget*>()) {
      // Skipped: unnamed widgets, hidden ones, and the result box, the status bar and the palette
      // together with anything inside them. The result box and the palette have their own sizes,
      // 15 and at least 18.
      if (w->objectName().isEmpty() || !w->isVisible() || w == result ||
          result->isAncestorOf(w) || w == status || status->isAncestorOf(w) ||
          w->objectName() == QStringLiteral("ListBox1"))
        continue;
      QVERIFY2(w->font().pixelSize() == 13 &&
                   w->font().families().value(0) == QStringLiteral("微软雅黑"),
               qPrintable(w->objectName()));
    }
  }
  // The tab bar has no object name, so the loop above passes over it; it is checked here on its
  // own.
  QCOMPARE(pages->tabBar()->font().pixelSize(), 13);
  // The palette's tone marks need a larger size to be told apart.
  QVERIFY(Control<QWidget>(form, "ListBox1")->font().pixelSize() >= 18);
  // Characters beyond the BMP find a font too.
  QVERIFY(QFontMetrics(form.font()).inFontUcs4(0x20000));
  // Whatever family is picked must be able to write Chinese.
  const QString resolved = QFontInfo(form.font()).family();
  QVERIFY2(QFontDatabase::writingSystems(resolved).contains(
               QFontDatabase::SimplifiedChinese),
           qPrintable(resolved));
}

void WindowTest::paletteHoldsTheVowels() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto* list = Control<QListWidget>(form, "ListBox1");
  // The palette holds 28 entries, compared one by one with kPaletteVowels.
  QCOMPARE(list->count(), 28);
  for (int i = 0; i < 28; ++i) {
    const QString item = list->item(i)->text();
    QCOMPARE(item.size(), 1);  // precomposed, one code unit
    QCOMPARE(item.at(0).unicode(), lanterwick::kPaletteVowels[std::size_t(i)]);
  }
  // Rows are 19 pixels high with no gap: the second row starts where the first ends.
  QCOMPARE(list->visualItemRect(list->item(0)).height(), 19);
  QCOMPARE(list->visualItemRect(list->item(1)).top(), 19);
  QVERIFY(list->selectedItems().isEmpty());
}

void WindowTest::tabOrder() {
  TForm1 form;
  form.show();
  // Waits for the window to be active; without that, key presses would not move the focus.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  auto* first = Control<QWidget>(form, "Button1");
  first->setFocus();
  QStringList visited;
  for (int i = 0; i < 12; ++i) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The page control takes the focus on its tab bar.
    if (qobject_cast<QTabBar*>(focus)) focus = focus->parentWidget();
    visited << focus->objectName();
    // The Tab is sent to the recorded widget; for the page control that is the tab widget, not its
    // bar.
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  QCOMPARE(
      visited,
      // The tone change waits, disabled, for a mode that chooses by context.
      QStringList({"Button1", "Button2", "PageControl1", "Button_Search",
                   "ComboBox_Mode", "Memo1", "Memo_Info", "ListBox1", "Button3",
                   "Button5", "Button6", "Button4"}));
  QCOMPARE(QApplication::focusWidget(), first);
}

void WindowTest::iconHasEverySize() {
  const QIcon icon = AppIcon();
  // For each size, the pixmap must come out at exactly that size. For example, at 16 the corner
  // (0, 0) must be fully transparent and (8, 8) fully opaque.
  for (int size : kIconSizes) {
    const QImage image = icon.pixmap(QSize(size, size)).toImage();
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    // Transparent corner, opaque middle.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
  }
}

void WindowTest::exitButtonEndsTheLoopWithZero() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Queued so that the click happens inside the loop that QApplication::exec starts below.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(Control<QPushButton>(form, "Button1"), Qt::LeftButton);
  });
  // Guards against a close that never comes.
  QTimer::singleShot(5000, [] { QApplication::exit(99); });
  // exec returns the code the loop ended with. The button must end it with 0; the 99 fallback
  // makes a missing close fail the comparison instead of hanging.
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!form.isVisible());
}

void WindowTest::screenshots() {
  // Applies the sheet again by name, so the screenshots show that look whatever the earlier slots
  // left.
  QVERIFY(ApplyStyle(*qApp, QStringLiteral("Luna")));
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(Control<QPushButton>(form, "Button_Search"),
                    Qt::LeftButton);
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  // Waits for the annotation of the memo's opening text before the first page is captured.
  QVERIFY(finished.wait(5000));
  // Both images are written to the working directory, one for each page of the tab widget.
  QVERIFY(form.grab().save(QStringLiteral("window-page1.png")));
  Control<QTabWidget>(form, "PageControl1")->setCurrentIndex(1);
  QVERIFY(form.grab().save(QStringLiteral("window-page2.png")));
}

// Expands to a main that creates the QApplication and runs every slot of WindowTest.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"

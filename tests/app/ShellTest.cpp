// The window from the keyboard and from assistive technology, its links
// without a browser, pasting HTML, and Qt's own texts in Chinese.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QtTest>

#include "Form1.h"
#include "FormHelpers.h"
#include "PasteEdit.h"
#include "Translations.h"

namespace {

QPlainTextEdit* Input(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo1");
}
QPlainTextEdit* Result(TForm1& form) {
  return Control<QPlainTextEdit>(form, "Memo_Info");
}

}  // namespace

// Collects what the window asks the desktop to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void readingModeIsChosenAndRemembered();
  void focusStartsInTheInput();
  void enterOnAFocusedButtonClicksIt();
  void ctrlEnterInTheInputRunsSearch();
  void everyControlHasACleanAccessibleName();
  void noBrowserSaysSoInPassing();
  void labelsAndMessagesReachAssistiveTools();
  void siteLinkOnTheAboutPageOpens();
  void htmlOnlyClipboardPastesItsText();
  void qtTextsAreChineseWhenNoLocaleIsSet();
};

void ShellTest::initTestCase() {
  // Settings go to a test location, not the user's.
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName(QStringLiteral("Ombrelin"));
  QCoreApplication::setApplicationName(QStringLiteral("LanterwickTest"));
  QSettings().clear();
}

void ShellTest::readingModeIsChosenAndRemembered() {
  const QString input = QStringLiteral("一个银行\n不是长大的孩子");
  lanterwick::RenderOptions best;
  best.mode = lanterwick::ReadingMode::kBest;
  lanterwick::RenderOptions bestChanged = best;
  bestChanged.toneChange = true;
  lanterwick::RenderOptions bestFull = bestChanged;
  bestFull.lightTone = false;
  {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* mode = Control<QComboBox>(form, "ComboBox_Mode");
    auto* tone = Control<QCheckBox>(form, "CheckBox_ToneChange");
    auto* full = Control<QCheckBox>(form, "CheckBox_NoLightTone");
    // All readings by default, as laid out; the control sits right of the
    // input box, under "查询".
    QCOMPARE(mode->currentText(), QStringLiteral("全部读音"));
    QVERIFY(!tone->isChecked());
    QVERIFY(!tone->isEnabled());
    QVERIFY(!full->isChecked());
    QVERIFY(!full->isEnabled());
    QCOMPARE(full->x(), tone->x());
    QVERIFY(full->y() >= tone->geometry().bottom());
    QVERIFY(full->geometry().bottom() <
            Control<QWidget>(form, "GroupBox2")->height());
    QVERIFY(mode->x() >= Input(form)->geometry().right());
    QVERIFY(mode->y() >=
            Control<QWidget>(form, "Button_Search")->geometry().bottom());
    SetMemoText(Input(form), input);
    QSignalSpy finished(&form, &TForm1::AnnotationFinished);
    form.Button_SearchClick();
    QVERIFY(finished.wait(5000));
    QCOMPARE(MemoText(Result(form)), CoreAnnotation(input));

    mode->setCurrentIndex(2);
    QVERIFY(tone->isEnabled());
    form.Button_SearchClick();
    QVERIFY(finished.wait(5000));
    QCOMPARE(MemoText(Result(form)),
             AnnotateWhole(lanterwick::CarriedTable(), input, best));
    tone->setChecked(true);
    form.Button_SearchClick();
    QVERIFY(finished.wait(5000));
    QCOMPARE(MemoText(Result(form)),
             AnnotateWhole(lanterwick::CarriedTable(), input, bestChanged));
    QVERIFY(MemoText(Result(form)) !=
            AnnotateWhole(lanterwick::CarriedTable(), input, best));
    QVERIFY(MemoText(Result(form)).contains(QStringLiteral("(hái)(zi)")));
    // Full tones for drills: 孩子 hái zǐ.
    QVERIFY(full->isEnabled());
    full->setChecked(true);
    form.Button_SearchClick();
    QVERIFY(finished.wait(5000));
    QCOMPARE(MemoText(Result(form)),
             AnnotateWhole(lanterwick::CarriedTable(), input, bestFull));
    QVERIFY(MemoText(Result(form)).contains(QStringLiteral("(hái)(zǐ)")));
    if (const QString dir = qEnvironmentVariable("LANTERWICK_SCREENS");
        !dir.isEmpty())
      QVERIFY(form.grab().save(dir + QStringLiteral("/reading-options.png")));
  }
  // The next window starts where this one left off.
  TForm1 again;
  QCOMPARE(Control<QComboBox>(again, "ComboBox_Mode")->currentIndex(), 2);
  QVERIFY(Control<QCheckBox>(again, "CheckBox_ToneChange")->isChecked());
  QVERIFY(Control<QCheckBox>(again, "CheckBox_NoLightTone")->isChecked());
  QSettings().clear();
}

void ShellTest::focusStartsInTheInput() {
  // The focus used to start on "退出", so a Space right after start quit.
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(QApplication::focusWidget(), Input(form));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QVERIFY(form.isVisible());
  QVERIFY(MemoText(Input(form)).startsWith(QLatin1Char(' ')));
}

void ShellTest::enterOnAFocusedButtonClicksIt() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  SetMemoText(Result(form), QStringLiteral("(zhōng)"));
  auto* tool = Control<QPushButton>(form, "Button3");
  tool->setFocus();
  QTest::keyClick(tool, Qt::Key_Return);
  QCOMPARE(MemoText(Result(form)), QStringLiteral("zhōng"));
  auto* exit = Control<QPushButton>(form, "Button1");
  exit->setFocus();
  QTest::keyClick(exit, Qt::Key_Enter, Qt::KeypadModifier);
  QVERIFY(!form.isVisible());
}

void ShellTest::ctrlEnterInTheInputRunsSearch() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QVERIFY(Control<QPushButton>(form, "Button_Search")
              ->toolTip()
              .contains(QStringLiteral("Ctrl+Enter")));
  const QString input = MemoText(Input(form));
  QSignalSpy finished(&form, &TForm1::AnnotationFinished);
  QTest::keyClick(Input(form), Qt::Key_Return, Qt::ControlModifier);
  QVERIFY(finished.count() > 0 || finished.wait(5000));
  QCOMPARE(MemoText(Input(form)), input);  // no line break typed
  QCOMPARE(MemoText(Result(form)), CoreAnnotation(input));
}

void ShellTest::everyControlHasACleanAccessibleName() {
  // The result box was announced by its group's caption: "结果", 132
  // spaces, then the hint.
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  for (QWidget* w : form.findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->isHidden() ||
        w->objectName().startsWith(QStringLiteral("qt_")))
      continue;  // Qt's own parts
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    QVERIFY(a);
    const QString name = a->text(QAccessible::Name);
    const QString what = w->objectName() + QStringLiteral(": ") + name;
    if (w->objectName().startsWith(QStringLiteral("Panel")) ||
        w->objectName().startsWith(QStringLiteral("TabSheet")))
      continue;  // plain containers
    QVERIFY2(!name.trimmed().isEmpty(), qPrintable(what));
    QVERIFY2(!name.contains(QStringLiteral("  ")), qPrintable(what));
  }
  QCOMPARE(QAccessible::queryAccessibleInterface(Result(form))
               ->text(QAccessible::Name),
           QStringLiteral("结果"));
  QVERIFY(
      !QAccessible::queryAccessibleInterface(Control<QWidget>(form, "ListBox1"))
           ->text(QAccessible::Description)
           .isEmpty());
}

void ShellTest::labelsAndMessagesReachAssistiveTools() {
  // The status line was read as its fixed name "状态" instead of the
  // version it shows, the site link as "网站" instead of its host, and
  // messages in passing reached no accessible object at all.
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  auto name = [](QWidget* w) {
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
  };
  auto* line = Control<QLabel>(form, "StatusBar1Panel");
  QVERIFY(line->text().startsWith(QStringLiteral("当前数据库版本:")));
  QCOMPARE(name(line), line->text());
  auto* site = Control<QLabel>(form, "Label1");
  QCOMPARE(name(site), QUrl(SoftUpdateURL).host());

  // Qt's offscreen platform opens no browser: the link says so in passing,
  // in a label of the status bar that assistive tools find there.
  QTest::mouseClick(Control<QPushButton>(form, "Button2"), Qt::LeftButton);
  auto* message = Control<QLabel>(form, "StatusMessage");
  QVERIFY(message->isVisible());
  QCOMPARE(name(message), kNoBrowserMessage);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(
      Control<QWidget>(form, "StatusBar1"));
  QStringList shown;
  for (int i = 0; i < bar->childCount(); ++i)
    if (!bar->child(i)->state().invisible)
      shown << bar->child(i)->text(QAccessible::Name);
  QVERIFY2(shown.contains(kNoBrowserMessage), qPrintable(shown.join('|')));
  if (const QString dir = qEnvironmentVariable("LANTERWICK_SCREENS");
      !dir.isEmpty())
    QVERIFY(form.grab().save(dir + QStringLiteral("/status-message.png")));
  QTRY_VERIFY_WITH_TIMEOUT(!message->isVisible(), 10000);
  QVERIFY(line->isVisible());
}

void ShellTest::noBrowserSaysSoInPassing() {
  // With no browser the links failed without a word. The status line the
  // layout specifies comes back once the message has passed.
  TForm1 form;
  form.show();
  auto* status = Control<QStatusBar>(form, "StatusBar1");
  auto* line = Control<QLabel>(form, "StatusBar1Panel");
  const QString text = line->text();
  // Qt's offscreen platform opens nothing.
  QTest::mouseClick(Control<QPushButton>(form, "Button2"), Qt::LeftButton);
  QCOMPARE(status->currentMessage(), kNoBrowserMessage);
  QCOMPARE(line->text(), text);
  QTRY_VERIFY_WITH_TIMEOUT(status->currentMessage().isEmpty(), 10000);
  QVERIFY(line->isVisible());
  QVERIFY(!QApplication::activeModalWidget());
}

void ShellTest::siteLinkOnTheAboutPageOpens() {
  TForm1 form;
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  auto* label = Control<QLabel>(form, "Label1");
  emit label->linkActivated(QStringLiteral("https://ombrelin.example/"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QCOMPARE(catcher.urls.size(), 1);
  QCOMPARE(catcher.urls.front().host(), QUrl(SoftUpdateURL).host());
  QCOMPARE(label->textFormat(), Qt::RichText);
}

void ShellTest::htmlOnlyClipboardPastesItsText() {
  // A clipboard with only text/html used to paste nothing.
  TForm1 form;
  auto* input = Control<PasteEdit>(form, "Memo1");
  input->clear();
  auto* data = new QMimeData;
  data->setHtml(QStringLiteral("<p>中<b>国</b>&amp;</p>"));
  QGuiApplication::clipboard()->setMimeData(data);
  QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasText());
  QVERIFY(input->canPaste());
  input->paste();
  QCOMPARE(MemoText(input), QStringLiteral("中国&"));
}

void ShellTest::qtTextsAreChineseWhenNoLocaleIsSet() {
  // The right-click menus were in English in a Chinese window.
  const QLocale unset = TranslationLocale(QLocale::c());
  QCOMPARE(unset.language(), QLocale::Chinese);
  QCOMPARE(TranslationLocale(QLocale(QLocale::German)).language(),
           QLocale::German);
  QVERIFY2(InstallQtTranslations(*qApp, unset),
           "Qt's translations (qt6-translations-l10n) are not installed");
  const QString undo =
      QCoreApplication::translate("QWidgetTextControl", "&Undo");
  QVERIFY(undo != QStringLiteral("&Undo"));
  QVERIFY(undo.contains(QChar(u'撤')));
}

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"

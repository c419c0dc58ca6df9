// The window on a small screen: 1280 × 800 at a scale factor of 2 leaves
// 640 × 400 for a window laid out at 775 × 508 (the test's environment sets
// both). It used to open at (-68, -54) with its tabs, "查询" and the bottom
// buttons off the screen, and could not be resized.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "Form1.h"
#include "FormHelpers.h"

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void everyControlIsOnTheScreen();
  void maximisedItGrows();
};

namespace {

// Whether all of `widget` lies within the window and the window within the
// screen's free area.
bool Reachable(QWidget& form, QWidget* widget) {
  const QRect inWindow(widget->mapTo(&form, QPoint()), widget->size());
  return form.rect().contains(inWindow) &&
         form.screen()->availableGeometry().contains(form.geometry());
}

}  // namespace

void ScreenFitTest::everyControlIsOnTheScreen() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QSize room = form.screen()->availableGeometry().size();
  QCOMPARE(room, QSize(640, 400));
  QVERIFY(form.width() <= room.width() && form.height() <= room.height());
  QVERIFY(form.minimumWidth() <= form.width());
  QVERIFY(form.minimumHeight() <= form.height());
  for (const char* name :
       {"Button_Search", "Button1", "Button2", "Button4", "Button3", "Button5",
        "Button6", "Memo1", "Memo_Info", "ListBox1", "StatusBar1"})
    QVERIFY2(Reachable(form, Control<QWidget>(form, name)), name);
  auto* pages = Control<QTabWidget>(form, "PageControl1");
  QVERIFY(Reachable(form, pages->tabBar()));
  QVERIFY(form.grab().save(QStringLiteral("window-small-screen.png")));
}

void ScreenFitTest::maximisedItGrows() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const int before = Control<QWidget>(form, "Memo_Info")->height();
  form.resize(900, 700);  // larger than laid out, as a larger screen allows
  QCoreApplication::processEvents();
  QVERIFY(Control<QWidget>(form, "Memo_Info")->height() > before);
  QCOMPARE(Control<QWidget>(form, "Button1")->geometry().bottomRight(),
           QPoint(900 - 8 - 1, 700 - 25 - 1));
}

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"

// The main window: input box, "查询", result box with its touch-up tools
// and vowel palette, the web links, and the About page.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <string_view>

#include "AnnotationRun.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class DockLayout;
class PasteEdit;
class QUrl;
class FileCommands;
class PrintPages;
class QAction;
class QKeySequence;
class ResultBox;
class RubyCopier;
class UserWordActions;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace lanterwick {
class DBList;
}

// Product identifier (goes into the web links) and program title (goes
// into the captions); empty until the window has been created.
extern QString SoftID;
extern QString SoftName;

// Shown for a while in the status bar when a link cannot be opened.
inline const QString kNoBrowserMessage =
    QStringLiteral("未能打开网页：没有可用的浏览器");

// Site roots of the two web links; SoftID and the version text follow.
inline const QString SoftUpdateURL =
    QStringLiteral("https://ombrelin.example/?v=");
inline const QString MoreQueryURL =
    QStringLiteral("https://lookup.ombrelin.example/?v=");

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Whether an annotation is still being read or written into the result box.
  bool IsAnnotating() const { return run_ && run_->IsRunning(); }

  // Inputs up to this many units are read in one go; larger ones a block at
  // a time over several turns of the event loop.
  static constexpr int kReadAtOnceUnits = AnnotationRun::kReadAtOnceUnits;

 signals:
  // The result box holds the complete annotation of the last "查询".
  void AnnotationFinished();
  // A clean-up tool's work is complete.
  void CleanUpFinished();

 public slots:
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button_SearchClick();
  void ListBox1DblClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Construction, in this order.
  void CreateWindow();
  void CreateStatusBar();
  void CreateBottomRow();
  void CreatePages();
  void CreateInputGroup();
  void CreateModeControls();
  void CreateResultGroup();
  void CreateToolsRow();
  void CreateAboutPage();
  void CreateLinkButton();
  void ApplyWindowFont();
  void SetFocusOrder();
  void FormCreate();
  void CreateResultBox();
  void CreateRun();
  void LoadReadingSettings();
  void CreateKeys();
  void CreateActions();
  QAction* AddAction(const char* name, const QString& text,
                     const QKeySequence& keys);
  void FitToScreen();
  void LayOut();

  void FormDestroy();

  void ReadingSettingsChanged();
  void ApplyReadingSettings();

  void EndRun();
  void SaveResult();
  void OpenLink(const QString& base);
  void OpenUrl(const QUrl& url);

  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusBar1Panel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  QLineEdit* Edit_SoftVer = nullptr;
  QPushButton* Button2 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QPushButton* Button_Search = nullptr;
  QComboBox* ComboBox_Mode = nullptr;  // all readings, ranked, best only
  QCheckBox* CheckBox_ToneChange = nullptr;
  QCheckBox* CheckBox_NoLightTone = nullptr;
  PasteEdit* Memo1 = nullptr;
  QWidget* Panel1 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  PasteEdit* Memo_Info = nullptr;
  QListWidget* ListBox1 = nullptr;
  QWidget* Panel2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label_About = nullptr;  // version, licence, data sources
  QPushButton* Button4 = nullptr;

  const lanterwick::DBList* DBList = nullptr;

  DockLayout* sheetDock_ = nullptr;
  DockLayout* inputDock_ = nullptr;
  DockLayout* resultDock_ = nullptr;
  AnnotationRun* run_ = nullptr;
  ResultBox* box_ = nullptr;
  FileCommands* files_ = nullptr;
  PrintPages* printing_ = nullptr;
  RubyCopier* rubyCopier_ = nullptr;
  UserWordActions* userWords_ = nullptr;
  QTimer progressDelay_;  // shows the progress bar once a run lasts
};

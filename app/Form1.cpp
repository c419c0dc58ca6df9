#include "Form1.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "AnnotationRun.h"
#include "DockLayout.h"
#include "FileCommands.h"
#include "PasteEdit.h"
#include "PrintPages.h"
#include "ReadingPicker.h"
#include "ResultBox.h"
#include "ResultCleanUp.h"
#include "RubyCopier.h"
#include "TextBridge.h"
#include "UserWordActions.h"
#include "WindowFont.h"
#include "dictionary/CharTable.h"
#include "results/TouchUp.h"
#include "version/Version.h"

QString SoftID;
QString SoftName;

namespace {

using Align = DockLayout::Align;

// The window's size as laid out: its default, and its least where the
// screen has room.
constexpr QSize kFormSize(775, 508);
// Where the controls stand at that size; LayOut() moves them as it grows.
constexpr QRect kStatusBarRect(0, 489, 775, 19);
constexpr QRect kPagesRect(0, 0, 775, 452);
constexpr QRect kQuitRect(692, 458, 75, 25);
constexpr QRect kUpdateRect(602, 458, 75, 25);
constexpr QRect kMoreQueryRect(512, 458, 75, 25);
constexpr QRect kVersionRect(8, 454, 121, 27);
constexpr QRect kSearchRect(674, 34, 75, 25);
constexpr QRect kModeRect(656, 72, 106, 24);
constexpr QRect kToneChangeRect(658, 102, 104, 20);
constexpr QRect kNoLightToneRect(658, 124, 104, 20);
constexpr int kInputGroupHeight = 177;
constexpr int kInputWidth = 647;
constexpr int kResultWidth = 646;
constexpr int kNoBrowserMessageMs = 6000;

const QString kModeKey = QStringLiteral("reading/mode");
const QString kToneChangeKey = QStringLiteral("reading/toneChange");
const QString kNoLightToneKey = QStringLiteral("reading/noLightTone");

// A run shorter than this shows no progress bar.
constexpr int kProgressDelayMs = 500;

class RowHeightDelegate : public QStyledItemDelegate {
 public:
  RowHeightDelegate(int height, QObject* parent)
      : QStyledItemDelegate(parent), height_(height) {}
  QSize sizeHint(const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(height_);
    return size;
  }

 private:
  int height_;
};

// Enter on a focused button clicks it, as Space does.
class EnterClicks : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    static_cast<QPushButton*>(watched)->click();
    return true;
  }
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text,
                        QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  // The button need not be a default button for Enter to click it.
  button->setAutoDefault(false);
  button->installEventFilter(new EnterClicks(button));
  return button;
}

// The palette: Enter and Space write the current vowel, as a double-click
// does.
class PaletteKeys : public QObject {
 public:
  PaletteKeys(QListWidget* list, std::function<void()> apply)
      : QObject(list), apply_(std::move(apply)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
        key->key() != Qt::Key_Space)
      return false;
    auto* list = static_cast<QListWidget*>(watched);
    if (QListWidgetItem* item = list->currentItem()) {
      item->setSelected(true);
      apply_();
    }
    return true;
  }

 private:
  std::function<void()> apply_;
};

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
  CreateWindow();
  CreateStatusBar();
  CreateBottomRow();
  CreatePages();
  CreateLinkButton();
  ApplyWindowFont();
  SetFocusOrder();
  FormCreate();
  CreateResultBox();
  CreateRun();
  LoadReadingSettings();
  CreateKeys();
  CreateActions();
  if (DBList)
    userWords_ = new UserWordActions(this, box_->Picker(), StatusBar1, *DBList);
  FitToScreen();
  LayOut();
  // Typing can start at once.
  Memo1->setFocus();
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::CreateWindow() {
  setObjectName(QStringLiteral("Form1"));
  resize(kFormSize);
  setFont(WindowFont(13));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setGeometry(kStatusBarRect);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setAccessibleName(QStringLiteral("状态栏"));
  StatusBar1->setFont(QApplication::font(StatusBar1));
  StatusBar1Panel = new QLabel(StatusBar1);
  StatusBar1Panel->setObjectName(QStringLiteral("StatusBar1Panel"));
  StatusBar1Panel->setMinimumWidth(100);
  // No accessible name of its own: assistive tools read the line it shows.
  StatusBar1->addWidget(StatusBar1Panel, 1);
  // Messages in passing show in a label of their own, whose text assistive
  // tools read (and hear of as it changes); the bar paints its messages
  // itself, out of their reach. The label takes the bar's width, which
  // leaves the bar no room to paint the message a second time.
  auto* message = new QLabel(StatusBar1);
  message->setObjectName(QStringLiteral("StatusMessage"));
  message->setMinimumWidth(100);
  message->hide();
  StatusBar1->addPermanentWidget(message, 1);
  connect(StatusBar1, &QStatusBar::messageChanged, message,
          [message](const QString& text) {
            message->setText(text);
            message->setVisible(!text.isEmpty());
            QAccessibleEvent changed(message, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&changed);
          });
  ProgressBar1 = new QProgressBar(StatusBar1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 1000);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setAccessibleName(QStringLiteral("查询进度"));
  ProgressBar1->setFixedSize(160, 13);
  StatusBar1->addPermanentWidget(ProgressBar1);
  ProgressBar1->hide();
}

void TForm1::CreateBottomRow() {
  Button1 = MakeButton(this, "Button1", QStringLiteral("退出"), kQuitRect);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  Edit_SoftVer =
      new QLineEdit(QString::fromLatin1(lanterwick::kVersionText), this);
  Edit_SoftVer->setObjectName(QStringLiteral("Edit_SoftVer"));
  Edit_SoftVer->setGeometry(kVersionRect);
  Edit_SoftVer->setAccessibleName(QStringLiteral("版本"));
  Edit_SoftVer->hide();

  Button2 =
      MakeButton(this, "Button2", QStringLiteral("软件更新"), kUpdateRect);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::CreateLinkButton() {
  // Last in the layout's order, after the pages.
  Button4 =
      MakeButton(this, "Button4", QStringLiteral("更多查询"), kMoreQueryRect);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

void TForm1::CreatePages() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(kPagesRect);
  PageControl1->setAccessibleName(QStringLiteral("页面"));

  // First page: input, tools row, result.
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QString());
  CreateInputGroup();
  CreateResultGroup();
  CreateToolsRow();
  sheetDock_ = new DockLayout(TabSheet1, {});
  sheetDock_->AddDocked(GroupBox2, Align::Top, kInputGroupHeight);
  sheetDock_->AddDocked(Panel1, Align::Client);
  sheetDock_->AddDocked(Panel2, Align::Top, 41);

  CreateAboutPage();
  PageControl1->setCurrentIndex(0);
}

void TForm1::CreateInputGroup() {
  GroupBox2 =
      new QGroupBox(QStringLiteral("目前暂时文本框只能是汉字"), TabSheet1);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setAccessibleName(GroupBox2->title());
  inputDock_ = new DockLayout(GroupBox2, {2, 21, 2, 2});
  Button_Search = MakeButton(GroupBox2, "Button_Search", QStringLiteral("查询"),
                             kSearchRect);
  connect(Button_Search, &QPushButton::clicked, this,
          &TForm1::Button_SearchClick);
  Button_Search->setToolTip(
      QStringLiteral("为输入框中的文字注音（Ctrl+Enter）"));
  Button_Search->setAccessibleDescription(Button_Search->toolTip());
  CreateModeControls();
  Memo1 = new PasteEdit(GroupBox2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setTabChangesFocus(true);
  Memo1->setAccessibleName(QStringLiteral("输入"));
  Memo1->setAccessibleDescription(
      QStringLiteral("要注音的汉字；Ctrl+Enter 查询"));
  SetMemoText(Memo1, QStringLiteral("钓鱼岛是中国的领土和主权\n神圣不可侵犯"));
  inputDock_->AddDocked(Memo1, Align::Left, kInputWidth);
}

void TForm1::CreateToolsRow() {
  Panel2 = new QWidget(TabSheet1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Button3 = MakeButton(Panel2, "Button3", QStringLiteral("清理括号"),
                       {18, 6, 75, 25});
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  Button5 =
      MakeButton(Panel2, "Button5", QStringLiteral("复制"), {205, 6, 75, 25});
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  Button6 = MakeButton(Panel2, "Button6", QStringLiteral("清理逗号"),
                       {112, 6, 75, 25});
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
}

void TForm1::CreateModeControls() {
  // In the free space under "查询": which readings a group shows.
  ComboBox_Mode = new QComboBox(GroupBox2);
  ComboBox_Mode->setObjectName(QStringLiteral("ComboBox_Mode"));
  ComboBox_Mode->setGeometry(kModeRect);
  ComboBox_Mode->addItem(QStringLiteral("全部读音"),
                         static_cast<int>(lanterwick::ReadingMode::kAll));
  ComboBox_Mode->addItem(QStringLiteral("语境读音在前"),
                         static_cast<int>(lanterwick::ReadingMode::kRanked));
  ComboBox_Mode->addItem(QStringLiteral("只取语境读音"),
                         static_cast<int>(lanterwick::ReadingMode::kBest));
  ComboBox_Mode->setToolTip(
      QStringLiteral("全部读音：多音字列出所有读音，由你逐个确定\n"
                     "语境读音在前：按上下文选出的读音排在最前\n"
                     "只取语境读音：每个字只写按上下文选出的读音\n"
                     "下次查询时生效"));
  ComboBox_Mode->setAccessibleName(QStringLiteral("读音方式"));
  ComboBox_Mode->setAccessibleDescription(ComboBox_Mode->toolTip());
  CheckBox_ToneChange = new QCheckBox(QStringLiteral("一、不变调"), GroupBox2);
  CheckBox_ToneChange->setObjectName(QStringLiteral("CheckBox_ToneChange"));
  CheckBox_ToneChange->setGeometry(kToneChangeRect);
  CheckBox_ToneChange->setToolTip(
      QStringLiteral("按上下文取读音时，“一”“不”写变调（一个 yí gè，不是 "
                     "bú shì）；不选则写本调"));
  CheckBox_ToneChange->setAccessibleName(QStringLiteral("一、不变调"));
  CheckBox_ToneChange->setAccessibleDescription(CheckBox_ToneChange->toolTip());
  CheckBox_NoLightTone = new QCheckBox(QStringLiteral("不标轻声"), GroupBox2);
  CheckBox_NoLightTone->setObjectName(QStringLiteral("CheckBox_NoLightTone"));
  CheckBox_NoLightTone->setGeometry(kNoLightToneRect);
  CheckBox_NoLightTone->setToolTip(
      QStringLiteral("按上下文取读音时，每个音节都写本调（朋友 péng yǒu），"
                     "供练习声调；不选则轻声不标调（朋友 péng you）"));
  CheckBox_NoLightTone->setAccessibleName(QStringLiteral("不标轻声"));
  CheckBox_NoLightTone->setAccessibleDescription(
      CheckBox_NoLightTone->toolTip());
}

void TForm1::LoadReadingSettings() {
  // Remembered between runs of the program.
  const QSettings settings;
  const int mode = ComboBox_Mode->findData(
      settings.value(kModeKey, static_cast<int>(lanterwick::ReadingMode::kAll))
          .toInt());
  ComboBox_Mode->setCurrentIndex(std::max(mode, 0));
  CheckBox_ToneChange->setChecked(
      settings.value(kToneChangeKey, false).toBool());
  CheckBox_NoLightTone->setChecked(
      settings.value(kNoLightToneKey, false).toBool());
  ApplyReadingSettings();
  connect(ComboBox_Mode, &QComboBox::currentIndexChanged, this,
          &TForm1::ReadingSettingsChanged);
  connect(CheckBox_ToneChange, &QCheckBox::toggled, this,
          &TForm1::ReadingSettingsChanged);
  connect(CheckBox_NoLightTone, &QCheckBox::toggled, this,
          &TForm1::ReadingSettingsChanged);
}

void TForm1::ReadingSettingsChanged() {
  QSettings settings;
  settings.setValue(kModeKey, ComboBox_Mode->currentData().toInt());
  settings.setValue(kToneChangeKey, CheckBox_ToneChange->isChecked());
  settings.setValue(kNoLightToneKey, CheckBox_NoLightTone->isChecked());
  ApplyReadingSettings();
}

void TForm1::ApplyReadingSettings() {
  lanterwick::RenderOptions options = run_->Options();
  options.mode = static_cast<lanterwick::ReadingMode>(
      ComboBox_Mode->currentData().toInt());
  options.toneChange = CheckBox_ToneChange->isChecked();
  options.lightTone = !CheckBox_NoLightTone->isChecked();
  run_->SetOptions(options);
  // The tone change and light tones are choices by context; all readings
  // are citation ones.
  CheckBox_ToneChange->setEnabled(options.mode !=
                                  lanterwick::ReadingMode::kAll);
  CheckBox_NoLightTone->setEnabled(options.mode !=
                                   lanterwick::ReadingMode::kAll);
}

void TForm1::CreateResultGroup() {
  Panel1 = new QWidget(TabSheet1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panelDock = new DockLayout(Panel1, {1, 1, 1, 1});
  GroupBox1 =
      new QGroupBox(QStringLiteral("结果") + QString(132, QLatin1Char(' ')) +
                        QStringLiteral("左侧选中要替换字符双击即可修正"),
                    Panel1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  // The caption's run of spaces is layout, not words.
  GroupBox1->setAccessibleName(QStringLiteral("结果"));
  GroupBox1->setAccessibleDescription(
      QStringLiteral("左侧选中要替换字符双击即可修正"));
  panelDock->AddDocked(GroupBox1, Align::Client);
  resultDock_ = new DockLayout(GroupBox1, {2, 21, 2, 2});
  Memo_Info = new PasteEdit(GroupBox1);
  Memo_Info->setObjectName(QStringLiteral("Memo_Info"));
  Memo_Info->setFont(WindowFont(15));
  Memo_Info->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo_Info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo_Info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_Info->setTabChangesFocus(true);
  Memo_Info->setAccessibleName(QStringLiteral("结果"));
  Memo_Info->setAccessibleDescription(QStringLiteral(
      "每行文字之上是它的读音；选中要替换的字母，再在右侧双击声调元音"));
  resultDock_->AddDocked(Memo_Info, Align::Left, kResultWidth);
  ListBox1 = new QListWidget(GroupBox1);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setItemDelegate(new RowHeightDelegate(19, ListBox1));
  for (char16_t vowel : lanterwick::kPaletteVowels)
    ListBox1->addItem(QString(QChar(vowel)));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this,
          &TForm1::ListBox1DblClick);
  ListBox1->installEventFilter(
      new PaletteKeys(ListBox1, [this] { ListBox1DblClick(); }));
  // The same as a menu command, which assistive technology offers as an
  // action of its own (the context-menu key opens it).
  auto* write = new QAction(QStringLiteral("写入结果"), ListBox1);
  write->setObjectName(QStringLiteral("Action_WriteVowel"));
  write->setShortcut(Qt::Key_Return);
  write->setShortcutContext(Qt::WidgetShortcut);
  connect(write, &QAction::triggered, this, [this] {
    if (QListWidgetItem* item = ListBox1->currentItem()) {
      item->setSelected(true);
      ListBox1DblClick();
    }
  });
  ListBox1->addAction(write);
  ListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
  ListBox1->setAccessibleName(QStringLiteral("声调元音"));
  ListBox1->setAccessibleDescription(
      QStringLiteral("双击、Enter 或空格把所选元音写到结果中选中的位置"));
  resultDock_->AddDocked(ListBox1, Align::Client);
}

void TForm1::CreateAboutPage() {
  // Second page: the maker's host.
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("关于"));
  const QUrl site(SoftUpdateURL);
  Label1 = new QLabel(QStringLiteral("<a href=\"%1://%2/\">%2</a>")
                          .arg(site.scheme(), site.host()),
                      TabSheet2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(296, 176, 142, 19);
  Label1->setWordWrap(true);
  Label1->setTextFormat(Qt::RichText);
  Label1->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // Read as the host name it shows; what it is comes after.
  Label1->setAccessibleDescription(QStringLiteral("网站"));
  connect(Label1, &QLabel::linkActivated, this,
          [this](const QString& link) { OpenUrl(QUrl(link)); });
  Label_About = new QLabel(TabSheet2);
  Label_About->setObjectName(QStringLiteral("Label_About"));
  Label_About->setGeometry(120, 210, 530, 160);
  Label_About->setWordWrap(true);
  Label_About->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label_About->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TForm1::ApplyWindowFont() {
  // Under an application style sheet, controls inside the tab widget's
  // page stack do not inherit the window's font; give it to every control
  // that has none of its own.
  const QList<QWidget*> controls = findChildren<QWidget*>();
  for (QWidget* control : controls) {
    if (!control->objectName().isEmpty() &&
        !control->testAttribute(Qt::WA_SetFont) && control != StatusBar1 &&
        !StatusBar1->isAncestorOf(control))
      control->setFont(font());
  }
  PageControl1->tabBar()->setFont(font());
  // Tone marks at the window's size are two or three pixels tall.
  QFont vowels = WindowFont(18);
  vowels.setFamilies(ToneMarkFontFamilies());
  ListBox1->setFont(vowels);
}

void TForm1::SetFocusOrder() {
  // Focus order of the layout: the window's own controls, then each
  // container's children in place of the container.
  QWidget* order[] = {Button1,
                      Edit_SoftVer,
                      Button2,
                      PageControl1,
                      Button_Search,
                      ComboBox_Mode,
                      CheckBox_ToneChange,
                      CheckBox_NoLightTone,
                      Memo1,
                      Memo_Info,
                      ListBox1,
                      Button3,
                      Button5,
                      Button6,
                      Button4};
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
}

void TForm1::CreateResultBox() {
  box_ = new ResultBox(
      Memo_Info, StatusBar1,
      [this](char32_t cp) {
        return DBList ? DBList->ReadingsOf(cp) : lanterwick::ReadingList{};
      },
      this);
  connect(box_->CleanUp(), &ResultCleanUp::Finished, this,
          &TForm1::CleanUpFinished);
}

void TForm1::CreateRun() {
  run_ = new AnnotationRun(*DBList, this);
  progressDelay_.setSingleShot(true);
  progressDelay_.setInterval(kProgressDelayMs);
  connect(&progressDelay_, &QTimer::timeout, this, [this] {
    if (IsAnnotating()) ProgressBar1->show();
  });
  connect(run_, &AnnotationRun::Started, this, [this] {
    ProgressBar1->setValue(0);
    progressDelay_.start();
  });
  connect(run_, &AnnotationRun::Progress, ProgressBar1,
          &QProgressBar::setValue);
  connect(run_, &AnnotationRun::PieceReady, box_, &ResultBox::Append);
  connect(run_, &AnnotationRun::Finished, this, [this] {
    EndRun();
    emit AnnotationFinished();
  });
  connect(box_, &ResultBox::HeldChanged, run_, &AnnotationRun::SetHeld);
}

void TForm1::CreateKeys() {
  // Ctrl+Enter in the input box runs "查询".
  for (const QKeyCombination keys :
       {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
    auto* search = new QShortcut(QKeySequence(keys), Memo1);
    search->setContext(Qt::WidgetShortcut);
    connect(search, &QShortcut::activated, this, &TForm1::Button_SearchClick);
  }
}

QAction* TForm1::AddAction(const char* name, const QString& text,
                           const QKeySequence& keys) {
  auto* action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);
  return action;
}

void TForm1::CreateActions() {
  // Opening (Ctrl+O, or a file dropped on the input box) and saving text
  // files; printing (Ctrl+P, PDF); the groups left to settle (F3); the copy
  // as ruby HTML.
  files_ = new FileCommands(this, Memo1, Memo_Info, StatusBar1);
  printing_ = new PrintPages(this, Memo_Info, StatusBar1);
  rubyCopier_ = new RubyCopier(Memo_Info, StatusBar1, this);
  QAction* open = AddAction("OpenFile", QStringLiteral("打开文本文件…"),
                            QKeySequence::Open);
  connect(open, &QAction::triggered, files_, &FileCommands::Open);
  QAction* save =
      AddAction("SaveResult", QStringLiteral("保存结果…"), QKeySequence::Save);
  connect(save, &QAction::triggered, this, &TForm1::SaveResult);
  QAction* next =
      AddAction("NextUnsettled", QStringLiteral("下一个待定读音"), Qt::Key_F3);
  connect(next, &QAction::triggered, box_,
          [this] { box_->GoToUnsettled(false); });
  QAction* previous =
      AddAction("PreviousUnsettled", QStringLiteral("上一个待定读音"),
                QKeySequence(Qt::SHIFT | Qt::Key_F3));
  connect(previous, &QAction::triggered, box_,
          [this] { box_->GoToUnsettled(true); });
  QAction* ruby = AddAction("CopyAsRuby", QStringLiteral("复制为注音 HTML"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  connect(ruby, &QAction::triggered, rubyCopier_, &RubyCopier::CopyAsRuby);
  box_->Picker()->SetExtraActions({ruby, next, printing_->PreviewAction(),
                                   printing_->ExportAction(),
                                   printing_->OptionsAction()});
}

void TForm1::SaveResult() {
  // A result still being written would be saved in part.
  const QString unfinished = box_->Unfinished();
  if (unfinished.isEmpty()) {
    files_->Save();
    return;
  }
  auto* box = new QMessageBox(
      QMessageBox::Warning, windowTitle(),
      QStringLiteral("%1，结果没有保存。请等它完成后再保存。").arg(unfinished),
      QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("FileMessage"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void TForm1::FitToScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  // Before the window is shown its frame is not known; leave room for a
  // usual one so that the title bar stays on the screen.
  const QSize frame(16, 40);
  const QSize fit = kFormSize.boundedTo(room.size() - frame);
  setMinimumSize(fit.boundedTo(kFormSize));
  resize(fit);
  QRect placed(QPoint(), fit + frame);
  placed.moveCenter(room.center());
  move(std::max(placed.left(), room.left()),
       std::max(placed.top(), room.top()));
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TForm1::LayOut() {
  // At the specified size every control is where the layout puts it. Made
  // larger, the pages take the room and the bottom row keeps its place
  // against the bottom right corner; the input box takes a third of the
  // extra height, the result box the rest, and both the extra width.
  const int dw = width() - kFormSize.width();
  const int dh = height() - kFormSize.height();
  StatusBar1->setGeometry(kStatusBarRect.adjusted(0, dh, dw, dh));
  const QPoint corner(dw, dh);
  Button1->move(kQuitRect.topLeft() + corner);
  Button2->move(kUpdateRect.topLeft() + corner);
  Button4->move(kMoreQueryRect.topLeft() + corner);
  Edit_SoftVer->move(kVersionRect.topLeft() + QPoint(0, dh));
  PageControl1->setGeometry(
      QRect(kPagesRect.topLeft(),
            QSize(width(), std::max(120, kPagesRect.height() + dh))));
  const int inputGrow = dh >= 0 ? dh / 3 : dh / 2;
  sheetDock_->SetExtent(GroupBox2, std::max(80, kInputGroupHeight + inputGrow));
  const int inputWidth = std::max(160, kInputWidth + dw);
  inputDock_->SetExtent(Memo1, inputWidth);
  resultDock_->SetExtent(Memo_Info, std::max(160, kResultWidth + dw));
  // The controls beside the input box keep their place against its right.
  const QPoint right(inputWidth - kInputWidth, 0);
  Button_Search->move(kSearchRect.topLeft() + right);
  ComboBox_Mode->move(kModeRect.topLeft() + right);
  CheckBox_ToneChange->move(kToneChangeRect.topLeft() + right);
  CheckBox_NoLightTone->move(kNoLightToneRect.topLeft() + right);
}

void TForm1::FormCreate() {
  SoftID = QStringLiteral("Ombrelin");
  SoftName = QStringLiteral("Lanterwick");
  setWindowTitle(SoftName + Edit_SoftVer->text());
  PageControl1->setTabText(0, SoftName);
  DBList = &lanterwick::CarriedTable();
  StatusBar1Panel->setText(QStringLiteral("当前数据库版本:") +
                           Edit_SoftVer->text() + QLatin1Char('.') +
                           QString::number(DBList->Count()));
  Label_About->setText(
      QStringLiteral("%1 %2\n汉字注音工具 · 许可证 %3\n\n"
                     "读音数据：Unicode Unihan 数据库（Unicode 使用条款）\n"
                     "词语读音：phrase-pinyin-data（MIT）\n"
                     "分词词频：jieba dict.txt（MIT）\n"
                     "多音字例句：CPP polyphone sentences（Apache-2.0）")
          .arg(SoftName, Edit_SoftVer->text(),
               QStringLiteral(LANTERWICK_LICENSE)));
}

void TForm1::FormDestroy() {
  EndRun();
  DBList = nullptr;
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing must not wait for a long run.
  EndRun();
  QWidget::closeEvent(event);
}

void TForm1::Button1Click() { close(); }

void TForm1::Button_SearchClick() {
  // A second click supersedes the run in progress: nothing it produced is
  // inserted any more.
  EndRun();
  box_->BeginRun();
  // The user's list as its file has it now: an edit made since, here or
  // by another program, counts from this run on.
  if (userWords_) {
    lanterwick::RenderOptions options = run_->Options();
    options.userWords = userWords_->ForNextRun();
    run_->SetOptions(options);
  }
  run_->Start(Memo1);
}

void TForm1::EndRun() {
  if (run_) run_->Stop();
  progressDelay_.stop();
  ProgressBar1->hide();
  if (box_) box_->EndRun();
}

void TForm1::Button3Click() {
  box_->CleanUp()->Remove(lanterwick::kParentheses);
}

void TForm1::Button6Click() { box_->CleanUp()->Remove(lanterwick::kCommas); }

void TForm1::Button5Click() {
  Memo_Info->selectAll();
  QGuiApplication::clipboard()->setText(MemoText(Memo_Info));
}

void TForm1::ListBox1DblClick() {
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  if (selected.isEmpty()) return;
  box_->WriteOverSelection(selected.front()->text());
}

void TForm1::OpenLink(const QString& base) {
  const QString address = base + SoftID + Edit_SoftVer->text();
  // No percent-encoding of our own: the text goes into the URL as it is.
  OpenUrl(QUrl(address, QUrl::TolerantMode));
}

void TForm1::OpenUrl(const QUrl& url) {
  // No error box; a passing word in the status bar, which then shows its
  // own line again.
  if (!QDesktopServices::openUrl(url))
    StatusBar1->showMessage(kNoBrowserMessage, kNoBrowserMessageMs);
}

void TForm1::Button2Click() { OpenLink(SoftUpdateURL); }

void TForm1::Button4Click() { OpenLink(MoreQueryURL); }

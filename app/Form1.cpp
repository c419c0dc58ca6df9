#include "Form1.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <string>

#include "AnnotationRun.h"
#include "DockLayout.h"
#include "PasteEdit.h"
#include "ResultCleanUp.h"
#include "TextBridge.h"
#include "WindowFeatures.h"
#include "annotation/TouchUp.h"
#include "dictionary/CharTable.h"
#include "version/Version.h"

QString SoftID;
QString SoftName;

namespace {

using Align = DockLayout::Align;

// A run shorter than this shows no progress bar.
constexpr int kProgressDelayMs = 500;

QFont WindowFont(int pixels) {
  QFont font;
  // The first family is the one the layout was made for; the others are
  // CJK fonts commonly installed on Linux.
  font.setFamilies(
      {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
       QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans SC"),
       QStringLiteral("Droid Sans Fallback")});
  font.setPixelSize(pixels);
  return font;
}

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

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text,
                        QRect geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  CreateWindow();
  CreateStatusBar();
  CreateBottomRow();
  CreatePages();
  CreateLinkButton();
  ApplyWindowFont();
  SetFocusOrder();
  FormCreate();
  CreateRun();
  CentreOnScreen();
  new WindowFeatures(this, Memo1, Memo_Info, StatusBar1);
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::CreateWindow() {
  setObjectName(QStringLiteral("Form1"));
  setFixedSize(775, 508);
  setFont(WindowFont(13));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setGeometry(0, 489, 775, 19);
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->setFont(QApplication::font(StatusBar1));
  StatusBar1Panel = new QLabel(StatusBar1);
  StatusBar1Panel->setObjectName(QStringLiteral("StatusBar1Panel"));
  StatusBar1Panel->setMinimumWidth(100);
  StatusBar1->addWidget(StatusBar1Panel, 1);
  ProgressBar1 = new QProgressBar(StatusBar1);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 1000);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedSize(160, 13);
  StatusBar1->addPermanentWidget(ProgressBar1);
  ProgressBar1->hide();
}

void TForm1::CreateBottomRow() {
  Button1 =
      MakeButton(this, "Button1", QStringLiteral("退出"), {692, 458, 75, 25});
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  Edit_SoftVer =
      new QLineEdit(QString::fromLatin1(lanterwick::kVersionText), this);
  Edit_SoftVer->setObjectName(QStringLiteral("Edit_SoftVer"));
  Edit_SoftVer->setGeometry(8, 454, 121, 27);
  Edit_SoftVer->hide();

  Button2 = MakeButton(this, "Button2", QStringLiteral("软件更新"),
                       {602, 458, 75, 25});
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::CreateLinkButton() {
  // Last in the layout's order, after the pages.
  Button4 = MakeButton(this, "Button4", QStringLiteral("更多查询"),
                       {512, 458, 75, 25});
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

void TForm1::CreatePages() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 775, 452);

  // First page: input, tools row, result.
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QString());
  CreateInputGroup();
  CreateResultGroup();
  CreateToolsRow();
  auto* sheetDock = new DockLayout(TabSheet1, {});
  sheetDock->AddDocked(GroupBox2, Align::Top, 177);
  sheetDock->AddDocked(Panel1, Align::Client);
  sheetDock->AddDocked(Panel2, Align::Top, 41);

  CreateAboutPage();
  PageControl1->setCurrentIndex(0);
}

void TForm1::CreateInputGroup() {
  GroupBox2 =
      new QGroupBox(QStringLiteral("目前暂时文本框只能是汉字"), TabSheet1);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* inputDock = new DockLayout(GroupBox2, {2, 21, 2, 2});
  Button_Search = MakeButton(GroupBox2, "Button_Search", QStringLiteral("查询"),
                             {674, 34, 75, 25});
  connect(Button_Search, &QPushButton::clicked, this,
          &TForm1::Button_SearchClick);
  Memo1 = new PasteEdit(GroupBox2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setTabChangesFocus(true);
  SetMemoText(Memo1, QStringLiteral("钓鱼岛是中国的领土和主权\n神圣不可侵犯"));
  inputDock->AddDocked(Memo1, Align::Left, 647);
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

void TForm1::CreateResultGroup() {
  Panel1 = new QWidget(TabSheet1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panelDock = new DockLayout(Panel1, {1, 1, 1, 1});
  GroupBox1 =
      new QGroupBox(QStringLiteral("结果") + QString(132, QLatin1Char(' ')) +
                        QStringLiteral("左侧选中要替换字符双击即可修正"),
                    Panel1);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  panelDock->AddDocked(GroupBox1, Align::Client);
  auto* resultDock = new DockLayout(GroupBox1, {2, 21, 2, 2});
  Memo_Info = new PasteEdit(GroupBox1);
  Memo_Info->setObjectName(QStringLiteral("Memo_Info"));
  Memo_Info->setFont(WindowFont(15));
  Memo_Info->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo_Info->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo_Info->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_Info->setTabChangesFocus(true);
  resultDock->AddDocked(Memo_Info, Align::Left, 646);
  ListBox1 = new QListWidget(GroupBox1);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setItemDelegate(new RowHeightDelegate(19, ListBox1));
  for (char16_t vowel : lanterwick::kPaletteVowels)
    ListBox1->addItem(QString(QChar(vowel)));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this,
          &TForm1::ListBox1DblClick);
  resultDock->AddDocked(ListBox1, Align::Client);
}

void TForm1::CreateAboutPage() {
  // Second page: the maker's host.
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("关于"));
  Label1 = new QLabel(QUrl(SoftUpdateURL).host(), TabSheet2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(296, 176, 142, 19);
  Label1->setWordWrap(true);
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
}

void TForm1::SetFocusOrder() {
  // Focus order of the layout: the window's own controls, then each
  // container's children in place of the container.
  QWidget* order[] = {Button1,       Edit_SoftVer, Button2,   PageControl1,
                      Button_Search, Memo1,        Memo_Info, ListBox1,
                      Button3,       Button5,      Button6,   Button4};
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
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
  connect(run_, &AnnotationRun::PieceReady, this, &TForm1::AppendResult);
  connect(run_, &AnnotationRun::Finished, this, [this] {
    EndRun();
    emit AnnotationFinished();
  });
  // A paste or clean-up going into the result box in pieces must not be
  // interleaved with the run's output.
  cleanUp_ = new ResultCleanUp(Memo_Info, this);
  const auto hold = [this] {
    run_->SetHeld(Memo_Info->IsPasting() || cleanUp_->IsBusy());
  };
  connect(Memo_Info, &PasteEdit::PasteStarted, run_, hold);
  connect(Memo_Info, &PasteEdit::PasteFinished, run_, hold);
  connect(cleanUp_, &ResultCleanUp::Started, run_, hold);
  connect(cleanUp_, &ResultCleanUp::Finished, run_, hold);
  connect(cleanUp_, &ResultCleanUp::Finished, this, &TForm1::CleanUpFinished);
}

void TForm1::CentreOnScreen() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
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
  cleanUp_->Cancel();
  Memo_Info->AbandonPaste();
  // The run appends piece by piece; undo would record every piece and could
  // take back part of the run.
  Memo_Info->document()->setUndoRedoEnabled(false);
  Memo_Info->clear();
  run_->Start(Memo1);
}

void TForm1::AppendResult(const MemoPiece& piece) {
  // Always at the end of whatever the memo holds, so that edits made with
  // the tools during a run leave the rest of the run's output intact.
  QTextCursor end(Memo_Info->document());
  end.movePosition(QTextCursor::End);
  InsertMemoPiece(end, piece);
}

void TForm1::EndRun() {
  if (run_) run_->Stop();
  progressDelay_.stop();
  ProgressBar1->hide();
  if (!Memo_Info->document()->isUndoRedoEnabled())
    Memo_Info->document()->setUndoRedoEnabled(true);
}

void TForm1::Button3Click() { cleanUp_->Remove(lanterwick::kParentheses); }

void TForm1::Button6Click() { cleanUp_->Remove(lanterwick::kCommas); }

void TForm1::Button5Click() {
  Memo_Info->selectAll();
  QGuiApplication::clipboard()->setText(MemoText(Memo_Info));
}

void TForm1::ListBox1DblClick() {
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  if (selected.isEmpty()) return;
  QTextCursor cursor = Memo_Info->textCursor();
  cursor.insertText(selected.front()->text());
  Memo_Info->setTextCursor(cursor);
}

void TForm1::OpenLink(const QString& base) {
  const QString address = base + SoftID + Edit_SoftVer->text();
  // No percent-encoding of our own: the text goes into the URL as it is,
  // and whatever fails to open is not reported.
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void TForm1::Button2Click() { OpenLink(SoftUpdateURL); }

void TForm1::Button4Click() { OpenLink(MoreQueryURL); }

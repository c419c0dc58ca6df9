#include "Form1.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <string>
#include <utility>

#include "AnnotationRun.h"
#include "DockLayout.h"
#include "PasteEdit.h"
#include "TextBridge.h"
#include "annotation/TouchUp.h"
#include "dictionary/CharTable.h"
#include "version/Version.h"

QString SoftID;
QString SoftName;

namespace {

using Align = DockLayout::Align;

// Longest stretch of one loop turn spent inserting result text.
constexpr int kInsertBudgetMs = 12;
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
  CreateControls();
  FormCreate();

  insertTimer_.setSingleShot(true);
  insertTimer_.setInterval(0);
  connect(&insertTimer_, &QTimer::timeout, this, &TForm1::InsertResultPieces);
  progressDelay_.setSingleShot(true);
  progressDelay_.setInterval(kProgressDelayMs);
  connect(&progressDelay_, &QTimer::timeout, this, [this] {
    if (IsAnnotating()) ProgressBar1->show();
  });
  readTimer_.setSingleShot(true);
  readTimer_.setInterval(0);
  connect(&readTimer_, &QTimer::timeout, this, &TForm1::ReadInputPieces);
  connect(Memo1->document(), &QTextDocument::contentsChange, this,
          [this] { inputChanged_ = readingInput_; });

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setFixedSize(775, 508);
  setFont(WindowFont(13));
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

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

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(0, 0, 775, 452);

  // First page: input, tools row, result.
  TabSheet1 = new QWidget(PageControl1);
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QString());
  auto* sheetDock = new DockLayout(TabSheet1, {});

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
  Memo1->setPlainText(QStringLiteral("钓鱼岛是中国的领土和主权\n神圣不可侵犯"));
  inputDock->AddDocked(Memo1, Align::Left, 647);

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
  Memo_Info = new QPlainTextEdit(GroupBox1);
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

  sheetDock->AddDocked(GroupBox2, Align::Top, 177);
  sheetDock->AddDocked(Panel1, Align::Client);
  sheetDock->AddDocked(Panel2, Align::Top, 41);

  // Second page: the maker's host.
  TabSheet2 = new QWidget(PageControl1);
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("关于"));
  Label1 = new QLabel(QUrl(SoftUpdateURL).host(), TabSheet2);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(296, 176, 142, 19);
  Label1->setWordWrap(true);
  PageControl1->setCurrentIndex(0);

  Button4 = MakeButton(this, "Button4", QStringLiteral("更多查询"),
                       {512, 458, 75, 25});
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);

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

  // Focus order of the layout: the window's own controls, then each
  // container's children in place of the container.
  QWidget* order[] = {Button1,       Edit_SoftVer, Button2,   PageControl1,
                      Button_Search, Memo1,        Memo_Info, ListBox1,
                      Button3,       Button5,      Button6,   Button4};
  for (std::size_t i = 1; i < std::size(order); ++i)
    setTabOrder(order[i - 1], order[i]);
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
  StopRun();
  DBList = nullptr;
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Closing must not wait for a long run.
  StopRun();
  QWidget::closeEvent(event);
}

void TForm1::Button1Click() { close(); }

void TForm1::Button_SearchClick() {
  // A second click supersedes the run in progress: its worker is stopped
  // and nothing it produced is inserted any more.
  StopRun();
  // A paste still going in belongs to the input the user asked about.
  Memo1->FinishPaste();
  QTextDocument* result = Memo_Info->document();
  // The run appends piece by piece; undo would record every piece and could
  // take back part of the run.
  result->setUndoRedoEnabled(false);
  Memo_Info->clear();
  ProgressBar1->setValue(0);
  progressDelay_.start();

  QTextDocument* input = Memo1->document();
  if (input->characterCount() <= kReadAtOnceUnits) {
    StartRun(input->toRawText());
    return;
  }
  // Taking a large input in one piece stalls the window (a third of a
  // second at 50 MB), so it is read a block at a time, held still meanwhile
  // so that the run sees it exactly as it stood at the click.
  readingInput_ = true;
  Memo1->setReadOnly(true);
  inputSnapshot_.clear();
  inputSnapshot_.reserve(input->characterCount());
  nextInputBlock_ = input->firstBlock();
  readTimer_.start();
}

void TForm1::ReadInputPieces() {
  if (inputChanged_) {
    // Blocks read so far may be gone; take the input as it now stands.
    inputChanged_ = false;
    inputSnapshot_.clear();
    nextInputBlock_ = Memo1->document()->firstBlock();
  }
  QElapsedTimer clock;
  clock.start();
  for (int blocks = 1; nextInputBlock_.isValid(); ++blocks) {
    inputSnapshot_ += nextInputBlock_.text();
    nextInputBlock_ = nextInputBlock_.next();
    if (nextInputBlock_.isValid()) inputSnapshot_ += QLatin1Char('\n');
    if (blocks % 256 == 0 && clock.elapsed() >= kInsertBudgetMs) {
      readTimer_.start();
      return;
    }
  }
  readingInput_ = false;
  Memo1->setReadOnly(false);
  StartRun(std::exchange(inputSnapshot_, QString()));
}

void TForm1::StartRun(QString input) {
  run_ = std::make_unique<AnnotationRun>(*DBList, std::move(input), [this] {
    QMetaObject::invokeMethod(
        this, [this] { insertTimer_.start(); }, Qt::QueuedConnection);
  });
}

void TForm1::InsertResultPieces() {
  if (!run_) return;
  QElapsedTimer clock;
  clock.start();
  // Always at the end of whatever the memo holds, so that edits made with
  // the tools during a run leave the rest of the run's output intact.
  QTextCursor end(Memo_Info->document());
  end.movePosition(QTextCursor::End);
  AnnotationRun::Piece piece;
  qsizetype done = -1;
  bool more = false;
  while (run_->TakePiece(piece)) {
    end.insertText(piece.text);
    done = piece.inputDone;
    if (clock.elapsed() >= kInsertBudgetMs) {
      more = true;
      break;
    }
  }

  if (done >= 0 && run_->InputSize() > 0)
    ProgressBar1->setValue(static_cast<int>(done * 1000 / run_->InputSize()));
  if (more) {
    insertTimer_.start();
  } else if (run_->Finished()) {
    StopRun();
    emit AnnotationFinished();
  }
  // Otherwise the worker wakes us when it has more.
}

void TForm1::StopRun() {
  if (readingInput_) {
    readTimer_.stop();
    readingInput_ = false;
    nextInputBlock_ = QTextBlock();
    inputSnapshot_.clear();
    Memo1->setReadOnly(false);
  }
  insertTimer_.stop();
  progressDelay_.stop();
  ProgressBar1->hide();
  run_.reset();
  if (!Memo_Info->document()->isUndoRedoEnabled())
    Memo_Info->document()->setUndoRedoEnabled(true);
}

void TForm1::RemoveFromResult(std::u16string_view units) {
  const QString before = MemoText(Memo_Info);
  std::u16string text(Utf16View(before));
  // Written back only when something went, so that caret, selection and
  // scroll position stay put otherwise.
  if (!lanterwick::RemoveUnits(text, units)) return;
  QTextCursor all(Memo_Info->document());
  all.select(QTextCursor::Document);
  // One edit, so that one undo brings the removed characters back.
  all.insertText(QString::fromStdU16String(text));
}

void TForm1::Button3Click() { RemoveFromResult(lanterwick::kParentheses); }

void TForm1::Button6Click() { RemoveFromResult(lanterwick::kCommas); }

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

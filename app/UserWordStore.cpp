/*
 * Keeps the path of the user's word-list file and what was last read from it. ReadWordListFile
 * reads a file after checking its kind and capping its size. Refresh calls Load only the first
 * time or when the bytes differ from those last loaded. Load parses against the table, turns
 * problems into messages, builds the deduplicated entries the dialog shows, and appends a new
 * UserWords to versions_. Load never removes older versions. Apply rereads the file, applies edits
 * to its current text, writes the result through QSaveFile and loads what it wrote.
 */
#include "UserWordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <unordered_map>

#include "choice/UserWordsPath.h"

QByteArray ReadWordListFile(const QString& path, QString* reason) {
  const QFileInfo info(path);
  // A missing file gives empty bytes and leaves reason untouched, so callers read it as an empty
  // list rather than an error.
  if (!info.exists()) return {};
  if (info.isDir()) {
    *reason = QStringLiteral("是文件夹，不是词表");
    return {};
  }
  // A pipe or a device would hold the window until it ends, if ever.
  if (!info.isFile()) {
    *reason = QStringLiteral("不是普通文件，不是词表");
    return {};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *reason = QStringLiteral("无法读取（%1）").arg(file.errorString());
    return {};
  }
  // One byte past the most a list may hold, so that the parser refuses it.
  QByteArray bytes =
      file.read(static_cast<qint64>(lanterwick::kUserWordsMaxBytes) + 1);
  if (file.error() != QFileDevice::NoError) {
    *reason = QStringLiteral("无法读取（%1）").arg(file.errorString());
    return {};
  }
  return bytes;
}

QString DescribeUserWordProblem(const lanterwick::UserWordProblem& p) {
  using lanterwick::UserWordFault;
  const QString text = QString::fromStdString(p.text);
  QString reason;
  switch (p.fault) {
    case UserWordFault::kNotUtf8:
      reason = QStringLiteral("不是 UTF-8 文本（词表须存为 UTF-8）");
      break;
    case UserWordFault::kNoReadings:
      reason = QStringLiteral("“%1”没有读音").arg(text);
      break;
    case UserWordFault::kReadingCount:
      reason = QStringLiteral("“%1”有 %2 个字，却有 %3 个读音（每字一个读音）")
                   .arg(text)
                   .arg(p.characters)
                   .arg(p.readings);
      break;
    case UserWordFault::kNotPinyin:
      reason = QStringLiteral("“%1”不是拼音音节").arg(text);
      break;
    case UserWordFault::kNoTone:
      reason = QStringLiteral("“%1”没有声调（用调号，或数字 1–4，轻声写 5）")
                   .arg(text);
      break;
    case UserWordFault::kTwoTones:
      reason = QStringLiteral("“%1”有不止一个声调").arg(text);
      break;
    case UserWordFault::kNotHan:
      reason = QStringLiteral("“%1”：单字词必须是汉字").arg(text);
      break;
    case UserWordFault::kTooLong:
      reason = QStringLiteral("“%1”超过 %2 个字")
                   .arg(text)
                   .arg(lanterwick::UserWords::kMaxLength);
      break;
    case UserWordFault::kBadCharacter:
      reason = QStringLiteral("词语中有控制字符或 U+FFFD");
      break;
    case UserWordFault::kTooLarge:
      reason = QStringLiteral("超过 %1 MB，不是词表，未读取")
                   .arg(lanterwick::kUserWordsMaxBytes >> 20);
      break;
    case UserWordFault::kTooManyProblems:
      reason = QStringLiteral("另有 %1 行有误，已跳过").arg(p.count);
      break;
  }
  return p.line == 0 ? reason
                     : QStringLiteral("第 %1 行：%2").arg(p.line).arg(reason);
}

UserWordStore::UserWordStore(const lanterwick::DBList& table, QString path)
    : table_(table), path_(path.isEmpty() ? DefaultPath() : std::move(path)) {}

UserWordStore::~UserWordStore() = default;

QString UserWordStore::DefaultPath() {
  // The default is the file named kUserWordsFileName in the application's writable data folder.
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
         QLatin1Char('/') + QLatin1String(lanterwick::kUserWordsFileName);
}

void UserWordStore::Load(const QByteArray& bytes) {
  loaded_ = bytes;
  // everRead_ tells a first read of an empty file apart from no read at all, because both have
  // empty bytes.
  everRead_ = true;
  const lanterwick::UserWordList list = lanterwick::ParseUserWords(
      std::string_view(bytes.constData(),
                       static_cast<std::size_t>(bytes.size())),
      table_);
  problems_.clear();
  for (const lanterwick::UserWordProblem& p : list.problems)
    problems_ << DescribeUserWordProblem(p);
  skipped_ = list.skipped;
  // firstSkipped_ is the line of the first problem, or 0 when there is none.
  firstSkipped_ = list.problems.empty() ? 0 : list.problems.front().line;
  // A first problem of kTooLarge means the whole file was refused, and ProblemSummary reports that
  // instead of a count of skipped lines.
  refused_ = !list.problems.empty() && list.problems.front().fault ==
                                           lanterwick::UserWordFault::kTooLarge;
  // One entry a word, where it first stood, with the last readings given.
  entries_.clear();
  std::unordered_map<std::u32string, std::size_t> at;
  for (const lanterwick::UserWord& w : list.words) {
    // For lines "a x", "b y", "a z" the entries are a with z and b with y: each word keeps its
    // first position and takes its last readings.
    const auto [it, fresh] = at.emplace(w.word, entries_.size());
    if (fresh)
      entries_.push_back(w);
    else
      entries_[it->second].readings = w.readings;
  }
  auto words = std::make_unique<lanterwick::UserWords>(table_);
  // The new version gets every parsed word, duplicates included.
  words->Add(list.words);
  versions_.push_back(std::move(words));
}

QString UserWordStore::ProblemSummary() const {
  const QString see = QStringLiteral("详见“我的词表…”（Ctrl+Shift+W）");
  if (!readError_.isEmpty()) {
    return QStringLiteral("词表 %1 未能读取：%2；%3")
        .arg(QFileInfo(path_).fileName(), readError_, see);
  }
  // value(0) gives an empty string when problems_ is empty.
  if (refused_)
    return QStringLiteral("词表未采用：%1；%2").arg(problems_.value(0), see);
  // An empty summary means there is nothing to report, and ForNextRun then shows no message.
  if (skipped_ == 0) return {};
  return QStringLiteral("词表有 %1 行有误，已跳过（第 %2 行起）；%3")
      .arg(skipped_)
      .arg(firstSkipped_)
      .arg(see);
}

const lanterwick::UserWords* UserWordStore::Refresh() {
  QString error;
  const QByteArray bytes = ReadWordListFile(path_, &error);
  // A file that cannot be read leaves the words last read in use.
  readError_ = error;
  // readError_ is cleared by a successful read. After a failed read the last loaded version stays
  // in use.
  if (error.isEmpty() && (!everRead_ || bytes != loaded_)) Load(bytes);
  // Null when nothing has been loaded or the newest version holds no words.
  if (versions_.empty() || versions_.back()->Empty()) return nullptr;
  return versions_.back().get();
}

bool UserWordStore::Apply(std::span<const lanterwick::UserWordEdit> edits,
                          QString* error) {
  QString reason;
  // A missing file reads as empty text, so the edits build a new file.
  const QByteArray now = ReadWordListFile(path_, &reason);
  if (!reason.isEmpty()) {
    *error = QStringLiteral("%1：%2").arg(path_, reason);
    return false;
  }
  const std::string text = lanterwick::ApplyUserWordEdits(
      std::string_view(now.constData(), static_cast<std::size_t>(now.size())),
      edits);
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  // Creates the folder first, because the default location may not exist before the first save.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
      !file.commit()) {
    *error = QStringLiteral("无法写入 %1：%2").arg(path_, file.errorString());
    return false;
  }
  // The written bytes are loaded directly, so entries, problems and loaded_ match the file. The
  // next Refresh then finds the same bytes and does not parse again.
  Load(bytes);
  return true;
}

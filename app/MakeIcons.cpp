// Build tool: writes the program's icon as lanterwick-<size>.png for every
// carried size into the directory given as the only argument.
#include <QDir>
#include <cstdio>

#include "AppIcon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeIcons <output dir>\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  for (int size : kIconSizes) {
    const QString path =
        dir.filePath(QStringLiteral("lanterwick-%1.png").arg(size));
    if (!DrawAppIcon(size).save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}

// Visual styles carried as Qt style sheets in the program's resources.
#pragma once

#include <QString>

class QApplication;

// Where the program's style sheets live, one "<Name>.qss" per style.
inline constexpr char kStyleDir[] = ":/styles";

// Applies the style sheet named `name` (matched without regard to case)
// from `dir`. When there is none, shows the error box
// "Style '<name>' not found", leaves the look as it was and returns false.
bool ApplyStyle(QApplication& app, const QString& name,
                const QString& dir = QString::fromLatin1(kStyleDir));

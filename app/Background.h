// Work that would stall the window, done on the thread pool, its result
// handed back on the window's thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

// The pool the window's own work runs on. Not Qt's global pool: Qt paints
// with that one and waits for it, so long work there would freeze the
// window until it ends.
inline QThreadPool* BackgroundPool() {
  static QThreadPool pool;
  return &pool;
}

// Runs `work()` on the background pool, then `done(result)` on the window's
// thread, unless `owner` is gone by then. Both are copied between threads.
template <typename Work, typename Done>
void RunInBackground(QObject* owner, Work work, Done done) {
  const QPointer<QObject> guard(owner);
  BackgroundPool()->start([guard, work, done] {
    auto result = work();
    QMetaObject::invokeMethod(
        qApp,
        [guard, done, result = std::move(result)] {
          if (guard) done(result);
        },
        Qt::QueuedConnection);
  });
}

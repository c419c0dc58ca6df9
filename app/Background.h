// Work that would stall the window, done on the thread pool, its result
// handed back on the window's thread.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

// Runs `work()` on the thread pool, then `done(result)` on the window's
// thread, unless `owner` is gone by then. Both are copied between threads.
template <typename Work, typename Done>
void RunInBackground(QObject* owner, Work work, Done done) {
  const QPointer<QObject> guard(owner);
  QThreadPool::globalInstance()->start([guard, work, done] {
    auto result = work();
    QMetaObject::invokeMethod(
        qApp,
        [guard, done, result = std::move(result)] {
          if (guard) done(result);
        },
        Qt::QueuedConnection);
  });
}

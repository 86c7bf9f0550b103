#pragma once
// Work that must not hold up the windows (a backup, a restore) runs in a
// thread of its own while the calling handler waits in an event loop: the
// windows repaint and answer, the handler goes on when the work ends. The
// work must not touch widgets; what it reports reaches the window through
// alHiloDeVentanas().

#include <functional>

class QObject;

// Runs `trabajo` in another thread and returns when it has ended, processing
// events meanwhile. An exception it throws is thrown again here.
void enHilo(const std::function<void()> &trabajo);

// Runs `f` on the thread of `contexto` (the windows' thread) as soon as its
// event loop gets to it; nothing when `contexto` is gone by then.
void alHiloDeVentanas(QObject *contexto, std::function<void()> f);

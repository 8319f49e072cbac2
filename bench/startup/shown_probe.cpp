// A Qt generic plugin that the start-up benchmark loads into the program it
// measures (QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=brevikshownprobe), so
// that the program itself is run as built and prints nothing of its own.
//
// It watches the application's events until the first top-level window has
// been painted and flushed, writes two lines to the file descriptor named by
// BREVIK_SHOWN_PROBE_FD, then takes itself out of the event path:
//
//   show NANOSECONDS     the Show event of the first top-level widget (inside QWidget::show)
//   painted NANOSECONDS  the expose or update request that painted it has returned (pixels flushed)
//
// Times are CLOCK_MONOTONIC, the clock the benchmark reads before it starts the program.
#include <QEvent>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void Report(int fd, const char* what, long long when) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", what, when);
    if (n > 0 && write(fd, line, static_cast<size_t>(n)) < 0) {
        // Nothing to do: the benchmark sees the program as never shown.
    }
}

bool IsMainWindow(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->isWindow() && widget->windowType() == Qt::Window;
}

class ShownProbe final : public QObject {
public:
    explicit ShownProbe(int fd) : fd_(fd) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (!shown_ && IsMainWindow(object)) {
                shown_ = true;
                Report(fd_, "show", Now());
            }
            return false;
        case QEvent::Paint:
            if (IsMainWindow(object)) paintedTopLevel_ = true;
            return false;
        case QEvent::Expose:
        case QEvent::UpdateRequest: {
            if (!shown_ || nested_) return false;
            // Handled here, so that the moment after painting and flushing is known.
            nested_ = true;
            paintedTopLevel_ = false;
            const bool handled = object->event(event);
            nested_ = false;
            if (paintedTopLevel_) {
                Report(fd_, "painted", Now());
                close(fd_);
                qApp->removeEventFilter(this);
            }
            return handled;
        }
        default: return false;
        }
    }

private:
    int fd_;
    bool shown_ = false;
    bool nested_ = false;
    bool paintedTopLevel_ = false;
};

}  // namespace

class ShownProbePlugin final : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "shown_probe.json")

public:
    QObject* create(const QString& key, const QString&) override {
        if (key.compare(QLatin1String("brevikshownprobe"), Qt::CaseInsensitive) != 0) return nullptr;
        const char* fd = std::getenv("BREVIK_SHOWN_PROBE_FD");
        if (!fd || !*fd || !qApp) return nullptr;
        auto* probe = new ShownProbe(std::atoi(fd));
        qApp->installEventFilter(probe);
        return probe;
    }
};

#include "shown_probe.moc"

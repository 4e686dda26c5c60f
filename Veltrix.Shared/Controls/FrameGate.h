#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <cstdint>
#include <vector>

class QQuickWindow;

// Lets a window draw at most one frame per new display row while rows come in. Everything else
// that asks for a redraw in between (the level meter's smoothing tick, read-outs, pointer
// feedback) waits for the frame of the next row instead of drawing a frame of its own: on a
// machine without a graphics processor every frame costs the scene's whole repaint, and the
// display rows already set the pace. Where several displays of one window bring rows (a pane and
// a tool pane beside it), one of them leads, the fastest (the first while they are alike): each
// of its rows gets a frame, and the others' rows show in the next one. Once no row has come for
// the hold (DefaultHoldMs), asks pass at once, so a stopped display, a low row rate and windows
// without displays draw as before.
//
// It holds back the window's update requests only; exposure, resizing and grabs draw as usual.
// One gate per window, made by the first row shown in it (Of), owned by the window.
class FrameGate final : public QObject {
    Q_OBJECT

public:
    // Longest a redraw waits for a row.
    static constexpr int DefaultHoldMs = 100;

    static FrameGate& Of(QQuickWindow& window);

    // A display of the window (source names it) has a new row to show (user-interface thread);
    // its redraw request follows, and the next frame shows everything that waited.
    void RowArrived(const void* source);

    // How long a redraw waits for a row (checks set it long, so that only rows release frames).
    void SetHoldMs(int milliseconds) { _holdMs = milliseconds; }

    // Update requests let through, and those held for a row (for checks and measurements).
    uint64_t Passed() const { return _passed; }
    uint64_t Held() const { return _held; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Source {
        const void* id = nullptr;
        qint64 lastMs = 0;
        double intervalMs = 0;
    };

    explicit FrameGate(QQuickWindow& window);
    // Whether the leading display has stopped bringing rows (or none leads yet).
    bool LeaderGone(qint64 now) const;
    void Hold(qint64 milliseconds);
    void Release();

    QQuickWindow& _window;
    QElapsedTimer _clock;
    QTimer _release;
    std::vector<Source> _sources;
    const void* _leader = nullptr;
    int _holdMs = DefaultHoldMs;
    qint64 _lastRowMs = -1;
    bool _rowUnshown = false;
    bool _waiting = false;
    bool _releasing = false;
    uint64_t _passed = 0;
    uint64_t _held = 0;
};
